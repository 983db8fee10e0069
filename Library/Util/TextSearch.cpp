/*
 * Implements the searches as plain scans that return an index into the whole text, even when they
 * begin at a later start, or -1. Several of them rely on the text's terminating zero as well as on
 * the length passed in.
 */
#include "Library/Util/TextSearch.h"

#include <cctype>
#include <strings.h>

namespace TextSearch
{

char ToLower(char c)
{
    // A byte above 127 may be a negative char, which the C functions do not accept; the cast and
    // range test keep it away from them.
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 32 && u <= 127) ? static_cast<char>(std::tolower(u)) : c;
}

char ToUpper(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 32 && u <= 127) ? static_cast<char>(std::toupper(u)) : c;
}

int Find(const char* text, int length, const char* needle, int start)
{
    if (!needle || start < 0 || start >= length)
        return -1;
    // An empty needle matches at once, so the result is then start itself.
    const char* found = std::strstr(text + start, needle);
    return found ? static_cast<int>(found - text) : -1;
}

int FindChar(const char* text, int length, char c, int start)
{
    // A negative start becomes a huge unsigned value, so the loop does not run.
    for (unsigned i = static_cast<unsigned>(start); i < static_cast<unsigned>(length); ++i)
        if (text[i] == c)
            return static_cast<int>(i);
    return -1;
}

int FindNoCase(const char* text, int length, const char* needle, int start)
{
    if (!needle || !*needle || length == 0 || start < 0 || start >= length)
        return -1;
    const int needleLength = static_cast<int>(std::strlen(needle));
    const char first = ToLower(needle[0]);
    // Stops at the last index with room for the needle: length 5 and needle length 2 give 3. A
    // longer needle makes the bound negative.
    for (int i = start; i <= length - needleLength; ++i)
    {
        if (ToLower(text[i]) == first &&
            strncasecmp(text + i, needle, static_cast<size_t>(needleLength)) == 0)
            return i;
    }
    return -1;
}

int FindReverse(const char* text, int length, const char* needle)
{
    if (!needle)
        return -1;
    const size_t needleLength = std::strlen(needle);
    for (int i = length - 1; i >= 0; --i)
        if (std::strncmp(text + i, needle, needleLength) == 0)
            return i;
    return -1;
}

int FindReverseChar(const char* text, int length, char c, int start)
{
    if (start <= 0 || length == 0)
        return -1;
    // A start beyond the text, such as INT_MAX, searches all of it.
    if (start >= length)
        start = length - 1;
    for (int i = start; i >= 0; --i)
        if (text[i] == c)
            return i;
    return -1;
}

int FindLastOf(const char* text, int length, const char* chars)
{
    if (!chars)
        return -1;
    for (int i = length - 1; i >= 0; --i)
        if (text[i] != '\0' && std::strchr(chars, text[i]))
            return i;
    return -1;
}

} // namespace TextSearch
