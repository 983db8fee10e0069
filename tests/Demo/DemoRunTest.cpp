// The game executable run end to end on the demo disc with the demo's input
// scripts and a fixed frame time. The play-through: boot, title screen, the
// save-slot menus and "New game", level 1, the player walking from A through
// the door past the fountain in B (footfalls and prints on the stone, the
// inner monologue's line) into C, a pause on the way, snow and a shadow rift
// in C, and back to the title screen through the pause menu; a second run
// must draw the same pictures byte for byte. The flight: level 1 started by
// the script, the level's camera flying from A through B into C with a
// picture in each. The runs' printed accounts are checked line by line, the
// pictures pixel by pixel.

#include "tests/Demo/DemoRun.h"
#include "tests/Demo/DemoFinaleChecks.h"
#include "tests/Demo/DemoSaveChecks.h"
#include "tests/Demo/DemoShedChecks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Demo;

// The level's pictures, one a sector, in the order the flight takes them.
const char* const LEVEL_PICTURES[] = {"level-a", "level-b", "level-c"};
const char* const PICTURE_SECTORS[] = {"A", "B", "C"};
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


// The player's walk and run: footfalls on the stone sound at the level's
// stone volumes or less (the camera's distance lowers them), and prints are
// laid on the floor, all between the two events.
void CheckFootsteps(const DemoRun& run, const Event& walkStart, const Event& walkEnd, float groundY)
{
    // The level's stone volumes (levelSettings.txt): 0.8 walking, 1.0 running.
    const struct
    {
        const char* event;
        float volume;
    } gaits[] = {{"ZAV_01/Sfx/footsteps/stone/footstep_walk", 0.8f}, {"ZAV_01/Sfx/footsteps/stone/footstep_run", 1.0f}};
    int footfalls = 0;
    for (const auto& gait : gaits)
        for (const Event& event : run.events)
        {
            const std::string prefix = std::string("footstep ") + gait.event + " at volume ";
            if (event.seconds < walkStart.seconds || event.seconds > walkEnd.seconds ||
                event.what.compare(0, prefix.size(), prefix) != 0)
                continue;
            ++footfalls;
            const float volume = std::strtof(event.what.c_str() + prefix.size(), nullptr);
            EXPECT_GT(volume, 0.0f) << event.what;
            EXPECT_LE(volume, gait.volume) << "the level's volume for the gait at most: " << event.what;
            EXPECT_NE(run.Find(std::string("sound event ") + gait.event + " started", event.seconds), nullptr)
                << "the kit played it: " << event.what;
        }
    EXPECT_GE(footfalls, 2) << "both feet came down on the stone";
    int prints = 0;
    for (const Event& event : run.events)
    {
        float x = 0.0f, y = 1.0f, z = 0.0f;
        if (event.seconds < walkStart.seconds || event.seconds > walkEnd.seconds ||
            std::sscanf(event.what.c_str(), "footprint laid on stone at (%f, %f, %f)", &x, &y, &z) != 3)
            continue;
        ++prints;
        // On the floor, or on the top of the block in C, 5 high.
        EXPECT_TRUE(std::fabs(y - groundY) < 0.05f || std::fabs(y - groundY - 5.0f) < 0.05f) << event.what;
    }
    EXPECT_GE(prints, 2) << "prints were laid on the stone";
}

// The script starts monologue entry 1 after the event: its one line (text
// 95000) with the options' subtitles on reaches the HUD, and its voice stream
// of 2.5 s plays to its end (a pause holds it: it may end later).
void CheckMonologue(const DemoRun& run, const Event& after)
{
    const std::string text = DemoText(95000);
    ASSERT_FALSE(text.empty()) << "the demo's table has the line's text";
    const Event* line = run.Find("monologue entry 1 line 1 of 1: ", after.seconds);
    ASSERT_NE(line, nullptr) << "the entry's line started";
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
    EXPECT_GE(ended->seconds - playing->seconds, 2.4);
}

// The cross values of a mixer box's account line ("mixer box DoorMix
// entered: cross z 0.02 x 0.50 main 0.00 additional 0.20, reverb none 0.00").
struct MixerLine
{
    float z = -1.0f, x = -1.0f, main = -1.0f, additional = -1.0f;
    std::string reverb;
};
bool ReadMixerLine(const Event& event, MixerLine& out)
{
    const size_t colon = event.what.find(": cross z ");
    if (colon == std::string::npos)
        return false;
    char reverb[64] = {};
    float amount = 0.0f;
    if (std::sscanf(event.what.c_str() + colon, ": cross z %f x %f main %f additional %f, reverb %63s %f", &out.z,
                    &out.x, &out.main, &out.additional, reverb, &amount) != 6)
        return false;
    char text[96];
    std::snprintf(text, sizeof text, "%s %.2f", reverb, static_cast<double>(amount));
    out.reverb = text;
    return true;
}

// Through the door A's sound blends into B's: the box across it is entered
// from A (its blue end), switches half way to its red side (B's reverb
// "big_cave" at half strength, exterior) and is left into B, while the
// level's music and ambience play on untouched.
void CheckDoorMix(const DemoRun& run, const Event& from, const Event& until)
{
    const Event* entered = run.Find("mixer box DoorMix entered: ", from.seconds);
    ASSERT_NE(entered, nullptr) << "the player walked into the box";
    MixerLine in;
    ASSERT_TRUE(ReadMixerLine(*entered, in)) << entered->what;
    EXPECT_LT(in.main, 0.5f) << "entered from A";
    EXPECT_NE(in.reverb.compare(0, 8, "big_cave"), 0) << "A has no cave reverb: " << entered->what;
    const Event* red = run.Find("mixer box DoorMix switched to red: ", entered->seconds);
    ASSERT_NE(red, nullptr) << "the middle was crossed";
    MixerLine half;
    ASSERT_TRUE(ReadMixerLine(*red, half)) << red->what;
    EXPECT_GE(half.main, 0.5f);
    EXPECT_LT(half.main, 0.7f) << "switched at the middle";
    EXPECT_NEAR(half.x, 0.5f, 0.2f) << "through the middle of the door";
    EXPECT_EQ(half.reverb, "big_cave 0.50") << red->what;
    const Event* reverb = run.Find("reverb big_cave at 0.50", entered->seconds);
    ASSERT_NE(reverb, nullptr);
    EXPECT_LE(reverb->seconds, red->seconds);
    EXPECT_NE(run.Find("sound reverb set: ", entered->seconds), nullptr) << "the kit was given the blend";
    const Event* area = run.Find("sound area exterior", entered->seconds);
    ASSERT_NE(area, nullptr);
    EXPECT_LE(area->seconds, red->seconds);
    const Event* left = run.Find("mixer box DoorMix left: ", red->seconds);
    ASSERT_NE(left, nullptr) << "the player walked on into B";
    MixerLine out;
    ASSERT_TRUE(ReadMixerLine(*left, out)) << left->what;
    EXPECT_GT(out.main, 0.9f) << "left at B's end";
    EXPECT_EQ(out.reverb, "big_cave 0.50") << "B keeps its reverb";
    EXPECT_LT(left->seconds, until.seconds);
    EXPECT_EQ(run.Find("mixer box DoorMix switched to blue", entered->seconds), nullptr);
    const Event* switched = run.Find("music switch to", entered->seconds);
    EXPECT_TRUE(switched == nullptr || switched->seconds > until.seconds) << "the music was not touched";
    EXPECT_EQ(run.Find("ambience slot 0 crossfade", entered->seconds), nullptr) << "nor the ambience";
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
        // The level's start script blows "Wind 1" along +x.
        EXPECT_NE(note->what.find(" toward (1.00, 0.00), profile Wind 1"), std::string::npos) << note->what;
        EXPECT_EQ(note->what.find("; wind 0.000 "), std::string::npos) << "the wind blows: " << note->what;

        Picture picture;
        ASSERT_TRUE(ReadPicture(run.shots / (name + ".png"), picture)) << "the picture exists and decodes";
        ASSERT_EQ(picture.width, DISPLAY_WIDTH);
        ASSERT_EQ(picture.height, DISPLAY_HEIGHT);
        // The letterbox bar is black; the picture starts below it (its edge
        // row is blended by the copy's vertical filter).
        const int centre = picture.width / 2;
        const auto [top, bottom] = FindViewRows(picture);
        ASSERT_LT(top, picture.height / 2) << "the picture is not black";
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

// What a picture shows of the environment: snow, a shadow rift, C's bolt.
struct EnvironmentSeen
{
    const char* name;
    bool snow, rift, bolt;
};

// The flakes are drawn in the pictures after the script lets it snow and the
// rift is in force after it enters one, neither before. The bolt on C's far
// wall belongs to no sector: it is drawn wherever the camera sees it, from A
// through the door too.
void CheckEnvironmentPictures(const DemoRun& run, const std::vector<EnvironmentSeen>& pictures)
{
    for (const EnvironmentSeen& p : pictures)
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
    for (size_t i = 1; i < pictures.size(); ++i)
        EXPECT_TRUE(FileBytes(run.shots / (std::string(pictures[i].name) + ".png")) !=
                    FileBytes(run.shots / (std::string(pictures[i - 1].name) + ".png")))
            << pictures[i].name << " differs from " << pictures[i - 1].name;
}


// A's painted mark and B's pool: the account lists their techniques among
// those drawn in the pictures that show them, and their pixels are unlike
// the bare floor's. The mark is saturated red, which no floor, wall or trim
// of the level is; the pool's blue-green layers over the refracted floor
// and the sky's blue give pixels greener and bluer than red by more than
// any floor slab, with green and blue close and short of the near-white,
// bluer glow of the bolts over the night sky. Level-c, with neither in
// view, has none of either.
void CheckDecalAndPool(const DemoRun& run)
{
    const auto red = [](const uint8_t* c) { return c[0] - c[1] > 110 && c[0] - c[2] > 110; };
    const auto water = [](const uint8_t* c)
    { return c[1] - c[0] > 25 && c[2] - c[0] > 25 && std::abs(c[2] - c[1]) < 20 && c[2] < 200; };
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

// The title screen's prompt and A-button symbol, white at the pulse's bright
// phase on the dark title picture: bright pixels in their rectangle (the
// frame buffer's (437, 272) to (644, 300), scaled to the display) and none
// in the same band left of it.
void CheckTitleText(const DemoRun& run)
{
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / "title-screen.png", picture));
    const auto bright = [&](int left, int right, int top, int bottom)
    { return CountBright(picture, left, top, right, bottom); };
    EXPECT_GT(bright(420, 455, 305, 360), 100) << "the A-button symbol";
    EXPECT_GT(bright(455, 620, 305, 360), 300) << "the prompt";
    EXPECT_EQ(bright(100, 400, 305, 360), 0) << "nothing bright left of the symbol";

    // The night backdrop fills its box of the reference screen, (152, 53) to (872, 458) of the
    // centred area (the frame buffer's (95, 42) to (545, 363), the picture's (95, 57) to (545,
    // 431)), over black: its inner border all backdrop, everything outside it black but for
    // the prompt, which runs on past the box's right edge.
    const auto backdrop = [&](int x, int y)
    {
        const uint8_t* p = picture.At(x, y);
        return p[0] + p[1] + p[2] >= 24 ? 1 : 0;
    };
    const auto lit = [&](int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += backdrop(x, y);
        return count;
    };
    constexpr int boxLeft = 95, boxTop = 57, boxRight = 545, boxBottom = 431;
    EXPECT_EQ(lit(boxLeft + 1, boxTop + 1, boxRight - 1, boxTop + 2), boxRight - boxLeft - 2) << "the box's top row";
    EXPECT_EQ(lit(boxLeft + 1, boxBottom - 2, boxRight - 1, boxBottom - 1), boxRight - boxLeft - 2)
        << "the box's bottom row";
    EXPECT_EQ(lit(boxLeft + 1, boxTop + 1, boxLeft + 2, boxBottom - 1), boxBottom - boxTop - 2) << "the box's left column";
    EXPECT_EQ(lit(boxRight - 2, boxTop + 1, boxRight - 1, boxBottom - 1), boxBottom - boxTop - 2)
        << "the box's right column";
    EXPECT_EQ(lit(0, 0, picture.width, boxTop - 2), 0) << "black above the box";
    EXPECT_EQ(lit(0, boxBottom + 2, picture.width, picture.height), 0) << "black below the box";
    EXPECT_EQ(lit(0, 0, boxLeft - 2, picture.height), 0) << "black left of the box";
    EXPECT_EQ(lit(boxRight + 2, 0, picture.width, 305), 0) << "black right of the box, above the prompt";
    EXPECT_EQ(lit(boxRight + 2, 360, picture.width, picture.height), 0) << "black right of the box, below the prompt";
}


