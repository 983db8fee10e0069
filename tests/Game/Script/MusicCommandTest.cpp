// The music and ambience commands steer the sound system's players and mix:
// special mode entered once and left once, fades to silence, slot 0's
// volume, reverb presets, the master volume, the listener, and the event
// log of commands read.
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommands/MusicCommands.h"
#include "Game/Sound/SoundListenerController.h"
#include "Library/CommonSettings.h"
#include "Library/GameElements/CameraElement.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Sound/AmbienceFixture.h"

#include <memory>
#include <string>

namespace SoundTest
{
namespace
{

// Runs the music, ambience, reverb, master volume and listener commands on the engine of the
// ambience fixture and checks the players, faders and mix they steer. One helper builds a music
// command and another executes a command and expects it to finish. Fader targets and fade times
// can be read straight after Execute, but a change of the playing event shows only once Frames has
// let the sound system run. The event log switch and the listener are shared by all tests, so
// teardown resets them before the base fixture's own. The last two tests cover reading, validation
// and copying.
class MusicCommandTest : public AmbienceEngineTest
{
protected:
    void TearDown() override
    {
        CommonSettings::Instance().logSoundEvents = false;
        SoundListenerController::Instance().SetListener(SoundListenerController::LISTENER_PLAYER, nullptr);
        // A test may have left the address of its local camera element here, so the pointer is
        // cleared in addition to choosing the player.
        SoundListenerController::Instance().listenerCameraElement = nullptr;
        AmbienceEngineTest::TearDown();
    }
    // The defaults describe special music with a fade of one second. The action is a plain int so
    // that values outside the enum can be passed.
    static CommandChangeMusic Music(int action, const char* event = "", bool special = true,
                                    float value = 1.0f, float fade = 1.0f)
    {
        CommandChangeMusic command;
        command.action.SetInt(action, ScriptParameter::TYPE_ENUMERATION);
        command.musicEventName.SetString(event, ScriptParameter::TYPE_DYNAMICENUMERATION);
        command.specialMusic.SetBool(special);
        command.value.SetFloat(value);
        command.fadeTime.SetFloat(fade);
        return command;
    }
    // The check is not fatal, so a test still goes on to compare the state after a wrong result.
    static void Run(ScriptCommand& command) { EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED); }
};

TEST_F(MusicCommandTest, ASpecialSwitchTwiceEntersSpecialModeOnceAndOneLeaveEndsIt)
{
    CommandChangeMusic leave = Music(CommandChangeMusic::ACTION_LEAVE_SPECIAL);
    // Leaving before any entering must keep the counter at 0. If it fell to -1, the switch below
    // would only bring it back to 0.
    Run(leave);
    EXPECT_EQ(music.numSpecialSettingsSet, 0) << "leaving what is not active does nothing";
    EXPECT_FALSE(music.shouldLeaveSpecialSetting);

    CommandChangeMusic special = Music(CommandChangeMusic::ACTION_SWITCH, "ZAV_01/music/Combat_Music_NEW");
    Run(special);
    EXPECT_EQ(music.numSpecialSettingsSet, 1);
    // A frame is 0.1 seconds here, as the fades further down show, so 25 frames leave 2.5 seconds
    // for the one-second fade.
    Frames(25);
    EXPECT_EQ(music.currentMusicId, COMBAT_ID);
    // The same switch again must not count twice, or the single leave below would still leave the
    // counter at 1.
    Run(special);
    EXPECT_EQ(music.numSpecialSettingsSet, 1) << "already special: not entered again";
    Run(leave);
    EXPECT_EQ(music.numSpecialSettingsSet, 0);
    // The counter is already back at 0, while this flag keeps the request to leave the special
    // setting.
    EXPECT_TRUE(music.shouldLeaveSpecialSetting);
}

// A plain switch leaves special mode alone; "do not change" and unknown
// choices touch nothing.
TEST_F(MusicCommandTest, APlainSwitchEntersNoSpecialModeAndNothingChangesNothing)
{
    // With a fade time of 0 a few frames are enough for the new music to be the current one.
    CommandChangeMusic plain =
        Music(CommandChangeMusic::ACTION_SWITCH, "ZAV_01/music/MUS_FRONTEND01", false, 1.0f, 0.0f);
    Run(plain);
    EXPECT_EQ(music.numSpecialSettingsSet, 0);
    Frames(3);
    ASSERT_EQ(music.currentMusicId, FRONTEND_ID);
    // ACTION_NOTHING is a choice of its own, while 6 is an unknown value; both must have the same
    // lack of effect.
    for (const int action : {static_cast<int>(CommandChangeMusic::ACTION_NOTHING), 6})
    {
        // Each parameter would show if it were used: another event, special mode switched on, and
        // 0.3 where the volume target is 1.0 and the pitch target 0.0.
        CommandChangeMusic nothing = Music(action, "ZAV_01/music/Combat_Music_NEW", true, 0.3f, 0.0f);
        Run(nothing);
        Frames(3);
        EXPECT_EQ(music.currentMusicId, FRONTEND_ID) << action;
        EXPECT_EQ(music.numSpecialSettingsSet, 0) << action;
        EXPECT_FLOAT_EQ(music.volumeFader.GetRequestedValue(), 1.0f) << action;
        EXPECT_FLOAT_EQ(music.pitchFader.GetRequestedValue(), 0.0f) << action;
    }
}

TEST_F(MusicCommandTest, StopFadesTheMusicToSilenceOverItsFadeTime)
{
    // Started on the player directly, so the stop is the only command under test.
    music.Switch(FRONTEND_ID, 0.0f, 0.0f, false);
    Frames(3);
    ASSERT_EQ(music.currentMusicId, FRONTEND_ID);
    CommandChangeMusic stop = Music(CommandChangeMusic::ACTION_STOP, "", false, 1.0f, 3.0f);
    Run(stop);
    EXPECT_NEAR(FadeSeconds(music.crossFader), 3.0f, 1e-4f);
    // 15 frames are 1.5 of the 3 seconds, so the music has to be still there. The 20 that follow
    // make 3.5 seconds, past the end of the fade.
    Frames(15);
    EXPECT_EQ(music.currentMusicId, FRONTEND_ID) << "still fading half way";
    Frames(20);
    // An id of -1 means that no music is current.
    EXPECT_EQ(music.currentMusicId, -1);
    EXPECT_EQ(Live("ZAV_01/music/MUS_FRONTEND01"), 0);
}

TEST_F(MusicCommandTest, VolumeAndPitchFadeTheMusicAndCombatMusicIsSetAndReset)
{
    CommandChangeMusic volume = Music(CommandChangeMusic::ACTION_VOLUME, "", false, 0.4f, 2.0f);
    Run(volume);
    // The requested value is the fader's target and is set by Execute at once; the fade time only
    // says how long the way there takes.
    EXPECT_FLOAT_EQ(music.volumeFader.GetRequestedValue(), 0.4f);
    EXPECT_NEAR(FadeSeconds(music.volumeFader), 2.0f, 1e-4f);
    // Pitch may be negative, unlike the volume: validation accepts -1 to 1 for the one and 0 to 1
    // for the other.
    CommandChangeMusic pitch = Music(CommandChangeMusic::ACTION_PITCH, "", false, -0.5f, 1.0f);
    Run(pitch);
    EXPECT_FLOAT_EQ(music.pitchFader.GetRequestedValue(), -0.5f);

    // The action keeps its default, which sets the combat music.
    CommandChangeCombatMusic combat;
    combat.combatMusicEventName.SetString("ZAV_01/music/Combat_Music_NEW_2",
                                          ScriptParameter::TYPE_DYNAMICENUMERATION);
    Run(combat);
    EXPECT_EQ(music.specialCombatMusic, String("ZAV_01/music/Combat_Music_NEW_2"));
    combat.action.SetInt(2, ScriptParameter::TYPE_ENUMERATION);
    // The name changes along with the unknown choice, so a command that stored it anyway would be
    // caught.
    combat.combatMusicEventName.SetString("ZAV_01/music/MUS_SHORT", ScriptParameter::TYPE_DYNAMICENUMERATION);
    Run(combat);
    EXPECT_EQ(music.specialCombatMusic, String("ZAV_01/music/Combat_Music_NEW_2"))
        << "an unknown choice keeps it";
    // The command still carries MUS_SHORT here; a reset has to ignore that name and leave the
    // setting empty.
    combat.action.SetInt(CommandChangeCombatMusic::ACTION_RESET, ScriptParameter::TYPE_ENUMERATION);
    Run(combat);
    EXPECT_TRUE(music.specialCombatMusic.IsEmpty());
}

TEST_F(MusicCommandTest, AmbienceVolumeIsSetAtOnceWithoutAFadeAndFadesOtherwise)
{
    CommandChangeAmbience switchTo;
    switchTo.action.SetInt(CommandChangeAmbience::ACTION_SWITCH, ScriptParameter::TYPE_ENUMERATION);
    switchTo.ambienceEventName.SetString("ZAV_01/ambience/outside/drone",
                                         ScriptParameter::TYPE_DYNAMICENUMERATION);
    Run(switchTo);
    // The slot gets its event from the updates, and the assert keeps the test from reading through
    // a null pointer.
    Frames(2);
    ASSERT_NE(ambience.ambienceSlots[0].event, nullptr);
    EXPECT_EQ(ambience.ambienceSlots[0].event->GetSystemID(), DRONE_ID);

    CommandChangeAmbience volume;
    volume.action.SetInt(CommandChangeAmbience::ACTION_VOLUME, ScriptParameter::TYPE_ENUMERATION);
    volume.value.SetFloat(0.3f);
    volume.fadeTime.SetFloat(0.0f);
    // No frame runs between this and the check, so without a fade Execute itself has to write the
    // slot's volume.
    Run(volume);
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].volume, 0.3f) << "at once";
    volume.value.SetFloat(0.9f);
    volume.fadeTime.SetFloat(2.0f);
    Run(volume);
    // With a fade the slot keeps its old volume after Execute, and only the fader knows the new
    // target.
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].volume, 0.3f);
    EXPECT_NEAR(FadeSeconds(ambience.ambienceSlots[0].volumeFader), 2.0f, 1e-4f);
    // 10 frames are 1 of the 2 seconds, so the volume is half way: 0.3 + 0.5 * (0.9 - 0.3) = 0.6.
    Frames(10);
    EXPECT_NEAR(ambience.CalculateCurrentVolume(AmbiencePlayer::AMBIENCE_SLOT_0, false), 0.6f, 1e-4f);
    // 11 more frames make 2.1 seconds, just past the end, where the volume has to settle on the
    // target.
    Frames(11);
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].volume, 0.9f);

    CommandChangeAmbience pitch;
    pitch.action.SetInt(CommandChangeAmbience::ACTION_PITCH, ScriptParameter::TYPE_ENUMERATION);
    pitch.value.SetFloat(-0.25f);
    pitch.fadeTime.SetFloat(1.5f);
    Run(pitch);
    // The pitch target is held in two places, the slot and its fader, and the command has to set
    // both alike.
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].nextPitch, -0.25f);
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].pitchFader.GetRequestedValue(), -0.25f);
    EXPECT_NEAR(FadeSeconds(ambience.ambienceSlots[0].pitchFader), 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].volume, 0.9f) << "the pitch leaves the volume";

    // "Do not change" and unknown choices leave the slot playing as it is.
    for (const int action : {static_cast<int>(CommandChangeAmbience::ACTION_NOTHING), 5})
    {
        CommandChangeAmbience nothing;
        nothing.action.SetInt(action, ScriptParameter::TYPE_ENUMERATION);
        nothing.ambienceEventName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
        nothing.value.SetFloat(0.1f);
        // Without a fade a wrongly used 0.1 would reach the volume at once, so two frames are
        // plenty to notice it.
        nothing.fadeTime.SetFloat(0.0f);
        Run(nothing);
        Frames(2);
        ASSERT_NE(ambience.ambienceSlots[0].event, nullptr) << action;
        EXPECT_EQ(ambience.ambienceSlots[0].event->GetSystemID(), DRONE_ID) << action;
        EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].volume, 0.9f) << action;
        EXPECT_FLOAT_EQ(ambience.ambienceSlots[0].nextPitch, -0.25f) << action;
    }

    CommandChangeAmbience stop;
    stop.action.SetInt(CommandChangeAmbience::ACTION_STOP, ScriptParameter::TYPE_ENUMERATION);
    stop.fadeTime.SetFloat(1.0f);
    Run(stop);
    // 15 frames are 1.5 seconds, enough for the one-second fade to end and the slot to be given
    // up.
    Frames(15);
    EXPECT_TRUE(ambience.IsFree(AmbiencePlayer::AMBIENCE_SLOT_0));
}

