#pragma once
// Runs of the game executable on the demo disc with one of the demo's input
// scripts and a fixed frame time, and what the end-to-end tests read from
// them: the printed account's timed events and lines, the pictures the shot
// lines wrote, and the texts and settings of the demo's data sources.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace Demo
{

// A timed line of the account: "game: account: SECONDS s  WHAT".
struct Event
{
    double seconds;
    std::string what;
};

inline const std::string ACCOUNT = "game: account: ";

// The console stand-in starts in the PAL interlaced mode: 640 x 542 shown.
constexpr int DISPLAY_WIDTH = 640;
constexpr int DISPLAY_HEIGHT = 542;

struct DemoRun
{
    int exitCode = -1;
    std::string output;
    std::vector<Event> events;
    std::filesystem::path shots;
    // The run's flash folder; it exists after the run only if the set-up kept it.
    std::filesystem::path flash;

    // The first event at or after `from` whose text starts with `prefix`; null if none.
    const Event* Find(const std::string& prefix, double from = 0.0) const;
    // The value of an account line "name: value".
    std::string Line(const std::string& name) const;
};

// How a run's flash folder starts and ends. By default it starts empty and
// goes with the run.
struct RunSetup
{
    // The flash starts as a copy of this folder's files (none if empty).
    std::filesystem::path flashFrom;
    // Called with the flash folder before the game starts (to write a file there).
    std::function<void(const std::filesystem::path& flash)> prepareFlash;
    // The flash folder stays after the run (DemoRun::flash); the caller removes it.
    bool keepFlash = false;
    // The threads the pipe draws with; 0: half the cores this process may
    // use (runs go two side by side).
    int drawThreads = 0;
};

// A run of the script for `frames` frames whose pictures go to a folder
// named after `name` (emptied first, kept for a look after a failure), a
// new game starting at level 1 as `make run` has it.
DemoRun RunDemo(const std::string& name, const std::string& script, int frames, const RunSetup& setup = {});

// A script run twice side by side, the second only to compare its pictures
// with the first's; each run has its own flash folder, set up alike.
struct RunPair
{
    DemoRun run;
    DemoRun again;
};
RunPair RunTwice(const std::string& name, const std::string& script, int frames, const RunSetup& setup = {});

// A run kept in the working folder under demo-runs/NAME (its flash, its
// pictures and its output), so that a test in another process reads it: the
// two runs of a long script go as two ctest entries side by side, and a
// third compares them. The flash is kept whatever the set-up says.
DemoRun RunDemoKept(const std::string& name, const std::string& script, int frames, const RunSetup& setup = {});
// The run RunDemoKept left under that name; exit code -1 and no output if none.
DemoRun KeptRun(const std::string& name);
// Removes what RunDemoKept left under that name.
void ForgetKeptRun(const std::string& name);

// The run ended well, the sanitizers reported nothing and it printed no
// fault (CheckCleanOutput).
void CheckRunEnded(const DemoRun& run);
// Both runs ended well (CheckRunEnded).
void CheckRunsEnded(const RunPair& runs);

// A demo script (a file of data/demo/input) run twice side by side, each on a
// copy of the demo's starting flash; both ended as a run should.
RunPair RunScriptTwice(const std::string& name, const std::string& scriptFile, int frames);

// The lines of a run's output that report a fault: those that begin with
// "error:" or "warning:" and those that dump a live block, less those that
// begin with one of `provoked` (lines the run causes on purpose).
std::vector<std::string> FaultLines(const std::string& output, std::initializer_list<const char*> provoked = {});
// The run printed no fault line; a failure lists them, each with its count,
// so that a clip or an event the disc lacks is named.
void CheckCleanOutput(const DemoRun& run, std::initializer_list<const char*> provoked = {});

// The same script on the same fixed step draws the same pictures, byte for
// byte, however long the loader took. The pictures of both runs go then;
// after a failure that returned early they stay for a look.
void CheckSamePicturesAndClear(const RunPair& runs, std::initializer_list<const char*> names);
void CheckSamePicturesAndClear(const RunPair& runs, std::span<const char* const> names);

// The demo's input script of that name.
std::string DemoScript(const std::string& file);
// A file of the demo's data sources, by its path below the demo's folder
// ("disc/common/Settings/player.txt").
std::filesystem::path DemoSource(const std::string& relative);
// A text value of the demo level's settings source, by key ("music Name").
std::string SettingsText(const std::string& key);
// A number of a weapon's section of the demo's player settings
// ("[Zapper]" "hit damage"); -1 when missing.
float WeaponSetting(const std::string& weapon, const std::string& key);
// A number of the demo's global settings source, by key ("Distance to Character"); -1 if missing.
float GlobalSettingsNumber(const std::string& key);
// A text of the demo's English table source, by id ("" when absent).
std::string DemoText(int id);
// The lines of a script, their commands only.
std::vector<std::string> ScriptCommands(const std::string& script);

std::string FileBytes(const std::filesystem::path& path);

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    bool IsBlack(int x, int y) const { return At(x, y)[0] == 0 && At(x, y)[1] == 0 && At(x, y)[2] == 0; }
};

// False if the file is missing or does not decode.
bool ReadPicture(const std::filesystem::path& path, Picture& picture);

