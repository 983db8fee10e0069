// Level settings laid out as the level files have them: a class's section
// under the object's name, a plain group of keys under its heading with the
// name "Unknown". Each class reads such a block whole: every value arrives and
// no section or key is left unread.
#include "Game/GameElements/Door.h"
#include "Game/GameElements/EnemyGroup.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/GameElements/MixerTransitionBox.h"
#include "Game/GameElements/MixerTransitionSphere.h"
#include "Game/GameElements/Triggers/BalanceFrontTrigger.h"
#include "Game/GameElements/Triggers/BalanceSideTrigger.h"
#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/GameElements/Triggers/GhostHandsTrigger.h"
#include "Game/GameElements/Triggers/GhostbirdTrigger.h"
#include "Game/GameElements/Triggers/JumpTrigger.h"
#include "Game/GameElements/Triggers/RockfallTrigger.h"
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/Physics/Physics.h"
#include "tests/Library/Sound/SoundFixture.h"
#include "tests/Support/SettingsBlock.h"
#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Used twice: as the event name written into the door's settings and to look up the id that the
// door must end up with.
constexpr const char* SHOT = "ZAV_01/Sfx/World/shot";

// Writes the block of a pointer with exactly one target. Pointer("camera", "JumpCam") gives a
// section named "camera" with a count of 1 and "Element0" set to "JumpCam". It ends in a newline,
// so more keys or sections can follow directly.
std::string Pointer(const std::string& key, const std::string& element)
{
    return "[GameElementPointer] \"" + key + "\"\n{\n\"GameElementsCount\" 1\n\"Element0\" \"" + element +
           "\"\n}\n";
}

// The one name a pointer read holds, before it is looked up.
std::string NameIn(const GameElementPointer& pointer)
{
    // The list may be null, and it may hold another number of names; both give an empty string. A
    // failed read therefore shows up as a plain mismatch with the expected name instead of a bad
    // access.
    const std::vector<String>* names = pointer.GetUnresolvedNames();
    return names != nullptr && names->size() == 1 ? std::string((*names)[0].c_str()) : std::string();
}

// The keys must end in a newline, because the closing brace follows them directly. The result ends
// in one too, so groups can be joined or put inside one another, as the rows for doors and for the
// shadow rift do.
std::string Group(const std::string& heading, const std::string& keys)
{
    return "[" + heading + "] \"Unknown\"\n{\n" + keys + "}\n";
}

// One row of the table with its class hidden behind Object, so that a single loop can run classes
// that have nothing else in common.
struct Case
{
    // Shown in the trace of a failure, as the row's class cannot be seen there.
    const char* what;
    // Makes a fresh object for the row, prepared if the row asks for it, and hands ownership to
    // the caller.
    std::function<std::unique_ptr<Object>()> make;
    std::string block; // the object "T"'s block, from its class section on
    // Must be given an object from this row's own make, because it casts back to the row's class
    // without a check.
    std::function<void(Object&)> check;
};

// Builds a row from functions that work on the class itself. T cannot be deduced from the lambdas
// and has to be named, which also lets them convert to std::function. The static cast holds
// because make and check are tied to the same T here.
template <class T>
Case Row(const char* what, const std::string& block, std::function<void(T&)> check,
         std::function<void(T&)> prepare = nullptr)
{
    return {what,
            [prepare]
            {
                auto object = std::make_unique<T>();
                // An empty std::function must not be called, and most rows leave this argument
                // out. What it does happens before the settings are read.
                if (prepare)
                    prepare(*object);
                return std::unique_ptr<Object>(std::move(object));
            },
            block, [check](Object& object) { check(static_cast<T&>(object)); }};
}

