// The sky burial: shaking both controllers in a stage evades its stab, too
// little lets the stab take a quarter of the starting life, the escape count
// ends the scene, a player left without life is killed once the scripts
// resume; each stage needs the escape count divided by its number, and
// reaching the escape count in a failed stage evades but still hurts; the
// monk, his dagger and the player stand where the scene puts them, and every
// missing asset is reported and keeps the scene from starting.
#include "Game/GameElements/BurialSiteEvent.h"
#include "Game/Character/CharacterManager.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Events = std::vector<std::pair<int, int>>;
// Indices into mapper.values, where Frame writes the movement of the remote and of the nunchuk.
constexpr int WIIMOTE_Y = 168;
constexpr int NUNCHUK_Y = 173;
constexpr int MINIGAME = GameEvent::TYPE_MINIGAME_EVENT;
constexpr int SUB = GameEvent::TYPE_MINIGAME_SUBACTION_EVENT;
// Lengths given to the monk's clips when they are put on the disc. They are short so that a stage
// passes within the 20 seconds that RunTo allows.
constexpr float MONK_START_SECONDS = 0.5f;
constexpr float MONK_IDLE_SECONDS = 2.0f;
constexpr float MONK_STAB_SECONDS = 0.5f;
// The hand bone's place below the monk's root. The rig is built from it and the dagger's expected
// place is worked out from it, so both follow a change here.
const Vector3 HAND_AT(0.5f, 1.0f, 0.25f);

// Notes each event as type and value and then hands it on, so the scene still reacts as usual.
// Noting comes first: an event sent while another is being handled is listed after the one that
// caused it.
class RecordingBurial : public BurialSiteEvent
{
public:
    void OnEvent(const GameEvent& event) override
    {
        events.emplace_back(event.type, event.parameter.GetInt());
        BurialSiteEvent::OnEvent(event);
    }
    Events events;
};

const std::vector<PlayerFigure::Clip>& BurialPlayerClips()
{
    static const std::vector<PlayerFigure::Clip> clips = {
        {"mini_skyburial_idle_passive", 1.0f},
        {"mini_skyburial_idle_active", 1.0f},
        {"mini_skyburial_evade", 1.0f},
        {"mini_skyburial_hurt", 1.0f},
    };
    return clips;
}

// Without the hand the second bone is still there but is called bjLeftHand, so the model loads
// normally and only the search for the right hand by name fails.
AnimationFile::Content MonkRig(bool withHand)
{
    AnimationFile::Content content;
    content.sourceName = "ENMY_M01_V1_model.max";
    AnimationFile::Skeleton skeleton;
    skeleton.name = "MonkSkeleton";
    AnimationFile::Bone root;
    root.name = "bjRoot";
    skeleton.bones.push_back(root);
    AnimationFile::Bone hand;
    hand.name = withHand ? "bjRightHand" : "bjLeftHand";
    hand.parent = 0;
    hand.local.position = {HAND_AT.x, HAND_AT.y, HAND_AT.z};
    skeleton.bones.push_back(hand);
    content.skeletons = {skeleton};
    AnimationFile::Model model;
    model.name = "ENMY_M01_V1_model";
    content.models = {model};
    return content;
}

// The track holds the root at the origin from the first to the last key, so the monk's place comes
// from the scene alone. The group must carry the model's name, as the clip is meant for that
// figure.
AnimationFile::Content MonkClip(const std::string& name, float duration)
{
    AnimationFile::Content content;
    content.sourceName = name + ".max";
    AnimationFile::Animation animation;
    animation.name = name;
    animation.duration = duration;
    animation.groups = {{"ENMY_M01_V1_model", {{"bjRoot", {{0, {0, 0, 0}}, {duration, {0, 0, 0}}}, {}, {}}}}};
    content.animations = {animation};
    return content;
}

