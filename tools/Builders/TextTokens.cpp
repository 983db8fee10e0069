/*
 * Splits a line into tokens in one left-to-right scan and converts single tokens to numbers. The
 * quoted flag set while splitting later keeps a name such as "12" from being read as a number.
 */
#include "tools/Builders/TextTokens.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

bool TokenToFloat(const WordToken& token, float& out)
{
    if (token.quoted || token.text.empty())
        return false;
    const char* begin = token.text.c_str();
    char* end = nullptr;
    // strtof leaves errno alone on success, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const float value = std::strtof(begin, &end);
    // The end check refuses trailing characters, as in 1.5x, and isfinite refuses the inf and nan
    // that strtof accepts.
    if (end != begin + token.text.size() || errno == ERANGE || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

std::string TokenizeLine(std::string_view line, std::vector<WordToken>& tokens)
{
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        WordToken token;
        if (c == '"')
        {
            const size_t close = line.find('"', i + 1);
            // Tokens found earlier in the line stay in the vector when an error is returned.
            if (close == std::string_view::npos)
                return "unterminated quoted name";
            token.text = line.substr(i + 1, close - i - 1);
            token.quoted = true;
            if (token.text.empty())
                return "empty name";
            i = close + 1;
        }
        else
        {
            const size_t start = i;
            // A quote or # ends a bare word even without a space, so ab"c d" gives the tokens ab
            // and c d.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#' && line[i] != '"')
                ++i;
            token.text = line.substr(start, i - start);
        }
        tokens.push_back(std::move(token));
    }
    return {};
}
