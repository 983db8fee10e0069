#pragma once
// The engine's small XML parser: turns a whole file into a tree of XmlNode.
// It knows elements, attributes in single or double quotes, comments and
// text; no entities, declarations or encodings. Inside attribute values "["
// and "]" stand for "<" and ">".
//
// Files are outside input: names, values and text runs longer than 127
// characters are cut to 127, nesting deeper than MAX_DEPTH stops the parse
// with a report.

#include <string>
#include <string_view>
#include <vector>

class File;
class XmlArena;
class XmlNode;

class XmlParser
{
public:
    enum TokenKind
    {
        TOKEN_OPEN = 0,       // "<"
        TOKEN_CLOSE_OPEN = 1, // "</"
        TOKEN_END = 2,        // ">"
        TOKEN_EMPTY_END = 3,  // "/>"
        TOKEN_EQUALS = 4,     // "="
        TOKEN_TEXT = 5,
    };

    static constexpr int TOKEN_BUFFER_SIZE = 128;
    static constexpr int MAX_DEPTH = 256;

    XmlParser() = default;
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Null when the file cannot be opened or holds no element. The caller
    // owns the tree.
    XmlNode* ParseFile(const char* fileName);
    XmlNode* ParseFile(File* file, bool closeFile);
    // Parses text already in memory (a copy is taken).
    XmlNode* ParseBuffer(const char* text, int length);
    // Takes a copy of the text and starts at its first character, without
    // parsing (for reading tokens one by one).
    bool LoadBuffer(const char* text, int length);

    // The next token, its text in buffer (cut to maxLength - 1 characters and
    // always terminated).
    int GetNextToken(char* buffer, int maxLength, bool skipBlanks);

    bool IsFinished() const { return isFinished; }

private:
    // The next token as a run of the buffer (cut as GetNextToken cuts it).
    int NextToken(std::string_view& token, bool skipBlanks);
    XmlNode* ParseNode(XmlNode* parent, int depth);
    XmlNode* NewNode(std::string_view name);
    XmlNode* ParseLoaded();
    bool Allocate(int length);
    void FreeBuffer();

    int charIndex = 0;
    bool isFinished = false;
    char* fileBuffer = nullptr;
    int fileLength = 0;
    const char* sourceName = "";
    std::vector<std::string_view> attributePairs; // name, value, name, value, ...
    // The tree being built; the parser holds a reference while it builds.
    XmlArena* arena = nullptr;
    // The open elements' children and texts, each element's after its
    // parent's, stored in the tree once the element closes.
    std::vector<XmlNode*> openChildren;
    std::string openText;
};
