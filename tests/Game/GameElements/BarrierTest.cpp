// Barriers: hits and destruction of the destructable kind, its parts read
// from the level, blocking on the trigger with the fade and the box, the box
// of a barrier without effect, and the save data.
#include "Game/GameElements/Barrier.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Keeps the events the barrier sends itself, with their integers.
class HitRecordingBarrier : public DestructableBarrier
{
public:
    // The event is noted first and then handled as usual, so the barrier under test behaves as it
    // would without the recording.
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_OBJECT_HIT || event.type == GameEvent::TYPE_OBJECT_DEAD)
            sent.emplace_back(event.type, event.parameter.GetInt());
        DestructableBarrier::OnEvent(event);
    }
    // Event type and integer, which is the number of parts left after the hit.
    std::vector<std::pair<int, int>> sent;
};

// Owns the barriers of a test and the physics world they put their boxes into, and gives helpers
// to create, write and read them.
class BarrierTest : public PlayerTest
{
protected:
    // Whether physics was already running has to be asked before Init, and the initialiser list
    // does that. Only a world started here is shut down again.
    BarrierTest() : ownsPhysics(!Physics::Instance().IsInitialized()) { Physics::Instance().Init(); }
    ~BarrierTest() override
    {
        // The barriers go first, since their collision boxes must be released while the physics
        // world still exists.
        barriers.clear();
        if (ownsPhysics)
            Physics::Instance().Exit();
    }
    // Creates a barrier without a model at the given place. The fixture keeps it until the end of
    // the test; the returned reference stays valid when more are made, because the vector holds
    // pointers and the objects themselves do not move.
    template <class T = Barrier> T& Make(const Vector3& at)
    {
        auto barrier = std::make_unique<T>();
        T& made = *barrier;
        // Name and position are set before Create, which builds the barrier from them.
        made.modelName = String();
        made.SetPosition(at);
        made.Create();
        barriers.push_back(std::move(barrier));
        return made;
    }
    // Gives the barrier as level text. Tests change single values in this text and feed it to
    // Read, so they need not spell out the format by hand.
    static std::string Write(Barrier& barrier, const char* name)
    {
        SerializationTest::StringFile file;
        AsciiSerializer writer(&file, true);
        barrier.Serialize(&writer, name);
        return file.text;
    }
    // Reads level text into an existing barrier, so whatever the text does not replace remains and
    // can be checked.
    static void Read(Barrier& barrier, const std::string& text, const char* name)
    {
        SerializationTest::StringFile input(text);
        AsciiSerializer reader(&input, false);
        barrier.Serialize(&reader, name);
    }

    bool ownsPhysics;
    std::vector<std::unique_ptr<Barrier>> barriers;
};

TEST_F(BarrierTest, EveryHitReportsTheRemainingPartsAndShowsTheNextPartsEffect)
{
    HitRecordingBarrier& barrier = Make<HitRecordingBarrier>(Vector3::ZERO);
    barrier.effectTypes = {Barrier::GROUND_BARRIER, Barrier::GROUND_BARRIER_HIT1, Barrier::GROUND_BARRIER_HIT2};
    // Each entry is the whole record up to that hit, not just the new event. With three parts the
    // hits leave 2, 1 and 0, and the 0 is sent as dead instead of hit.
    const std::vector<std::pair<int, int>> expected[] = {
        {{GameEvent::TYPE_OBJECT_HIT, 2}},
        {{GameEvent::TYPE_OBJECT_HIT, 2}, {GameEvent::TYPE_OBJECT_HIT, 1}},
        {{GameEvent::TYPE_OBJECT_HIT, 2}, {GameEvent::TYPE_OBJECT_HIT, 1}, {GameEvent::TYPE_OBJECT_DEAD, 0}},
    };
    const Barrier::EffectType shown[] = {Barrier::GROUND_BARRIER_HIT1, Barrier::GROUND_BARRIER_HIT2,
                                         Barrier::GROUND_BARRIER_HIT2};
    for (int hit = 0; hit < 3; ++hit)
    {
        EXPECT_FALSE(barrier.IsDestroyed());
        barrier.OnHit();
        EXPECT_EQ(barrier.sent, expected[hit]) << "hit " << hit + 1;
        EXPECT_EQ(barrier.effectType, shown[hit]) << "the destroyed barrier keeps the last part's effect";
    }
    EXPECT_TRUE(barrier.IsDestroyed());
    // A fourth hit counts on to -1. Only exactly 0 left is reported as dead, so this one is an
    // ordinary hit event, and the barrier has to count as destroyed below zero too.
    barrier.OnHit();
    EXPECT_EQ(barrier.sent.back(), std::make_pair(static_cast<int>(GameEvent::TYPE_OBJECT_HIT), -1));
    EXPECT_TRUE(barrier.IsDestroyed()) << "a hit past the last part";

    // Brings back the hit count and with it the effect of part 0.
    barrier.Reset();
    EXPECT_EQ(barrier.hitCount, 0);
    EXPECT_EQ(barrier.effectType, Barrier::GROUND_BARRIER);
}

