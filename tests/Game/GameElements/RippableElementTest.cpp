// Sensible and rippable elements: fading with the sensing view, the range
// within which they are sensed, what ripping, hits and death tell their
// scripts, the blocking box near the player, and their level and save data.
#include "Game/GameElements/RippableElement.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Math/Ray.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Keeps the events that reach its scripts.
class HeardRippable : public RippableElement
{
public:
    // The event is noted before the base class acts on it, with its parameter read as a float; the
    // hit test uses that number as the life left.
    void OnEvent(const GameEvent& event) override
    {
        heard.emplace_back(event.type, event.parameter.GetFloat());
        RippableElement::OnEvent(event);
    }
    // Drops the parameters so that a test can compare the order of events with a plain list.
    std::vector<GameEvent::Type> Types() const
    {
        std::vector<GameEvent::Type> types;
        for (const auto& entry : heard)
            types.push_back(entry.first);
        return types;
    }
    std::vector<std::pair<GameEvent::Type, float>> heard;
};

// Writes the key's value in place of what the text had (keys at line start).
std::string WithValue(std::string text, const std::string& key, const std::string& value)
{
    // The quotes are part of the search, so a key that is only a piece of a longer one is not
    // matched. Everything from the closing quote to the end of the line is replaced, and the first
    // match in the text is the one used.
    const std::string quoted = "\"" + key + "\"";
    const size_t at = text.find(quoted);
    // EXPECT_NE records the failure but does not stop, so the check below is still needed before
    // the position is used.
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos)
        return text;
    const size_t start = at + quoted.size();
    const size_t end = text.find('\n', start);
    return text.replace(start, end - start, " " + value);
}

class RippableElementTest : public EnemyWorld::EnemyWorldTest
{
protected:
    RippableElementTest()
    {
        // The element stands 5 m from the player: inside the default sensing range of 10 m, but
        // too far away for its blocking box to be in the world.
        player->SetPosition(Vector3::ZERO);
        element.SetPosition(Vector3(0, 0, 5));
    }
    ~RippableElementTest() override
    {
        // Both the range flag and the player's parameter can outlast a test's own objects, so they
        // are put back for the next test.
        VisualFxSensing::Instance().isRippableObjectInRange = false;
        SetSensing(false);
        // The elements' render attributes made the lit-props technique.
        Technique::DestroyAllTechniques();
    }

    // Showing the rip symbols always takes the place of the sensing view, so a test can switch it
    // without going through the player's controls.
    void SetSensing(bool on)
    {
        player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, on);
    }
    // A sensing ray from the player towards the element's box.
    bool Sensed() const
    {
        // The ray is aimed at the centre of the box, not at the element's origin, which may lie on
        // the edge of the box.
        const Vector3 to = element.GetEntityPosition();
        return element.CanBeSensed(Ray(player->GetPosition(), to - player->GetPosition(), 100.0f, true));
    }
    // Gives the object's level data or its save data as text. Read below uses the same section
    // name, so what one writes the other can take in.
    static std::string Written(Object& object, bool saveData)
    {
        SerializationTest::StringFile file;
        AsciiSerializer writer(&file, true);
        if (saveData)
            object.SerializeSaveData(&writer, "Statue");
        else
            object.Serialize(&writer, "Statue");
        return file.text;
    }
    static void Read(Object& object, const std::string& text, bool saveData)
    {
        SerializationTest::StringFile file(text);
        AsciiSerializer reader(&file, false);
        if (saveData)
            object.SerializeSaveData(&reader, "Statue");
        else
            object.Serialize(&reader, "Statue");
    }

    HeardRippable element;
};

TEST_F(RippableElementTest, AFadeTimeOfZeroReadsAsOneSecond)
{
    SensibleElement sensible;
    // Zero is put into the text and not into the field, because it is the reading that replaces
    // it.
    const std::string text = WithValue(Written(sensible, false), "Time to fade in", "0");
    Read(sensible, text, false);
    EXPECT_FLOAT_EQ(sensible.timeToFadeIn, 1.0f);
    sensible.Fade(SensibleElement::FADE_IN);
    // With a fade of one second the amount equals the time passed: 0.75 after this step. The next
    // one would reach 1.25 and is held at 1.
    sensible.Update(0.75f);
    EXPECT_FALSE(sensible.IsFadedIn());
    EXPECT_FLOAT_EQ(sensible.fadeAmount, 0.75f);
    sensible.Update(0.5f);
    EXPECT_TRUE(sensible.IsFadedIn());
    EXPECT_FLOAT_EQ(sensible.fadeAmount, 1.0f);
    EXPECT_FLOAT_EQ(sensible.fadeDirection, 0.0f) << "a completed fade stops";
}

