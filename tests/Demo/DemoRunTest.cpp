// The game executable run end to end on the demo disc with the demo input
// script and a fixed frame time: boot, title screen, level 1 started from the
// script, the player's walk in A (footfalls and prints on the stone), its
// camera flight from A through B into C with a picture in each and the
// player's inner monologue line, back to the title screen. The run's printed account is checked line by
// line, the pictures pixel by pixel, and a second run must draw the same
// pictures byte for byte.

#include "tests/Demo/GameProcess.h"

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct Event
{
    double seconds;
    std::string what;
};

const std::string ACCOUNT = "game: account: ";
// The level's pictures, one a sector, in the order the flight takes them.
const char* const LEVEL_PICTURES[] = {"level-a", "level-b", "level-c"};
const char* const PICTURE_SECTORS[] = {"A", "B", "C"};
// The console stand-in starts in the PAL interlaced mode: 640 x 542 shown.
constexpr int DISPLAY_WIDTH = 640;
constexpr int DISPLAY_HEIGHT = 542;
// The level's "Background Color" (0.1, 0.15, 0.25) in 8-bit levels, and how
// far the display copy's Y'CbCr 4:2:2 round trip may move a channel.
constexpr int BACKGROUND[3] = {26, 38, 64};
constexpr int BACKGROUND_TOLERANCE = 6;
// The eye vignette darkens the picture up to a tenth toward the corners, and
// bloom adds to bright surfaces: a pixel may lie that much below its colour
// and, on the floor, that much above.
constexpr double VIGNETTE = 0.1;
constexpr int BLOOM_ALLOWANCE = 40;
// The colours of the floor's texture (data/demo/textures/Level001/floor.txt:
// four slabs and the grout), and how far a floor pixel may lie from one of
// them: the texture is drawn unlit, but filtered between texels and through
// the display copy.
constexpr int FLOOR[][3] = {{200, 174, 132}, {126, 142, 164}, {176, 101, 78}, {220, 212, 190}, {78, 70, 62}};
constexpr int FLOOR_TOLERANCE = 24;

struct DemoRun
{
    int exitCode = -1;
    std::string output;
    std::vector<Event> events;
    std::filesystem::path shots;

    // The first event at or after `from` whose text starts with `prefix`; null if none.
    const Event* Find(const std::string& prefix, double from = 0.0) const
    {
        for (const Event& event : events)
            if (event.seconds >= from && event.what.compare(0, prefix.size(), prefix) == 0)
                return &event;
        return nullptr;
    }
    // The value of an account line "name: value".
    std::string Line(const std::string& name) const
    {
        const std::string key = ACCOUNT + name + ": ";
        const size_t at = output.find(key);
        if (at == std::string::npos)
            return std::string();
        const size_t begin = at + key.size();
        return output.substr(begin, output.find('\n', begin) - begin);
    }
};

// A text value of the demo level's settings source, by key ("music Name").
std::string SettingsText(const std::string& key)
{
    const std::filesystem::path source = std::filesystem::path(ZAV_DEMO_INPUT).parent_path().parent_path() /
                                         "archives/L01/common/Level001/Settings/levelSettings.txt";
    std::ifstream file(source);
    std::string line;
    const std::string quoted = "\"" + key + "\" \"";
    while (std::getline(file, line))
        if (line.compare(0, quoted.size(), quoted) == 0)
            return line.substr(quoted.size(), line.rfind('"') - quoted.size());
    return std::string();
}

// A run of `frames` frames whose pictures go to a folder named after `name`
// (emptied first, kept for a look after a failure).
DemoRun RunDemo(const std::string& name, int frames)
{
    DemoRun run;
    const std::string tag = std::to_string(::getpid());
    const std::filesystem::path flash = std::filesystem::temp_directory_path() / ("zav-demo-flash-" + tag);
    run.shots = std::filesystem::temp_directory_path() / ("zav-demo-" + name + "-" + tag);
    std::filesystem::remove_all(flash);
    std::filesystem::remove_all(run.shots);
    using GameProcess::Quote;
    const GameProcess::Result result = GameProcess::Run(
        Quote(ZAV_GAME_BINARY) + " --disc " + Quote(ZAV_DEMO_DISC) + " --flash " + Quote(flash.string()) +
        " --shots " + Quote(run.shots.string()) + " --frames " + std::to_string(frames) +
        " --fixed-dt 0.0333333 --input " + Quote(ZAV_DEMO_INPUT) + " 2>&1");
    run.exitCode = result.exitCode;
    run.output = result.output;
    std::filesystem::remove_all(flash);

    // Event lines: the prefix, the seconds, " s  " and the text.
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.compare(0, ACCOUNT.size(), ACCOUNT) != 0)
            continue;
        const char* text = line.c_str() + ACCOUNT.size();
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (end != text && std::string(end).compare(0, 4, " s  ") == 0)
            run.events.push_back(Event{seconds, std::string(end + 4)});
    }
    return run;
}

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    bool IsBlack(int x, int y) const { return At(x, y)[0] == 0 && At(x, y)[1] == 0 && At(x, y)[2] == 0; }
};

// False if the file is missing or does not decode.
bool ReadPicture(const std::filesystem::path& path, Picture& picture)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    return true;
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Vector2f
{
    float x;
    float z;
};

