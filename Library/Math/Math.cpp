/*
 * Works out angles, interpolation, rounding, a checksum and triangle geometry as stateless
 * functions on values passed in. Angles are in radians, and the yaw helpers agree that 0 points
 * along +Z and a quarter turn along +X. The angle functions first bring their input into one turn
 * through the file-local helpers, so interpolation and difference pick the same way round. Little
 * input is checked: the functions taking directions expect unit vectors.
 */
#include "Library/Math/Math.h"

#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

#include <cfloat>
#include <cmath>

int Math::NextPowerOf2Value(int n)
{
    if (n <= 1)
    {
        return 1;
    }
    // Starting from n - 1 lets an exact power map to itself: 8 becomes 7, three shifts, result 8,
    // while 9 becomes 8, four shifts, result 16.
    int v = n - 1;
    unsigned int shifts = 0;
    while (v > 0)
    {
        v >>= 1;
        ++shifts;
    }
    // 2^30 + 1 and above give the sign bit.
    return static_cast<int>(1u << shifts);
}

bool Math::IsPowerOf2(int n)
{
    // Unsigned arithmetic keeps the subtraction defined for the smallest int. Subtracting 1 flips
    // the lowest set bit and those below it, so 12 & 11 leaves 8 and fails, while 8 & 7 leaves 0.
    const unsigned int u = static_cast<unsigned int>(n);
    return (u & (u - 1u)) == 0u;
}

namespace
{

// The result lies in [0, 2*pi] with both ends possible; a full turn is not folded to 0.
float WrapToFullTurn(float angle)
{
    if (!std::isfinite(angle))
    {
        return angle;
    }
    // Far from the circle a float step of 2*pi no longer changes the value and
    // the loops below would never end; bring such angles near first.
    if (std::fabs(angle) > 1000.0f)
    {
        // fmod keeps the sign, so a negative angle still needs the loop below.
        angle = std::fmod(angle, Math::DOUBLE_PI);
    }
    while (angle < 0.0f)
    {
        angle += Math::DOUBLE_PI;
    }
    while (angle > Math::DOUBLE_PI)
    {
        angle -= Math::DOUBLE_PI;
    }
    return angle;
}

// Steps 1 and 2 shared by InterpolateAngle and GetAngleDifference.
float ShorterDelta(float& from, float to)
{
    if (!std::isfinite(from) || !std::isfinite(to))
    {
        // The wrapping loops would never end.
        return 0.0f;
    }
    // The caller's start angle is wrapped in place, so InterpolateAngle adds the delta to the
    // wrapped value. In degrees, 350 to 10 gives -340, then +20; 10 to 350 gives 340, then -20.
    from = WrapToFullTurn(from);
    to = WrapToFullTurn(to);
    float delta = to - from;
    if (delta < 0.0f)
    {
        delta += Math::DOUBLE_PI;
    }
    if (delta > Math::PI)
    {
        delta -= Math::DOUBLE_PI;
    }
    return delta;
}

} // namespace

float Math::InterpolateAngle(float from, float to, float t)
{
    const float delta = ShorterDelta(from, to);
    // The sum is not wrapped again: 350 degrees plus a delta of 20 ends at 370. When either angle
    // is not finite the delta is 0 and the start comes back unchanged.
    return from + delta * Clamp(t, 0.0f, 1.0f);
}

Vector3 Math::InterpolatePosition(const Vector3& from, const Vector3& to, const Vector3& factors)
{
    // Factors are capped only at 1; a negative one moves away from the target.
    const float fx = factors.x > 1.0f ? 1.0f : factors.x;
    const float fy = factors.y > 1.0f ? 1.0f : factors.y;
    const float fz = factors.z > 1.0f ? 1.0f : factors.z;
    return Vector3(from.x + (to.x - from.x) * fx, from.y + (to.y - from.y) * fy,
                   from.z + (to.z - from.z) * fz);
}

Color Math::InterpolateColors(const Color& a, const Color& b, float t)
{
    // Here t weights the first colour: 1 gives a and 0 gives b, the reverse of the other
    // interpolators.
    const float u = 1.0f - t;
    return Color(a.red * t + b.red * u, a.green * t + b.green * u, a.blue * t + b.blue * u,
                 a.alpha * t + b.alpha * u);
}

float Math::InterpolateCoord(float a, float b, float t)
{
    return a + (b - a) * (t > 1.0f ? 1.0f : t);
}

float Math::GetAngleY(const Vector3& d)
{
    // h is a quarter turn, which moves the zero of atan2 from +X to +Z, and the subtraction
    // reverses the sense. +X gives 2*pi + pi/2, wrapped to pi/2; +Z gives about a full turn rather
    // than 0.
    const float h = static_cast<float>(std::atan2(1.0, 0.0));
    float angle = 2.0f * PI - (std::atan2(d.z, d.x) - h);
    return WrapToFullTurn(angle);
}

float Math::GetAngleY(const Quaternion& rotation)
{
    return GetAngleY(rotation.BuildMatrix().GetLookVector());
}

Vector3 Math::GetDirectionFromAngleY(float angle)
{
    return Vector3(std::sin(angle), 0.0f, std::cos(angle));
}

float Math::GetAngleDifference(float from, float to)
{
    return ShorterDelta(from, to);
}

float Math::ShiftAngle(float angle)
{
    // One turn at most is added or removed, so the result is within [-pi, pi] only for inputs
    // within three half turns of 0.
    if (angle > PI)
    {
        angle -= DOUBLE_PI;
    }
    if (angle < -PI)
    {
        angle += DOUBLE_PI;
    }
    return angle;
}