TEST_F(RippableElementTest, AReversalGoesOnFromTheAmountReached)
{
    SensibleElement sensible; // 2 s each way
    sensible.Fade(SensibleElement::FADE_IN);
    // Half a second of a two-second fade gives 0.25. The quarter second outwards then takes away
    // 0.125, so the fade turns round from where it was and does not jump to an end.
    sensible.Update(0.5f);
    EXPECT_FLOAT_EQ(sensible.fadeAmount, 0.25f);
    sensible.Fade(SensibleElement::FADE_OUT);
    sensible.Update(0.25f);
    EXPECT_FLOAT_EQ(sensible.fadeAmount, 0.125f);
    EXPECT_FALSE(sensible.IsFadedIn());
    sensible.Fade(SensibleElement::FADE_IN);
    // From 0.125 this step would reach 1.125; the amount is held at 1 and the fade is complete.
    sensible.Update(2.0f);
    EXPECT_TRUE(sensible.IsFadedIn()) << "only a completed fade flips it";
    sensible.Fade(SensibleElement::FADE_OUT);
    sensible.Update(1.0f);
    EXPECT_TRUE(sensible.IsFadedIn()) << "half way out";
    EXPECT_FLOAT_EQ(sensible.fadeAmount, 0.5f);
    // From 0.5 this step would take away 0.75; the amount stops at 0, and only now does the
    // element count as faded out.
    sensible.Update(1.5f);
    EXPECT_FALSE(sensible.IsFadedIn());
    EXPECT_FLOAT_EQ(sensible.fadeAmount, 0.0f);

    sensible.Disable(true);
    sensible.Fade(SensibleElement::FADE_IN);
    EXPECT_FLOAT_EQ(sensible.fadeDirection, 0.0f) << "a disabled element does not fade in";
    // The reset also lifts the disabling.
    sensible.Reset();
    EXPECT_FALSE(sensible.IsDisabled());
}

TEST_F(RippableElementTest, TheSensingRangeIsTenMetresByDefault)
{
    struct Case
    {
        float distance;
        bool sensed;
        int fade; // sign of the fade speed after drawing
        bool inRange;
    };
    // At exactly 10 m the element can still be sensed, but drawing it neither starts a fade nor
    // marks it as in range. Just below it fades in, just beyond it fades out.
    const Case cases[] = {{9.99f, true, 1, true}, {10.0f, true, 0, false}, {10.01f, false, -1, false}};
    SetSensing(true);
    for (const Case& c : cases)
    {
        // The speed and the shared flag are cleared for each case, or a value left by the one
        // before could pass for this one's result.
        element.fadeDirection = 0.0f;
        VisualFxSensing::Instance().isRippableObjectInRange = false;
        element.SetPosition(Vector3(0, 0, c.distance));
        EXPECT_EQ(Sensed(), c.sensed) << c.distance;
        element.Render();
        // The difference of the two comparisons is the sign of the speed: 1, 0 or -1.
        EXPECT_EQ((element.fadeDirection > 0.0f) - (element.fadeDirection < 0.0f), c.fade) << c.distance;
        EXPECT_EQ(VisualFxSensing::Instance().isRippableObjectInRange, c.inRange) << c.distance;
    }
}

TEST_F(RippableElementTest, NeverKillSymbolsRestoresOnRippingAndOnDeath)
{
    element.neverKillSymbols = true;
    element.RipSymbols();
    EXPECT_EQ(element.Types(), std::vector<GameEvent::Type>{GameEvent::TYPE_OBJECT_HIT});
    EXPECT_FALSE(element.symbolsRipped) << "the symbols come back at once";

    // The rip's event is dropped so that the next list holds what the death alone sends.
    element.heard.clear();
    element.Kill(false);
    EXPECT_EQ(element.Types(), std::vector<GameEvent::Type>{GameEvent::TYPE_OBJECT_DEAD});
    // Death is recorded, yet the element is not disabled, and that is what keeps it open to hits
    // and sensing.
    EXPECT_FALSE(element.isAlive);
    EXPECT_FALSE(element.IsDisabled());
    EXPECT_TRUE(element.CanBeHit()) << "stays hittable";
    EXPECT_TRUE(Sensed());
}

