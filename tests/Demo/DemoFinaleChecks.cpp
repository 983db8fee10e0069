/*
 * Checks a recorded run's finale against the source files of its video and subtitles, both by the
 * events in the run's account and by the pixels of the pictures taken. CheckFinale reads the two
 * sources first, then follows the events in time, starting a search from the moment of an earlier
 * event so that the order is checked along with the presence. CutsceneIn turns a picture's
 * cutscene line into a CutsceneSeen, and CheckVideoPicture uses its rectangles to find where in
 * the PNG the video's square, the background and the subtitle should lie. The expected values come
 * from the sources, so a changed video or subtitle text changes what is looked for.
 */
#include "tests/Demo/DemoFinaleChecks.h"

#include "tools/Builders/VideoFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Demo
{
namespace
{

// A line of the finale's subtitle source: "start;end;text", lines ending in CR.
struct FinaleLine
{
    // Both times are in seconds, as CheckFinale prints them into the account line it looks for.
    float start = 0.0f;
    float end = 0.0f;
    std::string text;
};

// Gives the subtitles in file order. Empty lines, lines starting with '#' and lines with fewer
// than two semicolons are passed over without a failure, so the caller has to check the count.
std::vector<FinaleLine> FinaleSubtitleSource()
{
    const std::string file = FileBytes(DemoSource("disc/common/Videos/Subtitles/english/finale.txt"));
    std::vector<FinaleLine> lines;
    size_t at = 0;
    while (at < file.size())
    {
        // A last line without a CR still counts: find gives npos, min cuts it to the file's size,
        // and the next start lies past the end, which stops the loop.
        const size_t end = std::min(file.find('\r', at), file.size());
        const std::string line = file.substr(at, end - at);
        at = end + 1;
        const size_t a = line.find(';');
        // With no first semicolon, b takes npos from a, so the single test on b below covers both
        // being absent.
        const size_t b = a == std::string::npos ? a : line.find(';', a + 1);
        if (line.empty() || line[0] == '#' || b == std::string::npos)
            continue;
        // Only the first two semicolons separate: "1.5;4;Wait; listen" has a = 3 and b = 5 and
        // gives 1.5, 4 and "Wait; listen".
        lines.push_back({std::strtof(line.substr(0, a).c_str(), nullptr),
                         std::strtof(line.substr(a + 1, b - a - 1).c_str(), nullptr), line.substr(b + 1)});
    }
    return lines;
}

// The parser's messages are dropped here; the caller learns only whether the parse succeeded.
bool FinaleVideoSource(VideoDesc& video)
{
    const std::string text = FileBytes(DemoSource("videos/finale.txt"));
    std::vector<std::string> errors;
    return ParseVideoText(text, "finale.txt", video, errors);
}

// Stays all zero when the account names no such rectangle, which is why CheckVideoPicture asserts
// a width above zero before using the video's.
struct FinaleRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// The opening bracket has to follow the first occurrence of the given words directly, and all four
// numbers must be read. A failure partway can leave the first fields already overwritten.
bool ReadFinaleRect(const std::string& text, const std::string& after, FinaleRect& rect)
{
    const size_t at = text.find(after);
    return at != std::string::npos && std::sscanf(text.c_str() + at + after.size(), "(%f, %f, %f x %f)", &rect.x,
                                                  &rect.y, &rect.width, &rect.height) == 4;
}

// What a picture's account says of the cutscene: "picture NAME cutscene:
// STATE[, video PATH frame N of M drawn at (X, Y, W x H) of the frame
// buffer's W x H][, subtitle I of N "TEXT" in (X, Y, W x H), subtitles on];
// master volume V; cinematic bars B[ shown]; game paused|running".
struct CutsceneSeen
{
    std::string state;
    // Counted from 1; 0 means that the picture's line named no video frame.
    int frame = 0;
    int frames = 0;
    // In frame buffer pixels, like subtitleRect; ToPicture converts them to picture pixels.
    FinaleRect video;
    int bufferWidth = 0, bufferHeight = 0;
    int subtitle = 0;
    std::string subtitleText;
    FinaleRect subtitleRect;
    bool subtitlesOn = false;
    // Minus one marks a value not read, since 0 is a real reading for both the volume and the
    // bars.
    float volume = -1.0f;
    float bars = -1.0f;
    bool paused = false;
    std::string line;
};

// The video and subtitle parts are optional and leave their defaults when absent, as for an idle
// cutscene. Without the picture's line, or without its volume or bars, the result is false. The
// fields read up to then stay filled, so pass a fresh CutsceneSeen.
bool CutsceneIn(const DemoRun& run, const std::string& picture, CutsceneSeen& seen)
{
    const std::string prefix = "picture " + picture + " cutscene: ";
    const Event* note = run.Find(prefix);
    if (note == nullptr)
        return false;
    const std::string& text = note->what;
    seen.line = text;
    // The state runs to the first comma, semicolon or bracket: "idle; master volume 1.00" gives
    // "idle". A bracket leaves the space before it on the end, which the loop below strips.
    seen.state = text.substr(prefix.size(), text.find_first_of(",;(", prefix.size()) - prefix.size());
    while (!seen.state.empty() && seen.state.back() == ' ')
        seen.state.pop_back();
    const size_t frame = text.find(" frame ");
    if (frame != std::string::npos)
        std::sscanf(text.c_str() + frame, " frame %d of %d", &seen.frame, &seen.frames);
    ReadFinaleRect(text, " drawn at ", seen.video);
    const size_t buffer = text.find("of the frame buffer's ");
    if (buffer != std::string::npos)
        std::sscanf(text.c_str() + buffer, "of the frame buffer's %d x %d", &seen.bufferWidth, &seen.bufferHeight);
    const size_t subtitle = text.find(", subtitle ");
    if (subtitle != std::string::npos && std::sscanf(text.c_str() + subtitle, ", subtitle %d", &seen.subtitle) == 1)
    {
        const size_t open = text.find('"', subtitle);
        // The text ends at a quote followed by " in ", not at the next quote, so quotation marks
        // within a subtitle don't cut it short.
        const size_t close = open == std::string::npos ? open : text.find("\" in ", open + 1);
        if (close != std::string::npos)
            seen.subtitleText = text.substr(open + 1, close - open - 1);
        ReadFinaleRect(text, "\" in ", seen.subtitleRect);
        seen.subtitlesOn = text.find(", subtitles on;") != std::string::npos;
    }
    const size_t volume = text.find("; master volume ");
    const size_t bars = text.find("; cinematic bars ");
    if (volume == std::string::npos || bars == std::string::npos)
        return false;
    // 16 and 17 are the lengths of the two labels searched for above and must change with them.
    // strtof stops at the first character that isn't part of the number, so "1.00 shown" reads as
    // 1.
    seen.volume = std::strtof(text.c_str() + volume + 16, nullptr);
    seen.bars = std::strtof(text.c_str() + bars + 17, nullptr);
    seen.paused = text.find("; game paused") != std::string::npos;
    return true;
}

// A point of the frame buffer where it lands in the picture, which stretches
// the buffer to the display.
void ToPicture(const CutsceneSeen& seen, const Picture& picture, float x, float y, int& px, int& py)
{
    // Divides by the buffer's size, so the caller must have made sure that it isn't zero. The
    // result is cut to a whole pixel: x = 100.5 in a buffer 640 wide lands at 201 in a picture
    // 1280 wide.
    px = static_cast<int>(x * static_cast<float>(picture.width) / static_cast<float>(seen.bufferWidth));
    py = static_cast<int>(y * static_cast<float>(picture.height) / static_cast<float>(seen.bufferHeight));
}

// How far a pixel lies from a colour in its farthest channel.
int ColourDistance(const uint8_t* pixel, uint32_t rgba)
{
    // Red is in the highest byte and the lowest byte, the alpha, is ignored: 0xFF8000FF asks for
    // 255, 128, 0.
    const int want[3] = {int(rgba >> 24), int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF)};
    int most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int(pixel[c]) - want[c]));
    return most;
}

