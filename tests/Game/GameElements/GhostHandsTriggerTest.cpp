// The ghost hands: arms appear on the box's back face at seeded intervals
// into a fixed number of slots, reach out and fade in and out over their
// life; a touch costs the player once and starts a cooldown; a reset ends
// every arm; without models nothing spawns, and arms without a model
// instance neither draw nor grab.
#include "Game/GameElements/Triggers/GhostHandsTrigger.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using HandKeys = std::vector<std::pair<std::string, std::string>>;
// One simulated step in seconds. The shortest default spawn gap of 0.2 s is 20 steps and the 2 s
// grab cooldown is 200, so the timing checks below allow an error of about one step.
constexpr float HAND_FRAME = 0.01f;

// An arm along +Z: bone 3, the tip, 0.9 m from the root.
AnimationFile::Content Arm()
{
    // The skeleton and the model are separate entries of the file content. The model's name
    // "arm_left" is also the name of the track group in ArmClip(), so the two must be changed
    // together.
    AnimationFile::Content content;
    content.sourceName = "arm_left.max";
    AnimationFile::Skeleton skeleton;
    skeleton.name = "ArmSkeleton";
    const char* names[] = {"jShoulder", "jElbow", "jWrist", "jFinger"};
    for (int i = 0; i < 4; ++i)
    {
        AnimationFile::Bone bone;
        bone.name = names[i];
        // The bones form a chain: i - 1 gives the root the parent -1, and each later bone hangs on
        // the one before it. Three offsets of 0.3 m add up to the 0.9 m.
        bone.parent = i - 1;
        bone.local.position = {0.0f, 0.0f, i == 0 ? 0.0f : 0.3f};
        skeleton.bones.push_back(bone);
    }
    content.skeletons = {skeleton};
    AnimationFile::Model model;
    model.name = "arm_left";
    content.models = {model};
    return content;
}

AnimationFile::Content ArmClip()
{
    AnimationFile::Content content;
    content.sourceName = "arm_left_anim.max";
    AnimationFile::Animation animation;
    animation.name = "arm_left_anim";
    animation.duration = 1.0f;
    // Both keys of the shoulder hold it at the origin, so the clip has a length of 1 s and a clock
    // to test but does not move the root.
    animation.groups = {{"arm_left", {{"jShoulder", {{0, {0, 0, 0}}, {1.0f, {0, 0, 0}}}, {}, {}}}}};
    content.animations = {animation};
    return content;
}

// Where the arms' model instance was drawn and how opaque.
class RecordingArm : public GrannyModel
{
public:
    // Empty so that a recorder needs no skeleton or animation; it is posed by the trigger's calls
    // alone.
    void Update(float) override {}
    void Render() override
    {
        // The constant has to be read during the draw, because the trigger restores the render
        // states once it has drawn. The three lists grow together, so one index means the same
        // draw in each.
        constants.push_back(RenderStatesCache::Get(RenderStates::COMBINER_CONSTANT, 0));
        positions.push_back(GetPosition());
        rotations.push_back(GetRotation());
    }
    std::vector<RsValue> constants;
    std::vector<Vector3> positions;
    std::vector<Quaternion> rotations;
};

using SerializationTest::StringFile;

// Puts the arm's model and clip on the test disc, fixes the random sequence and gives the player a
// full life of 1.0, from which the tests count the damage. The tests get their trigger from Read()
// and drive it in small steps.
class GhostHandsTest : public PlayerFigureTest
{
protected:
    GhostHandsTest()
    {
        // The render state cache and stack are shared by the whole process. Clearing them here and
        // again in the destructor keeps the depth and colour checks independent of the tests run
        // before.
        RenderStatesCache::ResetForTests();
        RenderStatesStack::ResetForTests();
        disc.Put("Data/Common/Characters/Enemies/Meshes/arm_left.gr2", Arm());
        disc.Put("Data/Common/Characters/Enemies/Animations/arm_left_anim.gr2", ArmClip());
        // Spawn places, gaps and model indices are random, so a fixed seed makes each run repeat
        // the same arms.
        Random::Seed(54);
        // The player's capsule stands at the origin (the controller is not in a world).
        player->ForcePosition(Vector3::ZERO);
        player->currentLife = 1.0f;
    }
    ~GhostHandsTest() override
    {
        // The sensing effect is a singleton that outlives the test, and a grab writes its damage
        // values. They are put back to zero so that the next test does not start in the middle of
        // an overlay.
        VisualFxSensing& sensing = VisualFxSensing::Instance();
        sensing.damageTimer = sensing.damageTime = sensing.damageIntensity = sensing.damageMaxIntensity =
            0.0f;
        sensing.currentDamageEffect = VisualFxSensing::DAMAGE_NORMAL;
        RenderStatesCache::ResetForTests();
        RenderStatesStack::ResetForTests();
    }

