// The ritual: the preparation, progress while the remote turns in tempo (and
// the Nunchuk strikes on the beat), the finish on a cycle's last tick, the
// failure on leaving, the darkening with the progress, the hints of the
// one-controller form and the refusal of zero tempos.
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/GameElements/Triggers/ShadowRitualTrigger.h"
#include "Game/HUD/HudGesture.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Text/TextManager.h"
#include "tests/Game/GameElements/MinigameSoundFixture.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/GameElements/WiiControllerFixture.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Codes = std::vector<int>;
// Thirty frames a second: the tempo's readings then sample the turn evenly.
constexpr float RITUAL_FRAME = 1.0f / 30.0f;

// Notes the number carried by each minigame event, so a test can compare the whole sequence. In
// the tests below a start sends 0, a success 3 then 1, and a failure 2 then 1, so 1 closes both
// endings and the number before it tells them apart.
class RecordingRitual : public ShadowRitualTrigger
{
public:
    void OnEvent(const GameEvent& event) override
    {
        // The number is noted before the base class handles the event, so an event sent from
        // inside that handling would still be listed after the one that caused it.
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        ShadowRitualTrigger::OnEvent(event);
    }
    Codes codes;
};

class ShadowRitualTest : public PlayerTest
{
protected:
    // The trigger must first see the player outside. He stands at x = 9 for the INIT event and one
    // frame, then is moved to the origin without a further frame. The first Frame of a test body
    // is therefore the one in which the ritual finds him inside, and settings changed before that
    // frame apply from the start.
    explicit ShadowRitualTest(bool withInSyncLayer = true) : sounds(soundDisc, withInSyncLayer)
    {
        Hud::Instance().Init();
        VisualFxImageSpace::Instance().Init();
        // The monologue is shared between tests; -1 stands for no line, so a hint left by an
        // earlier test can't be taken for a new one.
        InnerMonologue::Instance().lineId = -1;
        ritual.SetScale(Vector3(2, 2, 2));
        player->SetPosition(Vector3(9, 0, 0));
        ritual.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        Frame();
        player->SetPosition(Vector3::ZERO);
    }
    // The overlays' switches, the sensing view, the fader and the monologue outlive the fixture,
    // so they are put back by hand. The ritual is reset while the image space is still up, before
    // Exit. A fader alpha of 1 is the clear screen.
    ~ShadowRitualTest() override
    {
        ShadowRitualTrigger::debugRender2d = false;
        BeatControl::debugRender2d = false;
        ritual.Reset();
        VisualFxImageSpace::Instance().Exit();
        VisualFxSensing& sensing = VisualFxSensing::Instance();
        sensing.SetFadeAmount(0.0f);
        sensing.enableManualFading = false;
        ScreenFader::Instance().SetAlpha(1.0f);
        InnerMonologue::Instance().StopAll();
    }
    // One frame; with turning, the remote goes round twice a second.
    void Frame(bool turning = false, float nunchuk = 0.0f, bool a = false)
    {
        // Two turns a second are 120 a minute, the default tempo of the remote. One frame adds 4
        // pi / 30, about 0.42 radians or 24 degrees, so a full turn takes 15 frames. The angle is
        // kept between calls, so turning resumes where it stopped.
        if (turning)
        {
            angle += 2.0f * Math::PI * 2.0f * RITUAL_FRAME;
            controllers.Remote(std::cos(angle), std::sin(angle), 0.0f);
        }
        controllers.Nunchuk(0.0f, nunchuk, 0.0f);
        if (a)
            controllers.TapA();
        // The order matters: the readings are set first, then read, and then the ritual updates on
        // them. A value set after Read would reach the ritual a frame late.
        controllers.Read(RITUAL_FRAME);
        Hud::Instance().Update(RITUAL_FRAME);
        ritual.Update(RITUAL_FRAME);
        SoundTest::SoundFrame(RITUAL_FRAME);
        seconds += RITUAL_FRAME;
    }
    void Frames(float span, bool turning)
    {
        // Runs whole frames until the span is covered, so it may overshoot by up to one frame. The
        // end is taken from the running clock, which lets a test set seconds back to 0 and count
        // from there.
        const float end = seconds + span;
        while (seconds < end)
            Frame(turning);
    }
    float Blur() const { return VisualFxImageSpace::Instance().GetParameters()->local->motionBlurIntensity.GetValue(); }

