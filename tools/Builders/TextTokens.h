#pragma once
// Splitting one line of the builders' text forms into words and names in
// double quotes ("Sector 01"); '#' starts a comment that runs to the end of
// the line.

#include <string>
#include <string_view>
#include <vector>

struct WordToken
{
    std::string text;
    bool quoted = false;
};

// Appends the line's tokens. Returns the reason when the line cannot be
// split (an unterminated or empty quoted name), else an empty text.
std::string TokenizeLine(std::string_view line, std::vector<WordToken>& tokens);

// A finite number that is the whole unquoted token.
bool TokenToFloat(const WordToken& token, float& out);

// True for the unquoted word.
inline bool IsWord(const WordToken& token, const char* word)
{
    return !token.quoted && token.text == word;
}

// Tokenizes each line of `text` and hands the lines that have tokens to
// `line` (tokens, line number), which returns what is wrong or an empty
// text. Every bad line adds "<fileName>:<line>: <what is wrong>" to
// `errors` (cleared first); true when there is none.
template <class LineFunction>
bool ParseTextLines(std::string_view text, const std::string& fileName, std::vector<std::string>& errors,
                    LineFunction&& line)
{
    errors.clear();
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view content = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        std::vector<WordToken> tokens;
        std::string error = TokenizeLine(content, tokens);
        if (error.empty() && !tokens.empty())
            error = line(tokens, lineNumber);
        if (!error.empty())
            errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + error);
    }
    return errors.empty();
}
