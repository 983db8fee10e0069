#include "Library/File/File.h"

#include "Library/Debug/Debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// '\r' pairs with '\n' and the other way round.
bool IsPairedLineEnd(char first, char second) { return IsLineEnd(second) && second != first; }

} // namespace

unsigned File::FindLineEnd(const char* text, unsigned size)
{
    const void* newline = std::memchr(text, '\n', size);
    const unsigned limit = newline ? static_cast<unsigned>(static_cast<const char*>(newline) - text) : size;
    const void* ret = std::memchr(text, '\r', limit);
    return ret ? static_cast<unsigned>(static_cast<const char*>(ret) - text) : limit;
}

void File::ReportCutLine(const char* reader, const char* fileName, unsigned line)
{
    Warning("%s: '%s' ends inside line %u (no line end): the file is cut\n", reader, fileName != nullptr ? fileName : "",
            line);
}

char* File::GetString(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    // One byte of the buffer stays for the terminator, so the line always ends inside it.
    const unsigned start = Tell();
    const unsigned room = static_cast<unsigned>(size - 1);
    // Read in growing steps, not the whole room: lines are mostly short, and
    // every byte read past the line end is read again for the next line.
    unsigned got = 0;
    unsigned scanned = 0;
    for (unsigned step = 64; got < room; step *= 2)
    {
        const unsigned want = room - got < step ? room - got : step;
        const unsigned n = Read(buffer + got, want);
        got += n;
        scanned += FindLineEnd(buffer + scanned, got - scanned);
        if (scanned < got || n < want)
            break;
    }
    for (unsigned i = scanned; i < got; ++i)
    {
        if (!IsLineEnd(buffer[i]))
            continue;
        const char first = buffer[i];
        buffer[i] = 0;
        unsigned next = start + i + 1;
        // Only bytes that were read count: the rest of the buffer is stale.
        if (i + 1 < got && IsPairedLineEnd(first, buffer[i + 1]))
            ++next;
        else if (i + 1 == got)
        {
            char after;
            if (Read(&after, 1) == 1 && IsPairedLineEnd(first, after))
                ++next;
        }
        Seek(next, SEEK_FROM_START);
        return buffer;
    }
    buffer[got] = 0;
    if (got == static_cast<unsigned>(size - 1))
    {
        // A line exactly as long as the room: its line end, if it follows now,
        // belongs to it and not to an empty next line.
        char end[2];
        const unsigned peeked = Read(end, 2);
        unsigned next = start + got;
        if (peeked >= 1 && IsLineEnd(end[0]))
            next += (peeked == 2 && IsPairedLineEnd(end[0], end[1])) ? 2 : 1;
        if (peeked > 0)
            Seek(next, SEEK_FROM_START);
    }
    return buffer;
}

unsigned File::Print(const char* format, ...)
{
    static char text[1024];
    va_list args;
    va_start(args, format);
    const int formatted = std::vsnprintf(text, 1023, format, args);
    va_end(args);
    if (formatted <= 0)
        return 0;
    // vsnprintf reports the length it wanted; write only what fits.
    const unsigned n = formatted > 1022 ? 1022u : static_cast<unsigned>(formatted);
    return Write(text, n);
}