// A text of the demo's English table source, by id ("" when absent).
std::string DemoText(int id)
{
    const std::filesystem::path source = std::filesystem::path(ZAV_DEMO_INPUT).parent_path().parent_path() /
                                         "disc/common/Text/text_ENUK.csv";
    std::ifstream file(source);
    std::string line;
    const std::string key = std::to_string(id) + ";";
    while (std::getline(file, line))
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size(), line.find(';', key.size()) - key.size());
    return std::string();
}

// The player's walk in A: footfalls on the stone sound at the level's stone
// volume or less (the camera's distance lowers them), and prints are laid on
// the floor, all between the stick pushed forward and the flight's push.
void CheckFootsteps(const DemoRun& run, const Event& walkStart, const Event& flight, float groundY)
{
    const std::string walk = "ZAV_01/Sfx/footsteps/stone/footstep_walk";
    int footfalls = 0;
    for (const Event& event : run.events)
    {
        const std::string prefix = "footstep " + walk + " at volume ";
        if (event.seconds < walkStart.seconds || event.seconds > flight.seconds ||
            event.what.compare(0, prefix.size(), prefix) != 0)
            continue;
        ++footfalls;
        const float volume = std::strtof(event.what.c_str() + prefix.size(), nullptr);
        EXPECT_GT(volume, 0.0f) << event.what;
        EXPECT_LE(volume, 0.8f) << "the level's stone_walk volume at most: " << event.what;
    }
    EXPECT_GE(footfalls, 2) << "both feet came down on the stone while walking";
    EXPECT_NE(run.Find("sound event " + walk + " started", walkStart.seconds), nullptr) << "the kit played them";
    int prints = 0;
    for (const Event& event : run.events)
    {
        float x = 0.0f, y = 1.0f, z = 0.0f;
        if (event.seconds < walkStart.seconds || event.seconds > flight.seconds ||
            std::sscanf(event.what.c_str(), "footprint laid on stone at (%f, %f, %f)", &x, &y, &z) != 3)
            continue;
        ++prints;
        EXPECT_NEAR(y, groundY, 0.05f) << event.what;
    }
    EXPECT_GE(prints, 2) << "prints were laid on the stone";
}

// After the flight's push the script starts monologue entry 1: its one line
// (text 95000) with the options' subtitles on reaches the HUD, and its voice
// stream of 2.5 s plays to its end.
void CheckMonologue(const DemoRun& run, const Event& flight)
{
    const std::string text = DemoText(95000);
    ASSERT_FALSE(text.empty()) << "the demo's table has the line's text";
    EXPECT_NE(run.Find("subtitles on"), nullptr);
    const Event* line = run.Find("monologue entry 1 line 1 of 1: ", flight.seconds);
    ASSERT_NE(line, nullptr) << "the entry's line started after the push";
    EXPECT_EQ(line->what, "monologue entry 1 line 1 of 1: text 95000 \"" + text +
                              "\", subtitles on, voice <PP>/Sfx/vo/eng/95000.dsp");
    const Event* hud = run.Find("HUD context-action text: ", line->seconds);
    ASSERT_NE(hud, nullptr) << "the subtitle reached the HUD";
    EXPECT_EQ(hud->what, "HUD context-action text: <center>" + text + "</center>");
    const std::string stream = "sound stream wii/Sfx/vo/eng/95000.dsp ";
    const Event* playing = run.Find(stream + "playing", line->seconds);
    ASSERT_NE(playing, nullptr) << "the voice played";
    const Event* ended = run.Find(stream + "ended after 2.50 s", playing->seconds);
    ASSERT_NE(ended, nullptr) << "the voice played to its end";
    EXPECT_NEAR(ended->seconds - playing->seconds, 2.5, 0.1);
}

// A number of the demo's global settings source, by key ("Distance to Character").
float GlobalSettingsNumber(const std::string& key)
{
    const std::filesystem::path source = std::filesystem::path(ZAV_DEMO_INPUT).parent_path().parent_path() /
                                         "disc/common/Settings/global.txt";
    std::ifstream file(source);
    std::string line;
    const std::string quoted = "\"" + key + "\" ";
    while (std::getline(file, line))
        if (line.compare(0, quoted.size(), quoted) == 0)
            return std::strtof(line.c_str() + quoted.size(), nullptr);
    return -1.0f;
}

// What the account says of a picture: "picture NAME: frame N, ...".
const Event* PictureNote(const DemoRun& run, const std::string& name)
{
    return run.Find("picture " + name + ": ");
}

