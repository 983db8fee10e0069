#pragma once
// One XML element: its name, its child elements and attributes in document
// order, and the text between its children. A node owns its children and
// attributes; deleting a node deletes its subtree.
//
// A parsed tree lives in one arena (see XmlArena): its nodes are carved from
// it and deleting one gives nothing back on its own; the arena goes with the
// last of its nodes, so a child taken out of its tree may outlive the root.
// A node made with new keeps its texts and attributes in a small arena of its
// own and is deleted as usual.

#include "Library/Xml/XmlAttribute.h"
#include "Library/Xml/XmlList.h"

#include <new>
#include <string_view>

class XmlArena;

class XmlNode final
{
public:
    XmlNode() = default;
    explicit XmlNode(const char* name);
    XmlNode(const char* name, unsigned length);
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // A node carved from an arena is not freed on its own.
    static void operator delete(XmlNode* node, std::destroying_delete_t);

    // The first attribute of that name (case-sensitive), or null.
    XmlAttribute* GetAttribute(const char* name) const;
    bool HasAttribute(const char* name) const;
    const char* GetAttributeValue(const char* name, const char* defaultValue) const;
    int GetAttributeValueInt(const char* name, int defaultValue) const;
    // True exactly when the text is "true" in any letter case.
    bool GetAttributeValueBool(const char* name, bool defaultValue) const;
    float GetAttributeValueFloat(const char* name, float defaultValue) const;

    bool HasChild(const char* name) const;
    bool HasName(const char* name) const;
    // Takes the child out of the list without deleting it.
    void RemoveChild(XmlNode* child);

    // Takes ownership.
    void AddChild(XmlNode* child);
    void AddAttribute(const char* name, const char* value);
    // Appends name/value pairs (count pairs) in one go; a text ends at a NUL
    // inside it.
    void AddAttributes(const std::string_view* pairs, unsigned count);

    const XmlText& GetName() const { return nodeName; }
    const XmlText& GetValue() const { return value; }
    const XmlList<XmlNode*>& GetChildren() const { return nodes; }
    const XmlList<XmlAttribute*>& GetAttributes() const { return attributes; }

    XmlText nodeName;
    XmlList<XmlNode*> nodes;
    XmlList<XmlAttribute*> attributes;
    XmlText value;

private:
    friend class XmlParser;
    // A node carved from the arena, holding a reference to it.
    explicit XmlNode(XmlArena* arena);
    bool UseArena();

    XmlArena* arena = nullptr; // holds one reference
    bool carved = false;       // lies in the arena itself
};
