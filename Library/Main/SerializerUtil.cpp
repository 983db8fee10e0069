/*
 * Turns floats, integers and colours into settings text and back. The comma and split parsers cut
 * a text into numbers with ReadFloat or ReadInt, which signal failure by returning the very
 * pointer they were given. Numbers land in a local array first, so that a nan or inf can be
 * refused before the caller's values are touched, and entries that were not read are not copied. A
 * scoped heap hint and an error report for bad counts stand beside them.
 */
#include "Library/Main/SerializerUtil.h"

#include "Library/Base/Object.h"
#include "Library/Debug/Debug.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/Color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

const char* SerializedClassName(const Object* object)
{
    // Callers can use the result as text at once: a null object and a null class name both become
    // "".
    const char* name = object != nullptr ? object->GetClassName() : nullptr;
    return name != nullptr ? name : "";
}

// "%f" writes six decimals, so 0.1 becomes "0.100000" and 0.0000001 is stored as "0.000000".
String FormatFloats(const float* values, int count, const char* separator)
{
    String text;
    // The longest finite float takes 47 characters (sign, 39 digits, point, six decimals), which
    // fits with its terminator.
    char number[64];
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += separator;
        std::snprintf(number, sizeof(number), "%f", static_cast<double>(values[i]));
        text += number;
    }
    return text;
}

bool AllFinite(const char* key, const char* text, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
        {
            while (*text == ' ' || *text == '\t')
                ++text;
            Warning("Settings: \"%s\" %s is not a number; the value stays\n", key ? key : "", text);
            return false;
        }
    }
    return true;
}

namespace
{

// The decimal forms go through from_chars (correctly rounded, as strtof is);
// what it does not take the same way (a plus sign, hexadecimal, out of
// range) goes to the C library.
template <class T, class Fallback>
const char* ReadNumber(const char* text, T* value, Fallback fallback)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    const char* digits = *p == '-' ? p + 1 : p;
    const bool plain = *digits != '+' && !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'));
    if (plain)
    {
        const std::from_chars_result result = std::from_chars(p, p + std::strlen(p), *value);
        // "1e999" is out of range for from_chars and goes on to the C library, which makes it inf;
        // AllFinite refuses it later.
        if (result.ec == std::errc())
            return result.ptr;
        // Nothing was stored in value here, while the fallback below stores 0 when it finds no
        // number. Only the returned pointer tells a caller whether value counts.
        if (result.ec == std::errc::invalid_argument)
            return text;
    }
    // The fallback gets text, not p: without a number strtof and strtod set end to their own
    // argument, which has to be text for the callers' test.
    char* end = nullptr;
    *value = fallback(text, &end);
    return end;
}

} // namespace

const char* ReadFloat(const char* text, float* value)
{
    return ReadNumber(text, value, [](const char* t, char** end) { return std::strtof(t, end); });
}

const char* ReadDouble(const char* text, double* value)
{
    return ReadNumber(text, value, [](const char* t, char** end) { return std::strtod(t, end); });
}

void ParseFloatsSplit(const char* key, const char* text, const char* delimiters, float* values, int count)
{
    if (text == nullptr || count <= 0)
        return;
    constexpr int MAX_VALUES = 16;
    if (count > MAX_VALUES)
        count = MAX_VALUES;
    float read[MAX_VALUES];
    bool found[MAX_VALUES] = {};
    const char* p = text;
    for (int i = 0; i < count; ++i)
    {
        // A run of delimiters counts as one, so an empty field cannot mark a skipped entry. A
        // token that is no number does use up its place: "1 x 3" sets entries 0 and 2 and leaves
        // entry 1.
        p += std::strspn(p, delimiters);
        if (*p == 0)
            break;
        const size_t length = std::strcspn(p, delimiters);
        char token[64];
        // A token is cut to 63 characters, but p later moves by its full length, so the rest is
        // not taken for the next number.
        const size_t copy = length < sizeof(token) - 1 ? length : sizeof(token) - 1;
        std::memcpy(token, p, copy);
        token[copy] = 0;
        found[i] = ReadFloat(token, &read[i]) != token;
        if (!found[i])
            read[i] = 0.0f;
        p += length;
    }
    if (!AllFinite(key, text, read, count))
        return;
    for (int i = 0; i < count; ++i)
        if (found[i])
            values[i] = read[i];
}

