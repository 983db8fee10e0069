/*
 * Carries out the text operations String and TempString share on one owned pointer, asking Derived
 * for blocks and their capacity. CopyFrom and Append work in place when the capacity suffices;
 * otherwise they fill a new block before freeing the old one, so a source inside the old text
 * survives and a failed allocation leaves the text unchanged. Left and Right build their results
 * through Sub, and ReplaceText uses them to join its pieces. Lengths are not stored but measured
 * again on each call.
 */
#include "Library/Util/StringBase.h"

#include "Library/Util/String.h"
#include "Library/Util/StringFormat.h"
#include "Library/Util/TempString.h"
#include "Library/Util/TextSearch.h"

#include <cstdarg>
#include <cstring>
#include <functional>

// Unlike CopyFrom and Append, this gives up the old text first, so a failure leaves the string
// null. A terminator must be written before anything measures the text.
template <class Derived> void StringBase<Derived>::Alloc(unsigned n)
{
    Free();
    string = Derived::AllocBlock(n);
}

template <class Derived> void StringBase<Derived>::Free()
{
    Derived::FreeBlock(string);
    // Nulling the pointer makes a second Free, such as the destructor's, harmless.
    string = nullptr;
}

template <class Derived> void StringBase<Derived>::CopyFrom(const char* text)
{
    // Longer texts are cut at this count.
    CopyFrom(text, 134217727u);
}

template <class Derived> void StringBase<Derived>::CopyFrom(const char* text, unsigned count)
{
    if (!text || !*text)
    {
        Clear();
        return;
    }
    const unsigned n = static_cast<unsigned>(strnlen(text, count));
    // The terminator needs a byte too, so a capacity equal to n is not enough. A block that is
    // reused keeps its storage kind; a new one follows the allocation state of the moment.
    if (Derived::BlockCapacity(string) <= n)
    {
        // A text inside the old block always fits it, so the old block can go.
        char* block = Derived::AllocBlock(n + 1);
        if (!block)
            return;
        std::memcpy(block, text, n);
        block[n] = '\0';
        // Freed after the copy, which matters where the capacity reads as 0 and the text may still
        // lie in the old block.
        Derived::FreeBlock(string);
        string = block;
        return;
    }
    // The text may lie inside this very block.
    std::memmove(string, text, n);
    string[n] = '\0';
}

// The offset is not measured against the text, so it must not pass the terminator.
template <class Derived> void StringBase<Derived>::CopyFrom(const char* text, unsigned offset, unsigned count)
{
    if (!text)
    {
        Clear();
        return;
    }
    CopyFrom(text + offset, count);
}

// end is exclusive and must not lie before begin, as the difference becomes an unsigned count. A
// terminator inside the range ends the copy early.
template <class Derived> void StringBase<Derived>::Assign(const char* begin, const char* end)
{
    CopyFrom(begin, static_cast<unsigned>(end - begin));
}

template <class Derived> void StringBase<Derived>::Append(const char* text)
{
    if (!text)
        return;
    const unsigned length = static_cast<unsigned>(Length());
    const unsigned more = static_cast<unsigned>(std::strlen(text));
    // Leaves a null string null instead of taking a block for an empty text.
    if (length + more == 0)
        return;
    // With a capacity of 14 and 10 characters present, 3 more fit with the terminator, while 4
    // more take a new block.
    if (Derived::BlockCapacity(string) <= length + more)
    {
        char* block = Derived::AllocBlock(length + more + 1);
        if (!block)
            return;
        if (length)
            std::memcpy(block, string, length);
        // The appended text may lie in the old block: copy before freeing it.
        std::memcpy(block + length, text, more);
        block[length + more] = '\0';
        Derived::FreeBlock(string);
        string = block;
        return;
    }
    // memmove allows for a text taken from this string. Its own terminator is overwritten by the
    // move, so the new one is placed from the lengths measured beforehand.
    std::memmove(string + length, text, more);
    string[length + more] = '\0';
}

template <class Derived> void StringBase<Derived>::Clear()
{
    if (string)
        string[0] = '\0';
}

template <class Derived> void StringBase<Derived>::FormatArgs(const char* format, va_list args)
{
    // Formatting into a local buffer lets the arguments point into this string's own text, which
    // is not touched until CopyFrom.
    char buffer[STRING_FORMAT_SIZE];
    FormatBounded(buffer, format, args);
    CopyFrom(buffer);
}

template <class Derived> void StringBase<Derived>::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatArgs(format, args);
    va_end(args);
}

