// The pipe's front end: each vertex format's decoding steps against the
// general decoder, lists kept from an earlier decode against what their
// inputs now decode to, and the draw's vertex stage against the general
// transform, lighting and projection.

#include "Console/GX/GX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace front_end
{
namespace
{

// A linear congruential step whose unsigned multiply and add wrap at 32 bits. The low 8 bits
// repeat with short periods, so they are dropped and 24 bits come back. The caller owns the seed
// and each test starts from a fixed one, so a failing run can be repeated exactly.
uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// High byte first, the order in which counts and 16-bit indices stand in a display list: 0x0123
// becomes 01 23. Bits above the low 16 are lost.
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Counts on the coordinate attributes being consecutive enumerators.
GXAttr Tex(int n) { return static_cast<GXAttr>(GX_VA_TEX0 + n); }
GXVtxFmt Slot(int n) { return static_cast<GXVtxFmt>(n); }
// Matrix names count rows, three to a matrix, so adding 9 names the fourth position matrix and
// adding 18 the seventh.
constexpr uint32_t kMatrix3 = GX_PNMTX0 + 9;
constexpr uint32_t kMatrix6 = GX_PNMTX0 + 18;

// Two records hold the same bits (floats compared as bits: random bytes
// make NaNs too).
std::string Difference(const GXVertexRecord& a, const GXVertexRecord& b)
{
    // The checks stop at the first field that differs, so the answer names one field even when
    // later ones differ too. Each memcmp spans the whole array: components the format does not
    // send must also be left alike by both decoders.
    if (std::memcmp(a.index, b.index, sizeof a.index) != 0)
        return "indices";
    if (a.matrixIndex != b.matrixIndex)
        return "matrix index";
    if (std::memcmp(a.position, b.position, sizeof a.position) != 0)
        return "position";
    if (std::memcmp(a.normal, b.normal, sizeof a.normal) != 0)
        return "normal";
    if (std::memcmp(a.color, b.color, sizeof a.color) != 0)
        return "colours";
    if (std::memcmp(a.texCoord, b.texCoord, sizeof a.texCoord) != 0)
        return "coordinates";
    return "";
}

// An ASSERT here leaves this function but not the test that called it, which goes on to its next
// check. The records' `immediate` flag is not compared, so a primitive sent by GXBegin can be held
// against the same bytes decoded as a list.
void ExpectSameRecords(const GXPrimitiveRecords& got, const GXPrimitiveRecords& want, const std::string& what)
{
    // Equal sizes must be certain before `want[p]` is read in a loop bounded by `got`; the vertex
    // counts below need the same guard.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t p = 0; p < got.size(); ++p)
    {
        EXPECT_EQ(got[p].type, want[p].type) << what;
        EXPECT_EQ(got[p].vtxFmt, want[p].vtxFmt) << what;
        ASSERT_EQ(got[p].vertices.size(), want[p].vertices.size()) << what;
        for (size_t v = 0; v < got[p].vertices.size(); ++v)
        {
            const std::string difference = Difference(got[p].vertices[v], want[p].vertices[v]);
            EXPECT_EQ(difference, "") << what << ", primitive " << p << ", vertex " << v;
            // One differing vertex usually means many, so the first is reported and the rest are
            // left out.
            if (!difference.empty())
                return;
        }
    }
}

// Each test gets a reset and newly initialised GX. Tests that end by expecting an error count of
// zero depend on that start; those that provoke faults measure a difference instead.
class GXVertexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        // Quiet faults still count: the tests below provoke some and read them through
        // GXHostGetErrorCount.
        GXHostSetFaultsQuiet(true);
    }
    void TearDown() override
    {
        // Tests flip these switches, and a failed ASSERT can leave one in the middle with a switch
        // still off. Setting them here keeps the next test from running on the general paths
        // unawares.
        GXHostSetVertexPrograms(true);
        GXHostSetVertexStage(true);
        GXHostSetFaultsQuiet(false);
        GXHostReset();
    }

    // Handed to GXInit by address. As a member it exists before SetUp and is destroyed only after
    // TearDown has reset GX.
    std::vector<uint8_t> fifo = std::vector<uint8_t>(4096);
};

// One attribute of a format: how it is sent and in what layout.
struct Attribute
{
    GXAttr attr;
    GXAttrType desc;
    // Read according to `attr`: the position, normal, colour and coordinate counts are separate
    // sets of names sharing one type.
    GXCompCnt count;
    // Colour layouts and number types share this enumeration, and their values overlap, so the
    // attribute must be known before the type means anything.
    GXCompType type;
    // Fraction bits of fixed-point data: the stored integer is divided by 2^frac, so a signed byte
    // of 12 with 3 fraction bits reads as 1.5.
    uint8_t frac;
};

// Bytes of one attribute's data, as the pipe reads them.
size_t DataSize(const Attribute& a)
{
    // Attributes before the position are matrix indices, one byte each whatever count and type the
    // table gives.
    if (a.attr < GX_VA_POS)
        return 1;
    // Must come before the component sizes below, as a colour's type names a packed layout, not a
    // number type. The last case, 4 bytes, covers GX_RGBX8 and GX_RGBA8.
    if (a.attr == GX_VA_CLR0 || a.attr == GX_VA_CLR1)
        return a.type == GX_RGB565 || a.type == GX_RGBA4 ? 2 : a.type == GX_RGB8 || a.type == GX_RGBA6 ? 3 : 4;
    const size_t component = a.type == GX_U8 || a.type == GX_S8 ? 1 : a.type == GX_U16 || a.type == GX_S16 ? 2 : 4;
    // Three signed 16-bit position components take 2 * 3 = 6 bytes; a normal with its two tangents
    // in signed bytes takes 1 * 9 = 9.
    const size_t components = a.attr == GX_VA_POS   ? (a.count == GX_POS_XY ? 2 : 3)
                              : a.attr == GX_VA_NRM ? (a.count == GX_NRM_XYZ ? 3 : 9)
                                                    : (a.count == GX_TEX_S ? 1 : 2);
    return component * components;
}

struct Format
{
    const char* name;
    // Must stand in the order the pipe reads a vertex: matrix indices, position, normal, colours,
    // coordinates. SetFormatAndAppend writes the bytes in this order, and nothing in them says
    // which attribute they belong to.
    std::vector<Attribute> attributes;
};

