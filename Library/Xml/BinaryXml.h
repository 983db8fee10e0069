#pragma once
// A precompiled XML tree read in one piece and walked in place.
//
// Layout (every field a big-endian u16, decoded on each access): a node is
//   0 name offset, 2 value offset, 4 child count, 6 attribute count,
//   8 offset of the next sibling, 10 unused,
// followed by one 4-byte entry per attribute (offset of its name, offset of
// its value), then the first child. Every offset counts from the first byte
// of the node that refers to it; texts are NUL-terminated.
//
// The file is outside input: a BinaryXmlNode is a checked view (the document
// and the node's position), every offset and text is checked against the
// buffer, and a node or text that does not fit reads as missing.

#include <cstdint>

class File;
class BinaryXml;
class String;

class BinaryXmlNode
{
public:
    static constexpr unsigned HEADER_SIZE = 12;
    static constexpr unsigned ATTRIBUTE_SIZE = 4;

    BinaryXmlNode() = default;
    BinaryXmlNode(const BinaryXml* document, uint32_t offset);

    // False for a null node or one whose header or attribute table does not
    // fit in the buffer.
    bool IsValid() const;
    uint32_t GetOffset() const { return offset; }

    int GetNumChildren() const;
    int GetNumAttributes() const;
    // The first child advanced index times by the sibling offsets; an invalid
    // node when it does not exist or leaves the buffer.
    BinaryXmlNode GetChild(int index) const;
    // The sibling after this node (no count is checked here).
    BinaryXmlNode GetNextSibling() const;

    // Texts; "" for a missing or unterminated text.
    const char* GetNodeName() const;
    const char* GetAttributeName(int index) const;
    const char* GetAttributeValue(int index) const;

    // The index of the first attribute of that name (case-sensitive), -1 when
    // none.
    int FindAttribute(const char* name) const;
    bool HasAttribute(const char* name) const;
    bool HasName(const char* name) const;
    const char* GetAttributeValue(const char* name, const char* defaultValue) const;
    int GetAttributeValueInt(const char* name, int defaultValue) const;
    // True when the value begins with "true" (case-sensitive).
    bool GetAttributeValueBool(const char* name, bool defaultValue) const;
    // The default also when the text is not a number.
    float GetAttributeValueFloat(const char* name, float defaultValue) const;

private:
    friend class BinaryXml;

    uint16_t Field(unsigned at) const;
    // The text at node offset + relative, or null when it does not fit.
    const char* TextAt(uint32_t relative) const;

    const BinaryXml* document = nullptr;
    uint32_t offset = 0;
};

class BinaryXml
{
public:
    BinaryXml() = default;
    ~BinaryXml();
    BinaryXml(const BinaryXml&) = delete;
    BinaryXml& operator=(const BinaryXml&) = delete;

    // Reads the whole file into a 32-byte aligned buffer padded to a
    // multiple of 32. False when nothing could be read.
    bool Read(File* file);
    // Takes a copy of bytes already in memory.
    bool ReadFromMemory(const unsigned char* bytes, uint32_t length);

    // The root element at the first byte (invalid for an empty buffer).
    BinaryXmlNode GetRoot() const;

    // Elements nested deeper than this make the tree damaged.
    static constexpr int MAX_DEPTH = 256;
    // Walks the whole tree: every node and attribute table fits, every
    // element and attribute name is a terminated XML name, every text is
    // terminated, each child and sibling lies after the node that leads to
    // it, and no node is reached twice. False with the first fault found,
    // its byte offset included, in fault. The views read a damaged tree
    // safely too, but as less than it holds.
    bool Check(String& fault) const;

    const unsigned char* GetBuffer() const { return buffer; }
    uint32_t GetLength() const { return length; }

private:
    void Free();
    bool Allocate(uint32_t bytes);

    unsigned char* buffer = nullptr;
    uint32_t length = 0; // bytes of the file (the padding is not data)
};
