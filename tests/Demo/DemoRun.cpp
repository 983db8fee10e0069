/*
 * Runs the game as a child process on an input script and turns its output and screenshots into
 * something tests can check. RunDemoIn starts the process for the other run functions; EventsOf
 * then parses the printed text into timed events, which Find searches and the note readers
 * (PlayerIn, EnemyIn, ParticlesIn) take apart with sscanf. Screenshots stay on disk until
 * ReadPicture decodes one for the pixel counters. A run can also be kept in a folder and loaded
 * again by KeptRun. The Check and Expect helpers report through gtest, so a failed ASSERT leaves
 * just that helper and the calling test goes on.
 */
#include "tests/Demo/DemoRun.h"

#include "tests/Demo/GameProcess.h"

#include <gtest/gtest.h>

#include <png.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <sstream>
#include <string_view>
#include <utility>

namespace Demo
{

// Scans in output order and returns the first event at or after the given time whose text begins
// with the prefix. The time bound is inclusive, so passing a found event's own seconds can return
// that same event again. The pointer goes into this run's events and dies with them; null means no
// match.
const Event* DemoRun::Find(const std::string& prefix, double from) const
{
    for (const Event& event : events)
        if (event.seconds >= from && event.what.compare(0, prefix.size(), prefix) == 0)
            return &event;
    return nullptr;
}

// Takes the text between the first "name: " after the account prefix and the end of that line. An
// absent line and a line with an empty value both give an empty string.
std::string DemoRun::Line(const std::string& name) const
{
    const std::string key = ACCOUNT + name + ": ";
    const size_t at = output.find(key);
    if (at == std::string::npos)
        return std::string();
    // If the output ends without a newline, find gives npos; npos minus begin is still larger than
    // what is left, so substr returns the rest.
    const size_t begin = at + key.size();
    return output.substr(begin, output.find('\n', begin) - begin);
}

// Goes two folders up from the demo input: with the input at /a/b/c.txt, the relative path is
// resolved under /a.
std::filesystem::path DemoSource(const std::string& relative)
{
    return std::filesystem::path(ZAV_DEMO_INPUT).parent_path().parent_path() / relative;
}

// Matches a line that starts in its first column with the quoted key, a space and an opening
// quote, then takes the text up to the last quote. For key name and the line "name" "abc", the
// matched part is 8 characters and the last quote is at 11, so 3 characters, abc, are returned. A
// missing file or key gives an empty string.
std::string SettingsText(const std::string& key)
{
    std::ifstream file(DemoSource("archives/L01/common/Level001/Settings/levelSettings.txt"));
    std::string line;
    const std::string quoted = "\"" + key + "\" \"";
    while (std::getline(file, line))
        if (line.compare(0, quoted.size(), quoted) == 0)
            return line.substr(quoted.size(), line.rfind('"') - quoted.size());
    return std::string();
}

std::string DemoScript(const std::string& file)
{
    return (std::filesystem::path(ZAV_DEMO_INPUT).parent_path() / file).string();
}

namespace
{

// Event lines: the prefix, the seconds, " s  " and the text.
std::vector<Event> EventsOf(const std::string& output)
{
    std::vector<Event> events;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        // Whatever else the game prints is skipped here; it stays in the run's output for Line and
        // FaultLines.
        if (line.compare(0, ACCOUNT.size(), ACCOUNT) != 0)
            continue;
        const char* text = line.c_str() + ACCOUNT.size();
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        // When no number follows the prefix, strtod leaves end at text, and the line is no event.
        // Matching the four characters of the separator first also guarantees that end + 4 stays
        // inside the line.
        if (end != text && std::string(end).compare(0, 4, " s  ") == 0)
            events.push_back(Event{seconds, std::string(end + 4)});
    }
    return events;
}

// Prepares the folders, runs the game, then fills the run from its result. Both folders are
// deleted first, so they must belong to this run alone; the flash folder is made anew, the shots
// folder is not made here.
DemoRun RunDemoIn(const std::filesystem::path& flash, const std::filesystem::path& shots, const std::string& script,
                  int frames, const RunSetup& setup)
{
    DemoRun run;
    run.flash = flash;
    run.shots = shots;
    std::filesystem::remove_all(run.flash);
    std::filesystem::remove_all(run.shots);
    std::filesystem::create_directories(run.flash);
    // The copy comes before prepareFlash so that the callback finds the copied files and can
    // change them.
    if (!setup.flashFrom.empty())
        std::filesystem::copy(setup.flashFrom, run.flash, std::filesystem::copy_options::recursive);
    if (setup.prepareFlash)
        setup.prepareFlash(run.flash);
    // Runs go two side by side: each draws on half the cores this process
    // may use, so that their drawing threads never outnumber the cores.
    cpu_set_t cores;
    // If the affinity call fails, 2 cores are assumed. One core gives 1 / 2 = 0, raised to 1
    // thread; 12 cores give 6; 32 give 16, cut to 8. A positive drawThreads in the setup bypasses
    // this.
    const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 2;
    const int drawThreads = setup.drawThreads > 0 ? setup.drawThreads : std::clamp(usable / 2, 1, 8);
    using GameProcess::Quote;
    // Error output is merged into standard output by 2>&1, so that sanitizer reports and error
    // lines land in run.output, where CheckRunEnded looks for them.
    const GameProcess::Result result = GameProcess::Run(
        Quote(ZAV_GAME_BINARY) + " --disc " + Quote(ZAV_DEMO_DISC) + " --flash " + Quote(run.flash.string()) +
        " --shots " + Quote(run.shots.string()) + " --frames " + std::to_string(frames) +
        " --start-level 1 --fixed-dt 0.0333333 --draw-threads " + std::to_string(drawThreads) + " --input " +
        Quote(script) + " 2>&1");
    run.exitCode = result.exitCode;
    run.output = result.output;
    // The path stays in run.flash even when the folder is gone. The shots are left for the caller
    // to read and remove.
    if (!setup.keepFlash)
        std::filesystem::remove_all(run.flash);
    run.events = EventsOf(run.output);
    return run;
}

// Hangs on the current directory: a run kept from one working directory is not found by KeptRun or
// ForgetKeptRun called from another.
std::filesystem::path KeptFolder(const std::string& name)
{
    return std::filesystem::current_path() / "demo-runs" / name;
}

} // namespace

