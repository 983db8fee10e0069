/*
 * Runs the music player against the test sound project and checks its fields, its sound events and
 * the instances in the sound kit. Time moves in frames of 0.1 s on a virtual clock, so the frame
 * counts in the tests are chosen against the fade times of the switches. A frame updates the
 * engine before the player, which is why a start or stop made by the player is looked for in the
 * kit one frame later. Many tests deal with two layers: normal settings, and special settings that
 * back up the normal ones on entry and bring them back after the last leave.
 */
#include "Library/Sound/MusicPlayer.h"

#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Camera/CameraSurroundings.h"
#include "Library/Math/Random.h"
#include "Library/Sound/SoundEvent.h"
#include "tests/Library/Sound/MusicFixture.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <set>

namespace SoundTest
{
namespace
{

const char* const FRONTEND = "ZAV_01/music/MUS_FRONTEND01";
const char* const COMBAT = "ZAV_01/music/Combat_Music_NEW";

// Answers with neutral values except for sensing, which a test flips to choose whether the
// negative place factor counts.
class SensingSurroundings : public CameraSurroundings
{
public:
    GameElement* GetPlayer() const override { return nullptr; }
    Vector3 GetPlayerMovementThisFrame() const override { return Vector3::ZERO; }
    bool IsPlayerSensing() const override { return sensing; }
    Wind GetWind() const override { return Wind(); }
    bool sensing = false;
};

class MusicPlayerTest : public MusicEngineTest
{
protected:
    // A music playing at full volume after a switch with 0.5 s fades.
    void Playing(int id)
    {
        // Both fades together take 1 s, so the 12 frames (1.2 s) below carry the switch past its
        // end.
        ASSERT_TRUE(music.Switch(id, 0.5f, 0.5f, false));
        Frames(12);
        ASSERT_FALSE(music.switchMusic);
        ASSERT_EQ(music.currentMusicId, id);
        ASSERT_NE(music.GetMusicEvent(), nullptr);
    }
};

TEST_F(MusicPlayerTest, ASwitchFadesOutTheOldMusicThenStartsTheNewOneAndFadesItIn)
{
    Playing(FRONTEND_ID);
    EXPECT_EQ(Live(FRONTEND), 1);
    // With a fade-out of 0.5 s, three frames leave the cross fader at 1 - 0.3 / 0.5 = 0.4. The old
    // music stays current until the fade-out is over.
    ASSERT_TRUE(music.Switch(COMBAT_ID, 1.0f, 0.5f, false)); // fade-in first
    Frames(3);
    EXPECT_NEAR(music.crossFader.GetValue(), 0.4f, 1e-4f);
    EXPECT_NEAR(music.GetMusicEvent()->volume, 0.4f, 1e-4f);
    EXPECT_EQ(music.currentMusicId, FRONTEND_ID);
    Frames(3); // the fade-out ends: the new music starts silent
    EXPECT_EQ(music.currentMusicId, COMBAT_ID);
    // The pending id is cleared as soon as the new music has taken over, though switchMusic stays
    // set during the fade-in.
    EXPECT_EQ(music.nextMusicId, -1);
    Frame(); // the kit sees it at the engine's next update
    EXPECT_EQ(Live(FRONTEND), 0);
    EXPECT_EQ(Live(COMBAT), 1);
    // Brings the total to 18 frames, 1.8 s, past the 1.5 s of both fades.
    Frames(11);
    EXPECT_FALSE(music.switchMusic);
    EXPECT_FLOAT_EQ(music.GetMusicEvent()->volume, 1.0f);
    const auto all = SoundKitHost::Instances();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NEAR(all[0].volume, 1.0f, 1e-5f); // what the kit was given
}

TEST_F(MusicPlayerTest, ASwitchToThePlayingMusicDoesNothingAndSilenceIsIdMinusOneOrAnEmptyPath)
{
    Playing(FRONTEND_ID);
    // The pointer is kept to show that the same event goes on playing and was not replaced by a
    // new one with the same id.
    SoundEvent* playing = music.GetMusicEvent();
    EXPECT_TRUE(music.Switch(FRONTEND, 1.0f, 1.0f, false));
    EXPECT_FALSE(music.switchMusic);
    EXPECT_EQ(music.GetMusicEvent(), playing);

    // The cast gives both list entries one type; a bare nullptr next to a string literal could not
    // be deduced.
    for (const char* silence : {static_cast<const char*>(nullptr), ""})
    {
        EXPECT_TRUE(music.Switch(silence, 0.2f, 0.2f, false));
        // Here -1 is the target of a running switch, while elsewhere it means that nothing is
        // pending. switchMusic tells the two apart.
        EXPECT_EQ(music.nextMusicId, -1);
        Frames(6);
        EXPECT_EQ(music.GetMusicEvent(), nullptr);
        EXPECT_EQ(music.currentMusicId, -1);
        EXPECT_EQ(Live(FRONTEND), 0);
        // Starts the music again, so that the next round, and the switch to -1 after the loop,
        // have something to silence.
        Playing(FRONTEND_ID);
    }
    EXPECT_TRUE(music.Switch(-1, 0.2f, 0.2f, false));
    Frames(6);
    EXPECT_EQ(music.currentMusicId, -1);
    EXPECT_EQ(Live(FRONTEND), 0);
}

TEST_F(MusicPlayerTest, SpecialSwitchBackToTheMusicFadingOutBringsItBackWithoutRestart)
{
    Playing(FRONTEND_ID);
    // Needed for the special switches below, which are refused outside special settings.
    music.EnterSpecialSettings();
    ASSERT_TRUE(music.Switch(COMBAT_ID, 1.0f, 1.0f, true));
    Frames(4);
    SoundEvent* old = music.GetMusicEvent();
    const float fading = music.crossFader.GetValue();
    EXPECT_LT(fading, 1.0f);
    ASSERT_TRUE(music.Switch(FRONTEND_ID, 1.0f, 1.0f, true));
    // The switch time jumps just past the 1 s fade-out, so the switch counts as fading in and does
    // not reach the point where the old music would be exchanged.
    EXPECT_NEAR(music.currentSwitchTime, 1.1f, 1e-5f); // fade-out + 0.1
    EXPECT_EQ(music.nextMusicId, FRONTEND_ID);
    // From 1.1 s, 12 frames lead to 2.3 s, beyond the 2 s of both fades, so the switch has ended.
    Frames(12);
    EXPECT_EQ(music.GetMusicEvent(), old);
    // The one start is that of the front-end music in Playing: it was not restarted, and the
    // combat music never began.
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_EVENT_START), 1);
    EXPECT_FALSE(music.switchMusic);
    EXPECT_FLOAT_EQ(music.crossFader.GetValue(), 1.0f);
    EXPECT_EQ(Live(COMBAT), 0);
}