    MinigameInput::WiiControllers controllers;
    TempFolder soundDisc;
    // Built from soundDisc, so it must be declared after it. The ritual comes later still and is
    // thus destroyed before the sounds and the controllers.
    MinigameSound::Engine sounds;
    RecordingRitual ritual;
    float angle = 0.0f;
    float seconds = 0.0f;
};

TEST_F(ShadowRitualTest, MadeByTheFactory)
{
    // The element is asked for by its class name, as a string, and the cast proves that the name
    // leads to this very type and not merely to some game element.
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("ShadowRitualTrigger", true));
    EXPECT_NE(dynamic_cast<ShadowRitualTrigger*>(made.get()), nullptr);
}

TEST_F(ShadowRitualTest, TurningInTempoCompletesTheRitualOnACyclesLastTick)
{
    ritual.useOnlyWiimote = true;
    Frame(true);
    ASSERT_EQ(ritual.codes, Codes{0}) << "the one-controller form starts at once";
    EXPECT_TRUE(Hud::Instance().gestureRightSide->IsShown());
    EXPECT_EQ(Hud::Instance().gestureRightSide->type, GESTURETYPE_ROTATING_REMOTE);
    // The start frame is left out of the clock, so the times below count from the beginning of the
    // preparation. That lasts 10 s by default, and 9.9 s of perfect turning must leave the
    // progress at exactly 0.
    seconds = 0.0f;
    Frames(9.9f, true);
    EXPECT_EQ(ritual.timeInRhythm, 0.0f) << "nothing in the preparation";
    float madeIt = -1.0f;
    // Runs until a second number arrives, with 30 s as a stop should it never come. The moment of
    // reaching 90 % is noted on the way, since it passes without an event of its own.
    while (ritual.codes.size() == 1u && seconds < 30.0f)
    {
        Frame(true);
        if (madeIt < 0.0f && ritual.playerMadeIt)
            madeIt = seconds;
    }
    // Ten seconds of preparation and 9 of the 10 s needed give 19 s. A cycle is eight ticks of
    // half a second, 4 s, so the first cycle to end after that closes at 20 s. The numbers 3 and 1
    // both arrive in that frame, which is why the loop ends with three entries and not two.
    EXPECT_NEAR(madeIt, 19.0f, 0.5f) << "90 % about 9 s after the preparation";
    EXPECT_NEAR(seconds, 20.0f, 0.05f) << "the next cycle of eight ticks closes at 20 s";
    EXPECT_EQ(ritual.codes, (Codes{0, 3, 1}));
    EXPECT_FALSE(Hud::Instance().gestureRightSide->IsShown()) << "hidden at 90 %";
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT);
    Frames(2.0f, true);
    EXPECT_EQ(ritual.codes.size(), 3u) << "no restart after a success";
    // The player has not moved: he still stands inside. Without the reset the two seconds above
    // brought no new start, so the fourth number can come only from the rearmed ritual.
    ritual.Reset();
    ritual.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    Frame(true);
    Frame(true);
    EXPECT_EQ(ritual.codes.size(), 4u) << "a reset rearms it";
}

TEST_F(ShadowRitualTest, LeavingFailsAndClearsTheScreen)
{
    ritual.useOnlyWiimote = true;
    ritual.preparationTime = 0.0f;
    // With a factor of 0 the progress doesn't drain while the remote is still, so a value set by
    // hand stays put for as long as the test looks at its effects.
    ritual.outOfSyncFactor = 0.0f;
    Frame();
    // Half of the 10 s needed aims the fader at 0.5. The second of frames that follows gives the
    // screen time to get there, so a later alpha of 1 must come from leaving.
    ritual.timeInRhythm = 5.0f;
    Frames(1.0f, false);
    EXPECT_LT(ScreenFader::Instance().GetAlpha(), 0.6f);
    player->SetPosition(Vector3(9, 0, 0));
    Frame();
    Frame();
    EXPECT_EQ(ritual.codes, (Codes{0, 2, 1}));
    EXPECT_EQ(ScreenFader::Instance().GetAlpha(), 1.0f);
    EXPECT_EQ(ritual.GetState(), ShadowRitualTrigger::STATE_IDLE);
}

