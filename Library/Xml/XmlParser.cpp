#include "Library/Xml/XmlParser.h"

#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/String.h"
#include "Library/Xml/XmlArena.h"
#include "Library/Xml/XmlNode.h"

#include <cstring>
#include <new>

namespace
{

// What a character does to a token.
enum CharClass : unsigned char
{
    WORD = 0,
    BLANK,
    QUOTE,
    OPEN,   // "<"
    MARKUP, // ">", "=", and "/" when it ends a tag
};

constexpr struct CharClasses
{
    CharClass of[256] = {};
    constexpr CharClasses()
    {
        for (unsigned char c : {' ', '\t', '\n', '\r'})
            of[c] = BLANK;
        of[unsigned('"')] = of[unsigned('\'')] = QUOTE;
        of[unsigned('<')] = OPEN;
        of[unsigned('>')] = of[unsigned('=')] = of[unsigned('/')] = MARKUP;
    }
} CLASSES;

CharClass ClassOf(char c)
{
    return CLASSES.of[static_cast<unsigned char>(c)];
}

// Tokens are cut to what the token buffer holds.
constexpr int MAX_TOKEN = XmlParser::TOKEN_BUFFER_SIZE - 1;

std::string_view Cut(const char* begin, int length)
{
    return std::string_view(begin, static_cast<size_t>(length < MAX_TOKEN ? length : MAX_TOKEN));
}

} // namespace

XmlParser::~XmlParser()
{
    FreeBuffer();
}

void XmlParser::FreeBuffer()
{
    ::operator delete[](fileBuffer, std::align_val_t(32));
    fileBuffer = nullptr;
    fileLength = 0;
}

bool XmlParser::Allocate(int length)
{
    FreeBuffer();
    if (length <= 0)
        return false;
    // Whole 32-byte units in 32-byte aligned memory, as the disc reads them.
    const size_t padded = (static_cast<size_t>(length) + 31u) & ~size_t(31);
    PushHint(HEAPHINT_MEM1_TEMP, false); // a short-lived load buffer
    fileBuffer = static_cast<char*>(::operator new[](padded, std::align_val_t(32), std::nothrow));
    PopHint();
    if (fileBuffer == nullptr)
        return false;
    // Only the padding: the text itself is copied or read over.
    std::memset(fileBuffer + length, 0, padded - static_cast<size_t>(length));
    fileLength = length;
    return true;
}

int XmlParser::GetNextToken(char* buffer, int maxLength, bool skipBlanks)
{
    std::string_view token;
    const int kind = NextToken(token, skipBlanks);
    if (maxLength > 0)
    {
        const size_t n = token.size() < size_t(maxLength - 1) ? token.size() : size_t(maxLength - 1);
        if (n)
            std::memcpy(buffer, token.data(), n);
        buffer[n] = 0;
    }
    return kind;
}

