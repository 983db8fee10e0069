/*
 * Runs ZStream against zlib in both directions: what it writes must read back, and what zlib packs
 * must be readable in pieces. The mode carries the state between calls: opening sets it to reading
 * or writing, a failed call turns it to error, and Close returns it to none, after which the same
 * object can be opened again.
 */
#include "Library/File/ZStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Packs with zlib directly, so the reading tests do not depend on ZStream's own writing. compress2
// replaces the worst-case size with the real one, and the vector is then cut to it.
std::vector<unsigned char> Deflated(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

std::string SampleText()
{
    std::string s;
    for (int i = 0; i < 500; ++i)
        s += "line " + std::to_string(i * 7919 % 1000) + "\n";
    return s;
}

TEST(ZStream, WritesAStreamThatReadsBack)
{
    const std::string text = SampleText();
    std::vector<unsigned char> packed(text.size() + 64);
    ZStream out;
    ASSERT_TRUE(out.OpenWrite(packed.data(), static_cast<unsigned>(packed.size()), 6));
    EXPECT_EQ(out.GetMode(), ZStream::MODE_WRITE);
    EXPECT_EQ(out.Write(text.data(), 1000), 1000u);
    EXPECT_EQ(out.Write(text.data() + 1000, static_cast<unsigned>(text.size() - 1000)), text.size() - 1000);
    // Close has to come before the size is taken, because deflate holds back output until the
    // stream is finished. The total can still be read afterwards.
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(out.GetMode(), ZStream::MODE_NONE);
    packed.resize(out.GetTotalOut());

    std::string back(text.size() + 10, '\0');
    ZStream in;
    ASSERT_TRUE(in.OpenRead(packed.data(), static_cast<unsigned>(packed.size())));
    EXPECT_EQ(in.Read(back.data(), static_cast<unsigned>(back.size())), text.size());
    back.resize(text.size());
    EXPECT_EQ(back, text);
    EXPECT_EQ(in.Read(back.data(), 10), 0u) << "nothing after the end";
    EXPECT_TRUE(in.Close());
}

TEST(ZStream, SecondOpenReadContinuesTheSameStream)
{
    const std::string text = SampleText();
    std::vector<unsigned char> packed = Deflated(text);
    const unsigned half = static_cast<unsigned>(packed.size() / 2);
    std::string back(text.size(), '\0');
    ZStream in;
    ASSERT_TRUE(in.OpenRead(packed.data(), half));
    const unsigned first = in.Read(back.data(), static_cast<unsigned>(back.size()));
    EXPECT_LT(first, text.size());
    // There is no Close in between: opening again while reading only supplies the next input. The
    // first Read had room for the whole text, so it used up the first half and the second piece
    // can start right behind it.
    ASSERT_TRUE(in.OpenRead(packed.data() + half, static_cast<unsigned>(packed.size()) - half));
    EXPECT_EQ(in.GetMode(), ZStream::MODE_READ);
    const unsigned second = in.Read(back.data() + first, static_cast<unsigned>(back.size()) - first);
    EXPECT_EQ(first + second, text.size());
    EXPECT_EQ(back, text);
}

TEST(ZStream, WriteErrorIsKeptAndCloseReleasesTheStream)
{
    // No room for output: deflate cannot progress. The leak checker fails the
    // test if Close leaves zlib's memory behind in MODE_ERROR.
    unsigned char none[1];
    ZStream out;
    ASSERT_TRUE(out.OpenWrite(none, 0, 9));
    EXPECT_EQ(out.Write("abc", 3), 0u);
    EXPECT_EQ(out.GetMode(), ZStream::MODE_ERROR);
    EXPECT_EQ(out.GetLastError(), Z_BUF_ERROR);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(out.GetMode(), ZStream::MODE_NONE);
}

TEST(ZStream, CorruptInputGivesZeroAndAnError)
{
    unsigned char junk[64];
    // The first two bytes are 1 and 38. A zlib header read as a 16-bit number must divide by 31,
    // and 1 * 256 + 38 = 294 does not, so inflate refuses it at once.
    for (unsigned i = 0; i < sizeof(junk); ++i)
        junk[i] = static_cast<unsigned char>(i * 37 + 1);
    char out[64];
    ZStream in;
    ASSERT_TRUE(in.OpenRead(junk, sizeof(junk)));
    EXPECT_EQ(in.Read(out, sizeof(out)), 0u);
    EXPECT_EQ(in.GetMode(), ZStream::MODE_ERROR);
    EXPECT_EQ(in.GetLastError(), Z_DATA_ERROR);
    EXPECT_TRUE(in.Close());
    // The stream can be used again after Close.
    std::vector<unsigned char> packed = Deflated("again");
    ASSERT_TRUE(in.OpenRead(packed.data(), static_cast<unsigned>(packed.size())));
    EXPECT_EQ(in.Read(out, sizeof(out)), 5u);
}

TEST(ZStream, FlushOutsideWritingIsTrueAndZeroCountsDoNothing)
{
    ZStream s;
    // The stream was never opened, and the null pointers are allowed only because the counts are
    // zero.
    EXPECT_TRUE(s.Flush());
    EXPECT_EQ(s.Read(nullptr, 0), 0u);
    EXPECT_EQ(s.Write(nullptr, 0), 0u);
    EXPECT_EQ(s.GetMode(), ZStream::MODE_NONE);
}

} // namespace