TEST_F(MusicPlayerTest, SpecialSwitchesWhileFadingInReplaceAtOnceAndWhileFadingOutRedirect)
{
    Playing(FRONTEND_ID);
    music.EnterSpecialSettings();
    ASSERT_TRUE(music.Switch(COMBAT_ID, 1.0f, 0.5f, true));
    Frames(2);
    // At 0.2 s of a 0.5 s fade-out the old music is still heard, so changing the target is enough
    // and COMBAT_ID is never started.
    ASSERT_TRUE(music.Switch(COMBAT_2_ID, 1.0f, 0.5f, true)); // still fading out: leads there
    EXPECT_EQ(music.nextMusicId, COMBAT_2_ID);
    Frames(5);
    EXPECT_EQ(music.currentMusicId, COMBAT_2_ID);
    EXPECT_EQ(Live(COMBAT), 0);
    // Makes sure that the next request meets the fade-in, since the fade-out would take the other
    // path.
    ASSERT_GT(music.currentSwitchTime, music.switchFadeOutTime);
    ASSERT_TRUE(music.switchMusic);
    // The id has changed before another frame runs. The frame further down is there for the kit,
    // which follows at the engine's update.
    ASSERT_TRUE(music.Switch(COMBAT_3_ID, 1.0f, 0.5f, true)); // fading in: replaced at once
    EXPECT_EQ(music.currentMusicId, COMBAT_3_ID);
    EXPECT_EQ(music.nextMusicId, -1);
    Frame();
    EXPECT_EQ(Live("ZAV_01/music/Combat_Music_NEW_2"), 0);
    EXPECT_EQ(Live("ZAV_01/music/Combat_Music_NEW_3"), 1);
}

