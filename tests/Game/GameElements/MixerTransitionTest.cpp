// The sound-mix zones: the box blends blue into red by the walker's place
// (main value, outer band, inner area, side switches, sound groups), the
// sphere by the distance from its centre; data that would divide by zero is
// mended and reported.
#include "Game/GameElements/MixerTransitionBox.h"
#include "Game/GameElements/MixerTransitionSphere.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Sound/SoundGroup.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/Sound/AmbienceFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SoundTest
{
namespace
{

// Puts the sound-mix zones through their work by moving a walker by hand, then reads the outcome
// from the zones, the ambience and music players and the engine. The first fixture builds a zone
// around the origin; a step moves the walker, updates the zone and then runs a frame, and a walk
// chains such steps. Players and engine are shared by the cases of one test, so the table-driven
// sound tests clear or preset them for each case. Later tests write zones to text, alter single
// keys and read the text into fresh zones. The last fixture uses a real player in place of the
// walker, because the box saves its course only while the player is inside.
constexpr auto MIX_SLOT_0 = AmbiencePlayer::AMBIENCE_SLOT_0;
constexpr auto MIX_SLOT_1 = AmbiencePlayer::AMBIENCE_SLOT_1;
const char* const MIX_CAVE = "ZAV_01/ambience/cave";
const char* const MIX_OUTSIDE = "ZAV_01/ambience/outside";
const char* const MIX_DRONE = "ZAV_01/ambience/outside/drone";
const char* const MIX_CAVE_WIND = "ZAV_01/ambience/cave/wind";

// Holds at most one box and one sphere at a time. Calling a Make method again replaces the zone
// with a fresh one, so no course or flag carries over from the case before, while the walker stays
// the same object throughout.
class MixerTest : public AmbienceEngineTest
{
protected:
    void TearDown() override
    {
        // The zones are destroyed before the base fixture tears down, while everything it set up
        // still stands. The area is put back as well, since a test can end with the engine on
        // interior or exterior.
        box.reset();
        sphere.reset();
        engine.SetArea(AREA_BOTH);
        AmbienceEngineTest::TearDown();
    }

    // A box of half sizes (2, 2, 10) at the origin, blue at z = -10, red at
    // z = +10, every sound "do not touch", watching the walker.
    MixerTransitionBox& MakeBox(float bandBlue = 0.01f, float bandRed = 0.01f, float bandSides = 0.01f)
    {
        // Bands are given as shares of the whole side, not of the half size: 0.01 of the length 20
        // is 0.2 units, so the default blue band lies between z = -10 and z = -9.8. A test that
        // needs to stop inside a band passes a wider one or places the walker very near the face.
        box = std::make_unique<MixerTransitionBox>();
        box->SetName("Mix");
        box->SetScale(Vector3(2, 2, 10));
        box->additionalToBlue = bandBlue;
        box->additionalToRed = bandRed;
        box->additionalToLeft = box->additionalToRight = bandSides;
        // Every sound starts as "do not touch" and the area type as 0, which leaves the level area
        // alone. Whatever changes in the players or the engine during a test therefore comes from
        // the one or two settings that test filled in itself.
        for (MixerTransitionBox::AudioSetting& side : box->audioSettings)
        {
            side.musicId = side.stingerId = side.ambienceId = MixerTransitionBox::ID_DO_NOT_TOUCH;
            side.areaType = 0;
        }
        // Volumes stay out of play until a test turns their switch on, so the crossfade tests are
        // not disturbed by the volume blend.
        box->useMusicVolumeSetting = box->useAmbienceVolumeSetting = false;
        // The walker stands two units outside the blue face before it is registered, so the box
        // first meets it outside and a walk towards +z counts as an entry from blue.
        walker.SetPosition(Vector3(0, 0, -12));
        box->RegisterNotify(box.get(), &walker);
        return *box;
    }
    MixerTransitionSphere& MakeSphere()
    {
        sphere = std::make_unique<MixerTransitionSphere>();
        sphere->SetName("Hut");
        // Only x of the scale matters here: it is the outer radius, 6. With the inner radius 2 the
        // ring is 4 units wide, and the walker starts at 9, well outside it.
        sphere->SetScale(Vector3(6, 0, 0));
        sphere->innerRadius = 2.0f;
        walker.SetPosition(Vector3(9, 0, 0));
        sphere->RegisterNotify(sphere.get(), &walker);
        return *sphere;
    }
    // The order matters: position first, then the zone's update, then the frame, so that what the
    // zone asks for is carried out by the engine within the same step. Tests that must look
    // between the zone's update and the engine's call Update themselves.
    void Step(const Vector3& at)
    {
        walker.SetPosition(at);
        if (box)
            box->Update(0.1f);
        if (sphere)
            sphere->Update(0.1f);
        Frame();
    }
    // Along z from one z to another in steps of 1, at x.
    void Walk(float fromZ, float toZ, float x = 0.0f)
    {
        const float step = toZ > fromZ ? 1.0f : -1.0f;
        // Both ends are visited, and because whole steps add up exactly in floating point the last
        // one lands on toZ itself. The direction follows from the ends; with equal ends the loop
        // runs once.
        for (float z = fromZ; step > 0 ? z <= toZ : z >= toZ; z += step)
            Step(Vector3(x, 0, z));
    }
    static SoundGroup* Group(const char* path) { return SoundEngine::Instance().GetSoundGroup(path); }

    // Declared ahead of the zones, so it is destroyed after them: members go in reverse order, and
    // both zones hold on to the walker they watch.
    TriggerTest::Walker walker{"Walker"};
    std::unique_ptr<MixerTransitionBox> box;
    std::unique_ptr<MixerTransitionSphere> sphere;
};

TEST_F(MixerTest, TheFactoryMakesBothZonesWithTheirOnlyVolume)
{
    for (const char* name : {"MixerTransitionBox", "MixerTransitionSphere"})
    {
        // The created element is owned here at once, so a failing assertion later in the pass does
        // not leak it. The cast to the common trigger base then lets one loop check both classes.
        std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create(name, true));
        auto* zone = dynamic_cast<TriggerShape*>(made.get());
        ASSERT_NE(zone, nullptr) << name;
        EXPECT_STREQ(zone->GetClassName(), name);
        EXPECT_EQ(zone->GetType(), std::string(name) == "MixerTransitionBox" ? TriggerShape::TYPE_BOX
                                                                             : TriggerShape::TYPE_SPHERE);
    }
}

// The value rises in two straight pieces that meet at 0.5 on the chosen middle. With the middle at
// 0.25, a place 0.125 along gives 0.5 * 0.125 / 0.25 = 0.25, and 0.625 along gives 0.5 + 0.5 *
// 0.375 / 0.75 = 0.75.
TEST_F(MixerTest, TheMainValueIsHalfWayWhereTheDesignerPutTheMiddle)
{
    const struct
    {
        float middle;
        float crossZ;
        float main;
    } cases[] = {
        {0.5f, 0.3f, 0.3f},   {0.5f, 0.8f, 0.8f},  {0.25f, 0.25f, 0.5f},
        {0.25f, 0.125f, 0.25f}, {0.25f, 0.625f, 0.75f},
    };
    // Zero bands let the main value run over the full length, so the expected numbers depend on
    // the middle alone.
    MixerTransitionBox& mix = MakeBox(0.0f, 0.0f, 0.0f);
    for (const auto& c : cases)
    {
        mix.percentageToMiddle = c.middle;
        // Turns the share of the length back into a world z, from -10 at share 0 to +10 at share
        // 1. The fixed x of 1 must give 0.5 + 1 / 4 = 0.75 in each case, whatever the middle is.
        mix.CalculateCrossValue(Vector3(1, 0, -10.0f + 20.0f * c.crossZ));
        EXPECT_NEAR(mix.crossZValue, c.crossZ, 1e-5f);
        EXPECT_NEAR(mix.crossXValue, 0.75f, 1e-5f);
        EXPECT_NEAR(mix.crossMainValue, c.main, 1e-5f) << "middle " << c.middle << " at " << c.crossZ;
    }
    // Turned a quarter about Y, the box's z runs along world x.
    mix.SetRotation(Quaternion(Vector3::Y_AXIS, Math::PI / 2.0f));
    mix.percentageToMiddle = 0.5f;
    // World x = 5 is half way from the centre to the red face of the turned box, hence 0.5 + 5 /
    // 20 = 0.75. Were the rotation ignored, z would still be 0 and the value 0.5.
    mix.CalculateCrossValue(Vector3(5, 0, 0));
    EXPECT_NEAR(mix.crossZValue, 0.75f, 1e-5f);
    // A flat axis reads its middle instead of dividing by zero.
    mix.SetRotation(Quaternion::IDENTITY);
    mix.SetScale(Vector3(0, 2, 10));
    mix.CalculateCrossValue(Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(mix.crossXValue, 0.5f);
}

// With bands of their own width at each face the main value runs from the
// blue band's inner edge to the red band's (not clamped beyond them), and
// the outer-band value rises from each face over that face's own width.
TEST_F(MixerTest, EachFacesBandHasItsOwnWidthInTheMainAndOuterBandValues)
{
    MixerTransitionBox& mix = MakeBox(0.1f, 0.3f, 0.2f);
    // MakeBox gives both sides one width, so the right band is widened afterwards. Four different
    // widths, 0.1, 0.3, 0.2 and 0.4, make a mix-up of two faces show in the numbers.
    mix.additionalToRight = 0.4f;
    // The main value is (crossZ - 0.1) / 0.6, the 0.6 being what the two end bands leave. At z =
    // 7, crossZ is 0.85, which gives 0.75 / 0.6 and so more than 1; the red face is 0.15 away,
    // which gives 0.15 / 0.3 = 0.5 for the band. In a corner the two band values combine as the
    // root of their squares' sum: at (-1.8, -9) they are 0.25 and 0.5.
    const struct
    {
        float x, z; // crossX = 0.5 + x / 4, crossZ = 0.5 + z / 20
        float main;
        float band;
    } cases[] = {
        {0.0f, 0.0f, 0.4f / 0.6f, 1.0f},                 // inner: the stored value stays
        {0.0f, -9.0f, -0.05f / 0.6f, 0.05f / 0.1f},      // blue band
        {0.0f, 7.0f, 0.75f / 0.6f, 0.15f / 0.3f},        // red band
        {-1.6f, 0.0f, 0.4f / 0.6f, 0.1f / 0.2f},         // left band
        {1.2f, 0.0f, 0.4f / 0.6f, 0.2f / 0.4f},          // right band
        {-1.6f, -9.0f, -0.05f / 0.6f, std::sqrt(0.5f)}, // left and blue corner
        {-1.8f, -9.0f, -0.05f / 0.6f, std::sqrt(0.25f * 0.25f + 0.5f * 0.5f)},   // left and blue, unequal
        {1.2f, 8.0f, 0.8f / 0.6f, std::sqrt(0.5f * 0.5f + 1.0f / 9.0f)},        // right and red corner
    };
    for (const auto& c : cases)
    {
        // A mark that none of the band rows can produce. In the inner area the method returns 1
        // but must leave this stored value alone, so 0.3 is expected there and the fresh band
        // value elsewhere.
        mix.crossAdditionalValue = 0.3f;
        mix.CalculateCrossValue(Vector3(c.x, 0, c.z));
        EXPECT_NEAR(mix.crossMainValue, c.main, 1e-4f) << c.x << " " << c.z;
        const float band = mix.CalculateAdditionalValue();
        EXPECT_NEAR(band, c.band, 1e-4f) << c.x << " " << c.z;
        EXPECT_NEAR(mix.crossAdditionalValue, c.band == 1.0f ? 0.3f : c.band, 1e-4f) << c.x << " " << c.z;
    }
}

TEST_F(MixerTest, CrossingTheMiddleInTheOuterBandIsAHardSwitchThatStopsSlotOne)
{
    for (const float x : {0.0f, -1.9f})
    {
        const bool inBand = x != 0.0f;
        ScopedReportCapture reports;
        ambience.SetAmbience(MIX_SLOT_1, MIX_DRONE);
        MakeBox(0.01f, 0.01f, 0.1f);
        box->audioSettings[MixerTransitionBox::SIDE_RED].reverb = String("big_cave");
        box->audioSettings[MixerTransitionBox::SIDE_RED].reverbAmount = 0.5f;
        Walk(-12.0f, 3.0f, x);
        EXPECT_EQ(engine.currentReverb, String("big_cave")) << "the red side's reverb at the middle";
        EXPECT_FLOAT_EQ(engine.currentReverbAmount, 0.5f);
        EXPECT_EQ(reports.Contains(ReportLevel::Warning, "MixerBox: HardAdditionalAreaSwitch happened\n"), inBand)
            << x;
        EXPECT_EQ(ambience.IsFree(MIX_SLOT_1), inBand) << x;
        // The second pass needs slot 1 and the reverb as the first one found them; otherwise a
        // leftover "big_cave" would satisfy the reverb check without the box having done anything.
        ambience.OnLevelExit();
        engine.SetReverb("none", 0.0f);
    }
}

// Three things must come together for the fade: the outer band is entered, slot 0 is busy, and the
// side entered from has something other than "do not touch". Silence, -1, counts as a setting and
// fades slot 1 as well; each of the last two rows takes away one condition.
TEST_F(MixerTest, EnteringTheOuterBandFadesSlotOneOutWhenSlotZeroPlaysAndTheEntrySideHasAnAmbience)
{
    const struct
    {
        const char* what;
        bool slotZeroBusy;
        int entryAmbience; // the blue side's, entered from
        bool fades;
    } cases[] = {
        {"busy, with an ambience", true, CAVE_WIND_ID, true},
        {"busy, with silence", true, -1, true},
        {"slot 0 free", false, CAVE_WIND_ID, false},
        {"entry side does not touch", true, MixerTransitionBox::ID_DO_NOT_TOUCH, false},
    };
    for (const auto& c : cases)
    {
        if (c.slotZeroBusy)
            ambience.SetAmbience(MIX_SLOT_0, MIX_CAVE_WIND);
        ASSERT_EQ(ambience.IsFree(MIX_SLOT_0), !c.slotZeroBusy) << c.what;
        ambience.SetAmbience(MIX_SLOT_1, MIX_DRONE);
        MakeBox();
        box->audioSettings[MixerTransitionBox::SIDE_BLUE].ambienceId = c.entryAmbience;
        // One jump from z = -12 into the blue band. At -9.95 crossZ is 0.0025, a quarter of the
        // band's 0.01, so the walker is past the face but not yet in the inner area.
        Step(Vector3(0, 0, -9.95f));
        ASSERT_EQ(box->listenerPosition, MixerTransitionBox::POSITION_ADDITIONAL_AREA) << c.what;
        // First the volume asked for is checked, directly after the step. The frames that follow
        // give the fade time to reach the playing event, which must still exist: slot 1 is faded
        // to nothing here, not stopped.
        EXPECT_FLOAT_EQ(ambience.ambienceSlots[1].nextVolume, c.fades ? 0.0f : 1.0f) << c.what;
        Frames(15);
        ASSERT_NE(ambience.ambienceSlots[1].event, nullptr) << c.what;
        EXPECT_NEAR(ambience.ambienceSlots[1].event->volume, c.fades ? 0.0f : 1.0f, 1e-4f) << c.what;
        ambience.OnLevelExit();
    }
}

// Starts a crossfade on slot 1 that the box's band then moves, turns the walker back at a chosen
// depth and checks which of the two events is left. Below half the old event stays, above half the
// new one takes over, and at exactly half the box does not end the crossfade.
TEST_F(MixerTest, LeavingTheOuterBandEndsSlotOnesCrossfadeExceptAtExactlyHalf)
{
    // A quarter of the length 20 is a band 5 units deep. Turning at z = -8 means 2 of those 5
    // units, so 0.4; z = -7.5 gives 0.5 and z = -6 gives 0.8.
    const struct
    {
        float z; // where the walker turns back; the blue band is a quarter of the length
        float value;
        bool stillManual;
        int heard; // slot 1's event once its crossfade ended
    } cases[] = {{-7.5f, 0.5f, true, CAVE_WIND_ID}, {-8.0f, 0.4f, false, CAVE_WIND_ID}, {-6.0f, 0.8f, false, DRONE_ID}};
    for (const auto& c : cases)
    {
        ambience.SetAmbience(MIX_SLOT_1, MIX_CAVE_WIND);
        ambience.SetAndCrossfadeAmbience(MIX_SLOT_1, MIX_DRONE, 1.0f, true);
        MakeBox(0.25f);
        Step(Vector3(0, 0, c.z));
        EXPECT_NEAR(box->crossAdditionalValue, c.value, 1e-5f);
        EXPECT_EQ(box->listenerPosition, MixerTransitionBox::POSITION_ADDITIONAL_AREA);
        EXPECT_NEAR(ambience.ambienceSlots[1].crossFader.GetValue(), c.value, 1e-5f) << "slot 1 follows the band";
        Step(Vector3(0, 0, -12));
        EXPECT_EQ(box->listenerPosition, MixerTransitionBox::POSITION_OUTSIDE);
        // At exactly 0.5 the crossfade is still in manual hands after the walker has left, and the
        // event heard is still the one it started from.
        EXPECT_EQ(ambience.ambienceSlots[1].manualCrossFadeInProgress, c.stillManual) << c.z;
        Frames(2);
        ASSERT_NE(ambience.ambienceSlots[1].event, nullptr);
        EXPECT_EQ(ambience.ambienceSlots[1].event->GetSystemID(), c.heard) << c.z;
        ambience.OnLevelExit();
    }
}

// An empty name means the same as "do not touch", so a key left blank cannot silence a level by
// accident. "none" is a real choice with an id of its own, -1, and it replaces the music that was
// playing.
TEST_F(MixerTest, NamesBecomeIdsAndDoNotTouchLeavesTheMusicWhileNoneSilencesIt)
{
    EXPECT_EQ(MixerTransitionBox::NameToId(String("none")), -1);
    EXPECT_EQ(MixerTransitionBox::NameToId(String("do not touch")), -2);
    EXPECT_EQ(MixerTransitionBox::NameToId(String()), -2);
    EXPECT_EQ(MixerTransitionBox::NameToId(String("ZAV_01/music/MUS_SHORT")), SHORT_MUSIC_ID);
    const struct
    {
        const char* name;
        int music;
    } cases[] = {{"do not touch", FRONTEND_ID}, {"", FRONTEND_ID}, {"none", -1}};
    for (const auto& c : cases)
    {
        // Each case needs music already playing, since "left alone" and "silenced" could not be
        // told apart from an empty player. The assertion makes sure it has really started before
        // the walk begins.
        music.Switch(FRONTEND_ID, 0.0f, 0.0f, false);
        Frames(3);
        ASSERT_EQ(music.currentMusicId, FRONTEND_ID);
        MakeBox();
        box->audioSettings[MixerTransitionBox::SIDE_RED].musicId = MixerTransitionBox::NameToId(String(c.name));
        // The walk goes through the whole box and out at the red end, so the red side's music
        // setting has had its chance to act. The extra frames let a change of music finish before
        // the current id is read.
        Walk(-12.0f, 12.0f);
        Frames(25);
        EXPECT_EQ(music.currentMusicId, c.music) << "'" << c.name << "'";
        music.Reset();
        music.Init();
    }
}

// In the rows with a type other than 0 the area before differs from the one expected after, so a
// box that did nothing would fail them. The walk ends at z = 2, just beyond the middle, which is
// enough for the red side's area to take hold.
TEST_F(MixerTest, AreaTypesSetTheLevelAreaAndZeroLeavesIt)
{
    const struct
    {
        int type;
        LevelArea before;
        LevelArea after;
    } cases[] = {{0, AREA_EXTERIOR, AREA_EXTERIOR},
                 {1, AREA_EXTERIOR, AREA_BOTH},
                 {2, AREA_BOTH, AREA_EXTERIOR},
                 {3, AREA_BOTH, AREA_INTERIOR}};
    for (const auto& c : cases)
    {
        engine.SetArea(c.before);
        MakeBox();
        box->audioSettings[MixerTransitionBox::SIDE_RED].areaType = c.type;
        Walk(-12.0f, 2.0f);
        EXPECT_EQ(engine.area, c.after) << "area type " << c.type;
    }
}

// Follows the two groups through a crossing and back. The side left behind is freed first, but
// freeing is only queued at that moment; the side reached keeps its wish in a flag and loads in a
// later update, once the queue no longer holds the other group.
TEST_F(MixerTest, TheSideReachedLoadsItsGroupsOnceTheOtherSidesAreNoLongerQueuedForFreeing)
{
    SoundGroup* cave = Group(MIX_CAVE);
    SoundGroup* outside = Group(MIX_OUTSIDE);
    ASSERT_NE(cave, nullptr);
    ASSERT_NE(outside, nullptr);
    MakeBox();
    box->audioSettings[MixerTransitionBox::SIDE_BLUE].loadGroups = {String(MIX_CAVE)};
    box->audioSettings[MixerTransitionBox::SIDE_RED].loadGroups = {String(MIX_OUTSIDE)};
    // The test loads the group itself and tells the box so through the flag below. That puts the
    // box in the state of one that started on blue, with something to free on leaving.
    cave->LoadEventData(false);
    box->loadedBlueGroups = true; // it starts on the blue side, its group loaded
    Frames(3);

    Walk(-12.0f, 10.0f);
    // Moved and updated by hand instead of through Step, because the frame inside Step could
    // already work off the queue, and the state in between is exactly what is checked next.
    walker.SetPosition(Vector3(0, 0, 12));
    box->Update(0.1f); // out at the red end, before the engine's update
    EXPECT_EQ(cave->GetLoadedCount(), 0) << "the blue side left behind is freed";
    EXPECT_FALSE(box->loadedBlueGroups);
    ASSERT_TRUE(cave->IsQueuedForFreeing());
    EXPECT_TRUE(box->shouldLoadRedSoundGroups);
    EXPECT_EQ(outside->GetLoadedCount(), 0) << "not while blue data waits to be freed";
    int frames = 0;
    // The limit of 20 turns a group that never leaves the queue into a failed assertion after the
    // loop instead of an endless test. On each round the box is updated first and must hold back
    // its load.
    while (cave->IsQueuedForFreeing() && frames++ < 20)
    {
        box->Update(0.1f);
        EXPECT_EQ(outside->GetLoadedCount(), 0);
        Frame();
    }
    ASSERT_FALSE(cave->IsQueuedForFreeing());
    // One update without a frame is enough: as soon as the queue is clear the box loads the red
    // group, marks it as loaded and drops the wish.
    box->Update(0.1f);
    EXPECT_EQ(outside->GetLoadedCount(), 1);
    EXPECT_TRUE(box->loadedRedGroups);
    EXPECT_FALSE(box->shouldLoadRedSoundGroups);

    // Back to blue, with the blue group loaded by someone else meanwhile:
    // blue loads only what is not loaded.
    cave->LoadEventData(false);
    Walk(12.0f, -12.0f);
    // Staying outside at the blue end gives the red group time to leave the queue and the box
    // further updates in which to deal with its own wish to load blue.
    for (int i = 0; i < 20; ++i)
        Step(Vector3(0, 0, -12));
    EXPECT_EQ(outside->GetLoadedCount(), 0);
    // The count is the point here. The test already holds one load of this group, so a box that
    // loaded it regardless would bring the count to 2.
    EXPECT_EQ(cave->GetLoadedCount(), 1);
    EXPECT_FALSE(box->loadedRedGroups);
    EXPECT_TRUE(box->loadedBlueGroups);
    EXPECT_FALSE(box->shouldLoadBlueSoundGroups);
    // Gives back the load made by the test, so that the group is not left loaded behind it.
    cave->FreeEventData(false);
}

// In the inner area the main value serves twice: as the position of slot 0's crossfade and as the
// weight of the red volume. At z = 0 it is (0.5 - 0.01) / 0.98 = 0.5, so the volume is 0.2 * 0.5 +
// 1.0 * 0.5 = 0.6.
TEST_F(MixerTest, TheInnerAreaCrossfadesSlotZeroByTheMainValueAndBlendsItsVolume)
{
    ambience.SetAmbience(MIX_SLOT_0, MIX_CAVE_WIND);
    MakeBox();
    box->audioSettings[MixerTransitionBox::SIDE_RED].ambienceId = DRONE_ID;
    box->audioSettings[MixerTransitionBox::SIDE_RED].ambienceVolume = 0.2f;
    box->audioSettings[MixerTransitionBox::SIDE_BLUE].ambienceVolume = 1.0f;
    box->useAmbienceVolumeSetting = true;
    Walk(-12.0f, 0.0f);
    EXPECT_EQ(box->listenerPosition, MixerTransitionBox::POSITION_INNER_AREA);
    // Entered from blue, the crossfade runs in the same direction as the main value, from the
    // ambience already playing towards the red one, so the two can be compared directly.
    EXPECT_FALSE(box->invertCrossFadeValue);
    const float main = box->crossMainValue;
    EXPECT_NEAR(ambience.ambienceSlots[0].crossFader.GetValue(), main, 1e-5f);
    EXPECT_NEAR(ambience.ambienceSlots[0].nextVolume, 0.2f * main + 1.0f * (1.0f - main), 1e-5f);
    // Carries on from the step before and leaves by the red end. The crossfade must then be
    // completed in favour of red, with the red volume alone, and not spring back to where it
    // began.
    Walk(1.0f, 12.0f);
    Frames(10);
    ASSERT_NE(ambience.ambienceSlots[0].event, nullptr);
    EXPECT_EQ(ambience.ambienceSlots[0].event->GetSystemID(), DRONE_ID) << "left on red: the red ambience stays";
    EXPECT_NEAR(ambience.ambienceSlots[0].volume, 0.2f, 1e-5f);
}

TEST_F(MixerTest, TheInnerAreaSetsSlotZerosVolumeWhenTheEntrySidesVolumesAllowIt)
{
    // Slot 0's volume is the blend of the two sides' volumes, given when the
    // red volume is not negative, or when the walker came from the red end
    // and the blue volume is not negative.
    const struct
    {
        bool fromRed;
        float red, blue;
        bool sets;
    } cases[] = {{false, 0.3f, 0.8f, true},
                 {false, -1.0f, 0.8f, false},
                 {true, -1.0f, 0.8f, true},
                 {true, -1.0f, -1.0f, false},
                 {true, 0.3f, -1.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.fromRed ? "from red" : "from blue") << " red " << c.red << " blue "
                                        << c.blue);
        ambience.SetAmbience(MIX_SLOT_0, MIX_CAVE_WIND);
        // 0.55 is a mark that none of the blends below gives. Where the box is not allowed to set
        // the volume, the mark must still be there.
        ambience.SetVolume(MIX_SLOT_0, 0.55f, 0.0f);
        MakeBox();
        box->audioSettings[MixerTransitionBox::SIDE_RED].ambienceVolume = c.red;
        box->audioSettings[MixerTransitionBox::SIDE_BLUE].ambienceVolume = c.blue;
        box->useAmbienceVolumeSetting = true;
        // Both walks stop three units from the centre on the side they came from. From blue,
        // crossZ is 0.35 and the main value 0.34 / 0.98, about 0.347; from red it is 0.64 / 0.98,
        // about 0.653. The first row then asks for 0.3 * 0.347 + 0.8 * 0.653, about 0.63.
        if (c.fromRed)
            Walk(12.0f, 3.0f);
        else
            Walk(-12.0f, -3.0f);
        ASSERT_EQ(box->listenerPosition, MixerTransitionBox::POSITION_INNER_AREA);
        EXPECT_EQ(box->enteredFromRedSide, c.fromRed);
        const float main = box->crossMainValue;
        EXPECT_NEAR(main, c.fromRed ? 0.64f / 0.98f : 0.34f / 0.98f, 1e-5f);
        EXPECT_NEAR(ambience.ambienceSlots[0].nextVolume, c.sets ? c.red * main + c.blue * (1.0f - main) : 0.55f,
                    1e-5f);
        ambience.OnLevelExit();
    }
}

TEST_F(MixerTest, LeavingTheInnerAreaExactlyAtTheMiddleEndsSlotZerosCrossfadeOnTheFarSide)
{
    // Entered from blue, the walker steps sideways into the side band: on the
    // blue half the crossfade goes back to the blue ambience, at the middle and
    // beyond it to the red one.
    const struct
    {
        float z;
        float end;
    } cases[] = {{-0.5f, 0.0f}, {0.0f, 1.0f}, {0.5f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        ambience.SetAmbience(MIX_SLOT_0, MIX_CAVE_WIND);
        // Without end bands the main value is simply 0.5 + z / 20, so z = 0 meets the middle
        // exactly and the boundary itself can be tested. The side bands of 0.1 are 0.4 units wide
        // and give the walker somewhere to step out to.
        MakeBox(0.0f, 0.0f, 0.1f);
        box->audioSettings[MixerTransitionBox::SIDE_RED].ambienceId = DRONE_ID;
        Walk(-12.0f, -1.0f);
        Step(Vector3(0, 0, c.z));
        ASSERT_EQ(box->listenerPosition, MixerTransitionBox::POSITION_INNER_AREA);
        EXPECT_FLOAT_EQ(box->crossMainValue, 0.5f + c.z / 20.0f);
        // At x = -1.9 the walker is in the left band while z stays the same, so it leaves the
        // inner area without the main value moving. The box has to end the crossfade by that value
        // alone.
        Step(Vector3(-1.9f, 0, c.z));
        ASSERT_EQ(box->listenerPosition, MixerTransitionBox::POSITION_ADDITIONAL_AREA);
        EXPECT_FALSE(ambience.ambienceSlots[0].manualCrossFadeInProgress);
        Frames(3);
        ASSERT_NE(ambience.ambienceSlots[0].event, nullptr);
        // The crossfade has been given up by the box, and after a few frames one event remains.
        // Just short of the middle, at 0.475, that is still the cave wind; at 0.5 and above it is
        // the drone.
        EXPECT_EQ(ambience.ambienceSlots[0].event->GetSystemID(), c.end == 1.0f ? DRONE_ID : CAVE_WIND_ID);
        ambience.OnLevelExit();
    }
}

// Walks inwards through the ring and stops at points on either side of the inner radius. In the
// ring only the crossfade moves; the inner reverb, music volume and ambience volume all arrive
// together on the first update within the radius.
TEST_F(MixerTest, TheSphereAppliesItsInnerSettingsOnceAtTheInnerRadius)
{
    ambience.SetAmbience(MIX_SLOT_0, MIX_CAVE_WIND);
    MakeSphere();
    sphere->reverbInside = String("big_cave");
    sphere->amountReverbInside = 0.5f;
    sphere->innerAmbienceName = String(MIX_DRONE);
    sphere->innerMusicVolume = 0.3f;
    sphere->innerAmbienceVolume = 0.6f;
    engine.SetReverb("none", 0.0f);
    Step(Vector3(5, 0, 0));
    EXPECT_TRUE(sphere->enterFromOutside);
    // The value grows from the outer radius inwards: at distance 5 it is (6 - 5) / (6 - 2) = 0.25.
    EXPECT_NEAR(ambience.ambienceSlots[0].crossFader.GetValue(), 0.25f, 1e-5f);
    Step(Vector3(3, 0, 0));
    EXPECT_EQ(engine.currentReverb, String("none")) << "not before the inner radius";
    Step(Vector3(1.5f, 0, 0));
    EXPECT_EQ(engine.currentReverb, String("big_cave"));
    // The requested value is read because it is the target of the fade, which may not have been
    // reached yet in this frame.
    EXPECT_FLOAT_EQ(music.volumeFader.GetRequestedValue(), 0.3f);
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].nextVolume, 0.6f) << "the inner ambience volume";
    // The reverb is taken away behind the sphere's back. If the sphere applied its settings on
    // every update inside, one of the next two steps would bring "big_cave" back.
    engine.SetReverb("none", 0.0f);
    Step(Vector3(0.5f, 0, 0));
    Step(Vector3(1.0f, 0, 0));
    EXPECT_EQ(engine.currentReverb, String("none")) << "applied once, not every frame inside";
    Frames(3);
    ASSERT_NE(ambience.ambienceSlots[0].event, nullptr);
    EXPECT_EQ(ambience.ambienceSlots[0].event->GetSystemID(), DRONE_ID) << "the crossfade ended at the inner one";
}