int XmlParser::NextToken(std::string_view& token, bool skipBlanks)
{
    // A token is a run of the buffer. A word continued by quoted text is made
    // one run by moving the quoted characters down over the consumed quote.
    token = {};
    char* const text = fileBuffer;
    const int end = fileLength;
    int start = -1; // start of the word or blank run in progress
    int length = 0;
    bool blanks = false;

    while (charIndex < end)
    {
        const char c = text[charIndex];
        const char next = charIndex + 1 < end ? text[charIndex + 1] : 0;
        CharClass kind = ClassOf(c);
        if (kind == MARKUP && c == '/' && next != '>')
            kind = WORD; // a lone "/" is a character
        if (start >= 0 && (kind == QUOTE ? blanks : kind != (blanks ? BLANK : WORD)))
        {
            // The token ends here; a blank ending a word is consumed with it.
            if (kind == BLANK && skipBlanks)
                ++charIndex;
            token = Cut(text + start, length);
            return TOKEN_TEXT;
        }
        switch (kind)
        {
        case QUOTE:
        {
            // Quoted text joins the word in progress and ends the token.
            char* const open = text + charIndex + 1;
            const size_t rest = static_cast<size_t>(end - charIndex - 1);
            const char* const close = static_cast<const char*>(std::memchr(open, c, rest));
            const int quoted = close ? static_cast<int>(close - open) : static_cast<int>(rest);
            if (start < 0)
                start = charIndex + 1;
            else
                std::memmove(text + start + length, open, static_cast<size_t>(quoted));
            length += quoted;
            charIndex += 1 + quoted + (close ? 1 : 0);
            if (!close)
                isFinished = true;
            token = Cut(text + start, length);
            return TOKEN_TEXT;
        }
        case OPEN:
            if (next == '!' && charIndex + 3 < end && text[charIndex + 2] == '-' && text[charIndex + 3] == '-')
            {
                charIndex += 4;
                const void* close = memmem(text + charIndex, static_cast<size_t>(end - charIndex), "-->", 3);
                charIndex = close ? static_cast<int>(static_cast<const char*>(close) - text) + 3 : end;
                continue;
            }
            if (next == '/')
            {
                charIndex += 2;
                return TOKEN_CLOSE_OPEN;
            }
            ++charIndex;
            return TOKEN_OPEN;
        case MARKUP:
            if (c == '/')
            {
                charIndex += 2;
                return TOKEN_EMPTY_END;
            }
            ++charIndex;
            return c == '>' ? TOKEN_END : TOKEN_EQUALS;
        case BLANK:
        {
            int stop = charIndex + 1;
            while (stop < end && ClassOf(text[stop]) == BLANK)
                ++stop;
            if (!skipBlanks)
            {
                if (start < 0)
                    start = charIndex;
                blanks = true;
                length += stop - charIndex;
            }
            charIndex = stop;
            continue;
        }
        case WORD:
        {
            if (start < 0)
                start = charIndex;
            int stop = charIndex + 1;
            for (;;)
            {
                while (stop < end && ClassOf(text[stop]) == WORD)
                    ++stop;
                if (stop < end && text[stop] == '/' && !(stop + 1 < end && text[stop + 1] == '>'))
                {
                    ++stop;
                    continue;
                }
                break;
            }
            length += stop - charIndex;
            charIndex = stop;
            continue;
        }
        }
    }
    if (start >= 0)
        token = Cut(text + start, length);
    isFinished = true;
    return TOKEN_TEXT;
}

XmlNode* XmlParser::NewNode(std::string_view name)
{
    void* place = arena->AllocateArray<XmlNode>(1);
    if (place == nullptr)
        return nullptr;
    XmlNode* node = new (place) XmlNode(arena);
    node->nodeName = arena->Copy(name.data(), name.size());
    return node;
}

