// Transforms, quaternions and 4x4 matrices of the animation kit.
#include "Console/Kits/Animation/AnimationKitInternal.h"

#include <cmath>

namespace AnimationKit {

// Every conversion and accumulation here starts from this value, so what a source leaves out stays
// neutral. Quaternions are stored x, y, z, w, hence the 1 in the last place.
void Identity(Transform& t)
{
    t = Transform{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}};
}

// Decodes content bytes in place: flags at 0, position at 4, orientation at 16, a 3x3 scale at 32.
// A part whose flag is clear keeps its identity value, whatever its bytes hold.
void ReadTransform(const unsigned char* b, Transform& t)
{
    Identity(t);
    const uint32_t flags = U32(b);
    if (flags & GrannyHasPosition)
        for (int k = 0; k < 3; ++k)
            t.p[k] = F32(b + 4 + 4 * k);
    if (flags & GrannyHasOrientation)
    {
        for (int k = 0; k < 4; ++k)
            t.q[k] = F32(b + 16 + 4 * k);
        // RotateVector and InvertTransform rely on unit length, so a stored quaternion is brought
        // to it here.
        NormalizeQuaternion(t.q);
    }
    // A step of 16 bytes is one row of three floats plus one more, so the reads fall at 32, 48 and
    // 64. Off-diagonal shear is dropped, since Transform has no room for it.
    if (flags & GrannyHasScaleShear)
        for (int k = 0; k < 3; ++k)
            t.s[k] = F32(b + 32 + 16 * k); // the diagonal of the 3x3
}

void ToGranny(const Transform& t, granny_transform& g)
{
    // Clearing first leaves the off-diagonal scale terms at zero; only the diagonal is filled
    // below.
    g = granny_transform{};
    g.Flags = GrannyHasPosition | GrannyHasOrientation | GrannyHasScaleShear;
    for (int k = 0; k < 3; ++k)
    {
        g.Position[k] = t.p[k];
        g.ScaleShear[k][k] = t.s[k];
    }
    for (int k = 0; k < 4; ++k)
        g.Orientation[k] = t.q[k];
}

// Flags are not consulted: all the fields are read, so they must hold usable values even where a
// flag is clear. The quaternion is copied without being normalized.
void FromGranny(const granny_transform& g, Transform& t)
{
    for (int k = 0; k < 3; ++k)
    {
        t.p[k] = g.Position[k];
        t.s[k] = g.ScaleShear[k][k];
    }
    for (int k = 0; k < 4; ++k)
        t.q[k] = g.Orientation[k];
}

