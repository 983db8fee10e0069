/*
 * Collects shadow boxes in the order they are added and lays them out as packed big-endian bytes.
 * A caller fills in each box through the reference that Add returns, and Build then reads the
 * boxes without changing them.
 */
#include "tools/Builders/ShadowWriter.h"

#include "tools/Builders/BigEndianWriter.h"

#include <cmath>

void ShadowWriter::Box::SetCentre(float x, float y, float z)
{
    matrix[12] = x;
    matrix[13] = y;
    matrix[14] = z;
}

void ShadowWriter::Box::SetTurn(float degrees)
{
    const float a = degrees * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(a);
    // The first row below uses 0.0f - s because a plain -s would give -0.0 at turn 0, which has
    // other bytes in the file. At 90 degrees right becomes (0, 0, -1) and forward (1, 0, 0).
    const float s = std::sin(a);
    // Rows right, up, forward of a turn about Y (row vectors).
    const float rows[3][3] = {{c, 0, 0.0f - s}, {0, 1, 0}, {s, 0, c}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix[4 * row + column] = rows[row][column];
}

ShadowWriter::Box& ShadowWriter::Add(const std::string& name)
{
    boxes.emplace_back();
    boxes.back().name = name;
    // The reference holds only until the next Add, which may move the vector's boxes.
    return boxes.back();
}

std::vector<uint8_t> ShadowWriter::Build() const
{
    BigEndianWriter out;
    out.U32(0).U32(static_cast<uint32_t>(boxes.size()));
    for (const Box& box : boxes)
    {
        out.CString(box.name);
        for (float v : box.matrix)
            out.F32(v);
        for (float v : box.scale)
            out.F32(v);
        for (float v : box.color)
            out.F32(v);
        for (float v : box.direction)
            out.F32(v);
        out.F32(box.border).F32(box.samples).F32(box.blurFactor);
    }
    return out.Take();
}
