// The ghost birds: the scripts' flight and game switches, enough presses of A
// during the approach dodge and too few cost the damage, the path's point
// for the player follows him, the birds fade in with his distance and draw
// translucent over the depth buffer, the swarm is built from the counts read
// (capped), settings that would divide by zero are refused, and the save
// data keeps the trigger's own state.
#include "Game/GameElements/Triggers/GhostbirdTrigger.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Debug/RunAccount.h"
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

using Codes = std::vector<int>;
using BirdKeys = std::vector<std::pair<std::string, std::string>>;
// Index into mapper.values that Frame writes before each update: 1 while A counts as pressed, 0
// otherwise.
constexpr int BIRD_A_PRESSED = 139;
// An eighth of a second is exact in binary, so sums of frames have no rounding error and the exact
// frame counts expected below hold: 24 frames are exactly 3 s, 20 are exactly 2.5 s.
constexpr float BIRD_FRAME = 0.125f;
// The path's designed end, 1.5 m above the origin where the player stands. When the path follows
// him, the same height is added to his position.
const Vector3 BIRD_CHEST(0.0f, 1.5f, 0.0f);

// Notes the minigame codes the trigger receives, then passes every event on to the base class, so
// the behaviour under test is unchanged.
class RecordingBirds : public GhostbirdTrigger
{
public:
    void OnEvent(const GameEvent& event) override
    {
        // The parameter is read as an int for minigame events only; other types go straight to the
        // base class.
        if (event.type == GameEvent::TYPE_MINIGAME_EVENT)
            codes.push_back(event.parameter.GetInt());
        GhostbirdTrigger::OnEvent(event);
    }
    // Codes in order of arrival. The tests below see 0 when a game starts, 3 after enough presses,
    // 2 after too few, and 1 when the player is handed back.
    Codes codes;
};

// What the states were when a bird was drawn.
struct BirdDraw
{
    // Filled by position in RecordingBird::Render, so the order here and the order of the Get
    // calls there must change together.
    RsValue zTest, zWrite, blending, source, destination, compare, reference, alphaTest, constant;
};

// Stands in for a bird's model. It needs no mesh or animation, because Update does nothing and
// Render only samples the render states in force at that moment.
class RecordingBird : public GrannyModel
{
public:
    void Update(float) override {}
    void Render() override
    {
        using C = RenderStatesCache;
        using R = RenderStates;
        // Read from the cache at the time of the draw, since the trigger puts some of these states
        // back before its own Render returns.
        draws.push_back({C::Get(R::ZTEST), C::Get(R::ZWRITE), C::Get(R::ALPHA_BLENDING),
                         C::Get(R::SOURCE_BLEND), C::Get(R::DESTINATION_BLEND), C::Get(R::ALPHA_COMPARE),
                         C::Get(R::ALPHA_REFERENCE), C::Get(R::ALPHA_TEST), C::Get(R::COMBINER_CONSTANT, 0)});
    }
    // One entry for each Render call, so an empty list proves that nothing was drawn.
    std::vector<BirdDraw> draws;
};

// The clips for the two outcomes, a dodge and a hit. The list is a local static because the
// fixture hands it to its base constructor, before any member of the fixture exists.
const std::vector<PlayerFigure::Clip>& BirdPlayerClips()
{
    static const std::vector<PlayerFigure::Clip> clips = {{"terrain_shake_jump_left", 1.0f},
                                                          {"rockfall_unsuccessful", 1.0f}};
    return clips;
}

// The smallest model that can be animated: a skeleton with one bone. Its model and bone names must
// match the group and track names in Swoop, since Granny pairs animation and model by name.
AnimationFile::Content GhostbirdModel()
{
    AnimationFile::Content content;
    content.sourceName = "Ghostbird.max";
    AnimationFile::Skeleton skeleton;
    skeleton.name = "GhostbirdSkeleton";
    skeleton.bones.resize(1);
    skeleton.bones[0].name = "jBird";
    content.skeletons = {skeleton};
    AnimationFile::Model model;
    model.name = "Ghostbird";
    content.models = {model};
    return content;
}

