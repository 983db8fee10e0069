/*
 * Checks the bytes of slot files and of the options file in both directions. What the game writes
 * is compared with literal text, fixed sizes and the output of SaveFileWriter; files built or
 * spoiled with SaveFileWriter are handed to the game's readers. The slot tests go through the
 * fixture's manager and use SetFileImage to give it bytes without passing through the flash. The
 * options tests change the GameSettings singleton, so their own fixture keeps its values before a
 * test and puts them back afterwards.
 */
#include "Game/GameSettings.h"
#include "Game/Player/Player.h"
#include "Game/SaveGame/GameOptions.h"
#include "Game/SaveGame/ProfileInfo.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/SaveGame/SaveGameSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/SaveGame/SaveGameFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tools/Builders/SaveFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

std::vector<unsigned char> SaveFileBytes(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// Joins four bytes with the highest first, so 00 00 00 03 gives 3. The caller must make sure that
// four bytes are left from `at`, as nothing is checked here.
uint32_t WordAt(const std::string& file, size_t at)
{
    // Plain char may be signed; a byte such as 0x80 would then widen to a negative number and fill
    // the upper bits of the word.
    const auto* p = reinterpret_cast<const unsigned char*>(file.data()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

class SaveFiles : public SaveGameTest
{
protected:
    // A file that does not parse fails the test through a non-fatal EXPECT, and the texts gathered
    // so far still come back. Callers have to check the number of texts before they index them.
    std::vector<std::string> Records(const std::string& file)
    {
        std::vector<std::string> texts;
        std::string error;
        EXPECT_TRUE(SaveFileWriter::ReadRecords(SaveFileBytes(file), texts, error)) << error;
        return texts;
    }
};

TEST_F(SaveFiles, AProfileFileHoldsTheProfileRecordAndOneRecordPerObjectUsingSaveData)
{
    Player* player = Player::CreatePlayer();
    player->ForcePosition(Vector3(1.0f, 2.0f, 3.0f));
    player->ForceAngleY(0.5f);
    stick.value = 5;
    // The save takes the next stamp before it writes: 6 here becomes the 7 expected in the profile
    // record.
    saves.virtualTimeStamp = 6;
    // Counted right before the save, while the same objects are alive, since the file's second
    // word has to match it.
    const unsigned objects = ObjectsUsingSaveData();
    ASSERT_TRUE(saves.SaveProfile(0, false));
    delete player;

    const std::string file = FlashFile("zav01.sav");
    ASSERT_EQ(file.size(), 81888u);
    EXPECT_EQ(WordAt(file, 0), 0u);
    // The second word counts object records alone. The profile record comes on top, which is why
    // one more text than this is expected below.
    EXPECT_EQ(WordAt(file, 4), objects);
    const std::vector<std::string> records = Records(file); // also: zeros after the stream
    ASSERT_EQ(records.size(), objects + 1);
    EXPECT_EQ(records[0], "# Profile Info\n"
                          "class type: \"ProfileInfo\"\n"
                          "[ProfileInfo] \"Profile Info\"\n"
                          "{\n"
                          "\"IsUsed\" 1\n"
                          "\"VirtualTimeStamp\" 7\n"
                          "\"Level\" 3\n"
                          "\"PlayerPos\" 1.000000 2.000000 3.000000\n"
                          "\"PlayerAngleY\" 0.500000\n"
                          "}\n"
                          "\n");
    // Ties the builder to the literal text above. Other tests feed the game files made with
    // ProfileText, and they prove little if it drifts from what the game writes.
    EXPECT_EQ(records[0], SaveFileWriter::ProfileText(true, 7, 3, 1, 2, 3, 0.5f));

    // Names keep their cast's prefix only when it is another cast's.
    auto recordOf = [&](const std::string& start)
    {
        // Returns the first record that contains the text, or an empty string if none does, so
        // comparing the result with "" is a test for presence.
        for (const std::string& text : records)
            if (text.find(start) != std::string::npos)
                return text;
        return std::string();
    };
    // The fixture added this object as "SaveGame|Stick1" to the cast "SaveGame". Its own cast's
    // prefix is dropped from the section name, while the cast itself stands in the OBJECT START
    // line.
    EXPECT_EQ(recordOf("[SavedThing] \"Stick1\""),
              "OBJECT START \"SaveGame\"\nclass type: \"SavedThing\"\n[SavedThing] \"Stick1\"\n{\n\"Value\" 5\n"
              "\"Label\" \"\"\n}\n\n");
    EXPECT_NE(recordOf("[SavedThing] \"Other|X\""), "");
}

TEST_F(SaveFiles, AnEmptySlotIsWrittenLikeAnyOtherWithIsUsedZero)
{
    // The second argument asks for an empty slot. Such a write still takes a stamp, here the first
    // one, and still records the current level, 3 from the fixture.
    ASSERT_TRUE(saves.SaveProfile(1, true));
    const std::vector<std::string> records = Records(FlashFile("zav02.sav"));
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records[0].find("\"IsUsed\" 0\n\"VirtualTimeStamp\" 1\n\"Level\" 3\n"), std::string::npos) << records[0];
}

TEST_F(SaveFiles, TheRestoreSkipsRecordsWithoutASectionAndFindsNamesSavedWithoutTheirCast)
{
    SaveFileWriter writer;
    writer.Profile(SaveFileWriter::ProfileText(true, 2, 3, 0, 0, 0, 0));
    // Has a class line but no section line. Its 77 must reach no object, and skipping it must not
    // cost the record that follows.
    writer.Object("OBJECT START \"SaveGame\"\nclass type: \"SavedThing\"\n\"Value\" 77\n");
    writer.Object(SaveFileWriter::ObjectText("SaveGame", "SavedThing", "SavedThing", "Stick1", {"\"Value\" 11"}));
    writer.Object(SaveFileWriter::ObjectText("SaveGame", "SavedThing", "SavedThing", "Other|X", {"\"Value\" 12"}));
    // Names an existing object under a cast that does not exist. It comes last, so if it were
    // applied by object name alone, stick would end at 13 instead of 11. The restore as a whole
    // still succeeds.
    writer.Object(SaveFileWriter::ObjectText("NoSuchCast", "SavedThing", "SavedThing", "Stick1", {"\"Value\" 13"}));
    const std::vector<unsigned char> file = writer.Build();
    ASSERT_EQ(file.size(), 81888u);
    saves.SetFileImage(file.data(), static_cast<unsigned>(file.size()));
    // Set by hand because no LoadProfile runs here; it tells the restore which slot the image
    // belongs to.
    saves.profileToUse = 0;
    EXPECT_TRUE(saves.SerializeFromSaveData());
    EXPECT_EQ(stick.value, 11) << "the record without a section is skipped, the next one read";
    EXPECT_EQ(other.value, 12);
    EXPECT_EQ(saves.profiles[0].status, ProfileInfo::PROFILE_OK);
    EXPECT_EQ(saves.profiles[0].levelId, 3);
}

// Nothing is applied from a file that is not whole, however far it reads.
TEST_F(SaveFiles, ADamagedFileAppliesNothingAndMarksTheSlot)
{
    const std::string good = SaveFileWriter::ObjectText("SaveGame", "SavedThing", "SavedThing", "Stick1", {"\"Value\" 11"});
    // One way to damage a file: spoil changes the writer's fields before Build, so the fault ends
    // up in the finished bytes.
    struct Case
    {
        const char* what;
        std::function<void(SaveFileWriter&)> spoil;
    };
    // The untouched writer holds the profile in records[0], "Other|X" in records[1] and "Stick1"
    // in records[2], with a count of 2 objects; hence 3 is one more and 1 is one less. Record
    // faults go into the last record, so that a sound one stands before them. The overlong line is
    // inserted three characters before the end, which in a text ending in a brace and two line
    // feeds is just before the closing brace.
    const Case cases[] = {
        {"word 0 is 1", [](SaveFileWriter& w) { w.word0 = 1; }},
        {"N is one more", [](SaveFileWriter& w) { w.count = 3; }},
        {"N is one less", [](SaveFileWriter& w) { w.count = 1; }},
        {"a record's check word", [](SaveFileWriter& w) { w.records[2].check = 1; }},
        {"a length past the text", [](SaveFileWriter& w) { w.records[2].length = 9000; }},
        {"a flipped byte in the stream", [](SaveFileWriter& w) { w.flipByte = 30; }},
        {"a byte after the stream", [](SaveFileWriter& w) { w.flipByte = 81000; }},
        {"a stream cut short", [](SaveFileWriter& w) { w.cutStreamAt = 40; }},
        {"an unterminated text", [](SaveFileWriter& w) { w.records[2].text += "\"Value\" 3"; }},
        {"a name without its closing quote",
         [](SaveFileWriter& w) { w.records[2].text = "OBJECT START \"SaveGame\"\nclass type: \"SavedThing\"\n[SavedThing] \"Stick1\n{\n}\n\n"; }},
        {"no class line",
         [](SaveFileWriter& w) { w.records[2].text = "OBJECT START \"SaveGame\"\n[SavedThing] \"Stick1\"\n{\n}\n\n"; }},
        {"a text ending before its section",
         [](SaveFileWriter& w) { w.records[2].text = "OBJECT START \"SaveGame\"\nclass type: \"SavedThing\"\n"; }},
        {"a line longer than the reader takes",
         [](SaveFileWriter& w) { w.records[2].text.insert(w.records[2].text.size() - 3, std::string(1200, 'x') + "\n"); }},
    };
    for (const Case& c : cases)
    {
        SaveFileWriter writer;
        writer.Profile(SaveFileWriter::ProfileText(true, 2, 3, 0, 0, 0, 0));
        // Placed ahead of the record that gets spoiled. A restore that applied records while still
        // reading would leave 12 in other, which the check for 0 below catches.
        writer.Object(SaveFileWriter::ObjectText("SaveGame", "SavedThing", "SavedThing", "Other|X", {"\"Value\" 12"}));
        writer.Object(good);
        c.spoil(writer);
        const std::vector<unsigned char> file = writer.Build();
        // The damage leaves the file size as it was, so a refusal cannot come from the size alone.
        ASSERT_EQ(file.size(), 81888u) << c.what;
        stick.value = 0;
        other.value = 0;
        saves.SetFileImage(file.data(), static_cast<unsigned>(file.size()));
        // Puts back what the previous case changed. Without this a stale read error, or a loading
        // flag that was already false, would satisfy the checks below.
        saves.status = SaveGameManager::STATUS_OK;
        saves.profileToUse = 0;
        saves.isLoadingFromSaveData = true;
        EXPECT_FALSE(saves.SerializeFromSaveData()) << c.what;
        EXPECT_EQ(other.value, 0) << c.what << ": applied before the damage was seen";
        EXPECT_EQ(stick.value, 0) << c.what;
        EXPECT_EQ(saves.profiles[0].status, ProfileInfo::PROFILE_CORRUPTED) << c.what;
        EXPECT_EQ(saves.status, SaveGameManager::STATUS_READ_ERROR) << c.what;
        // A failed restore also ends the pending load, so no later call tries the same slot again.
        EXPECT_EQ(saves.profileToUse, -1);
        EXPECT_FALSE(saves.isLoadingFromSaveData);
    }
}

TEST_F(SaveFiles, ARecordOrLineThatWouldBeCutFailsTheSave)
{
    // A good save has to be on flash first, otherwise there would be nothing to show that a failed
    // one leaves the old file alone.
    ASSERT_TRUE(saves.SaveProfile(0, false));
    const std::string before = FlashFile("zav01.sav");
    // A line past what the reader takes, a line the formatter cuts, a record past its buffer.
    const std::pair<size_t, int> labels[] = {{1100, 1}, {3000, 1}, {900, 10}};
    // The pair of 900 and 10 makes ten label lines of 900 letters, about 9000 characters in a
    // single record, though each line is shorter than the 1100 letters that fail alone.
    for (const auto& [length, copies] : labels)
    {
        stick.label = String(std::string(length, 'a').c_str());
        stick.labelCopies = copies;
        EXPECT_FALSE(saves.SaveProfile(0, false)) << length;
        EXPECT_EQ(saves.status, SaveGameManager::STATUS_WRITE_ERROR);
        EXPECT_EQ(FlashFile("zav01.sav"), before) << "the old save stays";
        EXPECT_EQ(saves.profiles[0].status, ProfileInfo::PROFILE_OK) << "flash still holds the old save";
    }
}

// The save writer prints the class line and the save data only of an
// object that keeps save data; an object without, or none, writes nothing
// and is not read either.
TEST(SaveWriter, OnlyObjectsThatKeepSaveDataAreWrittenAndRead)
{
    // Inherits a working SerializeSaveData and changes nothing but the answer to IsUsingSaveData.
    // If the serializer did not ask, this object would be written and read like the other one.
    class Plain : public SavedThing
    {
    public:
        bool IsUsingSaveData() const override { return false; }
    };
    SavedThing kept;
    kept.value = 31;
    Plain plain;
    plain.value = 47;
    SerializationTest::StringFile out;
    {
        // The inner block ends the serializer's life before the text is examined.
        SaveGameSerializer writer(&out, true);
        // The casts pick the overload for objects. Update also takes a pointer to int, so a bare
        // nullptr would not say which one is meant.
        writer.Update("Plain", static_cast<Object*>(&plain));
        writer.Update("Nothing", static_cast<Object*>(nullptr));
        writer.Update("Kept", static_cast<Object*>(&kept));
    }
    // The OBJECT START line of a slot file's records is absent here: the serializer writes the
    // class line and the section, not the line that names the cast.
    EXPECT_EQ(out.text, "class type: \"SavedThing\"\n[SavedThing] \"Kept\"\n{\n\"Value\" 31\n\"Label\" \"\"\n}\n\n");

    // There is no class line and no "Label" line. The section is found by its name, and a value
    // missing from the text does not keep "Value" from being read.
    const std::string text = "[SavedThing] \"Kept\"\n{\n\"Value\" 58\n}\n\n";
    SavedThing readKept;
    Plain readPlain;
    {
        SerializationTest::StringFile in(text);
        SaveGameSerializer reader(&in, false);
        // The two calls that must read nothing come first and ask for the same name. If either of
        // them used up the section, readKept would stay at 0.
        reader.Update("Kept", static_cast<Object*>(&readPlain));
        reader.Update("Kept", static_cast<Object*>(nullptr));
        reader.Update("Kept", static_cast<Object*>(&readKept));
    }
    EXPECT_EQ(readPlain.value, 0) << "not read";
    EXPECT_EQ(readKept.value, 58);
}

TEST_F(SaveFiles, TheSlotLabelFollowsItsStatus)
{
    ProfileInfo profile;
    // Level -1 stands for no level, as 0 could be mistaken for a real one. The labels below come
    // from the texts that the fixture loads.
    EXPECT_EQ(profile.status, ProfileInfo::PROFILE_UNUSED);
    EXPECT_EQ(profile.levelId, -1);
    EXPECT_STREQ(profile.GetFormattedText().c_str(), "Empty");
    profile.status = ProfileInfo::PROFILE_OK;
    profile.levelId = 3;
    EXPECT_STREQ(profile.GetFormattedText().c_str(), "The Fountain");
    profile.status = ProfileInfo::PROFILE_CORRUPTED;
    EXPECT_STREQ(profile.GetFormattedText().c_str(), "Damaged");

    // A reset clears every value a save left, not only the first.
    profile.isInUse = true;
    // Each value differs from what a reset leaves, so a field that Reset forgot would show.
    profile.levelId = 7;
    profile.playerPosition = Vector3(1.5f, -2.5f, 3.25f);
    profile.playerAngleY = 0.75f;
    profile.virtualTimeStamp = 9;
    profile.Reset();
    EXPECT_EQ(profile.status, ProfileInfo::PROFILE_UNUSED);
    EXPECT_FALSE(profile.isInUse);
    EXPECT_EQ(profile.levelId, -1);
    EXPECT_EQ(profile.playerPosition, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(profile.playerAngleY, 0.0f);
    EXPECT_EQ(profile.virtualTimeStamp, 0);
}

// Runs options tests on the shared GameSettings. TearDown also runs after a failed ASSERT, so the
// values are put back even when a test stops halfway.
class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override { kept = Keep(); }
    void TearDown() override { Restore(kept); }

    // Filled by position in braces throughout the tests, so the order matters: three shares that
    // must stay within 0 to 1, then the two flags.
    struct Options
    {
        float sfx, music, gamma;
        bool invert, subtitles;
    };
    static Options Keep()
    {
        GameSettings& s = GameSettings::Instance();
        return {s.volumeSfx, s.volumeMusic, s.gammaValue, s.invertY, s.showSubtitles};
    }
    // Also used by the tests to set up starting values, not just to undo them.
    static void Restore(const Options& o)
    {
        GameSettings& s = GameSettings::Instance();
        s.SetVolumeSfx(o.sfx);
        s.SetVolumeMusic(o.music);
        s.SetGammaValue(o.gamma);
        s.invertY = o.invert;
        s.SetSubtitles(o.subtitles);
    }
    Options kept{};
};

TEST_F(SettingsFile, OptionsArePackedBigEndianWithTheirChecksum)
{
    // Pins the checksum function to a fixed result. The later comparisons use that same function
    // on both sides and would not notice if it changed.
    EXPECT_EQ(Math::CalculateCrc(reinterpret_cast<const unsigned char*>("abc"), 3), 19267878u);
    Restore({0.25f, 0.75f, 0.5f, true, true});
    std::vector<unsigned char> buffer(5088, 0);
    ASSERT_TRUE(GameOptions::Instance().SaveSettings(buffer.data(), 5088));
    EXPECT_EQ(buffer, SaveFileWriter::Settings(0.25f, 0.75f, 0.5f, 1, 1));
    // The five words after the checksum: 0.25 is 0x3E800000, 0.75 is 0x3F400000 and 0.5 is
    // 0x3F000000 as IEEE floats, then a word of 1 for each flag.
    const unsigned char expected[] = {0x3E, 0x80, 0, 0, 0x3F, 0x40, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(buffer.data() + 4, expected, sizeof(expected)), 0);
    // The checksum's 4 bytes and the 20 bytes of values end at 24; from there on the file is zero.
    for (size_t i = 24; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    const uint32_t crc = (uint32_t(buffer[0]) << 24) | (uint32_t(buffer[1]) << 16) | (uint32_t(buffer[2]) << 8) | buffer[3];
    // The checksum covers what follows its own word, including the zeros: 5088 - 4 = 5084 bytes.
    EXPECT_EQ(crc, Math::CalculateCrc(buffer.data() + 4, 5084));

    // Moves each option away from the saved value first, so that the checks below can only pass
    // through the load.
    Restore({1, 1, 1, false, false});
    ASSERT_TRUE(GameOptions::Instance().LoadSettings(buffer.data(), 5088));
    const Options read = Keep();
    EXPECT_EQ(read.sfx, 0.25f);
    EXPECT_EQ(read.music, 0.75f);
    EXPECT_EQ(read.gamma, 0.5f);
    EXPECT_TRUE(read.invert);
    EXPECT_TRUE(read.subtitles);
}

TEST_F(SettingsFile, ADamagedOrImpossibleFileLeavesTheOptions)
{
    // NaN compares false with any number, so a test for "below 0 or above 1" would let it through;
    // the range has to be checked so that NaN fails too.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<unsigned char> file;
    };
    std::vector<unsigned char> changed = SaveFileWriter::Settings(0.25f, 0.75f, 0.5f, 1, 1);
    // Byte 100 lies in the zeros behind the values. The five options read the same as before, and
    // it is the checksum that gives the change away.
    changed[100] = 1;
    const Case cases[] = {
        {"a changed byte", changed},
        {"a NaN gamma", SaveFileWriter::Settings(0.25f, 0.75f, nan, 1, 1)},
        {"music above 1", SaveFileWriter::Settings(0.25f, 1.5f, 0.5f, 1, 1)},
        {"sound below 0", SaveFileWriter::Settings(-0.25f, 0.75f, 0.5f, 1, 1)},
    };
    for (const Case& c : cases)
    {
        Restore({1, 1, 1, false, false});
        // The cases are const and the load is handed a writable buffer, so it works on a copy.
        std::vector<unsigned char> file = c.file;
        EXPECT_FALSE(GameOptions::Instance().LoadSettings(file.data(), 5088)) << c.what;
        // A single bad value refuses the whole file: with the NaN gamma, the valid 0.25 and 0.75
        // in front of it must not be taken either.
        const Options read = Keep();
        EXPECT_EQ(read.sfx, 1.0f) << c.what;
        EXPECT_EQ(read.music, 1.0f) << c.what;
        EXPECT_EQ(read.gamma, 1.0f) << c.what;
        EXPECT_FALSE(read.invert) << c.what;
    }
    std::vector<unsigned char> two = SaveFileWriter::Settings(0.5f, 0.5f, 0.5f, 2, 1);
    // Inversion starts switched on, so the false below shows that the word 2 was read as off
    // rather than ignored.
    Restore({1, 1, 1, true, false});
    ASSERT_TRUE(GameOptions::Instance().LoadSettings(two.data(), 5088));
    EXPECT_FALSE(GameSettings::Instance().invertY) << "only 1 means inverted";
}

// Shares of exactly 0 and 1 are taken; of the two flags only a word of 1
// means on; off is written as 0; a file too short for the subtitles word
// still sets the others and leaves the subtitles, one shorter is refused.
TEST_F(SettingsFile, SharesReachTheirEndsAndOnlyAWordOfOneIsOn)
{
    // Pairs the raw flag words with the state expected from them, because words such as 2 and 3
    // are legal in a file but do not mean on.
    struct Case
    {
        float sfx, music, gamma;
        uint32_t invert, subtitles;
        bool invertOn, subtitlesOn;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0, 2, false, false},
        {1.0f, 0.0f, 1.0f, 1, 0, true, false},
        {0.125f, 0.625f, 0.875f, 3, 1, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.invert) + " " + std::to_string(c.subtitles));
        // Both flags start as the opposite of the expected result, so a flag that is left alone
        // fails the check.
        Restore({0.5f, 0.5f, 0.5f, !c.invertOn, !c.subtitlesOn});
        std::vector<unsigned char> file = SaveFileWriter::Settings(c.sfx, c.music, c.gamma, c.invert, c.subtitles);
        ASSERT_TRUE(GameOptions::Instance().LoadSettings(file.data(), 5088));
        const Options read = Keep();
        EXPECT_EQ(read.sfx, c.sfx);
        EXPECT_EQ(read.music, c.music);
        EXPECT_EQ(read.gamma, c.gamma);
        EXPECT_EQ(read.invert, c.invertOn);
        EXPECT_EQ(read.subtitles, c.subtitlesOn);
    }

    Restore({0.375f, 0.25f, 0.75f, false, false});
    // The first 24 bytes start as 0xEE to show that the save really writes its zeros for "off".
    // The rest is cleared by hand, so the comparison does not depend on whether the save clears
    // it.
    std::vector<unsigned char> buffer(5088, 0xEE);
    std::fill(buffer.begin() + 24, buffer.end(), 0);
    ASSERT_TRUE(GameOptions::Instance().SaveSettings(buffer.data(), 5088));
    EXPECT_EQ(buffer, SaveFileWriter::Settings(0.375f, 0.25f, 0.75f, 0, 0)) << "off is the word 0";

    // Cut to 20 bytes, the file keeps its checksum and four words: two volumes, gamma and
    // inversion. The subtitles word would start at byte 20. The checksum must then be made again
    // over the 16 bytes left.
    std::vector<unsigned char> shortFile = SaveFileWriter::Settings(0.25f, 0.75f, 0.5f, 1, 0);
    shortFile.resize(20);
    const uint32_t crc = Math::CalculateCrc(shortFile.data() + 4, 16);
    // Stores the checksum with its highest byte first: i = 0 shifts by 24, i = 3 by 0.
    for (int i = 0; i < 4; ++i)
        shortFile[static_cast<size_t>(i)] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    // Subtitles start on although the full file said 0, so staying on proves that no value was
    // made up for the absent word.
    Restore({1.0f, 1.0f, 1.0f, false, true});
    ASSERT_TRUE(GameOptions::Instance().LoadSettings(shortFile.data(), 20));
    Options read = Keep();
    EXPECT_EQ(read.sfx, 0.25f);
    EXPECT_EQ(read.music, 0.75f);
    EXPECT_EQ(read.gamma, 0.5f);
    EXPECT_TRUE(read.invert);
    EXPECT_TRUE(read.subtitles) << "no word for them: the subtitles keep their value";
    Restore({1.0f, 1.0f, 1.0f, false, true});
    // 19 bytes end inside the inversion word, and then none of the values is taken.
    EXPECT_FALSE(GameOptions::Instance().LoadSettings(shortFile.data(), 19));
    read = Keep();
    EXPECT_EQ(read.sfx, 1.0f);
    EXPECT_FALSE(read.invert);
}

} // namespace
