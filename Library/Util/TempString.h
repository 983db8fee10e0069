#pragma once
// A lighter twin of String for short-lived text: no header, always allocated
// from the high end of the string heap (so it does not fragment the long-lived
// low end), reallocated on every change.

#include "Library/Util/StringBase.h"

class String;

class TempString : public StringBase<TempString>
{
public:
    TempString() = default;
    TempString(const TempString& other);
    TempString(const String& other);
    TempString(const char* text);

    TempString& operator=(const char* text);
    // Nothing happens when the texts are equal.
    TempString& operator=(const TempString& other);
    TempString& operator=(const String& other);

    TempString SubTempString(int start, int count) const { return Sub(start, count); }

private:
    friend class StringBase<TempString>;

    // Exactly n bytes from the string heap's high end.
    static char* AllocBlock(unsigned n);
    static void FreeBlock(char* string);
    static unsigned BlockCapacity(const char*) { return 0; }
    static void BeginPieces() {}
    static void EndPieces() {}
};
