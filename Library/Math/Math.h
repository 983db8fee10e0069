#pragma once
// Static constants and helpers of the math library. The world is Y-up; a yaw
// angle a points along (sin a, 0, cos a).

struct Color;
class Vector3;
class Matrix3;
class Quaternion;
class Ray;

class Math
{
public:
    // Float roundings of 4, 2 and 8 times atan(1) in double precision.
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float HALF_PI = 1.57079632679489661923f;
    static constexpr float DOUBLE_PI = 6.28318530717958647692f;
    static constexpr float DEG_TO_RAD = PI / 180.0f;
    static constexpr float RAD_TO_DEG = 180.0f / PI;
    static constexpr float FASTSIN_B = 4.0f / PI;
    static constexpr float FASTSIN_C = -4.0f / (PI * PI);
    // 2^-23: the tolerance every math type and geometric test uses.
    static constexpr float FLOAT_EPSILON = 1.0f / 8388608.0f;
    static constexpr float FASTSIN_P = 0.22400817f;
    static constexpr float EULERS_NUMBER = 2.7182817f;
    static constexpr float DEZODIZUV_FAKE_CONST = 0.378f;

    Math() = delete;

    // Settings store angles in degrees: computed in double, so that a whole
    // number of degrees read and written again stays whole.
    static constexpr float ToRadians(float degrees)
    {
        return static_cast<float>(static_cast<double>(degrees) * (3.14159265358979323846 / 180.0));
    }
    static constexpr float ToDegrees(float radians)
    {
        return static_cast<float>(static_cast<double>(radians) * (180.0 / 3.14159265358979323846));
    }

    static int NextPowerOf2Value(int n);
    static bool IsPowerOf2(int n);

    static float InterpolateAngle(float from, float to, float t);
    static Vector3 InterpolatePosition(const Vector3& from, const Vector3& to, const Vector3& factors);
    static Color InterpolateColors(const Color& a, const Color& b, float t);
    static float InterpolateCoord(float a, float b, float t);

    static float GetAngleY(const Vector3& direction);
    static float GetAngleY(const Quaternion& rotation);
    static Vector3 GetDirectionFromAngleY(float angle);
    static float GetAngleDifference(float from, float to);
    static float ShiftAngle(float angle);

    static float Frac(float x);
    static float Clamp(float value, float min, float max);
    static int Clamp(int value, int min, int max);
    static float Wrap(float value, float lower, float upper);
    static float InvSqrt(float x);
    static float Round(float value, int decimals);

    static void GetBarycentric(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                               float& b0, float& b1, float& b2);
    static Matrix3 MatrixFromVectorRotation(const Vector3& direction);
    static void AxisAngleFromVectorRotation(const Vector3& from, const Vector3& target, Vector3& axis,
                                            float& angle);
    static float GetYAngleBetweenDirections(const Vector3& dir1, const Vector3& dir2);

    // Checksum of the settings save file; files written by one build must
    // verify in another, so the sum is kept exactly as it always was.
    static unsigned int CalculateCrc(const unsigned char* bytes, unsigned int count);

    // Two-sided ray-triangle test; the hit must lie within the ray's length.
    static bool TriangleRayIntersection(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c,
                                        Vector3* hit);
};