TEST_F(RippableElementTest, WithoutItDeathDisablesTheElement)
{
    SetSensing(true);
    element.Fade(SensibleElement::FADE_IN);
    // Three seconds are more than the fade needs, so the element is fully faded in before it dies.
    element.Update(3.0f);
    ASSERT_TRUE(element.IsFadedIn());
    element.Kill(false);
    EXPECT_EQ(element.Types().back(), GameEvent::TYPE_OBJECT_DEAD);
    EXPECT_TRUE(element.IsDisabled());
    EXPECT_FLOAT_EQ(element.currentLife, 0.0f);
    EXPECT_FALSE(element.CanBeHit());
    EXPECT_FALSE(Sensed());
    EXPECT_FALSE(element.IsFadedIn()) << "gone from the sensing view";
    // Sensing is still on and the element is well within range, so drawing it would start a new
    // fade if death did not prevent it.
    element.Render();
    element.Update(1.0f);
    EXPECT_FLOAT_EQ(element.fadeAmount, 0.0f);

    // A reset undoes the death completely: alive, enabled, at full life and open to hits again.
    element.Reset();
    EXPECT_TRUE(element.isAlive);
    EXPECT_FALSE(element.IsDisabled());
    EXPECT_FLOAT_EQ(element.currentLife, RippableElement::FIXED_LIFE);
    EXPECT_TRUE(element.CanBeHit());
}

// The account tells each completed fade (not a reversal), the rip with its
// symbols and the death, once each.
TEST_F(RippableElementTest, TheAccountTellsEachCompletedFadeTheRipAndTheDeath)
{
    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    element.SetName("Stone");
    element.symbolString = "ab";
    // The amount goes up to 0.25, back to 0.2 and then to the end. The two fades that were cut off
    // leave no note; the third leaves one, and the further update at 764 adds no second.
    element.Fade(SensibleElement::FADE_IN);
    element.Update(0.5f);
    element.Fade(SensibleElement::FADE_OUT);
    element.Update(0.1f);
    element.Fade(SensibleElement::FADE_IN);
    element.Update(3.0f);
    element.Update(0.1f);
    element.RipSymbols();
    // Death takes the faded-in state away at once, and the list below expects no note of a fade
    // out for it.
    element.Kill(false);
    element.Update(0.1f);
    // The texts are copied out before the account is reset, which leaves the shared account empty
    // and switched off for other tests.
    std::vector<std::string> notes;
    for (const RunAccount::Event& event : account.GetEvents())
        notes.push_back(event.what);
    account.Enable(false);
    account.Reset();
    const std::vector<std::string> expected{"sensible Stone faded in", "rippable Stone: symbols \"ab\" ripped",
                                            "rippable Stone dead"};
    EXPECT_EQ(notes, expected);
}

TEST_F(RippableElementTest, AScriptedFaderAtZeroFadesItOutWhileSensed)
{
    SetSensing(true);
    // Drawing is what starts the fade in, since the element is sensed and within range; the update
    // then completes it.
    element.Render();
    element.Update(3.0f);
    ASSERT_TRUE(element.IsFadedIn());
    element.fader.SetFade(0.0f);
    element.Update(0.1f);
    // The qualified name makes sure that the opacity meant is the one of SensibleElement.
    EXPECT_FLOAT_EQ(element.SensibleElement::opacity, 0.0f);
    // The element is still in range, so it is the opacity of zero that makes this drawing start a
    // fade out.
    element.Render();
    EXPECT_LT(element.fadeDirection, 0.0f);
}

TEST_F(RippableElementTest, HitsAndRippabilityReachTheScripts)
{
    // The hit takes 5 from the life, and the event carries what is left, not the damage.
    element.Hit(0.0f, 5.0f, Vector3::ZERO, GhostEntity::HITTYPE_MELEE, 0.0f, false);
    ASSERT_EQ(element.heard.size(), 1u);
    EXPECT_EQ(element.heard[0].first, GameEvent::TYPE_GHOSTENTITY_HIT);
    EXPECT_FLOAT_EQ(element.heard[0].second, RippableElement::FIXED_LIFE - 5.0f);
    element.OnRippable();
    EXPECT_EQ(element.Types().back(), GameEvent::TYPE_GHOSTENTITY_RIPPABLE);
}