// The walker gets as far as distance 3, a value of 0.75, and goes out again without touching the
// inner radius. Although most of the crossfade was done, it is ended on the outer event, because
// on leaving the sphere the way back counts and not the nearest end.
TEST_F(MixerTest, TurningBackInsideTheRingEndsTheSphereCrossfadeAtZero)
{
    ambience.SetAmbience(MIX_SLOT_0, MIX_CAVE_WIND);
    MakeSphere();
    sphere->reverbOutside = String("big_cave");
    sphere->innerAmbienceName = String(MIX_DRONE);
    engine.SetReverb("none", 0.0f);
    for (const float x : {5.0f, 3.0f, 5.0f, 9.0f})
        Step(Vector3(x, 0, 0));
    EXPECT_FALSE(ambience.ambienceSlots[0].manualCrossFadeInProgress);
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].crossFader.GetRequestedValue(), 0.0f);
    EXPECT_EQ(engine.currentReverb, String("none")) << "the outer settings stay untouched";
    Frames(3);
    ASSERT_NE(ambience.ambienceSlots[0].event, nullptr);
    EXPECT_EQ(ambience.ambienceSlots[0].event->GetSystemID(), CAVE_WIND_ID);
    // The event being faded in must be gone as well, or it would go on using the slot beside the
    // one that won.
    EXPECT_EQ(ambience.ambienceSlots[0].nextEvent, nullptr);
}

