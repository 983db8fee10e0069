/*
 * Tests the game speed factor with its fades into the common settings, the fog profiles with their
 * handler, and Animatable on a small rig. The speed tests share one singleton, so their fixture
 * puts it back before and after each test. The fog tests feed section text to the serializers and
 * compare fields or written text. The animation tests put files on an AnimationDisc, load them
 * through AssetManager and then play trackers by the index they got when added.
 */
#include "Game/Assets/AssetManager.h"
#include "Game/Gameplay/Animatable.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Game/Gameplay/FogProfile.h"
#include "Game/Gameplay/FogProfileHandler.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <string>

using SerializationTest::StringFile;

namespace
{

// ---- Game speed -------------------------------------------------------------------------------

class GameSpeedTest : public ::testing::Test
{
protected:
    void SetUp() override { Restore(); }
    void TearDown() override { Restore(); }
    // Leaves the shared factor at full speed without slow motion or acceleration, so no test
    // inherits the speed of the one before.
    static void Restore()
    {
        GameSpeedFactor& speed = GameSpeedFactor::Instance();
        speed.SetAccelerationMode(false);
        speed.Reset();
    }
    // The speed as written to the common settings. It can trail GetFactor() by one frame, which
    // several tests below rely on.
    static float Engine() { return CommonSettings::Instance().gameSpeedFactor; }
    static void Run(float seconds, float step = 0.1f)
    {
        // The small margin absorbs the rounding in the summed t: Run(1.0f) makes ten updates of
        // 0.1, not eleven.
        for (float t = 0.0f; t < seconds - 1e-4f; t += step)
            GameSpeedFactor::Instance().Update(step);
    }