// The pictures of the level: the right size, the level's background at the
// top of the picture (below the letterbox bar), the camera in the sector the
// picture is named after, and what the account says was drawn.
void CheckLevelPictures(const DemoRun& run, const Event& flight)
{
    for (size_t i = 0; i < std::size(LEVEL_PICTURES); ++i)
    {
        const std::string name = LEVEL_PICTURES[i];
        SCOPED_TRACE(name);
        const Event* note = PictureNote(run, name);
        ASSERT_NE(note, nullptr) << "the account notes the picture";
        EXPECT_GE(note->seconds, flight.seconds) << "the picture was taken after the camera's push";
        EXPECT_NE(note->what.find(std::string("active sector ") + PICTURE_SECTORS[i] + ","), std::string::npos)
            << note->what;
        EXPECT_NE(note->what.find("frame time 0.0333 s, camera Flythrough at"), std::string::npos)
            << "a frame of the fixed step, through the flight's camera: " << note->what;
        // The script blows "Wind 1" along +x with the flight's push.
        EXPECT_NE(note->what.find(" toward (1.00, 0.00), profile Wind 1"), std::string::npos) << note->what;
        EXPECT_EQ(note->what.find("; wind 0.000 "), std::string::npos) << "the wind blows: " << note->what;

        Picture picture;
        ASSERT_TRUE(ReadPicture(run.shots / (name + ".png"), picture)) << "the picture exists and decodes";
        ASSERT_EQ(picture.width, DISPLAY_WIDTH);
        ASSERT_EQ(picture.height, DISPLAY_HEIGHT);
        // The letterbox bar is black; the picture starts below it (its edge
        // row is blended by the copy's vertical filter).
        const int centre = picture.width / 2;
        int top = 0;
        while (top < picture.height / 2 && picture.IsBlack(centre, top))
            ++top;
        ASSERT_LT(top, picture.height / 2) << "the picture is not black";
        int bottom = picture.height - 1;
        while (bottom > picture.height / 2 && picture.IsBlack(centre, bottom))
            --bottom;
        bool oneColour = true;
        for (int y = top + 2; y < bottom - 2 && oneColour; ++y)
            for (int x = 0; x < picture.width && oneColour; ++x)
                oneColour = std::equal(picture.At(x, y), picture.At(x, y) + 3, picture.At(0, top + 2));
        EXPECT_FALSE(oneColour) << "the picture shows more than one colour";
        const uint8_t* floor = picture.At(centre, bottom - 4);
        // Within the tolerance, or darker by the vignette, or brighter by bloom.
        auto near = [](int value, int colour, int tolerance, int above)
        {
            return value <= colour + tolerance + above &&
                   value >= static_cast<int>(colour * (1.0 - VIGNETTE)) - tolerance;
        };
        auto within = [&](const int (&colour)[3], int tolerance, int above)
        {
            for (int c = 0; c < 3; ++c)
                if (!near(floor[c], colour[c], tolerance, above))
                    return false;
            return true;
        };
        EXPECT_TRUE(std::any_of(std::begin(FLOOR), std::end(FLOOR), [&](const int (&colour)[3])
                                { return within(colour, FLOOR_TOLERANCE, BLOOM_ALLOWANCE); }))
            << "the bottom centre is floor: " << int(floor[0]) << ", " << int(floor[1]) << ", " << int(floor[2]);
        EXPECT_FALSE(within(BACKGROUND, BACKGROUND_TOLERANCE, 0)) << "the bottom centre is not the background";
        for (int y = top + 2; y < top + 10; ++y)
            for (int x : {8, centre, picture.width - 9})
                for (int c = 0; c < 3; ++c)
                    ASSERT_TRUE(near(picture.At(x, y)[c], BACKGROUND[c], BACKGROUND_TOLERANCE, 0))
                        << "the top rows are the level's background: row " << y << ", column " << x
                        << ", channel " << c << ": " << int(picture.At(x, y)[c]);
        // The image space's settings in force, and the view not sensing.
        EXPECT_NE(note->what.find("; image space: HDR on, threshold 0.60, bloom 0.35 0.25 0.15, shake 0.00, "
                                  "blur 0.00; sensing 0.00"),
                  std::string::npos)
            << note->what;
    }
    const Event* inA = PictureNote(run, LEVEL_PICTURES[0]);
    ASSERT_NE(inA, nullptr);
    EXPECT_NE(inA->what.find("sectors drawn: A B;"), std::string::npos)
        << "in A the camera sees B through the door, not C: " << inA->what;
}

// The account's environment figures of a picture: "; snow N points;
// negative place T, rift on|off; bolt segments B". False when missing.
bool EnvironmentOf(const Event& note, int& snow, float& negative, std::string& rift, unsigned& bolts)
{
    const size_t at = note.what.find("; snow ");
    if (at == std::string::npos)
        return false;
    char riftWord[8] = {};
    return std::sscanf(note.what.c_str() + at, "; snow %d points; negative place %f, rift %7[a-z]; bolt segments %u",
                       &snow, &negative, riftWord, &bolts) == 4 &&
           (rift = riftWord, true);
}