template <class Derived> Derived StringBase<Derived>::Create(const char* format, ...)
{
    Derived result;
    va_list args;
    va_start(args, format);
    result.FormatArgs(format, args);
    va_end(args);
    return result;
}

template <class Derived> int StringBase<Derived>::Length() const
{
    return string ? static_cast<int>(std::strlen(string)) : 0;
}

template <class Derived> int StringBase<Derived>::Compare(const char* text) const
{
    const int r = std::strcmp(c_str(), text ? text : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

template <class Derived> int StringBase<Derived>::Find(const char* text, int start) const
{
    // A null string is searched as "" here, whereas FindNoCase answers -1 without searching.
    return TextSearch::Find(c_str(), Length(), text, start);
}

template <class Derived> int StringBase<Derived>::FindNoCase(const char* text, int start) const
{
    if (!string)
        return -1;
    return TextSearch::FindNoCase(string, Length(), text, start);
}

template <class Derived> int StringBase<Derived>::FindReverse(char c, int start) const
{
    if (!string)
        return -1;
    return TextSearch::FindReverseChar(string, Length(), c, start);
}

template <class Derived> Derived StringBase<Derived>::Sub(int start, int count) const
{
    Derived result;
    const int length = Length();
    // A start equal to the length is allowed and gives an empty result. A count beyond the end is
    // cut by CopyFrom: start 3 and count 10 in "hello" give "lo".
    if (count <= 0 || start < 0 || start > length)
        return result;
    result.CopyFrom(c_str() + start, static_cast<unsigned>(count));
    return result;
}

template <class Derived> Derived StringBase<Derived>::Left(int count) const
{
    return Sub(0, count);
}

template <class Derived> Derived StringBase<Derived>::Right(int count) const
{
    const int length = Length();
    if (count > length)
        count = length;
    // For "hello" and 3 this is Sub(2, 3), "llo". A negative count is turned away by Sub.
    return Sub(length - count, count);
}

template <class Derived> void StringBase<Derived>::ToLower()
{
    if (string)
        for (char* p = string; *p; ++p)
            *p = TextSearch::ToLower(*p);
}

template <class Derived>
bool StringBase<Derived>::InOwnText(const char* text) const
{
    if (!string)
        return false;
    // less_equal orders pointers into unrelated blocks too, which the built-in operator does not
    // promise. The terminator's address counts as own text.
    const std::less_equal<const char*> le;
    return le(string, text) && le(text, string + std::strlen(string));
}

template <class Derived>
int StringBase<Derived>::ReplaceText(const char* find, const char* with, int start, bool all, bool noCase)
{
    // An empty pattern would match at the same place for ever.
    if (!find || !*find)
        return -1;
    if (!with)
        with = "";
    // A pattern or replacement taken from this string's own text would be
    // overwritten or freed by the first replacement: work from copies.
    if (InOwnText(find) || InOwnText(with))
    {
        Derived::BeginPieces();
        const Derived findCopy(find);
        const Derived withCopy(with);
        Derived::EndPieces();
        // The copies lie outside this string, so the repeated call goes past this branch.
        // EndPieces has run by then, leaving the caller's hint in force.
        return ReplaceText(findCopy.c_str(), withCopy.c_str(), start, all, noCase);
    }
    const int findLength = static_cast<int>(std::strlen(find));
    const int withLength = static_cast<int>(std::strlen(with));
    int p = start;
    for (;;)
    {
        p = noCase ? FindNoCase(find, p) : Find(find, p);
        if (p == -1)
            return -1;
        if (findLength == withLength)
        {
            // memcpy is enough because the branch above ruled out an overlap, and the terminator
            // stays where it is.
            std::memcpy(string + p, with, static_cast<size_t>(withLength));
        }
        else
        {
            // The pieces outlive EndPieces, but it must run before CopyFrom so that the final text
            // does not land in their storage.
            Derived::BeginPieces();
            Derived left = Left(p);
            Derived right = Right(Length() - p - findLength);
            left += with;
            if (!right.IsEmpty())
                left += right.c_str();
            Derived::EndPieces();
            // The pieces' storage is not the string's: the joined text is
            // copied in under the caller's own choice of storage.
            CopyFrom(left.c_str());
        }
        // Searching resumes behind the inserted text, so a replacement containing the pattern
        // cannot loop. Turning "-" into "--" in "a-b-c" gives "a--b-c" with p = 3, then finds the
        // next one at 4.
        p += withLength;
        if (!all)
            return p;
    }
}

// The member bodies are in this file, so another Derived would need its own line here to link.
template class StringBase<String>;
template class StringBase<TempString>;