// Formats over every kind of attribute: direct and indexed (8 and 16 bits),
// each component type and count, normals (one and three of them), each
// colour layout and several coordinates.
const std::vector<Format>& Formats()
{
    // Count and type are fillers for the matrix index entries: DataSize answers 1 without looking
    // at them, and no vertex format is set for them.
    static const std::vector<Format> formats = {
        {"floats direct",
         {{GX_VA_POS, GX_DIRECT, GX_POS_XYZ, GX_F32, 0},
          {GX_VA_NRM, GX_DIRECT, GX_NRM_XYZ, GX_F32, 0},
          {GX_VA_CLR0, GX_DIRECT, GX_CLR_RGBA, GX_RGBA8, 0},
          {GX_VA_TEX0, GX_DIRECT, GX_TEX_ST, GX_F32, 0}}},
        {"16-bit direct with fractions",
         {{GX_VA_PNMTXIDX, GX_DIRECT, GX_POS_XYZ, GX_U8, 0},
          {GX_VA_POS, GX_DIRECT, GX_POS_XYZ, GX_S16, 5},
          {GX_VA_NRM, GX_DIRECT, GX_NRM_XYZ, GX_S16, 0},
          {GX_VA_CLR0, GX_DIRECT, GX_CLR_RGB, GX_RGB565, 0},
          {GX_VA_TEX0, GX_DIRECT, GX_TEX_ST, GX_S16, 8},
          {Tex(1), GX_DIRECT, GX_TEX_S, GX_U16, 3}}},
        {"8-bit direct, two colours, matrix indices",
         {{GX_VA_PNMTXIDX, GX_DIRECT, GX_POS_XYZ, GX_U8, 0},
          {GX_VA_TEX0MTXIDX, GX_DIRECT, GX_POS_XYZ, GX_U8, 0},
          {GX_VA_POS, GX_DIRECT, GX_POS_XY, GX_S8, 2},
          {GX_VA_NRM, GX_DIRECT, GX_NRM_XYZ, GX_S8, 0},
          {GX_VA_CLR0, GX_DIRECT, GX_CLR_RGBA, GX_RGBA4, 0},
          {GX_VA_CLR1, GX_DIRECT, GX_CLR_RGBA, GX_RGBA6, 0},
          {GX_VA_TEX0, GX_DIRECT, GX_TEX_ST, GX_U8, 7}}},
        {"8-bit indices",
         {{GX_VA_POS, GX_INDEX8, GX_POS_XYZ, GX_U8, 1},
          {GX_VA_NRM, GX_INDEX8, GX_NRM_NBT, GX_S8, 0},
          {GX_VA_CLR0, GX_INDEX8, GX_CLR_RGB, GX_RGB8, 0},
          {GX_VA_TEX0, GX_INDEX8, GX_TEX_ST, GX_U16, 4},
          {Tex(1), GX_INDEX8, GX_TEX_S, GX_S8, 0},
          {Tex(2), GX_INDEX8, GX_TEX_ST, GX_F32, 0}}},
        {"16-bit indices",
         {{GX_VA_POS, GX_INDEX16, GX_POS_XYZ, GX_F32, 0},
          {GX_VA_NRM, GX_INDEX16, GX_NRM_NBT, GX_S16, 0},
          {GX_VA_CLR0, GX_INDEX16, GX_CLR_RGB, GX_RGBX8, 0},
          {GX_VA_CLR1, GX_INDEX16, GX_CLR_RGBA, GX_RGBA8, 0},
          {Tex(3), GX_INDEX16, GX_TEX_ST, GX_S16, 12},
          {Tex(7), GX_INDEX16, GX_TEX_ST, GX_U8, 0}}},
        {"indices and direct data mixed",
         {{GX_VA_PNMTXIDX, GX_DIRECT, GX_POS_XYZ, GX_U8, 0},
          {GX_VA_POS, GX_INDEX16, GX_POS_XY, GX_U16, 9},
          {GX_VA_NRM, GX_DIRECT, GX_NRM_XYZ, GX_F32, 0},
          {GX_VA_CLR0, GX_INDEX8, GX_CLR_RGBA, GX_RGBA6, 0},
          {GX_VA_CLR1, GX_DIRECT, GX_CLR_RGB, GX_RGB565, 0},
          {GX_VA_TEX0, GX_DIRECT, GX_TEX_S, GX_F32, 0},
          {Tex(4), GX_INDEX8, GX_TEX_ST, GX_S8, 6},
          {Tex(5), GX_INDEX16, GX_TEX_ST, GX_U16, 15}}},
    };
    return formats;
}

// The format's description and layout set in slot `slot`, its arrays filled
// with random bytes (kept in `arrays`), and one primitive of `count`
// vertices in it appended to `list`.
void SetFormatAndAppend(const Format& format, GXVtxFmt slot, uint16_t count, uint32_t& seed,
                        std::vector<std::vector<uint8_t>>& arrays, std::vector<uint8_t>& list, GXPrimitive type)
{
    // Below 256, so an index fits in 8 bits too. Tests below divide an array's size by this same
    // 40 to get its stride back, so the two must change together.
    constexpr uint32_t kElements = 40;
    // Without this, attributes of the format set before would stay in the description and shift
    // every byte read after them.
    GXClearVtxDesc();
    for (const Attribute& a : format.attributes)
    {
        GXSetVtxDesc(a.attr, a.desc);
        // Matrix indices have a description but no layout to set.
        if (a.attr >= GX_VA_POS)
            GXSetVtxAttrFmt(slot, a.attr, a.count, a.type, a.frac);
        if (a.desc == GX_INDEX8 || a.desc == GX_INDEX16)
        {
            // Signed 16-bit positions have 6 bytes of data and so a stride of 7, giving an array
            // of 280 bytes. A decoder that took the data size for the stride would read wrong
            // elements.
            const uint8_t stride = static_cast<uint8_t>(DataSize(a) + 1); // a spare byte between elements
            // GX is given the address of this inner buffer, so `arrays` must outlive the decoding.
            // If `arrays` grows, the inner vectors move but their buffers stay put, and addresses
            // set earlier still hold. References to the inner vectors would not.
            std::vector<uint8_t>& array = arrays.emplace_back(kElements * stride);
            for (uint8_t& byte : array)
                byte = static_cast<uint8_t>(Next(seed));
            GXSetArray(a.attr, array.data(), stride, static_cast<uint32_t>(array.size()));
        }
    }
    // The command byte carries the primitive type in its upper bits and the format slot in its low
    // three: triangles, 0x90, in slot 1 give 0x91. The 16-bit vertex count follows, so vertex data
    // starts 3 bytes after the command.
    list.push_back(static_cast<uint8_t>(static_cast<uint8_t>(type) | slot));
    PutU16(list, count);
    for (uint16_t v = 0; v < count; ++v)
        for (const Attribute& a : format.attributes)
        {
            // Direct data is any random bytes, while indices are reduced below the element count
            // so that a list as built here causes no fault.
            if (a.desc == GX_DIRECT)
                for (size_t i = 0; i < DataSize(a); ++i)
                    list.push_back(static_cast<uint8_t>(Next(seed)));
            else if (a.desc == GX_INDEX8)
                list.push_back(static_cast<uint8_t>(Next(seed) % kElements));
            else
                PutU16(list, Next(seed) % kElements);
        }
}

