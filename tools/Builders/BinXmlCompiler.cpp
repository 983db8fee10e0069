/*
 * Flattens an XmlNode tree into one byte buffer in a single recursive pass. Node reserves zeroed
 * space for a header and its attribute entries, appends children and texts behind it, and fills in
 * offsets as the positions become known. A failure at any depth unwinds through the false returns,
 * and Compile then empties the output. CompileText puts the parser in front of this and frees the
 * tree afterwards.
 */
#include "tools/Builders/BinXmlCompiler.h"

#include "Library/Xml/XmlAttribute.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr size_t HEADER = 12;
constexpr size_t ENTRY = 4;
constexpr size_t MAX_OFFSET = 0xFFFF;

// Appends to the caller's vector. Positions are kept as indexes, not pointers, because the vector
// may reallocate whenever it grows.
class Emitter
{
public:
    explicit Emitter(std::vector<unsigned char>& out_) : out(out_) {}

    // `start` returns where this node begins in the buffer; the parent needs it to link siblings.
    bool Node(const XmlNode* node, size_t& start)
    {
        start = out.size();
        const size_t attributes = node->attributes.size();
        const size_t children = node->nodes.size();
        if (attributes > MAX_OFFSET || children > MAX_OFFSET)
            return Fail("element '" + std::string(node->nodeName.c_str()) +
                        "' has too many attributes or children");
        // The zero fill matters: the sibling offset of a last child, or of the root, is never
        // written and stays 0. With 2 attributes this reserves 12 + 4 * 2 = 20 bytes, so a first
        // child begins at start + 20.
        out.resize(start + HEADER + ENTRY * attributes, 0);
        Put(start + 4, static_cast<unsigned>(children));
        Put(start + 6, static_cast<unsigned>(attributes));

        std::vector<size_t> childStarts;
        bool textsPlaced = false;
        for (size_t i = 0; i < children; ++i)
        {
            // The first child's whole subtree is in the buffer by now. Its size counts towards
            // this node's text offsets, but the sizes of later siblings do not.
            if (i == 1)
            {
                if (!Texts(node, start))
                    return false;
                textsPlaced = true;
            }
            size_t childStart = 0;
            if (!Node(node->nodes[i], childStart))
                return false;
            // Kept absolute until the next child's start is known: children at 20 and 60 lead to
            // 40 being stored at 28, the first one's sibling field.
            childStarts.push_back(childStart);
        }
        // A node with no child or just one never reaches i == 1 above.
        if (!textsPlaced && !Texts(node, start))
            return false;

        // Each child reaches the next one by its sibling offset.
        for (size_t i = 0; i + 1 < childStarts.size(); ++i)
            if (!Offset(childStarts[i] + 8, childStarts[i + 1] - childStarts[i], node))
                return false;
        return true;
    }

    const std::string& Error() const { return error; }

private:
    bool Texts(const XmlNode* node, size_t start)
    {
        if (!Text(start, start + 0, node->nodeName.c_str(), node) ||
            !Text(start, start + 2, node->value.c_str(), node))
            return false;
        for (size_t i = 0; i < node->attributes.size(); ++i)
        {
            const XmlAttribute* attribute = node->attributes[i];
            const size_t entry = start + HEADER + ENTRY * i;
            if (!Text(start, entry, attribute->name.c_str(), node) ||
                !Text(start, entry + 2, attribute->value.c_str(), node))
                return false;
        }
        return true;
    }

    // The offset is taken before the insertion, so it points at the text's first byte, counted
    // from the node's start. For a leaf named "a" with no attributes and an empty value, the name
    // is at 12 and the value at 14, after "a" and its zero. Only the start of a text has to be
    // within reach, not its end.
    bool Text(size_t nodeStart, size_t field, const char* text, const XmlNode* node)
    {
        if (!Offset(field, out.size() - nodeStart, node))
            return false;
        out.insert(out.end(), text, text + std::strlen(text) + 1);
        return true;
    }

    // The range check comes before Put, which would silently drop the higher bits.
    bool Offset(size_t field, size_t value, const XmlNode* node)
    {
        if (value > MAX_OFFSET)
            return Fail("element '" + std::string(node->nodeName.c_str()) +
                        "' is too large: an offset exceeds 65535 bytes");
        Put(field, static_cast<unsigned>(value));
        return true;
    }

    // Writes into space that is already reserved; it does not grow the buffer.
    void Put(size_t at, unsigned value)
    {
        out[at] = static_cast<unsigned char>(value >> 8);
        out[at + 1] = static_cast<unsigned char>(value);
    }

    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }

    std::vector<unsigned char>& out;
    std::string error;
};

} // namespace

bool BinXmlCompiler::Compile(const XmlNode* root, std::vector<unsigned char>& out, std::string* error)
{
    // Earlier contents are discarded even when compiling fails.
    out.clear();
    if (root == nullptr)
    {
        if (error != nullptr)
            *error = "no element";
        return false;
    }
    Emitter emitter(out);
    size_t start = 0;
    if (!emitter.Node(root, start))
    {
        if (error != nullptr)
            *error = emitter.Error();
        out.clear();
        return false;
    }
    return true;
}

bool BinXmlCompiler::CompileText(const std::string& xml, std::vector<unsigned char>& out, std::string* error)
{
    XmlParser parser;
    XmlNode* root = parser.ParseBuffer(xml.data(), static_cast<int>(xml.size()));
    const bool ok = Compile(root, out, error);
    // The tree belongs to this function and is freed whether or not it compiled. A null root is
    // fine too: Compile reports "no element" and the delete does nothing.
    delete root;
    return ok;
}

bool BinXmlCompiler::WriteFile(const std::vector<unsigned char>& bytes, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing flushes buffered bytes, so a write error may show up only here.
    const bool closed = std::fclose(file) == 0;
    return closed && written == bytes.size();
}