// The process id in the folder names keeps test processes apart. Within one process, runs that
// overlap need different names, or one would wipe the other's folders.
DemoRun RunDemo(const std::string& name, const std::string& script, int frames, const RunSetup& setup)
{
    const std::string tag = std::to_string(::getpid());
    return RunDemoIn(std::filesystem::temp_directory_path() / ("zav-demo-flash-" + name + "-" + tag),
                     std::filesystem::temp_directory_path() / ("zav-demo-" + name + "-" + tag), script, frames, setup);
}

// Replaces a run kept earlier under the same name. The setup is copied so that keepFlash can be
// forced on without touching the caller's.
DemoRun RunDemoKept(const std::string& name, const std::string& script, int frames, const RunSetup& setup)
{
    const std::filesystem::path folder = KeptFolder(name);
    std::filesystem::remove_all(folder);
    RunSetup kept = setup;
    kept.keepFlash = true;
    DemoRun run = RunDemoIn(folder / "flash", folder / "shots", script, frames, kept);
    // The exit code goes last: a run cut short while it was kept reads as none.
    std::ofstream(folder / "output", std::ios::binary) << run.output;
    // The temporary stream that wrote the output closes at the end of its statement, so the output
    // is complete before this file is created.
    std::ofstream(folder / "exit") << run.exitCode << "\n";
    return run;
}

// Rebuilds a run from its folder, parsing the stored output again for the events. With no readable
// exit code the result is a default DemoRun, without even the folder paths.
DemoRun KeptRun(const std::string& name)
{
    const std::filesystem::path folder = KeptFolder(name);
    DemoRun run;
    run.flash = folder / "flash";
    run.shots = folder / "shots";
    std::ifstream code(folder / "exit");
    // Text that is not a number sets exitCode to 0 as the read fails, which would pass for
    // success; hence a fresh DemoRun is returned and not the one being filled.
    if (!(code >> run.exitCode))
        return DemoRun{};
    run.output = FileBytes(folder / "output");
    run.events = EventsOf(run.output);
    return run;
}

void ForgetKeptRun(const std::string& name)
{
    std::filesystem::remove_all(KeptFolder(name));
}