TEST_F(BarrierTest, AFreshBarrierHasOnePartAndOneHitDestroysIt)
{
    HitRecordingBarrier& barrier = Make<HitRecordingBarrier>(Vector3::ZERO);
    EXPECT_TRUE(barrier.HasStartStatus(GameElement::STATUS_TRANSPARENT));
    // One part less one hit leaves 0, so the very first event is already the dead one.
    barrier.OnHit();
    EXPECT_TRUE(barrier.IsDestroyed());
    EXPECT_EQ(barrier.sent, (std::vector<std::pair<int, int>>{{GameEvent::TYPE_OBJECT_DEAD, 0}}));
}

TEST_F(BarrierTest, ReadingFewerPartsKeepsTheListAndTooManyAreCapped)
{
    // Serves only to produce level text with a single part, which the other two barriers then
    // read.
    DestructableBarrier& source = Make<DestructableBarrier>(Vector3::ZERO);
    source.effectTypes = {Barrier::AIR_BARRIER_1M};
    const std::string onePart = Write(source, "Gate");
    DestructableBarrier& threeParts = Make<DestructableBarrier>(Vector3::ZERO);
    threeParts.effectTypes = {Barrier::GROUND_BARRIER, Barrier::GROUND_BARRIER_HIT1, Barrier::GROUND_BARRIER_HIT2};
    // Only index 0 is in the text, so only that entry is replaced; the second and third part keep
    // their effects and the list keeps its length.
    Read(threeParts, onePart, "Gate");
    EXPECT_EQ(threeParts.effectTypes, (std::vector<Barrier::EffectType>{
                                          Barrier::AIR_BARRIER_1M, Barrier::GROUND_BARRIER_HIT1,
                                          Barrier::GROUND_BARRIER_HIT2}));
    EXPECT_EQ(threeParts.effectType, Barrier::AIR_BARRIER_1M) << "part 0 shown";

    DestructableBarrier& huge = Make<DestructableBarrier>(Vector3::ZERO);
    ScopedReportCapture reports;
    // The count comes from the file and sizes the list, so it is limited to MAX_PARTS and the
    // refused number is reported.
    Read(huge, TriggerTest::ReplaceKeyValues(onePart, {{"HitCount", "100000"}}), "Gate");
    EXPECT_EQ(huge.GetPartCount(), DestructableBarrier::MAX_PARTS);
    EXPECT_TRUE(reports.Contains("HitCount 100000"));
    // The first entry already holds the 1 m air effect from the reading before, and 9 must not
    // replace it.
    Read(huge, TriggerTest::ReplaceKeyValues(onePart, {{"Part 0 Effect", "9"}}), "Gate");
    EXPECT_EQ(huge.effectTypes[0], Barrier::AIR_BARRIER_1M) << "an unknown effect keeps the one before";
}

TEST_F(BarrierTest, BlockOnTriggerBlocksOnlyInsideThenFadesOutAndTakesTheBoxAway)
{
    Barrier& barrier = Make(Vector3(0, 0, 0));
    EXPECT_FALSE(barrier.parameters.GetBool(Barrier::PARAM_BLOCK_ON_TRIGGER)) << "off until set";
    EXPECT_FALSE(barrier.parameters.GetBool(Barrier::PARAM_BLOCKING));
    // Blocking now follows the player's being inside the trigger, and the init event is sent after
    // the parameter is set so that the barrier starts from it.
    barrier.parameters.SetValue(Barrier::PARAM_BLOCK_ON_TRIGGER, true);
    barrier.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    player->SetPosition(Vector3(0, 0, 5));
    barrier.Update(0.1f);
    EXPECT_FALSE(barrier.IsBlocking());
    EXPECT_FALSE(barrier.IsCollisionInWorld());

    player->SetPosition(Vector3(0, 0, 0.2f));
    barrier.Update(0.1f);
    EXPECT_TRUE(barrier.isInsideTrigger);
    EXPECT_TRUE(barrier.IsBlocking());
    EXPECT_TRUE(barrier.IsCollisionInWorld());

    // At 2.5 m he is outside the trigger but still near enough for the box, so its absence can
    // come only from the blocking having ended.
    player->SetPosition(Vector3(0, 0, 2.5f));
    // An update of no time takes in the new position without moving the fade on.
    barrier.Update(0.0f);
    EXPECT_FALSE(barrier.IsBlocking());
    EXPECT_FALSE(barrier.IsCollisionInWorld()) << "near, but no longer blocking";
    // Set to full by hand, so that the fade out can be measured from a known value.
    barrier.fader.SetFade(1.0f);
    barrier.Update(0.0f);
    // The fade runs over one second: half a second takes it from 1 to 0.5, the next half to 0.
    barrier.Update(0.5f);
    EXPECT_NEAR(barrier.fader.GetValue(), 0.5f, 1e-5f);
    barrier.Update(0.5f);
    EXPECT_NEAR(barrier.fader.GetValue(), 0.0f, 1e-5f);

    // The fade stands at 0 when he comes back, so 0.25 s give 0.25 and another 0.5 s give 0.75.
    player->SetPosition(Vector3(0, 0, 0.2f)); // back inside
    barrier.Update(0.0f);
    EXPECT_TRUE(barrier.IsBlocking());
    barrier.Update(0.25f);
    EXPECT_NEAR(barrier.fader.GetValue(), 0.25f, 1e-5f) << "fading in over one second";
    barrier.Update(0.5f);
    EXPECT_NEAR(barrier.fader.GetValue(), 0.75f, 1e-5f);
}

