#include "Library/File/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A MemFile over a copy of `text` (the file keeps pointing into `storage`).
struct TextFile
{
    std::string storage;
    MemFile file;
    explicit TextFile(std::string text) : storage(std::move(text))
    {
        file.OpenMemory(reinterpret_cast<unsigned char*>(storage.data()), static_cast<int>(storage.size()), nullptr);
    }
};

std::vector<std::string> Lines(const std::string& text, int size)
{
    TextFile t(text);
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<size_t>(size));
    for (int guard = 0; !t.file.Eof() && guard < 100; ++guard)
    {
        char* line = t.file.GetString(buffer.data(), size);
        EXPECT_NE(memchr(buffer.data(), 0, buffer.size()), nullptr) << "unterminated";
        lines.emplace_back(line);
    }
    return lines;
}

using LineCase = std::tuple<std::string, int, std::vector<std::string>>;

TEST(FileGetString, SplitsLinesAtEachKindOfLineEnd)
{
    const std::vector<LineCase> cases = {
        {"a\r\nb", 256, {"a", "b"}},
        {"a\n\nb", 256, {"a", "", "b"}},
        {"a\n\rb", 256, {"a", "b"}},           // LF CR is one line end too
        {"a\r\rb", 256, {"a", "", "b"}},       // two equal characters end two lines
        {"one\ntwo\n", 256, {"one", "two"}},   // a last line end leaves nothing behind
        {"last line", 256, {"last line"}},     // no line end: terminated
        {"abcdefg\n", 4, {"abc", "def", "g"}}, // longer than the room: cut, terminated
        {"abc\r\nd", 4, {"abc", "d"}},         // exactly the room: its line end is its own
        {"abc\nd", 4, {"abc", "d"}},
        {"abcd", 4, {"abc", "d"}},
    };
    for (const auto& [text, size, expected] : cases)
        EXPECT_EQ(Lines(text, size), expected) << "text: " << text << " size " << size;
}

TEST(FileGetString, LeavesThePositionAtTheNextLine)
{
    TextFile t("a\r\nb");
    char buffer[16];
    EXPECT_STREQ(t.file.GetString(buffer, sizeof(buffer)), "a");
    EXPECT_EQ(t.file.Tell(), 3u);
}

TEST(FileGetString, IgnoresStaleBufferBytesAfterTheRead)
{
    // The line end is the last byte read; what lies behind it in the buffer is old.
    TextFile t("a\r");
    char buffer[8];
    std::memset(buffer, '\n', sizeof(buffer));
    EXPECT_STREQ(t.file.GetString(buffer, sizeof(buffer)), "a");
    EXPECT_EQ(t.file.Tell(), 2u);
}

TEST(FilePrint, WritesTheFormattedTextAndAtMost1022Characters)
{
    std::vector<unsigned char> storage(4096, '.');
    MemFile file;
    file.OpenMemory(storage.data(), static_cast<int>(storage.size()), nullptr);
    EXPECT_EQ(file.Print("%s=%d\n", "key", 42), 7u);
    EXPECT_EQ(std::string(storage.begin(), storage.begin() + 8), "key=42\n.");
    const std::string longText(2000, 'x');
    EXPECT_EQ(file.Print("%s", longText.c_str()), 1022u);
    EXPECT_EQ(storage[7 + 1022], '.');
}

TEST(MemFile, ReadsAndWritesInPlaceWithoutGrowing)
{
    unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MemFile file;
    ASSERT_TRUE(file.OpenMemory(bytes, 10, nullptr));
    unsigned char out[16];
    EXPECT_EQ(file.Read(out, 4), 4u);
    EXPECT_EQ(out[3], 3);
    file.Seek(7, File::SEEK_FROM_START);
    const unsigned char in[5] = {70, 71, 72, 73, 74};
    EXPECT_EQ(file.Write(in, 5), 3u);
    EXPECT_EQ(bytes[9], 72);
    EXPECT_EQ(file.Length(), 10u);
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Read(out, 4), 0u);
    EXPECT_EQ(file.Tell(), 10u);
    EXPECT_FALSE(file.Open("x", "rb"));
}

TEST(MemFile, SeekKeepsThePositionInsideTheFile)
{
    unsigned char bytes[10] = {};
    MemFile file;
    file.OpenMemory(bytes, 10, nullptr);
    struct Case
    {
        unsigned start;
        unsigned offset;
        int mode;
        unsigned expected;
    };
    const Case cases[] = {
        {0, 4, 0, 4},
        {0, 1000, 0, 10},
        {6, 3, 1, 9},
        {6, static_cast<unsigned>(-4), 1, 2},  // a wrapped offset steps back
        {2, static_cast<unsigned>(-5), 1, 0},  // but not before the start
        {0, 3, 2, 7},                          // from the end, counting back
        {0, 30, 2, 0},
        {0, static_cast<unsigned>(-3), 2, 10}, // and not past the end
        {5, 1, 9, 5},                          // unknown modes are ignored
    };
    for (const Case& c : cases)
    {
        file.Seek(c.start, 0);
        file.Seek(c.offset, c.mode);
        EXPECT_EQ(file.Tell(), c.expected) << c.start << " " << int(c.offset) << " mode " << c.mode;
    }
}

TEST(MemFile, CloseFreesTheOwnedBlockAndEmptiesTheFile)
{
    MemFile file;
    unsigned char* block = new unsigned char[64];
    ASSERT_TRUE(file.OpenMemory(block + 32, 16, block));
    EXPECT_TRUE(file.IsValid());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(file.Length(), 0u);
}

TEST(MemFile, ReopeningReleasesTheBlockItOwned)
{
    // The leak checker fails this test if the first block is lost.
    MemFile file;
    unsigned char* first = new unsigned char[8];
    file.OpenMemory(first, 8, first);
    unsigned char* second = new unsigned char[8];
    file.OpenMemory(second, 8, second);
    EXPECT_EQ(file.GetData(), second);
}

} // namespace
