/*
 * Checks the table that tells which sectors can be seen, or should be loaded, from a given sector.
 * Most tests build a file in memory with PvsWriter, pass its bytes to OnDataLoaded through Load
 * and then query by name or id. Names and sets are linked only by ids, and asking for an unknown
 * name adds it with the next free id, so a query can change the table. ScopedReportCapture
 * collects the errors that damaged files and a full table must report.
 */
#include "Game/PVS/PVS.h"

#include "Library/Util/StringHash.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/PvsWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using Ids = std::vector<unsigned>;

// The bytes are freed when this returns, while the tests query afterwards, so PVS must not keep
// pointers into them.
void Load(PVS& pvs, std::vector<uint8_t> bytes)
{
    pvs.OnDataLoaded(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Two names whose string hashes fall into the same of the 512 slots.
std::pair<std::string, std::string> CollidingNames()
{
    std::vector<std::string> bySlot(PVS::TABLE_SIZE);
    // Needs no end condition: with 512 slots, the 513th name at the latest meets a slot already
    // taken.
    for (int i = 0;; ++i)
    {
        const std::string name = "Sector" + std::to_string(i);
        const unsigned slot = CalcStringHash(name.c_str()) % PVS::TABLE_SIZE;
        if (!bySlot[slot].empty())
            return {bySlot[slot], name};
        bySlot[slot] = name;
    }
}

TEST(PVSTest, AFileWithNoNamesAndNoSetsGivesNewIdsFromOne)
{
    PVS pvs;
    // Eight zero bytes are two 32-bit counts, no names and no sets.
    Load(pvs, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(pvs.GetNameCount(), 0u);
    EXPECT_EQ(pvs.GetID("Hall"), 1u);
    EXPECT_EQ(pvs.GetID("Cellar"), 2u);
    EXPECT_EQ(pvs.GetID("Hall"), 1u);
    EXPECT_STREQ(pvs.GetNameFromId(2), "Cellar");
    // An unknown id gives an empty string, not null.
    EXPECT_STREQ(pvs.GetNameFromId(7), "");
}

TEST(PVSTest, NoFileGivesNewIdsFromOneAndEmptySets)
{
    PVS pvs;
    ScopedReportCapture reports;
    pvs.LoadFromFile("Data/Wii/Level001/Settings/level.pvs", false);
    // A level without the file is an ordinary case and reports nothing.
    EXPECT_EQ(reports.Count(), 0);
    EXPECT_EQ(pvs.GetID("Hall"), 1u);
    EXPECT_TRUE(pvs.GetPVSSet(1).empty());
    Ids preload;
    pvs.GetPreloadSet("Hall", preload);
    EXPECT_TRUE(preload.empty());
}

TEST(PVSTest, NewIdsSkipIdsTheFileGave)
{
    PvsWriter file;
    file.Name("Hall", 1).Name("Cellar", 2);
    PVS pvs;
    Load(pvs, file.Build());
    EXPECT_EQ(pvs.GetID("Cellar"), 2u);
    // New ids go on after the highest id in the file, here 2, so they cannot clash with ids its
    // sets use.
    EXPECT_EQ(pvs.GetID("Attic"), 3u);
}

TEST(PVSTest, AFileShorterThanItsCountsAnnounceIsRefusedWhole)
{
    PvsWriter file;
    file.Name("Hall", 1).Name("Cellar", 2);
    file.Set(1).Visible(2).Preload(3);
    const std::vector<uint8_t> whole = file.Build();
    // Every proper prefix lacks something its counts announce.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE(length);
        PVS pvs;
        ScopedReportCapture reports;
        // At length 0 the vector is empty and data() may be null, so the size has to be checked
        // before the first byte is read.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        pvs.OnDataLoaded(cut.data(), static_cast<unsigned>(cut.size()));
        EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
        EXPECT_EQ(pvs.GetNameCount(), 0u);
        // Cellar was 2 in the file. Getting 1 shows that a refused file does not move the id
        // counter either, even when its names were complete.
        EXPECT_EQ(pvs.GetID("Cellar"), 1u);
    }
}

TEST(PVSTest, HugeCountsInATinyFileAreRefused)
{
    // Numbers are big-endian. The third file reads as 0 names, 1 set, sector id 1 and then the
    // entry count, so the check is needed at each of the three counts.
    const std::vector<std::vector<uint8_t>> files = {
        {0xFF, 0xFF, 0xFF, 0xFF},                                     // four billion names
        {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},                         // four billion sets
        {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, // four billion entries
    };
    for (const std::vector<uint8_t>& bytes : files)
    {
        PVS pvs;
        ScopedReportCapture reports;
        Load(pvs, bytes);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "level.pvs"));
        EXPECT_TRUE(pvs.GetPVSSet(1).empty());
    }
}

// A lookup has to compare the names themselves and go on past a slot held by another name; the
// slot alone does not identify a sector.
TEST(PVSTest, NamesThatShareATableSlotAreBothFound)
{
    const auto [first, second] = CollidingNames();
    PvsWriter file;
    file.Name(first, 7).Name(second, 9);
    PVS pvs;
    Load(pvs, file.Build());
    EXPECT_EQ(pvs.GetID(first.c_str()), 7u);
    EXPECT_EQ(pvs.GetID(second.c_str()), 9u);
    EXPECT_EQ(pvs.GetNameFromId(9), second);
}

TEST(PVSTest, FlagsDecideWhatIsPreloadedVisibleAndSeenThroughAPortal)
{
    PvsWriter file;
    file.Name("A", 1).Name("B", 2).Name("C", 3).Name("D", 4).Name("Door", 10).Name("Arch", 11);
    // Entry takes the target, the portal and the flags: 1 is visible, 2 is preload, 4 is seen
    // through a portal. The last flag value is 1 + 4, so B is listed twice, once without a portal
    // and once through Arch.
    file.Set(1).Entry(2, 0, 1).Entry(3, 0, 2).Entry(4, 10, 4).Entry(2, 11, 5);
    PVS pvs;
    Load(pvs, file.Build());

    Ids preload;
    pvs.GetPreloadSet("A", preload);
    // Visible targets are preloaded too, so flags 1, 2 and 5 count. The order of the entries is
    // kept and B appears twice.
    EXPECT_EQ(preload, (Ids{2, 3, 2})); // flag 4 alone is neither visible nor preloaded
    EXPECT_TRUE(pvs.IsVisible("A", "B"));
    EXPECT_FALSE(pvs.IsVisible("A", "C")); // 2: preloaded only
    EXPECT_FALSE(pvs.IsVisible("A", "D")); // 4: portal only

    std::vector<const char*> portals;
    pvs.GetPortals("A", 4, portals);
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_STREQ(portals[0], "Door");
    // Emptied here so that the next count does not depend on whether GetPortals appends or
    // replaces.
    portals.clear();
    pvs.GetPortals("A", 2, portals); // only the entry with the portal bit counts
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_STREQ(portals[0], "Arch");
}

TEST(PVSTest, ASectorSeesItselfOnlyWhenItsSetListsIt)
{
    PvsWriter file;
    file.Name("A", 1).Name("B", 2);
    file.Set(2).Visible(2);
    PVS pvs;
    Load(pvs, file.Build());
    EXPECT_FALSE(pvs.IsVisible("A", "A"));
    EXPECT_TRUE(pvs.IsVisible("B", "B"));
    // With false a sector sees itself without its set being asked, since A has none; with true
    // only the set decides.
    EXPECT_TRUE(pvs.IsVisible(1, 1, false)); // not ignoring itself
    EXPECT_FALSE(pvs.IsVisible(1, 1, true));
}

TEST(PVSTest, TwoRecordsOfOneSectorAppendToOneSet)
{
    PvsWriter file;
    file.Name("A", 1);
    file.Set(1).Visible(2);
    file.Set(1).Preload(3);
    PVS pvs;
    Load(pvs, file.Build());
    const std::vector<PVS::PVSEntry> set = pvs.GetPVSSet(1);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].targetID, 2u);
    EXPECT_EQ(set[1].targetID, 3u);
    EXPECT_EQ(set[1].flags, PVS::FLAG_PRELOAD);
}