    // Read from level text: a box of half size (2, 1, 0.5) at (0, 1, 0),
    // with keys of the text replaced when asked.
    std::unique_ptr<GhostHandsTrigger> Read(const HandKeys& keys = {})
    {
        // A trigger with default settings is written out as text, the wanted keys are replaced
        // there, and a second trigger is read from the result. A test therefore names just the
        // keys it changes, and the values pass through the same reading as a level's.
        GhostHandsTrigger written;
        written.SetScale(Vector3(2.0f, 1.0f, 0.5f));
        written.SetPosition(Vector3(0.0f, 1.0f, 0.0f));
        StringFile out;
        {
            // The inner scope ends the writer before its text is taken.
            AsciiSerializer writer(&out, true);
            written.Serialize(&writer, "Hands");
        }
        const std::string text = TriggerTest::ReplaceKeyValues(out.text, keys);
        auto hands = std::make_unique<GhostHandsTrigger>();
        StringFile in(text);
        AsciiSerializer reader(&in, false);
        hands->Serialize(&reader, "Hands");
        return hands;
    }
    static int Active(const GhostHandsTrigger& hands)
    {
        // Counts flags and not the size of the list: the slots stay in place for the trigger's
        // life, and an arm coming or going just switches one on or off.
        return static_cast<int>(std::count_if(hands.handSlots.begin(), hands.handSlots.end(),
                                              [](const GhostHandsTrigger::Hand& hand)
                                              { return hand.active; }));
    }
    // Every model instance draws into a recorder instead.
    static std::vector<RecordingArm*> RecordArms(GhostHandsTrigger& hands)
    {
        std::vector<RecordingArm*> arms;
        for (size_t i = 0; i < hands.handModelGroups.size(); ++i)
        {
            // The control goes before the model it animates, and its entry is set to null so that
            // the trigger does not use it again. Index i keeps its meaning in both lists.
            delete hands.handModelGroupControls[i];
            hands.handModelGroupControls[i] = nullptr;
            delete hands.handModelGroups[i];
            arms.push_back(new RecordingArm());
            // The trigger's list now holds the recorder. The pointers returned are for looking at
            // the records while the trigger exists, and callers do not delete them.
            hands.handModelGroups[i] = arms.back();
        }
        return arms;
    }
};

