#pragma once
// Writes video files of the video kit stand-in
// (Console/Kits/Video/VideoFileFormat.h) for tests, fuzz seeds and the demo
// disc. The writer writes what it is given, also bad values (rectangles
// outside the picture, zero rates), so that tests can build bad files; the
// kit's reader checks everything.
//
// The text form (`datatool video IN.txt OUT.bik`), one statement a line, '#'
// starts a comment:
//
//   size WIDTH HEIGHT
//   rate FRAMES [DIVISOR]                 frames per DIVISOR seconds (1)
//   track ID SECONDS                      a silent sound track
//   frames COUNT R G B                    COUNT more frames on a background colour (0..255)
//   rect X Y WIDTH HEIGHT R G B [TO_X TO_Y]  a rectangle on the frames of the last `frames`;
//                                         with TO_X TO_Y it moves in even steps from X Y
//                                         on the first of them to TO_X TO_Y on the last
//
// A video needs `size`, `rate` and at least one `frames` line.

#include "tools/Builders/ArchiveSeeds.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VideoDesc
{
    struct Rect
    {
        uint16_t x = 0, y = 0, width = 0, height = 0;
        uint32_t rgba = 0x000000FF;
    };
    struct Frame
    {
        uint32_t background = 0x000000FF; // RGBA
        std::vector<Rect> rects;
    };
    struct Track
    {
        uint32_t id = 0;
        float seconds = 0.0f;
    };
    uint32_t width = 0, height = 0;
    uint32_t frameRate = 30, frameRateDiv = 1;
    std::vector<Track> tracks;
    std::vector<Frame> frames;
};

std::vector<uint8_t> WriteVideoFile(const VideoDesc& video);

// Parses the text form into `out`; false with "<fileName>:<line>: <what is
// wrong>" lines in `errors` when a line is bad or something required is missing.
bool ParseVideoText(std::string_view text, const std::string& fileName, VideoDesc& out,
                    std::vector<std::string>& errors);

// Seed corpora of the video and subtitle fuzz targets.
std::vector<NamedBlob> MakeVideoSeeds();
std::vector<NamedBlob> MakeSubtitleSeeds();