// The same list is decoded twice under the same state, first with the vertex programs off, then
// on. Slots 0 and 5 are both tried because the slot comes from the command byte, and a layout
// taken from the wrong slot would go unseen with slot 0 alone.
TEST_F(GXVertexTest, EachFormatsStepsDecodeAsTheGeneralDecoderDoes)
{
    uint32_t seed = 7;
    for (const Format& format : Formats())
        for (GXVtxFmt slot : {GX_VTXFMT0, Slot(5)})
        {
            std::vector<std::vector<uint8_t>> arrays;
            arrays.reserve(16);
            // Puts the primitive's command at offset 1, its count at 2 and 3, and its first vertex
            // at 4.
            std::vector<uint8_t> list = {0x00}; // a no-op first
            SetFormatAndAppend(format, slot, 17, seed, arrays, list, GX_TRIANGLESTRIP);
            // Vertex data of the first primitive runs from offset 4 to here in 17 equal parts. For
            // the all-float format a vertex is 12 + 12 + 4 + 8 = 36 bytes, so this is 4 + 17 * 36
            // = 616.
            const size_t second = list.size();
            // A second primitive in the same slot, and one of a single vertex.
            list.push_back(static_cast<uint8_t>(static_cast<uint8_t>(GX_POINTS) | slot));
            PutU16(list, 1);
            list.insert(list.end(), list.begin() + 4, list.begin() + 4 + static_cast<long>((second - 4) / 17));
            GXHostSetVertexPrograms(false);
            const GXPrimitiveRecords general = GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()));
            GXHostSetVertexPrograms(true);
            const GXPrimitiveRecords stepped = GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()));
            // Two empty results would also agree, so the general decoder's answer is checked for
            // its shape before the comparison.
            ASSERT_EQ(general.size(), 2u) << format.name;
            ASSERT_EQ(general[0].vertices.size(), 17u) << format.name;
            ExpectSameRecords(stepped, general, std::string(format.name) + ", slot " + std::to_string(slot));
            EXPECT_EQ(GXHostGetErrorCount(), 0u) << format.name;
        }
}

TEST_F(GXVertexTest, TwoFormatSlotsInOneListEachDecodeByTheirOwnLayout)
{
    // Slot 1 reads positions as bytes, slot 2 as floats, under one description.
    uint32_t seed = 3;
    std::vector<std::vector<uint8_t>> arrays;
    arrays.reserve(16);
    std::vector<uint8_t> list;
    Format bytes{"bytes", {{GX_VA_POS, GX_DIRECT, GX_POS_XYZ, GX_S8, 3}, {GX_VA_CLR0, GX_INDEX8, GX_CLR_RGBA, GX_RGBA8, 0}}};
    Format floats{"floats", {{GX_VA_POS, GX_DIRECT, GX_POS_XY, GX_F32, 0}, {GX_VA_CLR0, GX_INDEX8, GX_CLR_RGBA, GX_RGBA8, 0}}};
    // Both calls set the same description, so the one in force at decoding, the second, suits both
    // primitives. The colour array is also the second call's for both; the first primitive's
    // indices stay in range, as the arrays are the same size.
    SetFormatAndAppend(floats, Slot(2), 4, seed, arrays, list, GX_QUADS);
    SetFormatAndAppend(bytes, GX_VTXFMT1, 3, seed, arrays, list, GX_TRIANGLES);
    for (bool programs : {false, true})
    {
        GXHostSetVertexPrograms(programs);
        const GXPrimitiveRecords records = GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()));
        ASSERT_EQ(records.size(), 2u) << programs;
        EXPECT_EQ(records[0].vertices.size(), 4u);
        EXPECT_EQ(records[1].vertices.size(), 3u);
        // The first byte of the second primitive's first position, over 2^3.
        EXPECT_EQ(records[1].vertices[0].position[0], static_cast<int8_t>(list[4 * 9 + 3 + 3]) / 8.0f) << programs;
    }
    EXPECT_EQ(GXHostGetErrorCount(), 0u);
}

// Besides agreeing on good data, both decoders must count the same faults and carry on from the
// same place after one.
TEST_F(GXVertexTest, FaultsAreReportedAndSkippedAlikeByTheStepsAndTheGeneralDecoder)
{
    const Format format{"indexed", {{GX_VA_POS, GX_INDEX16, GX_POS_XYZ, GX_F32, 0}}};
    uint32_t seed = 11;
    std::vector<std::vector<uint8_t>> arrays;
    std::vector<uint8_t> list;
    SetFormatAndAppend(format, GX_VTXFMT0, 3, seed, arrays, list, GX_TRIANGLES);
    // After the 3 header bytes and the first vertex's 2-byte index, offset 5 is the high byte of
    // the second index. It becomes at least 0x4000, or 16384, against 40 elements.
    list[3 + 2] = 0x40; // the second vertex's index far past the array
    SetFormatAndAppend(format, GX_VTXFMT0, 3, seed, arrays, list, GX_TRIANGLES);
    list.push_back(0x61); // an unknown command ends the list
    for (bool programs : {false, true})
    {
        GXHostSetVertexPrograms(programs);
        // The counter runs on through both passes, so each pass is measured from its own start.
        const uint32_t before = GXHostGetErrorCount();
        const GXPrimitiveRecords records = GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()));
        EXPECT_EQ(GXHostGetErrorCount() - before, 2u) << "one report for the primitive, one for the command";
        ASSERT_EQ(records.size(), 1u) << "the faulty primitive skipped, the next one kept";
    }
}

