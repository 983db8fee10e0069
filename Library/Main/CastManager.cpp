/*
 * Owns the casts and keeps each in two places, a table by name and a list in creation order, with
 * castCount beside them; creating and destroying must change all three together. Searches over
 * every cast walk the list, so the oldest cast is looked at first. Observers are kept apart: a
 * cast calls OnMemberAdded here and the call is passed on to each of them.
 */
#include "Library/Main/CastManager.h"

#include "Library/Base/Object.h"
#include "Library/Debug/Debug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

CastManager::CastManager() : casts(MAX_CASTS)
{
    // Whole from the start: the list is made during one-time initialisation
    // and must not move (and free its first block) when a level adds casts.
    creationOrder.reserve(MAX_CASTS);
}

CastManager::~CastManager()
{
    Exit();
}

Cast* CastManager::CreateCast(const String& name, const String& path, Cast::Group group)
{
    // The table does not grow: a full one would probe for a free slot for
    // ever.
    if (castCount >= MAX_CASTS)
    {
        Error("CastManager: cannot create cast '%s', all %u casts are in use\n", name.c_str(), MAX_CASTS);
        return nullptr;
    }
    Cast* cast = new Cast(name, path, group);
    casts.Add(name, cast);
    creationOrder.push_back(cast);
    ++castCount;
    return cast;
}

void CastManager::DestroyCast(const String& name)
{
    Cast** found = casts.Get(name);
    if (found == nullptr)
        return;
    // found points into the table, so the cast pointer is copied out before Remove. The delete
    // comes last: member destructors that ask the manager no longer find this cast, and name may
    // be the cast's own.
    Cast* cast = *found;
    casts.Remove(name);
    std::erase(creationOrder, cast);
    --castCount;
    delete cast;
}

Cast* CastManager::GetCast(const String& name) const
{
    Cast** found = casts.Get(name);
    return found != nullptr ? *found : nullptr;
}

bool CastManager::AddToCast(const char* castName, Object* object, const char* memberName)
{
    Cast* cast = GetCast(String(castName));
    if (cast == nullptr)
        return false;
    cast->AddMember(object, memberName, false, false);
    return true;
}

bool CastManager::RemoveFromCast(const char* castName, Object* object)
{
    Cast* cast = GetCast(String(castName));
    return cast != nullptr && cast->RemoveMember(object);
}

Cast* CastManager::FindCastFromObject(Object* object) const
{
    for (Cast* cast : GetAllCasts())
        if (cast->FindMember(object) != nullptr)
            return cast;
    return nullptr;
}

std::vector<Cast*> CastManager::GetAllCasts() const
{
    return creationOrder;
}

void CastManager::Clear()
{
    std::vector<Cast*> all = GetAllCasts();
    casts.Clear();
    creationOrder.clear();
    castCount = 0;
    for (Cast* cast : all)
        delete cast;
}

void CastManager::Exit()
{
    Clear();
    casts.Exit();
}

// For cast "level", "level|Door|Knob" becomes "Door|Knob": one prefix goes, the rest stays.
// "level|" is left alone, as nothing would remain.
void CastManager::TrimCastFromObjectName(Cast* cast, String& name)
{
    const char* castName = cast->GetName().c_str();
    const size_t length = std::strlen(castName);
    const char* text = name.c_str();
    if (std::strncmp(text, castName, length) == 0 && text[length] == '|' && text[length + 1] != 0)
    {
        String rest(text + length + 1);
        name = rest;
    }
}

void CastManager::AddObserver(CastManagerObserver* observer)
{
    observers.push_back(observer);
}

// Takes out every entry of the observer, which AddObserver may have entered more than once.
void CastManager::RemoveObserver(CastManagerObserver* observer)
{
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

void CastManager::OnMemberAdded(Cast* cast, CastMember* member, bool dynamic)
{
    for (CastManagerObserver* observer : observers)
        observer->OnMemberAdded(cast, member, dynamic);
}

// Takes the highest number behind the prefix, ignoring case, and adds one; gaps are not filled.
// "Torch1", "torch7" and "Torch" give 8 for prefix "Torch". Nothing is reserved, so a second call
// before the name is used returns the same.
String CastManager::FindNextObjectName(const char* prefix) const
{
    if (prefix == nullptr)
        prefix = "";
    const size_t length = std::strlen(prefix);
    int highest = 0;
    for (Cast* cast : GetAllCasts())
    {
        for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
        {
            const char* nameOnly = cast->GetMember(i)->object->GetNameOnly();
            if (std::strlen(nameOnly) < length || strncasecmp(nameOnly, prefix, length) != 0)
                continue;
            int number = 0;
            if (std::sscanf(nameOnly + length, "%d", &number) != 1)
                number = 0;
            highest = std::max(highest, number);
        }
    }
    return String::Create("%s%d", prefix, highest + 1);
}