TEST_F(MusicPlayerTest, RequestsOfTheWrongLayerOnlyChangeTheBackupOrAreRefused)
{
    Playing(FRONTEND_ID);
    // A special request needs special settings to be active; this is the one case here where
    // Switch returns false.
    EXPECT_FALSE(music.Switch(COMBAT_ID, 1.0f, 1.0f, true)); // special outside special settings
    EXPECT_FALSE(music.switchMusic);
    music.EnterSpecialSettings();
    // A normal request during special settings returns true but is written into the backup, to be
    // used when the special layer is left. A true result therefore does not mean that a switch has
    // begun.
    EXPECT_TRUE(music.Switch(COMBAT_2_ID, 1.0f, 1.0f, false));
    EXPECT_EQ(music.backupedNormalSettings.musicId, COMBAT_2_ID);
    EXPECT_FALSE(music.switchMusic);
    music.specialSettingsLocked = true;
    // The lock holds back special switches as well: the call returns true and starts nothing.
    EXPECT_TRUE(music.Switch(COMBAT_ID, 1.0f, 1.0f, true));
    EXPECT_FALSE(music.switchMusic);
    music.SetVolume(0.2f, 0.0f, false); // locked: a normal volume change is ignored
    EXPECT_FLOAT_EQ(music.volumeFader.GetValue(), 1.0f);
    // A special volume change still passes the lock, and its duration of 0 applies it at once.
    music.SetVolume(0.2f, 0.0f, true);
    EXPECT_FLOAT_EQ(music.volumeFader.GetValue(), 0.2f);
}

TEST_F(MusicPlayerTest, NestedSpecialSettingsRestoreStingerMusicAndVolumeAfterTheLastLeave)
{
    Playing(FRONTEND_ID);
    music.SetStinger(STINGER_ID, 0.7f, 0.3f);
    music.SetVolume(0.8f, 0.0f, false);
    // Entering twice takes two leaves. The first leave lowers the count, and the second asks for
    // the normal settings to come back.
    music.EnterSpecialSettings();
    music.EnterSpecialSettings();
    EXPECT_EQ(music.backupedNormalSettings.musicId, FRONTEND_ID);
    EXPECT_FLOAT_EQ(music.backupedNormalSettings.musicVolume, 0.8f);
    ASSERT_TRUE(music.Switch(COMBAT_ID, 0.5f, 0.5f, true));
    // Clears the stinger and, below, changes the volume, so that the values found after the last
    // leave must come from the backup.
    music.SetStinger(-1, 1.0f, 0.0f);
    music.SetVolume(0.3f, 0.0f, true);
    Frames(12);
    EXPECT_EQ(music.currentMusicId, COMBAT_ID);

    music.LeaveSpecialSettings();
    Frame();
    EXPECT_EQ(music.currentMusicId, COMBAT_ID);
    EXPECT_FALSE(music.shouldLeaveSpecialSetting);
    music.LeaveSpecialSettings();
    // The last leave just sets a flag and brings the count to 0. The settings are restored by the
    // player's next update, hence the frame before the next checks.
    EXPECT_TRUE(music.shouldLeaveSpecialSetting);
    EXPECT_EQ(music.numSpecialSettingsSet, 0);
    Frame();
    EXPECT_EQ(music.stingerId, STINGER_ID);
    EXPECT_FLOAT_EQ(music.stingerVolume, 0.7f);
    EXPECT_NE(music.GetStingerEvent(), nullptr);
    EXPECT_TRUE(music.switchMusic);
    EXPECT_EQ(music.nextMusicId, FRONTEND_ID);
    EXPECT_FLOAT_EQ(music.volumeFader.GetRequestedValue(), 0.8f);
    // The backed up volume returns by a fade of 1.5 s and does not jump; the 20 frames below are
    // long enough for it and for the switch.
    EXPECT_NEAR(FadeSeconds(music.volumeFader), 1.5f - 0.0f, 1e-4f);
    Frames(20);
    EXPECT_EQ(music.currentMusicId, FRONTEND_ID);
    EXPECT_FLOAT_EQ(music.volumeFader.GetValue(), 0.8f);
}

