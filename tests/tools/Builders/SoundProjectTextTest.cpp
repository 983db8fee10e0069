/*
 * Checks the text form of a sound project from parsing to the binary form the sound kit reads.
 * ParseSoundProjectText fills a SoundProjectDesc, WriteSoundProject turns that into bytes, and
 * SndProjectView must accept them through Check before its fields are compared. The second test
 * feeds single bad lines and looks for the line number and the reason.
 */
#include "tools/Builders/SoundProjectText.h"

#include "Console/Kits/Sound/SoundProjectFormat.h"
#include "tools/Builders/SoundProjectWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(SoundProjectText, DemoLikeTextBuildsAProjectTheKitAccepts)
{
    // A parent category has to be declared before its child. The good text below differs in having
    // "category sfx" ahead of GUI.
    const char* text = "project ZAV_01\n"
                       "category music\n"
                       "category GUI sfx   # unknown parent\n";
    SoundProjectDesc desc;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseSoundProjectText(text, "p.txt", desc, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "p.txt:3: unknown parent category 'sfx'");

    const char* good =
        "project ZAV_01\n"
        "category music\n"
        "category sfx\n"
        "category GUI sfx\n"
        "reverb big_cave room -1000 decaytime 4.5\n"
        "group ZAV_01/Sfx/GUI samples 4096\n"
        "event ZAV_01/music/MUS_FRONTEND01 id 1 category music mode 2d loop 1 duration 0 limit 1\n"
        "event ZAV_01/Sfx/GUI/click id 2 category GUI param speed 0 10 max 30 rolloff log\n";
    // Cleared so that errors[0], printed on failure, comes from this parse and not from the
    // refused text.
    errors.clear();
    ASSERT_TRUE(ParseSoundProjectText(good, "p.txt", desc, errors)) << errors[0];
    // Groups are made from the paths. The group line yields Sfx at 0 and GUI at 1 with parent 0,
    // and the first event adds music at 2; the project name at the front makes no group.
    ASSERT_EQ(desc.groups.size(), 3u); // Sfx, GUI, music
    EXPECT_EQ(desc.groups[1].name, "GUI");
    EXPECT_EQ(desc.groups[1].parent, 0u);
    EXPECT_EQ(desc.groups[1].sampleBytes, 4096u);
    ASSERT_EQ(desc.events.size(), 2u);
    EXPECT_EQ(desc.events[0].group, 2u);
    EXPECT_FALSE(desc.events[0].is3D);
    EXPECT_TRUE(desc.events[0].loop);
    EXPECT_EQ(desc.events[1].category, desc.CategoryIndex("GUI"));
    EXPECT_FALSE(desc.events[1].linearRolloff);
    ASSERT_EQ(desc.events[1].parameters.size(), 1u);
    // The parameter takes the two numbers after its name, 0 and 10. The "max 30" that follows is a
    // key of the event and must not replace the 10.
    EXPECT_FLOAT_EQ(desc.events[1].parameters[0].maximum, 10.0f);

    const std::vector<uint8_t> bytes = WriteSoundProject(desc);
    SndProjectView view;
    // Zeroed so that it prints as an empty string should Check fail without writing a reason.
    char reason[200] = {};
    ASSERT_TRUE(view.Check(bytes.data(), uint32_t(bytes.size()), reason, sizeof reason)) << reason;
    EXPECT_STREQ(view.ProjectName(), "ZAV_01");
    // GUI is the category with sfx as parent, so it has index 3 although it is declared third.
    EXPECT_STREQ(view.Category(view.Category(3).parent).name, "sfx");
    EXPECT_EQ(view.Reverb(0).room, -1000);
    EXPECT_FLOAT_EQ(view.Reverb(0).decayTime, 4.5f);
    EXPECT_EQ(view.Event(1).rolloff, SND_ROLLOFF_LOGARITHMIC);
    EXPECT_STREQ(view.Parameter(view.Event(1).firstParameter).name, "speed");
}

TEST(SoundProjectText, EachBadLineIsReportedWithItsNumber)
{
    // The error is a part of the message, found by search, so the wording around it may change.
    const struct
    {
        const char* line;
        const char* error;
    } cases[] = {
        {"event ZAV_01/music/X category music", "event needs 'id N'"},
        {"event OTHER/music/X id 3", "does not start with the project name"},
        {"event ZAV_01/music/X id 3 mode 4d", "bad key or value 'mode 4d'"},
        {"event ZAV_01/music/X id 3 param a 0", "param takes NAME MIN MAX"},
        {"group ZAV_01/Sfx samples -4", "bad sample bytes"},
        {"reverb r colour 3", "unknown reverb key"},
        {"sound x", "unknown statement 'sound'"},
    };
    for (const auto& c : cases)
    {
        SoundProjectDesc desc;
        std::vector<std::string> errors;
        const std::string text = std::string("project ZAV_01\ncategory music\n") + c.line + "\n";
        EXPECT_FALSE(ParseSoundProjectText(text, "f.txt", desc, errors)) << c.line;
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_NE(errors[0].find(std::string("f.txt:3: ")), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
    SoundProjectDesc desc;
    std::vector<std::string> errors;
    // A text with no project line is refused, even when it is empty.
    EXPECT_FALSE(ParseSoundProjectText("category music\n", "f.txt", desc, errors));
    EXPECT_FALSE(ParseSoundProjectText("", "f.txt", desc, errors));
}

} // namespace
