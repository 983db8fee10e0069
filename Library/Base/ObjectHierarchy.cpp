/*
 * Builds a tree from paths separated by "|". Insert walks down one path part at a time, comparing
 * parts in place, and hangs a new node with the object under the last node reached. Flatten then
 * reads the objects back, and deleting a node deletes the whole subtree below it.
 */
#include "Library/Base/ObjectHierarchy.h"

#include "Library/Base/Object.h"

#include <cstring>

ObjectHierarchy::ObjectHierarchy(Object* nodeObject, const char* nodeName, unsigned length)
    : object(nodeObject), name(nodeName), nameLength(length)
{
}

ObjectHierarchy::~ObjectHierarchy()
{
    for (ObjectHierarchy* child : children)
        delete child;
}

unsigned ObjectHierarchy::GetFrontLength(const char* path) const
{
    if (!path)
        return 0;
    const char* bar = std::strchr(path, '|');
    return bar ? static_cast<unsigned>(bar - path) : static_cast<unsigned>(std::strlen(path));
}

bool ObjectHierarchy::NameEquals(const char* text, unsigned length) const
{
    // A part is not null-terminated, so the lengths must agree first: "AB" in "AB|C" has length 2
    // and does not match "ABC". Two empty names match even if name is null.
    return length == nameLength && (length == 0 || (name && std::strncmp(text, name, length) == 0));
}

ObjectHierarchy* ObjectHierarchy::Insert(const char* path, Object* newObject)
{
    ObjectHierarchy* node = this;
    while (path)
    {
        const unsigned front = node->GetFrontLength(path);
        if (path[front] == '\0')
        {
            // A leaf: no check for an existing child of the same name.
            ObjectHierarchy* child = new ObjectHierarchy(nullptr, path, front);
            node->children.push_back(child);
            child->SetObject(newObject);
            return child;
        }
        ObjectHierarchy* next = nullptr;
        for (ObjectHierarchy* child : node->children)
        {
            if (child->NameEquals(path, front))
            {
                next = child;
                break;
            }
        }
        if (!next && node->NameEquals(path, front))
            next = node; // the node absorbs the leading part of its descendants' names
        if (!next)
        {
            // A missing parent gets a node with no object: on an empty, unnamed root, "A|B" makes
            // A, then B holding the object.
            next = new ObjectHierarchy(nullptr, path, front);
            node->children.push_back(next);
        }
        node = next;
        // Steps over the part and its "|"; a path that ends in "|" therefore makes a leaf with an
        // empty name.
        path += front + 1;
    }
    return this;
}

void ObjectHierarchy::Flatten(std::vector<Object*>& out) const
{
    if (object)
        out.push_back(object);
    for (const ObjectHierarchy* child : children)
        child->Flatten(out);
}