    GameSpeedFactor& speed = GameSpeedFactor::Instance();
};

TEST_F(GameSpeedTest, AFadeReachesTheEngineSettingsFrameByFrame)
{
    // The fade is linear: from 1 to 0.5 in one second, so half a second gives 0.75.
    speed.FadeTo(0.5f, 1.0f);
    speed.Update(0.5f);
    EXPECT_FLOAT_EQ(Engine(), 0.75f);
    speed.Update(0.5f);
    EXPECT_FLOAT_EQ(Engine(), 0.5f);
}

TEST_F(GameSpeedTest, SlowMotionCapsEveryFadeAndItsEndFadesBackInOneSecond)
{
    speed.slowMotionEnabled = true;
    speed.FadeTo(1.0f, 2.0f);
    // Three seconds outlast the two-second fade, so the engine value is the end of the fade: the
    // cap, not the 1.0 asked for.
    Run(3.0f);
    EXPECT_FLOAT_EQ(Engine(), 0.75f);

    speed.slowMotionEnabled = false;
    speed.Update(0.5f);
    // The way back runs from 0.75 to 1.0 in one second, so half a second adds 0.125.
    EXPECT_FLOAT_EQ(speed.GetFactor(), 0.875f);
    EXPECT_FLOAT_EQ(Engine(), 0.75f); // a fade that starts in a frame is written from the next
    // With the 0.5 s above this makes 1.1 s, one frame more than the fade needs.
    Run(0.6f);
    EXPECT_FLOAT_EQ(Engine(), 1.0f);
}

TEST_F(GameSpeedTest, AfterSlowMotionTheFactorLastAskedForIsFadedToInOneSecond)
{
    speed.slowMotionEnabled = true;
    // The cap limits the speed that is reached, but the 1.5 is remembered and becomes the target
    // once slow motion ends.
    speed.FadeTo(1.5f, 0.5f); // capped at 0.75
    Run(1.0f);
    ASSERT_FLOAT_EQ(Engine(), 0.75f);
    speed.slowMotionEnabled = false;
    speed.Update(0.5f);
    EXPECT_FLOAT_EQ(speed.GetFactor(), 1.125f); // half of the way from 0.75 to 1.5
    Run(0.6f);
    EXPECT_FLOAT_EQ(Engine(), 1.5f);
}

TEST_F(GameSpeedTest, SwitchingSlowMotionOnFadesDownFromTheCurrentSpeed)
{
    // Setting the flag changes no speed by itself. The next Update notices the switch and starts
    // the fade, without a call to FadeTo.
    speed.slowMotionEnabled = true;
    speed.Update(0.5f); // starts the fade to 0.75 over one second
    EXPECT_FLOAT_EQ(speed.GetFactor(), 0.875f);
    EXPECT_FLOAT_EQ(Engine(), 1.0f);
    // The fade ends in this frame and is written as well, so the engine value goes from 1.0
    // straight to 0.75.
    speed.Update(0.5f);
    EXPECT_FLOAT_EQ(Engine(), 0.75f);
    Run(1.0f);
    EXPECT_FLOAT_EQ(Engine(), 0.75f);
}

TEST_F(GameSpeedTest, AccelerationOnAndOffRestoresTheFactorExactly)
{
    speed.FadeTo(0.3f, 0.7f);
    Run(1.0f);
    const float before = Engine();
    ASSERT_FLOAT_EQ(before, 0.3f);
    speed.SetAccelerationMode(true);
    EXPECT_EQ(Engine(), 10.0f);
    Run(0.5f);
    EXPECT_EQ(Engine(), 10.0f); // no fade while accelerating
    speed.SetAccelerationMode(false);
    // Compared with EXPECT_EQ instead of EXPECT_FLOAT_EQ: the factor must come back bit for bit,
    // and the update that follows must not disturb it.
    EXPECT_EQ(Engine(), before);
    speed.Update(0.1f);
    EXPECT_EQ(Engine(), before);
}

TEST_F(GameSpeedTest, AnInstantChangeReachesTheEngineAtOnce)
{
    // A fade time of 0 needs no Update to take effect, and the frame after it must leave the value
    // alone.
    speed.FadeTo(0.4f, 0.0f);
    EXPECT_FLOAT_EQ(Engine(), 0.4f);
    speed.Update(0.1f);
    EXPECT_FLOAT_EQ(Engine(), 0.4f);
}

TEST_F(GameSpeedTest, ResetTurnsSlowMotionOffAndRunsAtFullSpeed)
{
    speed.slowMotionEnabled = true;
    // 0.2 lies below the slow motion cap, so the speed really is low when Reset has to bring it
    // back to 1.
    speed.FadeTo(0.2f, 0.5f);
    Run(1.0f);
    speed.Reset();
    EXPECT_FALSE(speed.slowMotionEnabled);
    EXPECT_EQ(Engine(), 1.0f);
    EXPECT_EQ(speed.GetFactor(), 1.0f);
}

TEST_F(GameSpeedTest, SaveDataSetsTheSlowMotionSpeedAtOnce)
{
    // The section holds the flag alone. Loading it skips the one-second fade that a switch during
    // play would start: both values are 0.75 without an Update.
    StringFile file("[GameSpeedFactor] \"GameSpeedFactor\"\n{\n\"Slow Motion Enabled\" 1\n}\n");
    AsciiSerializer reader(&file, false);
    speed.SerializeSaveData(&reader, "GameSpeedFactor");
    EXPECT_TRUE(speed.slowMotionEnabled);
    EXPECT_FLOAT_EQ(Engine(), 0.75f);
    EXPECT_FLOAT_EQ(speed.GetFactor(), 0.75f);
}

TEST_F(GameSpeedTest, InitJoinsTheGlobalCast)
{
    // Init adds the factor to the cast named Global, so that cast has to exist first.
    Cast* global = CastManager::Instance().CreateCast(String("Global"), String(""), Cast::GROUP_PERSISTENT);
    ASSERT_NE(global, nullptr);
    speed.Init();
    CastMember* member = global->FindMember("GameSpeedFactor", 0);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->object, &speed);
    // Exit takes the member out while the cast still exists, so it comes before DestroyCast.
    speed.Exit();
    EXPECT_EQ(global->FindMember(&speed), nullptr);
    CastManager::Instance().DestroyCast(String("Global"));

    // Its settings are an empty section of its own.
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        speed.Serialize(&writer, "Speed");
    }
    // rfind with position 0 matches only at the start, so this checks that the text begins with
    // the empty section.
    EXPECT_EQ(file.text.rfind("[GameSpeedFactor] \"Speed\"\n{\n}\n", 0), 0u) << file.text;
}

// ---- Fog profiles -----------------------------------------------------------------------------

FogProfile ReadProfile(const std::string& mode)
{
    // The settings sit in a Fog section inside the profile's own section. The mode is passed as
    // text, so indices outside the table can be tried too.
    StringFile file("[FogProfile] \"Fog\"\n{\n[Fog] \"Fog\"\n{\n\"Wii Fog Mode\" " + mode +
                    "\n\"Wii Fog Start\" 10.0\n}\n}\n");
    AsciiSerializer reader(&file, false);
    FogProfile profile;
    profile.Serialize(&reader, "Fog");
    return profile;
}