// A one second animation that lifts the bird's bone by 0.5 along Y; the other two track lists stay
// empty.
AnimationFile::Content Swoop()
{
    AnimationFile::Content content;
    content.sourceName = "swoopLongStraight.max";
    AnimationFile::Animation animation;
    animation.name = "swoopLongStraight";
    animation.duration = 1.0f;
    animation.groups = {{"Ghostbird", {{"jBird", {{0, {0, 0, 0}}, {1.0f, {0, 0.5f, 0}}}, {}, {}}}}};
    content.animations = {animation};
    return content;
}

using SerializationTest::StringFile;

// Puts the bird's files on the test disc and gives the tests a swarm read from level text, plus
// helpers that step it frame by frame.
class GhostbirdTest : public PlayerFigureTest
{
protected:
    // The files must be on the disc before Read is called, because reading the level text is what
    // builds the swarm.
    GhostbirdTest() : PlayerFigureTest(BirdPlayerClips())
    {
        Hud::Instance().Init();
        RenderStatesCache::ResetForTests();
        RenderStatesStack::ResetForTests();
        disc.Put("Data/Common/Characters/Enemies/Meshes/Ghostbird.gr2", GhostbirdModel());
        disc.Put("Data/Common/Characters/Enemies/Animations/ghostbird/swoopLongStraight.gr2", Swoop());
        // A fixed seed makes the birds' random phases and angles the same on every run.
        Random::Seed(54);
        player->ForcePosition(Vector3::ZERO);
        // Full life, so that the damage of a lost game can be read off directly: 1.0 falls to 0.6.
        player->currentLife = 1.0f;
    }
    // Faults and render states are shared by the whole process, so they are reset here too; a test
    // that stopped early must not affect the next one.
    ~GhostbirdTest() override
    {
        GrannyClearFaults();
        RenderStatesCache::ResetForTests();
        RenderStatesStack::ResetForTests();
    }

    // Read from level text: a path of three points toward the player's chest
    // (6 m away along +Z), the last one following him, a flight of 2.5 s;
    // keys of the text replaced when asked.
    std::unique_ptr<RecordingBirds> Read(const BirdKeys& keys = {})
    {
        // Writes a prepared trigger to text, swaps the requested key values and reads the result
        // into a fresh trigger. Keys that are not replaced keep what the prepared trigger wrote,
        // including its defaults.
        RecordingBirds written;
        written.path.AddPoints(3);
        // Gives z = 6, 3 and 0 for i = 0, 1 and 2, all at chest height, so the last point is
        // BIRD_CHEST itself.
        for (unsigned i = 0; i < 3; ++i)
            written.path.SetPoint(i, BIRD_CHEST + Vector3(0.0f, 0.0f, 6.0f - 3.0f * static_cast<float>(i)));
        written.splineIndexPointForPlayer = 2;
        written.flyTime = 2.5f;
        StringFile out;
        {
            // The inner scope ends the writer before the text is used.
            AsciiSerializer writer(&out, true);
            written.Serialize(&writer, "Birds");
        }
        const std::string text = TriggerTest::ReplaceKeyValues(out.text, keys);
        auto birds = std::make_unique<RecordingBirds>();
        // The running number gives each swarm of a test its own name.
        birds->SetName(("Birds" + std::to_string(++made)).c_str());
        StringFile in(text);
        AsciiSerializer reader(&in, false);
        birds->Serialize(&reader, "Birds");
        return birds;
    }
    // One step of the game. The input is set first so that this same update sees it, and the
    // animations advance before the trigger.
    void Frame(GhostbirdTrigger& birds, bool a = false)
    {
        mapper.values[BIRD_A_PRESSED] = a ? 1.0f : 0.0f;
        AnimationSystem::Instance().Update(BIRD_FRAME);
        birds.Update(BIRD_FRAME);
    }
    // The scripts start the flight and the game together.
    void Start(GhostbirdTrigger& birds)
    {
        // Both switches are set and two frames are run before the state is checked. A failed
        // assertion here leaves only this helper, and the calling test goes on.
        birds.parameters.SetValue(GhostbirdTrigger::PARAM_START_BIRD_ANIM, true);
        birds.parameters.SetValue(GhostbirdTrigger::PARAM_START_ACTION, true);
        Frame(birds);
        Frame(birds);
        ASSERT_EQ(birds.GetState(), BaseActionTrigger::STATE_ACTION);
    }
    // Frames until the state is left (at most 10 s); how many.
    int Hold(GhostbirdTrigger& birds, unsigned state, int presses = 0)
    {
        // A counts as pressed in the first `presses` frames and is released afterwards. The limit
        // of 80 frames is 80 * 0.125 = 10 s; a result of 80 means the state was probably never
        // left.
        int frames = 0;
        for (; frames < 80 && birds.GetState() == state; ++frames)
            Frame(birds, frames < presses);
        return frames;
    }
    // The first bird draws into a recorder instead of its model.
    static RecordingBird* RecordFirstBird(GhostbirdTrigger& birds)
    {
        // The control is deleted before the model it animates, and is then null, so the trigger
        // has to update this bird without one. The recorder takes the model's place in the bird;
        // the caller only borrows the returned pointer.
        GhostbirdTrigger::Bird& bird = birds.birds.front();
        delete bird.animControl;
        delete bird.model;
        bird.animControl = nullptr;
        auto* recorder = new RecordingBird();
        bird.model = recorder;
        return recorder;
    }
    PlayerAnimationController::AnimationId Playing() const
    {
        return player->animationController->GetCurrentStartAnimation();
    }