TEST_F(MusicPlayerTest, AStingerStartsAtItsDelayIntoTheSwitchOnce)
{
    Playing(FRONTEND_ID);
    music.SetStinger("ZAV_01/music/STINGER", 0.6f, 1.0f);
    ASSERT_NE(music.GetStingerEvent(), nullptr);
    ASSERT_TRUE(music.Switch(COMBAT_ID, 1.0f, 2.0f, false));
    int startedAt = -1;
    // The 40 frames last 4 s, beyond the 3 s of the switch, so a second start of the stinger would
    // show up in the count of starts.
    for (int frame = 0; frame < 40; ++frame)
    {
        Frame();
        if (startedAt < 0 && Live("ZAV_01/music/STINGER") == 1)
            startedAt = frame;
    }
    // The frame that crosses 1 s starts it (0.9 .. 1.0 or 1.0 .. 1.1).
    EXPECT_GE(startedAt, 9);
    EXPECT_LE(startedAt, 10);
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_EVENT_START), 3); // front-end, stinger, combat
}

TEST_F(MusicPlayerTest, CombatMusicNeverRepeatsAndTheFirstPickIsNeverTheFirstEntry)
{
    // A pick avoids the entry picked last, and Reset sets lastCombatMusic to 0, the index of
    // COMBAT. The first pick after a reset is thus one of the other two entries. Fixed seeds make
    // the picks repeatable.
    for (int seed = 1; seed <= 20; ++seed)
    {
        Random::Seed(seed);
        music.Reset();
        const std::string first = music.GetCombatMusic();
        EXPECT_NE(first, COMBAT) << seed;
        std::string last = first;
        std::set<std::string> picked = {first};
        for (int i = 0; i < 10; ++i)
        {
            const std::string next = music.GetCombatMusic();
            EXPECT_NE(next, last);
            last = next;
            picked.insert(next);
        }
        EXPECT_EQ(picked.size(), 3u) << "every entry has its turn; seed " << seed;
    }
    // A special combat music overrides the list and may repeat. Null removes it, leaving an empty
    // string.
    music.SetSpecialCombatMusic("ZAV_01/music/Boss");
    EXPECT_STREQ(music.GetCombatMusic(), "ZAV_01/music/Boss");
    EXPECT_STREQ(music.GetCombatMusic(), "ZAV_01/music/Boss");
    music.SetSpecialCombatMusic(nullptr);
    EXPECT_TRUE(music.specialCombatMusic.IsEmpty());
}

