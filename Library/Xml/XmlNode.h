#pragma once
// One XML element: its name, its child elements and attributes in document
// order, and the text between its children. A node owns its children and
// attributes. The attributes' names and values share one text block, which
// comes from the string heap during one-time initialisation like every
// String: one block per element rather than two per attribute.

#include "Library/Util/String.h"
#include "Library/Xml/XmlAttribute.h"

#include <string_view>
#include <vector>

class XmlNode
{
public:
    XmlNode() = default;
    explicit XmlNode(const char* name);
    XmlNode(const char* name, unsigned length);
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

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
    // Appends name/value pairs (count pairs, texts without NULs) in one go.
    void AddAttributes(const std::string_view* pairs, unsigned count);

    const String& GetName() const { return nodeName; }
    const String& GetValue() const { return value; }
    const std::vector<XmlNode*>& GetChildren() const { return nodes; }
    const std::vector<XmlAttribute*>& GetAttributes() const { return attributes; }

    String nodeName;
    std::vector<XmlNode*> nodes;
    std::vector<XmlAttribute*> attributes; // into attributeStore
    String value;

private:
    std::vector<XmlAttribute> attributeStore;
    String attributeText; // "name\0value\0" per attribute
    unsigned attributeTextSize = 0;
};