// The first picture of the level: the level's first camera, the chase
// camera, with its eye the settings' distance behind the standing player
// (within 0.02), above it, and the look-at point ahead of it.
void CheckChasePicture(const DemoRun& run, const Event& idle, Vector2f player)
{
    const Event* note = PictureNote(run, "chase-a");
    ASSERT_NE(note, nullptr) << "the account notes the picture";
    EXPECT_GE(note->seconds, idle.seconds) << "taken once the level is shown";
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


// The demo's player figure shows its materials' colours unlit
// (data/demo/characters/PC.txt): the coat's, which nothing else of the level
// is (the trousers' grey is the walls' in shadow, the skin is lit by bloom).
// The tolerance takes the eye vignette's darkening.
constexpr int PLAYER_COLOURS[][3] = {{140, 51, 26}};
constexpr int PLAYER_TOLERANCE = 16;

// Pixels of the player's colours inside the rectangle the account gives for
// the player's bounding sphere, the view being the picture between the
// letterbox bars; and none of them outside it, where floor and walls are.
void CheckPlayerDrawn(const DemoRun& run, const std::string& name)
{
    SCOPED_TRACE(name);
    PlayerSeen seen;
    ASSERT_TRUE(PlayerIn(run, name, seen));
    ASSERT_TRUE(seen.onView) << seen.line;
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / (name + ".png"), picture));
    const auto [top, bottom] = FindViewRows(picture);
    const auto player = [](const uint8_t* c)
    {
        return std::any_of(std::begin(PLAYER_COLOURS), std::end(PLAYER_COLOURS), [&](const int (&colour)[3])
                           {
                               return std::abs(c[0] - colour[0]) <= PLAYER_TOLERANCE &&
                                      std::abs(c[1] - colour[1]) <= PLAYER_TOLERANCE &&
                                      std::abs(c[2] - colour[2]) <= PLAYER_TOLERANCE;
                           });
    };
    const int viewHeight = bottom - top + 1;
    const int left = std::max(0, static_cast<int>(seen.left * picture.width));
    const int right = std::min(picture.width - 1, static_cast<int>(seen.right * picture.width));
    // Inside the view only: the letterbox bars are black too.
    const int upper = std::max(top + 2, top + static_cast<int>(seen.top * viewHeight));
    const int lower = std::min(bottom - 2, top + static_cast<int>(seen.bottom * viewHeight));
    int inside = 0;
    for (int y = upper; y <= lower; ++y)
        for (int x = left; x <= right; ++x)
            inside += player(picture.At(x, y)) ? 1 : 0;
    EXPECT_GT(inside, 200) << "the player's colours inside " << left << ", " << upper << " to " << right << ", "
                           << lower << ": " << seen.line;
    int outside = 0;
    for (int y = top + 2; y < bottom - 2; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (x < left - 2 || x > right + 2 || y < upper - 2 || y > lower + 2)
                outside += player(picture.At(x, y)) ? 1 : 0;
    EXPECT_LT(outside, 20) << "none of them elsewhere in the view";
}

// The walk: at each picture the player stands on the floor (within the
// keep distance of the ground found at the start), in C on the top of the
// block he climbed (5 high), in the sector named, and further along +z than
// at the one before; it came through the door (z 10, |x| < 2) into B.
void CheckWalk(const DemoRun& run, float groundY)
{
    const struct
    {
        const char* picture;
        const char* sector;
        float height;
    } stops[] = {{"chase-a", "A", 0.0f}, {"fountain-b", "B", 0.0f}, {"walk-c", "C", 5.0f}};
    float lastZ = -1e9f;
    for (const auto& stop : stops)
    {
        SCOPED_TRACE(stop.picture);
        PlayerSeen seen;
        ASSERT_TRUE(PlayerIn(run, stop.picture, seen)) << "the account describes the player";
        EXPECT_EQ(seen.sector, stop.sector) << seen.line;
        EXPECT_EQ(seen.state, "movement") << seen.line;
        EXPECT_NEAR(seen.y, groundY + stop.height, 0.05f) << "on the floor: " << seen.line;
        EXPECT_GT(seen.z, lastZ + 1.0f) << "further along +z: " << seen.line;
        lastZ = seen.z;
    }
    const Event* door = run.Find("player in sector B at (");
    ASSERT_NE(door, nullptr) << "the player came into B";
    float x = 99.0f, y = 0.0f, z = 0.0f;
    ASSERT_EQ(std::sscanf(door->what.c_str(), "player in sector B at (%f, %f, %f)", &x, &y, &z), 3) << door->what;
    EXPECT_NEAR(z, 10.0f, 0.5f) << "at the wall between A and B: " << door->what;
    EXPECT_LT(std::fabs(x), 2.0f) << "through the door: " << door->what;
    const Event* inA = run.Find("player in sector A at (");
    ASSERT_NE(inA, nullptr);
    EXPECT_LT(inA->seconds, door->seconds);
    const Event* inC = run.Find("player in sector C at (", door->seconds);
    ASSERT_NE(inC, nullptr) << "the player came into C";
}

// By the fountain: the wind "Wind 1" blows along +x within its profile's
// base strength plus its variance (data/demo/disc/common/Settings/global.txt:
// 0.45, -0.1 to +0.15), and the fountain's live drops lie on average to the
// wind's side of it.
void CheckFountainInTheWind(const DemoRun& run)
{
    const Event* note = PictureNote(run, "fountain-b");
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->what.find(" toward (1.00, 0.00), profile Wind 1"), std::string::npos) << note->what;
    const float strength = WindIn(*note);
    EXPECT_GE(strength, 0.45f - 0.1f - 1e-3f) << note->what;
    EXPECT_LE(strength, 0.45f + 0.15f + 1e-3f) << note->what;
    ParticlesSeen drops;
    ASSERT_TRUE(ParticlesIn(run, "fountain-b", "Fountain", drops)) << "the fountain is drawn with live drops";
    EXPECT_GT(drops.live, 0);
    // The swarm over the basin (sounds.txt): 0.6 across at 20 flies a cubic unit.
    // The flies' spaces near the camera are found every 2 s, so the picture
    // taken as the player comes up may precede them: the pause by the fountain
    // shows them.
    const Event* flies = run.Find("picture pause-menu: flies ");
    ASSERT_NE(flies, nullptr) << "the account lists the flies";
    int active = 0;
    int spaces = 0;
    ASSERT_EQ(std::sscanf(flies->what.c_str(), "picture pause-menu: flies %d active in %d", &active, &spaces), 2)
        << flies->what;
    EXPECT_EQ(spaces, 1) << flies->what;
    EXPECT_EQ(active, 18) << flies->what;
    EXPECT_GT(drops.driftX, 0.05f) << "carried along the wind";
    EXPECT_GT(drops.driftX, std::fabs(drops.driftZ)) << "more along the wind than across it";
}