AnimationFile::Content Dagger()
{
    AnimationFile::Content content;
    content.sourceName = "Mini_sky_weapon.max";
    AnimationFile::Skeleton skeleton;
    skeleton.name = "DaggerSkeleton";
    skeleton.bones.resize(1);
    skeleton.bones[0].name = "blade";
    content.skeletons = {skeleton};
    AnimationFile::Model model;
    model.name = "Mini_sky_weapon";
    content.models = {model};
    return content;
}

enum class Asset
{
    MODEL,
    START,
    IDLE,
    STAB,
    DAGGER,
};

using SerializationTest::StringFile;

class BurialTest : public PlayerFigureTest
{
protected:
    BurialTest() : PlayerFigureTest(BurialPlayerClips()) { Hud::Instance().Init(); }
    // Both singletons outlive the fixture, so the characters and techniques are cleared here for
    // the next test. This body runs before the base fixture's own destructor.
    ~BurialTest() override
    {
        CharacterManager::Instance().Reset();
        Technique::DestroyAllTechniques();
    }

    // The flag matters for the monk's model only; the other assets ignore it.
    void Put(Asset asset, bool withHand = true)
    {
        const std::string anims = "Data/Common/Characters/Enemies/Animations/monk/SkyBurial/";
        switch (asset)
        {
        case Asset::MODEL:
            disc.Put("Data/Common/Characters/Enemies/Meshes/ENMY_M01_V1_model.gr2", MonkRig(withHand));
            break;
        case Asset::START:
            disc.Put(anims + "Mini_sky_ghost_start.gr2", MonkClip("Mini_sky_ghost_start", MONK_START_SECONDS));
            break;
        case Asset::IDLE:
            disc.Put(anims + "Mini_sky_ghost_idle.gr2", MonkClip("Mini_sky_ghost_idle", MONK_IDLE_SECONDS));
            break;
        case Asset::STAB:
            disc.Put(anims + "Mini_sky_ghost_hit.gr2", MonkClip("Mini_sky_ghost_hit", MONK_STAB_SECONDS));
            break;
        case Asset::DAGGER:
            disc.Put("Data/Common/Props/Meshes/Mini_sky_weapon.gr2", Dagger());
            break;
        }
    }
    void PutAll()
    {
        for (Asset asset : {Asset::MODEL, Asset::START, Asset::IDLE, Asset::STAB, Asset::DAGGER})
            Put(asset);
    }
    // Read from level text, with a key of the text replaced when asked.
    std::unique_ptr<RecordingBurial> Read(const std::string& key = "", const std::string& value = "")
    {
        // A scene with default values is written out first, so the text has its keys in the form
        // that the reader expects, and a test need name only the one it changes.
        RecordingBurial written;
        StringFile out;
        {
            AsciiSerializer writer(&out, true);
            written.Serialize(&writer, "Burial");
        }
        std::string text = out.text;
        if (!key.empty())
        {
            // Replaces from the key's opening quote up to the end of its line: key "Total shakes
            // Wii" with value 90 leaves "Total shakes Wii" 90 in quotes and number. The key must
            // be one that the scene writes; for an unknown one the search gives npos and replace
            // throws.
            const size_t at = text.find("\"" + key + "\"");
            const size_t end = text.find('\n', at);
            text.replace(at, end - at, "\"" + key + "\" " + value);
        }
        auto burial = std::make_unique<RecordingBurial>();
        StringFile in(text);
        AsciiSerializer reader(&in, false);
        burial->Serialize(&reader, "Burial");
        return burial;
    }
    // One frame; both controllers (or only the remote) shaken, or none.
    void Frame(BurialSiteEvent& burial, bool remote, bool nunchuk, float dt = 0.05f)
    {
        // The sign turns with every frame, so a shaken controller swings between -3 and 3 instead
        // of holding one value. A controller that is not shaken reads 0.
        flip = -flip;
        mapper.values[WIIMOTE_Y] = remote ? flip : 0.0f;
        mapper.values[NUNCHUK_Y] = nunchuk ? flip : 0.0f;
        burial.Update(dt);
    }
    // Frames until the state is reached (at most 20 s).
    void RunTo(BurialSiteEvent& burial, unsigned state, bool remote, bool nunchuk)
    {
        // 400 frames of 0.05 s make the 20 seconds. If the state is already reached no frame is
        // run. The assertion below leaves only this helper, so after a failure the calling test
        // goes on.
        for (int frame = 0; frame < 400 && burial.GetState() != state; ++frame)
            Frame(burial, remote, nunchuk);
        ASSERT_EQ(burial.GetState(), state);
    }
    void Start(BurialSiteEvent& burial)
    {
        // Sets the parameter as a level script would and runs two still frames, after which the
        // tests expect the opening event, the player placed and the monk's start clip playing.
        burial.parameters.SetValue(BurialSiteEvent::PARAM_START_BURIAL, true);
        Frame(burial, false, false);
        Frame(burial, false, false);
    }
    PlayerAnimationController::AnimationId Playing() const
    {
        return player->animationController->GetCurrentStartAnimation();
    }
    void Resume(BurialSiteEvent& burial)
    {
        burial.parameters.SetValue(BurialSiteEvent::PARAM_RESUME, true);
        Frame(burial, false, false);
    }

