/*
 * Drives the ambience player's two slots through starts, timed and manual crossfades, volume
 * fades, stops and save data, and checks both the slot's own fields and what the sound engine
 * still holds. Time passes only through the fixture's Frame, which runs the music part first and
 * then the ambience update, 0.1 s at a time by default, so ten frames make one second. Because of
 * that order, a release made in the update is looked for in the engine one frame later. The player
 * is a single shared instance, which the fixture resets before and after each test.
 */
#include "Game/Sound/AmbiencePlayer.h"

#include "Game/Player/Player.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Sound/SoundEvent.h"
#include "tests/Game/Sound/AmbienceFixture.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SoundTest
{
namespace
{

// The slot constants name the entries of ambienceSlots: SLOT_0 goes with index 0 and SLOT_1 with
// index 1 throughout these tests.
constexpr auto SLOT_0 = AmbiencePlayer::AMBIENCE_SLOT_0;
constexpr auto SLOT_1 = AmbiencePlayer::AMBIENCE_SLOT_1;
// This path and the next differ in their folder but end in the same short name, "wind", which the
// first test depends on. DRONE ends differently and so counts as another ambience.
const char* const CAVE_WIND = "ZAV_01/ambience/cave/wind";
const char* const OUTSIDE_WIND = "ZAV_01/ambience/outside/wind";
const char* const DRONE = "ZAV_01/ambience/outside/drone";

using AmbiencePlayerTest = AmbienceEngineTest;

// With nothing to fade from, the 2 s are ignored: the event goes straight into the slot and is at
// full volume after two frames, where a fade would have reached only about 0.1.
TEST_F(AmbiencePlayerTest, TheFirstAmbienceOfAnEmptySlotPlaysAtOnceAndTheSameShortNameChangesNothing)
{
    EXPECT_TRUE(ambience.IsFree(SLOT_0));
    EXPECT_TRUE(ambience.SetAndCrossfadeAmbience(SLOT_0, CAVE_WIND, 2.0f, false));
    SoundEvent* playing = ambience.ambienceSlots[0].event;
    ASSERT_NE(playing, nullptr);
    EXPECT_FALSE(ambience.ambienceSlots[0].crossFadeInProgress);
    Frame();
    Frame();
    EXPECT_EQ(Live(CAVE_WIND), 1);
    EXPECT_NEAR(playing->volume, 1.0f, 1e-6f);

    // The call returns true although nothing is started. Comparing the event pointer shows that
    // the old one goes on playing and was not replaced by an equal one.
    EXPECT_TRUE(ambience.SetAndCrossfadeAmbience(SLOT_0, OUTSIDE_WIND, 2.0f, false));
    EXPECT_EQ(ambience.ambienceSlots[0].event, playing);
    EXPECT_EQ(ambience.ambienceSlots[0].nextEvent, nullptr);
    EXPECT_FALSE(ambience.ambienceSlots[0].crossFadeInProgress);
    EXPECT_TRUE(ambience.SetAndCrossfadeAmbience(SLOT_0, CAVE_WIND_ID, 2.0f, false));
    EXPECT_EQ(ambience.ambienceSlots[0].nextEvent, nullptr);
}

TEST_F(AmbiencePlayerTest, ACrossfadeToNoneReleasesTheOldEventWhenTheCrossfaderReachesOne)
{
    ambience.SetAndCrossfadeAmbience(SLOT_0, DRONE, 0.0f, false);
    Frame();
    ASSERT_TRUE(ambience.SetAndCrossfadeAmbience(SLOT_0, "none", 3.0f, false));
    EXPECT_EQ(ambience.ambienceSlots[0].nextEvent, nullptr);
    // 15 frames are 1.5 s of the 3 s fade, so the old event is at 1 - 0.5 = 0.5 and still holds
    // the slot.
    Frames(15);
    EXPECT_NEAR(ambience.ambienceSlots[0].event->volume, 0.5f, 1e-4f);
    EXPECT_FALSE(ambience.IsFree(SLOT_0));
    // Makes 31 frames in all, or 3.1 s. The one frame beyond the 3 s keeps a rounding error in the
    // summed steps from deciding the result.
    Frames(16);
    EXPECT_TRUE(ambience.IsFree(SLOT_0));
    EXPECT_FALSE(ambience.ambienceSlots[0].crossFadeInProgress);
    Frame();
    EXPECT_EQ(Live(DRONE), 0);
}

// A request for none on an empty slot must leave no crossfade behind. If one kept running, it
// would end later and take away whatever ambience had been started in the meantime.
TEST_F(AmbiencePlayerTest, NoneOnAnEmptySlotDoesNothingSoALaterAmbienceStays)
{
    struct Case
    {
        std::string what;
        std::function<bool()> none;
    };
    // Goes through each way of saying none. The cast on nullptr and the typed null variable in the
    // last case pick the overload, since a bare nullptr would fit more than one pointer parameter.
    const Case cases[] = {
        {"none", [&] { return ambience.SetAndCrossfadeAmbience(SLOT_1, "none", 2.0f, false); }},
        {"empty", [&] { return ambience.SetAndCrossfadeAmbience(SLOT_1, "", 2.0f, false); }},
        {"(null)", [&] { return ambience.SetAndCrossfadeAmbience(SLOT_1, static_cast<const char*>(nullptr), 2.0f, false); }},
        {"id -1", [&] { return ambience.SetAndCrossfadeAmbience(SLOT_1, -1, 2.0f, false); }},
        {"null event",
         [&]
         {
             SoundEvent* event = nullptr;
             return ambience.SetAndCrossfadeAmbience(SLOT_1, event, 2.0f, false);
         }},
    };
    for (const Case& c : cases)
    {
        const std::string& what = c.what;
        EXPECT_TRUE(c.none()) << what;
        EXPECT_TRUE(ambience.IsFree(SLOT_1)) << what;
        EXPECT_FALSE(ambience.ambienceSlots[1].crossFadeInProgress) << what;
        Frames(5);
        EXPECT_TRUE(ambience.SetAndCrossfadeAmbience(SLOT_1, DRONE, 2.0f, false)) << what;
        SoundEvent* drone = ambience.ambienceSlots[1].event;
        ASSERT_NE(drone, nullptr) << what;
        // 25 frames are 2.5 s, longer than the 2 s given with the request for none, so a crossfade
        // left over from it would have ended by now and released the drone.
        Frames(25);
        ASSERT_EQ(ambience.ambienceSlots[1].event, drone) << what;
        EXPECT_EQ(Live(DRONE), 1) << what;
        EXPECT_NEAR(drone->volume, 1.0f, 1e-5f) << what;
        // Empties the slot so that the next case starts from the same state; the frame after it
        // lets the release reach the engine before the count.
        ambience.OnLevelExit();
        Frame();
        EXPECT_EQ(Live(DRONE), 0) << what;
    }
}

TEST_F(AmbiencePlayerTest, AManualCrossfadeBlendsBySetValueUntilItIsLeft)
{
    ambience.SetAndCrossfadeAmbience(SLOT_1, DRONE, 0.0f, false);
    ambience.SetVolume(SLOT_1, 0.8f, 0.0f);
    ASSERT_TRUE(ambience.SetAndCrossfadeAmbience(SLOT_1, CAVE_WIND, 0.0f, true));
    EXPECT_FALSE(ambience.LeaveManualCrossFade(SLOT_0, 1.0f, 1.0f)); // not manual there
    EXPECT_FALSE(ambience.SetManualCrossFadeValue(SLOT_0, 0.3f));
    ASSERT_TRUE(ambience.SetManualCrossFadeValue(SLOT_1, 0.3f));
    Frames(30); // manual: nothing finishes by itself
    // A reference, not a copy, so the checks further down see the slot as later frames change it.
    const AmbiencePlayer::SlotSettings& slot = ambience.ambienceSlots[1];
    ASSERT_NE(slot.event, nullptr);
    ASSERT_NE(slot.nextEvent, nullptr);
    EXPECT_NEAR(slot.event->volume, 0.8f * 0.7f, 1e-5f);
    EXPECT_NEAR(slot.nextEvent->volume, 0.8f * 0.3f, 1e-5f);
    // One more frame carries the volume from the event to the engine's instance, which is then
    // checked as well.
    Frame();
    const auto all = SoundKitHost::Instances();
    const SoundKitInstance* wind = SoundKitHost::FindInstance(all, slot.nextEvent->GetInstance());
    ASSERT_NE(wind, nullptr);
    EXPECT_NEAR(wind->volume, 0.8f * 0.3f, 1e-5f);

    // Takes the value to end at and the seconds to get there. From here on the crossfade runs by
    // itself, and setting a value by hand is refused.
    ASSERT_TRUE(ambience.LeaveManualCrossFade(SLOT_1, 1.0f, 2.0f));
    EXPECT_FALSE(ambience.SetManualCrossFadeValue(SLOT_1, 0.5f));
    Frames(10);
    EXPECT_NE(slot.nextEvent, nullptr);
    // 10 frames were 1 s of the 2 s, with both events still there. These 12 bring it to 2.2 s,
    // when the new event has moved from nextEvent to event and the drone is let go.
    Frames(12);
    EXPECT_EQ(slot.nextEvent, nullptr);
    ASSERT_NE(slot.event, nullptr);
    EXPECT_EQ(slot.event->GetSystemID(), CAVE_WIND_ID);
    Frame();
    EXPECT_EQ(Live(DRONE), 0);
}

TEST_F(AmbiencePlayerTest, AVolumeFadeRightAfterTheDefaultsActsAtTheNextUpdateAndLaterOnesBlend)
{
    ambience.SetAndCrossfadeAmbience(SLOT_0, DRONE, 0.0f, false);
    // A fade over 0.5 s is asked for, yet the first frame already gives the full 0.4, because the
    // slot has not been updated since its defaults were set.
    ambience.SetVolume(SLOT_0, 0.4f, 0.5f);
    Frame();
    EXPECT_NEAR(ambience.ambienceSlots[0].event->volume, 0.4f, 1e-5f);
    Frame();
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].volume, 0.4f);
    ambience.SetVolume(SLOT_0, 1.0f, 1.0f);
    // This time the fade blends: half of the 1 s has passed, so the volume is 0.4 + 0.6 * 0.5 =
    // 0.7. Six more frames take it just past the end.
    Frames(5);
    EXPECT_NEAR(ambience.ambienceSlots[0].event->volume, 0.7f, 1e-4f);
    Frames(6);
    EXPECT_NEAR(ambience.ambienceSlots[0].event->volume, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].volume, 1.0f);
}

