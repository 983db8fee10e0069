#pragma once
// The floats a math or colour value is stored as, in their stored order:
// every serializer and stream packs a value into a float array, reads or
// writes the array, and unpacks it, one way for every type.

#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"

namespace FloatTuple
{

// The most floats a value is stored as (a 4x4 matrix).
constexpr int MAX_COUNT = 16;

template <class T> struct Members;

template <> struct Members<Vector2>
{
    static constexpr float Vector2::*list[] = {&Vector2::x, &Vector2::y};
};
template <> struct Members<Vector3>
{
    static constexpr float Vector3::*list[] = {&Vector3::x, &Vector3::y, &Vector3::z};
};
template <> struct Members<Vector4>
{
    static constexpr float Vector4::*list[] = {&Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w};
};
template <> struct Members<Quaternion>
{
    static constexpr float Quaternion::*list[] = {&Quaternion::x, &Quaternion::y, &Quaternion::z,
                                                  &Quaternion::w};
};
template <> struct Members<FRect>
{
    static constexpr float FRect::*list[] = {&FRect::x, &FRect::y, &FRect::width, &FRect::height};
};
template <> struct Members<Color>
{
    static constexpr float Color::*list[] = {&Color::red, &Color::green, &Color::blue, &Color::alpha};
};

// How many floats a value of type T is stored as.
template <class T>
constexpr int COUNT = static_cast<int>(sizeof(Members<T>::list) / sizeof(Members<T>::list[0]));
template <> inline constexpr int COUNT<Matrix3> = 9;
template <> inline constexpr int COUNT<Matrix4> = 16;

// The value's floats into out (MAX_COUNT floats); the count.
template <class T> int Pack(const T& value, float* out)
{
    int n = 0;
    for (float T::*member : Members<T>::list)
        out[n++] = value.*member;
    return n;
}
inline int Pack(const Matrix3& value, float* out)
{
    for (int i = 0; i < 9; ++i)
        out[i] = value.entry[i];
    return 9;
}
inline int Pack(const Matrix4& value, float* out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = value.entry[i];
    return 16;
}

// The floats Pack gave (changed or not) back into the value.
template <class T> void Unpack(T& value, const float* in)
{
    int n = 0;
    for (float T::*member : Members<T>::list)
        value.*member = in[n++];
}
inline void Unpack(Matrix3& value, const float* in)
{
    for (int i = 0; i < 9; ++i)
        value.entry[i] = in[i];
}
inline void Unpack(Matrix4& value, const float* in)
{
    for (int i = 0; i < 16; ++i)
        value.entry[i] = in[i];
}

} // namespace FloatTuple
