#include "Library/Xml/XmlNode.h"

#include <algorithm>
#include <cstring>

const char* XmlText::c_str() const
{
    return block && block->GetPointer() ? block->GetPointer() + offset : "";
}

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

XmlNode::XmlNode(const char* name) : nodeName(name) {}

XmlNode::XmlNode(const char* name, unsigned length)
{
    nodeName.CopyFrom(name, length);
}

XmlNode::~XmlNode()
{
    for (XmlNode* child : nodes)
        delete child;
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
    const std::string_view pair[2] = {name ? name : "", value_ ? value_ : ""};
    AddAttributes(pair, 1);
}

void XmlNode::AddAttributes(const std::string_view* pairs, unsigned count)
{
    if (count == 0)
        return;
    size_t needed = attributeTextSize;
    for (unsigned i = 0; i < 2 * count; ++i)
        needed += pairs[i].size() + 1;
    if (needed > attributeText.GetCapacity())
    {
        // The parser adds an element's attributes at once and gets the exact
        // size; one by one, the block doubles.
        size_t capacity = attributeTextSize == 0 ? needed : std::max(needed, 2 * size_t(attributeTextSize));
        String grown;
        grown.Alloc(static_cast<unsigned>(capacity));
        if (attributeTextSize)
            std::memcpy(&grown[0], attributeText.GetPointer(), attributeTextSize);
        attributeText = static_cast<String&&>(grown);
    }
    char* text = &attributeText[0];
    attributeStore.reserve(attributeStore.size() + count);
    for (unsigned i = 0; i < count; ++i)
    {
        XmlAttribute attribute;
        for (int part = 0; part < 2; ++part)
        {
            const std::string_view piece = pairs[2 * i + part];
            (part == 0 ? attribute.name : attribute.value) = XmlText(&attributeText, attributeTextSize);
            if (!piece.empty())
                std::memcpy(text + attributeTextSize, piece.data(), piece.size());
            attributeTextSize += static_cast<unsigned>(piece.size());
            text[attributeTextSize++] = 0;
        }
        attributeStore.push_back(attribute);
    }
    attributes.resize(attributeStore.size());
    for (size_t i = 0; i < attributeStore.size(); ++i)
        attributes[i] = &attributeStore[i];
}
