/*
 * Keeps a table from message name to integer id and hands messages straight to their listener,
 * with no queue in between.
 */
#include "Library/Message/MessageServer.h"

#include "Library/Message/MessageListener.h"
#include "Library/Platform/Platform.h"

MessageServer::MessageServer() : messageIds(NAME_SLOTS), listenerIds(LISTENER_SLOTS) {}

bool MessageServer::Init()
{
    return true;
}

// The counter lives apart from the table: two new names get 4096 and 4097, and after a Reset the
// first of them gets 4098, so an old id cannot match a new one.
int MessageServer::GetMessageId(const char* name)
{
    // Counts from program start; survives Reset and Exit.
    static int nextId = FIRST_ID;
    if (const int* id = messageIds.Get(name))
        return *id;
    if (messageIds.GetSize() >= NAME_SLOTS)
    {
        Error("MessageServer: more than %u message names live; \"%s\" gets an id that is not kept\n",
              NAME_SLOTS, name);
        return nextId++;
    }
    messageIds.Add(String(name), nextId);
    return nextId++;
}

// Runs the listener before returning and passes its result back; listener must not be null.
int MessageServer::SendMessage(MessageListener* listener, int id, void* data)
{
    return listener->OnMessage(id, data);
}

void MessageServer::Reset()
{
    // Free the stored names now, then empty the table.
    for (auto it = messageIds.Begin(); it != messageIds.End(); ++it)
        it.GetKey().Free();
    messageIds.Clear();
}

bool MessageServer::Exit()
{
    Reset();
    listenerIds.Clear();
    FreeVector(listeners);
    return true;
}
