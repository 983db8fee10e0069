#include "Library/Xml/BinaryXml.h"

#include "Library/File/File.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Platform/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

BinaryXmlNode::BinaryXmlNode(const BinaryXml* document_, uint32_t offset_)
    : document(document_), offset(offset_)
{
}

uint16_t BinaryXmlNode::Field(unsigned at) const
{
    const unsigned char* p = document->GetBuffer() + offset + at;
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

bool BinaryXmlNode::IsValid() const
{
    if (document == nullptr || document->GetBuffer() == nullptr)
        return false;
    const uint64_t length = document->GetLength();
    if (static_cast<uint64_t>(offset) + HEADER_SIZE > length)
        return false;
    const uint64_t attributes = Field(6);
    return static_cast<uint64_t>(offset) + HEADER_SIZE + attributes * ATTRIBUTE_SIZE <= length;
}

int BinaryXmlNode::GetNumChildren() const
{
    return IsValid() ? Field(4) : 0;
}

int BinaryXmlNode::GetNumAttributes() const
{
    return IsValid() ? Field(6) : 0;
}

BinaryXmlNode BinaryXmlNode::GetChild(int index) const
{
    if (!IsValid() || index < 0 || index >= Field(4))
        return BinaryXmlNode();
    BinaryXmlNode child(document, offset + HEADER_SIZE + Field(6) * ATTRIBUTE_SIZE);
    for (int i = 0; i < index && child.IsValid(); ++i)
        child = child.GetNextSibling();
    return child.IsValid() ? child : BinaryXmlNode();
}

BinaryXmlNode BinaryXmlNode::GetNextSibling() const
{
    if (!IsValid())
        return BinaryXmlNode();
    BinaryXmlNode next(document, offset + Field(8));
    return next.IsValid() ? next : BinaryXmlNode();
}

const char* BinaryXmlNode::TextAt(uint32_t relative) const
{
    const uint64_t start = static_cast<uint64_t>(offset) + relative;
    const uint64_t length = document->GetLength();
    if (start >= length)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(document->GetBuffer()) + start;
    if (std::memchr(text, 0, static_cast<size_t>(length - start)) == nullptr)
        return nullptr;
    return text;
}

const char* BinaryXmlNode::GetNodeName() const
{
    if (!IsValid())
        return "";
    const char* text = TextAt(Field(0));
    return text != nullptr ? text : "";
}

const char* BinaryXmlNode::GetAttributeName(int index) const
{
    if (!IsValid() || index < 0 || index >= Field(6))
        return "";
    const char* text = TextAt(Field(HEADER_SIZE + index * ATTRIBUTE_SIZE));
    return text != nullptr ? text : "";
}

const char* BinaryXmlNode::GetAttributeValue(int index) const
{
    if (!IsValid() || index < 0 || index >= Field(6))
        return "";
    const char* text = TextAt(Field(HEADER_SIZE + index * ATTRIBUTE_SIZE + 2));
    return text != nullptr ? text : "";
}

int BinaryXmlNode::FindAttribute(const char* name) const
{
    if (name == nullptr || !IsValid())
        return -1;
    const int count = Field(6);
    for (int i = 0; i < count; ++i)
    {
        const char* text = TextAt(Field(HEADER_SIZE + i * ATTRIBUTE_SIZE));
        if (text != nullptr && std::strcmp(text, name) == 0)
            return i;
    }
    return -1;
}

bool BinaryXmlNode::HasAttribute(const char* name) const
{
    return FindAttribute(name) >= 0;
}

bool BinaryXmlNode::HasName(const char* name) const
{
    return name != nullptr && std::strcmp(GetNodeName(), name) == 0;
}

const char* BinaryXmlNode::GetAttributeValue(const char* name, const char* defaultValue) const
{
    const int index = FindAttribute(name);
    return index >= 0 ? GetAttributeValue(index) : defaultValue;
}

int BinaryXmlNode::GetAttributeValueInt(const char* name, int defaultValue) const
{
    const int index = FindAttribute(name);
    return index >= 0 ? std::atoi(GetAttributeValue(index)) : defaultValue;
}

bool BinaryXmlNode::GetAttributeValueBool(const char* name, bool defaultValue) const
{
    const int index = FindAttribute(name);
    return index >= 0 ? std::strncmp(GetAttributeValue(index), "true", 4) == 0 : defaultValue;
}

float BinaryXmlNode::GetAttributeValueFloat(const char* name, float defaultValue) const
{
    const int index = FindAttribute(name);
    if (index < 0)
        return defaultValue;
    float value = defaultValue;
    if (std::sscanf(GetAttributeValue(index), "%f", &value) != 1)
        return defaultValue;
    return value;
}

BinaryXml::~BinaryXml()
{
    Free();
}

void BinaryXml::Free()
{
    ::operator delete[](buffer, std::align_val_t(32));
    buffer = nullptr;
    length = 0;
}

bool BinaryXml::Allocate(uint32_t bytes)
{
    Free();
    // The disc reads whole 32-byte units into 32-byte aligned memory.
    const uint64_t padded = MemoryUtil::RoundUp<uint64_t>(bytes, 32);
    PushHint(HEAPHINT_MEM1_TEMP, false); // a short-lived load buffer
    buffer = static_cast<unsigned char*>(::operator new[](padded, std::align_val_t(32), std::nothrow));
    PopHint();
    if (buffer == nullptr)
        return false;
    std::memset(buffer, 0, padded);
    return true;
}

bool BinaryXml::Read(File* file)
{
    Free();
    if (file == nullptr)
        return false;
    const unsigned fileLength = file->Length();
    if (fileLength == 0 || !Allocate(fileLength))
        return false;
    const unsigned padded = MemoryUtil::RoundUp(fileLength, 32u);
    const unsigned got = file->Read(buffer, padded);
    // Only the bytes the file gave are data; a short read shortens the tree.
    length = got < fileLength ? got : fileLength;
    return length > 0;
}

bool BinaryXml::ReadFromMemory(const unsigned char* bytes, uint32_t byteCount)
{
    Free();
    if (bytes == nullptr || byteCount == 0 || !Allocate(byteCount))
        return false;
    std::memcpy(buffer, bytes, byteCount);
    length = byteCount;
    return true;
}

BinaryXmlNode BinaryXml::GetRoot() const
{
    BinaryXmlNode root(this, 0);
    return root.IsValid() ? root : BinaryXmlNode();
}