    float flip = 3.0f;
};

TEST_F(BurialTest, MadeByTheFactoryAndPlacedFromTheLevel)
{
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("BurialSiteEvent", true));
    EXPECT_NE(dynamic_cast<BurialSiteEvent*>(made.get()), nullptr);
    EXPECT_FALSE(made->HasStatus(GameElement::STATUS_RENDER_FRUSTUM_TEST));
    EXPECT_FALSE(made->HasStatus(GameElement::STATUS_UPDATE_FRUSTUM_TEST));
    // The assets have to be on the disc before Read, because the scene loads them while it is
    // being read and isInitialized is settled there.
    PutAll();
    auto burial = Read("Idle loops per stage", "3");
    EXPECT_TRUE(burial->isInitialized);
    EXPECT_EQ(burial->idleLoopsPerStage, 3);
}

TEST_F(BurialTest, EnoughShakingInTheFirstStageEvadesAndEndsTheScene)
{
    // Opened before the scene starts so that the notes of its first event are caught as well.
    const TriggerTest::AccountScope account;
    PutAll();
    auto burial = Read();
    burial->SetName("Burial");
    player->currentLife = 1.0f;
    Start(*burial);
    EXPECT_EQ(burial->events, (Events{{MINIGAME, 0}}));
    EXPECT_EQ(player->contextActions.size(), 1u);
    EXPECT_EQ(player->GetPosition(), BurialSiteEvent::SKY_BURIAL_POSITION);
    // The constant is in degrees and the player's angle in radians. Comparing the difference of
    // the two angles avoids a false failure where equal directions differ by a full turn.
    EXPECT_NEAR(Math::GetAngleDifference(Math::GetAngleY(player->GetRotation()),
                                         BurialSiteEvent::SKY_BURIAL_YAW * Math::PI / 180.0f),
                0.0f, 1e-4f);
    GrannyModel* monk = burial->GetMonkModel();
    ASSERT_NE(monk, nullptr);
    EXPECT_EQ(monk->GetPosition(), BurialSiteEvent::SKY_BURIAL_POSITION);
    EXPECT_EQ(burial->GetCurrentMonkAnim(), BurialSiteEvent::ANIM_START);

    // The dagger at the monk's right hand, turned by it.
    const Quaternion turn = burial->skyBurialRotation;
    // The monk's root lies at the scene's position, turned by its rotation, so the hand's local
    // place is turned first and then added. The dagger's small offset below is turned in the same
    // way, being relative to the hand.
    const Vector3 hand = BurialSiteEvent::SKY_BURIAL_POSITION + turn * HAND_AT;
    GrannyModel* dagger = burial->GetDaggerModel();
    ASSERT_NE(dagger, nullptr);
    const Vector3 expected = hand + turn * Vector3(-0.015f, -0.025f, 0.06f);
    EXPECT_NEAR((dagger->GetPosition() - expected).Length(), 0.0f, 1e-3f);
    // Compares where the blade's z axis points rather than the quaternions themselves, since a
    // quaternion and its negative describe the same rotation.
    const Vector3 tip = dagger->GetRotation() * Vector3::Z_AXIS;
    const Vector3 expectedTip = (turn * burial->daggerRotation) * Vector3::Z_AXIS;
    EXPECT_NEAR((tip - expectedTip).Length(), 0.0f, 1e-4f);

    RunTo(*burial, BurialSiteEvent::STATE_EXIT, true, true);
    EXPECT_GE(burial->totalShakeCount, 50.0f);
    // A scene won at the first stage sends 0x1000 for the stage, 0x1002 for the evasion and 0x1004
    // for the end. The pause event 0x1001 that follows a failed stage must not appear.
    EXPECT_EQ(burial->events,
              (Events{{MINIGAME, 0}, {SUB, 0x1000}, {SUB, 0x1002}, {SUB, 0x1004}}));
    // The account tells each event as the other mini-games', the player held at the spot.
    std::vector<std::string> told;
    for (const auto& [type, code] : burial->events)
    {
        const Vector3 at = BurialSiteEvent::SKY_BURIAL_POSITION;
        char line[160];
        // The event values are printed in decimal, so 0x1002 appears as 4098. The position is the
        // same in each line because the player is held at the spot for the whole scene.
        std::snprintf(line, sizeof line, "mini-game Burial: event %d value %d, player at (%.2f, %.2f, %.2f)", type,
                      code, static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
        told.emplace_back(line);
    }
    EXPECT_EQ(account.Notes("mini-game Burial: "), told);
    EXPECT_FLOAT_EQ(player->currentLife, 1.0f);
    EXPECT_TRUE(player->contextActions.empty());
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT);
    EXPECT_TRUE(player->isAlive);
    EXPECT_FALSE(burial->eventRunning);

    // Asking for a start again in the exit state must neither change the state nor send a fifth
    // event; only Reset makes the scene ready to run once more.
    burial->parameters.SetValue(BurialSiteEvent::PARAM_START_BURIAL, true);
    Frame(*burial, false, false);
    EXPECT_EQ(burial->GetState(), BurialSiteEvent::STATE_EXIT) << "the scene stays ended until a reset";
    EXPECT_EQ(burial->events.size(), 4u);
    burial->Reset();
    Start(*burial);
    EXPECT_EQ(burial->events.back(), (std::pair<int, int>{MINIGAME, 0}));
}

