#include "Library/Xml/XmlNode.h"

#include "Library/Xml/XmlAttribute.h"

#include <algorithm>
#include <cstring>

XmlNode::XmlNode(const char* name) : nodeName(name) {}

XmlNode::~XmlNode()
{
    for (XmlNode* child : nodes)
        delete child;
    for (XmlAttribute* attribute : attributes)
        delete attribute;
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
    auto it = std::find(nodes.begin(), nodes.end(), child);
    if (it != nodes.end())
        nodes.erase(it);
}

void XmlNode::AddChild(XmlNode* child)
{
    nodes.push_back(child);
}

void XmlNode::AddAttribute(const char* name, const char* value_)
{
    attributes.push_back(new XmlAttribute(name, value_));
}