TEST_F(ShadowRitualTest, ProgressDarkensTheWorldAndRaisesTheSensingViewAndBlur)
{
    ImageSpaceParameters& parameters = *VisualFxImageSpace::Instance().GetParameters();
    // Must be set before the first frame, because the ritual notes the blur in force when it
    // starts and gives that back when it ends. The value 0.2 differs from the 0.5 reached below,
    // so the two can't be confused.
    parameters.SetMotionBlurIntensity(0.2f, 0.0f);
    ritual.useOnlyWiimote = true;
    ritual.preparationTime = 0.0f;
    ritual.outOfSyncFactor = 0.0f;
    Frame();
    EXPECT_TRUE(VisualFxSensing::Instance().enableManualFading);
    EXPECT_FLOAT_EQ(ritual.originalIntensity, 0.2f);
    ritual.timeInRhythm = 5.0f;
    Frames(1.0f, false);
    EXPECT_FLOAT_EQ(ritual.timeInRhythm, 5.0f);
    // At 5 of 10 s the three effects meet at one half: the screen's alpha has come down from 1 to
    // 0.5, while the sensing view and the blur have risen to 0.5.
    EXPECT_NEAR(ScreenFader::Instance().GetAlpha(), 0.5f, 1e-5f);
    EXPECT_NEAR(VisualFxSensing::Instance().fadeAmount, 0.5f, 1e-5f);
    EXPECT_NEAR(Blur(), 0.5f, 1e-5f);
    player->SetPosition(Vector3(9, 0, 0));
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(Blur(), 0.2f) << "the old blur back";
    EXPECT_FALSE(VisualFxSensing::Instance().enableManualFading);
    EXPECT_EQ(VisualFxSensing::Instance().fadeAmount, 0.0f);
}

TEST_F(ShadowRitualTest, TheTwoControllerFormWaitsForAAndCreditsStrikesInTime)
{
    const std::string prompt = TextManager::Instance().GetText(ShadowRitualTrigger::PROMPT_TEXT_ID, 0);
    ritual.preparationTime = 0.0f;
    // No settings choose the form here, as two controllers are the default. Being inside brings up
    // the prompt on the A button but sends no event; the start waits for the press in the next
    // step.
    Frame();
    EXPECT_TRUE(ritual.codes.empty());
    EXPECT_TRUE(Hud::Instance().buttonATextCalled);
    EXPECT_EQ(Hud::Instance().buttonA->GetText(), prompt);
    Frame(false, 0.0f, true);
    ASSERT_EQ(ritual.codes, Codes{0});

    // Turning in tempo alone holds the progress.
    Frames(6.0f, true);
    ASSERT_TRUE(ritual.wiimoteBeatControl.isInRhythm);
    // With the remote in rhythm and no strikes the progress neither rises nor drains, so 3 must
    // still be 3 after a second.
    ritual.timeInRhythm = 3.0f;
    Frames(1.0f, true);
    EXPECT_FLOAT_EQ(ritual.timeInRhythm, 3.0f);

    // A strike on the 8 s beat, held for nine frames, counts once.
    while (ritual.nunchuckBeatControl.timer < 7.95f)
        Frame(true);
    // The Nunchuk's default of 15 beats a minute puts a beat every 4 s, so 8 s is the second one.
    // Nine frames are 0.3 s of a held strike. Credited per frame it would add far more than a
    // second; counted once, it lifts 3 to at least 4 and keeps it below 5.
    for (int frame = 0; frame < 9; ++frame)
        Frame(true, 1.2f);
    EXPECT_TRUE(ritual.nunchuckBeatControl.isInRhythm);
    EXPECT_GE(ritual.timeInRhythm, 4.0f);
    EXPECT_LT(ritual.timeInRhythm, 5.0f) << "a held strike is one strike";
}

