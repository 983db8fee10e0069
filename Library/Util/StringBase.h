#pragma once
// What String and TempString do alike, written once over their one pointer.
// A null pointer reads as the empty text everywhere.
//
// Derived names its storage in private statics (StringBase is its friend):
//   char* AllocBlock(unsigned n)       a block for n characters, terminator
//                                      included; null after a reported failure
//   void FreeBlock(char* string)       null is fine
//   unsigned BlockCapacity(const char* string)
//                                      room with the terminator; 0 where every
//                                      change takes a new block
//   void BeginPieces(), EndPieces()    bracket the short-lived pieces that
//                                      Replace builds
// The members are compiled once, for String and TempString, in StringBase.cpp.

#include <cstdarg>

template <class Derived> class StringBase
{
public:
    // ---- Storage ----
    // Takes a block for n characters including the terminator (the old block
    // is released first); the contents are not initialised.
    void Alloc(unsigned n);
    void Free();
    void CopyFrom(const char* text);
    // Up to count characters of text; a null or empty text clears.
    void CopyFrom(const char* text, unsigned count);
    void CopyFrom(const char* text, unsigned offset, unsigned count);
    void Assign(const char* begin, const char* end);
    void Append(const char* text);
    // Empties the text; the block stays.
    void Clear();
    // At most 511 characters; a longer result is cut and warned about.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static Derived Create(const char* format, ...) __attribute__((format(printf, 1, 2)));

    Derived& operator+=(const char* text)
    {
        Append(text);
        return static_cast<Derived&>(*this);
    }
    friend Derived operator+(const Derived& a, const Derived& b)
    {
        Derived result(a);
        result.Append(b.c_str());
        return result;
    }

    // ---- Queries ----
    const char* c_str() const { return string ? string : ""; }
    const char* GetPointer() const { return string; } // null when nothing is allocated
    int Length() const;
    bool IsEmpty() const { return !string || !*string; }

    // strcmp against text (null reads as ""), as -1, 0 or 1.
    int Compare(const char* text) const;
    int Find(const char* text, int start = 0) const;
    int FindNoCase(const char* text, int start = 0) const;
    int FindReverse(char c, int start = 0x7FFFFFFF) const;
    Derived Left(int count) const;
    Derived Right(int count) const;

    // ---- In-place changes ----
    void ToLower();
    // Replaces find by with from start on: every occurrence (returns -1) or
    // the first (returns the index after it, -1 when there is none).
    int Replace(const char* find, const char* with, int start = 0, bool all = true)
    {
        return ReplaceText(find, with, start, all, false);
    }

protected:
    StringBase() = default;
    ~StringBase() { Free(); }
    // Derived owns copying: a shared pointer would be freed twice.
    StringBase(const StringBase&) = delete;
    StringBase& operator=(const StringBase&) = delete;

    // Up to count characters from start; null for a count of 0 or less or a
    // start outside the text.
    Derived Sub(int start, int count) const;
    void FormatArgs(const char* format, va_list args);
    int ReplaceText(const char* find, const char* with, int start, bool all, bool noCase);
    bool InOwnText(const char* text) const;

    char* string = nullptr;
};