// Lists sent again: each one's records must be those its inputs decode to
// now, whatever was kept from before.
TEST_F(GXVertexTest, AListSentAgainIsDecodedAnewWhenItsBytesFormatOrArraysChange)
{
    uint32_t seed = 5;
    std::vector<std::vector<uint8_t>> arrays;
    arrays.reserve(16);
    std::vector<uint8_t> list;
    const Format format{"mixed",
                        {{GX_VA_POS, GX_INDEX16, GX_POS_XYZ, GX_S16, 4},
                         {GX_VA_CLR0, GX_INDEX8, GX_CLR_RGBA, GX_RGBA8, 0},
                         {GX_VA_TEX0, GX_DIRECT, GX_TEX_ST, GX_U8, 2}}};
    SetFormatAndAppend(format, GX_VTXFMT0, 12, seed, arrays, list, GX_TRIANGLES);
    // Arrays are kept in the order of the indexed attributes, so 0 is the position's and 1 the
    // colour's. The references hold because nothing more is appended to `arrays` in this test.
    std::vector<uint8_t>& positions = arrays[0];
    std::vector<uint8_t>& colours = arrays[1];
    // Taken before the padding, so that the later change hits a real coordinate byte and not a
    // no-op.
    const size_t lastData = list.size() - 1;
    // A vertex is 2 + 1 + 2 = 5 bytes, so the list is 3 + 12 * 5 = 63 bytes and is padded to 64.
    list.resize((list.size() + 31) / 32 * 32, 0); // no-ops to a whole number of 32 bytes
    // The records and faults of a send are those of decoding the list now.
    const auto check = [&](const std::string& what, bool faulty = false)
    {
        // The send and the direct decode run back to back on the same state. With 5 errors before,
        // 6 after the send and 7 after the decode, the send had 1 fault and the decode 7 - 5 - 1 =
        // 1, as required.
        const uint32_t before = GXHostGetErrorCount();
        GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
        const uint32_t sentFaults = GXHostGetErrorCount() - before;
        // Taken after each send, so the comparison sees this send's records and not those of
        // earlier checks.
        const GXPrimitiveRecords sent = GXHostTakePrimitives();
        const GXPrimitiveRecords now = GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()));
        EXPECT_EQ(sentFaults, GXHostGetErrorCount() - before - sentFaults) << what;
        // States outright whether faults are expected. Otherwise a step meant to be good could
        // fail in both decodes and still pass as equal.
        EXPECT_EQ(sentFaults != 0, faulty) << what;
        ExpectSameRecords(sent, now, what);
    };
    check("first");
    // Nothing has changed since the first send, so this is the case in which kept records may be
    // used again.
    check("the same again");
    // Bytes of the elements the first vertex reads (a position's second
    // byte, a colour's third).
    const size_t positionAt = (list[3] << 8 | list[4]) * (positions.size() / 40) + 1;
    // The colour index follows the 3 header bytes and the 2-byte position index, at offset 5. The
    // stride is 200 / 40 = 5, so an index of 10 gives byte 10 * 5 + 2 = 52. Both bytes picked
    // belong to elements the first vertex reads, so changing them must change its records.
    const size_t colourAt = list[5] * (colours.size() / 40) + 2;
    // Flipping a bit is certain to change the byte; a new random value could equal the old one.
    positions[positionAt] ^= 0x10;
    check("a position byte changed in place");
    colours[colourAt] ^= 0x01;
    check("a colour byte changed in place");
    // The low byte of the index. Flipping its lowest bit swaps neighbours such as 38 and 39, so an
    // index below 40 stays below 40 and no fault arises.
    list[3 + 1] ^= 0x01; // the first vertex's position index
    check("a list byte changed");
    list[lastData] ^= 0x04; // the last coordinate byte
    check("the last list byte changed");
    // From here the bytes stay as they are and only their reading changes: positions are divided
    // by 64 instead of 16.
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 6);
    check("the format's fraction changed");
    // Both types take one byte, so the vertex layout does not move. A coordinate byte of 0xF0 goes
    // from 240 / 4 = 60 to -16 / 4 = -4.
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S8, 2);
    check("a component type changed");
    // A vertex grows from 5 to 6 bytes, so 12 of them need 3 + 72 = 75 bytes where the list has
    // 64.
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
    check("the description changed", true); // the list now reads past its end

    // The same contents elsewhere, then other contents where they were.
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    // Equal bytes at another address must give the same records; the rewrite below then changes
    // the contents while the address stays.
    std::vector<uint8_t> moved = positions;
    GXSetArray(GX_VA_POS, moved.data(), static_cast<uint8_t>(positions.size() / 40), static_cast<uint32_t>(moved.size()));
    check("the array moved");
    for (uint8_t& byte : moved)
        byte = static_cast<uint8_t>(Next(seed));
    check("the array rewritten whole");
    // A stride of 6 instead of 7 keeps every index in range, since element 39 ends at 39 * 6 + 6 =
    // 240 of 280 bytes. The elements read are different ones all the same.
    GXSetArray(GX_VA_POS, moved.data(), static_cast<uint8_t>(positions.size() / 40 - 1),
               static_cast<uint32_t>(moved.size()));
    check("the stride changed");
    // So short that an index falls outside: reported at every call.
    GXSetArray(GX_VA_POS, moved.data(), static_cast<uint8_t>(positions.size() / 40), 8);
    check("the array shortened", true);
    // Nothing changes between these two calls: a fault already reported must be counted again at
    // the next send.
    check("the array still short", true);
    GXSetArray(GX_VA_POS, positions.data(), static_cast<uint8_t>(positions.size() / 40),
               static_cast<uint32_t>(positions.size()));
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_U8, 2);
    check("everything as it was but the bytes changed above");
}