namespace
{

// An integer as "%d" reads it: leading white space, a sign, decimal digits
// (clamped to int). Returns the end of the number, or text when there is none.
const char* ReadInt(const char* text, int* value)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // from_chars would accept a minus sign of its own; requiring a digit here makes "--5" and
    // "+-5" no number.
    if (*p < '0' || *p > '9')
        return text;
    long long magnitude = 0;
    const char* end = p + std::strlen(p);
    const std::from_chars_result result = std::from_chars(p, end, magnitude);
    // from_chars stores nothing on overflow. The largest long long can be negated without
    // overflowing, and the clamp then gives the int limit on that side.
    if (result.ec == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<long long>::max();
    const long long signedValue = negative ? -magnitude : magnitude;
    *value = static_cast<int>(std::clamp<long long>(signedValue, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
    return result.ptr;
}

// Up to count numbers separated by single commas, as "%f,%f,..." reads
// them: white space is skipped before a number, not before a comma. Returns
// how many were read.
template <class T> int ReadCommaList(const char* text, T* values, int count, const char* (*read)(const char*, T*))
{
    int got = 0;
    for (const char* p = text; got < count; ++got)
    {
        if (got > 0)
        {
            // "1,2 ,3" stops at the space after 2 and gives two numbers; "1,,3" gives one, as no
            // number follows the first comma.
            if (*p != ',')
                break;
            ++p;
        }
        const char* end = read(p, &values[got]);
        if (end == p)
            break;
        p = end;
    }
    return got;
}

} // namespace

void ParseCommaFloats(const char* key, const char* text, float* values, int count)
{
    // The local array holds four numbers. Single values and matrices go through ParseFloatsSplit
    // instead.
    if (text == nullptr || count < 2 || count > 4)
        return;
    float read[4];
    const int got = ReadCommaList(text, read, count, &ReadFloat);
    if (got > 0 && !AllFinite(key, text, read, got))
        return;
    for (int i = 0; i < got; ++i)
        values[i] = read[i];
}

void ParseColorInts(const char* text, Color* value)
{
    if (text == nullptr)
        return;
    int channel[4];
    // "255,51" sets red to 1.0 and green to 0.2 and keeps blue and alpha. Channels are not limited
    // to 255: 510 gives 2.0.
    const int got = ReadCommaList(text, channel, 4, &ReadInt);
    float* targets[4] = {&value->red, &value->green, &value->blue, &value->alpha};
    for (int i = 0; i < got; ++i)
        *targets[i] = static_cast<float>(channel[i]) / 255.0f;
}

String FormatCommaFloats(const float* values, int count)
{
    return FormatFloats(values, count, ",");
}

String FormatColorInts(const Color& value)
{
    // Each channel times 255, truncated toward zero.
    return String::Create("%d,%d,%d,%d", static_cast<int>(value.red * 255.0f),
                          static_cast<int>(value.green * 255.0f), static_cast<int>(value.blue * 255.0f),
                          static_cast<int>(value.alpha * 255.0f));
}

// PopHint is not told which hint to remove, so these objects must end in the reverse order of
// their creation, as locals in nested scopes do.
ScopedTempHeap::ScopedTempHeap()
{
    PushHint(HEAPHINT_MEM1_TEMP, false);
}

ScopedTempHeap::~ScopedTempHeap()
{
    PopHint();
}

void ReportInvalidCount(const Serializer* serializer, const char* reader, const char* key, int count,
                        const char* outcome)
{
    const char* source = serializer != nullptr ? serializer->GetSourceName() : nullptr;
    // The cast shows a negative count as the file's unsigned number: -1 is reported as 4294967295.
    Error("%s: %s gives %u as its \"%s\", not a valid count; %s\n",
          source != nullptr ? source : "an unnamed source", reader, static_cast<unsigned>(count), key, outcome);
}