// Runs the same script twice at once, the second on its own thread and the first on the caller's.
// The "-second" suffix gives the two runs separate folders. A prepareFlash callback is shared by
// both, so it has to bear being called from two threads at the same time.
RunPair RunTwice(const std::string& name, const std::string& script, int frames, const RunSetup& setup)
{
    auto second = std::async(std::launch::async,
                             [&] { return RunDemo(name + "-second", script, frames, setup); });
    RunPair pair;
    pair.run = RunDemo(name, script, frames, setup);
    // Waits for the second run and rethrows anything it threw. The lambda holds references to the
    // parameters, so it must finish before this function returns.
    pair.again = second.get();
    return pair;
}

void CheckRunEnded(const DemoRun& run)
{
    EXPECT_EQ(run.exitCode, 0);
    // Sanitizers put a process id or a source position ahead of these words, so FaultLines, which
    // matches "error:" only at the start of a line, would miss them.
    for (const char* report : {"runtime error", "AddressSanitizer", "LeakSanitizer", "ThreadSanitizer"})
        EXPECT_EQ(run.output.find(report), std::string::npos) << report;
    CheckCleanOutput(run);
}

void CheckRunsEnded(const RunPair& runs)
{
    CheckRunEnded(runs.run);
    CheckRunEnded(runs.again);
}

// Collects lines that start with "error:" or "warning:" or hold "live block" anywhere. The
// provoked entries are prefixes of faults a test brings about on purpose; a line starting with one
// of them is dropped.
std::vector<std::string> FaultLines(const std::string& output, std::initializer_list<const char*> provoked)
{
    const auto startsWith = [](const std::string& line, std::string_view prefix)
    { return line.compare(0, prefix.size(), prefix) == 0; };
    std::vector<std::string> faults;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        const bool fault = startsWith(line, "error:") || startsWith(line, "warning:") ||
                           line.find("live block") != std::string::npos;
        if (fault && std::none_of(provoked.begin(), provoked.end(),
                                  [&](const char* prefix) { return startsWith(line, prefix); }))
            faults.push_back(line);
    }
    return faults;
}

void CheckCleanOutput(const DemoRun& run, std::initializer_list<const char*> provoked)
{
    const std::vector<std::string> faults = FaultLines(run.output, provoked);
    if (faults.empty())
        return;
    // Each distinct line once, with its count, in the order they came, its
    // addresses blanked ("0x..."), so that a dump of a thousand blocks reads
    // as a few lines of their sizes.
    static const std::regex ADDRESS("0x[0-9a-fA-F]+");
    std::vector<std::pair<std::string, int>> counted;
    for (const std::string& fault : faults)
    {
        // Two lines that differ only in an address become equal here: "live block 0x1f40, 64
        // bytes" and "live block 0x2a80, 64 bytes" end up as one entry with count 2.
        const std::string line = std::regex_replace(fault, ADDRESS, "0x...");
        const auto seen =
            std::find_if(counted.begin(), counted.end(), [&](const auto& entry) { return entry.first == line; });
        if (seen != counted.end())
            ++seen->second;
        else
            counted.emplace_back(line, 1);
    }
    // Bounds the distinct lines printed, not those counted: 100 distinct lines print 80 and then
    // "20 more".
    constexpr size_t SHOWN = 80;
    std::string list;
    for (size_t i = 0; i < counted.size() && i < SHOWN; ++i)
        list += "  " + std::to_string(counted[i].second) + " x " + counted[i].first + "\n";
    if (counted.size() > SHOWN)
        list += "  ... and " + std::to_string(counted.size() - SHOWN) + " more distinct lines\n";
    ADD_FAILURE() << faults.size() << " fault lines in the run's output (" << counted.size()
                  << " distinct):\n" << list;
}

// Decodes a PNG into packed 8-bit RGB. If the file can't be opened as a PNG, the picture is
// untouched; if decoding fails later, it already has the new size and buffer, so its contents must
// not be used after false.
bool ReadPicture(const std::filesystem::path& path, Picture& picture)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str()))
        return false;
    // The format has to be set before PNG_IMAGE_SIZE, which works from it: a 4 by 2 picture needs
    // 4 * 3 * 2 = 24 bytes.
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