// The player's "Wind Effects" (data/demo/disc/common/Settings/player.txt):
// with each level picture the account lists the bones the wind moved, the
// head and both hands while the wind is above 0.1, none in a calm.
void CheckWindBones(const DemoRun& run, const std::vector<std::string>& pictures)
{
    for (const std::string& name : pictures)
    {
        SCOPED_TRACE(name);
        const Event* note = PictureNote(run, name);
        ASSERT_NE(note, nullptr);
        const std::string prefix = "picture " + name + ": bones moved by the wind: ";
        const Event* bones = run.Find(prefix);
        ASSERT_NE(bones, nullptr) << "the account lists the bones the wind moved";
        const std::string moved = bones->what.substr(prefix.size());
        if (WindIn(*note) <= 0.1f)
        {
            EXPECT_EQ(moved, "none") << note->what;
            continue;
        }
        for (const char* bone : {"jHead by (", "jLeftHand by (", "jRightHand by ("})
            EXPECT_NE(moved.find(bone), std::string::npos) << moved;
    }
}


// While paused, with the stick still held forward, two pictures half a second
// apart show the player where it was and the fountain's drops as they were;
// after "ResumeGame" the player walks on.
void CheckPause(const DemoRun& run)
{
    const Event* shown = run.Find("menu PauseMenu shown");
    ASSERT_NE(shown, nullptr);
    const Event* paused = run.Find("pause logic: game paused", shown->seconds);
    ASSERT_NE(paused, nullptr) << "the pause menu's logic paused the game";
    PlayerSeen first, later;
    ASSERT_TRUE(PlayerIn(run, "pause-menu", first));
    ASSERT_TRUE(PlayerIn(run, "pause-still", later));
    const Event* firstNote = PictureNote(run, "pause-menu");
    const Event* laterNote = PictureNote(run, "pause-still");
    ASSERT_NE(firstNote, nullptr);
    ASSERT_NE(laterNote, nullptr);
    EXPECT_GE(firstNote->seconds, paused->seconds);
    EXPECT_NEAR(laterNote->seconds - firstNote->seconds, 0.5, 0.05);
    EXPECT_EQ(first.x, later.x);
    EXPECT_EQ(first.z, later.z) << first.line << " / " << later.line;
    ParticlesSeen dropsFirst, dropsLater;
    ASSERT_TRUE(ParticlesIn(run, "pause-menu", "Fountain", dropsFirst));
    ASSERT_TRUE(ParticlesIn(run, "pause-still", "Fountain", dropsLater));
    EXPECT_GT(dropsFirst.live, 0);
    EXPECT_EQ(dropsFirst.live, dropsLater.live);
    EXPECT_EQ(dropsFirst.x, dropsLater.x);
    EXPECT_EQ(dropsFirst.y, dropsLater.y);
    EXPECT_EQ(dropsFirst.z, dropsLater.z);
    const Event* resumed = run.Find("menu item PauseMenu|resume sent ResumeGame", laterNote->seconds);
    ASSERT_NE(resumed, nullptr);
    EXPECT_NE(run.Find("pause logic: game resumed", resumed->seconds), nullptr);
    EXPECT_NE(run.Find("menu PauseMenu closed", resumed->seconds), nullptr);
    PlayerSeen walking;
    ASSERT_TRUE(PlayerIn(run, "walk-c", walking));
    EXPECT_GT(walking.z, later.z + 5.0f) << "walked on after the pause";
    CheckMenuPicture(run, "pause-menu");
}


// The farmer in B (scripting.txt: "Farmer01", its centre (-3, 0, 26),
// awareness 5, on "FarmerPath"): hidden until the player comes within 5 of
// its centre, then it fades in and walks its path, sending an event at each
// node it reaches (7); the player entering "FightArea" takes it off the path
// (no node event after), and it walks at him and swings. While it is one of
// the active enemies the player's combat camera is pushed.
void CheckFarmerInB(const DemoRun& run)
{
    const Event* shown = run.Find("enemy Farmer01 fading in at (");
    ASSERT_NE(shown, nullptr) << "the farmer faded in";
    const size_t from = shown->what.find("the player ");
    ASSERT_NE(from, std::string::npos) << shown->what;
    const float distance = std::strtof(shown->what.c_str() + from + 11, nullptr);
    EXPECT_LT(distance, 5.0f) << "the player came within its awareness: " << shown->what;
    EXPECT_GT(distance, 4.0f) << "and it showed as soon as he did: " << shown->what;
    for (const char* hidden : {"chase-a", "fountain-b", "pause-menu", "pause-still"})
    {
        EnemySeen seen;
        ASSERT_TRUE(EnemyIn(run, hidden, "Farmer01", seen)) << hidden;
        EXPECT_EQ(seen.opacity, 0.0f) << "hidden while the player is farther: " << seen.line;
    }
    EnemySeen appears, walking;
    ASSERT_TRUE(EnemyIn(run, "farmer-appears", "Farmer01", appears));
    EXPECT_GT(appears.opacity, 0.0f) << appears.line;
    ASSERT_TRUE(EnemyIn(run, "farmer-path", "Farmer01", walking));
    EXPECT_EQ(walking.state, "STATE_WANDERAROUND") << walking.line;
    EXPECT_EQ(walking.opacity, 1.0f) << walking.line;

    const Event* fight = run.Find("trigger FightArea delivered 256 first");
    ASSERT_NE(fight, nullptr) << "the player walked into the fight's area";
    EXPECT_GT(fight->seconds, shown->seconds);
    int nodesBefore = 0, nodesAfter = 0;
    for (const Event& event : run.events)
        if (event.what.compare(0, 24, "enemy Farmer01 event 7 (") == 0)
            ++(event.seconds < fight->seconds ? nodesBefore : nodesAfter);
    EXPECT_GE(nodesBefore, 1) << "path nodes reached while on the path";
    EXPECT_EQ(nodesAfter, 0) << "none once off it";
    const Event* direct = run.Find("enemy Farmer01 state STATE_MOVE_DIRECT", fight->seconds);
    ASSERT_NE(direct, nullptr) << "it walks at the player";
    EXPECT_NE(run.Find("enemy Farmer01 state STATE_MELEE", direct->seconds), nullptr) << "and swings";

    const Event* joined = run.Find("enemy Farmer01 joined the active enemies");
    ASSERT_NE(joined, nullptr);
    const Event* combat = run.Find("camera CombatCamera ", joined->seconds);
    ASSERT_NE(combat, nullptr) << "the combat camera was pushed";
    EXPECT_LT(combat->seconds, joined->seconds + 0.1);
    const Event* left = run.Find("enemy Farmer01 left the active enemies", joined->seconds);
    if (left != nullptr)
    {
        EXPECT_LE(combat->seconds, left->seconds);
    }
}

// A hit the account gives: "enemy E hit: KIND by WEAPON, damage D, life A -> B of M".
struct HitSeen
{
    double seconds = 0.0;
    std::string kind, weapon;
    float damage = 0.0f, before = 0.0f, after = 0.0f;
};

std::vector<HitSeen> HitsOf(const DemoRun& run, const std::string& enemy)
{
    std::vector<HitSeen> hits;
    const std::string prefix = "enemy " + enemy + " hit: ";
    for (const Event& event : run.events)
    {
        if (event.what.compare(0, prefix.size(), prefix) != 0)
            continue;
        HitSeen hit;
        hit.seconds = event.seconds;
        const size_t by = event.what.find(" by ", prefix.size());
        char weapon[24] = {};
        float most = 0.0f;
        if (by != std::string::npos &&
            std::sscanf(event.what.c_str() + by, " by %23[A-Za-z], damage %f, life %f -> %f of %f", weapon,
                        &hit.damage, &hit.before, &hit.after, &most) == 5)
        {
            hit.kind = event.what.substr(prefix.size(), by - prefix.size());
            hit.weapon = weapon;
            hits.push_back(hit);
        }
    }
    return hits;
}

// The fight in B: the player aims at the farmer and the zapper hits it
// twice, then pick-axe strikes until it dies. Each hit takes exactly its
// weapon's damage off the farmer's life: the zapper's "hit damage", and for
// each strike, a first one, the built-in "Melee damage first" (0.3). Each
// hit but the killing one sends its scripts 29 (zapper) or 28 (pick axe);
// the killing one sends 6, once, and 38 follows after the death's phases
// (1 + 0.5 + 3 s). Then the farmer is no active enemy, no enemy is, the
// combat camera is gone and the player lives.
constexpr float MELEE_DAMAGE_FIRST = 0.3f;
constexpr double DEATH_PHASES = 1.0 + 0.5 + 3.0;

