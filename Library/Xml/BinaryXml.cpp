/*
 * Loads a precompiled XML tree into one buffer and reads it there without building nodes in
 * memory. Read or ReadFromMemory fills the buffer, GetRoot gives a view made of the document
 * pointer and a byte offset, and children and siblings are further views reached by adding stored
 * offsets. A view looks up the buffer through its document on each access, so it must not outlive
 * the document, and a reload changes what it reads. Check walks the same layout strictly and
 * reports the fault it meets first.
 */
#include "Library/Xml/BinaryXml.h"

#include "Library/File/File.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

BinaryXmlNode::BinaryXmlNode(const BinaryXml* document_, uint32_t offset_)
    : document(document_), offset(offset_)
{
}

// Joins two bytes, high byte first: 0x01 0x2C gives 300. It checks no bounds, so IsValid must have
// passed, and at must lie within the header or the attribute table.
uint16_t BinaryXmlNode::Field(unsigned at) const
{
    const unsigned char* p = document->GetBuffer() + offset + at;
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

bool BinaryXmlNode::IsValid() const
{
    if (document == nullptr || document->GetBuffer() == nullptr)
        return false;
    // The sums are done in 64 bits so that an offset near the top of 32 bits cannot wrap round and
    // seem to fit.
    const uint64_t length = document->GetLength();
    if (static_cast<uint64_t>(offset) + HEADER_SIZE > length)
        return false;
    // The count may be read only now that the header is known to fit. Two attributes then need 12
    // + 2 * 4 = 20 bytes from the node's start.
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
    // The first child follows the attribute table: a node at 100 with 3 attributes has it at 100 +
    // 12 + 12 = 124.
    BinaryXmlNode child(document, offset + HEADER_SIZE + Field(6) * ATTRIBUTE_SIZE);
    for (int i = 0; i < index && child.IsValid(); ++i)
        child = child.GetNextSibling();
    return child.IsValid() ? child : BinaryXmlNode();
}

BinaryXmlNode BinaryXmlNode::GetNextSibling() const
{
    if (!IsValid())
        return BinaryXmlNode();
    // A stored offset of 0 leads back to this same node, so a walk along siblings must be bounded
    // by the parent's child count, as GetChild bounds it by index.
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
    // The search for the terminator stops at the data's length, not at the padding, so a returned
    // text can be read by strcmp or atoi without leaving the file's bytes.
    if (std::memchr(text, 0, static_cast<size_t>(length - start)) == nullptr)
        return nullptr;
    // Points into the buffer, so it is valid only until the document is reloaded or destroyed.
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
    // Each 4-byte entry holds the name offset and then the value offset, so attribute 1 has its
    // name at 16 and its value at 18. Both offsets count from the node, not from the entry.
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
        // An attribute whose name does not fit is passed over, and the search goes on with the
        // next.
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
    // The default stands in only for a missing attribute; a value that is not a number gives 0
    // from atoi.
    return index >= 0 ? std::atoi(GetAttributeValue(index)) : defaultValue;
}

bool BinaryXmlNode::GetAttributeValueBool(const char* name, bool defaultValue) const
{
    const int index = FindAttribute(name);
    // A value that is present but does not begin with "true", such as "1", gives false and not the
    // default.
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
    // Null makes a second Free harmless, and views that still refer to this document turn invalid.
    buffer = nullptr;
    length = 0;
}

bool BinaryXml::Allocate(uint32_t bytes)
{
    Free();
    // The disc reads whole 32-byte units into 32-byte aligned memory.
    const uint64_t padded = MemoryUtil::RoundUp<uint64_t>(bytes, 32);
    // The hint is popped right after the allocation, before the failure test, so neither outcome
    // leaves it in force for later allocations.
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
    // The old tree is dropped first, and length stays 0 until data has arrived, so a failed read
    // leaves an empty document.
    Free();
    if (file == nullptr)
        return false;
    const unsigned fileLength = file->Length();
    if (fileLength == 0 || !Allocate(fileLength))
        return false;
    // The request is rounded up like the buffer: a 100-byte file asks for 128 bytes, which is why
    // the count read is cut back to the file length below.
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

namespace
{
bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

// An XML name in ASCII, the only names this program's files hold.
bool IsName(const char* text)
{
    if (text == nullptr || !IsNameStart(*text))
        return false;
    for (++text; *text != 0; ++text)
        if (!IsNameStart(*text) && !(*text >= '0' && *text <= '9') && *text != '-' && *text != '.')
            return false;
    return true;
}
} // namespace

// Uses its own stack instead of recursion, so deep nesting in the file cannot exhaust the call
// stack. The child pushed last is examined first, so the fault reported need not be the one at the
// lowest offset.
bool BinaryXml::Check(String& fault) const
{
    if (length < BinaryXmlNode::HEADER_SIZE)
    {
        fault.Format("it is %u bytes, too short for one element", length);
        return false;
    }
    struct Pending
    {
        uint32_t offset;
        int depth;
    };
    std::vector<Pending> pending{{0, 0}};
    // One flag for each byte of the file, indexed by element offset. The lookup must come after
    // IsValid, which proves that the offset is below length.
    std::vector<bool> seen(length, false);
    while (!pending.empty())
    {
        const Pending at = pending.back();
        pending.pop_back();
        const BinaryXmlNode node(this, at.offset);
        if (!node.IsValid())
        {
            fault.Format("the element at byte %u does not fit in the file", at.offset);
            return false;
        }
        if (seen[at.offset])
        {
            fault.Format("the element at byte %u is reached twice (the elements overlap)", at.offset);
            return false;
        }
        seen[at.offset] = true;
        // The root has depth 0, so depth 256 still passes and 257 is refused.
        if (at.depth > MAX_DEPTH)
        {
            fault.Format("the element at byte %u is nested deeper than %d", at.offset, MAX_DEPTH);
            return false;
        }
        const char* name = node.TextAt(node.Field(0));
        // IsName also refuses null, so the messages further down can print name.
        if (!IsName(name))
        {
            fault.Format("the element at byte %u has no valid name", at.offset);
            return false;
        }
        if (node.TextAt(node.Field(2)) == nullptr)
        {
            fault.Format("the text of element '%s' at byte %u is not within the file", name, at.offset);
            return false;
        }
        const unsigned attributes = node.Field(6);
        for (unsigned i = 0; i < attributes; ++i)
        {
            const unsigned entry = BinaryXmlNode::HEADER_SIZE + i * BinaryXmlNode::ATTRIBUTE_SIZE;
            if (!IsName(node.TextAt(node.Field(entry))) || node.TextAt(node.Field(entry + 2)) == nullptr)
            {
                fault.Format("attribute %u of element '%s' at byte %u has no valid name or value", i, name,
                             at.offset);
                return false;
            }
        }
        const unsigned children = node.Field(4);
        uint32_t child = at.offset + BinaryXmlNode::HEADER_SIZE + attributes * BinaryXmlNode::ATTRIBUTE_SIZE;
        for (unsigned i = 0; i < children; ++i)
        {
            const BinaryXmlNode view(this, child);
            if (!view.IsValid())
            {
                fault.Format("child %u of %u of element '%s' at byte %u does not fit in the file", i + 1,
                             children, name, at.offset);
                return false;
            }
            // Only the child's header and attribute table have been checked so far; its name,
            // texts and own children are checked when it is popped.
            pending.push_back({child, at.depth + 1});
            // The last child's sibling offset is not read, so it may hold any value.
            if (i + 1 == children)
                break;
            const unsigned step = view.Field(8);
            // A smaller step would land on the same child or inside its header. From 12 up, each
            // sibling lies further on than the one before.
            if (step < BinaryXmlNode::HEADER_SIZE)
            {
                fault.Format("child %u of element '%s' at byte %u gives no next sibling after it", i + 1,
                             name, at.offset);
                return false;
            }
            child += step;
        }
    }
    return true;
}
