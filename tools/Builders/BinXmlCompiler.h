#pragma once
// Compiles XML into binary XML, the precompiled tree the console walks in
// place. Each node is a 12-byte header (name, value, child count, attribute
// count, next-sibling offset, unused; big-endian u16), its attribute entries
// (name and value offsets), then its first child. A node's texts follow its
// first child (right after the attribute entries for a leaf), so that they
// stay within the 65535 bytes a u16 offset reaches; siblings follow each
// other. A tree that cannot be laid out within those offsets is refused.

#include <string>
#include <vector>

class XmlNode;

class BinXmlCompiler
{
public:
    // False (with the reason in error) when the tree does not fit the format.
    static bool Compile(const XmlNode* root, std::vector<unsigned char>& out, std::string* error = nullptr);
    // Parses XML text with the engine's parser, then compiles it.
    static bool CompileText(const std::string& xml, std::vector<unsigned char>& out,
                            std::string* error = nullptr);
    static bool WriteFile(const std::vector<unsigned char>& bytes, const std::string& path);
};