// Each row spoils one key of an otherwise valid text. After reading, the report must name the
// value and the box must give a usable main value between 0 and 1, which it could not with a
// middle of 0 or 1, or with bands that fill the length.
TEST_F(MixerTest, DataThatWouldDivideByZeroOrAskTooMuchIsMendedAndReported)
{
    MixerTransitionBox written;
    written.SetName("Mix");
    const std::string text = WriteSettings(written, "Mix");
    // Returns a changed copy and leaves the text itself as it was, so each case starts from good
    // data. The key is searched with its quotes, so it cannot match part of a longer key, and
    // everything up to the end of that row is replaced.
    auto with = [&text](const std::string& key, const std::string& value)
    {
        std::string changed = text;
        const size_t at = changed.find("\"" + key + "\"");
        EXPECT_NE(at, std::string::npos) << key;
        const size_t end = changed.find('\n', at);
        changed.replace(at, end - at, "\"" + key + "\" " + value);
        return changed;
    };
    const struct
    {
        const char* key;
        const char* value;
        const char* report;
    } cases[] = {{"Percentage to middle", "0.000000", "\"Percentage to middle\" 0 is not inside (0, 1)"},
                 {"Percentage to middle", "1.000000", "\"Percentage to middle\" 1 is not inside (0, 1)"},
                 {"Percent Add Blue", "0.990000", "leave no inner length"},
                 {"numGroupsRed", "100000", "\"numGroupsRed\" 100000 is outside 0..64; 64 taken"},
                 {"numGroupsBlue", "-3", "\"numGroupsBlue\" -3 is outside 0..64; 0 taken"}};
    for (const auto& c : cases)
    {
        ScopedReportCapture reports;
        MixerTransitionBox read;
        ReadSettings(read, "Mix", with(c.key, c.value));
        EXPECT_TRUE(reports.Contains(c.report)) << c.key << " " << c.value;
        EXPECT_GT(read.percentageToMiddle, 0.0f);
        EXPECT_LT(read.percentageToMiddle, 1.0f);
        // The group counts are held to 0..64 on both sides, whichever one the case has spoilt, so
        // a huge count in the data cannot make the lists grow without end.
        EXPECT_LE(read.audioSettings[1].loadGroups.size(), 64u);
        EXPECT_LE(read.audioSettings[0].loadGroups.size(), 64u);
        read.CalculateCrossValue(Vector3(0, 0, 0.3f));
        EXPECT_TRUE(read.crossMainValue >= 0.0f && read.crossMainValue <= 1.0f) << c.key;
    }

    MixerTransitionSphere hut;
    hut.SetName("Hut");
    const std::string sphereText = WriteSettings(hut, "Hut");
    ScopedReportCapture reports;
    MixerTransitionSphere equal;
    std::string changed = sphereText;
    const size_t at = changed.find("\"Inner Radius\"");
    ASSERT_NE(at, std::string::npos);
    // An inner radius of 9 leaves no ring to blend over, and the usual division by its width has
    // nothing to work with.
    changed.replace(at, changed.find('\n', at) - at, "\"Inner Radius\" 9.000000");
    ReadSettings(equal, "Hut", changed);
    EXPECT_TRUE(reports.Contains("\"Inner Radius\" 9 is not below the outer radius"));
    // The distance is set directly, so no walker is needed. With no ring the value becomes a plain
    // step: 1 close to the centre and 0 far out.
    equal.distance = 0.5f;
    EXPECT_FLOAT_EQ(equal.CrossValue(), 1.0f);
    equal.distance = 20.0f;
    EXPECT_FLOAT_EQ(equal.CrossValue(), 0.0f);
}