// A picture taken while the video plays: its frame's square where the
// frame puts it, the field around it, and the subtitle's letters in its
// rectangle.
void CheckVideoPicture(const DemoRun& run, const std::string& name, const CutsceneSeen& seen,
                       const VideoDesc& video, const std::string& subtitleText)
{
    SCOPED_TRACE(name + ": " + seen.line);
    EXPECT_EQ(seen.state, "playing its video");
    // The frame number is used as an index below and the buffer's size as a divisor, so these are
    // fatal asserts. They leave only this function; CheckFinale carries on with its next check.
    ASSERT_GE(seen.frame, 1);
    ASSERT_LE(seen.frame, static_cast<int>(video.frames.size()));
    EXPECT_EQ(seen.frames, static_cast<int>(video.frames.size()));
    ASSERT_GT(seen.bufferWidth, 0);
    ASSERT_GT(seen.bufferHeight, 0);
    ASSERT_GT(seen.video.width, 0.0f);
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / (name + ".png"), picture));

    // The colour pipe keeps 5 or 6 bits a channel and the display copy
    // goes through Y'CbCr: a few levels either way.
    constexpr int tolerance = 24;
    // The account counts frames from 1, the vector from 0.
    const VideoDesc::Frame& frame = video.frames[static_cast<size_t>(seen.frame - 1)];
    ASSERT_EQ(frame.rects.size(), 1u);
    const VideoDesc::Rect& square = frame.rects[0];
    // Scales from the video's own pixels to the rectangle it was drawn in. A video 640 wide drawn
    // 320 wide at x = 160 has sx = 0.5, so the middle of a square at x = 100, 40 wide, falls at
    // 160 + 120 * 0.5 = 220.
    const float sx = seen.video.width / static_cast<float>(video.width);
    const float sy = seen.video.height / static_cast<float>(video.height);
    int px = 0, py = 0;
    ToPicture(seen, picture, seen.video.x + (square.x + 0.5f * square.width) * sx,
              seen.video.y + (square.y + 0.5f * square.height) * sy, px, py);
    ASSERT_TRUE(px >= 0 && px < picture.width && py >= 0 && py < picture.height) << px << ", " << py;
    const uint8_t* middle = picture.At(px, py);
    EXPECT_LE(ColourDistance(middle, square.rgba), tolerance)
        << "the square at (" << px << ", " << py << "): " << int(middle[0]) << " " << int(middle[1]) << " "
        << int(middle[2]);
    // The field a square's width to the right of it, or to its left near the end.
    const float fieldX = square.x + square.width * (square.x + 2u * square.width < video.width ? 1.5f : -0.5f);
    // fieldX is in video pixels, half a square's width outside the square. With a video 640 wide
    // and a square 40 wide, a square at 100 is sampled at 160; one at 580 has no room on the right
    // (580 + 80 is not below 640) and is sampled at 560.
    ToPicture(seen, picture, seen.video.x + fieldX * sx, seen.video.y + (square.y + 0.5f * square.height) * sy, px,
              py);
    const uint8_t* field = picture.At(px, py);
    EXPECT_LE(ColourDistance(field, frame.background), tolerance)
        << "the field at (" << px << ", " << py << "): " << int(field[0]) << " " << int(field[1]) << " "
        << int(field[2]);

    // The first subtitle, its white letters in its rectangle over the field.
    EXPECT_EQ(seen.subtitle, 1);
    // The source file holds the bare text; the account shows it wrapped in the centring tags.
    EXPECT_EQ(seen.subtitleText, "<center>" + subtitleText + "</center>");
    EXPECT_TRUE(seen.subtitlesOn) << "the options file switched the subtitles on";
    int left = 0, top = 0, right = 0, bottom = 0;
    ToPicture(seen, picture, seen.subtitleRect.x, seen.subtitleRect.y, left, top);
    ToPicture(seen, picture, seen.subtitleRect.x + seen.subtitleRect.width,
              seen.subtitleRect.y + seen.subtitleRect.height, right, bottom);
    ASSERT_TRUE(left >= 0 && right <= picture.width && top >= 0 && bottom <= picture.height)
        << "the subtitle's rectangle lies on the picture: " << left << ", " << top << " - " << right << ", "
        << bottom;
    EXPECT_GT(CountBright(picture, left, top, right, bottom, 200), 100) << "the subtitle's letters";
}

} // namespace