TEST_F(MusicCommandTest, ReverbBlendsFromNoneByItsAmountAndAnUnknownPresetChangesNothing)
{
    // The expected mix is worked out from the two presets as FMOD returns them, so the test holds
    // no reverb numbers of its own.
    FMOD_REVERB_PROPERTIES none = {};
    FMOD_REVERB_PROPERTIES cave = {};
    ASSERT_EQ(engine.eventSystem->getReverbPreset("none", &none), FMOD_OK);
    ASSERT_EQ(engine.eventSystem->getReverbPreset("big_cave", &cave), FMOD_OK);
    CommandChangeReverb reverb;
    reverb.reverbName.SetString("big_cave");
    reverb.reverbAmount.SetFloat(0.5f);
    Run(reverb);
    FMOD_REVERB_PROPERTIES set = SoundKitHost::Reverb();
    // An amount of 0.5 gives the mean of both presets. Room is an integer in FMOD, so it is
    // compared exactly and by integer division, while DecayTime is a float and gets a tolerance.
    EXPECT_EQ(set.Room, (none.Room + cave.Room) / 2);
    EXPECT_NEAR(set.DecayTime, (none.DecayTime + cave.DecayTime) / 2.0f, 1e-4f);
    EXPECT_EQ(engine.currentReverb, String("big_cave"));

    // An amount of 0 yields the plain "none" values although a cave is named, which gives the
    // unknown preset below a known state to leave alone.
    reverb.reverbAmount.SetFloat(0.0f);
    Run(reverb);
    set = SoundKitHost::Reverb();
    EXPECT_EQ(set.Room, none.Room);
    EXPECT_NEAR(set.DecayTime, none.DecayTime, 1e-5f);

    // Asked for at full amount, so any effect would be plain to see. The mix, the current name and
    // the stored amount all have to stay as the previous command left them.
    reverb.reverbName.SetString("no_such_room");
    reverb.reverbAmount.SetFloat(1.0f);
    Run(reverb);
    EXPECT_EQ(SoundKitHost::Reverb().Room, none.Room);
    EXPECT_EQ(engine.currentReverb, String("big_cave"));
    EXPECT_FLOAT_EQ(engine.currentReverbAmount, 0.0f);

    int field = 0;
    // Amounts above 1 are refused by validation, whatever the name is.
    reverb.reverbAmount.SetFloat(1.5f);
    EXPECT_EQ(reverb.Validate(nullptr, field), String("CL2|illegal reverb amount value"));
}

