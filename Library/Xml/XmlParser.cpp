#include "Library/Xml/XmlParser.h"

#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/String.h"
#include "Library/Xml/XmlNode.h"

#include <cstring>
#include <new>
#include <string>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that end a word: blanks, quotes and markup.
bool EndsWord(char c)
{
    return IsBlank(c) || c == '"' || c == '\'' || c == '<' || c == '>' || c == '=' || c == '/';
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
    std::memset(fileBuffer, 0, padded);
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
    const char* const text = fileBuffer;
    int start = -1; // start of the word or blank run in progress
    int length = 0;
    bool blanks = false;
    bool ended = false; // a token ended before the end of the text

    while (charIndex < fileLength)
    {
        const char c = text[charIndex];
        const char next = charIndex + 1 < fileLength ? text[charIndex + 1] : 0;

        if (c == '"' || c == '\'')
        {
            if (start >= 0 && blanks)
            {
                ended = true;
                break;
            }
            if (start < 0)
            {
                start = charIndex;
                length = 0;
            }
            // Quoted text joins the word in progress and ends the token.
            const char* end = static_cast<const char*>(
                std::memchr(text + charIndex + 1, c, static_cast<size_t>(fileLength - charIndex - 1)));
            const int quoted = end ? static_cast<int>(end - (text + charIndex + 1))
                                   : fileLength - charIndex - 1;
            std::memmove(fileBuffer + start + length, text + charIndex + 1, static_cast<size_t>(quoted));
            length += quoted;
            charIndex += 1 + quoted;
            if (end)
                ++charIndex;
            else
                isFinished = true;
            token = Cut(text + start, length);
            return TOKEN_TEXT;
        }
        if (c == '<')
        {
            if (start >= 0)
            {
                ended = true;
                break;
            }
            if (next == '!' && charIndex + 3 < fileLength && text[charIndex + 2] == '-' &&
                text[charIndex + 3] == '-')
            {
                charIndex += 4;
                while (charIndex < fileLength &&
                       !(text[charIndex] == '-' && charIndex + 2 < fileLength && text[charIndex + 1] == '-' &&
                         text[charIndex + 2] == '>'))
                    ++charIndex;
                charIndex = charIndex < fileLength ? charIndex + 3 : fileLength;
                continue;
            }
            if (next == '/')
            {
                charIndex += 2;
                return TOKEN_CLOSE_OPEN;
            }
            ++charIndex;
            return TOKEN_OPEN;
        }
        if (c == '>' || c == '=' || (c == '/' && next == '>'))
        {
            if (start >= 0)
            {
                ended = true;
                break;
            }
            if (c == '/')
            {
                charIndex += 2;
                return TOKEN_EMPTY_END;
            }
            ++charIndex;
            return c == '>' ? TOKEN_END : TOKEN_EQUALS;
        }
        if (IsBlank(c))
        {
            if (skipBlanks)
            {
                ++charIndex;
                if (start >= 0)
                {
                    ended = true;
                    break;
                }
                continue;
            }
            if (start >= 0 && !blanks)
            {
                ended = true;
                break;
            }
            if (start < 0)
            {
                start = charIndex;
                blanks = true;
            }
            ++charIndex;
            ++length;
            continue;
        }
        if (start >= 0 && blanks)
        {
            ended = true;
            break;
        }
        if (start < 0)
            start = charIndex;
        // The rest of the word at once.
        int end = charIndex + 1;
        while (end < fileLength && (!EndsWord(text[end]) || (text[end] == '/' && !(end + 1 < fileLength && text[end + 1] == '>'))))
            ++end;
        length += end - charIndex;
        charIndex = end;
    }
    if (start >= 0)
        token = Cut(text + start, length);
    if (!ended)
        isFinished = true;
    return TOKEN_TEXT;
}

XmlNode* XmlParser::ParseNode(XmlNode* parent, int depth)
{
    XmlNode* last = nullptr;
    std::string_view token;
    std::string text;

    while (!isFinished)
    {
        const int kind = NextToken(token, false);
        if (kind == TOKEN_OPEN)
        {
            NextToken(token, false);
            XmlNode* node = new XmlNode(token.data(), static_cast<unsigned>(token.size()));
            if (parent != nullptr)
            {
                parent->AddChild(node);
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
        // Text between the children, blank runs included, makes the value;
        // it is gathered here and stored once, not appended token by token.
        // A NUL in the text ends its token, as it ends every text.
        if (parent != nullptr && !token.empty())
            text.append(token.data(), strnlen(token.data(), token.size()));
    }
    if (parent != nullptr && !text.empty())
        parent->value += text.c_str();
    return last;
}

XmlNode* XmlParser::ParseLoaded()
{
    charIndex = 0;
    isFinished = fileLength <= 0;
    return ParseNode(nullptr, 0);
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
