/*
 * Checks ParseVideoText on a good text, on moving rectangles and on bad lines. A text is a list of
 * statements, one per line; a rect line applies to the frames block before it. Each test starts
 * with a fresh VideoDesc and error list.
 */
#include "tools/Builders/VideoFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(VideoText, AVideoFromItsTextForm)
{
    const std::string text = "# a test\nsize 64 36\nrate 30000 1001\ntrack 1 2.5\n"
                             "frames 2 255 0 0\nrect 1 2 3 4 0 255 0   # green\nframes 1 0 0 255\n";
    VideoDesc video;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseVideoText(text, "v.txt", video, errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(video.width, 64u);
    EXPECT_EQ(video.height, 36u);
    EXPECT_EQ(video.frameRate, 30000u);
    EXPECT_EQ(video.frameRateDiv, 1001u);
    ASSERT_EQ(video.tracks.size(), 1u);
    EXPECT_FLOAT_EQ(video.tracks[0].seconds, 2.5f);
    ASSERT_EQ(video.frames.size(), 3u);
    // Colours are packed as RGBA with alpha filled in as 255, so the text's 255 0 0 becomes
    // 0xFF0000FF.
    EXPECT_EQ(video.frames[1].background, 0xFF0000FFu);
    ASSERT_EQ(video.frames[1].rects.size(), 1u) << "a rectangle goes on every frame of its block";
    EXPECT_EQ(video.frames[1].rects[0].rgba, 0x00FF00FFu);
    EXPECT_TRUE(video.frames[2].rects.empty());
}

TEST(VideoText, AMovingRectangleStepsEvenlyFromItsFirstFrameToItsLast)
{
    const std::string text = "size 100 50\nrate 25\nframes 5 0 0 255\nrect 0 10 8 8 255 255 255 90 30\n"
                             "frames 1 0 0 0\nrect 3 4 8 8 255 255 255 3 4\n";
    VideoDesc video;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseVideoText(text, "v.txt", video, errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_EQ(video.frames.size(), 6u);
    // Five frames make four steps: x moves by 90 / 4 = 22.5, and 22.5 and 67.5 round up to 23 and
    // 68, while y moves by 5. The last block has one frame and so no step to divide by; its
    // rectangle stays at 3, 4.
    const int expected[][2] = {{0, 10}, {23, 15}, {45, 20}, {68, 25}, {90, 30}, {3, 4}};
    for (size_t f = 0; f < video.frames.size(); ++f)
    {
        ASSERT_EQ(video.frames[f].rects.size(), 1u) << f;
        EXPECT_EQ(video.frames[f].rects[0].x, expected[f][0]) << f;
        EXPECT_EQ(video.frames[f].rects[0].y, expected[f][1]) << f;
        EXPECT_EQ(video.frames[f].rects[0].width, 8) << f;
    }
}

TEST(VideoText, BadLinesAreNamedWithTheirFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"size 0 10\nrate 30\nframes 1 0 0 0\n", "v.txt:1: size WIDTH HEIGHT, 1..1024 each"},
        {"size 8 8\nrate 0\nframes 1 0 0 0\n", "v.txt:2: rate FRAMES [DIVISOR], at least 1 each"},
        {"size 8 8\nrate 30\nrect 0 0 1 1 0 0 0\n", "v.txt:3: rect before any frames line"},
        {"size 8 8\nrate 30\nframes 1 0 0 0\nrect 4 4 5 1 0 0 0\n", "v.txt:4: rect X Y WIDTH HEIGHT R G B [TO_X TO_Y] inside the picture"},
        {"size 8 8\nrate 30\nframes 2 0 0 0\nrect 0 0 2 2 0 0 0 7 0\n",
         "v.txt:4: rect X Y WIDTH HEIGHT R G B [TO_X TO_Y] inside the picture"},
        {"size 8 8\nrate 30\nframes 2 0 0 0\nrect 0 0 2 2 0 0 0 6\n",
         "v.txt:4: rect X Y WIDTH HEIGHT R G B [TO_X TO_Y] inside the picture"},
        {"size 8 8\nrate 30\nframes 1 0 0 256\n", "v.txt:3: frames COUNT R G B"},
        {"size 8 8\nframes 1 0 0 0\n", "v.txt:0: a video needs size, rate and frames"},
        {"size 8 8\nrate 30\nframes 1 0 0 0\nzoom 2\n", "v.txt:4: unknown statement zoom"},
    };
    for (const Case& c : cases)
    {
        VideoDesc video;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseVideoText(c.text, "v.txt", video, errors)) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors[0], c.error) << c.text;
        // Holds also where a good frames line came before the bad one, as in the zoom case.
        EXPECT_TRUE(video.frames.empty()) << "nothing taken from a bad text";
    }
}

} // namespace
