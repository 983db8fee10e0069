/*
 * Steps the strap reminder screen through time with chosen button presses and checks its fades,
 * its dismissal, the change of pictures and what it draws. Update takes the frame time and the
 * buttons, moves the state from fading in to showing to fading out, and returns false once the
 * last fade is done. Most tests reach a moment by running whole frames, while some set timers and
 * textures directly to isolate one condition. Drawing is checked through the quads collected by
 * the shared 2D renderer.
 */
#include "Game/GameStates/StrapReminderState.h"

#include "Console/WPAD/WPAD.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/wii/WiiInput.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr float STEP = 0.125f; // exact in binary: no drift over the frames
constexpr uint32_t BUTTON_A = WPAD_BUTTON_A;

class StrapReminderTest : public ::testing::Test
{
protected:
    // Runs frames of STEP without buttons until the total time reaches `seconds`.
    void RunUntil(float seconds)
    {
        // Runs a frame only if it ends within the limit; the small tolerance absorbs rounding.
        // From zero, 1.375 s takes 11 frames. Time is counted from the state's start, not from
        // this call.
        while (reminder.totalTimer + STEP <= seconds + 1e-4f)
            reminder.Update(STEP, 0);
    }
    StrapReminderState reminder;
};

TEST_F(StrapReminderTest, PicturesInTheConsoleLanguage)
{
    const char* const expected[] = {"English", "English", "German", "French",
                                    "Spanish", "Italian", "Dutch",  "English"};
    for (int language = 0; language < 8; ++language)
        EXPECT_STREQ(StrapReminderState::GetImageLanguage(language), expected[language]) << language;
    // The list belongs to a singleton and may hold earlier requests, so only the last two are
    // read. The size check comes first because size() - 2 would wrap around on a shorter list.
    const auto& requests = TextureManager::Instance().requests;
    ASSERT_GE(requests.size(), 2u);
    EXPECT_STREQ(requests[requests.size() - 2].fileName.c_str(), "<CP>/StrapReminder/strapA_English.tga");
    EXPECT_STREQ(requests.back().fileName.c_str(), "<CP>/StrapReminder/strapB_English.tga");
}

TEST_F(StrapReminderTest, FadesInOverHalfASecond)
{
    // The factor rises by 2 per second, so 0.25 s gives 0.5. The update that reaches 1.0 also
    // changes the state.
    reminder.Update(0.25f, 0);
    EXPECT_FLOAT_EQ(reminder.fadeFactor, 0.5f);
    EXPECT_EQ(reminder.state, StrapReminderState::STATE_FADING_IN);
    reminder.Update(0.25f, 0);
    EXPECT_FLOAT_EQ(reminder.fadeFactor, 1.0f);
    EXPECT_EQ(reminder.state, StrapReminderState::STATE_SHOWING);
}

TEST_F(StrapReminderTest, NoDismissalInTheFirstOneAndAHalfSeconds)
{
    RunUntil(1.375f);
    EXPECT_TRUE(reminder.Update(STEP, BUTTON_A)); // at 1.5 s exactly: still too early
    EXPECT_NE(reminder.state, StrapReminderState::STATE_FADING_OUT);
    EXPECT_TRUE(reminder.Update(STEP, BUTTON_A));
    EXPECT_EQ(reminder.state, StrapReminderState::STATE_FADING_OUT);
    // Half a second of fading, then done.
    int frames = 0;
    // The frame that accepted the button did not lower the factor yet. Each later frame takes off
    // 0.125 * 2 = 0.25.
    while (reminder.Update(STEP, 0))
        ++frames;
    EXPECT_EQ(frames, 3); // 0.75, 0.5, 0.25, then 0 ends it
}

TEST_F(StrapReminderTest, HomeDoesNotDismissIt)
{
    // Well past the 1.5 s lock, so only the choice of button can make the difference between HOME
    // and B.
    RunUntil(3.0f);
    reminder.Update(STEP, WPAD_BUTTON_HOME);
    EXPECT_NE(reminder.state, StrapReminderState::STATE_FADING_OUT);
    reminder.Update(STEP, WPAD_BUTTON_B);
    EXPECT_EQ(reminder.state, StrapReminderState::STATE_FADING_OUT);
}