void CheckFight(const DemoRun& run)
{
    const Event* fight = run.Find("trigger FightArea delivered 256 first");
    ASSERT_NE(fight, nullptr);
    const Event* aiming = run.Find("player state aiming", fight->seconds);
    ASSERT_NE(aiming, nullptr) << "the player aimed";
    const float zapperDamage = WeaponSetting("Zapper", "hit damage");
    ASSERT_GT(zapperDamage, 0.0f);
    int zapperHits = 0, strikes = 0;
    const HitSeen* killing = nullptr;
    const std::vector<HitSeen> hits = HitsOf(run, "Farmer01");
    for (const HitSeen& hit : hits)
    {
        SCOPED_TRACE(hit.seconds);
        EXPECT_GT(hit.seconds, aiming->seconds);
        // The killing hit takes the rest, which the damage covers.
        if (hit.after > 0.0f)
            EXPECT_NEAR(hit.before - hit.after, hit.damage, 0.0015f) << "the life fell by the damage";
        else
            EXPECT_LE(hit.before, hit.damage + 0.0005f) << "the life fell to 0";
        const bool zapper = hit.weapon == "Zapper";
        EXPECT_TRUE(zapper || hit.weapon == "PickAxe") << hit.weapon;
        EXPECT_EQ(hit.kind, zapper ? "ranged" : "melee");
        EXPECT_NEAR(hit.damage, zapper ? zapperDamage : MELEE_DAMAGE_FIRST, 0.0005f);
        ++(zapper ? zapperHits : strikes);
        EXPECT_TRUE(zapper || zapperHits == 2) << "the strikes follow the two zapper hits";
        const Event* sent = run.Find(zapper ? "enemy Farmer01 event 29" : "enemy Farmer01 event 28", hit.seconds - 0.001);
        const Event* other = run.Find(zapper ? "enemy Farmer01 event 28" : "enemy Farmer01 event 29", hit.seconds - 0.001);
        if (hit.after > 0.0f)
        {
            ASSERT_NE(sent, nullptr) << "sent after the hit";
            EXPECT_LT(sent->seconds, hit.seconds + 0.001) << "with the hit";
            continue;
        }
        EXPECT_TRUE(sent == nullptr || sent->seconds > hit.seconds + 0.001) << "the killing hit sends no hit event";
        EXPECT_TRUE(other == nullptr || other->seconds > hit.seconds + 0.001);
        killing = &hit;
    }
    EXPECT_EQ(zapperHits, 2) << "the zapper hit twice";
    EXPECT_GE(strikes, 2) << "and strikes followed";
    ASSERT_NE(killing, nullptr) << "a hit killed the farmer";
    EXPECT_EQ(&hits.back(), killing) << "no hit after the killing one";
    const Event* died = run.Find("enemy Farmer01 event 6", killing->seconds - 0.001);
    ASSERT_NE(died, nullptr);
    EXPECT_LT(died->seconds, killing->seconds + 0.001) << "6 with the killing hit";
    EXPECT_EQ(run.Find("enemy Farmer01 event 6", died->seconds + 0.001), nullptr) << "6 once";
    EXPECT_EQ(run.Find("enemy Farmer01 event 6"), died);
    const Event* finished = run.Find("enemy Farmer01 event 38", died->seconds);
    ASSERT_NE(finished, nullptr) << "38 after the death's phases";
    EXPECT_NEAR(finished->seconds - died->seconds, DEATH_PHASES, 0.1);
    const Event* left = run.Find("enemy Farmer01 left the active enemies", died->seconds - 0.001);
    ASSERT_NE(left, nullptr) << "the dead farmer is no active enemy";
    EXPECT_LT(left->seconds, died->seconds + 0.1);
    const Event* none = run.Find("enemies active: none", died->seconds - 0.001);
    ASSERT_NE(none, nullptr);
    EXPECT_LT(none->seconds, died->seconds + 0.1);
    EXPECT_EQ(run.Find("enemies active: some", none->seconds + 0.001), nullptr) << "none again";
    const Event* camera = run.Find("camera ", none->seconds - 0.001);
    ASSERT_NE(camera, nullptr) << "the combat camera gave way";
    EXPECT_EQ(camera->what.compare(0, 19, "camera PlayerCamera"), 0) << camera->what;
    EXPECT_EQ(run.Find("player state death"), nullptr) << "the player lives";
    // The blows of the fight (C's shadow rift drains life later).
    for (const Event& event : run.events)
        if (event.seconds < finished->seconds && event.what.compare(0, 12, "player life ") == 0)
        {
            float before = 0.0f, after = 0.0f, most = 0.0f;
            ASSERT_EQ(std::sscanf(event.what.c_str(), "player life %f -> %f of %f", &before, &after, &most), 3);
            EXPECT_GT(after, 0.0f) << event.what;
            EXPECT_NE(run.Find("enemy Farmer01 dealt: melee", event.seconds - 0.001), nullptr)
                << "each fall a blow the account names: " << event.what;
        }
    EXPECT_NE(run.Find("sound event ZAV_01/Sfx/enemies/farmer/en_melee started", fight->seconds), nullptr);
    EXPECT_NE(run.Find("sound event ZAV_01/Sfx/enemies/farmer/en_die started", died->seconds - 0.001), nullptr);
}

// The farmer in the fight's picture: inside its projected bounding sphere
// (the account's rectangle), drawn at full opacity, pixels of its shroud's
// colour (data/demo/characters/Enemies.txt: 0.55 0.6 0.65, drawn unlit),
// within 6 a channel, which keeps the floor's blue slabs (126, 142, 164)
// out.
constexpr int FARMER_SHROUD[3] = {140, 153, 166};
constexpr int FARMER_TOLERANCE = 6;

void CheckFarmerDrawn(const DemoRun& run, const std::string& name)
{
    SCOPED_TRACE(name);
    EnemySeen seen;
    ASSERT_TRUE(EnemyIn(run, name, "Farmer01", seen));
    EXPECT_EQ(seen.opacity, 1.0f) << seen.line;
    const size_t within = seen.line.find(" within (");
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    ASSERT_NE(within, std::string::npos) << seen.line;
    ASSERT_EQ(std::sscanf(seen.line.c_str() + within, " within (%f, %f)-(%f, %f)", &left, &top, &right, &bottom), 4);
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / (name + ".png"), picture));
    const auto [upper, lower] = FindViewRows(picture);
    const int viewHeight = lower - upper + 1;
    int shroud = 0;
    for (int y = std::max(upper, upper + static_cast<int>(top * viewHeight));
         y <= std::min(lower, upper + static_cast<int>(bottom * viewHeight)); ++y)
        for (int x = std::max(0, static_cast<int>(left * picture.width));
             x <= std::min(picture.width - 1, static_cast<int>(right * picture.width)); ++x)
        {
            const uint8_t* c = picture.At(x, y);
            shroud += std::abs(c[0] - FARMER_SHROUD[0]) <= FARMER_TOLERANCE &&
                              std::abs(c[1] - FARMER_SHROUD[1]) <= FARMER_TOLERANCE &&
                              std::abs(c[2] - FARMER_SHROUD[2]) <= FARMER_TOLERANCE
                          ? 1
                          : 0;
        }
    EXPECT_GT(shroud, 200) << "the farmer's shroud inside " << seen.line;
}