// Counts pixels in which some channel is off by more than the tolerance: with tolerance 4, 100
// against 104 is equal and 100 against 105 differs. Without another picture, the top left pixel is
// the reference, so 0 means one plain colour.
int CountDiffering(const Picture& picture, const Picture* other, int tolerance)
{
    // Pictures of different sizes can't be matched pixel by pixel, so the whole area counts as
    // differing.
    if (picture.rgb.empty() || (other && (other->width != picture.width || other->height != picture.height)))
        return picture.width * picture.height;
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const uint8_t* pixel = picture.At(x, y);
            const uint8_t* against = other ? other->At(x, y) : picture.At(0, 0);
            for (int channel = 0; channel < 3; ++channel)
                if (std::abs(pixel[channel] - against[channel]) > tolerance)
                {
                    ++count;
                    // A pixel counts once, however many of its channels differ.
                    break;
                }
        }
    return count;
}

// A file that can't be opened gives an empty string, just as an empty file does; callers that care
// must check for that.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void CheckSamePicturesAndClear(const RunPair& runs, std::initializer_list<const char*> names)
{
    CheckSamePicturesAndClear(runs, std::span<const char* const>(names.begin(), names.size()));
}

// Compares the PNG files byte for byte, without decoding them, then deletes both shots folders.
// Checks that read a picture of either run must come before this call.
void CheckSamePicturesAndClear(const RunPair& runs, std::span<const char* const> names)
{
    for (const char* name : names)
    {
        const std::string first = FileBytes(runs.run.shots / (std::string(name) + ".png"));
        EXPECT_FALSE(first.empty()) << name;
        // Two missing files would both read as empty and compare equal, so emptiness is ruled out
        // first.
        EXPECT_TRUE(!first.empty() && first == FileBytes(runs.again.shots / (std::string(name) + ".png")))
            << name << " differs in the second run";
    }
    std::filesystem::remove_all(runs.run.shots);
    std::filesystem::remove_all(runs.again.shots);
}

// Returns the second field of the line whose first field is the id. The semicolon in the key keeps
// id 12 from matching 123; "12;Open;x" gives the characters from 3 up to the semicolon at 7,
// "Open". An unknown id gives an empty string.
std::string DemoText(int id)
{
    std::ifstream file(DemoSource("disc/common/Text/text_ENUK.csv"));
    std::string line;
    const std::string key = std::to_string(id) + ";";
    while (std::getline(file, line))
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size(), line.find(';', key.size()) - key.size());
    return std::string();
}

// Reads an unquoted number that follows the key within the weapon's own section, and returns -1 if
// the section or the key is not found.
float WeaponSetting(const std::string& weapon, const std::string& key)
{
    std::ifstream file(DemoSource("disc/common/Settings/player.txt"));
    std::string line;
    bool inWeapon = false;
    const std::string quoted = "\"" + key + "\" ";
    while (std::getline(file, line))
    {
        // A section heading switches the search on or off, except one with "[RangedWeapon]", which
        // leaves it as it is, so keys below that heading still belong to the weapon named before
        // it. The closing bracket is compared too: "[Gun]" does not match "[Gunner]".
        if (line.compare(0, 1, "[") == 0 && line.find("[RangedWeapon]") == std::string::npos)
            inWeapon = line.compare(0, weapon.size() + 2, "[" + weapon + "]") == 0;
        else if (inWeapon && line.compare(0, quoted.size(), quoted) == 0)
            return std::strtof(line.c_str() + quoted.size(), nullptr);
    }
    return -1.0f;
}

// Sections are ignored here: the first line in the file that starts with the key wins. -1 means
// the key was not found.
float GlobalSettingsNumber(const std::string& key)
{
    std::ifstream file(DemoSource("disc/common/Settings/global.txt"));
    std::string line;
    const std::string quoted = "\"" + key + "\" ";
    while (std::getline(file, line))
        if (line.compare(0, quoted.size(), quoted) == 0)
            return std::strtof(line.c_str() + quoted.size(), nullptr);
    return -1.0f;
}

// Several kinds of event start this way, such as those PlayerIn and EnemyIn look for, so this
// yields the earliest of them. The colon keeps a name from matching a longer one.
const Event* PictureNote(const DemoRun& run, const std::string& name)
{
    return run.Find("picture " + name + ": ");
}

int CountPixels(const Picture& picture, const std::function<bool(const uint8_t*)>& wanted)
{
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            count += wanted(picture.At(x, y)) ? 1 : 0;
    return count;
}

// The right and bottom edges are exclusive. The rectangle is clipped to the picture, so one wholly
// outside counts 0.
int CountIn(const Picture& picture, const PixelRect& rect, const std::function<bool(const uint8_t*)>& wanted)
{
    int count = 0;
    for (int y = std::max(0, rect.top); y < std::min(rect.bottom, picture.height); ++y)
        for (int x = std::max(0, rect.left); x < std::min(rect.right, picture.width); ++x)
            count += wanted(picture.At(x, y)) ? 1 : 0;
    return count;
}