TEST_F(MusicCommandTest, MasterVolumeZeroWithoutFadeSilencesEveryCategoryAtOnce)
{
    CommandChangeMasterVolume master;
    master.volume.SetFloat(0.0f);
    master.fadeTime.SetFloat(0.0f);
    // No frame follows, so the category's volume must already be 0 when Execute returns.
    Run(master);
    EXPECT_FLOAT_EQ(SoundKitHost::CategoryVolume("master"), 0.0f)
        << "every category under master, before any update";
    master.volume.SetFloat(1.0f);
    // With a fade time the change goes through the engine's fader instead, whose length is what
    // gets checked.
    master.fadeTime.SetFloat(1.0f);
    Run(master);
    EXPECT_NEAR(FadeSeconds(engine.masterVolume), 1.0f, 1e-4f) << "back up over a second";
}

TEST_F(MusicCommandTest, TheListenerFollowsTheChoiceAndAWrongElementGivesNoCamera)
{
    SoundListenerController& listener = SoundListenerController::Instance();
    // An ordinary element that is no camera: valid as a game element listener, wrong as a camera
    // listener.
    TriggerTest::Walker box("Box");
    CommandChangeListener command;
    command.newListener.SetInt(SoundListenerController::LISTENER_GAMEELEMENT,
                               ScriptParameter::TYPE_ENUMERATION);
    command.listenerGameElement.SetGameElement(&box);
    int field = 0;
    EXPECT_TRUE(command.Validate(nullptr, field).IsEmpty());
    Run(command);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_GAMEELEMENT);
    EXPECT_EQ(listener.listenerElement, &box);

    command.newListener.SetInt(SoundListenerController::LISTENER_CAMERA, ScriptParameter::TYPE_ENUMERATION);
    EXPECT_EQ(command.Validate(nullptr, field), String("CL2|GameElement has to be camera element"));
    // Execute does not refuse what Validate does: the listener type changes, and the element of
    // the wrong class leaves the camera pointer null.
    Run(command);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_CAMERA);
    EXPECT_EQ(listener.listenerCameraElement, nullptr);

    CameraElement camera;
    camera.SetName("Cam");
    // The same choice with a real camera element now passes validation and is stored as the
    // listener's camera.
    command.listenerGameElement.SetGameElement(&camera);
    EXPECT_TRUE(command.Validate(nullptr, field).IsEmpty());
    Run(command);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_CAMERA);
    EXPECT_EQ(listener.listenerCameraElement, &camera);

    command.newListener.SetInt(SoundListenerController::LISTENER_PLAYER, ScriptParameter::TYPE_ENUMERATION);
    Run(command);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_PLAYER);
    // The listener was just set to the player, so an unknown value that changed the type would
    // show.
    command.newListener.SetInt(4, ScriptParameter::TYPE_ENUMERATION);
    Run(command);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_PLAYER)
        << "an unknown choice keeps the listener";
    command.newListener.SetInt(SoundListenerController::LISTENER_ACTIVE_CAMERA,
                               ScriptParameter::TYPE_ENUMERATION);
    Run(command);
    EXPECT_EQ(listener.type, SoundListenerController::LISTENER_ACTIVE_CAMERA);
    // Dropped by hand because it may still point to the local camera element above.
    listener.listenerCameraElement = nullptr;
    command.newListener.SetInt(SoundListenerController::LISTENER_GAMEELEMENT,
                               ScriptParameter::TYPE_ENUMERATION);
    // A game element listener needs an element, so null is refused here, with a message of its own
    // and not the one about the camera.
    command.listenerGameElement.SetGameElement(nullptr);
    EXPECT_EQ(command.Validate(nullptr, field), String("CL2|GameElement has to be chosen"));
}