// After the flight the script lets it snow in C and enters a shadow rift: the
// flakes are drawn in the snow's picture and the rift is in force in the
// rift's, neither before. The bolt on C's far wall belongs to no sector: it
// is drawn wherever the camera sees it, from A through the door too.
void CheckEnvironmentPictures(const DemoRun& run)
{
    const struct
    {
        const char* name;
        bool snow, rift, bolt;
    } pictures[] = {{"level-a", false, false, true}, {"level-c", false, false, true},
                    {"snow-c", true, false, true}, {"rift-c", true, true, true}};
    for (const auto& p : pictures)
    {
        SCOPED_TRACE(p.name);
        const Event* note = PictureNote(run, p.name);
        ASSERT_NE(note, nullptr);
        int snow = -1;
        float negative = -1.0f;
        std::string rift;
        unsigned bolts = 0;
        ASSERT_TRUE(EnvironmentOf(*note, snow, negative, rift, bolts)) << note->what;
        EXPECT_EQ(snow > 0, p.snow) << note->what;
        EXPECT_EQ(rift, p.rift ? "on" : "off") << note->what;
        EXPECT_EQ(negative > 0.0f, p.rift) << note->what;
        EXPECT_EQ(bolts > 0, p.bolt) << note->what;
        EXPECT_LE(bolts, 32u) << "five iterations";
        Picture picture;
        ASSERT_TRUE(ReadPicture(run.shots / (std::string(p.name) + ".png"), picture));
    }
    EXPECT_TRUE(FileBytes(run.shots / "snow-c.png") != FileBytes(run.shots / "level-c.png"));
    EXPECT_TRUE(FileBytes(run.shots / "rift-c.png") != FileBytes(run.shots / "snow-c.png"));
}

// Pixels of a picture the test picks out by colour.
int CountPixels(const Picture& picture, const std::function<bool(const uint8_t*)>& wanted)
{
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            count += wanted(picture.At(x, y)) ? 1 : 0;
    return count;
}

// A's painted mark and B's pool: the account lists their techniques among
// those drawn in the pictures that show them, and their pixels are unlike
// the bare floor's. The mark is saturated red, which no floor, wall or trim
// of the level is; the pool's blue-green layers over the refracted floor
// and the sky's blue give pixels greener and bluer than red by more than
// any floor slab. Level-c, with neither in view, has none of either.
void CheckDecalAndPool(const DemoRun& run)
{
    const auto red = [](const uint8_t* c) { return c[0] - c[1] > 110 && c[0] - c[2] > 110; };
    const auto water = [](const uint8_t* c) { return c[1] - c[0] > 25 && c[2] - c[0] > 25; };
    struct Case
    {
        const char* picture;
        const char* technique;
        std::function<bool(const uint8_t*)> wanted;
    };
    for (const Case& c : {Case{"level-a", " DecalShader", red}, Case{"level-b", " WaterShader", water}})
    {
        SCOPED_TRACE(c.picture);
        const Event* note = PictureNote(run, c.picture);
        ASSERT_NE(note, nullptr);
        const size_t list = note->what.find("; techniques drawn:");
        ASSERT_NE(list, std::string::npos) << "the account lists the techniques drawn: " << note->what;
        EXPECT_NE(note->what.find(c.technique, list), std::string::npos) << note->what;
        EXPECT_NE(note->what.find(" ColorTechnique", list), std::string::npos) << "the floors: " << note->what;
        Picture picture;
        ASSERT_TRUE(ReadPicture(run.shots / (std::string(c.picture) + ".png"), picture));
        EXPECT_GT(CountPixels(picture, c.wanted), 150) << "pixels unlike the floor's";
        Picture elsewhere;
        ASSERT_TRUE(ReadPicture(run.shots / "level-c.png", elsewhere));
        EXPECT_LT(CountPixels(elsewhere, c.wanted), 10) << "none where neither is in view";
    }
}

// The frame whose end shows the picture, from its account note.
int PictureFrame(const DemoRun& run, const std::string& name)
{
    const Event* note = PictureNote(run, name);
    int frame = -1;
    if (note != nullptr)
        std::sscanf(note->what.c_str() + std::string("picture " + name + ": ").size(), "frame %d", &frame);
    return frame;
}

// The title screen's prompt and A-button symbol, white at the pulse's bright
// phase on the dark title picture: bright pixels in their rectangle (the
// frame buffer's (437, 272) to (644, 300), scaled to the display) and none
// in the same band left of it.
void CheckTitleText(const DemoRun& run)
{
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / "title-screen.png", picture));
    const auto bright = [&](int left, int right, int top, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += std::min({picture.At(x, y)[0], picture.At(x, y)[1], picture.At(x, y)[2]}) >= 180 ? 1 : 0;
        return count;
    };
    EXPECT_GT(bright(420, 455, 305, 360), 100) << "the A-button symbol";
    EXPECT_GT(bright(455, 620, 305, 360), 300) << "the prompt";
    EXPECT_EQ(bright(100, 400, 305, 360), 0) << "nothing bright left of the symbol";
}

// A menu picture: the panel's deep blue field (1E3C78 in its texture) over
// a good part of the picture, and caption pixels inside it, lighter than any
// the panel and button textures hold (also where the highlight's pulse
// tints a caption towards 96AAFF).
void CheckMenuPicture(const DemoRun& run, const std::string& name)
{
    SCOPED_TRACE(name);
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / (name + ".png"), picture)) << "the picture exists and decodes";
    const int field[3] = {0x1E, 0x3C, 0x78};
    int left = picture.width, right = -1, top = picture.height, bottom = -1, panel = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = picture.At(x, y);
            if (std::abs(p[0] - field[0]) > 12 || std::abs(p[1] - field[1]) > 12 || std::abs(p[2] - field[2]) > 12)
                continue;
            ++panel;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_GT(panel, picture.width * picture.height / 20) << "the panel is drawn";
    int caption = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            caption += picture.At(x, y)[0] + picture.At(x, y)[1] + picture.At(x, y)[2] >= 540 ? 1 : 0;
    EXPECT_GT(caption, 40) << "a caption is written on the panel";
}

