// The game executable on a demo-like disc with one fault each: a missing or
// damaged archive, settings file, visibility file, sound project,
// home-button file, sector model, texture index, shadow or collision file,
// font description, a level not on the disc, a damaged options file or an
// empty save slot in flash. Each run boots, starts level 1 (or the level the
// case asks for) and must name the file and what is wrong, and must neither
// crash nor hang; a level that cannot be built is refused and the run goes
// back to the title screen. A --disc folder that is not the game's stops the
// run at once with 66.

#include "tests/Demo/GameProcess.h"
#include "tools/Builders/ArchiveBuilder.h"
#include "tools/Builders/ArchiveReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The strap reminder takes A from 2 s; the logos end the boot at about 5.2 s.
const std::string BOOT_SCRIPT = "0 connect 0\n0 nunchuk 0 on\n2 tap 0 A\n5.6 start 1\n";
// On the virtual clock the boot ends at frame 1 and the level, started at
// 5.6 s, is in by frame 37: the rest shows it running on for some 2.7 s
// (a level started 3 s later takes 90 frames more).
constexpr int LEVEL_FRAMES = 120;
// The title screen's A opens the save-slot choice before the level starts.
const std::string SLOT_CHOICE_SCRIPT = "0 connect 0\n0 nunchuk 0 on\n2 tap 0 A\n7.6 tap 0 A\n8.6 start 1\n";
// Through the menus alone: A on the title screen opens the save-slot choice,
// A takes a slot and opens its menu, and the As after it go on into a level.
// The boot takes a varying time on the clock, so the taps go on to spare.
const std::string MENU_PATH_SCRIPT = [] {
    std::string script = "0 connect 0\n0 nunchuk 0 on\n";
    for (int second = 7; second <= 25; second += 2)
        script += std::to_string(second) + " tap 0 A\n";
    return script;
}();

using GameProcess::Quote;