// The walker is still outside at z = -12. Only the flag is written then; leaving out the cross
// values keeps the save data short and shows that they mean nothing without a player inside.
TEST_F(MixerTest, TheBoxKeepsItsCourseInTheSaveDataOnlyWhileThePlayerIsInside)
{
    MakeBox();
    const std::string outside = WriteSaveData(*box, "Mix");
    EXPECT_NE(outside.find("\"isPlayerInside\" 0"), std::string::npos) << outside;
    EXPECT_EQ(outside.find("crossMainValue"), std::string::npos) << "no player inside: nothing more";
}

// The sphere's keys come back in their own fields, and its preload modules
// take the two radii: the inner one loads within the inner radius and frees
// beyond the outer; the outer one, loaded from the start, the other way.
TEST_F(MixerTest, TheSpheresKeysFillTheirFieldsAndSetThePreloadRadii)
{
    SerializationTest::StringFile file;
    {
        // The numbers and names differ from field to field, so two keys that were swapped or
        // shared a field would show up below. The block ends before the reading starts, which
        // leaves the text as the only link between the two spheres.
        MixerTransitionSphere source;
        source.SetName("Hut");
        source.SetScale(Vector3(6, 0, 0));
        source.innerRadius = 2.5f;
        source.reverbOutside = String("forest");
        source.amountReverbOutside = 0.25f;
        source.reverbInside = String("hut");
        source.amountReverbInside = 0.75f;
        source.outerMusicName = String("ZAV_01/music/outer");
        source.outerMusicVolume = 0.6f;
        source.outerAmbienceVolume = 0.4f;
        source.outerAmbienceName = String(MIX_OUTSIDE);
        source.innerMusicName = String("none");
        source.innerMusicVolume = 0.3f;
        source.innerAmbienceVolume = 0.9f;
        source.innerAmbienceName = String(MIX_DRONE);
        source.stingerName = String("ZAV_01/music/stinger");
        source.preloadInnerModule.numPreloadGroups = 1;
        source.preloadInnerModule.preloadGroups = {String(MIX_CAVE)};
        source.preloadOuterModule.numPreloadGroups = 2;
        source.preloadOuterModule.preloadGroups = {String(MIX_OUTSIDE), String("ZAV_01/music")};
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Hut");
    }
    // Neither the scale nor the inner radius is set on this sphere. The radii 6 and 2.5 checked
    // for the preload modules can therefore only have come through the text.
    MixerTransitionSphere read;
    read.SetName("Hut");
    SerializationTest::StringFile input(file.text);
    AsciiSerializer reader(&input, false);
    read.Serialize(&reader, "Hut");
    EXPECT_FLOAT_EQ(read.innerRadius, 2.5f);
    EXPECT_EQ(read.reverbOutside, String("forest"));
    EXPECT_FLOAT_EQ(read.amountReverbOutside, 0.25f);
    EXPECT_EQ(read.reverbInside, String("hut"));
    EXPECT_FLOAT_EQ(read.amountReverbInside, 0.75f);
    EXPECT_EQ(read.outerMusicName, String("ZAV_01/music/outer"));
    EXPECT_FLOAT_EQ(read.outerMusicVolume, 0.6f);
    EXPECT_FLOAT_EQ(read.outerAmbienceVolume, 0.4f);
    EXPECT_EQ(read.outerAmbienceName, String(MIX_OUTSIDE));
    EXPECT_EQ(read.innerMusicName, String("none"));
    EXPECT_FLOAT_EQ(read.innerMusicVolume, 0.3f);
    EXPECT_FLOAT_EQ(read.innerAmbienceVolume, 0.9f);
    EXPECT_EQ(read.innerAmbienceName, String(MIX_DRONE));
    EXPECT_EQ(read.stingerName, String("ZAV_01/music/stinger"));
    EXPECT_FLOAT_EQ(read.preloadInnerModule.preloadRadius, 2.5f);
    EXPECT_FLOAT_EQ(read.preloadInnerModule.unloadRadius, 6.0f);
    EXPECT_FALSE(read.preloadInnerModule.groupsLoaded);
    EXPECT_FLOAT_EQ(read.preloadOuterModule.preloadRadius, 6.0f);
    EXPECT_FLOAT_EQ(read.preloadOuterModule.unloadRadius, 2.5f);
    EXPECT_TRUE(read.preloadOuterModule.groupsLoaded);
    EXPECT_EQ(read.preloadInnerModule.preloadGroups, (std::vector<String>{String(MIX_CAVE)}));
    EXPECT_EQ(read.preloadOuterModule.preloadGroups,
              (std::vector<String>{String(MIX_OUTSIDE), String("ZAV_01/music")}));
    // The reverb section is closed before the music and ambience one opens.
    EXPECT_NE(file.text.find("\"insideReverbAmount\" 0.750000\n}\n"), std::string::npos) << file.text;
}

