/*
 * Checks how the flag word and the counter report to their owner: a write to a valid flag bit
 * sends an event even when the bit stays as it was, while a counter sends one only when its value
 * differs. RecordingElement keeps the events in order, so their count, type and integer parameter
 * can be compared. Save data goes through a text file held in memory.
 */
#include "Game/Gameplay/Counter.h"
#include "Game/Gameplay/Flags.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Library/GameElements/RecordingElement.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

using ElementTest::RecordingElement;
using SerializationTest::StringFile;

namespace
{

TEST(Flags, EverySetSendsAnEventEvenWithoutAChange)
{
    RecordingElement owner("FlagOwner");
    Flags flags(&owner);
    flags.SetFlag(5, true);
    flags.SetFlag(5, true);
    flags.SetFlag(5, false);
    ASSERT_EQ(owner.events.size(), 3u);
    EXPECT_EQ(owner.events[0].type, GameEvent::TYPE_FLAGSET);
    EXPECT_EQ(owner.events[1].type, GameEvent::TYPE_FLAGSET);
    EXPECT_EQ(owner.events[2].type, GameEvent::TYPE_FLAGCLEARED);
    for (const GameEvent& event : owner.events)
    {
        EXPECT_EQ(event.parameter.GetType(), ScriptParameter::TYPE_INT);
        EXPECT_EQ(event.parameter.GetInt(), 5);
    }
    EXPECT_EQ(flags.GetFlags(), 0u);
}

TEST(Flags, WithoutAnOwnerTheWordChangesSilentlyAndResetSendsNothing)
{
    Flags flags;
    flags.SetFlag(0, true);
    flags.SetFlag(31, true);
    // Both ends of the word are used: bit 0 gives 1 and bit 31 gives 0x80000000.
    EXPECT_EQ(flags.GetFlags(), 0x80000001u);
    EXPECT_TRUE(flags.GetFlag(31));
    RecordingElement owner("FlagOwner");
    flags.SetOwner(&owner);
    // The owner is attached while bits are still set, so an event sent by the reset would be
    // recorded.
    flags.Reset();
    EXPECT_EQ(flags.GetFlags(), 0u);
    EXPECT_TRUE(owner.events.empty());
}

TEST(Flags, ABitOutsideTheWordIsRefused)
{
    RecordingElement owner("FlagOwner");
    Flags flags(&owner);
    ScopedReportCapture reports;
    flags.SetFlag(32, true);
    flags.SetFlag(-1, true);
    EXPECT_EQ(flags.GetFlags(), 0u);
    // Reading a bit outside the word gives false and adds no warning: the two counted below come
    // from the writes.
    EXPECT_FALSE(flags.GetFlag(32));
    EXPECT_TRUE(owner.events.empty());
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 2);
}

TEST(Flags, SaveDataIsTheWholeWord)
{
    Flags flags;
    flags.SetFlag(1, true);
    flags.SetFlag(4, true);
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        flags.SerializeSaveData(&writer, "Switches");
    }
    // Bits 1 and 4 give 2 + 16 = 18.
    EXPECT_EQ(file.text, "[Flags] \"Switches\"\n{\n\"flags\" 18\n}\n\n");
    Flags read;
    file.pos = 0;
    AsciiSerializer reader(&file, false);
    read.SerializeSaveData(&reader, "Switches");
    EXPECT_EQ(read.GetFlags(), 18u);
}

TEST(Counter, OnlyAChangeSendsAnEvent)
{
    RecordingElement owner("CounterOwner");
    Counter counter(&owner);
    counter.Set(3);
    counter.Set(3);
    ASSERT_EQ(owner.events.size(), 1u);
    EXPECT_EQ(owner.events[0].type, GameEvent::TYPE_COUNTER_CHANGED);
    EXPECT_EQ(owner.events[0].parameter.GetType(), ScriptParameter::TYPE_INT);
    EXPECT_EQ(owner.events[0].parameter.GetInt(), 3);
    // From 3 back to 0 is a change, yet Reset sends nothing.
    counter.Reset();
    EXPECT_EQ(counter.Get(), 0u);
    EXPECT_EQ(owner.events.size(), 1u);
}

TEST(Counter, WithoutAnOwnerItCountsSilently)
{
    Counter counter;
    counter.Set(7);
    EXPECT_EQ(counter.Get(), 7u);
}

} // namespace