    // Count of swarms read so far, used for their names.
    int made = 0;
};

TEST_F(GhostbirdTest, MadeByTheFactoryAndBuiltFromTheCountsRead)
{
    // Created by class name, as level data does it. The unique_ptr owns the element; the cast
    // below only borrows it.
    std::unique_ptr<GameElement> made_(
        GenericFactory<GameElement>::Instance()->Create("GhostbirdTrigger", true));
    auto* madeBirds = dynamic_cast<GhostbirdTrigger*>(made_.get());
    ASSERT_NE(madeBirds, nullptr);
    EXPECT_EQ(madeBirds->GetParameters()->FindParameterByName("startBirdAnim"), 0);
    EXPECT_EQ(madeBirds->GetParameters()->FindParameterByName("startAction"), 1);
    EXPECT_FALSE(madeBirds->parameters.GetBool(GhostbirdTrigger::PARAM_START_BIRD_ANIM)) << "off until a script";
    EXPECT_FALSE(madeBirds->parameters.GetBool(GhostbirdTrigger::PARAM_START_ACTION));
    EXPECT_FALSE(madeBirds->setToStartPosition);
    EXPECT_FALSE(madeBirds->startAutomatically);

    // The other tests get four birds from the default count, so a swarm built before the count was
    // read would show four here instead of two.
    auto birds = Read({{"Model Count", "2"}});
    EXPECT_EQ(birds->birds.size(), 2u) << "the count read, not the one before it";
    for (const GhostbirdTrigger::Bird& bird : birds->birds)
    {
        EXPECT_NE(bird.model, nullptr);
        EXPECT_NE(bird.animControl, nullptr);
    }
    EXPECT_TRUE(birds->modelFile.IsEmpty()) << "the names are released once the swarm is built";
    EXPECT_TRUE(birds->animationFile.IsEmpty());
    EXPECT_FLOAT_EQ(birds->GetBoundingSphere().radius, 1000.0f);
    // Three placements plus three path points. Index 5 is therefore path point 5 - 3 = 2, the one
    // at the chest.
    ASSERT_EQ(birds->GetNumPositionableSubObjects(), 6u);
    EXPECT_EQ(birds->GetSubPosition(5), BIRD_CHEST) << "the path's points follow the three placements";
    // Index 4 is a path point, which has no rotation of its own; the call turns the whole element
    // instead.
    birds->SetSubRotation(Quaternion(Vector3::Y_AXIS, 1.0f), 4);
    EXPECT_NEAR(Math::GetAngleY(birds->GetRotation()), 1.0f, 1e-5f) << "every index turns the element";
}

