/*
 * Supplies sample inputs for several unrelated readers: disc paths, input scripts, triangle trees,
 * motion classifiers and display lists. Text samples are literals, trees and classifiers come from
 * their writers, and display lists are put together byte by byte in big-endian order. Valid
 * samples stand beside damaged or awkward ones, so that refusals are covered as well.
 */
#include "tools/Builders/HostSeeds.h"

#include "tools/Builders/MotionClassifierWriter.h"
#include "tools/Builders/TriangleTreeBuilder.h"

#include <cstring>
#include <string_view>

namespace
{

// A view made from a literal ends at its first zero byte, so text passed this way cannot contain
// one.
NamedBlob Text(const char* name, std::string_view text)
{
    return {name, std::vector<unsigned char>(text.begin(), text.end())};
}

NamedBlob Bytes(const char* name, const std::vector<uint8_t>& bytes)
{
    return {name, std::vector<unsigned char>(bytes.begin(), bytes.end())};
}

// Keeps the low 16 bits, high byte first: 400 becomes 0x01, 0x90.
void PutSeedU16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Copies the bits through memcpy, which avoids reading a float through an integer pointer, and
// shifts them out from the top: 1.0 becomes 3F 80 00 00.
void PutF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

// A description byte: attribute type (0 none, 1 direct, 2 8-bit index, 3
// 16-bit index), component count bit, component type and fraction bits.
constexpr uint8_t Describe(unsigned type, unsigned countBit, unsigned compType)
{
    // The type takes bits 0 and 1, the count bit 2, and the component type starts at bit 3. A
    // direct float position is 1 + 4 + 32 = 37, and with a 16-bit index it is 39.
    return static_cast<uint8_t>(type | countBit << 2 | compType << 3);
}

constexpr unsigned kF32 = 4;
constexpr uint8_t kTriangles = 0x90;
constexpr uint8_t kTriangleStrip = 0x98;

} // namespace

std::vector<NamedBlob> MakeDiscPathSeeds()
{
    // One path per blob, with no newline. They vary separators, a leading slash, letter case, "."
    // and ".." steps, a step above the root and a path that names a folder.
    return {
        Text("archive", "Data/ZAV_wii.dat"),
        Text("backslashes", "data\\levels\\L05.dat"),
        Text("rooted", "/wii/Sfx/projects/ZAV_01.fev"),
        Text("case", "DATA/LEVELS/s05.DAT"),
        Text("dots", "wii//Sfx/./projects/../projects/ZAV_01.fev"),
        Text("escape", "../secret.bin"),
        Text("link", "up/secret.bin"),
        Text("folder", "wii/Sfx"),
    };
}

std::vector<NamedBlob> MakeInputScriptSeeds()
{
    // The second script mixes upper and lower case button names and has one line ending in a
    // carriage return. The last has a time that is no number, a number too large for 32 bits and a
    // command the others do not use.
    return {
        Text("boot.txt", "0.0  connect 0\n0.0  nunchuk 0 on\n2.0  tap 0 A\n5.0  tap 0 A\n6.0  start 1\n"
                         "12.0 title\n"),
        Text("every-command.txt", "# every command once\n"
                                  "0 connect 1\n0 nunchuk 1 on\n1 press 1 C z UP\n1 release 1 UP\n"
                                  "1.5 stick 1 -0.5 1\n1.5 pointer 1 0.25 -1\n1.5 pointer 1 off\n"
                                  "2.5 tap 1 a Home\r\n3 accel 1 0 -1.5 16\n3 nunchuk-accel 1 -16 0 0.5\n"
                                  "4 home-choice 2\n5 disconnect 1\n"),
        Text("bad-lines.txt", "x connect 0\n1 start 99999999999\n1 jump\n"),
    };
}

std::vector<NamedBlob> MakeTriangleTreeSeeds()
{
    std::vector<Vector3> vertices(64);
    // The remainders by 7 and 5 scatter the points off a straight line: vertex 8 is (8, 1, 3).
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = Vector3(static_cast<float>(i), static_cast<float>(i % 7), static_cast<float>(i % 5));
    std::vector<TriangleTreeTriangle> one = {{0, 1, 2}};
    std::vector<TriangleTreeTriangle> many;
    // Takes the vertices in threes without sharing: 21 triangles, the last being 60, 61, 62, while
    // vertex 63 stays unused.
    for (uint16_t i = 0; i + 2 < 64; i += 3)
        many.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    return {
        Bytes("one.tree", TriangleTreeBuilder::Build(vertices, one)),
        Bytes("many.tree", TriangleTreeBuilder::Build(vertices, many, 2)),
    };
}

std::vector<NamedBlob> MakeMotionClassifierSeeds()
{
    MotionClassifierDesc desc;
    desc.rejectDistance = 2.5f;
    desc.gestures.push_back(
        {1, "swing", {{0.0f, 1.0f, 0.0f}, {0.5f, 1.5f, 0.0f}, {1.0f, 0.0f, -0.5f}, {0.5f, -1.0f, 0.0f}}});
    desc.gestures.push_back(
        {7, "thrust", {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 1.0f}}});
    // Left at its defaults with no gesture added, the counterpart to the two gestures of four
    // samples above.
    MotionClassifierDesc empty;
    return {
        Bytes("two.lmc", WriteMotionClassifier(desc)),
        Bytes("empty.lmc", WriteMotionClassifier(empty)),
    };
}

std::vector<NamedBlob> MakeDisplayListSeeds()
{
    std::vector<NamedBlob> out;

    // Positions given directly: one triangle of three float vertices.
    std::vector<uint8_t> direct = {0, Describe(1, 1, kF32), 0, 0, 0, 0, 0, 0, kTriangles};
    // Three vertices are announced and nine floats follow, three for each. The count and the data
    // must be changed together.
    PutSeedU16(direct, 3);
    for (const float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        PutF32(direct, v);
    direct.push_back(0); // a no-op after the draw
    out.push_back(Bytes("direct", direct));

    // Positions by 8-bit index into a 36-byte array of 12-byte vertices, and
    // colours given directly.
    std::vector<uint8_t> indexed = {0, Describe(2, 1, kF32), 0, Describe(1, 1, 5), 0, 0, 36, 11,
                                    kTriangleStrip};
    PutSeedU16(indexed, 3);
    // Each vertex is its one-byte position index followed by its four colour bytes, in the order
    // of the description bytes above.
    for (uint8_t i = 0; i < 3; ++i)
    {
        indexed.push_back(i);
        for (uint8_t c : {255, 128, 0, 255})
            indexed.push_back(c);
    }
    out.push_back(Bytes("indexed", indexed));

    // A 16-bit index past the array's end: refused, not read.
    std::vector<uint8_t> outside = {0, Describe(3, 1, kF32), 0, 0, 0, 0, 12, 11, kTriangles};
    PutSeedU16(outside, 3);
    // The first two indices are small, so the large one is met only at the third vertex, in the
    // middle of a draw.
    for (unsigned index : {0u, 1u, 400u})
        PutSeedU16(outside, index);
    out.push_back(Bytes("outside", outside));
    return out;
}
