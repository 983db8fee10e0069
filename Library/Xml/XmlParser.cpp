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

// Collects a token's characters, cutting it safely at the buffer's size.
class TokenText
{
public:
    TokenText(char* buffer_, int maxLength_) : buffer(buffer_), maxLength(maxLength_ > 0 ? maxLength_ : 0)
    {
        if (maxLength > 0)
            buffer[0] = 0;
    }
    void Append(char c)
    {
        if (length + 1 < maxLength)
        {
            buffer[length++] = c;
            buffer[length] = 0;
        }
    }

private:
    char* buffer;
    int maxLength;
    int length = 0;
};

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
    enum Run
    {
        RUN_NONE,
        RUN_WORD,
        RUN_BLANKS
    };
    TokenText token(buffer, maxLength);
    Run run = RUN_NONE;

    while (charIndex < fileLength)
    {
        const char c = fileBuffer[charIndex];
        const char next = charIndex + 1 < fileLength ? fileBuffer[charIndex + 1] : 0;

        if (c == '"' || c == '\'')
        {
            if (run == RUN_BLANKS)
                return TOKEN_TEXT;
            // Quoted text joins the word in progress and ends the token.
            ++charIndex;
            while (charIndex < fileLength && fileBuffer[charIndex] != c)
                token.Append(fileBuffer[charIndex++]);
            if (charIndex < fileLength)
                ++charIndex;
            else
                isFinished = true;
            return TOKEN_TEXT;
        }
        if (c == '<')
        {
            if (run != RUN_NONE)
                return TOKEN_TEXT;
            if (next == '!' && charIndex + 3 < fileLength && fileBuffer[charIndex + 2] == '-' &&
                fileBuffer[charIndex + 3] == '-')
            {
                charIndex += 4;
                while (charIndex < fileLength &&
                       !(fileBuffer[charIndex] == '-' && charIndex + 2 < fileLength &&
                         fileBuffer[charIndex + 1] == '-' && fileBuffer[charIndex + 2] == '>'))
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
            if (run != RUN_NONE)
                return TOKEN_TEXT;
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
                if (run == RUN_WORD)
                    return TOKEN_TEXT;
                continue;
            }
            if (run == RUN_WORD)
                return TOKEN_TEXT;
            run = RUN_BLANKS;
            token.Append(c);
            ++charIndex;
            continue;
        }
        if (run == RUN_BLANKS)
            return TOKEN_TEXT;
        run = RUN_WORD;
        token.Append(c);
        ++charIndex;
    }
    isFinished = true;
    return TOKEN_TEXT;
}

XmlNode* XmlParser::ParseNode(XmlNode* parent, int depth)
{
    XmlNode* last = nullptr;
    char token[TOKEN_BUFFER_SIZE];
    std::string text;

    while (!isFinished)
    {
        const int kind = GetNextToken(token, TOKEN_BUFFER_SIZE, false);
        if (kind == TOKEN_OPEN)
        {
            GetNextToken(token, TOKEN_BUFFER_SIZE, false);
            XmlNode* node = new XmlNode(token);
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

            bool empty = false;
            while (!isFinished)
            {
                const int attributeKind = GetNextToken(token, TOKEN_BUFFER_SIZE, true);
                if (attributeKind == TOKEN_END)
                    break;
                if (attributeKind == TOKEN_EMPTY_END)
                {
                    empty = true;
                    break;
                }
                String name(token);
                const int equalsKind = GetNextToken(token, TOKEN_BUFFER_SIZE, true);
                // A malformed tag may end where "=" or the value should stand;
                // the tag then ends there instead of swallowing the content.
                if (equalsKind == TOKEN_END || equalsKind == TOKEN_EMPTY_END)
                {
                    node->AddAttribute(name.c_str(), "");
                    empty = equalsKind == TOKEN_EMPTY_END;
                    break;
                }
                const int valueKind = GetNextToken(token, TOKEN_BUFFER_SIZE, true);
                if (valueKind == TOKEN_END || valueKind == TOKEN_EMPTY_END)
                {
                    node->AddAttribute(name.c_str(), "");
                    empty = valueKind == TOKEN_EMPTY_END;
                    break;
                }
                for (char* p = token; *p; ++p)
                {
                    if (*p == '[')
                        *p = '<';
                    else if (*p == ']')
                        *p = '>';
                }
                node->AddAttribute(name.c_str(), token);
            }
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
            int closeKind = GetNextToken(token, TOKEN_BUFFER_SIZE, true);
            while (closeKind != TOKEN_END && !isFinished)
                closeKind = GetNextToken(token, TOKEN_BUFFER_SIZE, true);
            break;
        }
        // Text between the children, blank runs included, makes the value;
        // it is gathered here and stored once, not appended token by token.
        if (parent != nullptr)
            text.append(token);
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