TEST_F(AmbiencePlayerTest, TheDistanceFromListenerToPlayerScalesTheAmbience)
{
    std::unique_ptr<Player> player(Player::CreatePlayer());
    ambience.SetAndCrossfadeAmbience(SLOT_0, DRONE, 0.0f, false);
    struct Case
    {
        float distance, factor;
    };
    // The expected factors fit 1 - distance / 80 and stay at 0.5 from a distance of 40 on: 20
    // gives 0.75, and 60 still gives 0.5. The distances jump up and down, and each must take full
    // effect within one frame.
    for (const Case c : {Case{40.0f, 0.5f}, Case{60.0f, 0.5f}, Case{0.0f, 1.0f}, Case{20.0f, 0.75f}})
    {
        player->position = Vector3(0.0f, 0.0f, 5.0f);
        engine.SetListenerPosition(Vector3(0.0f, 0.0f, 5.0f + c.distance));
        Frame();
        EXPECT_NEAR(ambience.distanceVolumeFactor, c.factor, 1e-5f) << c.distance;
        EXPECT_NEAR(ambience.ambienceSlots[0].event->volume, c.factor, 1e-5f) << c.distance;
        EXPECT_NEAR(ambience.ambienceSlots[0].currentVolume, c.factor, 1e-5f) << c.distance;
    }
    player.reset();
    Frame();
    EXPECT_FLOAT_EQ(ambience.distanceVolumeFactor, 1.0f); // no player: at the listener
}