// The mini-game events (8) an element sent, in order: "mini-game NAME:
// event 8 value V, player at (X, Y, Z)".
struct MinigameSeen
{
    double seconds = 0.0;
    int value = -1;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

std::vector<MinigameSeen> MinigameEvents(const DemoRun& run, const std::string& element)
{
    std::vector<MinigameSeen> seen;
    const std::string prefix = "mini-game " + element + ": event 8 value ";
    for (const Event& event : run.events)
    {
        MinigameSeen one;
        one.seconds = event.seconds;
        if (event.what.compare(0, prefix.size(), prefix) == 0 &&
            std::sscanf(event.what.c_str() + prefix.size(), "%d, player at (%f, %f, %f)", &one.value, &one.x, &one.y,
                        &one.z) == 4)
            seen.push_back(one);
    }
    return seen;
}

// The jump over C's low wall ("JumpWall": "Target Position" (5, 0, 39)): 8
// with 0, then 1, nothing else; 1.5 s after the jump began the player stands
// exactly on the target; the prompt offered the A button, its symbol and
// text bright in the HUD's lower band. The climb of the block ("ClimbWall":
// "targetPosition" (-6, 5, 48.5)): 8 with 0, 3 and 1, the player on the
// target at the end; strokes of both hands made the fast climbing
// animation run faster than 0.9; the ice axe hangs from the player's left
// hand in `climbing`.
void CheckJumpAndClimb(const DemoRun& run)
{
    const std::vector<MinigameSeen> jump = MinigameEvents(run, "JumpWall");
    ASSERT_EQ(jump.size(), 2u) << "8 with 0 then 1";
    EXPECT_EQ(jump[0].value, 0);
    EXPECT_EQ(jump[1].value, 1);
    EXPECT_NEAR(jump[1].seconds - jump[0].seconds, 1.5, 0.05) << "the jump lasts 1.5 s (to a frame or so)";
    EXPECT_FLOAT_EQ(jump[1].x, 5.0f);
    EXPECT_FLOAT_EQ(jump[1].z, 39.0f);
    PlayerSeen landed;
    ASSERT_TRUE(PlayerIn(run, "jump-landed", landed));
    EXPECT_FLOAT_EQ(landed.x, 5.0f) << landed.line;
    EXPECT_FLOAT_EQ(landed.z, 39.0f) << landed.line;
    const Event* panels = run.Find("picture jump-prompt HUD panels shown: ");
    ASSERT_NE(panels, nullptr);
    EXPECT_NE(panels->what.find("ButtonA ("), std::string::npos) << panels->what;
    Picture prompt;
    ASSERT_TRUE(ReadPicture(run.shots / "jump-prompt.png", prompt));
    EXPECT_GT(CountBright(prompt, 0, prompt.height * 7 / 8, prompt.width, prompt.height), 100) << "the prompt's symbol and text";
    Picture after;
    ASSERT_TRUE(ReadPicture(run.shots / "jump-landed.png", after));
    EXPECT_LT(CountBright(after, 0, after.height * 7 / 8, after.width, after.height), 10) << "no prompt after the jump";

    const std::vector<MinigameSeen> climb = MinigameEvents(run, "ClimbWall");
    ASSERT_EQ(climb.size(), 3u) << "8 with 0, 3 and 1";
    EXPECT_EQ(climb[0].value, 0);
    EXPECT_EQ(climb[1].value, 3);
    EXPECT_EQ(climb[2].value, 1);
    EXPECT_NEAR(climb[2].x, -6.0f, 0.01f);
    EXPECT_NEAR(climb[2].y, 5.0f, 0.05f);
    EXPECT_NEAR(climb[2].z, 48.5f, 0.01f);
    float fastest = 0.0f;
    for (const Event& event : run.events)
    {
        const std::string prefix = "climb ClimbWall: fast step, speed factor ";
        float factor = 0.0f, speed = 0.0f;
        if (event.what.compare(0, prefix.size(), prefix) == 0 &&
            std::sscanf(event.what.c_str() + prefix.size(), "%f, animation speed %f", &factor, &speed) == 2)
            fastest = std::max(fastest, speed);
    }
    EXPECT_GT(fastest, 0.9f) << "fast climbing";
    const Event* axe = run.Find("picture climbing: climb ClimbWall, ice axe at (");
    ASSERT_NE(axe, nullptr) << "the account places the climb's ice axe";
    float ax = 0.0f, ay = 0.0f, az = 0.0f, hx = 9.0f, hy = 9.0f, hz = 9.0f;
    ASSERT_EQ(std::sscanf(axe->what.c_str(), "picture climbing: climb ClimbWall, ice axe at (%f, %f, %f), left hand at (%f, %f, %f)",
                          &ax, &ay, &az, &hx, &hy, &hz),
              6)
        << axe->what;
    EXPECT_LT(std::hypot(ax - hx, ay - hy, az - hz), 0.3f) << "in the left hand: " << axe->what;

    // The climb camera, on its way from where the climb began to its place behind the climber,
    // stands outside him (his bounding sphere) and a good step back from the wall, and sees him.
    const Event* view = run.Find("picture climbing: frame ");
    ASSERT_NE(view, nullptr);
    const size_t at = view->what.find("camera ClimbUpCamera at (");
    ASSERT_NE(at, std::string::npos) << view->what;
    float eyeX = 0.0f, eyeY = 0.0f, eyeZ = 0.0f;
    ASSERT_EQ(std::sscanf(view->what.c_str() + at, "camera ClimbUpCamera at (%f, %f, %f)", &eyeX, &eyeY, &eyeZ), 3)
        << view->what;
    PlayerSeen climber;
    ASSERT_TRUE(PlayerIn(run, "climbing", climber));
    const size_t sphere = climber.line.find("bounding sphere (");
    ASSERT_NE(sphere, std::string::npos) << climber.line;
    float cx = 0.0f, cy = 0.0f, cz = 0.0f, radius = 0.0f;
    ASSERT_EQ(std::sscanf(climber.line.c_str() + sphere, "bounding sphere (%f, %f, %f) radius %f", &cx, &cy, &cz,
                          &radius),
              4)
        << climber.line;
    EXPECT_GT(std::hypot(eyeX - cx, eyeY - cy, eyeZ - cz), radius + 0.25f)
        << "outside the player: " << view->what << "\n" << climber.line;
    EXPECT_GT(std::hypot(eyeX - climber.x, eyeZ - climber.z), 1.0f) << "away from the player: " << view->what;
    EXPECT_TRUE(climber.onView) << "the player in view: " << climber.line;
}

// The commands a demo script may hold: the controllers' and `shot`. Any
// other is a host command, standing in for a menu or a level script.
const char* const CONTROLLER_COMMANDS[] = {"connect", "disconnect", "nunchuk", "press",         "release",
                                           "tap",     "stick",      "pointer", "accel",         "nunchuk-accel",
                                           "home-choice", "shot"};

// The script's lines are controller input and pictures only, but for the
// host commands named.
void CheckNoHostLines(const std::string& script, std::initializer_list<const char*> stillHosted = {})
{
    SCOPED_TRACE(script);
    const std::vector<std::string> commands = ScriptCommands(DemoScript(script));
    ASSERT_FALSE(commands.empty());
    for (const std::string& command : commands)
    {
        const auto is = [&](const char* name) { return command == name; };
        EXPECT_TRUE(std::any_of(std::begin(CONTROLLER_COMMANDS), std::end(CONTROLLER_COMMANDS), is) ||
                    std::any_of(stillHosted.begin(), stillHosted.end(), is))
            << "a host line: " << command;
    }
}

// The times of the account's lines "script ELEMENT on EVENT runs COMMAND".
std::vector<double> ScriptCommandRuns(const DemoRun& run, const std::string& element, int event,
                                      const std::string& command)
{
    const std::string line = "script " + element + " on " + std::to_string(event) + " runs " + command;
    std::vector<double> times;
    for (const Event& e : run.events)
        if (e.what == line)
            times.push_back(e.seconds);
    return times;
}

// The level's own scripts took over the play-through's former host lines,
// the account naming each command as it runs: when the level has loaded
// (17), "StartArea" puts the listener on the camera and sets the wind's
// direction and profile; the player walking into "FountainArea" (256)
// starts the monologue; "SummitArea", on the block the player climbed, lets
// it snow after `walk-c` and brings the rift in after `snow-c`.
void CheckLevelScriptsRan(const DemoRun& run)
{
    const Event* loaded = run.Find("start loading finished");
    const Event* chase = PictureNote(run, "chase-a");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(chase, nullptr);
    const std::vector<double> listener = ScriptCommandRuns(run, "StartArea", 17, "CommandChangeListener");
    const std::vector<double> wind = ScriptCommandRuns(run, "StartArea", 17, "CommandChangeEnvironment");
    ASSERT_EQ(listener.size(), 1u) << "the listener on the camera, once";
    ASSERT_EQ(wind.size(), 2u) << "the wind's direction and profile, once each";
    for (double at : {listener[0], wind[0], wind[1]})
    {
        EXPECT_GE(at, loaded->seconds);
        EXPECT_LT(at, chase->seconds);
    }

    const Event* fountainEntered = run.Find("trigger FountainArea delivered 256 first");
    ASSERT_NE(fountainEntered, nullptr) << "the player walked into FountainArea";
    const std::vector<double> monologue = ScriptCommandRuns(run, "FountainArea", 256, "CommandInnerMonologue");
    ASSERT_EQ(monologue.size(), 1u);
    EXPECT_NEAR(monologue[0], fountainEntered->seconds, 0.001);
    const Event* line = run.Find("monologue entry 1 line 1 of 1: ", monologue[0]);
    ASSERT_NE(line, nullptr) << "the command started the entry";
    EXPECT_LT(line->seconds - monologue[0], 0.1);

    const Event* walk = PictureNote(run, "walk-c");
    const Event* snow = PictureNote(run, "snow-c");
    const Event* rift = PictureNote(run, "rift-c");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(snow, nullptr);
    ASSERT_NE(rift, nullptr);
    const std::vector<double> summit = ScriptCommandRuns(run, "SummitArea", 256, "CommandChangeEnvironment");
    ASSERT_EQ(summit.size(), 2u) << "the snow, then the rift";
    EXPECT_GT(summit[0], walk->seconds);
    EXPECT_LT(summit[0], snow->seconds);
    EXPECT_GT(summit[1], snow->seconds);
    EXPECT_LT(summit[1], rift->seconds);
}

// What the runs' output check counts as a fault, on a made-up output.
TEST(DemoOutputTest, FaultsAreErrorsWarningsAndLiveBlocksLessTheLinesProvoked)
{
    const std::string output = "game: account:    1.00 s  an error: in the account's own words\n"
                               "error: SoundEngine::CreateEvent - Event could not be created!\n"
                               "error: SoundEngine::CreateEvent - the event: ZAV_01/a/b\n"
                               "warning: RumbleConfig 'x' not found!\n"
                               "Heap 'HT': live block 0x10, 8 bytes\n"
                               "1D 00 6E 6F 6E 65 00 FF                          ..none..\n"
                               " error: not at the line's start\n"
                               "warning: Slow Path: 0x20 1798 0";
    const std::vector<std::string> all = {"error: SoundEngine::CreateEvent - Event could not be created!",
                                          "error: SoundEngine::CreateEvent - the event: ZAV_01/a/b",
                                          "warning: RumbleConfig 'x' not found!", "Heap 'HT': live block 0x10, 8 bytes",
                                          "warning: Slow Path: 0x20 1798 0"};
    EXPECT_EQ(FaultLines(output), all);
    EXPECT_EQ(FaultLines(output, {"warning: RumbleConfig", "error: SoundEngine"}),
              (std::vector<std::string>{"Heap 'HT': live block 0x10, 8 bytes", "warning: Slow Path: 0x20 1798 0"}));
    EXPECT_TRUE(FaultLines("game: account: clean\n").empty());
}

// The pictures before the title: the wrist-strap reminder (the English
// picture A: the remote in the hand on white, a red arrow at the strap's
// loop) and the start-up logo (gold letters under a mountain, on black).
// Neither is a plain frame, and each shows its own picture.
void CheckStartPictures(const DemoRun& run)
{
    Picture strap;
    Picture logo;
    ASSERT_TRUE(ReadPicture(run.shots / "strap-reminder.png", strap));
    ASSERT_TRUE(ReadPicture(run.shots / "logo.png", logo));
    const int pixels = strap.width * strap.height;
    EXPECT_GT(CountDiffering(strap), pixels / 20) << "the strap reminder draws its picture";
    EXPECT_GT(CountDiffering(logo), pixels / 20) << "the logo draws its picture";
    EXPECT_GT(CountDiffering(strap, &logo), pixels / 2) << "the strap reminder and the logo differ";
    const auto red = [](const uint8_t* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; };
    const auto gold = [](const uint8_t* p) { return p[0] > 170 && p[1] > 110 && p[1] < 200 && p[2] < 90; };
    EXPECT_GT(CountPixels(strap, red), pixels / 400) << "the arrow at the strap";
    EXPECT_GT(CountPixels(logo, gold), pixels / 100) << "the logo's letters";
    EXPECT_EQ(CountPixels(strap, gold), 0) << "no logo in the strap reminder";
}

// Both runs of the play-through, side by side: the second only for its
// pictures and its save. Then the restart, twice, on copies of the first's flash.
constexpr int PLAY_FRAMES = 3330;
constexpr int RESTART_FRAMES = 600;

// The play-through runs twice, as two ctest entries side by side (demo_run
// and demo_run_again), each kept under its name for demo_restart, which
// compares them and restarts the game on the flash the first left.
const char* const PLAY_RUN = "play";
const char* const PLAY_AGAIN_RUN = "play-again";

DemoRun PlayThrough(const char* name)
{
    // Each play starts from a flash holding only the options.
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    return RunDemoKept(name, DemoScript("boot.txt"), PLAY_FRAMES, setup);
}

TEST(DemoRunTest, ThePlayThroughFromTheTitleMenuToTheTitleAgain)
{
    // The menus start the game and quit it, the level's scripts do the rest,
    // the options on flash switch the subtitles on.
    CheckNoHostLines("boot.txt");

    const DemoRun run = PlayThrough(PLAY_RUN);
    SCOPED_TRACE(run.output);
    CheckRunEnded(run);

    // Start-up: the fonts by both routes, and the region's text table.
    EXPECT_NE(run.Find("font debug: from its glyph sheet, 109 glyphs, page 256 x 128"), nullptr);
    EXPECT_NE(run.Find("font normal: prebuilt, 109 glyphs, page 512 x 256"), nullptr);
    EXPECT_NE(run.Find("font symbols: prebuilt, 6 glyphs, page 128 x 128"), nullptr);
    EXPECT_NE(run.Find("text table text_ENUK.csv read: 89 texts"), nullptr);
    CheckTitleText(run);
    CheckStartPictures(run);

    // The menus: A on the title shows the save-slot menu with its first slot
    // selected, A there opens that slot's menu with "New game" selected, and
    // A there starts level 1.
    const Event* title = run.Find("MainMenuState entered");
    ASSERT_NE(title, nullptr) << "the title screen was reached";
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
    const Event* profile = run.Find("menu item SaveSlotSelectionMenu|HelperGroup|Profile0 sent SelectProfile 0");
    ASSERT_NE(profile, nullptr);
    const Event* slotMenu = run.Find("menu SaveSlotMenu shown", profile->seconds);
    ASSERT_NE(slotMenu, nullptr) << "the main menu's logic showed the slot's menu";
    EXPECT_NE(run.Find("menu item SaveSlotMenu|newGame selected", slotMenu->seconds), nullptr);
    const Event* newGame = run.Find("menu item SaveSlotMenu|newGame sent NewGame", slotMenu->seconds);
    ASSERT_NE(newGame, nullptr) << "New game was chosen";
    const Event* asked = run.Find("switch GameZavState", newGame->seconds);
    ASSERT_NE(asked, nullptr) << "New game asked for the level";
    EXPECT_LT(asked->seconds - newGame->seconds, 0.05);
    EXPECT_NE(run.Find("menu SaveSlotSelectionMenu closed", slots->seconds), nullptr) << "closed by the switch";
    CheckMenuPicture(run, "save-slots");
    CheckMenuPicture(run, "new-game");

    const Event* loading = run.Find("loading begun", asked->seconds);
    ASSERT_NE(loading, nullptr);
    EXPECT_NEAR(loading->seconds - asked->seconds, 0.75, 0.05) << "the switch waits 0.75 s";
    EXPECT_NE(run.Find("level 1 Level001 built with 3 sectors", loading->seconds), nullptr) << "level 1";
    // The level's shadow boxes; the player is their one caster.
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
    ASSERT_EQ(std::sscanf(initLine.c_str(), "%d, elements given one twice: %d", &inits, &twice), 2) << initLine;
    EXPECT_GT(inits, 0);
    EXPECT_EQ(twice, 0) << "every element is told once that it is initialised";
    // The level's trigger element watched the player from the start: he
    // stands inside it, so it reported him inside.
    EXPECT_NE(run.Find("trigger StartArea (TriggerElement)"), nullptr);
    EXPECT_NE(run.Find("trigger StartArea delivered 259 first"), nullptr);

    // The player was put on the level's start and stepped down onto the stone floor at height 0.
    const Event* ground = run.Find("player stands on ground at ", loading->seconds);
    ASSERT_NE(ground, nullptr) << "the player found ground below the start";
    float groundX = 0.0f, groundY = 1.0f, groundZ = 0.0f;
    ASSERT_EQ(std::sscanf(ground->what.c_str(), "player stands on ground at (%f, %f, %f)", &groundX, &groundY,
                          &groundZ),
              3)
        << ground->what;
    EXPECT_NEAR(groundY, 0.0f, 0.1f) << ground->what;

    const Event* ended = run.Find("loading ended", entered->seconds - 0.001);
    ASSERT_NE(ended, nullptr);
    const Event* idle = run.Find("loading idle", ended->seconds);
    ASSERT_NE(idle, nullptr);
    EXPECT_NEAR(idle->seconds - ended->seconds, 1.0, 0.1) << "the fade into the game takes a second";
    const Event* camera = run.Find("camera ", loading->seconds);
    ASSERT_NE(camera, nullptr) << "a camera is active in level 1";
    EXPECT_EQ(camera->what, "camera PlayerCamera cut");
    EXPECT_EQ(run.Find("camera Flythrough", loading->seconds), nullptr) << "the play-through flies no camera";

    // Every level picture is taken once the loading screen went idle.
    const char* const levelPictures[] = {"chase-a",     "fountain-b", "pause-menu",   "pause-still", "farmer-appears",
                                         "farmer-path", "fight-b",    "farmer-dies",  "jump-prompt", "jump-landed",
                                         "climb-prompt", "climbing",  "climb-top",    "walk-c",      "snow-c",
                                         "rift-c",      "saving",     "cutscene",     "cutscene-still", "after-cutscene",
                                         "shed-door",   "bell-panel"};
    for (const char* name : levelPictures)
    {
        const Event* note = PictureNote(run, name);
        ASSERT_NE(note, nullptr) << name;
        EXPECT_GE(note->seconds, idle->seconds) << name;
    }
    CheckChasePicture(run, *idle, Vector2f{groundX, groundZ});
    CheckPlayerDrawn(run, "chase-a");
    CheckWalk(run, groundY);
    CheckFountainInTheWind(run);
    CheckWindBones(run, {"chase-a", "fountain-b", "farmer-path", "walk-c", "rift-c"});
    CheckPause(run);
    const Event* chase = PictureNote(run, "chase-a");
    const Event* walkEnd = PictureNote(run, "walk-c");
    ASSERT_NE(chase, nullptr);
    ASSERT_NE(walkEnd, nullptr);
    CheckFootsteps(run, *chase, *walkEnd, groundY);
    CheckMonologue(run, *chase);
    CheckDoorMix(run, *chase, *PictureNote(run, "fountain-b"));
    const Event* subtitle = run.Find("monologue entry 1 line 1 of 1: ");
    const Event* fountain = PictureNote(run, "fountain-b");
    ASSERT_NE(subtitle, nullptr);
    ASSERT_NE(fountain, nullptr);
    EXPECT_GT(fountain->seconds, subtitle->seconds);
    EXPECT_LT(fountain->seconds, subtitle->seconds + 2.5) << "the subtitle shows in the fountain's picture";
    CheckSubtitleDrawn(run, "fountain-b");
    CheckFarmerInB(run);
    CheckFight(run);
    CheckFarmerDrawn(run, "fight-b");
    CheckJumpAndClimb(run);
    CheckEnvironmentPictures(run, {{"walk-c", false, false, true},
                                   {"snow-c", true, false, true},
                                   {"rift-c", true, true, true}});
    CheckLevelScriptsRan(run);
    CheckFinale(run);
    CheckShedDoor(run);
    CheckPrayerBell(run);
    CheckSaveFile(run, 1, "saving", true);

    // The active sector, found by the ray under the camera, follows A, B, C,
    // each loaded before the camera enters it.
    const Event* back = run.Find("switch MainMenuState", entered->seconds);
    ASSERT_NE(back, nullptr) << "the pause menu went back to the title";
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
        }
        const Event* loaded = run.Find("sector loaded " + name, loading->seconds);
        ASSERT_NE(loaded, nullptr) << name;
        EXPECT_LE(loaded->seconds, course[i]->seconds) << name << " is loaded before the camera enters it";
    }
    EXPECT_EQ(run.Find("forced sector reload", loading->seconds), nullptr);

    // Quitting from the pause menu: the pointer on "quit", A, the title.
    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu");
    ASSERT_NE(quit, nullptr) << "quit was chosen";
    EXPECT_LE(quit->seconds, back->seconds);
    // It asks first, No preselected; the pointer on Yes, A.
    const Event* question = run.Find("menu PopupMessage shown", quit->seconds);
    ASSERT_NE(question, nullptr) << "the quit question";
    EXPECT_NE(run.Find("menu item PopupMessage|cancelButton selected", question->seconds), nullptr);
    const Event* questionShot = PictureNote(run, "quit-popup");
    ASSERT_NE(questionShot, nullptr);
    EXPECT_GE(questionShot->seconds, question->seconds);
    const Event* yes = run.Find("menu item PopupMessage|okButton sent OkPopupMessage", question->seconds);
    ASSERT_NE(yes, nullptr) << "Yes was chosen";
    EXPECT_GE(yes->seconds, questionShot->seconds);
    EXPECT_NE(run.Find("pause logic: game resumed, switching to MainMenuState", yes->seconds), nullptr);
    const Event* titleAgain = run.Find("MainMenuState entered (level casts: 0)", back->seconds);
    ASSERT_NE(titleAgain, nullptr) << "the title screen again, the level casts gone";
    Picture last;
    EXPECT_TRUE(ReadPicture(run.shots / "title-again.png", last));

    // Sound: the project is loaded anew at each switch; the title music plays
    // on the title screen, stops when the level is asked for and plays again
    // on the title; the level's music and ambience play from its start to
    // its end.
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
    EXPECT_NE(run.Find(std::string(music) + "started", back->seconds), nullptr) << "and plays again on the title";
    EXPECT_NE(run.Find("sound group ZAV_01/level01 loaded", asked->seconds), nullptr);
    // The ambience plays to the end of the level; the music gives way to a
    // combat music while the farmer is an active enemy and is switched back
    // once the player has left it behind.
    const Event* fightBegins = run.Find("enemies active: some", chase->seconds);
    ASSERT_NE(fightBegins, nullptr);
    for (const std::string& event : {SettingsText("music Name"), SettingsText("ambience Name")})
    {
        ASSERT_FALSE(event.empty());
        const Event* playing = run.Find("sound event " + event + " started", asked->seconds);
        ASSERT_NE(playing, nullptr) << event;
        EXPECT_LT(playing->seconds, chase->seconds) << event;
        const Event* stop = run.Find("sound event " + event + " stopped", playing->seconds);
        ASSERT_NE(stop, nullptr) << event << " stops when the level is left";
        EXPECT_GE(stop->seconds, event == SettingsText("music Name") ? fightBegins->seconds : back->seconds)
            << event << " plays on until the fight or the end of the level";
    }
    // One of the level's three combat musics, picked at random.
    const Event* combat = run.Find("music switch to ZAV_01/music/Combat_Music_NEW", chase->seconds);
    ASSERT_NE(combat, nullptr) << "the fight switches to a combat music";
    EXPECT_NEAR(combat->seconds, fightBegins->seconds, 0.05);
    const Event* fightEnds = run.Find("enemies active: none", fightBegins->seconds);
    ASSERT_NE(fightEnds, nullptr);
    const Event* musicBack = run.Find("music switch to MUS_LEVEL01", fightEnds->seconds);
    ASSERT_NE(musicBack, nullptr) << "the level's music is switched back after the fight";
    EXPECT_LT(musicBack->seconds, back->seconds);
    for (const char* line : {"not shown: enemies"})
        EXPECT_NE(run.output.find(ACCOUNT + line), std::string::npos) << "the account says what the demo leaves out";
}

