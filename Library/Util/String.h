#pragma once
// The engine's owned, mutable text: one pointer to zero-terminated 8-bit
// characters. When not null, the 16-bit word just before the first character
// records the block size (bits 15-2, the whole block with its header) and
// where the block came from (bits 1-0), so that the same type can live in any
// of four storages and still free itself correctly:
//   0  string heap, plain block, during one-time initialisation
//   1  general allocator (operator new[], routed by the current heap hint)
//   2  string heap, high end
//   3  string heap, size-class pool (8, 16, 32, 64, 96, 128, then multiples of 4)
// Null reads as the empty text; an emptied string may keep its block.
//
// The size field has 14 bits. A block of 16,384 bytes or more is marked with
// size 0 and carries its 32-bit size in the four bytes before the 16-bit word.

#include "Library/Util/StringBase.h"

#include <atomic>
#include <vector>

class Heap;
class TempString;
struct Color;

class String : public StringBase<String>
{
public:
    enum Kind
    {
        KIND_OTI = 0,
        KIND_GENERAL = 1,
        KIND_HIGH_END = 2,
        KIND_POOL = 3,
    };

    // True from program start until the main program ends one-time
    // initialisation.
    static std::atomic<bool> isInOTI;

    // The string heap "StringPool", a small-block heap over a static buffer of
    // 0xDC000 bytes (built on first use, never destroyed).
    static Heap* GetHeap();
    static constexpr unsigned HEAP_SIZE = 0xDC000;

    String() = default;
    String(const char* text);
    String(const String& other);
    String(String&& other) noexcept;
    String(const TempString& other);
    explicit String(int value);

    String& operator=(const char* text);
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const TempString& other);
    using StringBase::operator+=;
    String& operator+=(const String& other);
    String& operator+=(char c);

    // ---- Storage (the rest is in StringBase) ----
    // Grows the block to room for n characters with the terminator.
    void Reserve(unsigned n);

    // ---- Queries (a null text reads as "") ----
    char operator[](int index) const { return string[index]; }
    char& operator[](int index) { return string[index]; }
    // Room for characters including the terminator; 0 for null.
    unsigned GetCapacity() const;
    unsigned GetBlockSize() const;
    int GetBlockKind() const; // -1 for null

    int CompareNoCase(const char* text) const;
    bool StartsWith(const char* prefix) const;
    using StringBase::Find;
    int Find(char c, int start = 0) const;
    using StringBase::FindReverse;
    // Both search from the end whatever the start.
    int FindReverse(const char* text, int start = 0x7FFFFFFF) const;
    int FindLastOf(const char* chars, int start = 0x7FFFFFFF) const;
    String SubString(int start, int count) const { return Sub(start, count); }
    int ParseInt(bool* ok = nullptr) const { return ParseInt(c_str(), ok); }
    float ParseFloat() const { return ParseFloat(c_str()); }
    Color ParseColor() const;
    bool ParseBool() const { return ParseBool(c_str()); }
    // The same readings of any text.
    static int ParseInt(const char* text, bool* ok);
    static float ParseFloat(const char* text);
    // True exactly when the text is "true" in any letter case.
    static bool ParseBool(const char* text);
    int CalcHash() const;
    void Tokenize(const String& separator, std::vector<String>& out) const;

    bool operator==(const char* text) const { return Compare(text) == 0; }
    bool operator==(const String& other) const { return Compare(other.c_str()) == 0; }
    bool operator!=(const char* text) const { return Compare(text) != 0; }
    bool operator!=(const String& other) const { return Compare(other.c_str()) != 0; }
    bool operator<(const String& other) const { return Compare(other.c_str()) < 0; }

    // ---- In-place changes ----
    void ToUpper();
    void Trim(const char* chars);
    void TrimRight(const char* chars);
    void EraseLeft(int n);
    void EraseRight(int n);
    void Erase(int pos, int count);
    int ReplaceNoCase(const char* find, const char* with, int start = 0, bool all = true)
    {
        return ReplaceText(find, with, start, all, true);
    }

private:
    friend class StringBase<String>;

    // Storage as the header word at the top of this file describes.
    static char* AllocBlock(unsigned n);
    static void FreeBlock(char* string);
    static unsigned BlockCapacity(const char* string);
    // Replace's pieces are short-lived: they go to the temporary heap.
    static void BeginPieces();
    static void EndPieces();
};
