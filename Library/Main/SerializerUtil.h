#pragma once
// Helpers shared by the serializers.

#include "Library/Util/String.h"

class Object;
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
// Splits text at the delimiter characters and reads up to count numbers into
// values, in order; an entry whose token is missing or not a number keeps its
// value.
void ParseFloatsSplit(const char* text, const char* delimiters, float* values, int count);

// The attribute texts of the XML forms: comma-separated numbers (components
// the text does not hold keep their values), colours as four integers 0..255.
void ParseCommaFloats(const char* text, float* values, int count);
void ParseColorInts(const char* text, Color* value);
String FormatCommaFloats(const float* values, int count);
String FormatColorInts(const Color& value);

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