TEST_F(GhostHandsTest, MadeByTheFactoryWithItsSlotsAndModelsFromTheLevel)
{
    std::unique_ptr<GameElement> made(
        GenericFactory<GameElement>::Instance()->Create("GhostHandsTrigger", true));
    ASSERT_NE(dynamic_cast<GhostHandsTrigger*>(made.get()), nullptr);
    EXPECT_TRUE(made->IsActive());

    // The model count is the number of groups plus one for the grab's model at index 0. The
    // default of 3 groups gives 4, 20 is cut to 8 and gives 9, and -5 becomes 0 and gives 1. The
    // slots are limited to the range 0 to 64.
    const struct
    {
        HandKeys keys;
        const char* report;
        size_t slots;
        size_t models;
    } cases[] = {
        {{}, nullptr, 10, 4},
        {{{"max hands", "100"}}, "\"max hands\" 100", 64, 4},
        {{{"max hands", "-1"}}, "\"max hands\" -1", 0, 4},
        {{{"num hand model groups", "20"}}, "\"num hand model groups\" 20", 10, 9},
        {{{"num hand model groups", "-5"}}, "\"num hand model groups\" -5", 10, 1},
        {{{"Hand model", "\"\""}}, nullptr, 0, 0},
        {{{"Hand animation", "\"\""}}, nullptr, 0, 0},
    };
    for (const auto& c : cases)
    {
        // The capture must exist before Read(), since the warnings about bad counts are raised
        // while the level text is read.
        ScopedReportCapture reports;
        auto hands = Read(c.keys);
        const char* what = c.report != nullptr ? c.report : "";
        // A null report means that no warning is looked for; it does not check that there was
        // none.
        if (c.report != nullptr)
        {
            EXPECT_TRUE(reports.Contains(ReportLevel::Warning, c.report)) << what;
        }
        EXPECT_EQ(hands->handSlots.size(), c.slots) << what;
        EXPECT_EQ(hands->handModelGroups.size(), c.models) << what;
        // This stops the test on a mismatch, since the lists are used index by index.
        ASSERT_EQ(hands->handModelGroupControls.size(), c.models) << what;
        for (SimpleAnimationControl* control : hands->handModelGroupControls)
            EXPECT_NE(control, nullptr) << what;
        // Without models or slots nothing spawns or draws.
        hands->Update(HAND_FRAME);
        // The first update spawns at once, without waiting for a gap. With -5 groups the grab's
        // model alone is enough for an arm to take a slot, so that row also expects 1.
        EXPECT_EQ(Active(*hands), c.slots > 0 && c.models > 0 ? 1 : 0) << what;
        // Built again, as after another read: the same slots, all empty.
        hands->Destroy();
        // Building again must replace the slots and models and not add to them: a default trigger
        // has 10 slots afterwards, not 20, and the arm spawned above is gone.
        hands->Create();
        EXPECT_EQ(hands->handSlots.size(), c.slots) << what;
        EXPECT_EQ(Active(*hands), 0) << what;
        EXPECT_EQ(hands->handModelGroups.size(), c.models) << what;
    }
}

TEST_F(GhostHandsTest, EveryLevelKeyIsReadTheGrabsFromTheirOwnSection)
{
    // The numbers all differ from one another, so a key read into the wrong field shows up; the
    // two switches are both 1. The four grab keys sit in a nested section, and the keys after it
    // check that reading carries on in the outer one.
    StringFile file("[GhostHandsTrigger] \"Hands\"\n{\n"
                    "\"num hand model groups\" 2\n"
                    "\"lifetime\" 3.5\n"
                    "\"min speed\" 0.25\n"
                    "\"max speed\" 1.75\n"
                    "\"spawn min time\" 0.3\n"
                    "\"spawn max time\" 0.9\n"
                    "\"max hands\" 7\n"
                    "\"project to wall\" 1\n"
                    "\"anim speed\" 1.25\n"
                    "\"can grab player\" 1\n"
                    "[Grab Settings] \"Unknown\"\n{\n"
                    "\"grab hand offset\" 0.45\n"
                    "\"num wiggles\" 5\n"
                    "\"grab damage\" 0.2\n"
                    "\"cooldown time\" 2.75\n"
                    "}\n"
                    "\"opacity\" 0.6\n"
                    "\"fade in time\" 0.4\n"
                    "\"fade out time\" 0.7\n"
                    "\"max move distance\" 0.55\n"
                    "}\n");
    AsciiSerializer reader(&file, false);
    GhostHandsTrigger hands;
    hands.Serialize(&reader, "Hands");
    EXPECT_EQ(hands.numHandModelGroups, 2);
    EXPECT_FLOAT_EQ(hands.handLifeTime, 3.5f);
    EXPECT_FLOAT_EQ(hands.handMinSpeed, 0.25f);
    EXPECT_FLOAT_EQ(hands.handMaxSpeed, 1.75f);
    EXPECT_FLOAT_EQ(hands.handSpawnMinTime, 0.3f);
    EXPECT_FLOAT_EQ(hands.handSpawnMaxTime, 0.9f);
    EXPECT_EQ(hands.maxHands, 7);
    EXPECT_TRUE(hands.projectStartPositionToWall);
    EXPECT_FLOAT_EQ(hands.handAnimSpeed, 1.25f);
    EXPECT_TRUE(hands.canGrabPlayer);
    EXPECT_FLOAT_EQ(hands.grabPointHandOffset, 0.45f);
    EXPECT_EQ(hands.numWigglesNecessary, 5);
    EXPECT_FLOAT_EQ(hands.grabDamage, 0.2f);
    EXPECT_FLOAT_EQ(hands.grabCooldownTime, 2.75f);
    EXPECT_FLOAT_EQ(hands.opacity, 0.6f);
    EXPECT_FLOAT_EQ(hands.fadeInTime, 0.4f);
    EXPECT_FLOAT_EQ(hands.fadeOutTime, 0.7f);
    EXPECT_FLOAT_EQ(hands.maxHandDistance, 0.55f);
    EXPECT_EQ(hands.handSlots.size(), 7u) << "built from the counts read";
    // Two groups from the text and the grab's own model.
    EXPECT_EQ(hands.handModelGroups.size(), 3u);
}