// The account tells each change of the blocking once, when the fade turns:
// the first update's, a script opening the gate, then shutting it again.
TEST_F(BarrierTest, TheAccountTellsEachTurnOfTheBlockingOnce)
{
    // The account is shared by the whole run, so it is emptied and switched on here, then switched
    // off and emptied again once the notes are copied.
    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    Barrier& barrier = Make(Vector3(0, 0, 0));
    barrier.SetName("Gate");
    barrier.parameters.SetValue(Barrier::PARAM_BLOCKING, true);
    barrier.Update(0.1f);
    // The second update with an unchanged parameter must add no note; the same is done after the
    // opening.
    barrier.Update(0.1f);
    barrier.parameters.SetValue(Barrier::PARAM_BLOCKING, false);
    barrier.Update(0.1f);
    barrier.Update(0.1f);
    barrier.parameters.SetValue(Barrier::PARAM_BLOCKING, true);
    barrier.Update(0.1f);
    std::vector<std::string> notes;
    for (const RunAccount::Event& event : account.GetEvents())
        notes.push_back(event.what);
    account.Enable(false);
    account.Reset();
    const std::vector<std::string> expected{"barrier Gate blocks", "barrier Gate opens", "barrier Gate blocks"};
    EXPECT_EQ(notes, expected);
}

// The box needs three things at once: a blocking barrier, an enabled one and a player nearby.
TEST_F(BarrierTest, TheBoxIsInTheWorldOnlyNearTheBlockingEnabledBarrier)
{
    Barrier& barrier = Make(Vector3(10, 0, 0));
    barrier.parameters.SetValue(Barrier::PARAM_BLOCKING, true);
    player->SetPosition(Vector3(10, 0, 5));
    barrier.Update(0.0f);
    EXPECT_FALSE(barrier.IsCollisionInWorld()) << "5 m away";
    // The limit is 3 m plus the sphere's 1 m, so 4 m from the centre: 3.5 m is inside it, the 5 m
    // before were not.
    player->SetPosition(Vector3(10, 0, 3.5f));
    barrier.Update(0.0f);
    EXPECT_TRUE(barrier.IsCollisionInWorld()) << "within 3 m of the barrier's 1 m sphere";
    // Switching takes the box out and puts it back at once, without an update in between.
    barrier.SetEnabled(false);
    EXPECT_FALSE(barrier.IsCollisionInWorld());
    barrier.SetEnabled(true);
    EXPECT_TRUE(barrier.IsCollisionInWorld());
    barrier.Reset();
    EXPECT_FALSE(barrier.IsCollisionInWorld());
    EXPECT_FALSE(barrier.IsBlocking()) << "the start value";
}

