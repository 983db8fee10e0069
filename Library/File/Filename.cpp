#include "Library/File/Filename.h"

unsigned Filename::CalcHash(const char* name)
{
    unsigned h = 0;
    if (!name)
        return h;
    for (const char* p = name; *p; ++p)
    {
        h = (h << 7) | (h >> 25);
        const unsigned char c = static_cast<unsigned char>(*p);
        unsigned v;
        if (c == '/' || c == '\\')
            v = ' ';
        else if (c >= 0x80)
            v = static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c)));
        else if (c >= 'A' && c <= 'Z')
            v = c + ('a' - 'A');
        else
            v = c;
        h ^= v;
    }
    return h;
}