TEST_F(GhostbirdTest, CountsAreCappedAndSettingsThatDivideByZeroAreRefused)
{
    // Each case replaces one key and names the report and the values expected afterwards. An outer
    // radius equal to the inner one, 6, would make the fade range zero, so 10 stays. A refused
    // flight time gives 6 s, not the 2.5 s that Read writes.
    const struct
    {
        BirdKeys keys;
        const char* report;
        size_t birds;
        float outer, inner, flyTime;
    } cases[] = {
        {{{"Model Count", "40"}}, "\"Model Count\" 40", 32, 10.0f, 6.0f, 2.5f},
        {{{"Model Count", "-3"}}, "\"Model Count\" -3", 0, 10.0f, 6.0f, 2.5f},
        {{{"Fade in outer radius", "6"}}, "\"Fade in outer radius\"", 4, 10.0f, 6.0f, 2.5f},
        {{{"Fly duration", "0"}}, "\"Fly duration\"", 4, 10.0f, 6.0f, 6.0f},
        {{{"Fly duration", "-1"}}, "\"Fly duration\"", 4, 10.0f, 6.0f, 6.0f},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so that a warning from an earlier one cannot satisfy the
        // check.
        ScopedReportCapture reports;
        auto birds = Read(c.keys);
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, c.report)) << c.report;
        EXPECT_EQ(birds->birds.size(), c.birds) << c.report;
        EXPECT_FLOAT_EQ(birds->fadeinOuterRadius, c.outer) << c.report;
        EXPECT_FLOAT_EQ(birds->fadeinInnerRadius, c.inner) << c.report;
        EXPECT_FLOAT_EQ(birds->flyTime, c.flyTime) << c.report;
    }
}

TEST_F(GhostbirdTest, EnoughPressesDuringTheApproachDodgeAndTooFewCostTheDamage)
{
    // Five presses are just enough, nine show that extra ones change nothing, and four are one too
    // few: life drops by 0.4 to 0.6.
    const struct
    {
        int presses;
        Codes codes;
        float life;
        PlayerAnimationController::AnimationId animation;
    } cases[] = {
        {5, {0, 3}, 1.0f, PlayerAnimationController::ANIM_TERRAIN_SHAKE_JUMP_LEFT},
        {9, {0, 3}, 1.0f, PlayerAnimationController::ANIM_TERRAIN_SHAKE_JUMP_LEFT},
        {4, {0, 2}, 0.6f, PlayerAnimationController::ANIM_ROCKFALL_UNSUCCESSFUL},
    };
    for (const auto& c : cases)
    {
        // The player outlives the cases, so the life lost in one must be restored for the next.
        player->currentLife = 1.0f;
        auto birds = Read();
        Start(*birds);
        EXPECT_EQ(birds->codes, Codes{0}) << c.presses;
        EXPECT_FALSE(birds->parameters.GetBool(GhostbirdTrigger::PARAM_START_ACTION)) << "consumed";
        // Inside reach of the player's chest only near the end of the path.
        const int approach = Hold(*birds, BaseActionTrigger::STATE_ACTION, c.presses);
        EXPECT_GT(approach, 10) << c.presses;
        ASSERT_EQ(birds->GetState(), BaseActionTrigger::STATE_FINISH) << c.presses;
        EXPECT_EQ(birds->codes, c.codes) << c.presses;
        EXPECT_NEAR(player->currentLife, c.life, 1e-5f) << c.presses;
        EXPECT_EQ(Playing(), c.animation) << c.presses;
        EXPECT_EQ(player->contextActions.size(), 1u) << c.presses << ": held for the outcome";
        // Handed back once more than 3 s have passed.
        EXPECT_EQ(Hold(*birds, BaseActionTrigger::STATE_FINISH), 25) << c.presses;
        EXPECT_EQ(birds->GetState(), BaseActionTrigger::STATE_IDLE) << c.presses;
        // The outcome's codes stay as they were and only the closing 1 is added.
        Codes ended = c.codes;
        ended.push_back(1);
        EXPECT_EQ(birds->codes, ended) << c.presses;
        EXPECT_TRUE(player->contextActions.empty()) << c.presses;
        EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT) << c.presses;
    }
}