// Counts text lines as groups of bright rows. With rows 5 to 12 bright, 13 and 14 dark, 15 bright,
// 16 to 20 dark and 21 bright, the gap of 2 joins and the gap of 5 parts, which makes 2 lines.
int TextLinesIn(const Picture& picture, int left, int top, int right, int bottom, int least)
{
    // A line's letters may leave a row or two empty (a dot, a descender's
    // foot); lines are parted by more.
    constexpr int LINE_GAP = 3;
    int lines = 0;
    // Starting at a full gap makes the first bright row count as a new line.
    int gap = LINE_GAP;
    for (int y = std::max(0, top); y < std::min(bottom, picture.height); ++y)
    {
        bool bright = false;
        // The darkest channel decides, so a strong colour such as (255, 40, 40) is not taken for a
        // light letter.
        for (int x = std::max(0, left); x < std::min(right, picture.width) && !bright; ++x)
            bright = std::min({picture.At(x, y)[0], picture.At(x, y)[1], picture.At(x, y)[2]}) >= least;
        if (!bright)
        {
            ++gap;
            continue;
        }
        lines += gap >= LINE_GAP ? 1 : 0;
        gap = 0;
    }
    return lines;
}

// Finds the first " within (l, t)-(r, b)" behind the given text, requires " of the " and the
// wanted word right after it, and turns the shares of the view into pixels. The rectangle may
// already be overwritten when the result is false because it came out empty.
bool RectAfter(const std::string& line, const std::string& after, const char* what, const Picture& picture,
               PixelRect& rect)
{
    // A search that fails hands npos down to the following ones, so a single test of end covers
    // all four.
    const size_t at = line.find(after);
    const size_t within = at == std::string::npos ? at : line.find(" within (", at + after.size());
    const size_t close = within == std::string::npos ? within : line.find(")-(", within);
    const size_t end = close == std::string::npos ? close : line.find(')', close + 3);
    const std::string of = std::string(" of the ") + what;
    float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    if (end == std::string::npos || line.compare(end + 1, of.size(), of) != 0 ||
        std::sscanf(line.c_str() + within, " within (%f, %f)-(%f, %f)", &l, &t, &r, &b) != 4)
        return false;
    // Shares are cut to 0 to 1 and rounded to the nearest pixel: 0.25 of 640 gives 160, and 1.2
    // gives 640.
    const auto pixels = [](float share, int size)
    { return static_cast<int>(std::clamp(share, 0.0f, 1.0f) * static_cast<float>(size) + 0.5f); };
    rect = {pixels(l, picture.width), pixels(t, picture.height), pixels(r, picture.width), pixels(b, picture.height)};
    return rect.right > rect.left && rect.bottom > rect.top;
}

int CountBright(const Picture& picture, int left, int top, int right, int bottom, int least)
{
    int count = 0;
    for (int y = std::max(0, top); y < std::min(bottom, picture.height); ++y)
        for (int x = std::max(0, left); x < std::min(right, picture.width); ++x)
            count += std::min({picture.At(x, y)[0], picture.At(x, y)[1], picture.At(x, y)[2]}) >= least ? 1 : 0;
    return count;
}

// Looks only at the centre column, inward from the top and the bottom, and returns the first rows
// that are not black, both inclusive. The scans stop at half the height, so a wholly black column
// can't run them out of the picture.
ViewRows FindViewRows(const Picture& picture)
{
    ViewRows rows;
    const int centre = picture.width / 2;
    while (rows.top < picture.height / 2 && picture.IsBlack(centre, rows.top))
        ++rows.top;
    rows.bottom = picture.height - 1;
    while (rows.bottom > picture.height / 2 && picture.IsBlack(centre, rows.bottom))
        --rows.bottom;
    return rows;
}

