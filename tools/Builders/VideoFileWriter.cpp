/*
 * Writes video descriptions as big-endian files, parses their text form, and makes seed inputs for
 * videos and subtitles. Parser and writer meet in VideoDesc: ParseVideoText fills one and checks
 * the values as it goes, while WriteVideoFile lays out what it is given unchecked. A file is a
 * fixed header, the track table, a table with the offset and size of each frame, and then the
 * frame data in the same order.
 */
#include "tools/Builders/VideoFileWriter.h"

#include "tools/Builders/BigEndianWriter.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

std::vector<uint8_t> WriteVideoFile(const VideoDesc& video)
{
    constexpr uint32_t headerSize = 32, trackSize = 8, entrySize = 8;
    BigEndianWriter out;
    out.Bytes("ZVID", 4).U16(1).U16(0);
    out.U32(video.width).U32(video.height).U32(static_cast<uint32_t>(video.frames.size()));
    out.U32(video.frameRate).U32(video.frameRateDiv).U32(static_cast<uint32_t>(video.tracks.size()));
    for (const VideoDesc::Track& track : video.tracks)
        out.U32(track.id).F32(track.seconds);
    // Frame offsets count from the start of the file, so the first lies past the header and both
    // tables: two tracks and four frames give 32 + 16 + 32 = 80.
    uint32_t offset = headerSize + static_cast<uint32_t>(video.tracks.size()) * trackSize +
                      static_cast<uint32_t>(video.frames.size()) * entrySize;
    for (const VideoDesc::Frame& frame : video.frames)
    {
        // Must match what the last loop writes: background and rectangle count take 8 bytes, each
        // rectangle four u16 and a colour, so 12. A frame with one rectangle has 20.
        const uint32_t bytes = 8 + 12 * static_cast<uint32_t>(frame.rects.size());
        out.U32(offset).U32(bytes);
        offset += bytes;
    }
    for (const VideoDesc::Frame& frame : video.frames)
    {
        out.U32(frame.background).U32(static_cast<uint32_t>(frame.rects.size()));
        for (const VideoDesc::Rect& r : frame.rects)
            out.U16(r.x).U16(r.y).U16(r.width).U16(r.height).U32(r.rgba);
    }
    return out.Take();
}

namespace
{

// The numbers of a line after its keyword; false when there are not `count`
// of them (`count2`, when given, is a second count allowed).
bool VideoNumbers(std::istringstream& in, std::vector<double>& values, size_t count, size_t count2 = 0)
{
    values.clear();
    std::string word;
    while (in >> word)
    {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // strtod stops at the first character it cannot use, so a leftover such as the x of 12x
        // makes the line bad.
        if (*end)
            return false;
        values.push_back(value);
    }
    return values.size() == count || (count2 && values.size() == count2);
}

// Packs three values starting at index first and adds full alpha: 255 128 0 becomes 0xFF8000FF.
// The caller must have checked the count, as v is read without a bounds test. On failure rgba
// keeps its old value.
bool VideoColor(const std::vector<double>& v, size_t first, uint32_t& rgba)
{
    uint32_t out = 0;
    for (size_t i = first; i < first + 3; ++i)
    {
        if (v[i] < 0 || v[i] > 255)
            return false;
        out = (out << 8) | static_cast<uint32_t>(v[i]);
    }
    rgba = (out << 8) | 0xFF;
    return true;
}

} // namespace