std::vector<Case> Cases(int shot)
{
    // Six groups with the same key in each, so the heading alone decides which of the door's
    // sounds a value belongs to.
    std::string doorSounds;
    for (const char* heading :
         {"Opening Door", "Open Door", "Closing Door", "Closed Door", "Rattling Door", "Unlock Door"})
        doorSounds += Group(heading, std::string("\"Sfx_door\" \"") + SHOT + "\"\n");
    return {
        Row<JumpTrigger>("an action trigger's camera",
                         "[JumpTrigger] \"T\"\n{\n[BaseActionTrigger] \"T\"\n{\n"
                         "\"Target Position\" 1.000000 2.000000 3.000000\n" +
                             Group("Camera", Pointer("camera", "JumpCam")) + "}\n}\n",
                         [](JumpTrigger& t)
                         {
                             // This value and the camera come from the base class's section, which
                             // lies inside the class's own one; both carry the object's name "T".
                             EXPECT_EQ(t.targetPosition, Vector3(1, 2, 3));
                             // Nothing named JumpCam is made in this test, so the name held by the
                             // pointer is compared and not an object. The other camera and enemy
                             // pointers are checked the same way.
                             EXPECT_EQ(NameIn(t.cameraGameElement), "JumpCam");
                         }),
        Row<GhostbirdTrigger>(
            "the ghost birds and their quick-time camera",
            "[GhostbirdTrigger] \"T\"\n{\n[QuicktimeEventWithGesture] \"T\"\n{\n\"Do only once\" 1\n" +
                Group("Camera", Pointer("camera", "BirdCam")) + "}\n" +
                Group("GhostbirdSetting",
                      "\"Fade in outer radius\" 21.000000\n\"Fade in inner radius\" 6.000000\n"
                      "\"Model Count\" 3\n\"damage\" 0.250000\n\"No Real action\" 1\n") +
                "}\n",
            [](GhostbirdTrigger& t)
            {
                // The flag and the camera are read from the nested quick-time section; the values
                // after them come from a group that follows once that section is closed.
                EXPECT_TRUE(t.doOnlyOnce);
                EXPECT_EQ(NameIn(t.cameraGameElement), "BirdCam");
                EXPECT_FLOAT_EQ(t.fadeinOuterRadius, 21.0f);
                EXPECT_FLOAT_EQ(t.fadeinInnerRadius, 6.0f);
                EXPECT_EQ(t.numModels, 3);
                EXPECT_FLOAT_EQ(t.damage, 0.25f);
                // The field's name differs from its key, which is "No Real action".
                EXPECT_TRUE(t.onlyFlyby);
            }),
        Row<ClimbTrigger>(
            "the climb's camera, input, parameters and sounds",
            "[ClimbTrigger] \"T\"\n{\n" +
                Group("Camera", Pointer("Primary camera", "WallCam") + "\"Snap start height\" 1.500000\n") +
                Group("Input", "\"Invert Up/Down\" 1\n") +
                Group("Climb Parameters", "\"climbDown\" 1\n\"BlackColl RayOffset\" 0.700000\n") +
                Group("Sounds", "\"Step sound\" \"step\"\n") + "}\n",
            [](ClimbTrigger& t)
            {
                // Here the pointer's key is "Primary camera" and not "camera" as in the other
                // rows, and the snap height shares the group with it.
                EXPECT_EQ(NameIn(t.cameraGameElement), "WallCam");
                EXPECT_FLOAT_EQ(t.snapStartHeight, 1.5f);
                EXPECT_TRUE(t.invertUpDownInput);
                EXPECT_TRUE(t.climbDown);
                // Read from "BlackColl RayOffset" in the same group as the flag above.
                EXPECT_FLOAT_EQ(t.climbCollRayStartOffset, 0.7f);
                EXPECT_STREQ(t.stepName.c_str(), "step");
            }),
        Row<BalanceFrontTrigger>(
            "the beam's balance parameters",
            "[BalanceTrigger] \"T\"\n{\n" +
                Group("Balance Parameters", "\"startMaxImbalance\" 0.300000\n\"Wind \" 3\n") + "}\n",
            [](BalanceFrontTrigger& t)
            {
                // The section is headed [BalanceTrigger], without the "Front" of the class; the
                // side variant in the next row uses its full class name.
                EXPECT_FLOAT_EQ(t.startMaxImbalance, 0.3f);
                // The key is written "Wind " with a space at its end, and that space is part of
                // it.
                EXPECT_EQ(t.windDirection, 3);
            }),
        Row<BalanceSideTrigger>("the ledge's camera and balance parameters",
                                "[BalanceSideTrigger] \"T\"\n{\n" +
                                    Group("Camera", Pointer("camera", "LedgeCam")) +
                                    Group("Balance Parameters", "\"useLeftSideAnims\" 1\n") +
                                    "\"Random Crack sound\" \"crack\"\n}\n",
                                [](BalanceSideTrigger& t)
                                {
                                    EXPECT_EQ(NameIn(t.cameraGameElement), "LedgeCam");
                                    EXPECT_TRUE(t.useLeftSideAnims);
                                    // This key stands after the two groups, so reading has to
                                    // return to the class's own level when a group closes. The
                                    // ghost hands' opacity in the next row is placed the same way.
                                    EXPECT_STREQ(t.randomCrackSoundName.c_str(), "crack");
                                }),
        Row<GhostHandsTrigger>("the ghost hands' grab settings",
                               "[GhostHandsTrigger] \"T\"\n{\n" +
                                   Group("Grab Settings", "\"grab damage\" 0.300000\n") +
                                   "\"opacity\" 0.700000\n}\n",
                               [](GhostHandsTrigger& t)
                               {
                                   EXPECT_FLOAT_EQ(t.grabDamage, 0.3f);
                                   EXPECT_FLOAT_EQ(t.opacity, 0.7f);
                               }),
        Row<EnemyGroup>("an enemy group's radii and members",
                        "[Enemy Group] \"T\"\n{\n" +
                            Group("Group Radii", "\"awareness Distance\" 6.000000\n") +
                            Group("Enemies", Pointer("Enemy 2", "Farmer2")) + "}\n",
                        [](EnemyGroup& t)
                        {
                            EXPECT_FLOAT_EQ(t.awarenessDistance, 6.0f);
                            // The keys count from 1 and the array from 0, so "Enemy 2" lands at
                            // index 1. Filling the second place alone would show a shift by one.
                            EXPECT_EQ(NameIn(t.gameElementPointers[1]), "Farmer2");
                        }),
        Row<MixerTransitionBox>(
            "a mixing box's bands, music and groups",
            "[MixerBox] \"T\"\n{\n" +
                Group("Box Settings", "\"Percentage to middle\" 0.400000\n\"Percent Add Right\" 0.050000\n") +
                Group("MusicSettings", "\"red Area Type\" 3\n\"blue Music Volume\" 0.250000\n") +
                Group("groupsToLoad", "\"numGroupsRed\" 1\n\"redGroup0\" \"Wind\"\n") + "}\n",
            [](MixerTransitionBox& t)
            {
                EXPECT_FLOAT_EQ(t.percentageToMiddle, 0.4f);
                EXPECT_FLOAT_EQ(t.additionalToRight, 0.05f);
                // Keys beginning with "red" or "blue" go to the settings of that side. One value
                // is given for each, so a mix-up of the sides would be noticed.
                EXPECT_EQ(t.audioSettings[MixerTransitionBox::SIDE_RED].areaType, 3);
                EXPECT_FLOAT_EQ(t.audioSettings[MixerTransitionBox::SIDE_BLUE].musicVolume, 0.25f);
                const std::vector<String>& groups = t.audioSettings[MixerTransitionBox::SIDE_RED].loadGroups;
                // The size is asserted before the element is used. On failure this leaves the
                // lambda alone, and the remaining rows still run.
                ASSERT_EQ(groups.size(), 1u);
                EXPECT_STREQ(groups[0].c_str(), "Wind");
            }),
        Row<MixerTransitionSphere>(
            "a mixing sphere's reverb, music and group lists",
            "[MixerTriggerBox] \"T\"\n{\n" + Group("Reverb Settings", "\"insideReverb\" \"Cave\"\n") +
                Group("Music/Ambience Settings", "\"inner Ambience Volume\" 0.400000\n") +
                Group("Inner Groups",
                      "[SoundPreloadModule] \"T\"\n{\n\"GroupCount\" 1\n\"PreloadGroup0\" \"Wind\"\n}\n") +
                Group("OuterGroups",
                      "[SoundPreloadModule] \"T\"\n{\n\"GroupCount\" 1\n\"PreloadGroup0\" \"Steps\"\n}\n") +
                "}\n",
            [](MixerTransitionSphere& t)
            {
                // The sphere's section is headed [MixerTriggerBox], while the box in the row above
                // uses [MixerBox]; the two must not be exchanged.
                EXPECT_STREQ(t.reverbInside.c_str(), "Cave");
                EXPECT_FLOAT_EQ(t.innerAmbienceVolume, 0.4f);
                // The inner and outer lists have sections with the same heading, name and keys;
                // only the group around them tells them apart. The different entries, "Wind" and
                // "Steps", show that neither was read into the other.
                ASSERT_EQ(t.preloadInnerModule.preloadGroups.size(), 1u);
                EXPECT_STREQ(t.preloadInnerModule.preloadGroups[0].c_str(), "Wind");
                ASSERT_EQ(t.preloadOuterModule.preloadGroups.size(), 1u);
                EXPECT_STREQ(t.preloadOuterModule.preloadGroups[0].c_str(), "Steps");
            }),
        Row<FlyManager>("the flies' movement",
                        "[FlyManager] \"T\"\n{\n\"Size\" 0.070000\n" +
                            Group("Movement", "\"Randomized Move Factor\" 0.300000\n") + "}\n",
                        [](FlyManager& t)
                        {
                            // The size is a key of the class section and the factor below one of
                            // the "Movement" group, yet both end up in the same properties.
                            EXPECT_FLOAT_EQ(t.GetProperties().size, 0.07f);
                            EXPECT_FLOAT_EQ(t.GetProperties().randomizeFactor, 0.3f);
                        }),
        Row<SnowManager>(
            "the snow's groups",
            "[SnowManager] \"T\"\n{\n\"Num. groups\" 2\n" + Group("Group 0", "\"Wind factor\" 0.500000\n") +
                Group("Group 1", "\"Bucket scale\" 2.000000\n") + "}\n",
            [](SnowManager& t)
            {
                ASSERT_EQ(t.groups.size(), 2u);
                // The number in a group's heading is the index itself, counted from 0. Each group
                // sets another key, so a value in the wrong group would be seen.
                EXPECT_FLOAT_EQ(t.groups[0].windFactor, 0.5f);
                EXPECT_FLOAT_EQ(t.groups[1].bucketScale, 2.0f);
            },
            // Groups there already: reading them builds nothing.
            [](SnowManager& t)
            {
                // The vector and the count are set together and match the "Num. groups" 2 of the
                // block, so both group sections have an element to go to.
                t.groups.resize(2);
                t.numGroups = 2;
            }),
        Row<Door>("a door's six sounds",
                  "[Door] \"T\"\n{\n\"modelName: \" \"\"\n\"opening speed\" 2.000000\n" + doorSounds + "}\n",
                  [shot](Door& t)
                  {
                      EXPECT_FLOAT_EQ(t.openingSpeed, 2.0f);
                      // The settings give the event's name, the door keeps its id. The expected id
                      // is captured by value because this check runs after Cases() has returned.
                      for (int id : {t.openingDoorSfx, t.openDoorSfx, t.closingDoorSfx, t.closedDoorSfx,
                                     t.rattleDoorSfx, t.unlockDoorSfx})
                          EXPECT_EQ(id, shot);
                  }),
        Row<RockfallTrigger>(
            "the rockfall's settings",
            "[RockfallTrigger] \"T\"\n{\n" +
                Group("Rockfall Settings",
                      "\"Avoid Time\" 2.500000\n\"Rockmodel offset\" 0.000000 1.000000 0.000000\n") +
                "}\n",
            [](RockfallTrigger& t)
            {
                // Two keys of the group are enough here: the block tests the layout, while the
                // rockfall's own test reads the full set of keys.
                EXPECT_FLOAT_EQ(t.avoidRocksTime, 2.5f);
                EXPECT_EQ(t.rockModelOffset, Vector3(0, 1, 0));
            }),
        Row<NegativePlace>("the shadow-rift place's general, rift and flash keys",
                           "[NegativePlace] \"T\"\n{\n" +
                               Group("General", "\"Max Desaturation\" 0.700000\n") +
                               Group("ShadowRift", Group("Flash", "\"Fade Out Time\" 2.000000\n") +
                                                       "\"Damage Time\" 3.000000\n") +
                               "}\n",
                           [](NegativePlace& t)
                           {
                               EXPECT_FLOAT_EQ(t.maxDesaturation, 0.7f);
                               // The "Flash" group lies inside "ShadowRift", and "Damage Time"
                               // comes after it. The damage time arrives only if reading goes back
                               // to the outer group when the inner one ends.
                               EXPECT_FLOAT_EQ(t.flashFadeOutTime, 2.0f);
                               EXPECT_FLOAT_EQ(t.damageTime, 3.0f);
                           }),
    };
}

