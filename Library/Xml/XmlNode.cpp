/*
 * Builds, queries and tears down the elements of an XML tree whose texts and attributes lie in a
 * reference-counted arena. Storing a name or attributes goes through UseArena, which gives a node
 * made by hand its own arena at the first need. Lookups scan the attribute list in order and
 * convert the text they find through String. A node gives up its arena reference once: in operator
 * delete when it is carved from the arena, otherwise in its destructor.
 */
#include "Library/Xml/XmlNode.h"

#include "Library/Util/String.h"
#include "Library/Xml/XmlArena.h"

#include <algorithm>
#include <cstring>

int XmlText::ParseInt(bool* ok) const
{
    return String::ParseInt(c_str(), ok);
}

float XmlText::ParseFloat() const
{
    return String::ParseFloat(c_str());
}

bool XmlText::ParseBool() const
{
    return String::ParseBool(c_str());
}

XmlNode::XmlNode(XmlArena* arena_) : arena(arena_), carved(true)
{
    arena->AddReference();
}

XmlNode::XmlNode(const char* name) : XmlNode(name, name != nullptr ? static_cast<unsigned>(std::strlen(name)) : 0u)
{
}

XmlNode::XmlNode(const char* name, unsigned length)
{
    // An empty name creates no arena; a failed one leaves the name empty.
    if (length != 0 && UseArena())
        nodeName = arena->Copy(name, length);
}

XmlNode::~XmlNode()
{
    for (XmlNode* child : nodes)
        delete child;
    // A carved node must keep its reference here: the arena holds the node itself, and its member
    // lists are still to be destroyed after this body.
    if (!carved && arena != nullptr)
        arena->Release();
}

void XmlNode::operator delete(XmlNode* node, std::destroying_delete_t)
{
    if (!node->carved)
    {
        node->~XmlNode();
        ::operator delete(static_cast<void*>(node));
        return;
    }
    // Read before the destructor runs, as the node's fields are gone afterwards; Release comes
    // last because it may free the memory under the node.
    XmlArena* arena = node->arena;
    node->~XmlNode();
    arena->Release();
}

bool XmlNode::UseArena()
{
    if (arena == nullptr)
    {
        arena = XmlArena::Create(0);
        if (arena != nullptr)
            arena->AddReference();
    }
    return arena != nullptr;
}

XmlAttribute* XmlNode::GetAttribute(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (XmlAttribute* attribute : attributes)
        if (std::strcmp(attribute->name.c_str(), name) == 0)
            return attribute;
    return nullptr;
}

bool XmlNode::HasAttribute(const char* name) const
{
    return GetAttribute(name) != nullptr;
}

const char* XmlNode::GetAttributeValue(const char* name, const char* defaultValue) const
{
    // An attribute that is present but empty yields "", not the default.
    const XmlAttribute* attribute = GetAttribute(name);
    return attribute != nullptr ? attribute->value.c_str() : defaultValue;
}

int XmlNode::GetAttributeValueInt(const char* name, int defaultValue) const
{
    const XmlAttribute* attribute = GetAttribute(name);
    return attribute != nullptr ? attribute->value.ParseInt(nullptr) : defaultValue;
}

bool XmlNode::GetAttributeValueBool(const char* name, bool defaultValue) const
{
    const XmlAttribute* attribute = GetAttribute(name);
    return attribute != nullptr ? attribute->value.ParseBool() : defaultValue;
}

float XmlNode::GetAttributeValueFloat(const char* name, float defaultValue) const
{
    const XmlAttribute* attribute = GetAttribute(name);
    return attribute != nullptr ? attribute->value.ParseFloat() : defaultValue;
}

bool XmlNode::HasChild(const char* name) const
{
    return std::any_of(nodes.begin(), nodes.end(),
                       [name](const XmlNode* child) { return child->HasName(name); });
}

bool XmlNode::HasName(const char* name) const
{
    return name != nullptr && std::strcmp(nodeName.c_str(), name) == 0;
}

void XmlNode::RemoveChild(XmlNode* child)
{
    nodes.Remove(child);
}

void XmlNode::AddChild(XmlNode* child)
{
    nodes.push_back(child);
}

void XmlNode::AddAttribute(const char* name, const char* value_)
{
    // A string_view must not be built from a null pointer, so null becomes the empty text.
    const std::string_view pair[2] = {name ? name : "", value_ ? value_ : ""};
    AddAttributes(pair, 1);
}

void XmlNode::AddAttributes(const std::string_view* pairs, unsigned count)
{
    if (count == 0 || !UseArena())
        return;
    XmlAttribute* added = arena->AllocateArray<XmlAttribute>(count);
    // A parsed element takes its whole list from the arena at once.
    XmlAttribute** list = attributes.empty() ? arena->AllocateArray<XmlAttribute*>(count) : nullptr;
    if (added == nullptr)
        return;
    // Pair i lies at 2i and 2i + 1: the second attribute (i = 1) takes pairs[2] and pairs[3].
    for (unsigned i = 0; i < count; ++i)
    {
        XmlAttribute* attribute = new (added + i) XmlAttribute();
        attribute->name = arena->Copy(pairs[2 * i].data(), pairs[2 * i].size());
        attribute->value = arena->Copy(pairs[2 * i + 1].data(), pairs[2 * i + 1].size());
        if (list == nullptr)
            attributes.push_back(attribute);
        else
            list[i] = attribute;
    }
    // Borrow ignores a list that has items; here it is still empty, since a non-null list means
    // nothing was pushed in the loop.
    if (list != nullptr)
        attributes.Borrow(list, count);
}
