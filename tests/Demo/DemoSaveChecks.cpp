#include "tests/Demo/DemoSaveChecks.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace Demo
{

namespace
{

constexpr size_t SAVE_FILE_SIZE = 81888;
constexpr size_t SAVE_STREAM_OFFSET = 8;
constexpr uint32_t SAVE_RECORD_TEXT_SIZE = 8184;
constexpr const char* SAVE_SLOT_FILE = "zav01.sav";

// What the account says of a save or a restore: "save zav01.sav started: N
// object records, stamp S, level L, position X Y Z heading H, life F,
// holding ID xC ..." ("restore zav01.sav: ..." has no level).
struct SaveSeen
{
    double seconds = 0.0;
    unsigned records = 0;
    int stamp = -1;
    int level = -1;
    // As the record prints them ("%f").
    std::string position;
    std::string heading;
    float x = 0.0f, y = 0.0f, z = 0.0f, angle = 0.0f, life = -1.0f;
    std::string holding;
};

std::string SaveTextBetween(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t begin = text.find(from);
    if (begin == std::string::npos)
        return std::string();
    const size_t start = begin + from.size();
    const size_t end = text.find(to, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool ReadSavePlace(const std::string& text, SaveSeen& seen)
{
    seen.position = SaveTextBetween(text, "position ", " heading ");
    seen.heading = SaveTextBetween(text, " heading ", ", life ");
    seen.holding = SaveTextBetween(text, ", holding", "\n");
    return std::sscanf(seen.position.c_str(), "%f %f %f", &seen.x, &seen.y, &seen.z) == 3 &&
           std::sscanf(seen.heading.c_str(), "%f", &seen.angle) == 1 &&
           std::sscanf(SaveTextBetween(text, ", life ", ",").c_str(), "%f", &seen.life) == 1;
}

bool SaveNoteIn(const DemoRun& run, SaveSeen& seen, double from = 0.0)
{
    const Event* note = run.Find(std::string("save ") + SAVE_SLOT_FILE + " started: ", from);
    if (note == nullptr)
        return false;
    seen.seconds = note->seconds;
    return std::sscanf(note->what.c_str(), "save zav01.sav started: %u object records, stamp %d, level %d",
                       &seen.records, &seen.stamp, &seen.level) == 3 &&
           ReadSavePlace(note->what, seen);
}

bool RestoreNoteIn(const DemoRun& run, SaveSeen& seen, double from = 0.0)
{
    const Event* note = run.Find(std::string("restore ") + SAVE_SLOT_FILE + ": ", from);
    if (note == nullptr)
        return false;
    seen.seconds = note->seconds;
    return std::sscanf(note->what.c_str(), "restore zav01.sav: %u object records, stamp %d", &seen.records,
                       &seen.stamp) == 2 &&
           ReadSavePlace(note->what, seen);
}

uint32_t SaveWord(const std::string& bytes, size_t at)
{
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// The records of a profile file: the zlib stream from offset 8 inflated to
// its end, zeros after it, split into check word, length and text.
struct SaveRecords
{
    std::vector<std::string> texts;
    std::string fault;
};

SaveRecords ReadSaveRecords(const std::string& file)
{
    SaveRecords records;
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
    {
        records.fault = "no inflater";
        return records;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + SAVE_STREAM_OFFSET));
    stream.avail_in = static_cast<uInt>(file.size() - SAVE_STREAM_OFFSET);
    std::string plain;
    int result = Z_OK;
    while (result == Z_OK)
    {
        char chunk[16384];
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        plain.append(chunk, sizeof chunk - stream.avail_out);
    }
    const size_t end = SAVE_STREAM_OFFSET + stream.total_in;
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
    {
        records.fault = "the stream does not inflate to its end (zlib " + std::to_string(result) + ")";
        return records;
    }
    for (size_t i = end; i < file.size(); ++i)
        if (file[i] != 0)
        {
            records.fault = "a byte after the stream's end is not 0, at " + std::to_string(i);
            return records;
        }
    size_t at = 0;
    while (at < plain.size())
    {
        if (plain.size() - at < 8 || SaveWord(plain, at) != 0 || SaveWord(plain, at + 4) > SAVE_RECORD_TEXT_SIZE ||
            plain.size() - at - 8 < SaveWord(plain, at + 4))
        {
            records.fault = "a bad record header at " + std::to_string(at);
            return records;
        }
        records.texts.push_back(plain.substr(at + 8, SaveWord(plain, at + 4)));
        at += 8 + SaveWord(plain, at + 4);
    }
    return records;
}

// An object record's saved name: the quoted name of its third line, the
// section line ("OBJECT START", the class type, "[Type] "Name"").
std::string SaveRecordName(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    for (int i = 0; i < 3 && std::getline(lines, line); ++i)
    {
    }
    return line.size() > 1 && line[0] == '[' ? SaveTextBetween(line, "\"", "\"") : std::string();
}

// The first value of a key line ("\"statusFlags\" 7") in a record; -1 if none.
long SaveKeyValue(const std::string& text, const std::string& key)
{
    const std::string quoted = "\n\"" + key + "\" ";
    const size_t at = text.find(quoted);
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + quoted.size(), nullptr, 10);
}

// Whether the level's elements source holds an element of that name (the
// elements other branches of the demo add).
bool LevelSourceHasElement(int level, const std::string& name)
{
    char path[64];
    std::snprintf(path, sizeof path, "archives/L%02d/common/Level%03d/Settings/scripting.txt", level, level);
    std::ifstream source(DemoSource(path));
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    return text.find("] \"" + name + "\"\n") != std::string::npos;
}

// The item ids a save or restore note lists as held.
bool SaveHolds(const SaveSeen& seen, int id)
{
    return (seen.holding + " ").find(" " + std::to_string(id) + " x") != std::string::npos;
}

// The player as a picture's account gives him, with the heading in degrees.
bool PlayerFacingIn(const DemoRun& run, const std::string& picture, PlayerSeen& seen, float& degrees, float& life)
{
    if (!PlayerIn(run, picture, seen))
        return false;
    return std::sscanf(SaveTextBetween(seen.line, ", facing ", " degrees").c_str(), "%f", &degrees) == 1 &&
           std::sscanf(SaveTextBetween(seen.line, ", life ", " of ").c_str(), "%f", &life) == 1;
}

// The player stands where the save put him: the place within 0.01 (the
// account gives two decimals), the heading within its printed tenth of a
// degree.
void CheckPlayerAtSavedPlace(const DemoRun& run, const std::string& picture, const SaveSeen& save)
{
    PlayerSeen seen;
    float degrees = 0.0f, life = -1.0f;
    ASSERT_TRUE(PlayerFacingIn(run, picture, seen, degrees, life)) << picture;
    EXPECT_NEAR(seen.x, save.x, 0.01f) << seen.line;
    EXPECT_NEAR(seen.y, save.y, 0.01f) << seen.line;
    EXPECT_NEAR(seen.z, save.z, 0.01f) << seen.line;
    float wanted = save.angle * 180.0f / 3.14159265f;
    float difference = std::fmod(std::fabs(degrees - wanted), 360.0f);
    difference = std::min(difference, 360.0f - difference);
    EXPECT_LT(difference, 0.1f) << seen.line << " against " << save.heading << " radians";
    EXPECT_NEAR(life, save.life, 0.005f) << "the life he had at the save: " << seen.line;
}

// The HUD's frame: 1024 x 576, laid over the view between the letterbox bars.
constexpr double HUD_WIDTH = 1024.0;
constexpr double HUD_HEIGHT = 576.0;

// The save message's backdrop, where the account's HUD line puts it, holds
// its dark field and the light letters on it. The field is translucent: over
// a yard of snow it is a darker grey than over level 1's ground.
void CheckSaveMessageDrawn(const DemoRun& run, const std::string& name, const std::string& panels)
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    ASSERT_EQ(std::sscanf(SaveTextBetween(panels, "SaveMessage (", ")").c_str(), "%f, %f, %f x %f", &x, &y, &width,
                          &height),
              4)
        << panels;
    Picture picture;
    ASSERT_TRUE(ReadPicture(run.shots / (name + ".png"), picture));
    const ViewRows view = FindViewRows(picture);
    const double across = picture.width / HUD_WIDTH;
    const double down = (view.bottom - view.top) / HUD_HEIGHT;
    const int left = std::clamp(static_cast<int>(x * across), 0, picture.width);
    const int right = std::clamp(static_cast<int>((x + width) * across), 0, picture.width);
    const int top = std::clamp(view.top + static_cast<int>(y * down), 0, picture.height);
    const int bottom = std::clamp(view.top + static_cast<int>((y + height) * down), 0, picture.height);
    int letters = 0, field = 0;
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
        {
            const uint8_t* p = picture.At(column, row);
            letters += std::min({p[0], p[1], p[2]}) >= 180 ? 1 : 0;
            field += std::max({p[0], p[1], p[2]}) <= 100 ? 1 : 0;
        }
    const int area = (right - left) * (bottom - top);
    EXPECT_GT(letters, 50) << "the message's letters in (" << left << ", " << top << ")-(" << right << ", " << bottom
                           << ")";
    EXPECT_GT(field, area / 4) << "its dark field";
}

// After `chosen`, the menu item that loaded: the slot's level and stamp
// loaded, the restore as the save had it (records, stamp, place, life and
// items held), and `picture`, taken once the loading went idle, shows the
// player as saved.
void CheckLoadedAsSaved(const DemoRun& run, const Event& chosen, const SaveSeen& save, const std::string& picture,
                        SaveSeen& restored)
{
    const Event* load = run.Find(std::string("load ") + SAVE_SLOT_FILE + ": level " + std::to_string(save.level) +
                                     ", stamp " + std::to_string(save.stamp),
                                 chosen.seconds);
    ASSERT_NE(load, nullptr) << "the slot's level and stamp loaded";
    ASSERT_TRUE(RestoreNoteIn(run, restored, load->seconds)) << "the account prints the restore";
    EXPECT_EQ(restored.records, save.records);
    EXPECT_EQ(restored.stamp, save.stamp);
    EXPECT_EQ(restored.position, save.position);
    EXPECT_EQ(restored.heading, save.heading);
    EXPECT_NEAR(restored.life, save.life, 0.005f) << "the life he had at the save";
    EXPECT_EQ(restored.holding, save.holding) << "what he held at the save";

    const Event* idle = run.Find("loading idle", restored.seconds);
    const Event* note = PictureNote(run, picture);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_GE(note->seconds, idle->seconds) << picture << " after loading went idle";
    CheckPlayerAtSavedPlace(run, picture, save);
}

} // namespace

std::filesystem::path SaveSlotFile(const std::filesystem::path& flash)
{
    // The file lies in the title's home directory below the flash's root.
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(flash, error), end; !error && it != end; it.increment(error))
        if (it->path().filename() == SAVE_SLOT_FILE)
            return it->path();
    return flash / SAVE_SLOT_FILE;
}

