/*
 * Writes and reads numbers, math types and strings on a byte stream. Math types go through two
 * templates: WriteTuple flattens a value into floats and writes them one by one, ReadTuple
 * collects the floats and rebuilds the value. Multi-byte integers and floats end in one helper
 * that puts the highest byte first, so the byte-order flag changes nothing. No type or count is
 * stored, so a reader has to make the matching calls in the order of the writes.
 */
#include "Library/Util/StreamingUtil.h"

#include "Library/Math/AABB.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/ByteStream.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/FloatTuple.h"
#include "Library/Util/String.h"

#include <cstdio>
#include <cstring>

namespace
{

// Our machine order is big-endian, so both settings of the flag store the
// same bytes.
void WriteBigEndian(ByteStream* stream, uint32_t value, int bytes)
{
    // Room for four bytes, so bytes must not exceed 4. For 0x1234 with bytes 2 the shifts are 8
    // and then 0, which gives 0x12, 0x34.
    unsigned char out[4];
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
    stream->Write(out, bytes);
}

} // namespace

template <class T> void StreamingUtil::WriteTuple(ByteStream* stream, const T& value, bool machineOrder)
{
    float values[FloatTuple::MAX_COUNT];
    const int count = FloatTuple::Pack(value, values);
    for (int i = 0; i < count; ++i)
        WriteFloat(stream, values[i], machineOrder);
}

template <class T> T StreamingUtil::ReadTuple(ByteStream* stream)
{
    float values[FloatTuple::MAX_COUNT];
    for (int i = 0; i < FloatTuple::COUNT<T>; ++i)
        values[i] = stream->ReadFloat();
    T value;
    FloatTuple::Unpack(value, values);
    return value;
}

void StreamingUtil::WriteU8(ByteStream* stream, unsigned char value)
{
    stream->Write(value);
}

void StreamingUtil::WriteU16(ByteStream* stream, uint16_t value, bool)
{
    WriteBigEndian(stream, value, 2);
}

void StreamingUtil::WriteU32(ByteStream* stream, uint32_t value, bool)
{
    WriteBigEndian(stream, value, 4);
}

void StreamingUtil::WriteS32(ByteStream* stream, int32_t value, bool)
{
    WriteBigEndian(stream, static_cast<uint32_t>(value), 4);
}

void StreamingUtil::WriteFloat(ByteStream* stream, float value, bool machineOrder)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number, so 1.0f goes out as 0x3F800000 and
    // not as 1.
    std::memcpy(&bits, &value, sizeof(bits));
    WriteU32(stream, bits, machineOrder);
}

void StreamingUtil::WriteVector2(ByteStream* stream, const Vector2& value, bool machineOrder)
{
    WriteTuple(stream, value, machineOrder);
}

void StreamingUtil::WriteVector3(ByteStream* stream, const Vector3& value, bool machineOrder)
{
    WriteTuple(stream, value, machineOrder);
}

void StreamingUtil::WriteVector4(ByteStream* stream, const Vector4& value, bool machineOrder)
{
    WriteTuple(stream, value, machineOrder);
}

void StreamingUtil::WriteColor(ByteStream* stream, const Color& value, bool machineOrder)
{
    WriteTuple(stream, value, machineOrder);
}

void StreamingUtil::WriteQuaternion(ByteStream* stream, const Quaternion& value, bool machineOrder)
{
    WriteTuple(stream, value, machineOrder);
}

void StreamingUtil::WriteFRect(ByteStream* stream, const FRect& value, bool machineOrder)
{
    WriteTuple(stream, value, machineOrder);
}

void StreamingUtil::WriteMatrix3(ByteStream* stream, const Matrix3& value, bool machineOrder)
{
    WriteTuple(stream, value, machineOrder);
}

void StreamingUtil::WriteMatrix4(ByteStream* stream, const Matrix4& value, bool machineOrder)
{
    WriteTuple(stream, value, machineOrder);
}