TEST_F(MusicCommandTest, ReadWithTheEventLogOnlyASwitchReportsItsEvent)
{
    // The switch is shared by all tests; teardown turns it off again.
    CommonSettings::Instance().logSoundEvents = true;
    TriggerTest::Walker owner("Owner");
    const struct
    {
        int action;
        bool logged;
    } cases[] = {{CommandChangeMusic::ACTION_VOLUME, false}, {CommandChangeMusic::ACTION_SWITCH, true}};
    for (const auto& c : cases)
    {
        // Both records are emptied for each case, so the sizes checked below count this case
        // alone.
        engine.soundLogLines.clear();
        engine.allUsedEventNames.clear();
        // Both cases name the same event, so the action alone decides whether it is reported.
        CommandChangeMusic written = Music(c.action, "ZAV_01/music/MUS_SHORT");
        const std::string text = WriteSettings(written, "C");
        EXPECT_TRUE(engine.soundLogLines.empty()) << "writing reports nothing";
        CommandChangeMusic read;
        // The "(Owner)" at the end of the report is the name of the active script's element, so
        // reading has to happen between the push and the pop.
        Script::PushActive(nullptr, &owner);
        ReadSettings(read, "C", text);
        Script::PopActive();
        EXPECT_EQ(read.action.GetInt(), c.action);
        if (!c.logged)
        {
            EXPECT_TRUE(engine.soundLogLines.empty());
            EXPECT_TRUE(engine.allUsedEventNames.empty());
            continue;
        }
        // The sizes are asserted before the first entry is read, since indexing an empty list is
        // undefined.
        ASSERT_EQ(engine.soundLogLines.size(), 1u);
        EXPECT_EQ(engine.soundLogLines[0],
                  String(">>>>> Creating CommandChangeMusic: ZAV_01/music/MUS_SHORT  (Owner)\n"));
        ASSERT_EQ(engine.allUsedEventNames.size(), 1u);
        // The name is recorded together with the event's id, so it has to have been resolved while
        // reading.
        EXPECT_EQ(engine.allUsedEventNames[0].first, SHORT_MUSIC_ID);
    }
}