TEST_F(GhostHandsTest, ASpawnLeavesTheSharedAnimationRunningAndAGrabStartsTheGrabClipAtItsSwitchTime)
{
    // With a single group each spawned arm gets index 1, so both arms below must share one
    // animation control.
    auto hands = Read({{"num hand model groups", "1"}});
    // Called directly, which leaves the spawn timer out of the test.
    ASSERT_TRUE(hands->SpawnHand());
    ASSERT_EQ(hands->handSlots[0].modelIndex, 1);
    SimpleAnimationControl* shared = hands->handModelGroupControls[1];
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->IsPlaying());
    // Moves the shared clock off zero; otherwise a restart by the second arm could not be told
    // from no restart.
    hands->UpdateHands(0.3f);
    const float running = shared->GetLocalTime();
    EXPECT_GT(running, 0.0f);
    ASSERT_TRUE(hands->SpawnHand());
    EXPECT_EQ(hands->handSlots[1].modelIndex, 1);
    EXPECT_FLOAT_EQ(shared->GetLocalTime(), running) << "not started again by the second arm";

    SimpleAnimationControl* grab = hands->handModelGroupControls[0];
    ASSERT_NE(grab, nullptr);
    EXPECT_FALSE(grab->IsPlaying()) << "no grab yet";
    hands->StartPlayerGrabbed();
    EXPECT_TRUE(grab->IsPlaying());
    // The grab clip begins at the switch time and not at 0, the same time at which an arm's own
    // clip may hand over to the grab model.
    EXPECT_NEAR(grab->GetLocalTime(), hands->grabAnimSwitchTime, 1e-4f);
}

TEST_F(GhostHandsTest, ArmsSpawnOnTheBackFaceAtSeededGapsIntoTheirSlots)
{
    // A life of 100 s outlasts the 600 steps, which are 6 s, so no arm ends and no slot is freed
    // during the loop.
    auto hands = Read({{"lifetime", "100"}});
    // The quarter turn makes the local axes differ from the world's, so a spawn place worked out
    // without the rotation would fail the checks on the local position.
    hands->SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    const Quaternion back = hands->GetRotation().Inverse();
    std::vector<float> spawnTimes;
    float time = 0.0f;
    int busyRestarts = 0;
    Vector3 widest; // the largest distance from the face's centre seen along each local axis
    for (int frame = 0; frame < 600; ++frame)
    {
        // Both values are taken before the update, because it may fill a slot and restart the
        // timer in the same call.
        const int before = Active(*hands);
        const float timerBefore = hands->newHandSpawnTimer;
        hands->Update(HAND_FRAME);
        time += HAND_FRAME;
        ASSERT_LE(Active(*hands), 10);
        if (Active(*hands) > before)
        {
            spawnTimes.push_back(time);
            // Arms take the first free slot, and as none ends here, the newest one sits at the
            // index equal to the earlier count.
            const GhostHandsTrigger::Hand& hand = hands->handSlots[static_cast<size_t>(before)];
            const Vector3 local = back * (hand.rootPosition - hands->GetPosition());
            // The back face lies at local z = -0.5, the box's half depth; x and y may range over
            // the half sizes 2 and 1.
            EXPECT_NEAR(local.z, -0.5f, 1e-4f);
            EXPECT_LE(std::fabs(local.x), 2.0f + 1e-4f);
            EXPECT_LE(std::fabs(local.y), 1.0f + 1e-4f);
            widest.x = std::max(widest.x, std::fabs(local.x));
            widest.y = std::max(widest.y, std::fabs(local.y));
            // Index 0 is kept for the grab, so spawned arms draw from 1 to 3.
            EXPECT_GE(hand.modelIndex, 1);
            EXPECT_LT(hand.modelIndex, 4);
        }
        else if (before == 10 && timerBefore - HAND_FRAME < 0.0f)
        {
            ++busyRestarts;
            EXPECT_GE(hands->newHandSpawnTimer, 0.2f) << "restarted with every slot busy";
        }
    }
    ASSERT_EQ(spawnTimes.size(), 10u);
    // More than half of each half size must be reached, which a spread over a face of half the
    // size could not do.
    EXPECT_GT(widest.x, 1.0f) << "spread over the face's whole width";
    EXPECT_GT(widest.y, 0.5f) << "and its whole height";
    for (size_t i = 1; i < spawnTimes.size(); ++i)
    {
        const float gap = spawnTimes[i] - spawnTimes[i - 1];
        EXPECT_GE(gap, 0.2f - 1e-4f) << i;
        // The timer is looked at once a step, so a gap that runs out between two steps is seen at
        // the next: 0.495 s shows as 0.50 s. This is why one step is added to the upper limit.
        EXPECT_LE(gap, 0.5f + HAND_FRAME + 1e-4f) << i;
    }
    EXPECT_GT(busyRestarts, 0);

    // A reset ends every arm at the next update; an inactive element spawns no more.
    hands->Reset();
    hands->SetActive(false);
    // The arms end in this update although the element is already inactive, so the pending reset
    // is handled before or apart from the active check.
    hands->Update(HAND_FRAME);
    EXPECT_EQ(Active(*hands), 0);
    // 100 steps are 1 s, twice the longest gap, so a timer still spawning would have shown an arm.
    for (int frame = 0; frame < 100; ++frame)
        hands->Update(HAND_FRAME);
    EXPECT_EQ(Active(*hands), 0);
    hands->SetActive(true);
    // 60 steps cover the longest gap of 0.5 s. The loop stops at the first arm, which is why
    // exactly 1 is expected.
    for (int frame = 0; frame < 60 && Active(*hands) == 0; ++frame)
        hands->Update(HAND_FRAME);
    EXPECT_EQ(Active(*hands), 1) << "active again";
}