TEST_F(ShadowRitualTest, BothLapsingDrainsButNinetyPercentHolds)
{
    ritual.preparationTime = 0.0f;
    Frame(false, 0.0f, true);
    // Neither controller moves, so a second of frames takes a second away: 3 becomes 2.
    ritual.timeInRhythm = 3.0f;
    Frames(1.0f, false);
    EXPECT_NEAR(ritual.timeInRhythm, 2.0f, 0.05f) << "a second a second";
    // 9.1 lies past 90 % of the 10 s needed. From then on the progress is held at 9.5, even though
    // neither control is in rhythm and the drain above would have brought it to about 8.
    ritual.timeInRhythm = 9.1f;
    Frame();
    EXPECT_TRUE(ritual.playerMadeIt);
    Frames(1.0f, false);
    EXPECT_FLOAT_EQ(ritual.timeInRhythm, 9.5f);
    // Held there until a cycle's last tick completes it; both controls stop with the end.
    for (int frame = 0; frame < 300 && ritual.codes.size() < 3; ++frame)
        Frame();
    ASSERT_EQ(ritual.codes, (Codes{0, 3, 1}));
    EXPECT_FALSE(ritual.wiimoteBeatControl.shouldRun);
    EXPECT_FALSE(ritual.nunchuckBeatControl.shouldRun);
}

TEST_F(ShadowRitualTest, AfterThreeMinutesEveryFrameCountsAsInRhythm)
{
    ritual.preparationTime = 0.0f;
    Frame(false, 0.0f, true);
    // Just past the 180 s after which help sets in. A single frame without movement then credits
    // at least a second, so the first frame and the eight after it reach 9 of 10 s, the 90 % mark.
    ritual.noobTimer = 181.0f;
    Frame();
    EXPECT_GE(ritual.timeInRhythm, 1.0f);
    for (int frame = 0; frame < 8; ++frame)
        Frame();
    EXPECT_TRUE(ritual.playerMadeIt);
}

TEST_F(ShadowRitualTest, TheOneControllerHintsComeOnceEach)
{
    ritual.useOnlyWiimote = true;
    ritual.preparationTime = 0.0f;
    ritual.outOfSyncFactor = 0.0f;
    Frame();
    std::vector<int> shown;
    // Puts the progress at a chosen value and runs one frame. The line is cleared to -1 first, so
    // a line found afterwards was started by this very frame. Its time is a tenth of a second per
    // character plus one second: 40 characters stay for 5 s.
    auto at = [&](float progress)
    {
        ritual.timeInRhythm = progress;
        InnerMonologue::Instance().lineId = -1;
        Frame();
        const int line = InnerMonologue::Instance().lineId;
        if (line >= 0)
        {
            shown.push_back(line);
            const float characters = static_cast<float>(std::strlen(TextManager::Instance().GetText(line, 0)));
            EXPECT_FLOAT_EQ(InnerMonologue::Instance().lineTimer, 0.1f * characters + 1.0f) << line;
        }
    };
    // The progress climbs to 6, falls back to 0.5 and climbs again. The second climb passes 1.5
    // and 5.5 once more and must add nothing, so nine steps give three lines.
    for (float progress : {0.5f, 1.5f, 2.0f, 5.5f, 6.0f, 0.9f, 0.5f, 1.5f, 5.5f})
        at(progress);
    EXPECT_EQ(shown, (std::vector<int>{ShadowRitualTrigger::HINT_STARTED_TEXT_ID,
                                       ShadowRitualTrigger::HINT_HALF_TEXT_ID,
                                       ShadowRitualTrigger::HINT_FELL_BACK_TEXT_ID}));
}

