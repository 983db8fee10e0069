#pragma once
// Splits a line into tokens at delimiter characters (leading, trailing and
// repeated delimiters are skipped, so tokens are never empty) and reads them
// back in order.

#include "Library/Util/String.h"

#include <vector>

class StringTokenizer
{
public:
    StringTokenizer() = default;
    StringTokenizer(const char* text, const char* delimiters);

    bool Create(const char* text, const char* delimiters);
    bool CreateFastWhitespace(const char* text);
    bool CreateFastSingleChar(const char* text, int c);

    int TokenCount() const { return static_cast<int>(tokens.size()); }
    int TokensLeft() const { return TokenCount() - actToken; }
    void SkipToken(int n) { actToken += n; }
    // The next token; there must be one left (callers check TokensLeft).
    String& GetString();
    float GetFloat();
    bool GetBool();
    void FreeStl();

private:
    template <class IsDelimiter> void Split(const char* text, IsDelimiter isDelimiter);
    String& Next();

    String line;
    std::vector<String> tokens;
    int actToken = 0;
    String pastEnd;
};