// A figure's skinned arrays are rewritten in place each frame: a list sent
// again takes their new elements, every indexed attribute of every format,
// alone or together, and the elements as they were when written back.
TEST_F(GXVertexTest, AListWhoseArraysAreRewrittenInPlaceTakesTheirElementsAsTheyAreNow)
{
    uint32_t seed = 21;
    for (const Format& format : Formats())
    {
        std::vector<std::vector<uint8_t>> arrays;
        arrays.reserve(16);
        std::vector<uint8_t> list;
        // Slot 5, whose layout is not slot 0's: each primitive's own is read.
        SetFormatAndAppend(format, Slot(5), 9, seed, arrays, list, GX_TRIANGLESTRIP);
        SetFormatAndAppend(format, Slot(5), 4, seed, arrays, list, GX_QUADS);
        // Formats with direct data throughout have no array to rewrite.
        if (arrays.empty())
            continue;
        list.resize((list.size() + 31) / 32 * 32, 0); // no-ops to a whole number of 32 bytes
        // Gives slot 0 float positions of 12 bytes. The format with 8-bit indices has 3-byte
        // positions in slot 5, so an element size taken from slot 0 would show.
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        const auto check = [&](const std::string& what)
        {
            GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
            const GXPrimitiveRecords sent = GXHostTakePrimitives();
            const GXPrimitiveRecords now = GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()));
            ExpectSameRecords(sent, now, std::string(format.name) + ": " + what);
        };
        check("first");
        // A copy of the contents only. GX goes on reading the buffers in `arrays`, which are
        // changed in place below.
        const std::vector<std::vector<uint8_t>> first = arrays;
        // The second primitive's arrays are the first's set again: both read
        // the arrays SetFormatAndAppend set last.
        const size_t count = arrays.size() / 2;
        for (size_t a = count; a < arrays.size(); ++a)
        {
            for (uint8_t& byte : arrays[a])
                byte = static_cast<uint8_t>(Next(seed));
            check("array " + std::to_string(a - count) + " rewritten");
        }
        // Half of 40 strides is the first byte of element 20, never a spare byte. Whether a vertex
        // uses that element depends on the random indices; the sent records must match a new
        // decode either way.
        arrays[arrays.size() - 1][arrays.back().size() / 2] ^= 0x20;
        check("one byte of the last array");
        // Sizes are equal, so each assignment copies into the buffer GX already points at.
        // Swapping or moving the vectors instead would leave GX with the address of other
        // contents.
        for (size_t a = count; a < arrays.size(); ++a)
            arrays[a] = first[a];
        check("every array as it was first");
        check("and again");
    }
    EXPECT_EQ(GXHostGetErrorCount(), 0u);
}

// An immediate primitive's bytes sent again take the records they were
// decoded to only while the format reads them alike.
TEST_F(GXVertexTest, AnImmediatePrimitiveSentAgainIsDecodedAsItsBytesAndFormatReadNow)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    // Slot 3 reads the same bytes with signed coordinates.
    for (GXVtxFmt slot : {Slot(2), Slot(3)})
    {
        // Position and colour are alike in both slots, so only the coordinates tell them apart.
        GXSetVtxAttrFmt(slot, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(slot, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    }
    GXSetVtxAttrFmt(Slot(3), GX_VA_TEX0, GX_TEX_ST, GX_S8, 0);
    struct Send
    {
        const char* what;
        GXVtxFmt slot;
        uint8_t coordFrac; // slot 2's
        uint32_t colour;   // the third vertex's
    };
    // Later rows go back to earlier bytes and settings, so records kept from an older send could
    // be mistaken for the right ones. The second coordinate byte, 0xC1, shows the difference: 193
    // / 16 = 12.0625 with fraction 4, 193 / 128 = 1.5078125 with fraction 7, and -63 in slot 3.
    const Send sends[] = {
        {"first", Slot(2), 4, 0x10203040},
        {"the same again", Slot(2), 4, 0x10203040},
        {"the coordinates' fraction changed", Slot(2), 7, 0x10203040},
        {"a colour changed", Slot(2), 7, 0x10203041},
        {"the first fraction and colour again", Slot(2), 4, 0x10203040},
        {"the same bytes in another slot", Slot(3), 4, 0x10203040},
        {"back in the first slot", Slot(2), 4, 0x10203040},
    };
    for (const Send& send : sends)
    {
        // Set before GXBegin and for slot 2 even when slot 3 is sent, whose own coordinate layout
        // stays untouched.
        GXSetVtxAttrFmt(Slot(2), GX_VA_TEX0, GX_TEX_ST, GX_U8, send.coordFrac);
        // The bytes sent, as a list holding them.
        std::vector<uint8_t> list = {static_cast<uint8_t>(static_cast<uint8_t>(GX_TRIANGLES) | send.slot), 0, 3};
        // Appends the low `bytes` bytes of the value, highest first: 0x10203040 in 4 bytes gives
        // 10 20 30 40.
        const auto put = [&list](uint32_t value, int bytes)
        {
            for (int k = bytes - 1; k >= 0; --k)
                list.push_back(static_cast<uint8_t>(value >> (8 * k)));
        };
        GXBegin(GX_TRIANGLES, send.slot, 3);
        for (int v = 0; v < 3; ++v)
        {
            const float p[3] = {-30.5f + 9.75f * static_cast<float>(v), 4.0f * static_cast<float>(v), -7.0f};
            const uint32_t colour = v == 2 ? send.colour : 0xA0B0C0D0u + static_cast<uint32_t>(v);
            // The second byte has its top bit set, so signed and unsigned readings differ. The
            // first, 3, 63 or 123, reads alike in both.
            const uint8_t st[2] = {static_cast<uint8_t>(60 * v + 3), 0xC1};
            // The calls must follow the order of the description, and the bytes put in `list`
            // below must follow the same order.
            GXPosition3f32(p[0], p[1], p[2]);
            GXColor1u32(colour);
            GXTexCoord2u8(st[0], st[1]);
            for (float f : p)
            {
                uint32_t bits;
                // Copies the float's bits, which a conversion to an integer would not keep.
                std::memcpy(&bits, &f, 4);
                put(bits, 4);
            }
            put(colour, 4);
            put(st[0], 1), put(st[1], 1);
        }
        GXEnd();
        const GXPrimitiveRecords sent = GXHostTakePrimitives();
        ASSERT_EQ(sent.size(), 1u) << send.what;
        EXPECT_TRUE(sent[0].immediate) << send.what;
        ExpectSameRecords(sent, GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size())), send.what);
    }
    EXPECT_EQ(GXHostGetErrorCount(), 0u);
}