TEST_F(ShadowRitualTest, ZeroTemposAndNeedsAreRefusedByName)
{
    SerializationTest::StringFile written;
    {
        AsciiSerializer writer(&written, true);
        ritual.Serialize(&writer, "Ritual");
    }
    // A fresh copy of the written defaults is taken for each key and just that key's line is
    // changed to 0. The quotes around the key make the search match the whole name. The zero must
    // be reported with the key and the defaults 120, 15 and 10 kept.
    for (const char* key : {"Beats per minute Wiimote", "Beats per minute Nunchuck", "Seconds in Rhythm needed"})
    {
        std::string text = written.text;
        const size_t at = text.find(std::string("\"") + key + "\"");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = text.find('\n', at);
        text.replace(at, end - at, std::string("\"") + key + "\" 0");
        ShadowRitualTrigger read;
        SerializationTest::StringFile file(text);
        AsciiSerializer reader(&file, false);
        // Has to exist before the reading, as the report is made during Serialize.
        ScopedReportCapture reports;
        read.Serialize(&reader, "Ritual");
        EXPECT_TRUE(reports.Contains(key)) << key;
        EXPECT_EQ(read.beatsPerMinuteWM, 120);
        EXPECT_EQ(read.beatsPerMinuteNC, 15);
        EXPECT_EQ(read.secondsInRhythmNeeded, 10.0f);
    }
}

TEST_F(ShadowRitualTest, EveryLevelKeyIsReadAndTheStartHandsTheFiguresToTheBeatControls)
{
    SerializationTest::StringFile file("[ShadowRitualTrigger] \"Ritual\"\n{\n"
                                       "\"Use Only WiiMote\" 1\n"
                                       "\"Seconds in Rhythm needed\" 12.5\n"
                                       "\"Out of Sync factor\" 1.5\n"
                                       "\"Beats per minute Wiimote\" 100\n"
                                       "\"Allowed error Wiimote\" 6.5\n"
                                       "\"Beats per minute Nunchuck\" 20\n"
                                       "\"Allowed error Nunchuck\" 0.25\n"
                                       "\"Fade Amount to Start ScreenFade\" 0.65\n"
                                       "\"Preparation Time\" 7.5\n"
                                       "}\n");
    AsciiSerializer reader(&file, false);
    ritual.Serialize(&reader, "Ritual");
    EXPECT_TRUE(ritual.useOnlyWiimote);
    EXPECT_FLOAT_EQ(ritual.secondsInRhythmNeeded, 12.5f);
    EXPECT_FLOAT_EQ(ritual.outOfSyncFactor, 1.5f);
    EXPECT_EQ(ritual.beatsPerMinuteWM, 100);
    EXPECT_FLOAT_EQ(ritual.allowedErrorWM, 6.5f);
    EXPECT_EQ(ritual.beatsPerMinuteNC, 20);
    EXPECT_FLOAT_EQ(ritual.allowedErrorNC, 0.25f);
    EXPECT_FLOAT_EQ(ritual.fadeAmountToStartScreenFade, 0.65f);
    EXPECT_FLOAT_EQ(ritual.preparationTime, 7.5f);

    // The two-controller form started with A: each control runs on its own
    // figures. As in a level, the player is watched from the start on.
    ritual.useOnlyWiimote = false;
    // The ritual is started afresh on the values just read: INIT and one frame with the player
    // outside, one frame inside for the prompt, one with A, and one more that counts the
    // preparation down.
    player->SetPosition(Vector3(9, 0, 0));
    ritual.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    Frame();
    player->SetPosition(Vector3::ZERO);
    Frame();
    Frame(false, 0.0f, true);
    Frame();
    ASSERT_EQ(ritual.codes, Codes{0});
    EXPECT_FLOAT_EQ(ritual.wiimoteBeatControl.beatsPerMinute, 100.0f);
    EXPECT_FLOAT_EQ(ritual.wiimoteBeatControl.allowedError, 6.5f);
    // The time between beats is 60 divided by the tempo: 60 / 100 = 0.6 s for the remote and 60 /
    // 20 = 3 s for the Nunchuk.
    EXPECT_FLOAT_EQ(ritual.wiimoteBeatControl.timeBetweenBeats, 0.6f);
    EXPECT_FLOAT_EQ(ritual.nunchuckBeatControl.allowedError, 0.25f);
    EXPECT_FLOAT_EQ(ritual.nunchuckBeatControl.timeBetweenBeats, 3.0f);
    EXPECT_TRUE(ritual.nunchuckBeatControl.shouldRun);
    // The frame of the press takes nothing off; only the one after it counts, which leaves 7.5 -
    // 1/30, about 7.467 s.
    EXPECT_NEAR(ritual.preparationTimer, 7.5f - RITUAL_FRAME, 1e-4f) << "counted down from its own time";
}