// The picture before the flight: the level's first camera, the chase camera,
// with its eye the settings' distance behind the standing player, flat, and
// the look-at point ahead of it.
void CheckChasePicture(const DemoRun& run, const Event& idle, const Event& flight, Vector2f player)
{
    const Event* note = PictureNote(run, "chase-a");
    ASSERT_NE(note, nullptr) << "the account notes the picture";
    EXPECT_GE(note->seconds, idle.seconds) << "taken once the level is shown";
    EXPECT_LE(note->seconds, flight.seconds) << "taken before the flight's push";
    const size_t at = note->what.find("camera PlayerCamera at (");
    ASSERT_NE(at, std::string::npos) << note->what;
    float eyeX = 0, eyeY = 0, eyeZ = 0, lookX = 0, lookY = 0, lookZ = 0;
    ASSERT_EQ(std::sscanf(note->what.c_str() + at, "camera PlayerCamera at (%f, %f, %f) looking at (%f, %f, %f)",
                          &eyeX, &eyeY, &eyeZ, &lookX, &lookY, &lookZ),
              6)
        << note->what;
    const float distance = GlobalSettingsNumber("Distance to Character");
    ASSERT_GT(distance, 0.0f) << "the demo states the chase camera's distance";
    const float backX = eyeX - player.x, backZ = eyeZ - player.z;
    const float aheadX = lookX - player.x, aheadZ = lookZ - player.z;
    const float back = std::hypot(backX, backZ);
    EXPECT_NEAR(back, distance, 0.02f) << note->what;
    const float ahead = std::hypot(aheadX, aheadZ);
    ASSERT_GT(ahead, 0.1f) << "the look-at point lies ahead of the player: " << note->what;
    EXPECT_LT((backX * aheadX + backZ * aheadZ) / (back * ahead), -0.999f) << "the eye is behind: " << note->what;
    EXPECT_GT(eyeY, lookY) << "the eye looks down on the look-at point: " << note->what;

    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / "chase-a.png", picture)) << "the picture exists and decodes";
    EXPECT_EQ(picture.width, DISPLAY_WIDTH);
}

// The player seen through the fixed "PlayerView": idle on the start, then
// walking after 2 s of the stick held forward, on the floor both times and
// further along +z; the account's line of each picture says so.
void CheckPlayerPictures(const DemoRun& run, float groundY)
{
    struct Seen
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        std::string rest;
    } seen[2];
    const char* const names[2] = {"player-a", "player-walk"};
    for (int i = 0; i < 2; ++i)
    {
        const std::string name = names[i];
        const Event* frame = PictureNote(run, name);
        ASSERT_NE(frame, nullptr) << name;
        EXPECT_NE(frame->what.find("camera PlayerView at"), std::string::npos) << frame->what;
        const Event* player = run.Find("picture " + name + ": player ", frame->seconds);
        ASSERT_NE(player, nullptr) << name << ": the account describes the player";
        const std::string prefix = "picture " + name + ": player at (";
        int used = 0;
        ASSERT_EQ(std::sscanf(player->what.c_str() + prefix.size(), "%f, %f, %f), %n", &seen[i].x, &seen[i].y,
                              &seen[i].z, &used),
                  3)
            << player->what;
        seen[i].rest = player->what.substr(prefix.size() + static_cast<size_t>(used));
        EXPECT_NEAR(seen[i].y, groundY, 0.05f) << player->what << ": on the floor";
        EXPECT_EQ(seen[i].rest.rfind("state movement, sequences ", 0), 0u) << player->what;
        EXPECT_TRUE(FileBytes(run.shots / (name + ".png")).size() > 0) << name;
    }
    EXPECT_NE(seen[0].rest.find(" idle"), std::string::npos) << seen[0].rest;
    EXPECT_NE(seen[1].rest.find(" walk"), std::string::npos) << seen[1].rest;
    EXPECT_GT(seen[1].z - seen[0].z, 1.0f) << "walked along +z";
    EXPECT_NEAR(seen[1].x, seen[0].x, 0.1f) << "straight ahead";
    EXPECT_TRUE(FileBytes(run.shots / "player-a.png") != FileBytes(run.shots / "player-walk.png"))
        << "the player moved in the picture";
}