TEST_F(BurialTest, ShakingOneControllerCountsNothingAndEveryStabTakesAQuarterOfTheStartingLife)
{
    PutAll();
    auto burial = Read();
    player->currentLife = 1.0f;
    Start(*burial);
    // Slightly more than a quarter, so four stabs take 1.04 and are sure to use up a life of 1: it
    // goes 0.74, 0.48, 0.22 and then 0, not below. The amount is set at the start, so the life
    // must be given before Start.
    EXPECT_FLOAT_EQ(burial->damagePerHit, 0.26f);
    // The fourth stab leaves no life and is told with 0x1005 instead of 0x1003.
    const int codes[] = {0x1003, 0x1003, 0x1003, 0x1005};
    burial->events.clear();
    for (int stab = 0; stab < 4; ++stab)
    {
        RunTo(*burial, BurialSiteEvent::STATE_PAUSE, true, false);
        // Only the still counter's first second, which it reports as one shake.
        EXPECT_LT(burial->totalShakeCount, 1.0f) << stab;
        EXPECT_EQ(burial->events, (Events{{SUB, 0x1000}, {SUB, codes[stab]}, {SUB, 0x1001}})) << stab;
        EXPECT_NEAR(player->currentLife, std::max(1.0f - 0.26f * static_cast<float>(stab + 1), 0.0f), 1e-5f)
            << stab;
        EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_SKYBURIAL_IDLE_PASSIVE) << stab << ": idle for the pause";
        // Cleared before Resume, not after it, because the frame run by Resume already sends the
        // next stage's 0x1000, which the list above expects.
        burial->events.clear();
        Resume(*burial);
    }
    // The last stab took the life to 0, but the scene still went through its pause; the exit and
    // the death state come only with this last Resume.
    EXPECT_EQ(burial->GetState(), BurialSiteEvent::STATE_EXIT);
    EXPECT_FALSE(player->isAlive) << "killed once the scripts resume";
    ASSERT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_DEATH);
    // The cast gives null if the state machine was handed other switch information, so the
    // assertion below also checks that the death carries its own kind.
    const auto* death = dynamic_cast<const PlayerDeathStateSwitchInfo*>(player->stateMachine->nextSwitchInfo);
    ASSERT_NE(death, nullptr);
    EXPECT_FALSE(death->playDeathAnimation) << "the scene's stab was the death";
    EXPECT_TRUE(player->contextActions.empty());
}

