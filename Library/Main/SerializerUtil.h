#pragma once
// Helpers shared by the serializers.

#include "Library/Util/String.h"

class Object;
class Serializer;
class Vector2;
class Vector3;
class Vector4;
struct FRect;
struct Color;
class Quaternion;

// The longest text a serializer stores in a String; longer stored text is
// taken as a corrupt file.
constexpr int MAX_SERIALIZED_STRING = 16000;

// The class name an object is written under: its explicit class name, which
// equals its factory name.
const char* SerializedClassName(const Object* object);

// count values with "%f", separated by separator.
String FormatFloats(const float* values, int count, const char* separator);
// Whether the values read from a setting's text are all finite; if not, the
// key and the text are reported and the caller keeps the value it had.
bool AllFinite(const char* key, const char* text, const float* values, int count);

// A number as strtof and strtod read it (leading white space, sign, decimal,
// hexadecimal, inf, nan), without their locale and lookup costs on the
// common forms. Returns the end of the number, or text when there is none.
const char* ReadFloat(const char* text, float* value);
const char* ReadDouble(const char* text, double* value);

// Splits text at the delimiter characters and reads up to count (at most 16)
// numbers into values, in order; an entry whose token is missing or not a
// number keeps its value. A number that is not finite (nan, inf) is reported
// with the value's key and leaves every entry as it was.
void ParseFloatsSplit(const char* key, const char* text, const char* delimiters, float* values, int count);

// The attribute texts of the XML forms: comma-separated numbers (components
// the text does not hold keep their values; one that is not finite is
// reported with the key and keeps them all), colours as four integers 0..255.
void ParseCommaFloats(const char* key, const char* text, float* values, int count);
void ParseColorInts(const char* text, Color* value);
String FormatCommaFloats(const float* values, int count);
String FormatColorInts(const Color& value);

// Reports a count that a reader refuses (negative, or more than it takes):
// the serializer's file, the reader (e.g. "Spline 'rail'"), the key, the
// count as the unsigned number the file holds, and what the reader does
// instead.
void ReportInvalidCount(const Serializer* serializer, const char* reader, const char* key, int count,
                        const char* outcome);

// Allocations made while one is alive are short-lived: they go to the
// temporary heap.
class ScopedTempHeap
{
public:
    ScopedTempHeap();
    ~ScopedTempHeap();
    ScopedTempHeap(const ScopedTempHeap&) = delete;
    ScopedTempHeap& operator=(const ScopedTempHeap&) = delete;
};
