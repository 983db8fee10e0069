// The script seeds of the settings fuzz targets are what the game's script
// reader reads: every class is created, and written back they are the seed
// without its comment.

#include "tools/Builders/ScriptSeeds.h"
#include "Game/Script/ScriptReadTally.h"
#include "Game/Script/Scripts.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "tests/Game/Script/ScriptCommandFixtures.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tools/Builders/SettingsSeeds.h"

#include <gtest/gtest.h>

#include <string>

using namespace ScriptTest;

namespace
{

std::string Text(const NamedBlob& blob)
{
    // Turns the bytes of the blob into a string, zero bytes included, as the length comes from the
    // range and not from a terminator.
    return std::string(blob.second.begin(), blob.second.end());
}

// The cast's objects in the text form.
std::string WriteCast(Object* scripts)
{
    Cast cast(String("Seeds"), String(""), Cast::GROUP_PERSISTENT);
    cast.AddMember(scripts, "Scripts", false, false);
    TextSink sink;
    AsciiSerializer::WriteCast(&sink, &cast);
    // The scripts belong to the caller, who goes on using them. Clearing with false takes them out
    // of the cast without deleting them.
    cast.Clear(false);
    return sink.text;
}

using ScriptSeedsTest = ScriptCommandTest;

TEST_F(ScriptSeedsTest, BothSeedsReadIntoEveryClassAndRun)
{
    SeedScripts withoutComment = MakeSeedScripts();
    auto& first = withoutComment.scripts[0].commands;
    // The comment has to be the first command, as the next line erases whatever stands there. It
    // is left out of the expected text because it doesn't come back from reading.
    ASSERT_EQ(first[0].className, "CommandComment");
    first.erase(first.begin());
    const std::string expected = WriteCast(&withoutComment);

    const std::vector<NamedBlob> text = MakeScriptTextSeeds();
    const std::vector<NamedBlob> binary = MakeScriptBnsSeeds();
    ASSERT_EQ(text.size(), 1u);
    ASSERT_EQ(binary.size(), 1u);
    // Form 0 reads the text seed and form 1 the binary one. Both start from new elements and must
    // give the same text when written back.
    for (int form = 0; form < 2; ++form)
    {
        // The scripts need a parameter table to work on, and "Speed" starts at 2.0 so that the
        // change to 3.0 after the run can be seen.
        StateElement owner("Owner", {.parameterSlots = 2});
        owner.parameters->AddParameter("Speed", 2.0f, -1);
        StateElement gate("Gate");
        Cast cast(String("Fuzz"), String(""), Cast::GROUP_PERSISTENT);
        cast.AddMember(&owner.scripts, "Scripts", false, false);
        // The tally is shared by all reads, so without the reset the second form would also count
        // the scripts of the first.
        ScriptReadTally::Reset();
        if (form == 0)
        {
            SerializationTest::StringFile file(Text(text[0]));
            AsciiSerializer::ParseOpenFile(&file, "scripts.txt", &cast, nullptr, nullptr);
        }
        else
        {
            ASSERT_TRUE(BinarySerializer::ParseBuffer(binary[0].second.data(),
                                                      static_cast<int>(binary[0].second.size()),
                                                      "scripts.bns", &cast, nullptr));
        }
        cast.Clear(false);
        const std::string tally = ScriptReadTally::Describe().c_str();
        EXPECT_NE(tally.find("scripts read: 14;"), std::string::npos) << tally;
        EXPECT_NE(tally.find("not created: none"), std::string::npos) << tally;
        EXPECT_EQ(WriteCast(&owner.scripts), expected) << "form " << form;

        // Run once on the two elements, as the fuzz targets do.
        owner.SetActive(true);
        for (unsigned i = 0; i < owner.scripts.GetCount(); ++i)
        {
            // Execute is called directly here, not through OnEvent, so each script first gets an
            // event of its own type, with the gate as the element that caused it.
            ScriptParameter entering;
            entering.SetGameElement(&gate);
            Script* script = owner.scripts.GetScript(i);
            script->SetTriggeringEvent(GameEvent(script->GetEventType(), entering));
            script->Execute(&owner);
        }
        EXPECT_FLOAT_EQ(owner.parameters->GetFloat(owner.parameters->FindParameterByName("Speed")), 3.0f);
        EXPECT_FALSE(gate.IsEnabled()); // switched from as the dolly
        EXPECT_TRUE(owner.flags->GetFlag(3));
    }
}

} // namespace