TEST_F(MusicPlayerTest, TheEventVolumeIsTheProductOfTheFactorsWithNegativePlaceOnlyWhenSpecialOrSensing)
{
    SensingSurroundings surroundings;
    // Set returns the surroundings it replaces. They are put back at the end of the test, because
    // the object installed here lives on the stack.
    const CameraSurroundings* previous = CameraSurroundings::Set(&surroundings);
    Playing(FRONTEND_ID);
    music.volumeFader.SetFade(0.8f);
    music.combatVolumeFactor.SetFade(0.5f);
    music.cutsceneVolumeFactor.SetFade(0.5f);
    music.redeemedVolumeFactor.SetFade(0.5f);
    // Full power takes the negative place factor to 0 at once. The next check still expects the
    // plain product, 0.8 * 0.5 * 0.5 * 0.5 = 0.1, as the player is neither sensing nor in special
    // settings.
    music.SetNegativePlacePower(1.0f, 0.0f);
    Frame();
    const float base = 0.8f * 0.5f * 0.5f * 0.5f;
    EXPECT_NEAR(music.GetMusicEvent()->volume, base, 1e-6f);
    surroundings.sensing = true;
    Frame();
    EXPECT_NEAR(music.GetMusicEvent()->volume, 0.0f, 1e-6f);
    surroundings.sensing = false;
    music.SetNegativePlacePower(0.0f, 1.0f); // back to 1 over half the time
    EXPECT_NEAR(FadeSeconds(music.negativePlaceFactor), 0.5f, 1e-5f);
    // Special settings make the factor count without sensing. One frame into the 0.5 s fade it is
    // 0.1 / 0.5 = 0.2, so the volume is 0.1 * 0.2 = 0.02.
    music.EnterSpecialSettings();
    Frame();
    EXPECT_NEAR(music.GetMusicEvent()->volume, base * 0.2f, 1e-5f);
    music.SetPitch(3.0f, 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(music.GetMusicEvent()->pitch, 3.0f);
    CameraSurroundings::Set(previous);
}

TEST_F(MusicPlayerTest, TheRunAccountNamesEachSwitchAndSilence)
{
    // The account is shared by the whole program, so it is emptied before and after use. Its other
    // entries are dropped by keeping those that begin with "music".
    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    music.Switch(COMBAT, 0.1f, 0.1f, false);
    Frames(4);
    music.Switch(COMBAT_2_ID, 0.1f, 0.1f, false);
    // No frame lies between the last two requests, yet both are listed: a line is written on the
    // request, not when the music starts. A request by path is named by that path, one by id by
    // the event's name.
    music.Switch(nullptr, 0.1f, 0.1f, false);
    account.Enable(false);
    std::vector<std::string> lines;
    for (const RunAccount::Event& event : account.GetEvents())
        if (event.what.rfind("music", 0) == 0)
            lines.push_back(event.what);
    account.Reset();
    const std::vector<std::string> wanted = {"music switch to ZAV_01/music/Combat_Music_NEW",
                                             "music switch to Combat_Music_NEW_2", "music switch to silence"};
    EXPECT_EQ(lines, wanted);
}

TEST_F(MusicPlayerTest, AnUnknownMusicLeavesSilenceWithItsIdAndAWarning)
{
    ScopedReportCapture reports;
    // Switch accepts an id that the project does not have. The current id then becomes 999 without
    // an event, so an id other than -1 is no promise that GetMusicEvent returns something.
    ASSERT_TRUE(music.Switch(999, 0.2f, 0.2f, false));
    Frames(5);
    EXPECT_EQ(music.GetMusicEvent(), nullptr);
    EXPECT_EQ(music.currentMusicId, 999);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "MusicPlayer: next music 999 not found\n"));
}

TEST_F(MusicPlayerTest, AMusicThatEndsByItselfLeavesSilenceOrTheSpecialLayer)
{
    Playing(SHORT_MUSIC_ID);
    Frames(8);
    EXPECT_EQ(music.GetMusicEvent(), nullptr);
    EXPECT_EQ(music.currentMusicId, -1);

    Playing(FRONTEND_ID);
    music.EnterSpecialSettings();
    // The 12 frames cover the 0.2 s switch and the 0.5 s of music. When it ends by itself the
    // player leaves the special layer, and the second 12 frames bring the front-end music back.
    ASSERT_TRUE(music.Switch(SHORT_MUSIC_ID, 0.1f, 0.1f, true));
    Frames(12);
    EXPECT_EQ(music.numSpecialSettingsSet, 0);
    Frames(12);
    EXPECT_EQ(music.currentMusicId, FRONTEND_ID);
}