// For the editor each music and ambience name offers "do not touch", "none"
// and every event of the streams and the music; the stinger offers nothing.
TEST_F(MixerTest, TheSpheresNameKeysOfferTheEventsToChooseFrom)
{
    // An ordinary writer that also keeps the hints passed along with the keys. They are stored by
    // key, so a test can ask for one directly, and a second hint for the same key would replace
    // the first.
    class HintedWriter : public AsciiSerializer
    {
    public:
        explicit HintedWriter(File* file) : AsciiSerializer(file, true) {}
        void Hint(const char* name, const char* hint) override { hints[name] = hint; }
        std::map<std::string, std::string> hints;
    };
    MixerTransitionSphere hut;
    hut.SetName("Hut");
    hut.SetScale(Vector3(6, 0, 0));
    SerializationTest::StringFile file;
    HintedWriter writer(&file);
    hut.Serialize(&writer, "Hut");
    for (const char* key : {"outer Music Name", "outer Ambience Name", "inner Music Name", "inner Ambience Name"})
    {
        SCOPED_TRACE(key);
        // Checked before the lookup because operator[] on the map would add an empty entry for a
        // missing key and hide that no hint was given.
        ASSERT_EQ(writer.hints.count(key), 1u);
        const std::string& hint = writer.hints[key];
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // beginning of the hint: the two fixed choices come before the events.
        EXPECT_EQ(hint.rfind("combobox [do not touch][none]", 0), 0u) << hint;
        EXPECT_NE(hint.find("[ZAV_01/music/MUS_SHORT]"), std::string::npos) << hint;
        EXPECT_NE(hint.find("[ZAV_01/streams/strongwind]"), std::string::npos) << hint;
        EXPECT_EQ(hint.find("ambience/cave"), std::string::npos) << "only streams and music: " << hint;
    }
    EXPECT_EQ(writer.hints.count("Stinger Name"), 0u);
}

