/*
 * Cuts a text into String tokens in one pass and then serves them in order through a read
 * position. Create picks the delimiter test, and each variant runs the same Split, which replaces
 * the earlier tokens and rewinds the position. The typed getters go through Next, so each call
 * uses up one token even when its text does not parse.
 */
#include "Library/Util/StringTokenizer.h"

#include "Library/Platform/Platform.h"

#include <cstdio>
#include <cstring>

StringTokenizer::StringTokenizer(const char* text, const char* delimiters)
{
    if (delimiters && *delimiters)
        line = text;
    Create(text, delimiters);
}

template <class IsDelimiter> void StringTokenizer::Split(const char* text, IsDelimiter isDelimiter)
{
    tokens.clear();
    actToken = 0;
    if (!text)
        return;
    const char* p = text;
    for (;;)
    {
        while (*p && isDelimiter(*p))
            ++p;
        // Trailing delimiters end here, before an empty token could be made: " a  b " split at
        // spaces gives "a" and "b".
        if (!*p)
            break;
        const char* begin = p;
        while (*p && !isDelimiter(*p))
            ++p;
        String token;
        token.Assign(begin, p);
        tokens.push_back(static_cast<String&&>(token));
    }
}

bool StringTokenizer::Create(const char* text, const char* delimiters)
{
    if (!delimiters)
        delimiters = "";
    if (std::strcmp(delimiters, " \t") == 0)
        return CreateFastWhitespace(text);
    if (delimiters[0] && !delimiters[1])
        return CreateFastSingleChar(text, static_cast<unsigned char>(delimiters[0]));
    // strchr would also match the terminating zero, but Split tests for it first. With empty
    // delimiters nothing matches and the whole text becomes one token.
    Split(text, [delimiters](char c) { return std::strchr(delimiters, c) != nullptr; });
    return true;
}

bool StringTokenizer::CreateFastWhitespace(const char* text)
{
    Split(text, [](char c) { return c == ' ' || c == '\t'; });
    return true;
}

bool StringTokenizer::CreateFastSingleChar(const char* text, int c)
{
    const char delimiter = static_cast<char>(c);
    Split(text, [delimiter](char ch) { return ch == delimiter; });
    return true;
}

String& StringTokenizer::Next()
{
    if (actToken < 0 || actToken >= TokenCount())
    {
        // Callers check TokensLeft; reading past the end gives "".
        ++actToken;
        // Cleared on each call, since an earlier caller may have written through the returned
        // reference.
        pastEnd.Clear();
        return pastEnd;
    }
    return tokens[static_cast<size_t>(actToken++)];
}

String& StringTokenizer::GetString()
{
    return Next();
}

float StringTokenizer::GetFloat()
{
    float value = 0.0f;
    if (std::sscanf(Next().c_str(), "%f", &value) != 1)
        value = 0.0f;
    return value;
}

bool StringTokenizer::GetBool()
{
    int value = 0;
    // Numbers decide: "2" is true, while "true" does not parse and is false.
    if (std::sscanf(Next().c_str(), "%d", &value) != 1)
        value = 0;
    return value != 0;
}

void StringTokenizer::FreeStl()
{
    FreeVector(tokens);
}