void CheckSaveFile(const DemoRun& run, int level, const std::string& saving, bool bellTaken)
{
    SCOPED_TRACE("the save in " + run.shots.string());
    // The save point fired once, the save began and its write ended.
    const Event* entered = run.Find("trigger SavePoint delivered 256 first");
    ASSERT_NE(entered, nullptr) << "the player entered the save point";
    SaveSeen save;
    ASSERT_TRUE(SaveNoteIn(run, save)) << "the account prints the save";
    EXPECT_GE(save.seconds, entered->seconds);
    EXPECT_LT(save.seconds, entered->seconds + 0.1) << "the save starts as the player enters";
    EXPECT_EQ(save.level, level);
    EXPECT_NE(run.Find(std::string("save ") + SAVE_SLOT_FILE + " written", save.seconds), nullptr);
    SaveSeen second;
    EXPECT_FALSE(SaveNoteIn(run, second, save.seconds + 0.01)) << "the save point saves once";
    EXPECT_EQ(run.Find("trigger SavePoint delivered 256", entered->seconds + 0.01), nullptr)
        << "the save point disabled itself";

    // The save message's words while it saves.
    const Event* panels = run.Find("picture " + saving + " HUD panels shown: ");
    ASSERT_NE(panels, nullptr);
    EXPECT_NE(panels->what.find("SaveMessage ("), std::string::npos) << panels->what;
    EXPECT_NE(panels->what.find("text \"" + DemoText(10201) + "\""), std::string::npos) << panels->what;
    CheckSaveMessageDrawn(run, saving, panels->what);

    // The file: its size, its two words, the stream and the records.
    const std::string file = FileBytes(SaveSlotFile(run.flash));
    ASSERT_EQ(file.size(), SAVE_FILE_SIZE);
    EXPECT_EQ(SaveWord(file, 0), 0u);
    EXPECT_EQ(SaveWord(file, 4), save.records);
    const SaveRecords records = ReadSaveRecords(file);
    ASSERT_TRUE(records.fault.empty()) << records.fault;
    ASSERT_EQ(records.texts.size(), size_t(1) + save.records) << "the profile record and N object records";
    const std::string profile = "# Profile Info\n"
                                "class type: \"ProfileInfo\"\n"
                                "[ProfileInfo] \"Profile Info\"\n"
                                "{\n"
                                "\"IsUsed\" 1\n"
                                "\"VirtualTimeStamp\" " +
                                std::to_string(save.stamp) +
                                "\n"
                                "\"Level\" " +
                                std::to_string(level) +
                                "\n"
                                "\"PlayerPos\" " +
                                save.position +
                                "\n"
                                "\"PlayerAngleY\" " +
                                save.heading + "\n}\n\n";
    EXPECT_EQ(records.texts[0], profile);

    std::map<std::string, std::string> byName;
    for (size_t i = 1; i < records.texts.size(); ++i)
    {
        EXPECT_EQ(records.texts[i].compare(0, 14, "OBJECT START \""), 0) << records.texts[i].substr(0, 80);
        byName.emplace(SaveRecordName(records.texts[i]), records.texts[i]);
    }
    ASSERT_EQ(byName.count("SavePoint"), 1u) << "the save point's record";
    const long flags = SaveKeyValue(byName["SavePoint"], "statusFlags");
    ASSERT_GE(flags, 0) << byName["SavePoint"];
    EXPECT_EQ(flags & 1, 0) << "saved disabled";
    if (LevelSourceHasElement(level, "ShedDoor"))
    {
        EXPECT_EQ(byName.count("ShedDoor"), 1u) << "the shed door's record";
    }
    if (LevelSourceHasElement(level, "PrayerBell"))
    {
        ASSERT_EQ(byName.count("PrayerBell"), 1u) << "the bell's record";
        EXPECT_EQ(SaveKeyValue(byName["PrayerBell"], "PickedUp"), bellTaken ? 1 : 0) << byName["PrayerBell"];
        EXPECT_EQ(SaveHolds(save, 112170), bellTaken) << save.holding;
    }
}

