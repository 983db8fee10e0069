#pragma once
// Writers and readers of the engine's value types on a ByteStream, and
// parsers of vectors written as numbers separated by slashes.
//
// Writers take a machineOrder flag: with it the value is stored as the
// machine holds it, without it big-endian. Our machine order is the
// console's, big-endian, so both give the same bytes and files written here
// read on the console's terms.

#include <cstdint>

class ByteStream;
class String;
class Vector2;
class Vector3;
class Vector4;
struct Color;
class Quaternion;
struct FRect;
class Matrix3;
class Matrix4;
class AABB;

class StreamingUtil
{
public:
    static void WriteU8(ByteStream* stream, unsigned char value);
    static void WriteU16(ByteStream* stream, uint16_t value, bool machineOrder);
    static void WriteU32(ByteStream* stream, uint32_t value, bool machineOrder);
    static void WriteS32(ByteStream* stream, int32_t value, bool machineOrder);
    static void WriteFloat(ByteStream* stream, float value, bool machineOrder);

    static void WriteVector2(ByteStream* stream, const Vector2& value, bool machineOrder);
    static void WriteVector3(ByteStream* stream, const Vector3& value, bool machineOrder);
    static void WriteVector4(ByteStream* stream, const Vector4& value, bool machineOrder);
    static void WriteColor(ByteStream* stream, const Color& value, bool machineOrder);
    static void WriteQuaternion(ByteStream* stream, const Quaternion& value, bool machineOrder);
    static void WriteFRect(ByteStream* stream, const FRect& value, bool machineOrder);
    static void WriteMatrix3(ByteStream* stream, const Matrix3& value, bool machineOrder);
    static void WriteMatrix4(ByteStream* stream, const Matrix4& value, bool machineOrder);

    static Vector2 ReadVector2(ByteStream* stream);
    static Vector3 ReadVector3(ByteStream* stream);
    static Vector4 ReadVector4(ByteStream* stream);
    static Color ReadColor(ByteStream* stream);
    static Quaternion ReadQuaternion(ByteStream* stream);
    static FRect ReadFRect(ByteStream* stream);
    static Matrix3 ReadMatrix3(ByteStream* stream);
    static Matrix4 ReadMatrix4(ByteStream* stream);
    static AABB ReadAABB(ByteStream* stream);

    // The text and its NUL; a null text writes a single NUL.
    static void WriteStr(ByteStream* stream, const char* text);
    // The NUL-terminated text at the cursor; the cursor moves past the NUL.
    // A text that runs to the end of the stream without a NUL is taken up to
    // the end and the stream reports the overrun.
    static String ParseString(ByteStream* stream);

    // "%f/%f" and "%f/%f/%f/%f" into a default-constructed vector.
    static Vector2 StringToVector2(const String& text);
    static Vector4 StringToVector4(const String& text);
    // "%f/%f/%f" into a vector that starts as zero; ok is true exactly when
    // all three numbers were read.
    static Vector3 StringToVector3(const String& text, bool* ok);

private:
    // A math or colour value as its floats in their stored order.
    template <class T> static void WriteTuple(ByteStream* stream, const T& value, bool machineOrder);
    template <class T> static T ReadTuple(ByteStream* stream);
};
