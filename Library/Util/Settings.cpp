/*
 * Turns a settings file or a text into a list of lines and answers queries by walking that list
 * from the top each time, with no index kept. Both loaders append, so a second load adds to the
 * first, and the earliest matching line wins. Every lookup goes through WalkLines, which tracks
 * the section and hands lines to a small callback; the value getters then split the line found and
 * read its second token.
 */
#include "Library/Util/Settings.h"

#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"

#include <cstring>
#include <strings.h>

namespace
{

// The same two characters that GetTokens splits at, so the key matched during the walk is also the
// first token of the split line.
bool IsDelimiter(char c)
{
    return c == ' ' || c == '\t';
}

// The token at p (spaces and tabs skipped first); false when none is left.
bool NextToken(const char*& p, const char*& begin, const char*& end)
{
    while (IsDelimiter(*p))
        ++p;
    if (*p == 0)
        return false;
    begin = p;
    while (*p != 0 && !IsDelimiter(*p))
        ++p;
    end = p;
    return true;
}

bool TokenEquals(const char* begin, const char* end, const char* text)
{
    const size_t length = static_cast<size_t>(end - begin);
    // The length check comes first because strncasecmp looks at only length characters: without it
    // the token "key" would match the text "keyboard".
    return std::strlen(text) == length && strncasecmp(begin, text, length) == 0;
}

// Walks the lines as the key lookups do: comments and empty lines skipped,
// the in-section flag kept. visit gets each remaining line with its first
// token and whether the section flag is set, and returns true to stop.
template <class Visit> void WalkLines(const std::vector<String>& lines, const char* section, Visit visit)
{
    bool inSection = false;
    for (const String& line : lines)
    {
        const char* text = line.c_str();
        if (text[0] == '#')
            continue;
        const char* p = text;
        const char* begin;
        const char* end;
        if (!NextToken(p, begin, end))
            continue;
        if (TokenEquals(begin, end, "SECTION"))
        {
            const char* nameBegin;
            const char* nameEnd;
            if (NextToken(p, nameBegin, nameEnd))
            {
                // Another section's SECTION line does not clear the flag; only ENDSECTION does.
                if (section != nullptr && TokenEquals(nameBegin, nameEnd, section))
                    inSection = true;
            }
            else
            {
                Error("Section defined without name\n");
            }
        }
        else if (TokenEquals(begin, end, "ENDSECTION"))
        {
            // Cleared before the visit, so the ENDSECTION line itself counts as outside, while the
            // SECTION line that sets the flag is visited as already inside.
            inSection = false;
        }
        if (visit(line, begin, end, inSection))
            return;
    }
}

} // namespace

bool Settings::Load(const char* name)
{
    fileName = name;
    FileSystem& fileSystem = FileSystem::Instance();
    File* file = fileSystem.OpenReadAscii(name, FileSystem::OPEN_STANDARD);
    if (file == nullptr)
    {
        Error("Settings::Load could not open file <%s>\n", name);
        return false;
    }
    LoadFromFile(file);
    fileSystem.Close(file);
    return true;
}

void Settings::LoadFromFile(File* file)
{
    char buffer[LINE_LIMIT + 1];
    const unsigned length = file->Length();
    while (file->Tell() < length)
    {
        const unsigned left = length - file->Tell();
        // Asks for no more than the file still holds: with 10 bytes left size is 10, and the read
        // gets 11 to make room for the terminator.
        const int size = left < static_cast<unsigned>(LINE_LIMIT) ? static_cast<int>(left) : LINE_LIMIT;
        buffer[size] = 0;
        file->GetString(buffer, size + 1);
        buffer[size] = 0;
        settings.push_back(String(buffer));
    }
}

void Settings::LoadFromText(const char* text)
{
    if (text == nullptr)
        return;
    const char* p = text;
    while (*p != 0)
    {
        size_t length = std::strcspn(p, "\r\n");
        // A longer line goes on as a further line, as a file read gives it.
        if (length > static_cast<size_t>(LINE_LIMIT))
            length = LINE_LIMIT;
        String line;
        line.Assign(p, p + length);
        settings.push_back(line);
        p += length;
        // After a cut there is no line break here to skip, so the rest becomes the next line: 300
        // characters give lines of 255 and 45. A two-character break counts once, while "\n\n"
        // leaves an empty line in the list.
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r'))
            p += 2;
        else if (p[0] == '\r' || p[0] == '\n')
            ++p;
    }
}

bool Settings::GetLine(String& line, const char* key, const char* section) const
{
    if (key == nullptr)
        return false;
    bool found = false;
    WalkLines(settings, section,
              [&](const String& text, const char* begin, const char* end, bool inSection)
              {
                  if ((section == nullptr || inSection) && TokenEquals(begin, end, key))
                  {
                      line = text;
                      found = true;
                      return true;
                  }
                  return false;
              });
    return found;
}

bool Settings::GetLine(String& line, const char* section, int index) const
{
    bool found = false;
    // Starts at -1 because the SECTION line is visited with the flag set: it raises the counter to
    // 0, and the line after it is then index 0.
    int counter = -1;
    WalkLines(settings, section,
              [&](const String& text, const char* begin, const char* end, bool inSection)
              {
                  if (!inSection || TokenEquals(begin, end, "ENDSECTION"))
                      return false;
                  if (counter == index)
                  {
                      line = text;
                      found = true;
                      return true;
                  }
                  ++counter;
                  return false;
              });
    return found;
}

bool Settings::HasLine(const char* key, const char* section) const
{
    String line;
    return GetLine(line, key, section);
}

StringTokenizer Settings::GetTokens(const char* key, const char* section) const
{
    String line;
    GetLine(line, key, section);
    return StringTokenizer(line.c_str(), " \t");
}

String Settings::GetString(const char* key, const char* section) const
{
    StringTokenizer tokens = GetTokens(key, section);
    // Needs the key and at least one value: "speed 1.5" has two tokens, "speed" alone has one and
    // yields an empty string.
    if (tokens.TokensLeft() < 2)
        return String();
    tokens.SkipToken(1);
    return tokens.GetString();
}

float Settings::GetFloat(const char* key, const char* section) const
{
    StringTokenizer tokens = GetTokens(key, section);
    // A missing key, a key without a value and a stored 0 all give the same result; HasLine tells
    // the first apart.
    if (tokens.TokensLeft() < 2)
        return 0.0f;
    tokens.SkipToken(1);
    return tokens.GetFloat();
}

bool Settings::GetBool(const char* key, const char* section) const
{
    StringTokenizer tokens = GetTokens(key, section);
    if (tokens.TokensLeft() < 2)
        return false;
    tokens.SkipToken(1);
    return tokens.GetBool();
}