// The box's keys give each side its own reverb, volumes, area and groups,
// and the band widths their own faces.
TEST_F(MixerTest, TheBoxsKeysGiveEachSideItsOwnSettings)
{
    SerializationTest::StringFile file;
    {
        MixerTransitionBox source;
        source.SetName("Mix");
        // The two sides get different values in each setting, so reading a key into the wrong side
        // cannot go unnoticed. The four band widths differ from one another for the same reason.
        MixerTransitionBox::AudioSetting& blue = source.audioSettings[MixerTransitionBox::SIDE_BLUE];
        MixerTransitionBox::AudioSetting& red = source.audioSettings[MixerTransitionBox::SIDE_RED];
        blue.reverb = String("cave");
        blue.reverbAmount = 0.3f;
        red.reverb = String("forest");
        red.reverbAmount = 0.6f;
        blue.musicVolume = 0.4f;
        red.musicVolume = 0.8f;
        blue.ambienceVolume = 0.5f;
        red.ambienceVolume = 0.9f;
        blue.areaType = 3;
        red.areaType = 2;
        // Each sound as a name on the file, an id once read.
        blue.musicId = SHORT_MUSIC_ID;
        blue.ambienceId = CAVE_WIND_ID;
        blue.stingerId = MixerTransitionBox::ID_SILENCE;
        red.musicId = MixerTransitionBox::ID_DO_NOT_TOUCH;
        red.ambienceId = DRONE_ID;
        red.stingerId = STINGER_ID;
        blue.loadGroups = {String("ZAV_01/ambience/cave")};
        red.loadGroups = {String("ZAV_01/ambience/outside"), String("ZAV_01/music")};
        source.percentageToMiddle = 0.3f;
        source.additionalToBlue = 0.02f;
        source.additionalToRed = 0.03f;
        source.additionalToLeft = 0.04f;
        source.additionalToRight = 0.05f;
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Mix");
    }
    // Each id is written as its event's whole path, "none" or "do not touch",
    // and read back as it is written.
    for (const char* line :
         {"\"red Music Name\" \"do not touch\"", "\"red Ambience Name\" \"ZAV_01/ambience/outside/drone\"",
          "\"red Stinger\" \"ZAV_01/music/STINGER\"", "\"blue Music Name\" \"ZAV_01/music/MUS_SHORT\"",
          "\"blue Ambience Name\" \"ZAV_01/ambience/cave/wind\"", "\"blue Stinger\" \"none\""})
        EXPECT_NE(file.text.find(line), std::string::npos) << line;
    MixerTransitionBox read;
    read.SetName("Mix");
    SerializationTest::StringFile input(file.text);
    AsciiSerializer reader(&input, false);
    read.Serialize(&reader, "Mix");
    const MixerTransitionBox::AudioSetting& blue = read.audioSettings[MixerTransitionBox::SIDE_BLUE];
    const MixerTransitionBox::AudioSetting& red = read.audioSettings[MixerTransitionBox::SIDE_RED];
    EXPECT_EQ(blue.reverb, String("cave"));
    EXPECT_FLOAT_EQ(blue.reverbAmount, 0.3f);
    EXPECT_EQ(red.reverb, String("forest"));
    EXPECT_FLOAT_EQ(red.reverbAmount, 0.6f);
    EXPECT_FLOAT_EQ(blue.musicVolume, 0.4f);
    EXPECT_FLOAT_EQ(red.musicVolume, 0.8f);
    EXPECT_FLOAT_EQ(blue.ambienceVolume, 0.5f);
    EXPECT_FLOAT_EQ(red.ambienceVolume, 0.9f);
    EXPECT_EQ(blue.areaType, 3);
    EXPECT_EQ(red.areaType, 2);
    ASSERT_EQ(blue.loadGroups.size(), 1u);
    ASSERT_EQ(red.loadGroups.size(), 2u);
    EXPECT_EQ(blue.loadGroups[0], String("ZAV_01/ambience/cave"));
    EXPECT_EQ(red.loadGroups[1], String("ZAV_01/music"));
    EXPECT_EQ(blue.musicId, SHORT_MUSIC_ID);
    EXPECT_EQ(blue.ambienceId, CAVE_WIND_ID);
    EXPECT_EQ(blue.stingerId, MixerTransitionBox::ID_SILENCE);
    EXPECT_EQ(red.musicId, MixerTransitionBox::ID_DO_NOT_TOUCH);
    EXPECT_EQ(red.ambienceId, DRONE_ID);
    EXPECT_EQ(red.stingerId, STINGER_ID);
    // The name fields serve only as a passage between text and id. Once read they must be empty on
    // both sides, and the ids are what the box goes by.
    for (const MixerTransitionBox::AudioSetting* side : {&blue, &red})
        EXPECT_TRUE(side->musicName.IsEmpty() && side->ambienceName.IsEmpty() && side->stingerName.IsEmpty())
            << "the names are let go once turned into ids";
    EXPECT_FLOAT_EQ(read.percentageToMiddle, 0.3f);
    EXPECT_FLOAT_EQ(read.additionalToBlue, 0.02f);
    EXPECT_FLOAT_EQ(read.additionalToRed, 0.03f);
    EXPECT_FLOAT_EQ(read.additionalToLeft, 0.04f);
    EXPECT_FLOAT_EQ(read.additionalToRight, 0.05f);
}

