#pragma once
// A bitmap font from a font texture and its character set. Least form until
// the fonts are built: it keeps where it was created from.

#include "Library/Debug/CallTrace.h"
#include "Library/Util/String.h"

class Font
{
public:
    enum Charset
    {
        CHARSET_EUROPE = 0,
    };

    bool Create(const char* path_, Charset charset_)
    {
        CallTrace::Record("Font::Create");
        path = path_;
        charset = charset_;
        return true;
    }

    String path;
    Charset charset = CHARSET_EUROPE;
};