TEST(SettingsSections, EachClassReadsItsGroupsUnderTheirHeadingsWhole)
{
    // Must be asked before Init(), after which the answer would be the same in either case. It
    // decides whether this test may shut the physics down at the end or has to leave it running
    // for whoever started it.
    const bool ownsPhysics = !Physics::Instance().IsInitialized();
    Physics::Instance().Init();
    // Declared before the sound engine, so it is destroyed after it: the folder with the sound
    // files is still there if the test is left early.
    TempFolder soundDisc;
    std::optional<ScopedSoundEngine> sound;
    ASSERT_TRUE(SoundTest::StartTestSoundEngine(soundDisc, sound));
    // The lookup needs the running engine, so it comes after the start. The assertion below stops
    // the test if the event is not known, since the door row would then have no valid id to
    // compare with.
    const int shot = SoundEngine::Instance().GetEventUniqueIdFromEventName(SHOT);
    ASSERT_GE(shot, 0);

    for (const Case& c : Cases(shot))
    {
        SCOPED_TRACE(c.what);
        // The object lives for one pass of the loop. It is gone before the next row begins, and
        // the last one before sound and physics are shut down.
        std::unique_ptr<Object> object = c.make();
        // Each text returned becomes a failure of its own but does not end the row, so the values
        // are still checked and one run shows everything that is wrong.
        for (const std::string& text : ReadSettingsBlock(*object, "T", "C", c.block))
            ADD_FAILURE() << text;
        c.check(*object);
    }

    SoundTest::StopTestSoundEngine(sound);
    if (ownsPhysics)
        Physics::Instance().Exit();
}

} // namespace