void CheckSameSaveFiles(const DemoRun& run, const DemoRun& again)
{
    const std::string first = FileBytes(SaveSlotFile(run.flash));
    EXPECT_EQ(first.size(), SAVE_FILE_SIZE);
    EXPECT_TRUE(first == FileBytes(SaveSlotFile(again.flash))) << "both runs saved the same bytes";
}

void CheckRestartFromSave(const DemoRun& boot, const DemoRun& restart)
{
    SCOPED_TRACE("the restart in " + restart.shots.string());
    SaveSeen save;
    ASSERT_TRUE(SaveNoteIn(boot, save)) << "the play-through saved";
    // The slot reads as a saved game when the slot choice shows.
    EXPECT_NE(restart.Find(std::string("flash ") + SAVE_SLOT_FILE + ": 81888 bytes, in use"), nullptr);
    const Event* chosen = restart.Find("menu item SaveSlotMenu|loadGame sent LoadGame");
    ASSERT_NE(chosen, nullptr) << "\"Continue\" chosen";
    SaveSeen restored;
    CheckLoadedAsSaved(restart, *chosen, save, "restored-b", restored);
    if (::testing::Test::HasFatalFailure())
        return;
    // The weapons among what he held he holds again, and the bell if he took it.
    for (int weapon : {111070, 1400})
        EXPECT_TRUE(SaveHolds(restored, weapon)) << weapon << ": " << restored.holding;
    if (LevelSourceHasElement(1, "PrayerBell"))
    {
        const bool taken = SaveHolds(save, 112170);
        EXPECT_EQ(SaveHolds(restored, 112170), taken) << "the bell: " << restored.holding;
        if (taken)
        {
            EXPECT_EQ(restart.Find("picture restored-b: pickup PrayerBell (item 112170) drawn"), nullptr)
                << "the bell taken is not drawn again";
        }
    }

    // The save point, restored disabled, does not fire though he stands in
    // it; nothing saves and the file stays as the play-through left it.
    EXPECT_EQ(restart.Find("trigger SavePoint delivered 256"), nullptr);
    EXPECT_EQ(restart.Find(std::string("save ") + SAVE_SLOT_FILE), nullptr);
    const std::string before = FileBytes(SaveSlotFile(boot.flash));
    EXPECT_EQ(before.size(), SAVE_FILE_SIZE);
    EXPECT_TRUE(before == FileBytes(SaveSlotFile(restart.flash))) << "the restart leaves the file as it was";
}

