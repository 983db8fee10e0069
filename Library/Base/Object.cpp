/*
 * Keeps a name in a string-heap block owned by one object: copying and assigning both go through
 * SetName, which copies the text, and the destructor frees the block. The serialising methods do
 * nothing until a class overrides them.
 */
#include "Library/Base/Object.h"

#include "Library/Memory/Heap.h"
#include "Library/Util/String.h"

#include <cstring>

std::atomic<unsigned> Object::renameCount{0};

Object::Object(const Object& other)
{
    SetName(other.objectName);
}

Object& Object::operator=(const Object& other)
{
    if (this != &other)
        SetName(other.objectName);
    return *this;
}

Object::~Object()
{
    if (objectName)
        String::GetHeap()->Free(objectName);
}

void Object::Serialize(Serializer*, const char*) {}

void Object::SerializeSaveData(Serializer*, const char*) {}

bool Object::IsUsingSaveData() const
{
    return false;
}

void Object::SetName(const char* name)
{
    if (name == objectName)
        return;
    if (name && objectName && std::strcmp(name, objectName) == 0)
        return;
    // Reached when the text differs, so setting the same name again does not count. Setting "" on
    // an unnamed object does count, though it stays unnamed.
    renameCount.fetch_add(1, std::memory_order_relaxed);
    char* old = objectName;
    objectName = nullptr;
    if (name && *name)
    {
        const size_t length = std::strlen(name);
        objectName = static_cast<char*>(String::GetHeap()->Alloc(static_cast<unsigned>(length + 1), 0, 0));
        // If Alloc gives null the object ends up unnamed, because objectName was cleared above.
        if (objectName)
            std::memcpy(objectName, name, length + 1);
    }
    // Released after the copy: the new name may be a part of the old one.
    if (old)
        String::GetHeap()->Free(old);
}

bool Object::HasName(const char* name) const
{
    return objectName && name && std::strcmp(objectName, name) == 0;
}

const char* Object::GetNameOnly() const
{
    if (!objectName)
        return "";
    // "A|B|C" gives "C", and "A|" gives an empty string.
    const char* bar = std::strrchr(objectName, '|');
    return bar ? bar + 1 : objectName;
}