// The return value tells whether the slot is free when the call comes back: true for an empty slot
// or a stop in no time, false while a fade has yet to run.
TEST_F(AmbiencePlayerTest, StoppingOverATimeSilencesTheSlotAndKeepsTheEvent)
{
    EXPECT_TRUE(ambience.StopAmbience(SLOT_0, 2.0f)); // empty slot
    ambience.SetAndCrossfadeAmbience(SLOT_0, DRONE, 0.0f, false);
    Frame();
    EXPECT_FALSE(ambience.StopAmbience(SLOT_0, 2.0f));
    Frames(10);
    EXPECT_NEAR(ambience.ambienceSlots[0].event->volume, 0.5f, 1e-4f);
    // 21 frames are 2.1 s, past the end of the fade. The event is silent but still held, so the
    // slot is not free until a stop without a time releases it.
    Frames(11);
    ASSERT_FALSE(ambience.IsFree(SLOT_0));
    EXPECT_NEAR(ambience.ambienceSlots[0].event->volume, 0.0f, 1e-5f);
    EXPECT_TRUE(ambience.StopAmbience(SLOT_0, 0.0f));
    EXPECT_TRUE(ambience.IsFree(SLOT_0));
    Frame();
    EXPECT_EQ(Live(DRONE), 0);
}