TEST_F(RippableElementTest, TheBlockingBoxIsInTheWorldOnlyNearThePlayer)
{
    // Creating the element makes the box but does not put it into the world; the updates below
    // decide that.
    element.Create();
    ASSERT_NE(element.collisionBox, nullptr);
    // This must stay a reference: the lambda looks through the live list on every call, while a
    // copy would keep showing the world as it was here.
    const std::vector<CollisionObject*>& world = Physics::Instance().GetCollisionObjects();
    auto inWorld = [&] { return std::find(world.begin(), world.end(), element.collisionBox) != world.end(); };

    element.SetPosition(Vector3(0, 0, 3.9f)); // 3 m beyond the bounding radius of 1
    // An update of zero seconds is enough, because whether the box belongs in the world depends on
    // the blocking parameter and the distance, not on time.
    element.Update(0.0f);
    EXPECT_FALSE(inWorld()) << "not blocking";
    element.parameters.SetValue(RippableElement::PARAM_BLOCKING, true);
    element.Update(0.0f);
    ASSERT_TRUE(inWorld());
    // Bullet gives an object its broadphase handle when it is added to the world, so this may be
    // read only after the assertion above.
    EXPECT_EQ(element.collisionBox->GetBulletObject()->getBroadphaseHandle()->m_collisionFilterGroup,
              Physics::COLLISION_FILTER_RIPPABLES);
    // The segment runs at half the height of the box, straight through it, and the filter limits
    // the search to rippables.
    RaycastResult hit;
    EXPECT_TRUE(Physics::Instance().FindFirstIntersection(Vector3(0, 0.5f, 0), Vector3(0, 0.5f, 10), hit,
                                                          Physics::COLLISION_FILTER_RIPPABLES));

    // Less the radius of 1 this is 3.1 m, just over the limit; the 3.9 above came to 2.9, just
    // under it.
    element.SetPosition(Vector3(0, 0, 4.1f));
    element.Update(0.0f);
    EXPECT_FALSE(inWorld()) << "too far";
    element.SetPosition(Vector3(0, 0, 2.0f));
    element.Update(0.0f);
    EXPECT_TRUE(inWorld());
    // Disabling and enabling act at once, with no update in between, and so does the reset at the
    // end.
    element.SetEnabled(false);
    EXPECT_FALSE(inWorld()) << "disabled";
    element.SetEnabled(true);
    EXPECT_TRUE(inWorld());
    element.Reset();
    EXPECT_FALSE(inWorld()) << "a reset takes it out";
}