Vector2 StreamingUtil::ReadVector2(ByteStream* stream)
{
    return ReadTuple<Vector2>(stream);
}

Vector3 StreamingUtil::ReadVector3(ByteStream* stream)
{
    return ReadTuple<Vector3>(stream);
}

Vector4 StreamingUtil::ReadVector4(ByteStream* stream)
{
    return ReadTuple<Vector4>(stream);
}

Color StreamingUtil::ReadColor(ByteStream* stream)
{
    return ReadTuple<Color>(stream);
}

Quaternion StreamingUtil::ReadQuaternion(ByteStream* stream)
{
    return ReadTuple<Quaternion>(stream);
}

FRect StreamingUtil::ReadFRect(ByteStream* stream)
{
    return ReadTuple<FRect>(stream);
}

Matrix3 StreamingUtil::ReadMatrix3(ByteStream* stream)
{
    return ReadTuple<Matrix3>(stream);
}

Matrix4 StreamingUtil::ReadMatrix4(ByteStream* stream)
{
    return ReadTuple<Matrix4>(stream);
}

AABB StreamingUtil::ReadAABB(ByteStream* stream)
{
    AABB box;
    // Separate statements fix the order: the minimum corner is taken from the stream before the
    // maximum one.
    box.minVertex = ReadVector3(stream);
    box.maxVertex = ReadVector3(stream);
    return box;
}

void StreamingUtil::WriteStr(ByteStream* stream, const char* text)
{
    // A null text is stored like an empty one, as a single zero byte, so a reader cannot tell them
    // apart.
    if (text == nullptr)
        text = "";
    // The terminator is written too, as ParseString finds the end by it: "abc" takes 4 bytes.
    stream->Write(text, static_cast<int>(std::strlen(text)) + 1);
}

String StreamingUtil::ParseString(ByteStream* stream)
{
    const char* start = reinterpret_cast<const char*>(stream->GetCurrentData());
    const int left = stream->GetBytesLeft();
    // The search is limited to the bytes left, so a missing terminator cannot lead it past the end
    // of the data.
    const void* nul = left > 0 ? std::memchr(start, 0, static_cast<size_t>(left)) : nullptr;
    String text;
    if (nul == nullptr)
    {
        // No terminator before the end: take what is there and report the
        // overrun through the stream.
        if (left > 0)
            text.CopyFrom(start, static_cast<unsigned>(left));
        // Asks for one byte more than remains, to stand for the absent terminator: 5 bytes left
        // gives a skip of 6.
        stream->Skip(static_cast<unsigned>(left) + 1);
        return text;
    }
    const int length = static_cast<int>(static_cast<const char*>(nul) - start);
    if (length > 0)
        text.CopyFrom(start, static_cast<unsigned>(length));
    // Steps over the terminator as well, so the next read starts right behind it; an empty string
    // still uses up one byte.
    stream->Skip(static_cast<unsigned>(length) + 1);
    return text;
}

Vector2 StreamingUtil::StringToVector2(const String& text)
{
    Vector2 v;
    // The slash must directly follow a number, while spaces before a number are accepted: "1/ 2"
    // fills both fields, "1 /2" only x.
    std::sscanf(text.c_str(), "%f/%f", &v.x, &v.y);
    return v;
}

Vector4 StreamingUtil::StringToVector4(const String& text)
{
    Vector4 v;
    std::sscanf(text.c_str(), "%f/%f/%f/%f", &v.x, &v.y, &v.z, &v.w);
    return v;
}

Vector3 StreamingUtil::StringToVector3(const String& text, bool* ok)
{
    // Zeroed first, so components the text lacks stay 0: "1/2" gives (1, 2, 0) with ok false.
    Vector3 v(0.0f, 0.0f, 0.0f);
    const int read = std::sscanf(text.c_str(), "%f/%f/%f", &v.x, &v.y, &v.z);
    // Empty text also gives false, since sscanf then returns EOF. Text after the third number is
    // not looked at.
    if (ok != nullptr)
        *ok = read == 3;
    return v;
}