TEST_F(MusicPlayerTest, SaveDataKeepsItsKeysAndRecreatesTheMusicSilentAndAlwaysReal)
{
    // Records the calls without storing data. The count and the first and last key pin the layout,
    // on which reading older save data depends.
    RecordingSerializer keys;
    music.SerializeSaveData(&keys, "Music Player");
    ASSERT_EQ(keys.calls.size(), 33u); // section, 31 keys, end
    EXPECT_EQ(keys.calls[1], "key current music");
    EXPECT_EQ(keys.calls[31], "key cutsceneVolumeRequested");

    Playing(COMBAT_ID);
    music.SetStinger(STINGER_ID, 0.5f, 0.25f);
    music.EnterSpecialSettings();
    music.SetVolume(0.6f, 0.0f, true);
    music.combatVolumeFactor.SetFade(0.7f);
    // Changed on purpose although it is not restored: after reading, the factor is 1 and not 0.2.
    music.redeemedVolumeFactor.SetFade(0.2f);
    music.specialSettingsLocked = true;
    const std::string saved = WriteSaveData(music, "Music Player");

    music.Reset();
    ReadSaveData(music, "Music Player", saved);
    EXPECT_EQ(music.currentMusicId, COMBAT_ID);
    EXPECT_EQ(music.numSpecialSettingsSet, 1);
    EXPECT_TRUE(music.specialSettingsLocked);
    EXPECT_EQ(music.stingerId, STINGER_ID);
    EXPECT_FLOAT_EQ(music.stingerDelay, 0.25f);
    EXPECT_EQ(music.backupedNormalSettings.musicId, COMBAT_ID);
    EXPECT_FLOAT_EQ(music.volumeFader.GetValue(), 0.6f);
    EXPECT_FLOAT_EQ(music.combatVolumeFactor.GetValue(), 0.7f);
    EXPECT_FLOAT_EQ(music.redeemedVolumeFactor.GetValue(), 1.0f);
    ASSERT_NE(music.GetMusicEvent(), nullptr);
    EXPECT_TRUE(music.GetMusicEvent()->forceAlwaysReal);
    // The music is created silent and gets its real volume, 0.6 * 0.7 = 0.42, from the first
    // update.
    EXPECT_FLOAT_EQ(music.GetMusicEvent()->volume, 0.0f);
    // The stinger's id, volume and delay are read back, but its event is not created by loading.
    EXPECT_EQ(music.GetStingerEvent(), nullptr);
    Frame();
    EXPECT_NEAR(music.GetMusicEvent()->volume, 0.6f * 0.7f, 1e-5f);
    // Writing again after loading and one frame must give the same text, which also covers the
    // keys that are not checked one by one.
    EXPECT_EQ(WriteSaveData(music, "Music Player"), saved);
}

TEST_F(MusicPlayerTest, AStingerStartsInTheFrameThatCrossesItsDelayAtItsVolume)
{
    Playing(FRONTEND_ID);
    // A delay of 0.25 s lies between two frame ends, so rounding cannot move the start into a
    // neighbouring frame.
    music.SetStinger(STINGER_ID, 0.6f, 0.25f);
    SoundEvent* stinger = music.GetStingerEvent();
    ASSERT_NE(stinger, nullptr);
    ASSERT_TRUE(music.Switch(COMBAT_ID, 1.0f, 2.0f, false));
    Frames(2); // 0 .. 0.2 s into the switch
    EXPECT_FALSE(stinger->IsPlaying());
    Frame(); // 0.2 .. 0.3 s crosses 0.25 s
    EXPECT_TRUE(stinger->IsPlaying());
    EXPECT_FLOAT_EQ(stinger->volume, 0.6f);
}