TEST_F(GhostHandsTest, ArmsFadeInHoldAndFadeOutWhileTheyReachOut)
{
    auto hands = Read();
    std::vector<RecordingArm*> arms = RecordArms(*hands);
    ASSERT_TRUE(hands->SpawnHand());
    GhostHandsTrigger::Hand& hand = hands->handSlots.front();
    // The rows describe a life of 2 s, a peak opacity of 0.5 and ramps of 0.5 s. At age 1.75 there
    // is 0.25 s left, half of the fade out, so the result is 0.5 x 0.5 = 0.25.
    const struct
    {
        float age;
        float alpha;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 0.25f}, {0.5f, 0.5f}, {1.0f, 0.5f}, {1.75f, 0.25f}, {2.0f, 0.0f}};
    for (const auto& c : cases)
    {
        // The timer holds the life that is left and counts down: age 0.25 of 2 s is a timer of
        // 1.75.
        hand.timer = hands->handLifeTime - c.age;
        EXPECT_NEAR(hands->OpacityOf(hand), c.alpha, 1e-5f) << c.age;
    }
    // A timer already below zero must give 0 and not a negative alpha, which would pack into a
    // wrong colour.
    hand.timer = -0.01f;
    EXPECT_EQ(hands->OpacityOf(hand), 0.0f);

    // Drawn with the instance of its index, reached out along the element's Z
    // axis (turned onto +X) by the offset and the reach, rolled about it.
    hands->SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    hands->startDistanceOffset = 0.3f;
    hand.rotation = 1.0f;
    // One second of life is more than the three steps below, 0.85 s together, so the arm is still
    // active when it is drawn.
    hand.timer = 1.0f;
    hands->UpdateHands(0.25f);
    EXPECT_NEAR(hand.distance, 0.2f, 1e-5f) << "0.8 m a second";
    // The reach is compared with the distance before the step. At 0.2 m the arm may still move, so
    // the full 0.8 x 0.5 = 0.4 m is added; at 0.6 m it is past the reach and the next step adds
    // nothing.
    hands->UpdateHands(0.5f);
    EXPECT_NEAR(hand.distance, 0.6f, 1e-5f) << "the step that passes the reach still counts";
    hands->UpdateHands(0.1f);
    EXPECT_NEAR(hand.distance, 0.6f, 1e-5f);
    hands->Render();
    RecordingArm* arm = arms[static_cast<size_t>(hand.modelIndex)];
    ASSERT_EQ(arm->positions.size(), 1u);
    // The offset of 0.3 and the distance of 0.6 make 0.9 m, along world +X because the quarter
    // turn about Y takes the local +Z there.
    EXPECT_NEAR((arm->positions[0] - (hand.rootPosition + Vector3(0.9f, 0, 0))).Length(), 0.0f, 1e-5f);
    // The arm's up axis rolled by 1 radian about the reach direction +X.
    const Vector3 up = arm->rotations[0] * Vector3::Y_AXIS;
    EXPECT_NEAR((up - Vector3(0, std::cos(1.0f), std::sin(1.0f))).Length(), 0.0f, 1e-4f);
    // The fade reaches the pipe as the alpha of a white combiner constant, so it changes the arm's
    // opacity and not its colour.
    EXPECT_EQ(arm->constants[0], RenderStates::PackColor(Color(1.0f, 1.0f, 1.0f, hands->OpacityOf(hand))));
    EXPECT_EQ(RenderStatesStack::GetDepth(), 0);
}