// The panel's deep blue field (1E3C78 in its texture), and captions lighter
// than any the panel and button textures hold (also where the highlight's
// pulse tints a caption towards 96AAFF).
void CheckMenuPicture(const DemoRun& run, const std::string& name)
{
    SCOPED_TRACE(name);
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / (name + ".png"), picture)) << "the picture exists and decodes";
    const int field[3] = {0x1E, 0x3C, 0x78};
    // The bounds start inside out: if no pixel matches the panel's colour, the caption loops below
    // never run and both expectations fail.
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
    // At least a twentieth must match: for 640 by 480, more than 15360 pixels.
    EXPECT_GT(panel, picture.width * picture.height / 20) << "the panel is drawn";
    int caption = 0;
    // A sum of 540 is an average of 180 a channel. The tint 96AAFF sums to 150 + 170 + 255 = 575
    // and passes; the field's 30 + 60 + 120 = 210 stays far below.
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            caption += picture.At(x, y)[0] + picture.At(x, y)[1] + picture.At(x, y)[2] >= 540 ? 1 : 0;
    EXPECT_GT(caption, 40) << "a caption is written on the panel";
}

// Reads the player's position, state and sector from the picture's note. A note without a view
// rectangle still succeeds, with onView false, so callers must test onView before using the edges.
// On false, seen may be partly filled.
bool PlayerIn(const DemoRun& run, const std::string& picture, PlayerSeen& seen)
{
    const std::string prefix = "picture " + picture + ": player at (";
    const Event* note = run.Find(prefix);
    if (note == nullptr)
        return false;
    seen.line = note->what;
    char state[32] = {};
    // The state is read up to the first character that is neither a small letter nor a space, here
    // the comma; the limit of 31 leaves room for the terminator.
    if (std::sscanf(note->what.c_str() + prefix.size(), "%f, %f, %f), state %31[a-z ]", &seen.x, &seen.y, &seen.z,
                    state) != 4)
        return false;
    seen.state = state;
    const size_t sector = note->what.find(", sector ");
    if (sector == std::string::npos)
        return false;
    // The 9 skips ", sector " itself, so ", sector A, " yields "A".
    seen.sector = note->what.substr(sector + 9, note->what.find(',', sector + 9) - sector - 9);
    const size_t within = note->what.find(" within (");
    seen.onView = within != std::string::npos &&
                  std::sscanf(note->what.c_str() + within, " within (%f, %f)-(%f, %f)", &seen.left, &seen.top,
                              &seen.right, &seen.bottom) == 4;
    return true;
}

void CheckOverTheShoulder(const DemoRun& run, const std::string& picture)
{
    SCOPED_TRACE(picture);
    const Event* note = PictureNote(run, picture);
    ASSERT_NE(note, nullptr);
    // "camera NAME at (X, Y, Z) looking at (X, Y, Z)": a blend has no name.
    const size_t camera = note->what.find(", camera ");
    // Searching on from the camera's part skips any " at (" that stands earlier in the note.
    const size_t at = camera == std::string::npos ? camera : note->what.find(" at (", camera);
    ASSERT_NE(at, std::string::npos) << note->what;
    float eye[3] = {}, look[3] = {};
    ASSERT_EQ(std::sscanf(note->what.c_str() + at, " at (%f, %f, %f) looking at (%f, %f, %f)", &eye[0], &eye[1],
                          &eye[2], &look[0], &look[1], &look[2]),
              6)
        << note->what;
    PlayerSeen player;
    ASSERT_TRUE(PlayerIn(run, picture, player));
    ASSERT_TRUE(player.onView) << player.line;
    // Seen from above: the look's direction and where he stands from the eye.
    const float lookX = look[0] - eye[0], lookZ = look[2] - eye[2];
    // With the eye at the origin looking along +z and the player at x -0.5, z 2, the distance is
    // about 2.06, the dot product 2 (ahead) and the cross product 0 * 2 - 1 * -0.5 = 0.5 (left of
    // the eye), so all the checks made from above pass.
    const float toX = player.x - eye[0], toZ = player.z - eye[2];
    const float away = std::hypot(toX, toZ);
    EXPECT_GT(away, 1.2f) << "the eye stands off his figure: " << note->what << " / " << player.line;
    EXPECT_LT(away, 3.0f) << "and close behind him: " << note->what << " / " << player.line;
    EXPECT_GT(lookX * toX + lookZ * toZ, 0.0f) << "he is ahead of the eye";
    // Looking along the view, he stands left of the eye (his right is up x
    // ahead, as the player's frame has it): the eye is over his right shoulder.
    EXPECT_GT(lookX * toZ - lookZ * toX, 0.0f) << "the eye to his right: " << note->what << " / " << player.line;
    EXPECT_GT(eye[1] - player.y, 1.4f) << "above his shoulder: " << note->what << " / " << player.line;
    // His figure's middle in the view's left part, its middle free ahead of him.
    const float middle = 0.5f * (player.left + player.right);
    EXPECT_GT(middle, 0.0f) << "he is seen: " << player.line;
    EXPECT_LT(middle, 0.4f) << "in the view's left part: " << player.line;
}