TEST_F(AmbiencePlayerTest, TheNegativePlaceStreamStartsWithItsFaderAndGoesToTheEngineWhenItIsBackAtZero)
{
    const char* stream = AmbiencePlayer::NEGATIVE_PLACE_STREAM;
    Frame();
    EXPECT_EQ(ambience.negativePlaceEvent, nullptr);
    ambience.negativePlaceVolumeFader.FadeTo(1.0f, 1.0f);
    ambience.combatNegativePlaceFactor.SetFade(0.5f);
    // The event is created in the first update after the fader starts to move, and it begins at
    // volume 0.
    Frame();
    ASSERT_NE(ambience.negativePlaceEvent, nullptr);
    EXPECT_FLOAT_EQ(ambience.negativePlaceEvent->volume, 0.0f);
    // Five frames have now run, so the fader stands at 0.5; times the combat factor of 0.5 that
    // gives 0.25.
    Frames(4);
    EXPECT_NEAR(ambience.negativePlaceEvent->volume, 0.5f * 0.5f, 1e-4f);
    EXPECT_EQ(Live(stream), 1);
    ambience.negativePlaceVolumeFader.FadeTo(0.0f, 0.5f);
    // After 0.5 s the fader is back at zero. The player drops its pointer and the event passes to
    // the engine's unmanaged list, where it goes on fading without the player.
    Frames(5);
    EXPECT_EQ(ambience.negativePlaceEvent, nullptr);
    EXPECT_EQ(engine.unmanagedEvents.size(), 1u);
    int frames = 0; // until the engine lets it go
    // The limit of 30 frames keeps the test from hanging if the engine never lets the event go.
    // Leaving before 10 frames would mean the sound was cut off instead of faded.
    for (; frames < 30 && !engine.unmanagedEvents.empty(); ++frames)
        Frame();
    EXPECT_GE(frames, 10) << "it fades out over 1 s";
    EXPECT_TRUE(engine.unmanagedEvents.empty());
    Frame();
    EXPECT_EQ(Sounding(stream), 0);
}

