/*
 * Keeps an ordered list of named objects and finds them by full name or by pointer. Name lookups
 * scan the list while it is short; from 16 members on, FindMember builds a hash table of member
 * positions on demand. AddMember extends that table when it can, while RemoveMember and Clear just
 * mark it invalid for the next lookup to rebuild. Names live in the objects, so a changed rename
 * count makes the table stale too.
 */
#include "Library/Main/Cast.h"

#include "Library/Base/Object.h"
#include "Library/Base/ObjectHierarchy.h"
#include "Library/Main/CastManager.h"

#include <cstring>

namespace
{

// Casts this small are searched in order.
constexpr size_t INDEXED_FROM = 16;

// FNV-1a over the bytes; the cast gives the same hash whether char is signed or not.
uint32_t NameHash(const char* name)
{
    uint32_t hash = 2166136261u;
    for (; *name; ++name)
        hash = (hash ^ static_cast<unsigned char>(*name)) * 16777619u;
    return hash;
}

} // namespace

Cast::Cast(String name, String path_, Group group_) : castName(name), path(path_), group(group_) {}

Cast::~Cast()
{
    Clear(true);
}

CastMember* Cast::AddMember(Object* object, const char* name, bool dynamic, bool notify)
{
    const unsigned renames = Object::GetRenameCount();
    object->SetName(name);
    members.push_back(CastMember{object, dynamic});
    CastMember* member = &members.back();
    if (nameIndexValid)
    {
        // Kept up to date while no other name changed and it has room.
        const unsigned now = Object::GetRenameCount();
        // A 32-slot table takes the 16th member (2 * 16 <= 32) but not the 17th, which invalidates
        // it; the next indexed lookup then builds 64 slots.
        if (now - renames <= 1 && nameIndexRenames == renames && 2 * members.size() <= nameIndex.size())
        {
            IndexMember(static_cast<unsigned>(members.size() - 1));
            nameIndexRenames = now;
        }
        else
        {
            nameIndexValid = false;
        }
    }
    if (notify)
        CastManager::Instance().OnMemberAdded(this, member, dynamic);
    return member;
}

bool Cast::RemoveMember(Object* object)
{
    for (auto it = members.begin(); it != members.end(); ++it)
    {
        if (it->object == object)
        {
            members.erase(it);
            // The erase moved later members down by one, so the stored positions no longer fit.
            nameIndexValid = false;
            return true;
        }
    }
    return false;
}

void Cast::Clear(bool deleteDynamic)
{
    if (deleteDynamic)
    {
        // Take the list first: a member's destructor may look at its cast.
        std::vector<CastMember> old;
        old.swap(members);
        for (CastMember& member : old)
            if (member.dynamic)
                delete member.object;
    }
    members.clear();
    nameIndexValid = false;
}

void Cast::IndexMember(unsigned index)
{
    const char* name = members[index].object->GetName();
    if (name == nullptr)
        return;
    // The size is a power of two, so the mask wraps the probe: with 32 slots, 31 is followed by 0.
    const size_t mask = nameIndex.size() - 1;
    size_t slot = NameHash(name) & mask;
    while (nameIndex[slot] != 0)
        slot = (slot + 1) & mask;
    nameIndex[slot] = index + 1;
}

void Cast::RebuildNameIndex()
{
    size_t size = 2 * INDEXED_FROM;
    while (size < 2 * members.size())
        size *= 2;
    nameIndex.assign(size, 0);
    nameIndexRenames = Object::GetRenameCount();
    for (unsigned i = 0; i < members.size(); ++i)
        IndexMember(i);
    nameIndexValid = true;
}

// n counts down on equal names only: with n 1 the first match fails and leaves 0, the second is
// returned. Both search paths meet equal names in member order, so n means the same in each.
CastMember* Cast::FindMember(const char* name, int n)
{
    if (name == nullptr)
        return nullptr;
    auto matches = [&](CastMember& member)
    {
        const char* memberName = member.object->GetName();
        return memberName != nullptr && std::strcmp(memberName, name) == 0 && n-- == 0;
    };
    if (members.size() < INDEXED_FROM)
    {
        for (CastMember& member : members)
            if (matches(member))
                return &member;
        return nullptr;
    }
    if (!nameIndexValid || nameIndexRenames != Object::GetRenameCount())
        RebuildNameIndex();
    const size_t mask = nameIndex.size() - 1;
    for (size_t slot = NameHash(name) & mask; nameIndex[slot] != 0; slot = (slot + 1) & mask)
        if (matches(members[nameIndex[slot] - 1]))
            return &members[nameIndex[slot] - 1];
    return nullptr;
}

CastMember* Cast::FindMember(Object* object)
{
    for (CastMember& member : members)
        if (member.object == object)
            return &member;
    return nullptr;
}

bool Cast::IsChild(const char* parent, const char* child)
{
    if (parent == nullptr || child == nullptr)
        return false;
    const size_t length = std::strlen(parent);
    // A shorter child already differs at its terminator, so child[length] stays within the string.
    // For parent "A", "A|B" passes, "AB|C" and "A" do not.
    return std::strncmp(parent, child, length) == 0 && child[length] == '|';
}

// An unnamed root yields a tree of the root alone, as IsChild rejects null names.
ObjectHierarchy* Cast::CreateHierarchy(Object* root)
{
    const char* rootName = root->GetName();
    ObjectHierarchy* hierarchy = new ObjectHierarchy(
        root, rootName, rootName != nullptr ? static_cast<unsigned>(std::strlen(rootName)) : 0u);
    for (CastMember& member : members)
    {
        if (member.object == root)
            continue;
        const char* name = member.object->GetName();
        if (IsChild(rootName, name))
            hierarchy->Insert(name, member.object);
    }
    return hierarchy;
}