void CheckLoadAfterDeath(const DemoRun& run, const std::string& loaded)
{
    SCOPED_TRACE("the load in " + run.shots.string());
    SaveSeen save;
    ASSERT_TRUE(SaveNoteIn(run, save)) << "the save point saved";
    const Event* death = run.Find("player state death", save.seconds);
    ASSERT_NE(death, nullptr);
    const Event* chosen = run.Find("menu item DeathMenu|loadLast sent LoadLastSave", death->seconds);
    ASSERT_NE(chosen, nullptr) << "\"Load last save\" chosen";
    SaveSeen restored;
    CheckLoadedAsSaved(run, *chosen, save, loaded, restored);
}

void CheckDeathLoad(const DemoRun& run, const std::string& loaded)
{
    CheckLoadAfterDeath(run, loaded);
    if (::testing::Test::HasFatalFailure())
        return;

    // The farmer back where the level put it (Farmer01 at (-3, 0, 26) in the
    // level's elements), not faded in.
    EnemySeen farmer;
    ASSERT_TRUE(EnemyIn(run, loaded, "Farmer01", farmer)) << "the farmer is in the level";
    EXPECT_NEAR(farmer.x, -3.0f, 0.01f) << farmer.line;
    EXPECT_NEAR(farmer.z, 26.0f, 0.01f) << farmer.line;
    EXPECT_EQ(farmer.opacity, 0.0f) << "hidden: " << farmer.line;
    EXPECT_NE(farmer.state, "STATE_DEATH") << farmer.line;
}

} // namespace Demo