TEST(FogProfile, ModesAreStoredAsIndicesIntoThePipesFogTypes)
{
    // Index 0 to 4 give the fog types 2, 4, 5, 6 and 7. Type 3 is left out, so a type can't be had
    // by adding a fixed offset to the index.
    const int expected[] = {2, 4, 5, 6, 7};
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(ReadProfile(std::to_string(index)).fogModeWii, expected[index]) << index;
    EXPECT_EQ(ReadProfile("3").fogStartWii, 10.0f);
    // 5 is one past the last index and -1 is before the first; both fall back to linear.
    EXPECT_EQ(ReadProfile("5").fogModeWii, RenderStates::FOGMODE_LINEAR);
    EXPECT_EQ(ReadProfile("-1").fogModeWii, RenderStates::FOGMODE_LINEAR);
}

TEST(FogProfile, EveryKeyIsReadIntoItsOwnField)
{
    // No two keys share a value, so a value read into the wrong field shows up. The fractions are
    // exact in binary, which lets the floats be compared with EXPECT_EQ.
    StringFile file(
        "[FogProfile] \"Fog\"\n{\n[Fog] \"Fog\"\n{\n"
        "\"Wii Fog Mode\" 1\n\"Wii Fog Start\" 12.5\n\"Wii Fog End\" 900.25\n"
        "\"Wii Fog Color\" 0.125 0.25 0.375 0.5\n"
        "\"PC Fog Mode\" 3\n\"PC Fog Start\" 7.5\n\"PC Fog End\" 640.75\n\"PC Fog Density\" 0.0625\n"
        "\"PC Fog Color\" 0.625 0.75 0.875 1\n}\n}\n");
    AsciiSerializer reader(&file, false);
    FogProfile profile;
    profile.Serialize(&reader, "Fog");
    // Index 1 is fog type 4, and the PC index 3 below is type 6, by the same table.
    EXPECT_EQ(profile.fogModeWii, 4);
    EXPECT_EQ(profile.fogStartWii, 12.5f);
    EXPECT_EQ(profile.fogEndWii, 900.25f);
    EXPECT_EQ(profile.fogColorWii, Color(0.125f, 0.25f, 0.375f, 0.5f));
    EXPECT_EQ(profile.fogModePc, 6);
    EXPECT_EQ(profile.fogStartPc, 7.5f);
    EXPECT_EQ(profile.fogEndPc, 640.75f);
    EXPECT_EQ(profile.fogDensityPc, 0.0625f);
    EXPECT_EQ(profile.fogColorPc, Color(0.625f, 0.75f, 0.875f, 1.0f));
}

TEST(FogProfile, AnUnlistedModeIsWrittenAsMinusOneAndReadsBackLinear)
{
    FogProfile profile;
    profile.fogModeWii = 3; // not one of the table's fog types
    profile.fogModePc = RenderStates::FOGMODE_EXP_SQR;
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        profile.Serialize(&writer, "Fog");
    }
    // Type 3 has no index and becomes -1, while the squared exponential type is index 2.
    EXPECT_NE(file.text.find("\"Wii Fog Mode\" -1\n"), std::string::npos) << file.text;
    EXPECT_NE(file.text.find("\"PC Fog Mode\" 2\n"), std::string::npos) << file.text;
    // The first of the table is index 0.
    StringFile linearFile;
    {
        AsciiSerializer writer(&linearFile, true);
        FogProfile().Serialize(&writer, "Fog");
    }
    EXPECT_NE(linearFile.text.find("\"Wii Fog Mode\" 0\n"), std::string::npos) << linearFile.text;
    FogProfile read;
    file.pos = 0;
    AsciiSerializer reader(&file, false);
    read.Serialize(&reader, "Fog");
    // The unlisted type doesn't survive the round trip: -1 is outside the table and reads as
    // linear, whereas index 2 gives back its type.
    EXPECT_EQ(read.fogModeWii, RenderStates::FOGMODE_LINEAR);
    EXPECT_EQ(read.fogModePc, RenderStates::FOGMODE_EXP_SQR);
}

