/*
 * Builds the result in one pass over the format, handing snprintf one checked conversion at a
 * time, so the translation never decides which argument type is read.
 */
#include "Library/Text/TextFormat.h"

#include <cstdio>
#include <cstring>
#include <string>

String FillTextArguments(const char* format, std::initializer_list<TextArgument> arguments)
{
    if (format == nullptr)
        return String();
    std::string out;
    const TextArgument* next = arguments.begin();
    const char* p = format;
    while (*p != 0)
    {
        if (*p != '%')
        {
            out += *p++;
            continue;
        }
        if (p[1] == '%')
        {
            out += '%';
            p += 2;
            continue;
        }
        // Flags and a width of at most two digits; nothing else is filled.
        const char* q = p + 1;
        // The zero test comes first because strchr also finds the terminator.
        while (*q != 0 && std::strchr("-+ 0#", *q) != nullptr && q - p < 6)
            ++q;
        for (int digits = 0; digits < 2 && *q >= '0' && *q <= '9'; ++digits)
            ++q;
        const char conversion = *q;
        const bool isNumber = conversion == 'd' || conversion == 'i';
        const bool isText = conversion == 's';
        // A mismatch does not use up the argument: "%s %d" with only 5 gives "%s 5".
        if ((isNumber || isText) && next != arguments.end() && next->isText == isText)
        {
            const std::string oneConversion(p, static_cast<size_t>(q - p + 1));
            // A filled piece is cut to 511 characters.
            char piece[512];
            if (isNumber)
                std::snprintf(piece, sizeof(piece), oneConversion.c_str(), next->number);
            else
                std::snprintf(piece, sizeof(piece), oneConversion.c_str(), next->text);
            out += piece;
            ++next;
            p = q + 1;
            continue;
        }
        // Only the '%' is copied here; the rest follows as plain text, so "%123d" comes out
        // unchanged.
        out += *p++;
    }
    return String(out.c_str());
}