// A stage's shaking must reach the escape count divided by its number (with
// 90: 90, 45, 30). Both controllers are shaken in the first frames of the
// stage, the stages before it not at all; each count lies between the needs
// of two neighbouring stages, so that only the right divisor gives the
// outcome.
TEST_F(BurialTest, EachStageNeedsTheEscapeCountDividedByItsNumber)
{
    PutAll();
    const struct
    {
        int escape;
        int stage;
        int frames;
        bool evades;
    } cases[] = {{90, 1, 52, false}, {90, 2, 24, false}, {90, 2, 38, true}, {120, 3, 18, false}, {90, 3, 22, true}};
    for (const auto& c : cases)
    {
        auto burial = Read("Total shakes Wii", std::to_string(c.escape));
        // The player is shared by the cases and may have been stabbed in the one before, so the
        // life is filled up again. Failing stages 1 and 2 then leaves 0.48, enough to reach stage
        // 3.
        player->currentLife = 1.0f;
        Start(*burial);
        // The monk's start clip is passed without shaking, so only the counted frames below add to
        // the stage.
        RunTo(*burial, BurialSiteEvent::STATE_ACTION, false, false);
        for (int stage = 1; stage < c.stage; ++stage)
        {
            RunTo(*burial, BurialSiteEvent::STATE_PAUSE, false, false);
            Resume(*burial);
        }
        ASSERT_EQ(burial->stageCount, c.stage);
        // Cleared after Resume, whose frame has sent the stage's 0x1000, so only the outcome of
        // the stage is left to compare.
        burial->events.clear();
        for (int frame = 0; frame < c.frames; ++frame)
            Frame(*burial, true, true);
        RunTo(*burial, BurialSiteEvent::STATE_STAB, false, false);
        const float escape = static_cast<float>(c.escape);
        const float stage = static_cast<float>(c.stage);
        // Evading: this stage's need is met, the one before's would not be; failing the other way round.
        const float low = c.evades ? escape / stage : escape / (stage + 1.0f);
        const float high = c.evades ? escape / (stage - 1.0f) : escape / stage;
        EXPECT_GE(burial->stageShakeCount, low) << c.stage << "/" << c.frames;
        EXPECT_LT(burial->stageShakeCount, high) << c.stage << "/" << c.frames;
        // Reaching the whole escape count would bring an evasion by itself, so the total must stay
        // below it for the outcome to prove the stage's own need.
        EXPECT_LT(burial->totalShakeCount, escape) << "the escape count plays no part";
        EXPECT_EQ(burial->events, (Events{{SUB, c.evades ? 0x1002 : 0x1003}})) << c.stage << "/" << c.frames;
    }
}