TEST_F(GhostbirdTest, ThePathPointForThePlayerFollowsHimUnlessTheSwarmOnlyFliesBy)
{
    auto birds = Read();
    Start(*birds);
    player->ForcePosition(Vector3(1, 0, 2));
    Frame(*birds);
    // His position plus the chest height: (1, 0, 2) becomes (1, 1.5, 2).
    EXPECT_EQ(birds->path.GetPoint(2), Vector3(1, 1.5f, 2));
    // The swarm heads where he stands: the first bird's position is the element's.
    EXPECT_EQ(birds->GetPosition(), birds->birds.front().model->GetPosition());
    EXPECT_NE(birds->GetPosition(), Vector3::ZERO);

    // Away from the designed path's end, the swarm flies by and never reaches him.
    player->ForcePosition(Vector3(3, 0, 0));
    auto flyby = Read({{"No Real action", "1"}});
    Start(*flyby);
    // At most 30 frames, or 3.75 s, which leaves room for the flight of 2.5 s to end by itself.
    for (int frame = 0; frame < 30 && flyby->parameters.GetBool(GhostbirdTrigger::PARAM_START_BIRD_ANIM);
         ++frame)
    {
        Frame(*flyby);
        EXPECT_EQ(flyby->path.GetPoint(2), BIRD_CHEST) << "the designed path, frame " << frame;
    }
    // The flight ends by itself after its time, and then the element stands where it was placed.
    EXPECT_FALSE(flyby->parameters.GetBool(GhostbirdTrigger::PARAM_START_BIRD_ANIM));
    EXPECT_EQ(flyby->flyTimeCounter, 0.0f);
    EXPECT_EQ(flyby->GetPosition(), Vector3::ZERO);
    // The end of the flight does not end the game: with no swarm reaching him, there is no outcome
    // and the state stays.
    EXPECT_EQ(flyby->GetState(), BaseActionTrigger::STATE_ACTION);
}

TEST_F(GhostbirdTest, AFlightWithoutAGameKeepsTheDesignedPointAndALaterGameGivesItBack)
{
    auto birds = Read();
    player->ForcePosition(Vector3(1, 0, 2));
    // Only the flight is switched on. The player stands away from the designed end, so a point
    // that followed him would be noticed at once.
    birds->parameters.SetValue(GhostbirdTrigger::PARAM_START_BIRD_ANIM, true);
    for (int frame = 0; frame < 40 && birds->parameters.GetBool(GhostbirdTrigger::PARAM_START_BIRD_ANIM); ++frame)
    {
        Frame(*birds);
        ASSERT_EQ(birds->path.GetPoint(2), BIRD_CHEST) << "no game runs, frame " << frame;
    }
    ASSERT_EQ(birds->GetState(), BaseActionTrigger::STATE_IDLE);

    Start(*birds);
    EXPECT_EQ(birds->path.GetPoint(2), Vector3(1, 1.5f, 2)) << "the game's approach homes in";
    // No presses, so the game is lost; the point is checked only after the whole course back to
    // idle.
    Hold(*birds, BaseActionTrigger::STATE_ACTION);
    Hold(*birds, BaseActionTrigger::STATE_FINISH);
    ASSERT_EQ(birds->GetState(), BaseActionTrigger::STATE_IDLE);
    EXPECT_EQ(birds->path.GetPoint(2), BIRD_CHEST) << "the designed point back";
}

// The account tells when a flight starts, how many fly and for how long, and
// when it is over: once each, whatever the frames between.
TEST_F(GhostbirdTest, TheAccountTellsTheFlightsStartAndItsEnd)
{
    // Three birds instead of the default four, so the number in the account must come from the
    // swarm itself. The flyby setting accounts for the word "past".
    auto birds = Read({{"Model Count", "3"}, {"No Real action", "1"}});
    RunAccount& account = RunAccount::Instance();
    // The account is one shared object: it is emptied before recording, and switched off and
    // emptied again before the expectations.
    account.Reset();
    account.Enable(true);
    birds->parameters.SetValue(GhostbirdTrigger::PARAM_START_BIRD_ANIM, true);
    int frames = 0;
    for (; frames < 80 && birds->parameters.GetBool(GhostbirdTrigger::PARAM_START_BIRD_ANIM); ++frames)
        Frame(*birds);
    std::vector<std::string> lines;
    // The texts are copied out because the Reset below drops the events.
    for (const RunAccount::Event& event : account.GetEvents())
        lines.push_back(event.what);
    account.Enable(false);
    account.Reset();
    const std::string name = birds->GetName();
    EXPECT_EQ(lines, (std::vector<std::string>{"ghost birds " + name + ": 3 fly their path in 2.5 s, past",
                                               "ghost birds " + name + ": the flight is over"}));
    // 2.5 / 0.125 = 20 frames bring the counter exactly to the flight time, and one more is needed
    // to pass it: 21.
    EXPECT_EQ(frames, static_cast<int>(2.5f / BIRD_FRAME) + 1) << "over once the flight time has passed";
}