TEST(DemoRunTest, ThePlayThroughRunsAgainBesideTheFirst)
{
    const DemoRun again = PlayThrough(PLAY_AGAIN_RUN);
    SCOPED_TRACE(again.output);
    CheckRunEnded(again);
}

TEST(DemoRunTest, BothPlayThroughsDrawAndSaveAlikeAndTheRestartContinuesTheSave)
{
    CheckNoHostLines("restart.txt");
    const RunPair runs{KeptRun(PLAY_RUN), KeptRun(PLAY_AGAIN_RUN)};
    const DemoRun& run = runs.run;
    ASSERT_EQ(run.exitCode, 0) << "demo_run kept its play-through";
    ASSERT_EQ(runs.again.exitCode, 0) << "demo_run_again kept its play-through";
    CheckSameSaveFiles(run, runs.again);
    CheckSamePicturesAndClear(runs, {"chase-a", "saving", "fountain-b", "pause-menu", "farmer-appears", "farmer-path",
                                     "fight-b", "farmer-dies", "jump-prompt", "jump-landed", "climb-prompt",
                                     "climbing", "climb-top", "walk-c", "snow-c", "rift-c", "cutscene",
                                     "after-cutscene", "shed-door", "bell-panel"});

    // The game started again on the flash the play-through left: "Continue"
    // restores the save; the restart leaves the file as it was.
    RunSetup again;
    again.flashFrom = run.flash;
    again.keepFlash = true;
    const RunPair restart = RunTwice("restart", DemoScript("restart.txt"), RESTART_FRAMES, again);
    {
        SCOPED_TRACE(restart.run.output);
        CheckRunsEnded(restart);
        const Event* restored = PictureNote(restart.run, "restored-b");
        const Event* idleAgain = restart.run.Find("loading idle");
        ASSERT_NE(restored, nullptr);
        ASSERT_NE(idleAgain, nullptr);
        EXPECT_GE(restored->seconds, idleAgain->seconds) << "the level's picture after loading went idle";
        CheckRestartFromSave(run, restart.run);
        CheckSamePicturesAndClear(restart, {"restored-b"});
    }
    for (const DemoRun* kept : {&restart.run, &restart.again})
        std::filesystem::remove_all(kept->flash);
    ForgetKeptRun(PLAY_RUN);
    ForgetKeptRun(PLAY_AGAIN_RUN);
}