TEST_F(RippableElementTest, TheBlockingBoxTurnsAboutTheElementAndStaysWhereItIsHit)
{
    element.Create();
    ASSERT_NE(element.collisionBox, nullptr);
    // A quarter turn about X swings the centre from half a metre above the element to level with
    // it. A box turned about its own centre would stay at a height of 0.5, which the last check
    // rules out.
    const Quaternion tipped(Vector3::X_AXIS, Math::HALF_PI);
    element.SetRotation(tipped);
    // The default box (-1, 0, -0.5)..(1, 1, 0.5) has its centre half a metre above the element.
    const Vector3 centre = Vector3(0, 0, 5) + tipped * Vector3(0, 0.5f, 0);
    // The entity position and the collision box must agree, or hits would be tested in one place
    // and blocking would happen in another.
    EXPECT_NEAR((element.GetEntityPosition() - centre).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((element.collisionBox->GetPosition() - centre).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(element.collisionBox->GetPosition().y, 0.0f, 1e-5f) << "not turned in place";
}

TEST_F(RippableElementTest, TheEntityIsTheBoxCentreAndSegmentsMeetTheTurnedBox)
{
    element.SetPosition(Vector3(2, 0, 0));
    element.SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    // A box that starts at the element's origin has its centre well away from it, at (2, 1, 0.5)
    // before the turn, so leaving out either the offset or the rotation would show.
    element.collisionMinVertex = Vector3(0, 0, 0);
    element.collisionMaxVertex = Vector3(4, 2, 1);
    const Vector3 centre = element.GetEntityPosition();
    EXPECT_NEAR((centre - (Vector3(2, 0, 0) + element.GetRotation() * Vector3(2, 1, 0.5f))).Length(), 0.0f,
                1e-5f);
    Vector3 hit;
    // The segment comes from above and passes right through. The box is 2 high and a turn about Y
    // does not change that, so the first face it meets is 1 above the centre.
    EXPECT_TRUE(element.SegmentIntersectsEntity(centre + Vector3(0, 5, 0), centre - Vector3(0, 5, 0), &hit));
    EXPECT_NEAR(hit.y, centre.y + 1.0f, 1e-4f) << "the top face";
    // This one ends 2 above the centre, a metre short of the top face.
    EXPECT_FALSE(element.SegmentIntersectsEntity(centre + Vector3(0, 5, 0), centre + Vector3(0, 2, 0), &hit));
    // A segment without length still counts when it lies inside, and the hit point may be left out
    // by passing null.
    EXPECT_TRUE(element.SegmentIntersectsEntity(centre, centre, nullptr)) << "a point inside";
}

TEST_F(RippableElementTest, LevelDataKeepTheFixedGhostValuesAndTheSquaredRange)
{
    RippableElement written;
    written.SetPosition(Vector3(1, 2, 3));
    written.neverKillSymbols = true;
    std::string text = Written(written, false);
    // Reading squares the distance, so 4 becomes 16. The life energy of 3 is there to be
    // overruled: the fixed life must win over the level's value.
    text = WithValue(text, "Max Sensing Distance", "4");
    text = WithValue(text, "life energy", "3");
    // The value carries its own quotes, since WithValue adds none.
    text = WithValue(text, "Model", "\"props/missing_statue.gr2\"");
    // The element is made by its class name, as text, so the test also fails if the class is not
    // registered. The unique_ptr keeps ownership, and the cast below only looks at it.
    std::unique_ptr<GameElement> created(
        GenericFactory<GameElement>::Instance()->Create("RippableElement", false));
    auto* read = dynamic_cast<RippableElement*>(created.get());
    ASSERT_NE(read, nullptr);
    // The capture has to exist before the reading, because that is when the missing model is
    // reported.
    ScopedReportCapture reports;
    Read(*read, text, false);
    EXPECT_TRUE(reports.Contains("SensibleElement: Model 'props/missing_statue.gr2' doesn't exist!"));
    // A missing model does not end the reading: the model stays null, and the other values are
    // still taken in.
    EXPECT_EQ(read->GetModel(), nullptr);
    EXPECT_FLOAT_EQ(read->squaredMaxSensingDistance, 16.0f);
    EXPECT_FLOAT_EQ(read->maxLife, RippableElement::FIXED_LIFE);
    EXPECT_FLOAT_EQ(read->currentLife, RippableElement::FIXED_LIFE);
    EXPECT_FLOAT_EQ(read->symbolsVisibleLifeThreshold, RippableElement::FIXED_SYMBOLS_VISIBLE_LIFE);
    EXPECT_EQ(read->GetPosition(), Vector3(1, 2, 3));
    EXPECT_TRUE(read->neverKillSymbols);
    EXPECT_TRUE(read->HasStatus(GameElement::STATUS_TRANSPARENT));
    EXPECT_NE(read->collisionBox, nullptr) << "made with the box";
}

TEST_F(RippableElementTest, SaveDataBringBackDeathAndDisabling)
{
    // neverKillSymbols is off here, so this death also disables the element, and both facts have
    // to reach the save.
    element.Kill(false);
    element.fader.SetFade(0.25f);
    const std::string text = Written(element, true);
    // A new element starts alive and enabled, so a dead and disabled one after the reading can
    // come only from the save data.
    RippableElement restored;
    Read(restored, text, true);
    EXPECT_FALSE(restored.isAlive);
    EXPECT_TRUE(restored.IsDisabled());
    // The fixed life is for level data; save data must bring back the zero, or a dead element
    // would return with full life.
    EXPECT_FLOAT_EQ(restored.currentLife, 0.0f);
    EXPECT_FLOAT_EQ(restored.fader.GetValue(), 0.25f);
    EXPECT_FALSE(restored.CanBeHit());
}

} // namespace