float Math::Frac(float x)
{
    // Truncation goes towards zero, so the sign stays: -1.25 gives -0.25.
    return x - std::trunc(x);
}

float Math::Clamp(float value, float min, float max)
{
    // The upper test runs last, so max wins if the bounds are swapped. NaN fails both tests and
    // passes through.
    if (value < min)
    {
        value = min;
    }
    if (value > max)
    {
        value = max;
    }
    return value;
}

int Math::Clamp(int value, int min, int max)
{
    if (value < min)
    {
        value = min;
    }
    if (value > max)
    {
        value = max;
    }
    return value;
}

float Math::Wrap(float value, float lower, float upper)
{
    const float range = upper - lower;
    // fmod keeps the sign of its argument, so whole ranges are added first. For -190 in -180..180,
    // n is -1, the argument -10 + 1440 = 1430, the remainder 350 and the result 170.
    const float n = std::floor(value / (2.0f * range));
    return lower + std::fmod((value - lower) + 2.0f * range * (1.0f - n), range);
}

float Math::InvSqrt(float x)
{
    if (x == 0.0f)
    {
        return FLT_MAX;
    }
    return 1.0f / std::sqrt(x);
}

float Math::Round(float value, int decimals)
{
    if (decimals == 0)
    {
        return std::floor(value + 0.5f);
    }
    // Halves go up, also below zero: 1.25 to one decimal becomes floor(13.0) / 10 = 1.3, and -2.5
    // to none becomes -2.
    const float f = static_cast<float>(std::pow(10.0, decimals));
    return std::floor(value * f + 0.5f) / f;
}

void Math::GetBarycentric(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c, float& b0,
                          float& b1, float& b2)
{
    const Vector3 edge0 = b - a;
    const Vector3 edge1 = c - a;
    const Vector3 normal = edge0.UnitCrossProduct(edge1);
    // Projecting each cross product on the normal gives signed doubled areas, so weights turn
    // negative outside the triangle. b0 belongs to a, whose opposite part is p, b, c. The triangle
    // must have an area, since it is the divisor.
    const float areaABC = normal.DotProduct(edge0.CrossProduct(edge1));
    b0 = normal.DotProduct((b - p).CrossProduct(c - p)) / areaABC;
    b1 = normal.DotProduct((c - p).CrossProduct(a - p)) / areaABC;
    b2 = 1.0f - b0 - b1;
}

Matrix3 Math::MatrixFromVectorRotation(const Vector3& direction)
{
    Matrix3 m;
    m.SetLookVector(direction);
    // The direction is stored as given and must not be parallel to Y, or the cross product has no
    // direction to give the right axis.
    const Vector3 right = Vector3::Y_AXIS.UnitCrossProduct(direction);
    m.SetRightVector(right);
    m.SetUpVector(direction.UnitCrossProduct(right));
    return m;
}

void Math::AxisAngleFromVectorRotation(const Vector3& from, const Vector3& target, Vector3& axis,
                                       float& angle)
{
    // Rounding can push the dot product of unit vectors just past 1, where acos returns NaN. The
    // axis is left unnormalised; its length is the sine of the angle.
    angle = std::acos(Clamp(from.DotProduct(target), -1.0f, 1.0f));
    axis = from.CrossProduct(target);
}

float Math::GetYAngleBetweenDirections(const Vector3& dir1, const Vector3& dir2)
{
    const float angle = std::acos(Clamp(dir1.DotProduct(dir2), -1.0f, 1.0f));
    // The Y component of dir1 x dir2 supplies the sign acos loses: +Z to +X is positive.
    const float crossY = dir1.z * dir2.x - dir1.x * dir2.z;
    return crossY < 0.0f ? -angle : angle;
}

unsigned int Math::CalculateCrc(const unsigned char* bytes, unsigned int count)
{
    unsigned int a = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        // Reducing at each step keeps the sum below 2^16, so it fits both halves of the result:
        // bytes 1, 2, 3 give 0x00060006.
        a = (a + bytes[i]) % 65521u;
    }
    return (a << 16) + a;
}

bool Math::TriangleRayIntersection(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c,
                                   Vector3* hit)
{
    const Vector3& d = ray.direction;
    const Vector3& o = ray.origin;
    const Vector3 edge1 = b - a;
    const Vector3 edge2 = c - a;
    const Vector3 pvec = d.CrossProduct(edge2);
    const float det = edge1.DotProduct(pvec);
    // A determinant near zero means the ray runs parallel to the plane or the triangle is
    // degenerate. Both signs pass beyond that band, which makes the test two-sided.
    if (det > -1.1920929e-07f && det < 1.1920929e-07f)
    {
        return false;
    }
    const float inv = 1.0f / det;
    const Vector3 tvec = o - a;
    const float u = tvec.DotProduct(pvec) * inv;
    if (u < 0.0f || u > 1.0f)
    {
        return false;
    }
    const Vector3 qvec = tvec.CrossProduct(edge1);
    const float v = d.DotProduct(qvec) * inv;
    if (v < 0.0f || u + v > 1.0f)
    {
        return false;
    }
    const float t = edge2.DotProduct(qvec) * inv;
    // t counts multiples of the direction, so it compares with the length as a distance only for a
    // unit direction. A miss leaves *hit untouched.
    if (t < 0.0f || t > ray.length)
    {
        return false;
    }
    if (hit)
    {
        *hit = o + d * t;
    }
    return true;
}
