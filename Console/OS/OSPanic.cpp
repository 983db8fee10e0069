// The system's panic routine. Weak, so that a program may replace it with its
// own (the console let a program override the library's panic).
#include "Console/OS/OS.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

__attribute__((weak)) void OSPanic(const char* file, int line, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    const size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof(text) - used, " in \"%s\" on line %d.\n", file ? file : "?", line);
    OSFatal(GXColor{255, 255, 255, 0}, GXColor{0, 0, 255, 0}, text);
}