TEST_F(BarrierTest, WithoutEffectTheBoxIsTheTriggerScaleAroundThePosition)
{
    Barrier& barrier = Make(Vector3(4, 1, -2));
    barrier.effectType = Barrier::NO_PARTICLE_EFFECT;
    // Changing the scale is enough to rebuild the box. Its corners are plus and minus the scale,
    // relative to the barrier's position.
    barrier.SetScale(Vector3(1, 2, 0.5f));
    EXPECT_EQ(barrier.collisionMinVertex, Vector3(-1, -2, -0.5f));
    EXPECT_EQ(barrier.collisionMaxVertex, Vector3(1, 2, 0.5f));
    ASSERT_NE(barrier.collisionBox, nullptr);
    EXPECT_EQ(barrier.collisionBox->GetPosition(), Vector3(4, 1, -2));

    Barrier& air = Make(Vector3(0, 0, 0));
    air.effectType = Barrier::AIR_BARRIER_1M;
    // The effect type is a plain field, so setting it changes no box until the collision is
    // created again.
    air.CreateCollision();
    // This box reaches from 0 to 2.2 in height, so its centre lies 1.1 above the element.
    EXPECT_NEAR((air.collisionBox->GetPosition() - Vector3(0, 1.1f, 0)).Length(), 0.0f, 1e-5f);
    // A quarter turn about X carries the centre from (0, 1.1, 0) onto the Z axis. The test takes
    // the absolute value, so the direction of the turn does not matter.
    air.SetRotation(Quaternion(Vector3::X_AXIS, Math::HALF_PI));
    const Vector3 turned = air.collisionBox->GetPosition();
    EXPECT_NEAR(turned.y, 0.0f, 1e-5f) << "the box turns about the element's origin";
    EXPECT_NEAR(std::fabs(turned.z), 1.1f, 1e-5f);
}

// Each effect type gives its own box; a value beyond the table keeps the
// corners the barrier had.
TEST_F(BarrierTest, EachEffectTypeSetsItsBoxCorners)
{
    struct Case
    {
        // An int, so that the last case can hold a value that is no effect type.
        int type;
        Vector3 min;
        Vector3 max;
    };
    const Vector3 wideMin(-2.0f, 0.0f, -0.1f);
    const Vector3 wideMax(2.0f, 2.2f, 0.1f);
    // The narrow air box stands between the wide ones so that each wide case has to change the
    // corners to pass. The last value follows a wide case and must leave that box as it was.
    const Case cases[] = {{Barrier::AIR_BARRIER_1M, {-1.0f, 0.0f, -0.1f}, {1.0f, 2.2f, 0.1f}},
                          {Barrier::GROUND_BARRIER, wideMin, wideMax},
                          {Barrier::NO_PARTICLE_EFFECT, {-0.5f, -1.0f, -0.25f}, {0.5f, 1.0f, 0.25f}},
                          {Barrier::GROUND_BARRIER_HIT1, wideMin, wideMax},
                          {Barrier::AIR_BARRIER_1M, {-1.0f, 0.0f, -0.1f}, {1.0f, 2.2f, 0.1f}},
                          {Barrier::GROUND_BARRIER_HIT2, wideMin, wideMax},
                          {Barrier::AIR_BARRIER_1M, {-1.0f, 0.0f, -0.1f}, {1.0f, 2.2f, 0.1f}},
                          {Barrier::AIR_BARRIER_2M, wideMin, wideMax},
                          {Barrier::EFFECT_TYPE_COUNT, wideMin, wideMax}};
    Barrier& barrier = Make(Vector3::ZERO);
    // Gives the case without effect corners of its own, plus and minus this scale, while the other
    // types ignore it.
    barrier.SetScale(Vector3(0.5f, 1.0f, 0.25f));
    for (const Case& c : cases)
    {
        barrier.effectType = static_cast<Barrier::EffectType>(c.type);
        barrier.CreateCollision();
        EXPECT_EQ(barrier.collisionMinVertex, c.min) << c.type;
        EXPECT_EQ(barrier.collisionMaxVertex, c.max) << c.type;
    }
}

TEST_F(BarrierTest, SaveDataRestoresParametersStatusAndHits)
{
    DestructableBarrier& saved = Make<DestructableBarrier>(Vector3::ZERO);
    saved.effectTypes = {Barrier::GROUND_BARRIER, Barrier::GROUND_BARRIER_HIT1, Barrier::GROUND_BARRIER_HIT2};
    saved.parameters.SetValue(Barrier::PARAM_BLOCKING, true);
    saved.SetVisible(false);
    // One hit of three parts, so the saved count is 1 and the effect shown is that of the second
    // part.
    saved.OnHit();
    const TriggerTest::BinarySave save = TriggerTest::BinarySave::Make(
        [&](BinarySerializer& writer) { saved.SerializeSaveData(&writer, "Gate"); });
    DestructableBarrier& restored = Make<DestructableBarrier>(Vector3::ZERO);
    // Given before loading, so that the restored hit count of 1 has a list to point into and can
    // show entry 1 again.
    restored.effectTypes = saved.effectTypes;
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored.SerializeSaveData(&reader, "Gate"); }));
    // The restored barrier was made with blocking off and no hits, so these values can come only
    // from the save.
    EXPECT_TRUE(restored.IsBlocking());
    EXPECT_FALSE(restored.IsVisible());
    EXPECT_TRUE(restored.IsEnabled());
    EXPECT_EQ(restored.hitCount, 1);
    EXPECT_EQ(restored.effectType, Barrier::GROUND_BARRIER_HIT1);
}

} // namespace