TEST_F(ShadowRitualTest, ReadingSaveDataResetsTheRitual)
{
    ritual.useOnlyWiimote = true;
    Frame(true);
    ritual.timeInRhythm = 4.0f;
    ritual.wasSuccessfulOnce = true;
    const TriggerTest::BinarySave save =
        TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { ritual.SerializeSaveData(&writer, "R"); });
    // The save is read back into the same ritual that wrote it, with its progress and success
    // still set. The cleared values therefore come from the reading itself and not from a new
    // object.
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { ritual.SerializeSaveData(&reader, "R"); }));
    EXPECT_EQ(ritual.timeInRhythm, 0.0f);
    EXPECT_FALSE(ritual.wasSuccessfulOnce);
    EXPECT_FALSE(ritual.startedContextAction);
    EXPECT_FALSE(ritual.wiimoteBeatControl.shouldRun);
}

TEST_F(ShadowRitualTest, TheOverlayShowsTheControlsAndTheProgressOnlyWhenSwitchedOnDuringTheRitual)
{
    Render2d& render = Render2d::Instance();
    // Empties the list of quads left by earlier drawing, so the counts below cover this ritual's
    // drawing alone.
    render.TakeQuads();
    ShadowRitualTrigger::debugRender2d = true;
    ritual.Render2d();
    EXPECT_TRUE(render.TakeQuads().empty()) << "not while waiting";
    ShadowRitualTrigger::debugRender2d = false;

    Frame(false, 0.0f, true);
    ASSERT_TRUE(ritual.startedContextAction);
    ritual.timeInRhythm = 2.5f;
    ritual.Render2d();
    EXPECT_TRUE(render.TakeQuads().empty()) << "off in play";

    ShadowRitualTrigger::debugRender2d = true;
    ritual.Render2d();
    std::vector<Render2d::Quad> quads = render.TakeQuads();
    ASSERT_EQ(quads.size(), 2u) << "the progress alone while the controls' overlays are off";
    EXPECT_EQ(quads[0].rect.x, 50.0f);
    EXPECT_EQ(quads[0].rect.y, 136.0f);
    EXPECT_EQ(quads[0].rect.width, 100.0f);
    EXPECT_EQ(quads[0].color, Color::BLACK);
    EXPECT_EQ(quads[1].color, Color::GREEN);
    // 2.5 of 10 s is a quarter, so the green bar covers 25 of the black bar's 100 units.
    EXPECT_FLOAT_EQ(quads[1].rect.width, 25.0f);

    BeatControl::debugRender2d = true;
    ritual.Render2d();
    quads = render.TakeQuads();
    // Six quads of the two controls come before the progress, which moves its black bar from index
    // 0 to 6.
    ASSERT_EQ(quads.size(), 8u) << "both controls' overlays first";
    EXPECT_EQ(quads[0].rect.y, BeatControl::OVERLAY_ON_TIME_Y);
    EXPECT_EQ(quads[3].rect.y, BeatControl::OVERLAY_TEMPO_Y);
    EXPECT_EQ(quads[6].rect.y, 136.0f);
}