TEST_F(GhostHandsTest, ATouchCostsOnceWithTheOverlayAndStartsTheCooldown)
{
    // A thin wall just behind the player: every arm touches his capsule.
    auto hands = Read({{"can grab player", "1"}});
    // The back face is at z = -0.3 - 0.5 = -0.8 and is just 0.02 m wide, so wherever an arm
    // spawns, its 0.9 m run straight at the player at the origin.
    hands->SetScale(Vector3(0.01f, 0.5f, 0.5f));
    hands->SetPosition(Vector3(0.0f, 0.5f, -0.3f));
    std::vector<float> lives;
    for (int frame = 0; frame * HAND_FRAME < 4.5f; ++frame)
    {
        const float before = player->currentLife;
        hands->Update(HAND_FRAME);
        // The life is compared around each update, and the time noted is the end of that step,
        // hence frame + 1.
        if (player->currentLife < before)
            lives.push_back(static_cast<float>(frame + 1) * HAND_FRAME);
        if (frame == 0)
        {
            ASSERT_EQ(lives.size(), 1u) << "the first arm touches at once";
            EXPECT_NEAR(player->currentLife, 0.9f, 1e-5f);
            const VisualFxSensing& sensing = VisualFxSensing::Instance();
            EXPECT_FLOAT_EQ(sensing.damageMaxIntensity, 0.8f);
            EXPECT_FLOAT_EQ(sensing.damageTime, 0.1f);
            EXPECT_EQ(sensing.currentDamageEffect, VisualFxSensing::DAMAGE_NORMAL);
            EXPECT_FALSE(hands->playerGrabbed) << "handled in the same frame";
            // The cooldown still has its full 2 s: it is set after the grab and not counted down
            // in the same step.
            EXPECT_FLOAT_EQ(hands->grabCooldownTimer, 2.0f);
        }
    }
    // Arms kept touching; a grab only every 2 s.
    ASSERT_EQ(lives.size(), 3u);
    EXPECT_NEAR(lives[1] - lives[0], 2.0f, HAND_FRAME + 1e-4f);
    EXPECT_NEAR(lives[2] - lives[1], 2.0f, HAND_FRAME + 1e-4f);
    EXPECT_NEAR(player->currentLife, 0.7f, 1e-5f);
}