TEST(FogProfileHandler, RaisingTheNumberKeepsTheFirstProfilesAndAddsDefaults)
{
    FogProfileHandler handler;
    handler.SetNumberOfProfiles(2);
    handler.GetProfile(0)->fogStartWii = 11.0f;
    handler.GetProfile(1)->fogStartWii = 22.0f;
    // Only the number is in the file, with no profile sections, so the values checked afterwards
    // are either those set above or defaults.
    StringFile file("[FogProfileHandler] \"Fog\"\n{\n\"Number of Profiles\" 4\n}\n");
    AsciiSerializer reader(&file, false);
    handler.Serialize(&reader, "Fog");
    ASSERT_EQ(handler.GetNumberOfProfiles(), 4);
    EXPECT_EQ(handler.GetProfile(0)->fogStartWii, 11.0f);
    EXPECT_EQ(handler.GetProfile(1)->fogStartWii, 22.0f);
    EXPECT_EQ(handler.GetProfile(3)->fogStartWii, 50.0f);
    EXPECT_EQ(handler.GetProfile(3)->fogEndWii, 30000.0f);
    EXPECT_EQ(handler.GetProfile(3)->fogModeWii, RenderStates::FOGMODE_LINEAR);
}

TEST(FogProfileHandler, AnImplausibleNumberIsRefusedAndAMissingIndexReported)
{
    FogProfileHandler handler;
    handler.SetNumberOfProfiles(1);
    ScopedReportCapture reports;
    StringFile file("[FogProfileHandler] \"Fog\"\n{\n\"Number of Profiles\" -3\n}\n");
    AsciiSerializer reader(&file, false);
    handler.Serialize(&reader, "Fog");
    EXPECT_EQ(handler.GetNumberOfProfiles(), 1);
    EXPECT_EQ(handler.GetProfile(1), nullptr);
    // One error comes from the refused -3, which leaves the single profile in place, the other
    // from asking for index 1 when only index 0 exists.
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
    handler.Exit();
    EXPECT_EQ(handler.GetNumberOfProfiles(), 0);
}

// ---- Animatable -------------------------------------------------------------------------------

// A model of the rig fixture with the animations walk (2 s) and run (1 s),
// and misfit, which fits another model.
class AnimatableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AssetManager::Instance().Init();
        disc.Put("Data/Common/Models/hero.gr2", AnimationFixtures::RigModel());
        disc.Put("Data/Common/Anims/walk.gr2", AnimationFixtures::RigWalk());
        AnimationFile::Content runContent = AnimationFixtures::RigWalk();
        runContent.animations[0].name = "run";
        runContent.animations[0].duration = 1.0f;
        disc.Put("Data/Common/Anims/run.gr2", runContent);
        AnimationFile::Content misfit = AnimationFixtures::RigWalk();
        // The track group no longer bears the rig's name, so the file loads but its animation
        // can't be bound to the model.
        misfit.animations[0].groups[0].name = "Other";
        disc.Put("Data/Common/Anims/misfit.gr2", misfit);
        // The disc's Data/Common folder is reached through the <CP> prefix.
        model = AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT);
        ASSERT_NE(model, nullptr);
        // Trackers are numbered in the order they are added: walk is 0 and run is 1.
        walk = animatable.AddAnimationTracker(model, String("<CP>/Anims/walk.gr2"));
        run = animatable.AddAnimationTracker(model, String("<CP>/Anims/run.gr2"));
    }
    void TearDown() override
    {
        // The model goes before the files it was made from are unloaded, and the asset manager
        // goes last.
        delete model;
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }

    AnimationDisc disc;
    GrannyModel* model = nullptr;
    Animatable animatable;
    // -1 is also what AddAnimationTracker returns on failure, so a failed setup is visible in the
    // index.
    int walk = -1;
    int run = -1;
};

TEST_F(AnimatableTest, TrackersAreFoundByTheFileNameWithoutFolderOrExtension)
{
    EXPECT_EQ(walk, 0);
    EXPECT_EQ(run, 1);
    EXPECT_STREQ(animatable.GetTracker(0)->GetName(), "walk");
    EXPECT_EQ(animatable.AddAnimationTracker(model, String("")), -1);
    // A second ask for the same file finds the model's tracker by name.
    EXPECT_EQ(animatable.AddAnimationTracker(model, String("<CP>/Anims/WALK.gr2")), 2);
    // The repeated request got an index of its own, but both slots share one tracker, and the
    // upper case of WALK made no difference.
    EXPECT_EQ(animatable.GetTracker(2), animatable.GetTracker(0));
    ScopedReportCapture reports;
    EXPECT_EQ(animatable.AddAnimationTracker(model, String("jump.gr2")), -1);
    EXPECT_TRUE(reports.Contains("Can't load animation from file 'jump.gr2'"));
}