// Returns -1 when PlayerIn can't read the note or when the note gives no life, so a caller can
// tell this from a life of 0.
float PlayerLifeIn(const DemoRun& run, const std::string& picture)
{
    PlayerSeen seen;
    if (!PlayerIn(run, picture, seen))
        return -1.0f;
    const size_t at = seen.line.find(", life ");
    float life = -1.0f;
    return at != std::string::npos && std::sscanf(seen.line.c_str() + at, ", life %f", &life) == 1 ? life
                                                                                                   : -1.0f;
}

// Parses the events that start with the label, in order. With damage, the label must include the
// space before "damage", as sscanf matches that word literally. A line that doesn't parse is
// reported but still added, so the steps match the events in number.
std::vector<LifeStep> LifeSteps(const DemoRun& run, const std::string& label, bool withDamage)
{
    std::vector<LifeStep> steps;
    for (const Event& event : run.events)
    {
        if (event.what.compare(0, label.size(), label) != 0)
            continue;
        LifeStep step;
        step.seconds = event.seconds;
        const char* rest = event.what.c_str() + label.size();
        const int read = withDamage ? std::sscanf(rest, "damage %f, life %f -> %f of %f", &step.damage, &step.before,
                                                  &step.after, &step.of)
                                    : std::sscanf(rest, "%f -> %f of %f", &step.before, &step.after, &step.of);
        EXPECT_EQ(read, withDamage ? 4 : 3) << event.what;
        steps.push_back(step);
    }
    return steps;
}

// Expects life to start full and only fall, each step beginning where the last one ended. From
// 100, damage 30 leaves 70, and damage 90 then leaves 0, not -20. An empty list passes unchecked,
// so callers must make sure there were steps.
void ExpectLifeChain(const std::vector<LifeStep>& steps, float full)
{
    float life = full;
    for (const LifeStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "at " << step.seconds << " s");
        EXPECT_NEAR(step.before, life, 0.001f);
        EXPECT_NEAR(step.of, full, 0.001f);
        EXPECT_LT(step.after, step.before);
        // A negative damage stands for a step whose line gave none.
        if (step.damage >= 0.0f)
        {
            EXPECT_NEAR(step.after, std::max(0.0f, step.before - step.damage), 0.001f);
        }
        life = step.after;
    }
}

// One event lists the systems of a picture. The name is searched with a space on both sides, so it
// can't match part of a longer word; the 2 added to its length skips those spaces.
bool ParticlesIn(const DemoRun& run, const std::string& picture, const std::string& system, ParticlesSeen& seen)
{
    const Event* note = run.Find("picture " + picture + ": particle systems drawn");
    if (note == nullptr)
        return false;
    const size_t at = note->what.find(" " + system + " ");
    return at != std::string::npos &&
           std::sscanf(note->what.c_str() + at + system.size() + 2, "%d at (%f, %f, %f) drift (%f, %f)", &seen.live,
                       &seen.x, &seen.y, &seen.z, &seen.driftX, &seen.driftZ) == 6;
}

// Stays at -1 if the note has no wind or no number after it.
float WindIn(const Event& note)
{
    const size_t at = note.what.find("; wind ");
    float strength = -1.0f;
    if (at != std::string::npos)
        std::sscanf(note.what.c_str() + at, "; wind %f", &strength);
    return strength;
}

void CheckSubtitleDrawn(const DemoRun& run, const std::string& name)
{
    SCOPED_TRACE(name);
    const Event* panels = run.Find("picture " + name + " HUD panels shown: ");
    ASSERT_NE(panels, nullptr) << "the account lists the HUD's panels";
    EXPECT_NE(panels->what.find("ContextMessage ("), std::string::npos) << panels->what;
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / (name + ".png"), picture));
    // Only the bottom quarter is searched: for a height of 480, rows 360 to 479.
    EXPECT_GT(CountBright(picture, 0, picture.height * 3 / 4, picture.width, picture.height, 200), 100)
        << "the line's letters";
}