// The product a b rotates by b first, then by a. Results wait in locals, so out may be a or b.
void QuaternionMultiply(const float* a, const float* b, float* out)
{
    const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// Needs a unit quaternion. Each out component is written after its last use as input, so out may
// be v. For a quarter turn about z, q = (0, 0, 0.707, 0.707), and v = (1, 0, 0): cy = 0.707 and
// ccx = -0.5, giving (0, 1, 0).
void RotateVector(const float* q, const float* v, float* out)
{
    // v + 2 w (u x v) + 2 u x (u x v)
    const float ux = q[0], uy = q[1], uz = q[2], w = q[3];
    const float cx = uy * v[2] - uz * v[1];
    const float cy = uz * v[0] - ux * v[2];
    const float cz = ux * v[1] - uy * v[0];
    const float ccx = uy * cz - uz * cy;
    const float ccy = uz * cx - ux * cz;
    const float ccz = ux * cy - uy * cx;
    out[0] = v[0] + 2.0f * (w * cx + ccx);
    out[1] = v[1] + 2.0f * (w * cy + ccy);
    out[2] = v[2] + 2.0f * (w * cz + ccz);
}

void NormalizeQuaternion(float* q)
{
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Written as a negated test so that a NaN length also ends in the identity rather than
    // spreading.
    if (!(length > 1e-20f))
    {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    for (int k = 0; k < 4; ++k)
        q[k] /= length;
}

void Slerp(const float* a, const float* b, float t, float* out)
{
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float to[4] = {b[0], b[1], b[2], b[3]};
    // q and -q are the same rotation, so flipping one end changes only the path taken.
    if (d < 0.0f) // the shorter arc
    {
        d = -d;
        for (float& v : to)
            v = -v;
    }
    float wa = 1.0f - t;
    float wb = t;
    // Close to d = 1 the sine nears zero and the division would lose its precision, so the linear
    // weights stay; the final normalize restores unit length. At d = 0 and t = 0.5 the angle is 90
    // degrees and both weights are 0.707.
    if (d < 0.9995f)
    {
        const float angle = std::acos(d > 1.0f ? 1.0f : d);
        const float s = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    for (int k = 0; k < 4; ++k)
        out[k] = wa * a[k] + wb * to[k];
    NormalizeQuaternion(out);
}

// Carries b's position through a's scale, rotation and translation: with no rotation, a.p.x = 1,
// a.s.x = 2 and b.p.x = 3 give 7. Scales multiply per axis, which is exact when a's scale is
// uniform or b does not rotate. The result is built in a local, so r may be a or b; the skeleton
// walk below depends on that.
void ComposeTransforms(Transform& r, const Transform& a, const Transform& b)
{
    Transform out;
    float scaled[3] = {a.s[0] * b.p[0], a.s[1] * b.p[1], a.s[2] * b.p[2]};
    float rotated[3];
    RotateVector(a.q, scaled, rotated);
    for (int k = 0; k < 3; ++k)
    {
        out.p[k] = a.p[k] + rotated[k];
        out.s[k] = a.s[k] * b.s[k];
    }
    QuaternionMultiply(a.q, b.q, out.q);
    NormalizeQuaternion(out.q);
    r = out;
}

void InvertTransform(Transform& r, const Transform& t)
{
    Transform out;
    // The conjugate inverts a rotation only at unit length.
    out.q[0] = -t.q[0];
    out.q[1] = -t.q[1];
    out.q[2] = -t.q[2];
    out.q[3] = t.q[3];
    // A flattened axis has no inverse; zero keeps infinities out of the result.
    for (int k = 0; k < 3; ++k)
        out.s[k] = t.s[k] != 0.0f ? 1.0f / t.s[k] : 0.0f;
    // x = s^-1 (q^-1 (y - p))
    float back[3];
    const float minus[3] = {-t.p[0], -t.p[1], -t.p[2]};
    RotateVector(out.q, minus, back);
    // The new position is where the origin lands. With no rotation, p.x = 4 and scale 2 give -2,
    // so 4 maps back to 0.5 * 4 - 2 = 0.
    for (int k = 0; k < 3; ++k)
        out.p[k] = out.s[k] * back[k];
    r = out;
}

void IdentityMatrix(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5) == 0 ? 1.0f : 0.0f;
}

// Points are row vectors multiplied from the left, which puts the translation in elements 12 to
// 14.
void TransformToMatrix(const Transform& t, float* m)
{
    // Row i is the image of axis i: q (s_i e_i).
    for (int i = 0; i < 3; ++i)
    {
        float axis[3] = {0, 0, 0};
        axis[i] = t.s[i];
        RotateVector(t.q, axis, m + 4 * i);
        m[4 * i + 3] = 0.0f;
    }
    m[12] = t.p[0];
    m[13] = t.p[1];
    m[14] = t.p[2];
    m[15] = 1.0f;
}

// With row vectors a acts first, then b, the reverse of ComposeTransforms. Elements of r are
// stored while a and b are still being read, hence no aliasing.
void MultiplyMatrices(float* r, const float* a, const float* b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
}

// Divides the adjugate by the determinant. The adjugate is complete before r is written, so r may
// be m.
void InvertMatrix(float* r, const float* m)
{
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Row 0 of m times column 0 of the adjugate.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The limit is absolute, not relative to the matrix: a uniform scale of 1e-11 has determinant
    // 1e-33 and counts as singular. NaN takes this branch too.
    if (!(std::fabs(det) > 1e-30))
    {
        IdentityMatrix(r);
        return;
    }
    for (int i = 0; i < 16; ++i)
        r[i] = static_cast<float>(inv[i] / det);
}

void BlendTransforms(Transform& base, const Transform& other, float weight)
{
    // Zero, negative and NaN weights leave base untouched.
    if (!(weight > 0.0f))
        return;
    // Copies exactly, with no rounding from the interpolation, and keeps larger weights from
    // overshooting. Below 1, a position of 2 blended toward 6 at 0.25 becomes 3.
    if (weight >= 1.0f)
    {
        base = other;
        return;
    }
    for (int k = 0; k < 3; ++k)
    {
        base.p[k] += (other.p[k] - base.p[k]) * weight;
        base.s[k] += (other.s[k] - base.s[k]) * weight;
    }
    float q[4];
    Slerp(base.q, other.q, weight, q);
    for (int k = 0; k < 4; ++k)
        base.q[k] = q[k];
}

} // namespace AnimationKit

using namespace AnimationKit;

void GrannyMakeIdentity(granny_transform* transform)
{
    Transform t;
    Identity(t);
    if (transform != nullptr)
        ToGranny(t, *transform);
}

// A null transform yields the identity matrix; matrix16 must have room for 16 floats.
void GrannyBuildCompositeTransform4x4(const granny_transform* transform, granny_real32* matrix16)
{
    Transform t;
    Identity(t);
    if (transform != nullptr)
        FromGranny(*transform, t);
    TransformToMatrix(t, matrix16);
}

// Works on local copies, so result may be source. Neither may be null.
void GrannyBuildInverse(granny_transform* result, const granny_transform* source)
{
    Transform t, r;
    FromGranny(*source, t);
    InvertTransform(r, t);
    ToGranny(r, *result);
}

// Applies b first, then a; result may be either operand.
void GrannyMultiply(granny_transform* result, const granny_transform* a, const granny_transform* b)
{
    Transform ta, tb, r;
    FromGranny(*a, ta);
    FromGranny(*b, tb);
    ComposeTransforms(r, ta, tb);
    ToGranny(r, *result);
}

// Accumulates from the bone up to its root. The arrays are big-endian content, not native structs,
// and strides are in bytes. A negative index or a null array gives the identity; an index past the
// arrays is not checked.
void GrannyBuildSkeletonRelativeTransform(granny_int32 transformStride, const void* transforms,
                                          granny_int32 parentStride, const void* parents, granny_int32 index,
                                          granny_transform* result)
{
    Transform total;
    Identity(total);
    const auto* tBytes = static_cast<const unsigned char*>(transforms);
    const auto* pBytes = static_cast<const unsigned char*>(parents);
    // Parents come before their children, so the walk ends.
    for (int32_t bone = index; bone >= 0 && transforms != nullptr && parents != nullptr;)
    {
        Transform local;
        ReadTransform(tBytes + static_cast<ptrdiff_t>(bone) * transformStride, local);
        // Each ancestor is applied after what has been gathered so far: for bone 2 with parent 0,
        // total becomes L2, then L0 after L2.
        ComposeTransforms(total, local, total);
        const int32_t parent = S32(pBytes + static_cast<ptrdiff_t>(bone) * parentStride);
        // Only a strictly smaller parent is followed, so a bone naming itself or a later bone is
        // treated as a root and the loop cannot cycle.
        bone = parent < bone ? parent : -1;
    }
    if (result != nullptr)
        ToGranny(total, *result);
}