// A box read from a level text and written again keeps its six sounds: read
// once more, into a fresh box, each side has the ids the level gave it. Each
// slot takes a whole path, "none" and "do not touch" in turn. The two
// ambiences share their short name, "wind".
TEST_F(MixerTest, ABoxReadFromALevelAndWrittenReadsBackWithTheSameSounds)
{
    // One sound key with the path to write for it and the id that path must turn into.
    struct Slot
    {
        const char* key;
        const char* path;
        int id;
    };
    const Slot slots[6] = {{"red Music Name", "ZAV_01/music/MUS_FRONTEND01", FRONTEND_ID},
                           {"red Ambience Name", "ZAV_01/ambience/outside/wind", OUTSIDE_WIND_ID},
                           {"red Stinger", "ZAV_01/music/STINGER", STINGER_ID},
                           {"blue Music Name", "ZAV_01/music/Combat_Music_NEW", COMBAT_ID},
                           {"blue Ambience Name", "ZAV_01/ambience/cave/wind", CAVE_WIND_ID},
                           {"blue Stinger", "ZAV_01/music/MUS_SHORT", SHORT_MUSIC_ID}};
    enum Kind
    {
        PATH,
        NONE,
        KEEP
    };
    // Per row, the kind of each slot in the order above; each side has one of each.
    const Kind rows[3][6] = {{PATH, NONE, KEEP, KEEP, PATH, NONE},
                             {KEEP, PATH, NONE, NONE, KEEP, PATH},
                             {NONE, KEEP, PATH, PATH, NONE, KEEP}};
    MixerTransitionBox blank;
    blank.SetName("Mix");
    // The level text is made from the box's own output, so every key is sure to be present and
    // only the six sound entries need replacing.
    const std::string blankText = WriteSettings(blank, "Mix");
    for (const auto& row : rows)
    {
        std::string level = blankText;
        int expected[6];
        for (int i = 0; i < 6; ++i)
        {
            const char* value = row[i] == PATH ? slots[i].path : row[i] == NONE ? "none" : "do not touch";
            expected[i] = row[i] == PATH   ? slots[i].id
                          : row[i] == NONE ? MixerTransitionBox::ID_SILENCE
                                           : MixerTransitionBox::ID_DO_NOT_TOUCH;
            const std::string key = std::string("\"") + slots[i].key + "\"";
            const size_t at = level.find(key);
            ASSERT_NE(at, std::string::npos) << key;
            level.replace(at, level.find('\n', at) - at, key + " \"" + value + "\"");
        }
        // Lists the six ids in the same order as the slots, red before blue, so that one
        // comparison covers a whole box and a failure prints both lists.
        auto ids = [](const MixerTransitionBox& b)
        {
            const MixerTransitionBox::AudioSetting& red = b.audioSettings[MixerTransitionBox::SIDE_RED];
            const MixerTransitionBox::AudioSetting& blue = b.audioSettings[MixerTransitionBox::SIDE_BLUE];
            return std::vector<int>{red.musicId,  red.ambienceId,  red.stingerId,
                                    blue.musicId, blue.ambienceId, blue.stingerId};
        };
        MixerTransitionBox fromLevel;
        fromLevel.SetName("Mix");
        ReadSettings(fromLevel, "Mix", level);
        // Checked before writing, so that a mistake in reading is not put down to the writer.
        // After this point a difference can only come from the way out or the second read.
        ASSERT_EQ(ids(fromLevel), std::vector<int>(expected, expected + 6)) << level;
        const std::string written = WriteSettings(fromLevel, "Mix");
        // A fresh box, because one that already held the ids would hide a key that was not
        // written.
        MixerTransitionBox again;
        again.SetName("Mix");
        ReadSettings(again, "Mix", written);
        EXPECT_EQ(ids(again), std::vector<int>(expected, expected + 6)) << written;
    }
}

} // namespace
} // namespace SoundTest