TEST_F(GhostbirdTest, StartActionIsConsumedAndStartsAgainOnlyWhenIdle)
{
    auto birds = Read();
    Start(*birds);
    // Set during the game, the switch is neither consumed nor dropped. It stays on until the
    // trigger is idle and then starts the next game without being set again.
    birds->parameters.SetValue(GhostbirdTrigger::PARAM_START_ACTION, true);
    Frame(*birds);
    EXPECT_TRUE(birds->parameters.GetBool(GhostbirdTrigger::PARAM_START_ACTION)) << "no effect during a game";
    Hold(*birds, BaseActionTrigger::STATE_ACTION);
    Hold(*birds, BaseActionTrigger::STATE_FINISH);
    // One start, one loss for want of presses, one return. The request made meanwhile added no
    // second 0.
    EXPECT_EQ(birds->codes, (Codes{0, 2, 1}));
    Frame(*birds);
    Frame(*birds);
    EXPECT_EQ(birds->codes, (Codes{0, 2, 1, 0})) << "idle again: it starts";
    EXPECT_FALSE(birds->parameters.GetBool(GhostbirdTrigger::PARAM_START_ACTION));

    // With this key set, the same request after the return to idle leaves the codes as they were.
    auto once = Read({{"Do only once", "1"}});
    Start(*once);
    Hold(*once, BaseActionTrigger::STATE_ACTION);
    Hold(*once, BaseActionTrigger::STATE_FINISH);
    once->parameters.SetValue(GhostbirdTrigger::PARAM_START_ACTION, true);
    Frame(*once);
    Frame(*once);
    EXPECT_EQ(once->codes, (Codes{0, 2, 1}));
}

TEST_F(GhostbirdTest, BirdsFadeInWithTheDistanceAndNeverPassTheOpacity)
{
    auto birds = Read();
    // Opacity rises linearly from the outer radius, 10, to the inner, 6, and is scaled by 0.7. At
    // 8 m that is (10 - 8) / (10 - 6) * 0.7 = 0.35; beyond either radius it stays at 0 or 0.7.
    const struct
    {
        float distance;
        float alpha;
    } cases[] = {{12.0f, 0.0f}, {10.0f, 0.0f}, {8.0f, 0.35f}, {6.0f, 0.7f}, {2.0f, 0.7f}, {0.0f, 0.7f}};
    for (const auto& c : cases)
        EXPECT_NEAR(birds->OpacityAt(c.distance), c.alpha, 1e-5f) << c.distance;
    // At 2 m the fade is complete, so without the limit the result would be 1.4.
    birds->opacity = 1.4f;
    EXPECT_FLOAT_EQ(birds->OpacityAt(2.0f), 1.0f) << "never more than full";
}

