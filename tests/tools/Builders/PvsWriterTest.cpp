/*
 * Pins down the bytes PvsWriter builds and has the game's PVS read them back, then does the same
 * reading for the ready-made seeds. The layout is a count and its names, followed by a count and
 * its sets, with big-endian numbers and no padding.
 */
#include "tools/Builders/PvsWriter.h"

#include "Game/PVS/PVS.h"
#include "tools/Builders/PvsSeeds.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(PvsWriterTest, WritesNamesThenSetsBigEndianAndPacked)
{
    PvsWriter writer;
    // The four bytes of each large number differ, so a swapped byte order shows up in the
    // comparison.
    writer.Name("Ab", 0x01020304);
    writer.Set(7).Entry(0x0A0B0C0D, 0x11121314, 5);
    const std::vector<uint8_t> expected = {
        0,    0,    0,    1,                // one name
        'A',  'b',  0,    1,    2, 3, 4,    // the name, its terminator and its id
        0,    0,    0,    1,                // one set
        0,    0,    0,    7,    0, 0, 0, 1, // sector 7, one entry
        0x0A, 0x0B, 0x0C, 0x0D,             // target
        0x11, 0x12, 0x13, 0x14, 5,          // portal, flags
    };
    EXPECT_EQ(writer.Build(), expected);
}

TEST(PvsWriterTest, AnEmptyFileIsTwoZeroCounts)
{
    // Each count takes four bytes, hence eight zeros.
    EXPECT_EQ(PvsWriter().Build(), std::vector<uint8_t>(8, 0));
}

TEST(PvsWriterTest, WhatItWritesTheVisibilitySetsReadBack)
{
    PvsWriter writer;
    writer.Name("Hall", 1).Name("Cellar", 2).Name("Door", 3);
    // Target 4 has no name, yet it is kept by id. The preload set checked below holds the visible
    // target 2 as well as the preloaded 4.
    writer.Set(1).Visible(2, 3).Preload(4);
    writer.Set(2).Visible(1);
    std::vector<uint8_t> bytes = writer.Build();
    PVS pvs;
    pvs.OnDataLoaded(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(pvs.GetID("Cellar"), 2u);
    EXPECT_TRUE(pvs.IsVisible("Hall", "Cellar"));
    std::vector<const char*> portals;
    pvs.GetPortals("Hall", 2, portals);
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_STREQ(portals[0], "Door");
    std::vector<unsigned> preload;
    pvs.GetPreloadSet("Hall", preload);
    EXPECT_EQ(preload, (std::vector<unsigned>{2, 4}));
}

} // namespace


namespace
{

TEST(PvsSeedsTest, TheSeedsAreTwoGoodFilesAndOneCutShort)
{
    const std::vector<NamedBlob> seeds = MakePvsSeeds();
    ASSERT_EQ(seeds.size(), 3u);
    for (const NamedBlob& seed : seeds)
    {
        SCOPED_TRACE(seed.first);
        // The list is const, so the copy gives the reader a writable buffer.
        std::vector<unsigned char> bytes = seed.second;
        PVS pvs;
        pvs.OnDataLoaded(bytes.data(), static_cast<unsigned>(bytes.size()));
        // Seeds other than level.pvs must end with no names at all, whether they are empty or cut
        // short.
        EXPECT_EQ(pvs.GetNameCount(), seed.first == "level.pvs" ? 4u : 0u);
        if (seed.first == "level.pvs")
        {
            EXPECT_EQ(pvs.GetPVSSet(1).size(), 4u); // two records of Hall
        }
    }
}

} // namespace
