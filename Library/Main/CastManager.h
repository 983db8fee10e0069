#pragma once
// The registry of all casts by name. It also hands out unused object names
// and finds the cast of an object. At most MAX_CASTS casts exist at a time.

#include "Library/Base/Singleton.h"
#include "Library/Main/Cast.h"
#include "Library/Util/String.h"
#include "Library/Util/StringHashTable.h"

#include <vector>

class Object;

// Told of every member added to a cast with notification.
class CastManagerObserver
{
public:
    virtual ~CastManagerObserver() = default;
    virtual void OnMemberAdded(Cast* cast, CastMember* member, bool dynamic) = 0;
};

class CastManager : public Singleton<CastManager>
{
public:
    static constexpr unsigned MAX_CASTS = 32;

    CastManager();
    ~CastManager() override;

    // Null (with a report) when MAX_CASTS casts exist already.
    Cast* CreateCast(const String& name, const String& path, Cast::Group group);
    // Removes and deletes the cast (its dynamic members with it); nothing for
    // an unknown name.
    void DestroyCast(const String& name);
    Cast* GetCast(const String& name) const;
    // A settings block joins (or leaves) the named cast as a member that is
    // neither dynamic nor announced; false when there is no such cast.
    bool AddToCast(const char* castName, Object* object, const char* memberName);
    bool RemoveFromCast(const char* castName, Object* object);
    Cast* FindCastFromObject(Object* object) const;
    // Every cast in creation order.
    std::vector<Cast*> GetAllCasts() const;
    void Clear();
    void Exit();

    static void TrimCastFromObjectName(Cast* cast, String& name);

    void AddObserver(CastManagerObserver* observer);
    void RemoveObserver(CastManagerObserver* observer);
    void OnMemberAdded(Cast* cast, CastMember* member, bool dynamic);

    // prefix and a number no member of any cast uses yet.
    String FindNextObjectName(const char* prefix) const;

    unsigned GetCastCount() const { return castCount; }

private:
    StringHashTable<Cast*> casts;
    // Creation order: casts are listed, and so loaded, in the order made.
    std::vector<Cast*> creationOrder;
    unsigned castCount = 0;
    std::vector<CastManagerObserver*> observers;
};