TEST_F(MusicCommandTest, ValidationChecksValueRangesAndFadeTimesInOrder)
{
    // Choice 3 takes values from 0 to 1 and choice 4 from -1 to 1, while choice 2 is not checked
    // at all: 7.0 with a fade of -1 passes. The first row breaks both rules and expects the CL1
    // message, so the value is checked before the fade time.
    const struct
    {
        int action;
        float value;
        float fade;
        const char* message;
    } cases[] = {{3, 1.5f, -1.0f, "CL1|Value has to be between 0.0f and 1.0f"},
                 {4, -0.5f, 1.0f, ""},
                 {4, -1.5f, 1.0f, "CL1|Value has to be between -1.0f and 1.0f"},
                 {3, 0.5f, -0.1f, "CL2|FadeTime has to be bigger or equal to zero"},
                 {2, 7.0f, -1.0f, ""}};
    for (const auto& c : cases)
    {
        int field = 0;
        CommandChangeMusic musicCommand = Music(c.action, "", false, c.value, c.fade);
        EXPECT_EQ(musicCommand.Validate(nullptr, field), String(c.message)) << c.action << " " << c.value;
        CommandChangeAmbience ambienceCommand;
        // The same raw number goes to both commands, so the two action enums have to agree in
        // their numbering and messages.
        ambienceCommand.action.SetInt(c.action, ScriptParameter::TYPE_ENUMERATION);
        ambienceCommand.value.SetFloat(c.value);
        ambienceCommand.fadeTime.SetFloat(c.fade);
        EXPECT_EQ(ambienceCommand.Validate(nullptr, field), String(c.message));
    }
    // Copies keep every value.
    CommandChangeMusic original = Music(2, "ZAV_01/music/MUS_SHORT", false, 0.2f, 4.0f);
    // Switched off so that the copy has to carry the active flag along with the parameters.
    original.SetActive(false);
    std::unique_ptr<ScriptCommand> copy(original.Copy());
    auto* same = dynamic_cast<CommandChangeMusic*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_FALSE(same->IsActive());
    EXPECT_STREQ(same->musicEventName.GetString(), "ZAV_01/music/MUS_SHORT");
    EXPECT_FLOAT_EQ(same->fadeTime.GetFloat(), 4.0f);
}

} // namespace
} // namespace SoundTest