// Cuts off what follows a # and takes the second word: "2.5 press A # jump" gives "press". Lines
// with fewer than two words are skipped, and a script that can't be opened gives an empty list.
std::vector<std::string> ScriptCommands(const std::string& script)
{
    std::ifstream file(script);
    std::vector<std::string> commands;
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string time, command;
        if (words >> time >> command)
            commands.push_back(command);
    }
    return commands;
}

bool EnemyIn(const DemoRun& run, const std::string& picture, const std::string& enemy, EnemySeen& seen)
{
    const std::string prefix = "picture " + picture + ": enemy " + enemy + " at (";
    const Event* note = run.Find(prefix);
    if (note == nullptr)
        return false;
    seen.line = note->what;
    char state[40] = {};
    // All seven values must be read before the state is stored; the comma expression does that and
    // yields true. On false, the numbers may be partly filled.
    return std::sscanf(note->what.c_str() + prefix.size(), "%f, %f, %f), state %39[A-Z_], life %f of %f, opacity %f",
                       &seen.x, &seen.y, &seen.z, state, &seen.life, &seen.maxLife, &seen.opacity) == 7 &&
           (seen.state = state, true);
}

namespace
{
// Looks for the lines one after another, starting each search at the time of the last match. Since
// that bound is inclusive, events of the same second are accepted in either order, and a line
// listed twice can match one event twice. The first missing line is reported and ends the search,
// so the result may be shorter than the list: check its size before indexing.
template <typename Lines>
std::vector<const Event*> FindEachInOrder(const DemoRun& run, const Lines& lines, double from)
{
    std::vector<const Event*> found;
    for (const auto& line : lines)
    {
        const Event* event = run.Find(line, from);
        if (event == nullptr)
        {
            ADD_FAILURE() << "after " << from << " s: " << line;
            break;
        }
        found.push_back(event);
        from = event->seconds;
    }
    return found;
}
} // namespace

std::vector<const Event*> FindInOrder(const DemoRun& run, std::span<const char* const> lines, double from)
{
    return FindEachInOrder(run, lines, from);
}

std::vector<const Event*> FindInOrder(const DemoRun& run, const std::vector<std::string>& lines, double from)
{
    return FindEachInOrder(run, lines, from);
}

void ExpectEachPictureDiffers(const DemoRun& run, std::span<const char* const> names, int least)
{
    Picture previous;
    bool havePrevious = false;
    for (const char* name : names)
    {
        Picture next;
        if (!ReadPicture(run.shots / (std::string(name) + ".png"), next))
        {
            ADD_FAILURE() << "no picture " << name;
            // After an unreadable picture the next one has no neighbour to compare with, rather
            // than being compared with one two places back.
            havePrevious = false;
            continue;
        }
        EXPECT_GT(CountDiffering(next), 0) << name << " is one plain colour";
        if (havePrevious && previous.width == next.width && previous.height == next.height)
        {
            EXPECT_GT(CountDiffering(next, &previous), least) << name << " hardly differs from the picture before it";
        }
        previous = std::move(next);
        havePrevious = true;
    }
}

// Both runs start from their own copy of the demo's flash folder. The checks don't abort, so the
// runs are returned even if they failed, with their shots still on disk.
RunPair RunScriptTwice(const std::string& name, const std::string& scriptFile, int frames)
{
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    RunPair runs = RunTwice(name, DemoScript(scriptFile), frames, setup);
    CheckRunsEnded(runs);
    return runs;
}

std::vector<const Event*> CheckLevelSelected(const DemoRun& run, std::span<const char* const> course,
                                             const std::string& selectShot)
{
    std::vector<const Event*> found = FindInOrder(run, course);
    EXPECT_EQ(found.size(), course.size());
    // This searches the whole run, not just the time after the course. The space after the 1 keeps
    // "level 10 " from matching.
    EXPECT_EQ(run.Find("level 1 "), nullptr) << "level 1 was never built";
    CheckMenuPicture(run, selectShot);
    return found;
}

void CheckPlayerStart(const DemoRun& run, const std::string& shot, float z)
{
    PlayerSeen start;
    // Stops here on failure, as the values below would not have been read.
    ASSERT_TRUE(PlayerIn(run, shot, start)) << shot;
    EXPECT_NEAR(start.z, z, 0.05f) << start.line;
    EXPECT_EQ(start.sector, "A") << start.line;
    EXPECT_TRUE(start.onView) << start.line;
}

} // namespace Demo