TEST_F(BurialTest, ReachingTheEscapeCountInAFailedStageEvadesButStillHurtsAndFinishes)
{
    PutAll();
    auto burial = Read("Total shakes Wii", "90");
    player->currentLife = 1.0f;
    Start(*burial);
    RunTo(*burial, BurialSiteEvent::STATE_ACTION, false, false);
    // Sixty shaken frames stay below the 90 that stage 1 asks for, so it fails, but they remain in
    // the total and bring it close to 90 for the next stage.
    for (int frame = 0; frame < 60; ++frame)
        Frame(*burial, true, true);
    RunTo(*burial, BurialSiteEvent::STATE_PAUSE, false, false);
    EXPECT_EQ(burial->events.back(), (std::pair<int, int>{SUB, 0x1001}));
    EXPECT_NEAR(player->currentLife, 0.74f, 1e-5f) << "stage 1 needs all 90";
    Resume(*burial);
    burial->events.clear();
    // A little more: short of the 45 of stage 2, but the total passes 90.
    for (int frame = 0; frame < 18; ++frame)
        Frame(*burial, true, true);
    RunTo(*burial, BurialSiteEvent::STATE_STAB, false, false);
    EXPECT_LT(burial->stageShakeCount, 45.0f);
    EXPECT_GE(burial->totalShakeCount, 90.0f);
    // The stage's own need was missed although the player evades: the animation and the event
    // follow the total, while the damage follows this flag.
    EXPECT_FALSE(burial->madeShakesForStage);
    EXPECT_EQ(Playing(), PlayerAnimationController::ANIM_SKYBURIAL_EVADE);
    RunTo(*burial, BurialSiteEvent::STATE_EXIT, false, false);
    // The scene goes from the evasion straight to its end with 0x1004; the pause and its 0x1001
    // are skipped even though the stab hurts.
    EXPECT_EQ(burial->events, (Events{{SUB, 0x1002}, {SUB, 0x1004}}));
    EXPECT_NEAR(player->currentLife, 0.48f, 1e-5f) << "the stab still hurts";
    EXPECT_TRUE(player->isAlive);
    EXPECT_TRUE(player->contextActions.empty());
}

TEST_F(BurialTest, EachMissingAssetIsReportedAndNoLaterStartSendsAnything)
{
    const struct
    {
        Asset missing;
        const char* text;
    } cases[] = {
        {Asset::MODEL, "SkyBurial: Monk Model couldn't be created!"},
        {Asset::START, "SkyBurial: Monk Start anim couldn't be loaded!"},
        {Asset::IDLE, "SkyBurial: Monk Idle anim couldn't be loaded!"},
        {Asset::STAB, "SkyBurial: Monk Stab anim couldn't be loaded!"},
        {Asset::DAGGER, "SkyBurial: Dagger Model not found!"},
    };
    // Each case has every asset of the cases before it.
    for (const auto& c : cases)
    {
        // The capture must be open before Read, since the missing asset is reported during
        // loading, and it stays open for the second message, which comes when the start is tried.
        ScopedReportCapture reports;
        auto burial = Read();
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, c.text)) << c.text;
        EXPECT_FALSE(burial->isInitialized) << c.text;
        Start(*burial);
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "SkyBurial: Could not initialize!")) << c.text;
        EXPECT_TRUE(burial->events.empty()) << c.text;
        EXPECT_EQ(burial->GetState(), BurialSiteEvent::STATE_IDLE) << c.text;
        // The request is taken back on failure, so it does not stay pending and try again with
        // each update.
        EXPECT_FALSE(burial->parameters.GetBool(BurialSiteEvent::PARAM_START_BURIAL)) << c.text;
        EXPECT_TRUE(player->contextActions.empty()) << c.text;
        // Adds the asset just tested as missing, so the next case gets one step further in the
        // loading before it fails.
        Put(c.missing);
    }
}

TEST_F(BurialTest, AMonkWithoutTheHandBoneIsReported)
{
    // All assets are present here, so the missing bone alone keeps the scene from being
    // initialized.
    Put(Asset::MODEL, false);
    for (Asset asset : {Asset::START, Asset::IDLE, Asset::STAB, Asset::DAGGER})
        Put(asset);
    ScopedReportCapture reports;
    auto burial = Read();
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "SkyBurial: Bone not found!"));
    EXPECT_FALSE(burial->isInitialized);
}

} // namespace