TEST_F(GhostbirdTest, BirdsDrawTranslucentOverTheDepthBufferOnlyWhileFlying)
{
    auto birds = Read();
    RecordingBird* bird = RecordFirstBird(*birds);
    birds->Render();
    EXPECT_TRUE(bird->draws.empty()) << "not flying";

    birds->parameters.SetValue(GhostbirdTrigger::PARAM_START_BIRD_ANIM, true);
    Frame(*birds);
    // Deliberately the opposite of what the draw needs, so that the states recorded below can only
    // come from the trigger's Render.
    RenderStatesCache::Set(RenderStates::ZWRITE, 1);
    RenderStatesCache::Set(RenderStates::ZTEST, 0);
    const RsValue zWriteBefore = RenderStatesCache::Get(RenderStates::ZWRITE);
    const RsValue blendingBefore = RenderStatesCache::Get(RenderStates::ALPHA_BLENDING);
    // Set after the frame, since an update places the birds itself. At 8 m the bird is half faded
    // in, so the expected colour differs from both none and full opacity.
    bird->SetPosition(Vector3(0, 0, 8));
    birds->Render();
    ASSERT_EQ(bird->draws.size(), 1u);
    const BirdDraw& draw = bird->draws.front();
    EXPECT_EQ(draw.zTest, 1u);
    EXPECT_EQ(draw.zWrite, 0u);
    EXPECT_EQ(draw.blending, 1u);
    EXPECT_EQ(draw.source, RsValue(RenderStates::BLEND_SOURCEALPHA));
    EXPECT_EQ(draw.destination, RsValue(RenderStates::BLEND_INVSOURCEALPHA));
    EXPECT_EQ(draw.compare, RsValue(RenderStates::COMPARE_GREATEREQUAL));
    EXPECT_EQ(draw.reference, 128u);
    EXPECT_EQ(draw.alphaTest, 0u);
    EXPECT_EQ(draw.constant, RenderStates::PackColor(Color(1.0f, 1.0f, 1.0f, birds->OpacityAt(8.0f))));
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::ZWRITE), zWriteBefore) << "put back";
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::ALPHA_BLENDING), blendingBefore);
    // Every pushed state block has been popped again.
    EXPECT_EQ(RenderStatesStack::GetDepth(), 0);

    // Without a player nothing homes in or draws, and the game never ends.
    Player* saved = Player::singletonPointer;
    Player::singletonPointer = nullptr;
    birds->parameters.SetValue(GhostbirdTrigger::PARAM_START_ACTION, true);
    for (int frame = 0; frame < 4; ++frame)
        Frame(*birds);
    birds->Render();
    Player::singletonPointer = saved;
    // Still the one draw from before: the Render without a player added none.
    EXPECT_EQ(bird->draws.size(), 1u);
    EXPECT_EQ(birds->GetState(), BaseActionTrigger::STATE_ACTION);
}

TEST_F(GhostbirdTest, AFailingBirdEndsTheBuildingAndTheBirdsBeforeItStay)
{
    // The first bird loads the files; each later one only instantiates. One
    // kit allocation after another fails until a swarm stops part-way.
    size_t built = 0;
    // Results of 0 and 4 are both passed over: either nothing was built or the failure did not
    // shorten the swarm. The loop ends at the first swarm of one to three birds.
    for (int nth = 1; nth < 400 && (built == 0 || built == 4); ++nth)
    {
        // Armed just before the read and cleared right after it, so that the flight further down
        // runs without failures.
        GrannyInjectAllocationFailure(nth);
        auto birds = Read();
        GrannyClearFaults();
        built = birds->birds.size();
        if (built == 0 || built == 4)
            continue;
        // No half-made bird may remain in the list: each one kept has both its model and its
        // control.
        for (const GhostbirdTrigger::Bird& bird : birds->birds)
        {
            EXPECT_NE(bird.model, nullptr);
            EXPECT_NE(bird.animControl, nullptr);
        }
        // The birds that were built fly.
        Start(*birds);
        Frame(*birds);
        EXPECT_GT(birds->flyTimeCounter, 0.0f);
        birds->Render();
    }
    // If no attempt gave a partial swarm, built is still 0 or 4 and one of these two checks fails.
    EXPECT_GT(built, 0u);
    EXPECT_LT(built, 4u);
}

TEST_F(GhostbirdTest, SaveDataKeepsTheTriggersOwnStateAndTheStart)
{
    auto saved = Read({{"Do only once", "1"}});
    // Values that the level text does not set, so they can reach the loaded trigger only through
    // the save data.
    saved->counter.Set(7);
    saved->flags.SetFlag(3, true);
    Start(*saved);
    ASSERT_TRUE(saved->quickActionDone);
    const TriggerTest::BinarySave save = TriggerTest::BinarySave::Make(
        [&](BinarySerializer& writer) { saved->SerializeSaveData(&writer, "Birds"); });

    // Save data is applied to a trigger already built from its level text, the order used here for
    // loading.
    auto loaded = Read({{"Do only once", "1"}});
    ASSERT_TRUE(save.Load([&](BinarySerializer& reader) { loaded->SerializeSaveData(&reader, "Birds"); }));
    EXPECT_EQ(loaded->counter.Get(), 7u);
    EXPECT_TRUE(loaded->flags.GetFlag(3));
    EXPECT_TRUE(loaded->quickActionDone);
    EXPECT_TRUE(loaded->isSerializingFromSaveGame);
    // The loaded trigger already counts as done, so the request sends no code. Reset then clears
    // both the request and the done mark, which allows a new start.
    loaded->parameters.SetValue(GhostbirdTrigger::PARAM_START_ACTION, true);
    Frame(*loaded);
    Frame(*loaded);
    EXPECT_TRUE(loaded->codes.empty()) << "started before the save";
    loaded->Reset();
    EXPECT_FALSE(loaded->parameters.GetBool(GhostbirdTrigger::PARAM_START_ACTION));
    EXPECT_FALSE(loaded->quickActionDone);
}

