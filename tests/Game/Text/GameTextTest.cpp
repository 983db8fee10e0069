// The game texts: slots from the window, keep-alive and one-shot lines, their
// fades and their colour markup.

#include "Game/Text/GameText.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Works on the one GameText instance, so whatever a test sets would reach the next one. SetUp and
// TearDown therefore both write the window, line and colour settings again and rebuild the slots.
class GameTextTest : public ::testing::Test
{
protected:
    void SetUp() override { Defaults(); }
    void TearDown() override
    {
        Defaults();
        // Has to come after Defaults, whose call of Create would fill the slot list again.
        texts.slots.clear();
    }
    void Defaults()
    {
        // A height of 300 with lines of 30 + 3 = 33 gives 300 / 33 = 9.09, so nine whole slots.
        texts.gameTextWindow = FRect(50.0f, 400.0f, 600.0f, 300.0f);
        texts.lineHeight = 30.0f;
        texts.lineSpaceY = 3.0f;
        texts.infoColor = Color::WHITE;
        texts.warningColor = Color::RED;
        texts.infoTextureFilename = String();
        texts.warningTextureFilename = String();
        // Create works the slot count out of the height, the line height and the spacing, so it
        // must follow the settings above.
        texts.Create();
    }
    int Used() const
    {
        int used = 0;
        for (const GameTextElement& slot : texts.slots)
            used += slot.IsFree() ? 0 : 1;
        return used;
    }
    // The slot showing the text, or null.
    const GameTextElement* Find(const char* text) const
    {
        for (const GameTextElement& slot : texts.slots)
            if (slot.EqualsText(text))
                return &slot;
        return nullptr;
    }

    GameText& texts = GameText::Instance();
};

TEST_F(GameTextTest, TheDefaultWindowHasNineSlotsAndATenthLineIsDropped)
{
    ASSERT_EQ(texts.slots.size(), 9u);
    // The nine texts have to differ, because a keep-alive request for a text already shown takes
    // that line's slot instead of a new one.
    for (int i = 0; i < 9; ++i)
        texts.DisplayText(String::Create("line %d", i), GameText::GAMETEXT_INFO, 0.0f, false);
    ScopedReportCapture reports;
    texts.DisplayText(String("tenth"), GameText::GAMETEXT_INFO, 0.0f, false);
    EXPECT_TRUE(reports.Contains("No slot for gameText free\n"));
    EXPECT_EQ(Find("tenth"), nullptr);
    EXPECT_EQ(Used(), 9);
}

TEST_F(GameTextTest, SlotCountsFromSettingsStayWithinTheirBounds)
{
    // The expected count is height / (lineHeight + space), rounded down and held between 0 and
    // MAX_SLOTS. Spacings of 0 + 0 and 10 - 12 = -2 cannot divide the window and a height of -50
    // has no room, so these give 0; 1.0e9 / 1 is cut to MAX_SLOTS.
    struct Case
    {
        float height, lineHeight, space;
        int slots;
    };
    for (const Case& c : {Case{300.0f, 30.0f, 3.0f, 9}, Case{300.0f, 0.0f, 0.0f, 0}, Case{300.0f, 10.0f, -12.0f, 0},
                          Case{1.0e9f, 1.0f, 0.0f, GameText::MAX_SLOTS}, Case{-50.0f, 30.0f, 3.0f, 0}})
    {
        texts.gameTextWindow.height = c.height;
        texts.lineHeight = c.lineHeight;
        texts.lineSpaceY = c.space;
        texts.Create();
        EXPECT_EQ(static_cast<int>(texts.slots.size()), c.slots) << c.height << " " << c.lineHeight << " " << c.space;
    }
    // The last row of the loop, with its height of -50, has left the slot list empty, so this
    // request must end in a report.
    ScopedReportCapture reports;
    texts.DisplayText(String("x"), GameText::GAMETEXT_INFO, 0.0f, false);
    EXPECT_TRUE(reports.Contains("No slot for gameText free\n")) << "no slots: dropped";
}

TEST_F(GameTextTest, AKeepAliveLineGoesAQuarterSecondAfterItsLastRequestOrThenFades)
{
    for (const float fadeOut : {0.0f, 0.5f})
    {
        texts.Clear();
        // Ten frames of 0.1 s make a full second, four times what a line lasts unasked. It
        // survives because each request starts its time anew, and the single used slot shows that
        // the repeats were merged.
        for (int frame = 0; frame < 10; ++frame)
        {
            texts.DisplayText(String("keep"), GameText::GAMETEXT_INFO, fadeOut, false);
            texts.Update(0.1f);
        }
        ASSERT_NE(Find("keep"), nullptr) << fadeOut;
        EXPECT_EQ(Used(), 1);
        float alive = 0.0f;
        // The limit of 2 s ends the loop if the line should never go.
        while (Find("keep") != nullptr && alive < 2.0f)
        {
            EXPECT_LE(Find("keep")->GetAlpha(), 1.0f);
            texts.Update(0.05f);
            alive += 0.05f;
        }
        // The count of alive starts 0.1 s late, since the last request was followed by one update
        // above, and it moves in steps of 0.05 s. The tolerance of 0.11 covers both.
        EXPECT_NEAR(alive, 0.25f + fadeOut, 0.11f) << fadeOut;
    }
}