// The flight's frames: to the title again through the pause menu's quit.
constexpr int FLIGHT_FRAMES = 720;

TEST(DemoRunTest, TheFlightThroughLevelOne)
{
    // No menu or level script flies the level's camera: the flight keeps those host lines.
    CheckNoHostLines("flight.txt", {"start", "camera", "listener"});
    const DemoRun run = RunDemo("flight", DemoScript("flight.txt"), FLIGHT_FRAMES);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.exitCode, 0);
    for (const char* report : {"runtime error", "AddressSanitizer", "LeakSanitizer", "ThreadSanitizer"})
        EXPECT_EQ(run.output.find(report), std::string::npos) << report;
    CheckCleanOutput(run);
    const Event* entered = run.Find("GameZavState entered (level casts: 9)");
    ASSERT_NE(entered, nullptr);
    const Event* idle = run.Find("loading idle", entered->seconds - 0.001);
    ASSERT_NE(idle, nullptr);
    const Event* back = run.Find("switch MainMenuState", entered->seconds);
    ASSERT_NE(back, nullptr) << "the script went back to the title";

    // The script's flight: pushed once the level is in and shown, then the
    // active sector follows the camera A, B, C by the level's downward ray on
    // the collision file, each sector loaded before the camera enters it.
    const Event* flight = run.Find("camera Flythrough", entered->seconds);
    ASSERT_NE(flight, nullptr) << "the script's camera was pushed";
    EXPECT_EQ(flight->what, "camera Flythrough cut");
    EXPECT_GE(flight->seconds, idle->seconds) << "the camera was pushed after the loading screen went idle";
    std::vector<const Event*> course;
    for (const Event& event : run.events)
        if (event.seconds >= entered->seconds - 1.0 && event.seconds <= back->seconds &&
            event.what.compare(0, 14, "active sector ") == 0)
            course.push_back(&event);
    ASSERT_EQ(course.size(), 3u) << "the active sector changes A, B, C";
    const char* names[] = {"A", "B", "C"};
    for (size_t i = 1; i < course.size(); ++i)
    {
        EXPECT_EQ(course[i]->what.compare(0, 15, std::string("active sector ") + names[i]), 0) << course[i]->what;
        EXPECT_GE(course[i]->seconds, flight->seconds) << "the flight, not the start, moves it";
        const Event* loaded = run.Find(std::string("sector loaded ") + names[i]);
        ASSERT_NE(loaded, nullptr) << names[i];
        EXPECT_LE(loaded->seconds, course[i]->seconds) << names[i] << " is loaded before the camera enters it";
    }
    CheckLevelPictures(run, *flight);
    // Sector B's baked light is read; a lit object at the camera takes it in
    // B and the plain white outside the volume in A and C.
    EXPECT_NE(run.Find("irradiance volume SectorB read: 5 x 3 x 5 probes of 75, box at (0.00, 2.50, 20.00)"),
              nullptr);
    const std::pair<const char*, bool> litPictures[] = {{"level-a", false}, {"level-b", true}, {"level-c", false}};
    for (const auto& [picture, inVolume] : litPictures)
    {
        const Event* note = PictureNote(run, picture);
        ASSERT_NE(note, nullptr) << picture;
        const bool white = note->what.find("; irradiance at the camera 1.00 1.00 1.00;") != std::string::npos;
        EXPECT_NE(note->what.find("; irradiance at the camera "), std::string::npos) << note->what;
        EXPECT_EQ(white, !inVolume) << note->what;
    }
    CheckDecalAndPool(run);
    CheckEnvironmentPictures(run, {{"level-a", false, false, true}, {"level-c", false, false, true}});
    const Event* streamedOut = run.Find("sector unloaded A", course.back()->seconds);
    ASSERT_NE(streamedOut, nullptr) << "A is streamed out once the camera is in C";
    EXPECT_LT(streamedOut->seconds, back->seconds);
    EXPECT_NE(run.Line("sectors streamed").find("loaded"), std::string::npos);
    // The demo's enemy settings change only what the farmer's fights need.
    for (const char* changed : {"Farmer 1: \"Damage taken to flee\" 100",
                                "Farmer 1: \"Player damage until disappear\" 100",
                                "Farmer 1: \"farmer hold attack count\" 0"})
        EXPECT_NE(run.Find(std::string("enemy settings read: ") + changed), nullptr) << changed;

    // The wind the level's start script blows drives the fountain: its
    // commands ran when the level had loaded, before the flight, and the
    // fountain's particles are among the systems drawn in B's picture.
    const Event* windSet = run.Find("script StartArea on 17 runs CommandChangeEnvironment");
    ASSERT_NE(windSet, nullptr) << "the level's script set the wind";
    EXPECT_LT(windSet->seconds, flight->seconds);
    EXPECT_GT(WindIn(*PictureNote(run, LEVEL_PICTURES[1])), 0.1f);
    ParticlesSeen drops;
    ASSERT_TRUE(ParticlesIn(run, LEVEL_PICTURES[1], "Fountain", drops)) << "the fountain drawn in B's picture";
    EXPECT_GT(drops.live, 0);
    for (const char* element : {"Wind", "Fountain"})
        EXPECT_NE(run.Find(std::string("sound element ") + element + " created", entered->seconds - 1.0), nullptr)
            << element;
    const Event* lastPicture = PictureNote(run, LEVEL_PICTURES[std::size(LEVEL_PICTURES) - 1]);
    ASSERT_NE(lastPicture, nullptr);
    EXPECT_LT(lastPicture->seconds, back->seconds);
    const Event* fountain = run.Find("sound event ZAV_01/level01/SFX_FOUNTAIN01 started", flight->seconds);
    ASSERT_NE(fountain, nullptr) << "the 3D element's event played during the flight";
    EXPECT_LT(fountain->seconds, lastPicture->seconds);
    float nearest = -1.0f;
    float minimum = -1.0f;
    const std::string nearestLine = run.Line("listener nearest to Fountain");
    ASSERT_EQ(std::sscanf(nearestLine.c_str(), "%f (minimum distance %f)", &nearest, &minimum), 2) << nearestLine;
    EXPECT_LT(nearest, minimum) << "the listener came within the element's minimum distance";
    for (const std::string& event : {SettingsText("music Name"), SettingsText("ambience Name")})
    {
        const Event* stop = run.Find("sound event " + event + " stopped", flight->seconds);
        ASSERT_NE(stop, nullptr) << event << " stops when the level is left";
        EXPECT_GT(stop->seconds, lastPicture->seconds) << event << " plays at the last picture";
    }
    std::filesystem::remove_all(run.shots);
}