TEST_F(StrapReminderTest, WithoutInputItFadesOutAtTwentyAndAHalfSeconds)
{
    // One frame short of the limit. The next lands on 20.5 s exactly and already starts the fade,
    // unlike the button lock, which still holds at its limit.
    RunUntil(20.375f);
    EXPECT_NE(reminder.state, StrapReminderState::STATE_FADING_OUT);
    reminder.Update(STEP, 0);
    EXPECT_EQ(reminder.state, StrapReminderState::STATE_FADING_OUT);
}

TEST_F(StrapReminderTest, PicturesAlternateEveryFiveSecondsUntilEighteenAndAHalf)
{
    Texture a("a", 4, 4);
    Texture b("b", 4, 4);
    reminder.strapA = &a;
    reminder.strapB = &b;
    reminder.currentTexture = &a;
    int switches = 0;
    Texture* shown = &a;
    while (reminder.totalTimer < 20.375f)
    {
        reminder.Update(STEP, 0);
        if (reminder.currentTexture != shown)
        {
            ++switches;
            shown = reminder.currentTexture;
        }
    }
    EXPECT_EQ(switches, 3); // at 5.5, 10.5 and 15.5 s; 20.5 s is past 18.5 s

    // Due just before and just after 18.5 s.
    StrapReminderState late;
    late.strapA = &a;
    late.strapB = &b;
    late.currentTexture = &a;
    // Skips the fade-in. The switch timer of 0.0625 s is shorter than a frame, so a switch falls
    // due in the next update and only the total time decides whether it happens.
    late.state = StrapReminderState::STATE_SHOWING;
    late.totalTimer = 18.25f;
    late.screenSwitchTimer = 0.0625f;
    late.Update(STEP, 0); // 18.375 s
    EXPECT_EQ(late.currentTexture, &b);
    late.totalTimer = 18.5f;
    late.screenSwitchTimer = 0.0625f;
    late.Update(STEP, 0); // 18.625 s
    // A switch here would have gone back to picture a.
    EXPECT_EQ(late.currentTexture, &b);
    late.strapA = nullptr;
    late.strapB = nullptr;
    late.currentTexture = nullptr;
    // The textures are locals of this test while reminder belongs to the fixture and outlives
    // them, so it must not keep their addresses.
    reminder.strapA = nullptr;
    reminder.strapB = nullptr;
    reminder.currentTexture = nullptr;
}

TEST_F(StrapReminderTest, DrawsWhiteThePictureAndABlackFadeOverIt)
{
    Render2d& render2d = Render2d::Instance();
    // Empties the shared renderer, so that the next take holds only what this state draws.
    render2d.TakeQuads();
    reminder.Render2d();
    EXPECT_TRUE(render2d.TakeQuads().empty()); // no picture: nothing

    Texture picture("a", 4, 4);
    reminder.currentTexture = &picture;
    reminder.fadeFactor = 0.25f;
    reminder.Render2d();
    std::vector<Render2d::Quad> quads = render2d.TakeQuads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].texture, nullptr);
    EXPECT_FLOAT_EQ(quads[0].color.red, 1.0f);
    EXPECT_EQ(quads[1].texture, &picture);
    EXPECT_FLOAT_EQ(quads[1].rect.height, Align2d::fullscreenRect.height);
    // The black cover's alpha is 1 - 0.25 = 0.75, drawn last so that it darkens both the white and
    // the picture.
    EXPECT_FLOAT_EQ(quads[2].color.alpha, 0.75f);
    EXPECT_FLOAT_EQ(quads[2].color.red, 0.0f);

    reminder.fadeFactor = 1.0f;
    reminder.Render2d();
    // Fully faded in, the cover is left out, leaving the white and the picture.
    EXPECT_EQ(render2d.TakeQuads().size(), 2u);
    reminder.currentTexture = nullptr;
}

} // namespace