TEST_F(GameTextTest, ARequestWhileFadingBringsTheLineBackInItsSlot)
{
    texts.DisplayText(String("keep"), GameText::GAMETEXT_INFO, 1.0f, false);
    texts.Update(0.3f);
    texts.Update(0.01f); // turns into its fade-out
    texts.Update(0.5f);
    ASSERT_NE(Find("keep"), nullptr);
    // Half of a one-second fade leaves 1 - 0.5 / 1.0 = 0.5. The 0.31 s before it do not count: the
    // fade runs from the update that began it.
    EXPECT_NEAR(Find("keep")->GetAlpha(), 0.5f, 1e-4f);
    // The address is kept to show that the next request revives this very slot and does not open a
    // second one.
    const GameTextElement* slot = Find("keep");
    texts.DisplayText(String("keep"), GameText::GAMETEXT_INFO, 1.0f, false);
    EXPECT_EQ(Find("keep"), slot);
    EXPECT_FLOAT_EQ(slot->GetAlpha(), 1.0f);
    EXPECT_EQ(slot->type, GameTextElement::TYPE_CALL_EVERYFRAME);
    EXPECT_EQ(Used(), 1);
}

TEST_F(GameTextTest, OneShotLinesTakeASlotEachAndLiveTheirDurationAndFade)
{
    texts.DisplayTextOnce(String("once"), GameText::GAMETEXT_INFO, 1.0f, 0.5f, false);
    texts.DisplayTextOnce(String("once"), GameText::GAMETEXT_INFO, 1.0f, 0.5f, true);
    // One-shot lines are not merged by their text: two equal requests fill two slots, in the order
    // they were made.
    EXPECT_EQ(Used(), 2);
    EXPECT_EQ(texts.slots[1].type, GameTextElement::TYPE_ONE_SHOT_ABOVE_ALL);
    texts.Update(1.25f);
    // 1.25 s is 0.25 s past the duration of 1 s, which is half of the 0.5 s fade. The next 0.3 s
    // bring the time to 1.55 s, past the full 1.5 s.
    EXPECT_NEAR(texts.slots[0].GetAlpha(), 0.5f, 1e-4f);
    texts.Update(0.3f);
    EXPECT_EQ(Used(), 0);
}

// The times are exact: a keep-alive line stays for a quarter second after
// its request and not a moment longer; a one-shot line for its duration and
// fade-out together.
TEST_F(GameTextTest, AKeepAliveLineGoesJustPastAQuarterSecondAndAOneShotJustPastItsTimes)
{
    texts.DisplayText(String("keep"), GameText::GAMETEXT_INFO, 0.0f, false);
    // 0.25 has an exact float value, so this tests the limit itself: a line whose time equals it
    // still stays.
    texts.Update(0.25f);
    EXPECT_NE(Find("keep"), nullptr) << "at a quarter second";
    texts.Update(0.001f);
    EXPECT_EQ(Find("keep"), nullptr) << "just past it, without a fade-out";

    texts.DisplayTextOnce(String("once"), GameText::GAMETEXT_INFO, 1.0f, 0.5f, false);
    texts.Update(1.5f);
    // At exactly 1.0 + 0.5 s the line is fully transparent but still holds its slot; it is freed
    // by the first update beyond that.
    ASSERT_NE(Find("once"), nullptr) << "at its duration and fade-out";
    EXPECT_FLOAT_EQ(Find("once")->GetAlpha(), 0.0f);
    texts.Update(0.001f);
    EXPECT_EQ(Find("once"), nullptr);
}

// A line above all stays above all through its fade-out and its return.
TEST_F(GameTextTest, AKeepAliveLineAboveAllFadesAndComesBackAboveAll)
{
    texts.DisplayText(String("high"), GameText::GAMETEXT_WARNING, 0.5f, true);
    ASSERT_NE(Find("high"), nullptr);
    EXPECT_EQ(Find("high")->type, GameTextElement::TYPE_CALL_EVERYFRAME_ABOVE_ALL);
    EXPECT_EQ(Find("high")->color, Color::RED);
    texts.Update(0.3f);
    texts.Update(0.01f); // no request for a quarter second: the fade-out begins
    ASSERT_NE(Find("high"), nullptr);
    EXPECT_EQ(Find("high")->type, GameTextElement::TYPE_ONE_SHOT_ABOVE_ALL);
    // A keep-alive line fades by becoming a one-shot line without a duration, so the rest of its
    // life is its fade-out.
    EXPECT_FLOAT_EQ(Find("high")->duration, 0.0f);
    texts.Update(0.2f);
    // 0.2 s of a 0.5 s fade take away 0.4, leaving 0.6.
    EXPECT_NEAR(Find("high")->GetAlpha(), 0.6f, 1e-4f);
    texts.DisplayText(String("high"), GameText::GAMETEXT_WARNING, 0.5f, true);
    EXPECT_EQ(Find("high")->type, GameTextElement::TYPE_CALL_EVERYFRAME_ABOVE_ALL);
    EXPECT_FLOAT_EQ(Find("high")->GetAlpha(), 1.0f);
    EXPECT_EQ(Used(), 1);
}