// A copy of the demo disc in a folder of its own, removed afterwards.
class Disc
{
public:
    Disc()
    {
        static std::atomic<int> serial{0};
        root = fs::temp_directory_path() /
               ("zav-damaged-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(ZAV_DEMO_DISC, root / "disc", fs::copy_options::recursive);
        fs::create_directories(root / "flash");
    }
    ~Disc() { fs::remove_all(root); }
    Disc(const Disc&) = delete;
    Disc& operator=(const Disc&) = delete;

    fs::path Path(const std::string& relative) const { return root / "disc" / relative; }
    void Remove(const std::string& relative) const { fs::remove(Path(relative)); }
    void Write(const std::string& relative, const std::string& text) const
    {
        std::ofstream(Path(relative), std::ios::binary) << text;
    }
    // A file in the game's home directory of the flash.
    void WriteFlash(const std::string& name, const std::string& bytes) const
    {
        const fs::path home = root / "flash" / "title/00010000/5a415645/data";
        fs::create_directories(home);
        std::ofstream(home / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Gives the settings key of a loose file another value text.
    void SetValue(const std::string& relative, const std::string& name, const std::string& value) const
    {
        std::string text = Read(relative);
        const std::string key = "\"" + name + "\" ";
        const size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << relative << ": " << name;
        text.replace(at + key.size(), text.find('\n', at) - at - key.size(), value);
        Write(relative, text);
    }

    // Rebuilds data/NAME.dat from its entries: `edit` may change an entry's
    // bytes and says whether it stays; all compressed when `compress`.
    // Returns the new archive's bytes.
    using Edit = std::function<bool(const std::string& path, std::vector<unsigned char>& data)>;
    std::vector<unsigned char> RebuildArchive(const std::string& name, const Edit& edit, bool compress = false) const
    {
        const std::string file = Path("data/" + name + ".dat").string();
        std::vector<unsigned char> bytes;
        ArchiveReader reader;
        EXPECT_TRUE(ReadHostFile(file, bytes));
        EXPECT_TRUE(reader.Parse(bytes));
        ArchiveBuilder builder;
        for (const ArchiveReader::Entry& entry : reader.Entries())
        {
            std::vector<unsigned char> data;
            EXPECT_TRUE(reader.Extract(entry, data));
            if (edit(entry.path, data))
                builder.Add(entry.path, data, compress);
        }
        std::vector<unsigned char> built = builder.Build();
        EXPECT_FALSE(built.empty());
        EXPECT_TRUE(WriteHostFile(file, built));
        return built;
    }
    // Cuts an archive's entry `keep` characters after the start of the text `at`.
    void CutEntry(const std::string& archive, const std::string& entry, const std::string& at, size_t keep) const
    {
        bool found = false;
        RebuildArchive(archive, [&](const std::string& path, std::vector<unsigned char>& data) {
            if (path == entry)
            {
                const std::string text(data.begin(), data.end());
                const size_t from = text.find(at);
                found = from != std::string::npos && from + keep < data.size();
                if (found)
                    data.resize(from + keep);
            }
            return true;
        });
        EXPECT_TRUE(found) << entry << ": " << at;
    }
    // Rebuilds data/L01.dat keeping the entries `keep` says stay.
    std::vector<unsigned char> RebuildLevelArchive(const std::function<bool(const std::string&)>& keep,
                                                   bool compress) const
    {
        return RebuildArchive("L01", [&](const std::string& path, std::vector<unsigned char>&) { return keep(path); },
                              compress);
    }
    // Zeroes the first `count` bytes of an archive's entry (all of it when 0).
    void ZeroEntry(const std::string& archive, const std::string& entry, size_t count = 0) const
    {
        bool found = false;
        RebuildArchive(archive, [&](const std::string& path, std::vector<unsigned char>& data) {
            if (path == entry)
            {
                found = true;
                std::fill_n(data.begin(), count == 0 ? data.size() : std::min(count, data.size()), 0);
            }
            return true;
        });
        EXPECT_TRUE(found) << entry;
    }

    using Run = GameProcess::Result;
    Run Start(const std::string& script = BOOT_SCRIPT, int frames = LEVEL_FRAMES, const std::string& disc = "") const
    {
        std::ofstream(root / "input.txt") << script;
        // A hang is ended by the timeout and fails the exit-code check. A run
        // draws the level's frames under the sanitizers on the software
        // pipe, which on a loaded machine takes well over a minute.
        const std::string command = "timeout 300 " + Quote(ZAV_GAME_BINARY) + " --disc " +
                                    Quote(disc.empty() ? (root / "disc").string() : disc) + " --flash " +
                                    Quote((root / "flash").string()) + " --frames " + std::to_string(frames) +
                                    " --fixed-dt 0.0333333 --input " + Quote((root / "input.txt").string()) +
                                    " 2>&1";
        return GameProcess::Run(command);
    }

private:
    fs::path root;
};

struct Damage
{
    const char* name;
    std::function<void(const Disc&)> apply;
    const char* expected; // a line of the run's output contains it
    std::string script = BOOT_SCRIPT;
    bool once = false; // and no other line does
    bool refused = false; // the level cannot be built: the run goes back to the title screen
    int frames = LEVEL_FRAMES;
    const char* also = nullptr; // a further line the run must print
};

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

class DamagedDisc : public ::testing::TestWithParam<Damage>
{
};

TEST_P(DamagedDisc, NamesTheFileAndRunsOn)
{
    Disc disc;
    GetParam().apply(disc);
    const Disc::Run run = disc.Start(GetParam().script, GetParam().frames);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.exitCode, 0) << "neither a crash nor a hang";
    for (const char* report : {"runtime error", "AddressSanitizer", "LeakSanitizer"})
        EXPECT_EQ(run.output.find(report), std::string::npos) << report;
    const size_t at = run.output.find(GetParam().expected);
    EXPECT_NE(at, std::string::npos) << GetParam().expected;
    if (GetParam().once && at != std::string::npos)
    {
        EXPECT_EQ(run.output.find(GetParam().expected, at + 1), std::string::npos) << "reported once";
    }
    if (GetParam().also != nullptr)
    {
        EXPECT_NE(run.output.find(GetParam().also), std::string::npos) << GetParam().also;
    }
    const size_t entered = run.output.find("state GameZavState");
    EXPECT_NE(entered, std::string::npos) << "the level state was entered";
    const size_t refusal = run.output.find("cannot be built: ");
    if (GetParam().refused)
    {
        ASSERT_NE(refusal, std::string::npos) << "the level is refused with its reason";
        EXPECT_NE(run.output.find("state MainMenuState", refusal), std::string::npos) << "back to the title screen";
    }
    else
    {
        EXPECT_EQ(refusal, std::string::npos) << "the level is built";
    }
}

bool Not(const std::string& path, const char* name)
{
    return path.find(name) == std::string::npos;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedDisc,
    ::testing::Values(
        // Without its archive the level has no sector: it is refused, never run empty.
        Damage{"LevelArchiveMissing", [](const Disc& d) { d.Remove("data/L01.dat"); },
               "level 1 cannot be built: its archive 'data\\L01.dat' is missing; back to the title screen",
               BOOT_SCRIPT, true, true},
        Damage{"LevelArchiveUnreadable", [](const Disc& d) { d.Write("data/L01.dat", std::string(300, 'x')); },
               "Error while reading datafile header: data\\L01.dat", BOOT_SCRIPT, false, true},
        Damage{"LevelTextMissing",
               [](const Disc& d) {
                   d.RebuildLevelArchive([](const std::string& p) { return Not(p, "level.txt"); }, false);
               },
               "the settings file '<LP>\\Settings\\level.txt' of cast 'Level' is missing", BOOT_SCRIPT, false, true},
        Damage{"VisibilityFileMissing",
               [](const Disc& d) {
                   d.RebuildLevelArchive([](const std::string& p) { return Not(p, "level.pvs"); }, false);
               },
               "the visibility file 'wii/Level001/Settings/level.pvs' is missing"},
        Damage{"LevelCastFileMissing",
               [](const Disc& d) {
                   d.RebuildLevelArchive([](const std::string& p) { return Not(p, "levelSettings.txt"); }, false);
               },
               "the settings file '<LP>\\Settings\\levelSettings.txt' of cast 'LevelSettings' is missing"},
        Damage{"LevelNotOnTheDisc", [](const Disc&) {}, "the archive 'data\\L12.dat' is missing",
               "0 connect 0\n0 nunchuk 0 on\n2 tap 0 A\n5.6 start 12\n", false, true},
        Damage{"GlobalSettingsMissing", [](const Disc& d) { d.Remove("common/Settings/global.txt"); },
               "the settings file '<CP>\\Settings\\global.txt' of cast 'Global' is missing"},
        Damage{"GlobalSettingsNotParsable",
               [](const Disc& d) { d.Write("common/Settings/global.txt", "these are\nnot settings\n"); },
               "'<CP>\\Settings\\global.txt' is not a settings file"},
        Damage{"GlobalSettingNotANumber",
               [](const Disc& d) { d.SetValue("common/Settings/global.txt", "cameraSpeedDistortionFactor", "nan"); },
               "\"cameraSpeedDistortionFactor\" nan is not a number; the value stays"},
        Damage{"SectorArchiveMissing", [](const Disc& d) { d.Remove("data/S01.dat"); },
               "the archive 'data\\S01.dat' is missing"},
        Damage{"SoundProjectMissing", [](const Disc& d) { d.Remove("wii/Sfx/projects/ZAV_01.fev"); },
               "the sound project '/wii/Sfx/projects/ZAV_01.fev' is missing"},
        Damage{"CompressedEntryDamaged",
               [](const Disc& d) {
                   std::vector<unsigned char> bytes = d.RebuildLevelArchive([](const std::string&) { return true; }, true);
                   ArchiveReader reader;
                   ASSERT_TRUE(reader.Parse(bytes));
                   for (const ArchiveReader::Entry& entry : reader.Entries())
                       if (entry.path.find("level.txt") != std::string::npos)
                       {
                           // Not a zlib header any more.
                           bytes[reader.DataStart() + entry.dataOffset] = 0x00;
                           bytes[reader.DataStart() + entry.dataOffset + 1] = 0x11;
                       }
                   ASSERT_TRUE(WriteHostFile(d.Path("data/L01.dat").string(), bytes));
               },
               "data\\L01.dat, entry common/Level001/Settings/level.txt: compressed data is damaged", BOOT_SCRIPT, false,
               true},
        Damage{"HomeButtonFileOfTheWrongSize", [](const Disc& d) { d.Write("wii/homebutton/config.txt", "@@@@\n"); },
               "'wii/homebutton/config.txt' is 5 bytes, not whole 32-byte blocks"},
        // Sector A's world: the first 32 bytes, magic and counts, zeroed.
        Damage{"GimgHeaderZeroed", [](const Disc& d) { d.ZeroEntry("S01", "wii/Level001/Meshes/A.gimg", 32); },
               "wii/level001/meshes/a.gimg': the magic 0x00000000 is not one of the versions", BOOT_SCRIPT, true},
        // The level may go without its texture index: its textures are then
        // not read ahead, which the run's account says.
        Damage{"TextureIndexMissing",
               [](const Disc& d) {
                   d.RebuildLevelArchive([](const std::string& p) { return Not(p, "gimgtimg.str"); }, false);
               },
               "texture index 'wii/Level001/Meshes/gimgtimg.str' absent: no texture read-ahead", BOOT_SCRIPT, true},
        Damage{"TextureIndexZeroed", [](const Disc& d) { d.ZeroEntry("L01", "wii/Level001/Meshes/gimgtimg.str"); },
               "gimgtimg.str': its header lists no model, yet", BOOT_SCRIPT, true},
        // A level may go without shadow boxes, which the run's account says.
        Damage{"ShadowFileMissing",
               [](const Disc& d) {
                   d.RebuildLevelArchive([](const std::string& p) { return Not(p, "level.shadow"); }, false);
               },
               "shadow file 'wii/Level001/Settings/level.shadow' absent: no shadow boxes", BOOT_SCRIPT, true},
        // The options file with one byte of its checksum flipped: refused,
        // said so, and the run goes on with the options as they are.
        Damage{"OptionsFileChecksumWrong",
               [](const Disc& d) {
                   std::string options(5088, '\0');
                   options[0] = 0x40;
                   d.WriteFlash("settings.sav", options);
               },
               "settings.sav: its checksum 0x40000000 does not match its contents (0x00000000)"},
        // A start cut short left a slot empty: it holds no game and is made again.
        // The slots are prepared when the save-slot choice opens.
        Damage{"EmptyProfileSlot", [](const Disc& d) { d.WriteFlash("zav01.sav", ""); },
               "zav01.sav: it holds no game; written again as an empty slot", SLOT_CHOICE_SCRIPT, true, false,
               LEVEL_FRAMES + 90},
        Damage{"CollisionFileMissing",
               [](const Disc& d) {
                   d.RebuildLevelArchive([](const std::string& p) { return Not(p, "level.colbin"); }, false);
               },
               "Can't find any valid collision file for level: none of 'wii/Level001/level.colbin'", BOOT_SCRIPT,
               true},
        // The font's description with its version zeroed: named, and the
        // glyphs come from the font's sheet instead of stopping the boot.
        Damage{"FontVersionZeroed",
               [](const Disc& d) {
                   std::string bytes = d.Read("common/misc/fonts/normal.fnt");
                   ASSERT_GT(bytes.size(), 4u);
                   bytes.replace(0, 4, std::string(4, '\0'));
                   d.Write("common/misc/fonts/normal.fnt", bytes);
               },
               "normal.fnt is refused; the glyphs are read from the sheet", BOOT_SCRIPT, true},
        // Settings files cut inside an object or holding a count no int holds.
        Damage{"PlayerSettingsCut",
               [](const Disc& d) {
                   const std::string text = d.Read("common/Settings/player.txt");
                   d.Write("common/Settings/player.txt", text.substr(0, text.size() / 2));
               },
               "player.txt' ends at line", BOOT_SCRIPT, true},
        // The save-slot choice's binary screen with its first element zeroed:
        // named, and the choice is read from the screen's text copy, so the
        // menus still lead from the title screen to a level's start.
        Damage{"SlotMenuHeaderZeroed",
               [](const Disc& d) {
                   const std::string file = "wii/menu/Screens/SaveSlotSelectionMenu.binxml";
                   std::string bytes = d.Read(file);
                   ASSERT_GT(bytes.size(), 12u);
                   bytes.replace(0, 12, std::string(12, '\0'));
                   d.Write(file, bytes);
               },
               "the binary screen '<PP>\\Menu\\Screens\\SaveSlotSelectionMenu.binxml' is refused; its text copy "
               "'<CP>\\Menu\\Screens\\SaveSlotSelectionMenu.xml' is read",
               MENU_PATH_SCRIPT, true, false, 500, "menu SaveSlotMenu shown"},
        // Our settings files end every line: one that ends inside a line, or
        // inside an object's header, was cut, however whole its objects look.
        Damage{"ScriptingCutInsideACommentAfterAnObject",
               [](const Disc& d) { d.CutEntry("L01", "common/Level001/Settings/scripting.txt", "# The door of the shed", 10); },
               "AsciiSerializer: '<LP>\\Settings\\scripting.txt' ends inside line 200 (no line end): the file is cut",
               BOOT_SCRIPT, true},
        Damage{"LevelTwoCutAfterTheSectorsClass",
               [](const Disc& d) {
                   d.CutEntry("L02", "common/Level002/Settings/level.txt", "class type: \"Sector\"", 20);
               },
               "AsciiSerializer: '<LP>\\Settings\\level.txt' ends at line 80 inside the header of an object (class "
               "Sector), before its block: the file is cut; the object is left out",
               "0 connect 0\n0 nunchuk 0 on\n2 tap 0 A\n5.6 start 2\n", true, true},
        Damage{"EnemyCountHuge",
               [](const Disc& d) {
                   d.SetValue("common/Settings/enemies.txt", "farmer hold attack count", "4294967295");
               },
               "enemies.txt': \"farmer hold attack count\" 4294967295 is out of the range of a whole number"}),
    [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.name); });

TEST(DiscFolder, NotTheGamesDiscStopsTheRunWith66)
{
    Disc disc;
    const fs::path empty = disc.Path("../empty");
    fs::create_directories(empty);
    struct Case
    {
        std::string folder;
        const char* message;
    };
    const fs::path file = disc.Path("../a-file");
    std::ofstream(file) << "not a disc\n";
    const Case cases[] = {
        {disc.Path("../no-such-folder").string(), "' does not exist"},
        {file.string(), "' is not a folder"},
        {empty.string(), "' holds none of the files the game boots from"},
    };
    for (const Case& c : cases)
    {
        const Disc::Run run = disc.Start(BOOT_SCRIPT, 10, c.folder);
        EXPECT_EQ(run.exitCode, 66) << run.output;
        EXPECT_NE(run.output.find("game: the disc folder '" + c.folder + c.message), std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("boot done"), std::string::npos) << "stopped before the boot";
    }
}

} // namespace
