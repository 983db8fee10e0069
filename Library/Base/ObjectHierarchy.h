#pragma once
// One node of a tree built from object names ("A|B|C"). A node's name points
// into the path string that created it (not a copy), so the tree must not
// outlive the names it was built from. The root belongs to its builder, every
// other node to its parent.

#include <vector>

class Object;

class ObjectHierarchy
{
public:
    ObjectHierarchy(Object* object, const char* name, unsigned nameLength);
    virtual ~ObjectHierarchy();
    ObjectHierarchy(const ObjectHierarchy&) = delete;
    ObjectHierarchy& operator=(const ObjectHierarchy&) = delete;

    void SetObject(Object* object) { this->object = object; }
    Object* GetObject() const { return object; }
    // The node made for the object; a null path returns this node.
    ObjectHierarchy* Insert(const char* path, Object* object);
    // The objects of the subtree in depth-first pre-order.
    void Flatten(std::vector<Object*>& out) const;
    unsigned GetFrontLength(const char* path) const;
    bool NameEquals(const char* text, unsigned length) const;

    const char* GetNodeName() const { return name; }
    unsigned GetNameLength() const { return nameLength; }
    const std::vector<ObjectHierarchy*>& GetChildren() const { return children; }

private:
    Object* object;
    const char* name;
    unsigned nameLength;
    std::vector<ObjectHierarchy*> children;
};