TEST_F(MusicPlayerTest, TheNewMusicFadesInFromSilenceAndTheSwitchEndsAfterBothFades)
{
    Playing(FRONTEND_ID);
    ASSERT_TRUE(music.Switch(COMBAT_ID, 1.0f, 0.45f, false));
    Frames(4); // 0 .. 0.4 s: still fading out
    EXPECT_EQ(music.currentMusicId, FRONTEND_ID);
    Frame(); // 0.4 .. 0.5 s: the fade-out ends, the new music starts silent
    EXPECT_EQ(music.currentMusicId, COMBAT_ID);
    EXPECT_FLOAT_EQ(music.crossFader.GetValue(), 0.0f);
    Frames(2);
    EXPECT_NEAR(music.crossFader.GetValue(), 0.2f, 1e-5f);
    EXPECT_NEAR(music.GetMusicEvent()->volume, 0.2f, 1e-5f);
    Frames(8); // 1.4 s into the switch: not yet past both fades (1.45 s)
    EXPECT_TRUE(music.switchMusic);
    // The frame from 1.4 to 1.5 s crossed 1.45 s and left the switch running; this next one ends
    // it.
    Frame();
    EXPECT_FALSE(music.switchMusic);
}

TEST_F(MusicPlayerTest, TheLockHoldsOnlyInsideSpecialSettings)
{
    // The lock is set with no special settings active, and the normal volume change still takes
    // effect.
    music.specialSettingsLocked = true;
    music.SetVolume(0.5f, 0.0f, false);
    EXPECT_FLOAT_EQ(music.volumeFader.GetValue(), 0.5f);
}

TEST_F(MusicPlayerTest, ASpecialSwitchBackFadesTheOldMusicInAgainOverTheSwitchsFadeInTime)
{
    Playing(FRONTEND_ID);
    music.EnterSpecialSettings();
    ASSERT_TRUE(music.Switch(COMBAT_ID, 2.0f, 1.0f, true));
    Frames(5); // half faded out
    ASSERT_TRUE(music.Switch(FRONTEND_ID, 2.0f, 1.0f, true));
    EXPECT_NEAR(music.crossFader.GetRequestedValue(), 1.0f, 1e-6f);
    // The fade lasts the full 2 s fade-in time, although the fader starts from halfway and not
    // from 0.
    EXPECT_NEAR(FadeSeconds(music.crossFader), 2.0f, 1e-4f);
}

TEST_F(MusicPlayerTest, EnteringSpecialSettingsDuringASwitchBacksUpTheMusicItLeadsTo)
{
    Playing(FRONTEND_ID);
    music.SetPitch(2.0f, 0.0f);
    music.SetStinger(STINGER_ID, 0.5f, 0.25f);
    ASSERT_TRUE(music.Switch(COMBAT_ID, 1.0f, 1.0f, false));
    Frame();
    // The front-end music is still the one playing, but the backup takes the switch's target.
    // Leaving the special layer would otherwise return to music that was already on its way out.
    music.EnterSpecialSettings();
    for (const MusicPlayer::MusicSettings& s : {music.backupedNormalSettings, music.specialSettings})
    {
        EXPECT_EQ(s.musicId, COMBAT_ID);
        EXPECT_FLOAT_EQ(s.musicPitch, 2.0f);
        EXPECT_EQ(s.stingerId, STINGER_ID);
        EXPECT_FLOAT_EQ(s.stingerVolume, 0.5f);
        EXPECT_FLOAT_EQ(s.stingerDelay, 0.25f);
    }
    EXPECT_EQ(music.numSpecialSettingsSet, 1);
}