// Every setting of the window is read back into its own value, and the slots
// follow the window read.
TEST_F(GameTextTest, EverySettingReadsIntoItsOwnValue)
{
    // No two number settings share a value, so one read into the wrong place would show.
    texts.gameTextWindow = FRect(11.0f, 420.0f, 580.0f, 297.0f);
    texts.lineHeight = 27.0f;
    texts.lineSpaceY = 4.0f;
    texts.textOffsetX = 5.0f;
    texts.textOffsetY = -6.0f;
    texts.gameTextFontName = String("bold");
    texts.infoColor = Color::GREEN;
    texts.warningColor = Color::BLUE;
    texts.debugShowGameTextArea = true;
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        texts.Serialize(&writer, "GameText");
    }
    // Each setting is overwritten with another value first, so one that the reader skipped would
    // fail below.
    texts.gameTextWindow = FRect(1.0f, 2.0f, 3.0f, 1000.0f);
    texts.lineHeight = 8.0f;
    texts.lineSpaceY = 9.0f;
    texts.textOffsetX = 12.0f;
    texts.textOffsetY = 13.0f;
    texts.gameTextFontName = String();
    texts.infoColor = Color::CYAN;
    texts.warningColor = Color::MAGENTA;
    texts.debugShowGameTextArea = false;
    {
        SerializationTest::StringFile in(file.text);
        AsciiSerializer reader(&in, false);
        texts.Serialize(&reader, "GameText");
    }
    EXPECT_FLOAT_EQ(texts.gameTextWindow.x, 11.0f);
    EXPECT_FLOAT_EQ(texts.gameTextWindow.y, 420.0f);
    EXPECT_FLOAT_EQ(texts.gameTextWindow.width, 580.0f);
    EXPECT_FLOAT_EQ(texts.gameTextWindow.height, 297.0f);
    EXPECT_FLOAT_EQ(texts.lineHeight, 27.0f);
    EXPECT_FLOAT_EQ(texts.lineSpaceY, 4.0f);
    EXPECT_FLOAT_EQ(texts.textOffsetX, 5.0f);
    EXPECT_FLOAT_EQ(texts.textOffsetY, -6.0f);
    EXPECT_STREQ(texts.gameTextFontName.c_str(), "bold");
    EXPECT_EQ(texts.infoColor, Color::GREEN);
    EXPECT_EQ(texts.warningColor, Color::BLUE);
    EXPECT_TRUE(texts.debugShowGameTextArea);
    EXPECT_EQ(texts.slots.size(), 9u) << "297 high in lines of 31";
    // Defaults does not touch these four, so they are set back by hand or the next test would find
    // them changed.
    texts.textOffsetX = 3.0f;
    texts.textOffsetY = -3.0f;
    texts.gameTextFontName = String();
    texts.debugShowGameTextArea = false;
}

TEST_F(GameTextTest, LinesAreWrappedInTheirStylesColour)
{
    texts.DisplayTextOnce(String("careful"), GameText::GAMETEXT_WARNING, 1.0f, 0.0f, false);
    texts.DisplayTextOnce(String("note"), GameText::GAMETEXT_INFO, 1.0f, 0.0f, false);
    // The markup gives red, green, blue and alpha from 0 to 255, and the text stands between the
    // tags unchanged.
    EXPECT_STREQ(texts.slots[0].GetMarkedUpText().c_str(), "<color 255 0 0 255>careful</color>");
    EXPECT_STREQ(texts.slots[1].GetMarkedUpText().c_str(), "<color 255 255 255 255>note</color>");

    // And each style brings its own icon; stand-ins that are never drawn here.
    int infoIcon = 0, warningIcon = 0;
    // Two distinct addresses are enough here, as the pointers are compared and not followed.
    texts.infoTexture = reinterpret_cast<Texture*>(&infoIcon);
    texts.warningTexture = reinterpret_cast<Texture*>(&warningIcon);
    texts.DisplayText(String("alarm"), GameText::GAMETEXT_WARNING, 0.0f, true);
    texts.DisplayTextOnce(String("hint"), GameText::GAMETEXT_INFO, 1.0f, 0.0f, true);
    const GameTextElement* alarm = Find("alarm");
    const GameTextElement* hint = Find("hint");
    EXPECT_TRUE(alarm != nullptr && alarm->texture == texts.warningTexture && alarm->color == Color::RED);
    EXPECT_TRUE(hint != nullptr && hint->texture == texts.infoTexture && hint->color == Color::WHITE);
    // The slots and the instance hold addresses of local variables, so both must let go of them
    // before the test returns.
    texts.Clear();
    texts.infoTexture = nullptr;
    texts.warningTexture = nullptr;
}

} // namespace