// Parsing goes on after a bad line, so one run can report several mistakes, and out is assigned
// only on success. The errors list must come in empty, because an entry already in it makes the
// result false.
bool ParseVideoText(std::string_view text, const std::string& fileName, VideoDesc& out,
                    std::vector<std::string>& errors)
{
    VideoDesc video;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    bool sized = false, rated = false;
    size_t lastBlock = 0, blockCount = 0;
    auto bad = [&](const std::string& what) { errors.push_back(fileName + ":" + std::to_string(number) + ": " + what); };
    while (std::getline(lines, line))
    {
        ++number;
        // When there is no '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string keyword;
        if (!(in >> keyword))
            continue;
        std::vector<double> v;
        if (keyword == "size")
        {
            if (!VideoNumbers(in, v, 2) || v[0] < 1 || v[1] < 1 || v[0] > 1024 || v[1] > 1024)
                bad("size WIDTH HEIGHT, 1..1024 each");
            else
            {
                video.width = static_cast<uint32_t>(v[0]);
                video.height = static_cast<uint32_t>(v[1]);
                sized = true;
            }
        }
        else if (keyword == "rate")
        {
            if (!VideoNumbers(in, v, 1, 2) || v[0] < 1 || (v.size() == 2 && v[1] < 1))
                bad("rate FRAMES [DIVISOR], at least 1 each");
            else
            {
                video.frameRate = static_cast<uint32_t>(v[0]);
                video.frameRateDiv = v.size() == 2 ? static_cast<uint32_t>(v[1]) : 1;
                rated = true;
            }
        }
        else if (keyword == "track")
        {
            if (!VideoNumbers(in, v, 2) || v[0] < 0 || v[1] < 0)
                bad("track ID SECONDS");
            else
                video.tracks.push_back({static_cast<uint32_t>(v[0]), static_cast<float>(v[1])});
        }
        else if (keyword == "frames")
        {
            uint32_t rgba = 0;
            if (!VideoNumbers(in, v, 4) || v[0] < 1 || v[0] > 100000 || !VideoColor(v, 1, rgba))
                bad("frames COUNT R G B");
            else
            {
                // Later rect lines draw on this block alone, so its start is noted before the
                // insert lengthens the list.
                lastBlock = video.frames.size();
                blockCount = static_cast<size_t>(v[0]);
                VideoDesc::Frame frame;
                frame.background = rgba;
                video.frames.insert(video.frames.end(), blockCount, frame);
            }
        }
        else if (keyword == "rect")
        {
            VideoDesc::Rect rect;
            // Reads the rectangle's size from v, so it may run only once VideoNumbers has accepted
            // the count; the order of the || terms below sees to that. The picture measures 0 by 0
            // until a size line is read, so size has to come before rect.
            const auto inside = [&](double x, double y)
            { return x >= 0 && y >= 0 && x + v[2] <= video.width && y + v[3] <= video.height; };
            if (!VideoNumbers(in, v, 7, 9) || !VideoColor(v, 4, rect.rgba) || v[2] < 0 || v[3] < 0 ||
                !inside(v[0], v[1]) || (v.size() == 9 && !inside(v[7], v[8])))
                bad("rect X Y WIDTH HEIGHT R G B [TO_X TO_Y] inside the picture");
            else if (blockCount == 0)
                bad("rect before any frames line");
            else
            {
                rect.width = static_cast<uint16_t>(v[2]);
                rect.height = static_cast<uint16_t>(v[3]);
                const double toX = v.size() == 9 ? v[7] : v[0], toY = v.size() == 9 ? v[8] : v[1];
                // A block of one frame would otherwise divide 0 by 0; with 1.0 its rectangle stays
                // at the start position.
                const double steps = blockCount > 1 ? static_cast<double>(blockCount - 1) : 1.0;
                for (size_t i = 0; i < blockCount; ++i)
                {
                    const double share = static_cast<double>(i) / steps;
                    // Five frames from x 0 to 10 make 4 steps, and the positions 0, 2.5, 5, 7.5,
                    // 10 round to 0, 3, 5, 8, 10. Testing both ends was enough, as the positions
                    // between lie on a straight line.
                    rect.x = static_cast<uint16_t>(std::lround(v[0] + (toX - v[0]) * share));
                    rect.y = static_cast<uint16_t>(std::lround(v[1] + (toY - v[1]) * share));
                    video.frames[lastBlock + i].rects.push_back(rect);
                }
            }
        }
        else
            bad("unknown statement " + keyword);
    }
    if (!sized || !rated || video.frames.empty())
    {
        number = 0;
        bad("a video needs size, rate and frames");
    }
    if (!errors.empty())
        return false;
    out = std::move(video);
    return true;
}

// The third of the four frames loses its rectangle, so frame sizes differ: 20, 20, 8 and 20 bytes
// at offsets 80, 100, 120 and 128. The tiny file has no tracks and one frame without rectangles:
// 32 + 8 + 8 = 48 bytes.
std::vector<NamedBlob> MakeVideoSeeds()
{
    VideoDesc video;
    video.width = 32;
    video.height = 16;
    video.tracks = {{0, 1.0f}, {1, 1.0f}};
    VideoDesc::Frame frame;
    frame.background = 0x102030FF;
    frame.rects.push_back({2, 2, 8, 4, 0xFF0000FF});
    video.frames.assign(4, frame);
    video.frames[2].rects.clear();
    const std::vector<uint8_t> bytes = WriteVideoFile(video);
    VideoDesc one;
    one.width = one.height = 1;
    one.frames.resize(1);
    const std::vector<uint8_t> tiny = WriteVideoFile(one);
    return {NamedBlob("rects.bik", std::vector<unsigned char>(bytes.begin(), bytes.end())),
            NamedBlob("tiny.bik", std::vector<unsigned char>(tiny.begin(), tiny.end()))};
}

// Lines end in a lone carriage return, once in CR LF, and the last line of open.txt has no ending.
// One or two times stand before the text, with or without a fraction.
std::vector<NamedBlob> MakeSubtitleSeeds()
{
    return {TextBlob("two.txt", "# intro\r1.0;3.5;A\r\n4;6;<b>B</b>\r"),
            TextBlob("open.txt", "1;open\r2;3;shut\r4;last")};
}