XmlNode* XmlParser::ParseNode(XmlNode* parent, int depth)
{
    XmlNode* last = nullptr;
    std::string_view token;
    const size_t firstChild = openChildren.size();
    const size_t textStart = openText.size();

    while (!isFinished)
    {
        const int kind = NextToken(token, false);
        if (kind == TOKEN_OPEN)
        {
            NextToken(token, false);
            XmlNode* node = NewNode(token);
            if (node == nullptr)
            {
                Error("XML file '%s': out of memory, the rest is not read\n", sourceName);
                isFinished = true;
                break;
            }
            if (parent != nullptr)
            {
                openChildren.push_back(node);
            }
            else if (last != nullptr)
            {
                // Only the last top-level element is returned; an earlier one
                // would be lost, so it goes now.
                delete last;
            }
            last = node;

            // The element's attributes as runs of the buffer, stored at once.
            attributePairs.clear();
            bool empty = false;
            while (!isFinished)
            {
                const int attributeKind = NextToken(token, true);
                if (attributeKind == TOKEN_END)
                    break;
                if (attributeKind == TOKEN_EMPTY_END)
                {
                    empty = true;
                    break;
                }
                attributePairs.push_back(token);
                const int equalsKind = NextToken(token, true);
                // A malformed tag may end where "=" or the value should stand;
                // the tag then ends there instead of swallowing the content.
                if (equalsKind == TOKEN_END || equalsKind == TOKEN_EMPTY_END)
                {
                    attributePairs.emplace_back();
                    empty = equalsKind == TOKEN_EMPTY_END;
                    break;
                }
                const int valueKind = NextToken(token, true);
                if (valueKind == TOKEN_END || valueKind == TOKEN_EMPTY_END)
                {
                    attributePairs.emplace_back();
                    empty = valueKind == TOKEN_EMPTY_END;
                    break;
                }
                // The value is ours to change: it lies in the parser's buffer
                // (a value cut by the end of the text is empty and lies nowhere).
                char* value = token.empty() ? nullptr : fileBuffer + (token.data() - fileBuffer);
                for (size_t k = 0; k < token.size(); ++k)
                {
                    if (value[k] == '[')
                        value[k] = '<';
                    else if (value[k] == ']')
                        value[k] = '>';
                }
                attributePairs.push_back(token);
            }
            // An attribute cut by the end of the text has its name only.
            if (attributePairs.size() % 2)
                attributePairs.emplace_back();
            node->AddAttributes(attributePairs.data(), static_cast<unsigned>(attributePairs.size() / 2));
            if (!empty && !isFinished)
            {
                if (depth + 1 >= MAX_DEPTH)
                {
                    Error("XML file '%s': elements nested deeper than %d, the rest is not read\n", sourceName,
                          MAX_DEPTH);
                    isFinished = true;
                    break;
                }
                ParseNode(node, depth + 1);
            }
            continue;
        }
        if (kind == TOKEN_CLOSE_OPEN)
        {
            int closeKind = NextToken(token, true);
            while (closeKind != TOKEN_END && !isFinished)
                closeKind = NextToken(token, true);
            break;
        }
        // Text between the children, blank runs included, makes the value.
        // A NUL in the text ends its token, as it ends every text.
        if (parent != nullptr && !token.empty())
            openText.append(token.data(), strnlen(token.data(), token.size()));
    }
    if (parent == nullptr)
        return last;

    // The element is closed: its children and text go into the tree at once.
    const size_t childCount = openChildren.size() - firstChild;
    if (childCount != 0)
    {
        XmlNode** children = arena->AllocateArray<XmlNode*>(childCount);
        if (children != nullptr)
        {
            std::memcpy(children, openChildren.data() + firstChild, childCount * sizeof(XmlNode*));
            parent->nodes.Borrow(children, static_cast<unsigned>(childCount));
        }
        else
        {
            for (size_t i = firstChild; i < openChildren.size(); ++i)
                delete openChildren[i];
        }
        openChildren.resize(firstChild);
    }
    if (openText.size() > textStart)
    {
        parent->value = arena->Copy(openText.data() + textStart, openText.size() - textStart);
        openText.resize(textStart);
    }
    return last;
}

XmlNode* XmlParser::ParseLoaded()
{
    charIndex = 0;
    isFinished = fileLength <= 0;
    if (isFinished)
        return nullptr;
    arena = XmlArena::Create(static_cast<size_t>(fileLength));
    if (arena == nullptr)
        return nullptr;
    arena->AddReference();
    openChildren.clear();
    openText.clear();
    XmlNode* root = ParseNode(nullptr, 0);
    arena->Release();
    arena = nullptr;
    return root;
}

XmlNode* XmlParser::ParseFile(const char* fileName)
{
    File* file = FileSystem::Instance().OpenRead(fileName, FileSystem::OPEN_DIRECT);
    if (file == nullptr)
        return nullptr;
    sourceName = fileName;
    XmlNode* root = ParseFile(file, true);
    sourceName = "";
    return root;
}

XmlNode* XmlParser::ParseFile(File* file, bool closeFile)
{
    charIndex = 0;
    FreeBuffer();
    if (file == nullptr)
        return nullptr;
    const unsigned length = file->Length();
    if (length > 0x7FFFFFE0u || !Allocate(static_cast<int>(length)))
    {
        if (closeFile)
            FileSystem::Instance().Close(file);
        return nullptr;
    }
    const unsigned padded = (length + 31u) & ~31u;
    const unsigned got = file->Read(fileBuffer, padded);
    if (got < length)
        fileLength = static_cast<int>(got);
    if (closeFile)
        FileSystem::Instance().Close(file);
    return ParseLoaded();
}

bool XmlParser::LoadBuffer(const char* text, int length)
{
    FreeBuffer();
    charIndex = 0;
    isFinished = true;
    if (text == nullptr || length <= 0 || !Allocate(length))
        return false;
    std::memcpy(fileBuffer, text, static_cast<size_t>(length));
    isFinished = false;
    return true;
}

XmlNode* XmlParser::ParseBuffer(const char* text, int length)
{
    if (!LoadBuffer(text, length))
        return nullptr;
    return ParseLoaded();
}