TEST_F(AmbiencePlayerTest, SaveDataRoundTripsAndRecreatesTheSlotEvents)
{
    RecordingSerializer keys;
    ambience.SerializeSaveData(&keys, "Ambience Player");
    // Six factors and twelve values for each of the two slots, with two further calls, make 32.
    // The spot checks fix the order too: eventId0 is at 7, slot 1 begins twelve later at 19, and
    // its last key is at 30.
    ASSERT_EQ(keys.calls.size(), 2u + 6u + 2u * 12u);
    EXPECT_EQ(keys.calls[7], "key eventId0");
    EXPECT_EQ(keys.calls[14], "key crossFadeRequested0");
    EXPECT_EQ(keys.calls[30], "key manualCrossFadeInProgress1");

    ambience.SetAndCrossfadeAmbience(SLOT_0, DRONE, 0.0f, false);
    ambience.SetAndCrossfadeAmbience(SLOT_1, DRONE, 0.0f, false);
    ambience.SetAndCrossfadeAmbience(SLOT_1, CAVE_WIND, 0.0f, true);
    ambience.SetManualCrossFadeValue(SLOT_1, 0.25f);
    ambience.SetVolume(SLOT_0, 0.6f, 0.0f);
    ambience.windVolumeFactor.SetFade(0.5f);
    Frame();
    const std::string saved = WriteSaveData(ambience, "Ambience Player");
    ambience.redeemedVolumeFactor.SetFade(0.3f); // not saved: back to 1

    ambience.OnLevelExit();
    // Leaving the level does not touch the wind factor, so it is set to 1 here; the 0.5 found
    // after the load can then only come from the save data.
    ambience.windVolumeFactor.SetFade(1.0f);
    ReadSaveData(ambience, "Ambience Player", saved);
    EXPECT_FLOAT_EQ(ambience.windVolumeFactor.GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(ambience.redeemedVolumeFactor.GetValue(), 1.0f);
    const AmbiencePlayer::SlotSettings& zero = ambience.ambienceSlots[0];
    const AmbiencePlayer::SlotSettings& one = ambience.ambienceSlots[1];
    ASSERT_NE(zero.event, nullptr);
    EXPECT_EQ(zero.event->GetSystemID(), DRONE_ID);
    EXPECT_FLOAT_EQ(zero.volume, 0.6f);
    ASSERT_NE(one.nextEvent, nullptr);
    EXPECT_EQ(one.nextEvent->GetSystemID(), CAVE_WIND_ID);
    EXPECT_TRUE(one.manualCrossFadeInProgress);
    EXPECT_FLOAT_EQ(one.crossFader.GetRequestedValue(), 0.25f);
    // The blend value is requested over 0.1 s, the length of one frame. The frame below therefore
    // reaches 0.25 before the data is written again and compared with the first text.
    EXPECT_NEAR(FadeSeconds(one.crossFader), 0.1f, 1e-5f);
    Frame();
    EXPECT_EQ(WriteSaveData(ambience, "Ambience Player"), saved);
}

TEST_F(AmbiencePlayerTest, ASwitchWithoutFadeStopsTheOldEventAndKeepsTheSameOne)
{
    ASSERT_TRUE(ambience.SetAmbience(SLOT_1, DRONE));
    SoundEvent* drone = ambience.ambienceSlots[1].event;
    ASSERT_NE(drone, nullptr);
    EXPECT_EQ(drone->GetSystemID(), DRONE_ID);
    EXPECT_TRUE(ambience.IsFree(SLOT_0)) << "the other slot is untouched";
    // Asking for the event that is already playing succeeds and keeps the same object, so the
    // sound does not start over.
    EXPECT_TRUE(ambience.SetAmbience(SLOT_1, DRONE));
    EXPECT_EQ(ambience.ambienceSlots[1].event, drone) << "the same event is not restarted";
    Frame();
    EXPECT_EQ(Live(DRONE), 1);
    ASSERT_TRUE(ambience.SetAmbience(SLOT_1, CAVE_WIND));
    ASSERT_NE(ambience.ambienceSlots[1].event, nullptr);
    EXPECT_EQ(ambience.ambienceSlots[1].event->GetSystemID(), CAVE_WIND_ID);
    EXPECT_EQ(ambience.ambienceSlots[1].nextEvent, nullptr);
    Frame();
    EXPECT_EQ(Live(DRONE), 0);
    EXPECT_EQ(Live(CAVE_WIND), 1);
    {
        ScopedReportCapture reports;
        // An unknown name returns false and is reported as an error, and the slot does not fall
        // back to the old ambience: the cave wind is stopped and the slot ends up free.
        EXPECT_FALSE(ambience.SetAmbience(SLOT_1, "ZAV_01/ambience/no_such"));
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "ZAV_01/ambience/no_such"));
    }
    EXPECT_TRUE(ambience.IsFree(SLOT_1));
    Frame();
    EXPECT_EQ(Live(CAVE_WIND), 0);
}