TEST_F(AnimatableTest, TheFirstPlayHasFullWeightAtOnceAndTheSecondCrossFades)
{
    // With a fade of one second, an update of 0.5 s is half of the cross-fade.
    animatable.fadeTime = 1.0f;
    ASSERT_TRUE(animatable.PlayAnimation(0, 1.0f, 2, 0.0f));
    AnimationTracker* first = animatable.GetTracker(0);
    EXPECT_EQ(first->GetWeight(), 1.0f);
    EXPECT_FALSE(animatable.IsFadeInProgress());

    ASSERT_TRUE(animatable.PlayAnimation(1, 1.0f, 1, 0.0f));
    AnimationTracker* second = animatable.GetTracker(1);
    EXPECT_TRUE(animatable.IsFadeInProgress());
    EXPECT_EQ(animatable.GetPrimaryTracker(), 1);
    animatable.UpdateAnimatable(0.5f);
    // The new tracker gains what the old one loses: 0.5 each now, 1 and stopped after the next
    // half second.
    EXPECT_FLOAT_EQ(second->GetWeight(), 0.5f);
    EXPECT_FLOAT_EQ(first->GetWeight(), 0.5f);
    animatable.UpdateAnimatable(0.5f);
    EXPECT_EQ(second->GetWeight(), 1.0f);
    EXPECT_FALSE(first->IsActive()); // faded out and stopped
    animatable.UpdateAnimatable(0.1f);
    EXPECT_FALSE(animatable.IsFadeInProgress());
}

TEST_F(AnimatableTest, ATrackerThatCannotTakeControlIsDropped)
{
    ScopedReportCapture reports;
    const int misfit = animatable.AddAnimationTracker(model, String("<CP>/Anims/misfit.gr2"));
    // Adding succeeds, since the mismatch only shows when the tracker is played. That is when its
    // slot becomes null.
    ASSERT_EQ(misfit, 2);
    EXPECT_FALSE(animatable.PlayAnimation(misfit, 1.0f, 1, 0.0f));
    EXPECT_EQ(animatable.GetTracker(misfit), nullptr);
    EXPECT_TRUE(reports.Contains("Perhaps animation 'misfit' doesn't fit model?"));
    // Index 7 was never handed out; playing it just fails.
    EXPECT_FALSE(animatable.PlayAnimation(7, 1.0f, 1, 0.0f));
}

TEST_F(AnimatableTest, ResumingBackwardsStartsAtTheEndAndPauseStops)
{
    ASSERT_TRUE(animatable.ResumeAnimation(0, -1.0f, 1, 0.0f));
    AnimationTracker* tracker = animatable.GetTracker(0);
    // A negative speed starts at the clip's length, which is 2 s for the walk.
    EXPECT_EQ(tracker->GetLocalClock(), 2.0f);
    EXPECT_TRUE(animatable.PauseAnimation(0));
    EXPECT_FALSE(tracker->IsActive());
    EXPECT_EQ(tracker->GetSpeed(), 0.0f);
}

TEST_F(AnimatableTest, FinishedIsTrueForAMissingTracker)
{
    EXPECT_TRUE(animatable.IsFinished(5));
    ASSERT_TRUE(animatable.PlayAnimation(0, 1.0f, 1, 0.0f));
    EXPECT_FALSE(animatable.IsFinished(0));
    // The clock is advanced by the model, not by UpdateAnimatable: 1.5 s is short of the end and
    // another 0.5 s reaches it.
    model->Update(1.5f);
    EXPECT_FALSE(animatable.IsFinished(0));
    model->Update(0.5f); // the walk's 2 s have played
    EXPECT_TRUE(animatable.IsFinished(0));
}

TEST_F(AnimatableTest, SaveDataRestartsThePrimaryTrackerAlone)
{
    // Tracker 0 is started first, so loading has something to stop.
    ASSERT_TRUE(animatable.PlayAnimation(0, 2.0f, 1, 0.5f));
    StringFile file("[Animatable] \"Door\"\n{\n\"primaryTracker\" 1\n\"fadeTime\" 0.5\n\"loopCount\" 3\n}\n");
    AsciiSerializer reader(&file, false);
    animatable.SerializeSaveData(&reader, "Door");
    AnimationTracker* primary = animatable.GetTracker(1);
    EXPECT_TRUE(primary->IsActive());
    EXPECT_EQ(primary->GetLoopCount(), 3);
    // The loaded fade time of 0.5 doesn't apply to the restart: the primary tracker has full
    // weight at once and starts at clock 0.
    EXPECT_EQ(primary->GetWeight(), 1.0f);
    EXPECT_EQ(primary->GetLocalClock(), 0.0f);
    EXPECT_FALSE(animatable.GetTracker(0)->IsActive());
    EXPECT_FALSE(animatable.IsFadeInProgress());
}

} // namespace