// Reusing kept records must not be visible from outside: a repeated send still adds its primitives
// to the count and to the log.
TEST_F(GXVertexTest, AListKeptFromBeforeIsLoggedAndCountedAtEverySend)
{
    uint32_t seed = 9;
    std::vector<std::vector<uint8_t>> arrays;
    std::vector<uint8_t> list;
    const Format format{"positions", {{GX_VA_POS, GX_INDEX8, GX_POS_XYZ, GX_F32, 0}}};
    SetFormatAndAppend(format, GX_VTXFMT0, 6, seed, arrays, list, GX_TRIANGLES);
    SetFormatAndAppend(format, GX_VTXFMT0, 4, seed, arrays, list, GX_QUADS);
    const uint64_t before = GXHostGetPrimitiveCount();
    for (int i = 0; i < 3; ++i)
        GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    // Two primitives a list and three sends.
    EXPECT_EQ(GXHostGetPrimitiveCount() - before, 6u);
    const GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 6u);
    // Entries 0 and 1 are the first send's triangles and quads. Entries 2 and 4 must match 0, and
    // entries 3 and 5 must match 1.
    for (size_t i = 2; i < log.size(); ++i)
        ExpectSameRecords({log[i]}, {log[i % 2]}, "send " + std::to_string(i / 2));
}

TEST_F(GXVertexTest, EachDrawsAlphaCompareIsItsOwnThoughTheVerdictsAreKeptFromDrawToDraw)
{
    // A map times the vertex colour, compared by alpha: drawn by spans (whose
    // verdicts per alpha are kept while the compare's settings stay) and the
    // general way, after each change of one setting. Both frames must match.
    std::vector<uint8_t> rgba(16 * 8 * 4);
    uint32_t seed = 17;
    for (uint8_t& byte : rgba)
        byte = static_cast<uint8_t>(Next(seed));
    std::vector<uint8_t> texels(GXGetTexBufferSize(16, 8, GX_TF_RGBA8, 0, 0));
    ASSERT_TRUE(GXHostEncodeTexture(rgba.data(), 16, 8, GX_TF_RGBA8, texels.data(), static_cast<uint32_t>(texels.size())));
    GXHostRegisterMemory(texels.data(), static_cast<uint32_t>(texels.size()));
    GXTexObj map;
    GXInitTexObj(&map, texels.data(), 16, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, 0);
    GXInitTexObjLOD(&map, GX_LINEAR, GX_LINEAR, 0, 0, 0, 0, 1, GX_ANISO_1);
    GXLoadTexObj(&map, GX_TEXMAP0);
    // Positions are in pixels: x = 100 gives 200 / 640 - 1 = -0.6875, which the viewport puts back
    // at (1 - 0.6875) * 320 = 100. A z of -1 lands at -0.5, between near and far.
    const float ortho[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, -0.5f, -1}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    GXSetCullMode(GX_CULL_NONE);
    // With no depth test and no blending, the alpha compare alone decides whether a pixel of the
    // quad replaces the black fill.
    GXSetZMode(0, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_NONE, 1, 0, GX_LO_CLEAR);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, 0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // A stage gives d + a * (1 - c) + b * c; with a and d zero that leaves texture times vertex
    // colour. The alpha inputs are arranged the same way, so alpha varies over the quad for the
    // compare to act on.
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevColorOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetTevAlphaOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    // Draws the quad on a newly filled black frame and returns the red, green and blue of the 160
    // by 80 pixels it covers. The fill keeps pixels that passed in an earlier frame from showing
    // through where this one rejects them.
    const auto frame = [&]
    {
        GXHostFillEfb(GXColor{0, 0, 0, 255}, 0xFFFFFF);
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const uint32_t colours[4] = {0xFFFFFFFF, 0xF0C0A0E0, 0x80FF40C0, 0xFFFFFF90};
        for (int i = 0; i < 4; ++i)
        {
            GXPosition3f32(100 + 160 * corners[i][0], 100 + 80 * corners[i][1], -1);
            GXColor1u32(colours[i]);
            GXTexCoord2f32(corners[i][0], corners[i][1]);
        }
        GXEnd();
        std::vector<uint8_t> pixels;
        for (uint32_t y = 100; y < 180; ++y)
            for (uint32_t x = 100; x < 260; ++x)
            {
                GXColor c{};
                GXHostReadEfb(x, y, &c, nullptr);
                pixels.insert(pixels.end(), {c.r, c.g, c.b});
            }
        return pixels;
    };
    struct Setting
    {
        GXCompare comp0;
        uint8_t ref0;
        GXAlphaOp op;
        GXCompare comp1;
        uint8_t ref1;
    };
    // Each setting changes one field of the one before.
    const Setting settings[] = {
        {GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0}, {GX_GREATER, 160, GX_AOP_AND, GX_ALWAYS, 0},
        {GX_LEQUAL, 160, GX_AOP_AND, GX_ALWAYS, 0},  {GX_LEQUAL, 160, GX_AOP_AND, GX_NEVER, 0},
        {GX_LEQUAL, 160, GX_AOP_OR, GX_NEVER, 0},    {GX_LEQUAL, 160, GX_AOP_OR, GX_GREATER, 0},
        {GX_LEQUAL, 160, GX_AOP_OR, GX_GREATER, 220}, {GX_ALWAYS, 160, GX_AOP_OR, GX_GREATER, 220},
    };
    size_t kept = 0;
    for (const Setting& setting : settings)
    {
        // In the fourth row NEVER joined by AND passes nothing. In the sixth every alpha passes,
        // being above 0 or at most 160. In the seventh an alpha of 200 fails, being neither at
        // most 160 nor above 220. Verdicts kept from the row before would therefore be wrong.
        GXSetAlphaCompare(setting.comp0, setting.ref0, setting.op, setting.comp1, setting.ref1);
        GXHostSetModulateSpans(true);
        const std::vector<uint8_t> spans = frame();
        GXHostSetModulateSpans(false);
        const std::vector<uint8_t> general = frame();
        const std::string name = std::to_string(setting.comp0) + " " + std::to_string(setting.ref0) + " op " +
                                 std::to_string(setting.op) + " " + std::to_string(setting.comp1) + " " +
                                 std::to_string(setting.ref1);
        // Compared as one truth value, so a mismatch does not print thousands of bytes.
        EXPECT_TRUE(spans == general) << name;
        // Counts pixels that are not black, three bytes to a pixel, over all the settings.
        for (size_t i = 0; i < spans.size(); i += 3)
            kept += spans[i] || spans[i + 1] || spans[i + 2];
    }
    // TearDown does not set this switch, so the test puts it back itself.
    GXHostSetModulateSpans(true);
    // Guards against two blank frames passing as equal.
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, std::size(settings) * 160u * 80u) << "some pixels fail their compare";
    // Done while `texels` still exists; its memory is freed when the test returns.
    GXHostUnregisterMemory(texels.data());
}