// Pixels of the picture whose colour lies more than `tolerance` in any
// channel from that of the same pixel in `other` (of the same size), or, with
// no other picture, from the picture's top-left pixel: a plain frame has none.
int CountDiffering(const Picture& picture, const Picture* other = nullptr, int tolerance = 24);

// Pixels of a picture the test picks out by colour.
int CountPixels(const Picture& picture, const std::function<bool(const uint8_t*)>& wanted);
// Pixels of the rectangle [left, right) x [top, bottom) whose every channel is
// at least `least`: white letters and symbols.
int CountBright(const Picture& picture, int left, int top, int right, int bottom, int least = 180);
// The lines of white letters in that rectangle: bands of rows holding bright
// pixels, parted by at least three rows without (a text wrapped in a box has
// several).
int TextLinesIn(const Picture& picture, int left, int top, int right, int bottom, int least = 180);

// The rectangle "<after>... within (L, T)-(R, B) of the <what>" of a line, in
// a picture's pixels, clamped to it: a HUD panel's (of the frame) or a
// bounding sphere's (of the view). False when the line has none.
struct PixelRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
};
bool RectAfter(const std::string& line, const std::string& after, const char* what, const Picture& picture,
               PixelRect& rect);
// Pixels of that rectangle the test picks out by colour.
int CountIn(const Picture& picture, const PixelRect& rect, const std::function<bool(const uint8_t*)>& wanted);

// The events that begin with each of `lines`, found one after the other from
// `from` on; a missing one fails the test and ends the list there.
std::vector<const Event*> FindInOrder(const DemoRun& run, std::span<const char* const> lines, double from = 0.0);
std::vector<const Event*> FindInOrder(const DemoRun& run, const std::vector<std::string>& lines, double from = 0.0);

// A level started from the level select: its `course` found in order, level
// 1 never built, `selectShot` a menu picture; the course's events.
std::vector<const Event*> CheckLevelSelected(const DemoRun& run, std::span<const char* const> course,
                                             const std::string& selectShot);
// The player at his start in picture `shot`: in sector A at `z`, on view.
void CheckPlayerStart(const DemoRun& run, const std::string& shot, float z);

// Each picture of `names` (in the run's shots, without ".png") is real and
// differs from the one before it in more than `least` pixels: a run's steps
// each show something new.
void ExpectEachPictureDiffers(const DemoRun& run, std::span<const char* const> names, int least = 300);

// The view's rows in a picture: between the letterbox bars, black at the
// centre column (their edge rows blended by the copy's vertical filter).
struct ViewRows
{
    int top = 0;
    int bottom = 0;
};
ViewRows FindViewRows(const Picture& picture);

// A menu picture: the panel's deep blue field over a good part of the
// picture, and caption pixels inside it.
void CheckMenuPicture(const DemoRun& run, const std::string& name);
// The subtitle in a picture: the HUD lists its context line as shown, and the
// bottom quarter of the picture, where that line stands, holds its letters.
void CheckSubtitleDrawn(const DemoRun& run, const std::string& name);

// What the account says of a picture: "picture NAME: frame N, ...".
const Event* PictureNote(const DemoRun& run, const std::string& name);

struct Vector2f
{
    float x;
    float z;
};

// What the account says of the player in a picture: "picture NAME: player at
// (X, Y, Z), state S, sequences ..., life L of M, sector S, bounding sphere
// (X, Y, Z) radius R within (L, T)-(R, B) of the view".
struct PlayerSeen
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::string state;
    std::string sector;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool onView = false;
    std::string line;
};
bool PlayerIn(const DemoRun& run, const std::string& picture, PlayerSeen& seen);
// The aiming view of a picture: the camera's eye behind the player, to his
// right and above his shoulder, not inside his figure; he on the view, in
// its left part, its middle left free for what he aims at.
void CheckOverTheShoulder(const DemoRun& run, const std::string& picture);
// The life the account gives the player in a picture, or -1.
float PlayerLifeIn(const DemoRun& run, const std::string& picture);

// One "LABEL damage D, life A -> B of M" line (a hit taken) or "LABEL A -> B
// of M" line (a life's change), in the order of the account.
struct LifeStep
{
    double seconds = 0.0;
    float damage = -1.0f;
    float before = 0.0f;
    float after = 0.0f;
    float of = 0.0f;
};
std::vector<LifeStep> LifeSteps(const DemoRun& run, const std::string& label, bool withDamage);
// Each step starts from the life the one before left, from `full`; with a
// damage, it takes that much off (no lower than nothing).
void ExpectLifeChain(const std::vector<LifeStep>& steps, float full);

// The particle systems drawn in a picture: "NAME LIVE at (X, Y, Z) drift (DX, DZ)".
struct ParticlesSeen
{
    int live = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f, driftX = 0.0f, driftZ = 0.0f;
};
bool ParticlesIn(const DemoRun& run, const std::string& picture, const std::string& system, ParticlesSeen& seen);

// The wind's strength a picture's account gives; -1 if none.
float WindIn(const Event& note);

// What a picture's account says of an enemy: "picture NAME: enemy E at (X,
// Y, Z), state S, life L of M, opacity O, bounding sphere ...".
struct EnemySeen
{
    float x = 0.0f, y = 0.0f, z = 0.0f, life = -1.0f, maxLife = -1.0f, opacity = -1.0f;
    std::string state;
    std::string line;
};
bool EnemyIn(const DemoRun& run, const std::string& picture, const std::string& enemy, EnemySeen& seen);

} // namespace Demo