struct DifferenceCase
{
    const char* what;
    Ids oldSet;
    Ids newSet;
    Ids toLoad;
    Ids toUnload;
};

// Sector A has id 1, B id 2; the sets list targets whatever their flags.
TEST(PVSTest, TheDifferenceLoadsWhatOnlyTheNewSetListsAndUnloadsWhatOnlyTheOldSetLists)
{
    const std::vector<DifferenceCase> cases = {
        {"shared targets stay", {3, 4}, {4, 5}, {5}, {3}},
        {"the new reference is never loaded", {3}, {3}, {}, {}},
        {"the old reference is unloaded only when its set lists it", {1, 3}, {5}, {5}, {1, 3}},
        {"the old reference in the new set stays", {3}, {1, 5}, {5}, {3}},
        {"the new reference listed by the old set stays", {2, 3}, {4}, {4}, {3}},
        {"empty sets", {}, {}, {}, {}},
    };
    // Both reference sectors count as present. In the fourth row the new set lists 1, which is A
    // itself, so only 5 is loaded; in the fifth the old set lists 2, which is B, so only 3 is
    // unloaded.
    for (const DifferenceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        PvsWriter file;
        file.Name("A", 1).Name("B", 2);
        auto oldSet = file.Set(1);
        for (unsigned id : c.oldSet)
            oldSet.Entry(id, 0, 2); // preload only: flags do not matter
        auto newSet = file.Set(2);
        for (unsigned id : c.newSet)
            newSet.Visible(id);
        PVS pvs;
        Load(pvs, file.Build());
        Ids toLoad;
        Ids toUnload;
        pvs.GetDifference("A", "B", toLoad, toUnload);
        EXPECT_EQ(toLoad, c.toLoad);
        EXPECT_EQ(toUnload, c.toUnload);
    }
}