namespace MixerSaveTest
{

// Adds nothing of its own to the player fixture; it is there because saving the course depends on
// a real player being inside, which the bare walker of the other fixture does not provide.
class MixerSaveTest : public PlayerTest
{
};

TEST_F(MixerSaveTest, TheBoxKeepsItsCourseThroughASaveWhileThePlayerIsInside)
{
    MixerTransitionBox box;
    box.SetName("Mix");
    box.SetScale(Vector3(2, 2, 10));
    player->SetPosition(Vector3(0, 0, -12));
    // Nothing is registered by hand here. After the init event the box follows the player by
    // itself, and the first update sees the player outside at the blue end.
    box.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    box.Update(0.1f);
    // Two updates inside the inner area, so that the state saved is that of a box already under
    // way and not of one just being entered.
    player->SetPosition(Vector3(0, 0, -4));
    box.Update(0.1f);
    player->SetPosition(Vector3(0, 0, -3));
    box.Update(0.1f);
    ASSERT_EQ(box.listenerPosition, MixerTransitionBox::POSITION_INNER_AREA);
    // Set by hand to have a pending load in the save; the flag must come back, or the red groups
    // would never be loaded after a restore.
    box.shouldLoadRedSoundGroups = true;
    const std::string saved = SoundTest::WriteSaveData(box, "Mix");
    EXPECT_NE(saved.find("\"isPlayerInside\" 1"), std::string::npos) << saved;

    MixerTransitionBox restored;
    // Name and scale are given again because the save data holds the course and not the settings.
    // The box is not initialised or updated either, so what is checked comes from the save alone.
    restored.SetName("Mix");
    restored.SetScale(Vector3(2, 2, 10));
    SoundTest::ReadSaveData(restored, "Mix", saved);
    EXPECT_EQ(restored.listenerPosition, MixerTransitionBox::POSITION_INNER_AREA);
    EXPECT_TRUE(restored.wasInsideInnerArea);
    EXPECT_NEAR(restored.crossMainValue, box.crossMainValue, 1e-5f);
    EXPECT_NEAR(restored.crossZValue, box.crossZValue, 1e-5f);
    EXPECT_TRUE(restored.shouldLoadRedSoundGroups);
    // Writing the restored box must give the same text, which also covers saved values that have
    // no check of their own above.
    EXPECT_EQ(SoundTest::WriteSaveData(restored, "Mix"), saved) << "read back, written alike";

    // A listener position the box does not know reads as outside, reported.
    std::string damaged = saved;
    // 2 is the number under which the inner area is saved. The assertion makes sure it was found,
    // since otherwise the text would stay undamaged and the test would prove nothing.
    const size_t at = damaged.find("\"listenerPosition\" 2");
    ASSERT_NE(at, std::string::npos);
    damaged.replace(at, std::string("\"listenerPosition\" 2").size(), "\"listenerPosition\" 7");
    ScopedReportCapture reports;
    MixerTransitionBox odd;
    odd.SetName("Mix");
    SoundTest::ReadSaveData(odd, "Mix", damaged);
    EXPECT_EQ(odd.listenerPosition, MixerTransitionBox::POSITION_OUTSIDE);
    EXPECT_TRUE(reports.Contains("\"listenerPosition\" 7 unknown"));
}

} // namespace MixerSaveTest