// Needs a run whose script took the three named pictures: two during the video while the first
// subtitle shows, half a second apart, and one more than a second after the area was disabled. A
// missing event that later steps take their time from ends the check at once; other mismatches are
// reported and the check goes on.
void CheckFinale(const DemoRun& run, const FinalePictures& pictures)
{
    VideoDesc video;
    ASSERT_TRUE(FinaleVideoSource(video));
    const std::vector<FinaleLine> lines = FinaleSubtitleSource();
    // Guards lines[0] below, and matches the "2 lines" expected in the account.
    ASSERT_EQ(lines.size(), 2u) << "the finale's subtitles";

    // Walking into the area blends to the finale's view and brings the bars in.
    const Event* entered = run.Find("trigger FinaleArea delivered 256");
    ASSERT_NE(entered, nullptr) << "the player walked into the finale's area";
    const Event* pushed = run.Find("camera FinaleView blend", entered->seconds);
    ASSERT_NE(pushed, nullptr) << "the finale's view is blended to";
    EXPECT_NEAR(pushed->seconds, entered->seconds, 0.05);
    const Event* barsIn = run.Find("cinematic bars to 1.00 over 1.00 s", entered->seconds);
    ASSERT_NE(barsIn, nullptr);
    EXPECT_NEAR(barsIn->seconds, entered->seconds, 0.05);

    // A second later the cutscene fades out, silences the game and plays the
    // video with its subtitles from the language's folder.
    const Event* asked = run.Find("cutscene finale: fade out 1.00 s, fade in 1.00 s, next level -1", barsIn->seconds);
    ASSERT_NE(asked, nullptr) << "the script asked for the video";
    EXPECT_NEAR(asked->seconds - barsIn->seconds, 1.0, 0.1) << "after the blend and the bars";
    EXPECT_NE(run.Find("master volume to 0.00 over 1.00 s", asked->seconds), nullptr);
    EXPECT_NE(run.Find("cutscene subtitles <CP>/Videos/Subtitles/english/finale.txt: 2 lines", asked->seconds),
              nullptr);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        char line[160];
        // The account numbers subtitles from 1 and prints times with two decimals, so the expected
        // line has to be formatted the same way: 0.5 to 4 becomes "from 0.50 to 4.00 s".
        std::snprintf(line, sizeof line, "cutscene subtitle %d from %.2f to %.2f s: <center>%s</center>", int(i) + 1,
                      static_cast<double>(lines[i].start), static_cast<double>(lines[i].end), lines[i].text.c_str());
        EXPECT_NE(run.Find(line, asked->seconds), nullptr) << line;
    }
    char opened[160];
    // The rate is a fraction: 30000 over 1001 prints as 29.97.
    std::snprintf(opened, sizeof opened, "cutscene video <PP>/Videos/finale_PAL.bik opened: %u x %u, %zu frames at %.2f a second",
                  video.width, video.height, video.frames.size(),
                  static_cast<double>(video.frameRate) / static_cast<double>(video.frameRateDiv));
    const Event* playing = run.Find(opened, asked->seconds);
    ASSERT_NE(playing, nullptr) << opened;
    EXPECT_NEAR(playing->seconds - asked->seconds, 1.0, 0.1) << "after the fade out";
    const Event* ended = run.Find("cutscene video ended at frame ", playing->seconds);
    ASSERT_NE(ended, nullptr);
    // The length is frames times divisor over rate, so 100 frames at 25 / 1 should last 4 s. The
    // cast comes first, which keeps the whole calculation in floating point.
    EXPECT_NEAR(ended->seconds - playing->seconds,
                static_cast<double>(video.frames.size()) * video.frameRateDiv / video.frameRate, 0.15);

    // While it plays the game stands still and silent under the bars.
    CutsceneSeen during, still;
    ASSERT_TRUE(CutsceneIn(run, pictures.during, during));
    ASSERT_TRUE(CutsceneIn(run, pictures.still, still));
    const Event* duringNote = PictureNote(run, pictures.during);
    const Event* stillNote = PictureNote(run, pictures.still);
    ASSERT_NE(duringNote, nullptr);
    ASSERT_NE(stillNote, nullptr);
    EXPECT_GT(duringNote->seconds, playing->seconds);
    EXPECT_LT(stillNote->seconds, ended->seconds);
    EXPECT_NEAR(stillNote->seconds - duringNote->seconds, 0.5, 0.05);
    for (const CutsceneSeen* seen : {&during, &still})
    {
        EXPECT_TRUE(seen->paused) << seen->line;
        // Exact comparison works here because the values are parsed from printed text, and "0.00"
        // and "1.00" convert to exactly 0 and 1.
        EXPECT_EQ(seen->volume, 0.0f) << seen->line;
        EXPECT_EQ(seen->bars, 1.0f) << seen->line;
    }
    EXPECT_GT(still.frame, during.frame) << "the video runs on while the game stands";
    PlayerSeen first, later;
    ASSERT_TRUE(PlayerIn(run, pictures.during, first));
    ASSERT_TRUE(PlayerIn(run, pictures.still, later));
    // The start of the line names the picture and so differs between the two; comparing from ":
    // player " on leaves only the player's own account, which must be identical for a game that
    // stands still.
    EXPECT_EQ(first.line.substr(first.line.find(": player ")), later.line.substr(later.line.find(": player ")));
    const Event* particles = run.Find("picture " + std::string(pictures.during) + ": particle systems drawn");
    const Event* particlesLater = run.Find("picture " + std::string(pictures.still) + ": particle systems drawn");
    ASSERT_NE(particles, nullptr);
    ASSERT_NE(particlesLater, nullptr);
    // The same comparison for the particle systems: any that moved on in the account between the
    // two pictures would show that the game was not paused.
    EXPECT_EQ(particles->what.substr(particles->what.find(": particle ")),
              particlesLater->what.substr(particlesLater->what.find(": particle ")));
    // Both pictures are compared with the first subtitle, so both have to be taken before it gives
    // way to the second.
    CheckVideoPicture(run, pictures.during, during, video, lines[0].text);
    CheckVideoPicture(run, pictures.still, still, video, lines[0].text);

    // Afterwards: the sound back, the bars out, the chase camera again, and
    // the area disabled once its script has finished.
    EXPECT_NE(run.Find("master volume to 1.00 over 1.00 s", ended->seconds), nullptr);
    // The later searches start here and not at the video's end, so bars or a camera blend that
    // came before the fade in had finished would not be accepted.
    const Event* back = run.Find("cutscene faded back in", ended->seconds);
    ASSERT_NE(back, nullptr);
    const Event* barsOut = run.Find("cinematic bars to 0.00 over 1.00 s", back->seconds);
    ASSERT_NE(barsOut, nullptr);
    const Event* popped = run.Find("camera PlayerCamera blend", back->seconds);
    ASSERT_NE(popped, nullptr) << "the chase camera is blended back to";
    const Event* disabled = run.Find("element FinaleArea disabled by a script", back->seconds);
    ASSERT_NE(disabled, nullptr);
    // The area may be disabled in the same frame as the camera blend, but not before it.
    EXPECT_GE(disabled->seconds, popped->seconds);
    CutsceneSeen after;
    ASSERT_TRUE(CutsceneIn(run, pictures.after, after));
    const Event* afterNote = PictureNote(run, pictures.after);
    ASSERT_NE(afterNote, nullptr);
    // The bars take 1.00 s to leave, so an earlier picture could still show them partly in and
    // fail the exact zero below.
    EXPECT_GT(afterNote->seconds, disabled->seconds + 1.0) << "the bars and the blend have ended";
    EXPECT_EQ(after.state, "idle") << after.line;
    EXPECT_EQ(after.volume, 1.0f) << after.line;
    EXPECT_EQ(after.bars, 0.0f) << after.line;
    EXPECT_FALSE(after.paused) << after.line;
    EXPECT_NE(afterNote->what.find(" camera PlayerCamera at "), std::string::npos) << afterNote->what;
    // Starting just after the request keeps the search from finding that same request again.
    EXPECT_EQ(run.Find("cutscene finale: ", asked->seconds + 0.001), nullptr) << "the finale plays once";
}

} // namespace Demo