// A scene through every kind of primitive, lit by two channels with
// several lights, two matrices picked per vertex, generated coordinates and
// a triangle through the near plane.
void DrawScene()
{
    const float a[3][4] = {{0.9f, 0.1f, 0.2f, 0.3f}, {-0.1f, 0.95f, 0.05f, -0.2f}, {0.15f, -0.05f, 1.1f, -0.4f}};
    const float b[3][4] = {{1.2f, 0.0f, 0.3f, -1.1f}, {0.2f, 0.8f, 0.0f, 0.6f}, {-0.3f, 0.1f, 0.9f, 0.2f}};
    GXLoadPosMtxImm(a, GX_PNMTX0);
    GXLoadNrmMtxImm(a, GX_PNMTX0);
    GXLoadPosMtxImm(b, kMatrix3);
    GXLoadNrmMtxImm(b, kMatrix3);
    GXSetCurrentMtx(GX_PNMTX0);
    const float cot = 1.0f / std::tan(0.6f);
    // A point's w is -z and its clip z is -0.01z - 1.01. The near plane, where clip z equals -w,
    // is thus at z = -1, and the far plane, where clip z is 0, at z = -101.
    const float projection[4][4] = {{cot * 0.75f, 0, 0.01f, 0}, {0, cot, 0, 0}, {0, 0, -0.01f, -1.01f}, {0, 0, -1, 0}};
    GXSetProjection(projection, GX_PERSPECTIVE);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    GXSetCullMode(GX_CULL_BACK);
    GXSetZMode(1, GX_LEQUAL, 1);
    GXLightObj lights[3];
    const GXColor colours[3] = {{200, 120, 60, 255}, {40, 90, 220, 128}, {255, 255, 255, 40}};
    const float positions[3][3] = {{3, 4, 2}, {-5, 1, -1}, {0, -2, 6}};
    for (int i = 0; i < 3; ++i)
    {
        GXInitLightColor(&lights[i], colours[i]);
        GXInitLightPos(&lights[i], positions[i][0], positions[i][1], positions[i][2]);
        // Shifting by 2, not 1, picks lights 0, 2 and 4, leaving gaps between them. The masks of
        // the channels below must name these same bits.
        GXLoadLightObjImm(&lights[i], GX_LIGHT0 << (2 * i));
    }
    GXSetNumChans(2);
    // The channels cover clamped, signed and no diffuse factor and one unlit case, with ambient
    // and material colours taken from registers in some and from the vertex in others.
    GXSetChanCtrl(GX_COLOR0, 1, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT0 << 2, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA0, 1, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT0 << 4, GX_DF_SIGN, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1, 1, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT0 << 4, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA1, 0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{30, 20, 10, 60});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{250, 240, 230, 200});
    GXSetChanAmbColor(GX_COLOR1A1, GXColor{5, 50, 5, 5});
    GXSetChanMatColor(GX_COLOR1A1, GXColor{100, 200, 150, 255});
    // The stages add both channels and a coordinate's fraction as colour.
    GXSetNumTexGens(2);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY);
    // The second coordinate comes from the position through a matrix that vertices also use for
    // their positions.
    GXSetTexCoordGen2(static_cast<GXTexCoordID>(1), GX_TG_MTX3x4, GX_TG_POS, kMatrix3, 0, GX_PTIDENTITY);
    GXSetNumTevStages(2);
    GXSetTevOrder(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetTevAlphaOp(0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetTevOrder(1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
    // Halfway between the stage before and the second channel: 200 and 100 give 150. An error in
    // either lit colour therefore reaches the pixels.
    GXSetTevColorIn(1, GX_CC_CPREV, GX_CC_RASC, GX_CC_HALF, GX_CC_ZERO);
    GXSetTevAlphaIn(1, GX_CA_APREV, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO);
    GXSetTevColorOp(1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetTevAlphaOp(1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, 4, 5, GX_LO_CLEAR); // source alpha over

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    // Local and fixed, so each call draws the same scene. The test that compares two runs depends
    // on it.
    uint32_t seed = 21;
    // Steps of 0.001 from -1 to 1: 0 gives -1, 1000 gives 0 and 2000 gives 1.
    const auto unit = [&] { return static_cast<float>(Next(seed) % 2001) / 1000.0f - 1.0f; };
    // C++ leaves the order of evaluating a call's arguments open, so which random number lands in
    // which component may vary with the compiler. Two runs of one build still agree, which is what
    // the comparison needs.
    const auto vertex = [&](float x, float y, float z)
    {
        GXWriteU8(static_cast<uint8_t>(Next(seed) % 2 ? GX_PNMTX0 : kMatrix3));
        GXPosition3f32(x, y, z);
        GXNormal3f32(unit(), unit(), unit());
        // Next returns 24 bits, which the shift makes red, green and blue, leaving the low byte
        // for a fixed alpha of 192.
        GXColor1u32(Next(seed) << 8 | 0xC0);
        GXTexCoord2f32(unit(), unit());
    };
    const GXPrimitive types[] = {GX_TRIANGLES, GX_TRIANGLESTRIP, GX_TRIANGLEFAN, GX_QUADS, GX_LINES, GX_LINESTRIP, GX_POINTS};
    for (int round = 0; round < 2; ++round)
        for (GXPrimitive type : types)
        {
            // Divisible by 2, 3 and 4, so lines, triangles and quads come out whole: 6 lines, 4
            // triangles or 3 quads.
            const uint16_t count = 12;
            GXBegin(type, GX_VTXFMT1, count);
            for (uint16_t i = 0; i < count; ++i)
                vertex(3 * unit(), 2 * unit(), -2.5f - 2 * unit());
            GXEnd();
        }
    // Through the near plane and past the sides.
    GXBegin(GX_TRIANGLES, GX_VTXFMT1, 6);
    // The corner at z = 2 ends up behind the eye under either matrix, while the other two are in
    // front, so the near plane cuts this triangle.
    vertex(-1, -1, -3), vertex(1, -0.5f, 2), vertex(0.5f, 1, -4);
    vertex(-9, 0, -2), vertex(9, 1, -2.5f), vertex(0, 7, -2);
    GXEnd();
    // Shapes some of whose triangles lie wholly past a side or behind the
    // eye, sharing corners with ones in view; and one around the view
    // whose corners lie outside three different planes.
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT1, 8);
    vertex(-0.5f, -0.5f, -3), vertex(-0.5f, 0.5f, -3), vertex(0.5f, -0.5f, -3), vertex(90, 0.5f, -3);
    vertex(90, -0.5f, -3), vertex(95, 1, -3), vertex(0.2f, 0.3f, 4), vertex(0.6f, 0.1f, 5);
    GXEnd();
    GXBegin(GX_TRIANGLEFAN, GX_VTXFMT1, 6);
    vertex(0, 0, -3), vertex(1, 0, -3), vertex(0.5f, 1, 3), vertex(-0.5f, 1, 4), vertex(-1, -0.2f, 3);
    vertex(-1, -1, -3);
    GXEnd();
    GXBegin(GX_TRIANGLES, GX_VTXFMT1, 6);
    vertex(0, 0, 3), vertex(1, 0, 3), vertex(0, 1, 3);
    vertex(-400, -300, -9), vertex(400, -300, -9), vertex(0, 400, -9);
    GXEnd();
    // Corners exactly on each clipping plane and just past it: with an
    // identity matrix and projection a corner's clip coordinates are its
    // position (w 1), the guard band at x and y of -8 and 8, near and far
    // at z of -1 and 0 (and -0).
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, kMatrix6);
    GXLoadNrmMtxImm(identity, kMatrix6);
    const float flat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    GXSetProjection(flat, GX_ORTHOGRAPHIC);
    // The winding of the triangles below changes from corner to corner, and culling would drop
    // some of them before they reach the clipping being tested.
    GXSetCullMode(GX_CULL_NONE);
    const float corners[][3] = {{8, 0.1f, -0.5f},     {-8, 0.2f, -0.5f},    {0.1f, 8, -0.5f},  {0.2f, -8, -0.5f},
                                {0.3f, 0.1f, -1},     {0.1f, 0.3f, 0},      {0.2f, 0.2f, -0.0f}, {8.5f, 0.1f, -0.5f},
                                {-8.5f, 0.2f, -0.5f}, {0.1f, 8.5f, -0.5f},  {0.2f, -8.5f, -0.5f}, {0.3f, 0.1f, -1.25f},
                                {0.1f, 0.3f, 0.25f}};
    // One triangle for each of the 13 corners and one more at the end: 3 * 14 = 42 vertices, which
    // must equal the number sent before GXEnd.
    GXBegin(GX_TRIANGLES, GX_VTXFMT1, static_cast<uint16_t>(3 * (std::size(corners) + 1)));
    const auto exact = [&](float x, float y, float z)
    {
        GXWriteU8(static_cast<uint8_t>(kMatrix6));
        GXPosition3f32(x, y, z);
        GXNormal3f32(unit(), unit(), unit());
        GXColor1u32(Next(seed) << 8 | 0xC0);
        GXTexCoord2f32(unit(), unit());
    };
    // Each tested corner is joined to the same two points well in view, so only that corner
    // touches or crosses a plane.
    for (const auto& c : corners)
        exact(c[0], c[1], c[2]), exact(-0.4f, -0.3f, -0.5f), exact(0.3f, -0.4f, -0.6f);
    // Wholly past the guard band's right side.
    exact(9, 0, -0.5f), exact(10, 1, -0.5f), exact(9, 1, -0.5f);
    GXEnd();
}

// The scene is drawn twice from the same fill, with the vertex stage off and then on. Colour,
// depth and the pixel counters must agree exactly, with no tolerance.
TEST_F(GXVertexTest, TheDrawsVertexStageDrawsThePixelsOfTheGeneralOne)
{
    struct Frame
    {
        std::vector<GXColor> colors;
        std::vector<uint32_t> depths;
        uint32_t counters[5] = {};
    };
    Frame frames[2];
    for (int run = 0; run < 2; ++run)
    {
        GXHostSetVertexStage(run == 1);
        // Depth is filled with its largest value, which later marks pixels nothing was drawn to.
        GXHostFillEfb(GXColor{10, 20, 30, 255}, 0xFFFFFF);
        // The counters add up over draws, so without this the second run would include the first.
        GXClearPixMetric();
        DrawScene();
        GXReadPixMetric(&frames[run].counters[0], &frames[run].counters[1], &frames[run].counters[2],
                        &frames[run].counters[3], &frames[run].counters[4], nullptr);
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x)
            {
                GXColor c{};
                uint32_t z = 0;
                GXHostReadEfb(x, y, &c, &z);
                frames[run].colors.push_back(c);
                frames[run].depths.push_back(z);
            }
    }
    size_t differing = 0, drawn = 0;
    for (size_t i = 0; i < frames[0].colors.size(); ++i)
    {
        const GXColor a = frames[0].colors[i], b = frames[1].colors[i];
        // A pixel counts once however many of its parts differ. The colour's alpha is not
        // compared.
        differing += a.r != b.r || a.g != b.g || a.b != b.b || frames[0].depths[i] != frames[1].depths[i];
        drawn += frames[0].depths[i] != 0xFFFFFF;
    }
    EXPECT_EQ(differing, 0u);
    // Out of 640 * 480 = 307200 pixels. Two empty frames would agree as well, so the scene must be
    // shown to have drawn something.
    EXPECT_GT(drawn, 20000u) << "the scene covers a good part of the frame";
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(frames[0].counters[k], frames[1].counters[k]) << "counter " << k;
    EXPECT_EQ(GXHostGetErrorCount(), 0u);
}

} // namespace
} // namespace front_end
