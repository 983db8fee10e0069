#pragma once
// Turns message names into integer ids, handed out from 4096 upward in order
// of first use and never reused; the name table (256 slots) is emptied at
// every game-state change, after which a name gets a new id. Delivers a
// message to a listener by a direct call.

#include "Library/Base/Singleton.h"
#include "Library/Util/HashTable.h"
#include "Library/Util/StringHashTable.h"

#include <vector>

class MessageListener;

class MessageServer : public Singleton<MessageServer>
{
public:
    static constexpr unsigned NAME_SLOTS = 256;
    static constexpr unsigned LISTENER_SLOTS = 64;
    static constexpr int FIRST_ID = 4096;

    MessageServer();

    bool Init();
    // name must not be null. With all 256 slots live, a new name gets a fresh
    // id that is not stored (reported).
    int GetMessageId(const char* name);
    int SendMessage(MessageListener* listener, int id, void* data);
    void Reset();
    bool Exit();

    unsigned GetNameCount() const { return messageIds.GetSize(); }

private:
    StringHashTable<int> messageIds;
    HashTable<MessageListener*, int, PointerCalcHash<MessageListener*>> listenerIds;
    std::vector<MessageListener*> listeners;
};