// Every key of the swarm, as the editor names it, reaches its member.
TEST_F(GhostbirdTest, EachLevelKeyReachesItsMember)
{
    // Nearly every value is different, so two keys that were mixed up would show. They also pass
    // the checks on reading: the outer radius exceeds the inner, the flight time is positive and
    // the count is below the cap.
    auto birds = Read({{"Fade in outer radius", "12.5"},
                       {"Fade in inner radius", "4.25"},
                       {"Fly duration", "3.75"},
                       {"Model Count", "3"},
                       {"Opacity", "0.35"},
                       {"spline index for player", "1"},
                       {"num times a necessary", "7"},
                       {"max path distance", "1.25"},
                       {"max z offset", "0.45"},
                       {"damage", "0.15"},
                       {"No Real action", "1"}});
    EXPECT_FLOAT_EQ(birds->fadeinOuterRadius, 12.5f);
    EXPECT_FLOAT_EQ(birds->fadeinInnerRadius, 4.25f);
    EXPECT_FLOAT_EQ(birds->flyTime, 3.75f);
    EXPECT_EQ(birds->birds.size(), 3u);
    EXPECT_FLOAT_EQ(birds->opacity, 0.35f);
    EXPECT_EQ(birds->splineIndexPointForPlayer, 1);
    EXPECT_EQ(birds->numTimesANecessary, 7);
    EXPECT_FLOAT_EQ(birds->maxPathDistance, 1.25f);
    // This member is filled from the key "max z offset"; the two names differ.
    EXPECT_FLOAT_EQ(birds->maxFloatBack, 0.45f);
    EXPECT_FLOAT_EQ(birds->damage, 0.15f);
    EXPECT_TRUE(birds->onlyFlyby);
    EXPECT_FALSE(birds->parameters.GetBool(GhostbirdTrigger::PARAM_START_BIRD_ANIM)) << "scripts start the flight";
    EXPECT_FALSE(birds->parameters.GetBool(GhostbirdTrigger::PARAM_START_ACTION)) << "and the game";
}

// Each bird starts at its own random phase and angle around the path, and
// rolls a third of the sideways part of that angle.
TEST_F(GhostbirdTest, EachBirdFliesAtItsOwnPhaseAndRollsAThirdOfItsAngle)
{
    auto birds = Read();
    birds->parameters.SetValue(GhostbirdTrigger::PARAM_START_BIRD_ANIM, true);
    Frame(*birds);
    const auto& flock = birds->birds;
    ASSERT_EQ(flock.size(), 4u);
    for (size_t i = 0; i < flock.size(); ++i)
    {
        const GhostbirdTrigger::Bird& bird = flock[i];
        // After one frame the timer is the starting phase plus that frame, so both bounds are
        // shifted by BIRD_FRAME.
        EXPECT_GT(bird.timer, BIRD_FRAME) << i;
        EXPECT_LT(bird.timer, Math::DOUBLE_PI + BIRD_FRAME) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(bird.timer, flock[j].timer) << i << " " << j;
        // The path runs level along Z: the tilt of the bird's up is its roll alone.
        const Vector3 up = bird.model->GetRotation() * Vector3::Y_AXIS;
        // Turning about Y leaves up.y at the cosine of the roll, so acos gives its size without
        // the sign, hence the fabs. For an angle of a quarter turn the sine is 1 and the roll 1/3
        // rad. The min keeps rounding from pushing the cosine above 1, where acos gives no number.
        EXPECT_NEAR(std::acos(std::min(1.0f, up.y)), std::fabs(std::sin(bird.angle)) / 3.0f, 1e-3f) << i;
    }
}

} // namespace