TEST_F(AmbiencePlayerTest, EachVolumeFactorScalesBothSlotsAndTheyMultiply)
{
    ambience.SetAndCrossfadeAmbience(SLOT_0, DRONE, 0.0f, false);
    ambience.SetAndCrossfadeAmbience(SLOT_1, CAVE_WIND, 0.0f, false);
    ambience.SetVolume(SLOT_1, 0.6f, 0.0f);
    // Pointers to members let one loop set each fader in turn. The names are streamed into the
    // checks to tell which factor failed.
    const struct
    {
        const char* what;
        Fader AmbiencePlayer::*factor;
        float value;
    } factors[] = {{"combat", &AmbiencePlayer::combatVolumeFactor, 0.8f},
                   {"wind", &AmbiencePlayer::windVolumeFactor, 0.5f},
                   {"cutscene", &AmbiencePlayer::cutsceneVolumeFactor, 0.9f},
                   {"redeemed", &AmbiencePlayer::redeemedVolumeFactor, 0.7f}};
    // Factors set earlier stay in force, so the expected volume shrinks step by step: 0.8, 0.4,
    // 0.36, 0.252. Slot 1 has its own volume of 0.6 on top, which makes 0.1512 at the end.
    float product = 1.0f;
    for (const auto& f : factors)
    {
        (ambience.*f.factor).SetFade(f.value);
        product *= f.value;
        Frame();
        EXPECT_NEAR(ambience.ambienceSlots[0].event->volume, product, 1e-5f) << f.what;
        EXPECT_NEAR(ambience.ambienceSlots[1].event->volume, 0.6f * product, 1e-5f) << f.what;
    }
    // Leaving the level gives the redeemed factor back; the others stay.
    ambience.OnLevelExit();
    EXPECT_FLOAT_EQ(ambience.redeemedVolumeFactor.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(ambience.windVolumeFactor.GetValue(), 0.5f);
    EXPECT_TRUE(ambience.IsFree(SLOT_0));
    EXPECT_TRUE(ambience.IsFree(SLOT_1));
}

TEST_F(AmbiencePlayerTest, NoneWhileAFadeFromSilenceRunsTakesTheFadeBackAndEndsTheManualBlend)
{
    // Asked for by hand, an ambience on an empty slot is not played at once: it waits in nextEvent
    // with event still null, and the blend value brings it up from silence.
    ASSERT_TRUE(ambience.SetAndCrossfadeAmbience(SLOT_1, DRONE_ID, 0.0f, true));
    const AmbiencePlayer::SlotSettings& slot = ambience.ambienceSlots[1];
    ASSERT_NE(slot.nextEvent, nullptr);
    EXPECT_EQ(slot.event, nullptr);
    EXPECT_TRUE(slot.manualCrossFadeInProgress);
    EXPECT_TRUE(slot.crossFadeInProgress);
    // There is no old event to fade out, so the 2 s do not matter: the incoming event is dropped
    // in the call itself and both crossfade flags are cleared.
    ASSERT_TRUE(ambience.SetAndCrossfadeAmbience(SLOT_1, -1, 2.0f, false));
    EXPECT_EQ(slot.nextEvent, nullptr);
    EXPECT_FALSE(slot.manualCrossFadeInProgress);
    EXPECT_FALSE(slot.crossFadeInProgress);
    EXPECT_FALSE(ambience.SetManualCrossFadeValue(SLOT_1, 0.5f));
    Frame();
    EXPECT_EQ(Live(DRONE), 0);
}

TEST_F(AmbiencePlayerTest, TheRunAccountNamesTheSlotOfEachChange)
{
    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    ambience.SetAndCrossfadeAmbience(SLOT_1, DRONE, 0.0f, false);
    ambience.SetAndCrossfadeAmbience(SLOT_1, CAVE_WIND, 0.0f, true);
    ambience.LeaveManualCrossFade(SLOT_1, 1.0f, 2.0f);
    ambience.SetVolume(SLOT_1, 0.4f, 1.5f);
    ambience.SetVolume(SLOT_0, 0.25f, 0.0f);
    account.Enable(false);
    std::vector<std::string> lines;
    // Keeps only entries that begin with the slot text, as rfind from position 0 can match nowhere
    // else. The strings are copied before the account is reset.
    for (const RunAccount::Event& event : account.GetEvents())
        if (event.what.rfind("ambience slot", 0) == 0)
            lines.push_back(event.what);
    account.Reset();
    // Five calls give four lines, since starting the drone on an empty slot adds none of this
    // kind. The crossfade line names the ambience by its short name.
    const std::vector<std::string> wanted = {"ambience slot 1 crossfade to wind by hand",
                                             "ambience slot 1 crossfade by hand ends at 1.00 over 2.00 s",
                                             "ambience slot 1 volume 0.40 over 1.50 s",
                                             "ambience slot 0 volume 0.25 over 0.00 s"};
    EXPECT_EQ(lines, wanted);
}

// Each saved value within a slot, and each factor, gets a number of its own, so two that were
// swapped between writing and reading would show.
TEST_F(AmbiencePlayerTest, EverySavedFactorAndSlotValueComesBackToItsOwnPlace)
{
    ambience.combatVolumeFactor.SetFade(0.7f);
    ambience.negativePlaceVolumeFader.SetFade(0.45f);
    ambience.combatNegativePlaceFactor.SetFade(0.35f);
    ambience.negativePlaceFactor.SetFade(0.55f);
    ambience.cutsceneVolumeFactor.SetFade(0.65f);
    ambience.windVolumeFactor.SetFade(0.85f);
    for (int i = 0; i < 2; ++i)
    {
        AmbiencePlayer::SlotSettings& slot = ambience.ambienceSlots[i];
        // Moves slot 1 by 0.01 against slot 0, for example a volume of 0.31 against 0.3, so that
        // values read into the wrong slot are noticed.
        const float k = 0.01f * static_cast<float>(i);
        slot.volume = 0.3f + k;
        slot.nextVolume = 0.4f + k;
        slot.pitch = 0.15f + k;
        slot.nextPitch = 0.25f + k;
        slot.currentVolume = 0.33f + k;
        slot.volumeFader.SetFade(0.12f + k);
        slot.pitchFader.SetFade(0.22f + k);
    }
    // Written without a frame in between, because an update works out currentVolume afresh and
    // would replace the number set by hand.
    const std::string saved = WriteSaveData(ambience, "Ambience Player");
    ambience.Init();
    ambience.negativePlaceVolumeFader.SetFade(0.0f);
    ambience.negativePlaceFactor.SetFade(1.0f);
    ASSERT_TRUE(ambience.SetAmbience(SLOT_0, DRONE)); // playing when the save is loaded
    ASSERT_TRUE(ambience.SetAmbience(SLOT_1, CAVE_WIND));
    // Slot 1 now holds two events, the cave wind and the incoming drone. The load has to release
    // both, as well as the drone in slot 0, and not merely overwrite the pointers.
    ambience.SetAndCrossfadeAmbience(SLOT_1, DRONE, 0.0f, true); // and a crossfade under way
    ASSERT_NE(ambience.ambienceSlots[1].nextEvent, nullptr);
    ReadSaveData(ambience, "Ambience Player", saved);
    EXPECT_FLOAT_EQ(ambience.combatVolumeFactor.GetValue(), 0.7f);
    EXPECT_FLOAT_EQ(ambience.negativePlaceVolumeFader.GetValue(), 0.45f);
    EXPECT_FLOAT_EQ(ambience.combatNegativePlaceFactor.GetValue(), 0.35f);
    EXPECT_FLOAT_EQ(ambience.negativePlaceFactor.GetValue(), 0.55f);
    EXPECT_FLOAT_EQ(ambience.cutsceneVolumeFactor.GetValue(), 0.65f);
    EXPECT_FLOAT_EQ(ambience.windVolumeFactor.GetValue(), 0.85f);
    for (int i = 0; i < 2; ++i)
    {
        const AmbiencePlayer::SlotSettings& slot = ambience.ambienceSlots[i];
        const float k = 0.01f * static_cast<float>(i);
        EXPECT_FLOAT_EQ(slot.volume, 0.3f + k) << i;
        EXPECT_FLOAT_EQ(slot.nextVolume, 0.4f + k) << i;
        EXPECT_FLOAT_EQ(slot.pitch, 0.15f + k) << i;
        EXPECT_FLOAT_EQ(slot.nextPitch, 0.25f + k) << i;
        EXPECT_FLOAT_EQ(slot.currentVolume, 0.33f + k) << i;
        EXPECT_FLOAT_EQ(slot.volumeFader.GetValue(), 0.12f + k) << i;
        EXPECT_FLOAT_EQ(slot.pitchFader.GetValue(), 0.22f + k) << i;
        // The data was saved with both slots empty, so the load must leave them empty, whatever
        // was playing before.
        EXPECT_EQ(slot.event, nullptr) << i;
    }
    // The load brought this fader back at 0.45; it is set to zero so that the frame below does not
    // start the negative place stream.
    ambience.negativePlaceVolumeFader.SetFade(0.0f);
    Frame();
    for (const char* before : {DRONE, CAVE_WIND})
        EXPECT_EQ(Live(before), 0) << before << ": the ambience playing before the load is let go";
}

} // namespace
} // namespace SoundTest
