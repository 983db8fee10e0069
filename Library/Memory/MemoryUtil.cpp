/*
 * Turns raw block contents into text or hexadecimal lines and hands them to Message. The Dump
 * functions supply a local buffer and leave the layout to the Format functions, which write to the
 * caller's buffer and can be used alone.
 */
#include "Library/Memory/MemoryUtil.h"

#include "Library/Debug/Debug.h"

#include <cstdio>
#include <cstring>

void MemoryUtil::FormatText(const char* data, unsigned size, char* out)
{
    // Leaves room for the terminator: 5000 bytes are cut to 4099.
    const unsigned count = size < TEXT_BUFFER_SIZE - 1 ? size : TEXT_BUFFER_SIZE - 1;
    std::memcpy(out, data, count);
    out[count] = '\0';
}

void MemoryUtil::FormatBinaryLine(const char* data, unsigned count, char* out)
{
    if (count > 16)
        count = 16;
    char* p = out;
    // Missing bytes are padded, so the character column of a short last line stays aligned.
    for (unsigned i = 0; i < 16; ++i)
    {
        if (i < count)
            p += std::sprintf(p, "%02X ", static_cast<unsigned char>(data[i]));
        else
            p += std::sprintf(p, "   ");
    }
    *p++ = ' ';
    for (unsigned i = 0; i < count; ++i)
    {
        // Unsigned, so that bytes from 128 up do not turn negative where char is signed.
        const unsigned char c = static_cast<unsigned char>(data[i]);
        *p++ = (c >= 32 && c < 127) ? static_cast<char>(c) : '.';
    }
    *p++ = '\n';
    *p = '\0';
}

void MemoryUtil::DumpText(const char* data, unsigned size)
{
    char local[TEXT_BUFFER_SIZE];
    FormatText(data, size, local);
    // Passed as an argument, so percent signs in the data are not taken as formats. Output ends at
    // the first zero byte.
    Message("%s\n", local);
}

void MemoryUtil::DumpBinary(const char* data, unsigned size)
{
    char line[80];
    for (unsigned offset = 0; offset < size; offset += 16)
    {
        // A block of 20 bytes gives a line of 16 and a line of 4.
        const unsigned count = size - offset < 16 ? size - offset : 16;
        FormatBinaryLine(data + offset, count, line);
        Message("%s", line);
    }
}