// The flight's first seconds in level 1, its shot and the frames after it:
// the same pictures, byte for byte, whatever the count of drawing threads
// (each thread fills its bands of rows through the frame's draws in order).
TEST(DemoRunTest, TheLevelDrawsAlikeOnOneTwoFourAndSevenDrawingThreads)
{
    // The flight's script up to its first shot, then a shot each of the
    // next three frames.
    std::ifstream flight(DemoScript("flight.txt"));
    std::string script, line;
    double shotAt = 0.0;
    while (shotAt == 0.0 && std::getline(flight, line))
    {
        script += line + "\n";
        if (line.find(" shot ") != std::string::npos)
            shotAt = std::strtod(line.c_str(), nullptr);
    }
    ASSERT_GT(shotAt, 0.0) << "the flight takes a shot";
    const char* const shots[] = {"threads-0", "threads-1", "threads-2"};
    for (int i = 0; i < 3; ++i)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f shot %s\n", shotAt + (i + 1) / 30.0, shots[i]);
        script += text;
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zav-demo-threads-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << script;
    const int frames = static_cast<int>(shotAt * 30.0) + 8;
    const int counts[] = {1, 2, 4, 7};
    std::vector<std::future<DemoRun>> runs;
    for (int threads : counts)
        runs.push_back(std::async(std::launch::async,
                                  [&, threads]
                                  {
                                      RunSetup setup;
                                      setup.drawThreads = threads;
                                      return RunDemo("threads-" + std::to_string(threads), file.string(), frames,
                                                     setup);
                                  }));
    std::vector<DemoRun> done;
    for (std::future<DemoRun>& run : runs)
        done.push_back(run.get());
    std::filesystem::remove(file);
    for (size_t k = 0; k < done.size(); ++k)
    {
        SCOPED_TRACE("drawing threads " + std::to_string(counts[k]));
        CheckRunEnded(done[k]);
        for (const char* shot : shots)
        {
            const std::string first = FileBytes(done[0].shots / (std::string(shot) + ".png"));
            EXPECT_FALSE(first.empty()) << shot;
            EXPECT_TRUE(first == FileBytes(done[k].shots / (std::string(shot) + ".png"))) << shot;
        }
    }
    for (const DemoRun& run : done)
        std::filesystem::remove_all(run.shots);
}

// The death script, run twice side by side on fresh flash folders: the
// player runs through the save point, which saves, and stands in front of
// the farmer in B until its blows have taken his life; the death state runs
// its 6 s, the death screen shows its panel, caption and both choices, and
// "Load last save" puts him back at the save point as he was there; the
// pause menu's quit leads to the title. The second run draws the same
// pictures and saves the same bytes.
constexpr int DEATH_FRAMES = 1620;

TEST(DemoRunTest, TheFarmersBlowsKillThePlayerAndTheDeathScreenLoadsTheLastSave)
{
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    setup.keepFlash = true;
    const RunPair runs = RunTwice("death", DemoScript("death.txt"), DEATH_FRAMES, setup);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    CheckRunsEnded(runs);
    CheckNoHostLines("death.txt");

    // Each fall of the player's life up to his death came with one of the
    // farmer's blows, and the last took it to 0 (the load gives it back).
    const Event* fight = run.Find("trigger FightArea delivered 256 first");
    ASSERT_NE(fight, nullptr);
    // Up to the death: "Load last save" gives the saved life back later.
    const Event* dead = run.Find("player state death", fight->seconds);
    ASSERT_NE(dead, nullptr) << "the player died";
    std::vector<const Event*> falls;
    for (const Event& event : run.events)
        if (event.seconds <= dead->seconds && event.what.compare(0, 12, "player life ") == 0)
            falls.push_back(&event);
    ASSERT_FALSE(falls.empty()) << "the player was hit";
    float before = 0.0f, after = 1.0f, most = 0.0f;
    for (const Event* fall : falls)
    {
        ASSERT_EQ(std::sscanf(fall->what.c_str(), "player life %f -> %f of %f", &before, &after, &most), 3)
            << fall->what;
        EXPECT_LT(after, before) << fall->what;
        EXPECT_GT(fall->seconds, fight->seconds) << "in the fight: " << fall->what;
        const Event* blow = run.Find("enemy Farmer01 state STATE_MELEE", fall->seconds - 2.5);
        ASSERT_NE(blow, nullptr) << fall->what;
        EXPECT_LE(blow->seconds, fall->seconds) << "a blow was falling: " << fall->what;
    }
    EXPECT_LE(after, 0.0f) << "the blows took all his life";
    const Event* death = run.Find("player state death", fight->seconds);
    ASSERT_NE(death, nullptr) << "the player died";
    EXPECT_GE(death->seconds, falls.back()->seconds);

    // The death screen once, when the death state's 6 s have run out (its
    // slow motion stretches them on the clock), its choices faded in at the
    // picture, the first selected.
    const Event* shown = run.Find("menu DeathMenu shown", death->seconds);
    ASSERT_NE(shown, nullptr) << "the death screen showed";
    EXPECT_GE(shown->seconds, death->seconds + 6.0 - 0.05);
    EXPECT_LT(shown->seconds, death->seconds + 8.0);
    EXPECT_EQ(run.Find("menu DeathMenu shown", shown->seconds + 0.01), nullptr) << "once";
    const Event* picture = PictureNote(run, "death-menu");
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->seconds, shown->seconds + 1.0) << "the choices faded in";
    CheckMenuPicture(run, "death-menu");
    {
        // "Load last save" on one line inside its button (the display's rows 170 to 204, columns
        // 245 to 395): nothing of it above the button's top edge, and its last word at the
        // button's right end.
        Picture menu;
        ASSERT_TRUE(ReadPicture(run.shots / "death-menu.png", menu));
        EXPECT_EQ(CountBright(menu, 250, 152, 390, 168), 0) << "no caption line over the button's top edge";
        EXPECT_GT(CountBright(menu, 250, 172, 300, 204), 15) << "the caption's first word";
        EXPECT_GT(CountBright(menu, 360, 172, 395, 204), 15) << "the caption's last word";
    }
    EXPECT_NE(run.Find("menu item DeathMenu|loadLast selected", shown->seconds), nullptr)
        << "the first choice is selected as the screen shows";

    // The save the save point wrote, and "Load last save" back to it.
    CheckSaveFile(run, 1, "death-saving", false);
    CheckSameSaveFiles(run, runs.again);
    CheckDeathLoad(run, "death-loaded");
    const Event* idle = run.Find("loading idle");
    ASSERT_NE(idle, nullptr);
    for (const char* name : {"death-start", "death-saving", "death-menu"})
    {
        const Event* note = PictureNote(run, name);
        ASSERT_NE(note, nullptr) << name;
        EXPECT_GE(note->seconds, idle->seconds) << name << " after loading went idle";
    }

    // The pause menu's quit: the title follows.
    const Event* loaded = PictureNote(run, "death-loaded");
    ASSERT_NE(loaded, nullptr);
    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu", loaded->seconds);
    ASSERT_NE(quit, nullptr) << "quit was chosen";
    const Event* title = run.Find("MainMenuState entered (level casts: 0)", quit->seconds);
    ASSERT_NE(title, nullptr) << "the title screen followed";
    Picture last;
    EXPECT_TRUE(ReadPicture(run.shots / "death-title.png", last));

    std::filesystem::remove_all(run.flash);
    std::filesystem::remove_all(runs.again.flash);
    CheckSamePicturesAndClear(runs, {"death-start", "death-saving", "death-menu", "death-loaded"});
}

} // namespace