// The rattle follows the remote's tempo in pitch; the in-sync layer plays
// while the remote is in rhythm, louder the nearer the tempo to the target.
TEST_F(ShadowRitualTest, TheRattlesPitchFollowsTheTempoAndTheInSyncLayersVolumeItsNearness)
{
    using namespace MinigameSound;
    ritual.useOnlyWiimote = true;
    Frame();
    ASSERT_EQ(ritual.codes, Codes{0});
    // The reading is set by hand: the control stands still.
    BeatControl& control = ritual.wiimoteBeatControl;
    // A running control would overwrite the tempo and rhythm set by hand in each case.
    control.shouldRun = false;
    struct Case
    {
        int tempo;
        bool inRhythm;
        bool rattles;
        float pitch;
        bool inSync;
        float volume;
    };
    // The pitches fit tempo / 200 capped at 1: 124 gives 0.62 and 300 gives 1. The volumes fall by
    // an eighth for each beat a minute off the target of 120: 124 is 4 off and gives 0.5, 113 is 7
    // off and gives 0.125. At 300 the rattle plays without the layer, and at 5 both fall silent.
    for (const Case& c : {Case{124, true, true, 0.62f, true, 0.5f}, Case{120, true, true, 0.6f, true, 1.0f},
                          Case{113, true, true, 0.565f, true, 0.125f}, Case{300, false, true, 1.0f, false, 0.0f},
                          Case{5, false, false, 0.0f, false, 0.0f}})
    {
        control.smoothed = c.tempo;
        control.isInRhythm = c.inRhythm;
        Frame();
        Engine::Settle();
        EXPECT_EQ(IsPlaying(RITUAL_RATTLE), c.rattles) << c.tempo;
        const std::optional<SoundKitInstance> rattle = Newest(RITUAL_RATTLE);
        if (c.rattles && rattle.has_value())
        {
            EXPECT_NEAR(rattle->pitch, c.pitch, 1e-5f) << c.tempo;
        }
        EXPECT_EQ(IsPlaying(RITUAL_IN_SYNC), c.inSync) << c.tempo;
        const std::optional<SoundKitInstance> inSync = Newest(RITUAL_IN_SYNC);
        if (c.inSync && inSync.has_value())
        {
            EXPECT_NEAR(inSync->volume, c.volume, 1e-5f) << c.tempo;
        }
    }
}

TEST_F(ShadowRitualTest, TicksEveryHalfSecondABellPerStrikeAndOneOnEachCyclesLastTick)
{
    using MinigameSound::Engine;
    ritual.preparationTime = 0.0f;
    Frame(false, 0.0f, true);
    ASSERT_EQ(ritual.codes, Codes{0});
    // Eight ticks end at 4 s and the ninth is due at 4.5 s, so 4.2 s leaves room on both sides for
    // whole frames. The eighth tick closes the cycle and rings its bell.
    Frames(4.2f, false);
    EXPECT_EQ(Engine::Starts(MinigameSound::RITUAL_TICK), 8) << "eight ticks in 4 s";
    EXPECT_EQ(Engine::Starts(MinigameSound::RITUAL_CYCLE_BELL), 1) << "the two-controller form rings the cycle's end";
    EXPECT_EQ(Engine::Starts(MinigameSound::RITUAL_STRIKE_BELL), 0);
    for (int frame = 0; frame < 5; ++frame)
        Frame(false, 1.2f);
    EXPECT_EQ(Engine::Starts(MinigameSound::RITUAL_STRIKE_BELL), 1) << "a held strike rings once";
}

class ShadowRitualWithoutInSyncLayerTest : public ShadowRitualTest
{
protected:
    // Builds the same fixture on a sound project that lacks the in-sync layer.
    ShadowRitualWithoutInSyncLayerTest() : ShadowRitualTest(false) {}
};

TEST_F(ShadowRitualWithoutInSyncLayerTest, AProjectWithoutTheInSyncLayerLeavesItSilent)
{
    using namespace MinigameSound;
    ritual.useOnlyWiimote = true;
    Frame();
    EXPECT_EQ(ritual.prayerWheelInSyncSound, nullptr);
    ASSERT_NE(ritual.prayerWheelSound, nullptr);
    ritual.wiimoteBeatControl.shouldRun = false;
    // Exactly on target and in rhythm, the case in which the layer would play at full volume. The
    // rattle must play all the same, and no instance of the layer may exist.
    ritual.wiimoteBeatControl.smoothed = 120;
    ritual.wiimoteBeatControl.isInRhythm = true;
    Frame();
    Engine::Settle();
    EXPECT_TRUE(IsPlaying(RITUAL_RATTLE));
    EXPECT_EQ(SoundKitHost::InstanceCount(RITUAL_IN_SYNC), 0);
}

} // namespace
