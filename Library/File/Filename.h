#pragma once
// Static helpers on path strings.

class Filename
{
public:
    // The archive name hash: rotate left by 7, then xor in the next byte;
    // '/' and '\' count as ' ', ASCII is lower-cased, bytes of 0x80 and above
    // are taken sign-extended. Archives list their entries by this hash.
    static unsigned CalcHash(const char* name);
};
