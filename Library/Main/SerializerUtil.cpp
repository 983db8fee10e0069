#include "Library/Main/SerializerUtil.h"

#include "Library/Base/Object.h"
#include "Library/Debug/Debug.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/Color.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* SerializedClassName(const Object* object)
{
    const char* name = object != nullptr ? object->GetClassName() : nullptr;
    return name != nullptr ? name : "";
}

String FormatFloats(const float* values, int count, const char* separator)
{
    String text;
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
        if (result.ec == std::errc())
            return result.ptr;
        if (result.ec == std::errc::invalid_argument)
            return text;
    }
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
        p += std::strspn(p, delimiters);
        if (*p == 0)
            break;
        const size_t length = std::strcspn(p, delimiters);
        char token[64];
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

void ParseCommaFloats(const char* key, const char* text, float* values, int count)
{
    if (text == nullptr)
        return;
    float read[4] = {values[0], count > 1 ? values[1] : 0.0f, count > 2 ? values[2] : 0.0f,
                     count > 3 ? values[3] : 0.0f};
    int got = 0;
    switch (count)
    {
    case 2:
        got = std::sscanf(text, "%f,%f", &read[0], &read[1]);
        break;
    case 3:
        got = std::sscanf(text, "%f,%f,%f", &read[0], &read[1], &read[2]);
        break;
    case 4:
        got = std::sscanf(text, "%f,%f,%f,%f", &read[0], &read[1], &read[2], &read[3]);
        break;
    default:
        return;
    }
    if (got > 0 && !AllFinite(key, text, read, got))
        return;
    for (int i = 0; i < got; ++i)
        values[i] = read[i];
}

void ParseColorInts(const char* text, Color* value)
{
    if (text == nullptr)
        return;
    int channel[4] = {0, 0, 0, 0};
    const int got = std::sscanf(text, "%d,%d,%d,%d", &channel[0], &channel[1], &channel[2], &channel[3]);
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

ScopedTempHeap::ScopedTempHeap()
{
    PushHint(HEAPHINT_MEM1_TEMP, false);
}

ScopedTempHeap::~ScopedTempHeap()
{
    PopHint();
}
