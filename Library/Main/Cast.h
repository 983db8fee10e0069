#pragma once
// A named list of settings objects loaded together from one settings file.
// Dynamic members were created for the cast (while a file was read or by
// class name) and belong to it; the others are only listed.

#include "Library/Util/String.h"

#include <cstdint>
#include <vector>

class Object;
class ObjectHierarchy;

struct CastMember
{
    Object* object = nullptr;
    bool dynamic = false;
};

class Cast
{
public:
    enum Group
    {
        GROUP_PERSISTENT = 0,
        GROUP_GAMESTATE = 1,
        GROUP_COUNT = 2,
    };

    Cast(String name, String path, Group group);
    ~Cast();
    Cast(const Cast&) = delete;
    Cast& operator=(const Cast&) = delete;

    // Names the object and appends it; no check for duplicates. Returns the
    // new entry (valid until the list changes).
    CastMember* AddMember(Object* object, const char* name, bool dynamic, bool notify);
    // Removes the first entry holding the object (not deleted).
    bool RemoveMember(Object* object);
    // Deletes the dynamic members' objects when asked, then empties the list.
    void Clear(bool deleteDynamic);

    unsigned GetMemberCount() const { return static_cast<unsigned>(members.size()); }
    CastMember* GetMember(unsigned index) { return &members[index]; }
    // The n-th entry (0 the first) whose object's full name equals name.
    CastMember* FindMember(const char* name, int n);
    CastMember* FindMember(Object* object);

    // True when child is parent's name, "|" and more.
    static bool IsChild(const char* parent, const char* child);
    // A tree of root and every member whose name is a child of root's name.
    // The caller owns the result.
    ObjectHierarchy* CreateHierarchy(Object* root);

    const String& GetName() const { return castName; }
    const String& GetPath() const { return path; }
    Group GetGroup() const { return group; }

private:
    void IndexMember(unsigned index);
    void RebuildNameIndex();

    std::vector<CastMember> members;
    // Member indices + 1 (0 empty) by name hash, linear probing, at most half
    // full. Rebuilt when members go or any object was renamed meanwhile; each
    // name's entries lie along its probe chain in member order.
    std::vector<uint32_t> nameIndex;
    unsigned nameIndexRenames = 0;
    bool nameIndexValid = false;
    String castName;
    String path;
    Group group;
};
