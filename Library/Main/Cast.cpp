#include "Library/Main/Cast.h"

#include "Library/Base/Object.h"
#include "Library/Base/ObjectHierarchy.h"
#include "Library/Main/CastManager.h"

#include <cstring>

Cast::Cast(String name, String path_, Group group_) : castName(name), path(path_), group(group_) {}

Cast::~Cast()
{
    Clear(true);
}

CastMember* Cast::AddMember(Object* object, const char* name, bool dynamic, bool notify)
{
    object->SetName(name);
    members.push_back(CastMember{object, dynamic});
    CastMember* member = &members.back();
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
}

CastMember* Cast::FindMember(const char* name, int n)
{
    if (name == nullptr)
        return nullptr;
    for (CastMember& member : members)
    {
        const char* memberName = member.object->GetName();
        if (memberName != nullptr && std::strcmp(memberName, name) == 0)
        {
            if (n == 0)
                return &member;
            --n;
        }
    }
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
    return std::strncmp(parent, child, length) == 0 && child[length] == '|';
}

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