TEST(PVSTest, AFullNameTableRefusesNewNamesInsteadOfProbingForEver)
{
    PVS pvs;
    // Fills every slot, so a search for an unknown name meets no empty slot to stop at and must
    // end after one round.
    for (unsigned i = 0; i < PVS::TABLE_SIZE; ++i)
        ASSERT_EQ(pvs.GetID(("S" + std::to_string(i)).c_str()), i + 1);
    ScopedReportCapture reports;
    // 0 can mark the refusal because ids start at 1.
    EXPECT_EQ(pvs.GetID("OneTooMany"), 0u);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "OneTooMany"));
    EXPECT_EQ(pvs.GetID("S5"), 6u); // the known names still answer
}

TEST(PVSTest, AFileWithMoreNamesThanTheTableKeepsTheFirstAndSaysSo)
{
    PvsWriter file;
    for (unsigned i = 0; i < PVS::TABLE_SIZE + 10; ++i)
        file.Name("S" + std::to_string(i), i + 1);
    PVS pvs;
    ScopedReportCapture reports;
    Load(pvs, file.Build());
    EXPECT_EQ(pvs.GetNameCount(), PVS::TABLE_SIZE);
    // Ten names do not fit, yet there is one report for the file, not one for each name.
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
    EXPECT_EQ(pvs.GetID("S0"), 1u);
}

TEST(PVSTest, DestroyDataForgetsNamesAndSetsButKeepsCountingIds)
{
    PVS pvs;
    pvs.GetID("A");
    pvs.GetID("B");
    pvs.DestroyData();
    EXPECT_EQ(pvs.GetNameCount(), 0u);
    EXPECT_EQ(pvs.GetMaximumID(), 2u);
    // The counter goes on from 2, so an id from before DestroyData is not given to another sector
    // later.
    EXPECT_EQ(pvs.GetID("A"), 3u);
}

// The main and the loader thread both name sectors: every name gets one id.
TEST(PVSThreadTest, TwoThreadsNamingSectorsAgreeOnTheIds)
{
    PVS pvs;
    // Sized before the thread starts, so each thread writes only its own vector and PVS is all
    // they share.
    std::vector<unsigned> first(100);
    std::vector<unsigned> second(100);
    std::thread other(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                second[i] = pvs.GetID(("S" + std::to_string(i)).c_str());
        });
    // Runs opposite to the other thread, so that either may be the one to create a name the other
    // then looks up.
    for (int i = 99; i >= 0; --i)
        first[i] = pvs.GetID(("S" + std::to_string(i)).c_str());
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(pvs.GetNameCount(), 100u);
    // A name created twice in a race would use up a second id and push this above 100.
    EXPECT_EQ(pvs.GetMaximumID(), 100u);
}

} // namespace
