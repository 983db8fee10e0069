#include "Library/Util/StringFormat.h"

#include "Library/Debug/Debug.h"

#include <cstdio>

void FormatBounded(char (&buffer)[STRING_FORMAT_SIZE], const char* format, va_list args)
{
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    // The host formatter reports a cut text by a count of 512 or more.
    if (written < 0 || written >= STRING_FORMAT_SIZE)
    {
        buffer[STRING_FORMAT_SIZE - 1] = '\0';
        Warning("String too long: %s\n", buffer);
    }
}