TEST_F(MusicPlayerTest, StopAndExitSilenceTheMusicAndTheStingerAndKeepTheSettings)
{
    for (const bool exit : {false, true})
    {
        Playing(FRONTEND_ID);
        music.SetVolume(0.5f, 0.0f, false);
        // With a delay of 0 the stinger belongs to the start of the switch, so both sounds are
        // there to be stopped.
        music.SetStinger(STINGER_ID, 0.5f, 0.0f);
        ASSERT_TRUE(music.Switch(COMBAT_ID, 0.1f, 0.1f, false));
        Frames(3);
        ASSERT_NE(music.GetStingerEvent(), nullptr) << exit;
        if (exit)
            music.Exit();
        else
            music.Stop();
        EXPECT_EQ(music.currentMusicId, -1) << exit;
        EXPECT_EQ(music.GetMusicEvent(), nullptr) << exit;
        EXPECT_EQ(music.GetStingerEvent(), nullptr) << exit;
        EXPECT_FLOAT_EQ(music.volumeFader.GetValue(), 0.5f) << exit << ": the settings stay";
        // Lets the engine update once, so that the stops have reached the kit before its instances
        // are counted.
        Frame();
        EXPECT_EQ(Live(COMBAT), 0) << exit;
        EXPECT_EQ(Live(FRONTEND), 0) << exit;
        EXPECT_EQ(Live("ZAV_01/music/STINGER"), 0) << exit;
        // Stop and Exit keep the volume of 0.5, so the second round needs a reset to begin from
        // the start values.
        music.Reset();
    }
}

TEST_F(MusicPlayerTest, ResetGivesTheStartValues)
{
    Playing(FRONTEND_ID);
    music.SetStinger(STINGER_ID, 0.5f, 0.25f);
    music.SetPitch(2.0f, 0.0f);
    music.SetVolume(0.5f, 0.0f, false);
    music.EnterSpecialSettings();
    ASSERT_TRUE(music.Switch(COMBAT_ID, 0.3f, 0.2f, true));
    music.GetCombatMusic();
    Frame();
    // Both flags are set by hand after the last frame, so that no update can act on them before
    // Reset has to clear them.
    music.shouldEnterSpecialSetting = true;
    music.shouldLeaveSpecialSetting = true;
    music.Reset();
    EXPECT_EQ(music.currentMusicId, -1);
    EXPECT_EQ(music.nextMusicId, -1);
    EXPECT_EQ(music.GetMusicEvent(), nullptr);
    EXPECT_FALSE(music.switchMusic);
    EXPECT_EQ(music.currentSwitchTime, 0.0f);
    EXPECT_EQ(music.switchFadeOutTime, 1.0f);
    EXPECT_EQ(music.switchFadeInTime, 1.0f);
    EXPECT_EQ(music.crossFader.GetValue(), 1.0f);
    EXPECT_EQ(music.stingerId, -1);
    EXPECT_EQ(music.GetStingerEvent(), nullptr);
    // The player's own delay starts at 1, while the delay in the two stored settings checked below
    // starts at 0.
    EXPECT_EQ(music.stingerDelay, 1.0f);
    EXPECT_EQ(music.stingerVolume, 1.0f);
    EXPECT_EQ(music.pitchFader.GetValue(), 0.0f);
    EXPECT_EQ(music.volumeFader.GetValue(), 1.0f);
    EXPECT_EQ(music.numSpecialSettingsSet, 0);
    EXPECT_FALSE(music.shouldEnterSpecialSetting);
    EXPECT_FALSE(music.shouldLeaveSpecialSetting);
    EXPECT_FALSE(music.specialSettingsLocked);
    for (const MusicPlayer::MusicSettings& s : {music.specialSettings, music.backupedNormalSettings})
    {
        EXPECT_EQ(s.stingerId, -1);
        EXPECT_EQ(s.stingerVolume, 1.0f);
        EXPECT_EQ(s.stingerDelay, 0.0f);
        EXPECT_EQ(s.musicVolume, 1.0f);
        EXPECT_EQ(s.musicId, -1);
        EXPECT_EQ(s.musicPitch, 0.0f);
    }
    // Index 0 is the music that GetCombatMusic treats as last played, which keeps it from being
    // the first pick.
    EXPECT_EQ(music.lastCombatMusic, 0);
    EXPECT_STREQ(music.levelCombatMusics[0].c_str(), "ZAV_01/music/Combat_Music_NEW");
    EXPECT_STREQ(music.levelCombatMusics[1].c_str(), "ZAV_01/music/Combat_Music_NEW_2");
    EXPECT_STREQ(music.levelCombatMusics[2].c_str(), "ZAV_01/music/Combat_Music_NEW_3");
}

} // namespace
} // namespace SoundTest