TEST_F(GhostHandsTest, AnArmThatGrabsPastTheSwitchTimeTakesTheGrabModel)
{
    // One model instance for every spawned arm, its clip held past the switch time.
    auto hands = Read({{"can grab player", "1"}, {"num hand model groups", "1"}});
    hands->SetScale(Vector3(0.01f, 0.5f, 0.5f));
    hands->SetPosition(Vector3(0.0f, 0.5f, -0.3f));
    SimpleAnimationControl* shared = hands->handModelGroupControls[1];
    ASSERT_NE(shared, nullptr);
    // An active slot with index 0 is an arm that changed to the grab's model, since spawning does
    // not hand out that index.
    const auto OnTheGrabModel = [](const GhostHandsTrigger::Hand& hand)
    { return hand.active && hand.modelIndex == 0; };
    int grabs = 0;
    for (int frame = 0; frame * HAND_FRAME < 2.5f && grabs < 2; ++frame)
    {
        // In the first step no arm has started the clip, so the first grab happens near its
        // beginning. From then on the clock is pushed past the switch time before each update, so
        // the second grab meets the other case.
        if (shared->IsPlaying())
            shared->SetLocalClock(hands->grabAnimSwitchTime + 0.1f);
        const float before = player->currentLife;
        hands->Update(HAND_FRAME);
        if (player->currentLife < before)
            ++grabs;
        // Checked in each step between the two grabs, so no arm may change model during the
        // cooldown either.
        if (grabs == 1)
        {
            EXPECT_EQ(std::count_if(hands->handSlots.begin(), hands->handSlots.end(), OnTheGrabModel), 0)
                << "the first arm grabbed before its clip reached the switch time";
        }
    }
    ASSERT_EQ(grabs, 2);
    // Several arms may touch in that step, so the number is at least 1 and not exactly 1.
    EXPECT_GE(std::count_if(hands->handSlots.begin(), hands->handSlots.end(), OnTheGrabModel), 1)
        << "the arms that touched in the second grab's frame";
}

TEST_F(GhostHandsTest, TheAccountTellsEachGrabWithTheLifeItTookAndWhenTheArmsComeAndGo)
{
    // The account is opened before the trigger exists, so that it holds the notes from the first
    // arm on.
    const TriggerTest::AccountScope account;
    auto hands = Read({{"can grab player", "1"}});
    hands->SetName("Wall");
    hands->SetScale(Vector3(0.01f, 0.5f, 0.5f));
    hands->SetPosition(Vector3(0.0f, 0.5f, -0.3f));
    for (int frame = 0; frame * HAND_FRAME < 4.5f; ++frame)
        hands->Update(HAND_FRAME);
    // Inactive, it sends no more arms; those out still grab until the last
    // goes within its lifetime.
    hands->SetActive(false);
    // The arms live for 2 s, so 2.1 s see the last one out. The cooldown from the third grab ends
    // near 6 s, while some are still reaching, which gives the fourth grab.
    for (int frame = 0; frame * HAND_FRAME < 2.1f; ++frame)
        hands->Update(HAND_FRAME);
    EXPECT_EQ(Active(*hands), 0);
    // Many arms come and go, but the first and last lines appear once. A new arm comes at most
    // about 0.5 s after the last and lives for 2 s, so the count does not fall to zero until the
    // trigger is inactive.
    const std::vector<std::string> expected{
        "ghost hands Wall: arms reaching out",
        "ghost hands Wall: an arm grabbed the player, damage 0.100, life 1.000 -> 0.900",
        "ghost hands Wall: an arm grabbed the player, damage 0.100, life 0.900 -> 0.800",
        "ghost hands Wall: an arm grabbed the player, damage 0.100, life 0.800 -> 0.700",
        "ghost hands Wall: an arm grabbed the player, damage 0.100, life 0.700 -> 0.600",
        "ghost hands Wall: every arm gone"};
    EXPECT_EQ(account.Notes("ghost hands "), expected);
}

TEST_F(GhostHandsTest, ArmsWithoutAModelInstanceNeitherDrawNorGrab)
{
    // With no groups there is no instance for a spawned arm, and the grab's model at index 0 must
    // not stand in for it.
    auto hands = Read({{"can grab player", "1"}, {"num hand model groups", "0"}});
    hands->SetScale(Vector3(0.01f, 0.5f, 0.5f));
    hands->SetPosition(Vector3(0.0f, 0.5f, -0.3f));
    ASSERT_EQ(hands->handModelGroups.size(), 1u) << "only the grab's";
    std::vector<RecordingArm*> arms = RecordArms(*hands);
    for (int frame = 0; frame < 100; ++frame)
        hands->Update(HAND_FRAME);
    // The slots are still filled, which shows that the arms exist and that the two checks below do
    // not pass merely for want of arms.
    EXPECT_GT(Active(*hands), 0);
    hands->Render();
    EXPECT_TRUE(arms[0]->positions.empty());
    // The box is placed as in the tests where the first arm touches in the first step, so the
    // unchanged life comes from the lack of a model and not from distance.
    EXPECT_FLOAT_EQ(player->currentLife, 1.0f);
}

} // namespace