TEST(DemoRunTest, BootTitleLevelOneAndBackToTheTitle)
{
    const DemoRun run = RunDemo("first", 630);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.exitCode, 0);
    for (const char* report : {"runtime error", "AddressSanitizer", "LeakSanitizer", "ThreadSanitizer"})
        EXPECT_EQ(run.output.find(report), std::string::npos) << report;

    // Start-up: the fonts by both routes, and the region's text table.
    EXPECT_NE(run.Find("font debug: from its glyph sheet, 109 glyphs, page 256 x 128"), nullptr);
    EXPECT_NE(run.Find("font normal: prebuilt, 109 glyphs, page 512 x 256"), nullptr);
    EXPECT_NE(run.Find("font symbols: prebuilt, 6 glyphs, page 128 x 128"), nullptr);
    EXPECT_NE(run.Find("text table text_ENUK.csv read: 62 texts"), nullptr);
    CheckTitleText(run);

    // The menus: A on the title shows the save-slot menu with its slot
    // selected and the accept sound; 1 in the level shows the pause menu.
    const Event* slots = run.Find("menu SaveSlotSelectionMenu shown");
    ASSERT_NE(slots, nullptr);
    EXPECT_NE(run.Find("menu item SaveSlotSelectionMenu|HelperGroup|Profile0 selected", slots->seconds), nullptr);
    // Showing it checked the save files on the empty flash: five empty slots,
    // the options and the banner with one icon.
    for (const char* slot : {"zav01.sav", "zav02.sav", "zav03.sav", "zav04.sav", "zav05.sav"})
        EXPECT_NE(run.Find(std::string("flash ") + slot + ": 81888 bytes, unused", slots->seconds), nullptr) << slot;
    EXPECT_NE(run.Find("flash settings.sav: 5088 bytes", slots->seconds), nullptr);
    EXPECT_NE(run.Find("flash banner.bin: 29344 bytes", slots->seconds), nullptr);
    EXPECT_NE(run.Find("sound event ZAV_01/Sfx/GUI/SFX_GUI_ACCEPT01 started", slots->seconds), nullptr);
    EXPECT_NE(run.Find("menu SaveSlotSelectionMenu closed", slots->seconds), nullptr) << "closed by the switch";
    const Event* pause = run.Find("menu PauseMenu shown", slots->seconds);
    ASSERT_NE(pause, nullptr);
    EXPECT_NE(run.Find("menu item PauseMenu|resume selected", pause->seconds), nullptr);
    EXPECT_NE(run.Find("menu PauseMenu closed", pause->seconds), nullptr) << "closed on the way to the title";
    CheckMenuPicture(run, "save-slots");
    CheckMenuPicture(run, "pause-menu");

    // The level's trigger element watched the player from the start: he
    // stands inside it, so it reported him inside.
    EXPECT_NE(run.Find("trigger StartArea (TriggerElement)"), nullptr);
    EXPECT_NE(run.Find("trigger StartArea delivered 259 first"), nullptr);

    const Event* title = run.Find("MainMenuState entered");
    ASSERT_NE(title, nullptr) << "the title screen was reached";
    const Event* asked = run.Find("switch GameZavState", title->seconds);
    ASSERT_NE(asked, nullptr) << "the script asked for level 1";
    const Event* loading = run.Find("loading begun", asked->seconds);
    ASSERT_NE(loading, nullptr);
    EXPECT_NEAR(loading->seconds - asked->seconds, 0.75, 0.05) << "the switch waits 0.75 s";

    EXPECT_NE(run.Find("level 1 Level001 built with 3 sectors", loading->seconds), nullptr);
    // The level's shadow boxes; the least player is their one caster.
    EXPECT_NE(run.Find("shadow boxes read: 2 (Hall A, Blue pool); casters 1", loading->seconds), nullptr);
    // The image space's targets inside the full-screen one, each with its
    // size, format and offset.
    const char* const targets[][2] = {{"luminanceTarget: 320 x ", " L8 at byte 0 "},
                                      {"bloomTarget3: 80 x ", " L8 at byte "},
                                      {"waterRefractionTarget: 320 x ", " R5G6B5 at byte "},
                                      {"halfScreenTarget: 320 x ", " A8R8G8B8 at byte "}};
    for (const auto& [name, rest] : targets)
    {
        const Event* target = run.Find(std::string("image-space target ") + name);
        ASSERT_NE(target, nullptr) << name;
        EXPECT_NE(target->what.find(rest), std::string::npos) << target->what;
    }
    const Event* start = run.Find("start sector found ", loading->seconds);
    ASSERT_NE(start, nullptr) << "the start sector is found by its name";
    EXPECT_EQ(start->what, "start sector found A");
    EXPECT_NE(run.Find("start loading finished", loading->seconds), nullptr);
    // Every script class the level names is one the game has.
    const Event* scripts = run.Find("level 1 scripts read: ", loading->seconds);
    ASSERT_NE(scripts, nullptr) << "the account lists the level's scripts";
    EXPECT_NE(scripts->what.find("; not created: none"), std::string::npos) << scripts->what;
    const Event* entered = run.Find("GameZavState entered (level casts: 9)", loading->seconds);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(run.Line("finished-loading events"), "1");
    int inits = -1;
    int twice = -1;
    const std::string initLine = run.Line("init events");
    ASSERT_EQ(std::sscanf(initLine.c_str(), "%d, elements given one twice: %d", &inits, &twice), 2)
        << initLine;
    EXPECT_GT(inits, 0);
    EXPECT_EQ(twice, 0) << "every element is told once that it is initialised";

    // The player was put on the level's start and stepped down onto the stone floor at height 0.
    const Event* ground = run.Find("player stands on ground at ", loading->seconds);
    ASSERT_NE(ground, nullptr) << "the player found ground below the start";
    float groundX = 0.0f, groundY = 1.0f, groundZ = 0.0f;
    ASSERT_EQ(std::sscanf(ground->what.c_str(), "player stands on ground at (%f, %f, %f)", &groundX, &groundY, &groundZ),
              3)
        << ground->what;
    EXPECT_NEAR(groundY, 0.0f, 0.1f) << ground->what;
    CheckPlayerPictures(run, groundY);

    const Event* ended = run.Find("loading ended", entered->seconds - 0.001);
    ASSERT_NE(ended, nullptr);
    const Event* idle = run.Find("loading idle", ended->seconds);
    ASSERT_NE(idle, nullptr);
    EXPECT_NEAR(idle->seconds - ended->seconds, 1.0, 0.1) << "the fade into the game takes a second";

    const Event* back = run.Find("switch MainMenuState", entered->seconds);
    ASSERT_NE(back, nullptr) << "the script went back to the title";
    const Event* camera = run.Find("camera ", loading->seconds);
    ASSERT_NE(camera, nullptr) << "a camera is active in level 1";
    EXPECT_EQ(camera->what, "camera PlayerCamera cut");
    EXPECT_LT(camera->seconds, back->seconds);

    // The script's flight: pushed once the level is in and shown, then the
    // active sector follows the camera A, B, C by the level's downward ray on
    // the collision file, each sector loaded before the camera enters it.
    const Event* flight = run.Find("camera Flythrough", entered->seconds);
    ASSERT_NE(flight, nullptr) << "the script's camera was pushed";
    EXPECT_EQ(flight->what, "camera Flythrough cut");
    EXPECT_GE(flight->seconds, idle->seconds) << "the camera was pushed after the loading screen went idle";
    EXPECT_LT(flight->seconds, back->seconds);
    CheckChasePicture(run, *idle, *flight, Vector2f{groundX, groundZ});
    const Event* walking = PictureNote(run, "player-a");
    ASSERT_NE(walking, nullptr);
    CheckFootsteps(run, *walking, *flight, groundY);
    CheckMonologue(run, *flight);

    std::vector<const Event*> course;
    for (const Event& event : run.events)
        if (event.seconds >= loading->seconds && event.seconds <= back->seconds &&
            event.what.compare(0, 14, "active sector ") == 0)
            course.push_back(&event);
    ASSERT_EQ(course.size(), 3u) << "the active sector changes A, B, C";
    EXPECT_EQ(course[0]->what, "active sector A from the start position");
    const char* names[] = {"A", "B", "C"};
    for (size_t i = 0; i < course.size(); ++i)
    {
        const std::string name = names[i];
        EXPECT_EQ(course[i]->what.compare(0, 15, "active sector " + name), 0) << course[i]->what;
        if (i > 0)
        {
            EXPECT_NE(course[i]->what.find("found by the ray"), std::string::npos) << course[i]->what;
            EXPECT_GE(course[i]->seconds, flight->seconds) << "the flight, not the start, moves it";
        }
        // The start sector becomes active as its load is asked for; the
        // flight starts in it.
        const double enters = i == 0 ? flight->seconds : course[i]->seconds;
        const Event* loaded = run.Find("sector loaded " + name, loading->seconds);
        ASSERT_NE(loaded, nullptr) << name;
        EXPECT_LE(loaded->seconds, enters) << name << " is loaded before the camera enters it";
    }
    EXPECT_EQ(run.Find("forced sector reload", loading->seconds), nullptr);
    CheckLevelPictures(run, *flight);
    CheckDecalAndPool(run);
    const Event* lastPicture = PictureNote(run, LEVEL_PICTURES[std::size(LEVEL_PICTURES) - 1]);
    ASSERT_NE(lastPicture, nullptr);
    EXPECT_LT(lastPicture->seconds, back->seconds);
    const Event* streamedOut = run.Find("sector unloaded A", course.back()->seconds);
    ASSERT_NE(streamedOut, nullptr) << "A is streamed out once the camera is in C";
    EXPECT_LT(streamedOut->seconds, back->seconds);
    EXPECT_NE(run.Find("MainMenuState entered (level casts: 0)", back->seconds), nullptr)
        << "the level casts are gone";
    EXPECT_NE(run.Line("sectors streamed").find("loaded"), std::string::npos);

    // The demo's enemy settings hold no sections yet: every type keeps its values.
    EXPECT_NE(run.Find("enemy settings read: every type keeps its own values"), nullptr);

    // Sound: the project is loaded anew at each switch; the title music plays
    // on the title screen and stops when the level is asked for.
    EXPECT_NE(run.Find("sound project ZAV_01 loaded"), nullptr);
    const Event* project = run.Find("sound project ZAV_01 loaded", asked->seconds);
    ASSERT_NE(project, nullptr) << "the level's switch loads the project";
    EXPECT_LE(project->seconds, entered->seconds);
    const char* music = "sound event ZAV_01/music/MUS_FRONTEND01 ";
    const Event* started = run.Find(std::string(music) + "started");
    ASSERT_NE(started, nullptr) << "the title music starts";
    EXPECT_GE(started->seconds, title->seconds - 0.5);
    EXPECT_LT(started->seconds, asked->seconds);
    const Event* stopped = run.Find(std::string(music) + "stopped", started->seconds);
    ASSERT_NE(stopped, nullptr) << "the title music stops";
    EXPECT_LE(stopped->seconds, loading->seconds + 0.1);
    EXPECT_NE(run.Find("sound project ZAV_01 loaded", back->seconds), nullptr);
    EXPECT_NE(run.Find(std::string(music) + "started", back->seconds), nullptr)
        << "and plays again on the title";

    // The level's sound settings: its group loaded, the music and ambience
    // named in levelSettings.txt playing until the flight ends; the sound
    // elements created, the 3D one played as the listener on the flying
    // camera came within its minimum distance.
    const std::string levelMusic = SettingsText("music Name");
    const std::string ambience = SettingsText("ambience Name");
    ASSERT_FALSE(levelMusic.empty());
    ASSERT_FALSE(ambience.empty());
    EXPECT_NE(run.Find("sound group ZAV_01/level01 loaded", asked->seconds), nullptr);
    for (const std::string& line : {"music at level start: " + levelMusic, "ambience at level start: " + ambience})
    {
        const Event* levelSound = run.Find(line, asked->seconds);
        ASSERT_NE(levelSound, nullptr) << line;
        EXPECT_LT(levelSound->seconds, back->seconds) << line;
    }
    for (const std::string& event : {levelMusic, ambience})
    {
        const Event* playing = run.Find("sound event " + event + " started", asked->seconds);
        ASSERT_NE(playing, nullptr) << event;
        EXPECT_LT(playing->seconds, flight->seconds) << event;
        const Event* stop = run.Find("sound event " + event + " stopped", playing->seconds);
        ASSERT_NE(stop, nullptr) << event << " stops when the level is left";
        EXPECT_GE(stop->seconds, back->seconds) << event << " plays to the end of the flight";
        EXPECT_GT(stop->seconds, lastPicture->seconds) << event << " plays at the last picture";
    }
    // The wind blown by the script drives the fountain: the pictures after
    // the push name the profile and a rising strength, and the fountain's
    // particles are among the systems drawn.
    const Event* windA = PictureNote(run, LEVEL_PICTURES[0]);
    const Event* windB = PictureNote(run, LEVEL_PICTURES[1]);
    ASSERT_NE(windA, nullptr);
    ASSERT_NE(windB, nullptr);
    float strengthA = -1.0f;
    float strengthB = -1.0f;
    for (auto [note, strength] : {std::pair{windA, &strengthA}, std::pair{windB, &strengthB}})
    {
        const size_t at = note->what.find("; wind ");
        ASSERT_NE(at, std::string::npos) << note->what;
        EXPECT_EQ(std::sscanf(note->what.c_str() + at, "; wind %f toward (1.00, 0.00), profile Wind 1", strength), 1)
            << note->what;
        EXPECT_NE(note->what.find("profile Wind 1"), std::string::npos) << note->what;
    }
    EXPECT_GT(strengthB, strengthA) << "the wind fades in over its 2 s";
    const Event* drawn = run.Find("picture ", windB->seconds);
    while (drawn != nullptr && drawn->what.find("particle systems drawn") == std::string::npos)
        drawn = run.Find("picture ", drawn->seconds + 1e-3);
    ASSERT_NE(drawn, nullptr) << "the particle systems drawn in B's picture";
    EXPECT_NE(drawn->what.find("Fountain "), std::string::npos) << drawn->what;
    EXPECT_EQ(drawn->what.find("Fountain 0;"), std::string::npos) << drawn->what;

    for (const char* element : {"Wind", "Fountain"})
        EXPECT_NE(run.Find(std::string("sound element ") + element + " created", asked->seconds), nullptr)
            << element;
    const Event* fountain = run.Find("sound event ZAV_01/level01/SFX_FOUNTAIN01 started", flight->seconds);
    ASSERT_NE(fountain, nullptr) << "the 3D element's event played during the flight";
    EXPECT_LT(fountain->seconds, lastPicture->seconds);
    float nearest = -1.0f;
    float minimum = -1.0f;
    const std::string nearestLine = run.Line("listener nearest to Fountain");
    ASSERT_EQ(std::sscanf(nearestLine.c_str(), "%f (minimum distance %f)", &nearest, &minimum), 2) << nearestLine;
    EXPECT_LT(nearest, minimum) << "the listener came within the element's minimum distance";

    // The same script on the same fixed step draws the same pictures, byte
    // for byte, however long the loader took; the second run ends once its
    // last picture is shown.
    CheckEnvironmentPictures(run);
    const int lastFrame = PictureFrame(run, "rift-c");
    ASSERT_GT(lastFrame, PictureFrame(run, LEVEL_PICTURES[std::size(LEVEL_PICTURES) - 1]));
    const DemoRun again = RunDemo("second", lastFrame);
    SCOPED_TRACE(again.output);
    EXPECT_EQ(again.exitCode, 0);
    for (const char* name : {"level-a", "level-b", "level-c", "snow-c", "rift-c"})
    {
        const std::string first = FileBytes(run.shots / (std::string(name) + ".png"));
        ASSERT_FALSE(first.empty()) << name;
        EXPECT_TRUE(first == FileBytes(again.shots / (std::string(name) + ".png")))
            << name << " differs in the second run";
    }
    std::filesystem::remove_all(run.shots);
    std::filesystem::remove_all(again.shots);
}

} // namespace
