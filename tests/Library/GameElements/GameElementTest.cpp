/*
 * Checks GameElement: default state, status setters and their events, text serialization with
 * shadow settings, the init event, sector lookup and the shadow box. RecordingElement stands for
 * the element and keeps the events it receives. An element has a start and a current status word;
 * reading fills the start word, and Reset copies it over the current one. Several cases work on
 * shared singletons, so the ones that add a cast or set an active level take it back at the end.
 */
#include "Library/GameElements/GameElement.h"

#include "Game/PVS/PVS.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/World.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Math/Box.h"
#include "tests/Library/GameElements/RecordingElement.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <string>

using ElementTest::RecordingElement;
using SerializationTest::StringFile;

namespace
{

TEST(GameElement, ANewElementHasTheDefaultStateAndIsInTheContainerUntilItsEnd)
{
    GameElementContainer& container = GameElementContainer::Instance();
    // The container is shared by the whole process, so the count is compared with its earlier
    // value and not with a fixed number.
    const unsigned before = container.GetGameElementsCount();
    {
        RecordingElement element("Fresh Element");
        // Both words begin equal. The case about missing keys builds on this same value.
        EXPECT_EQ(element.GetStatusFlags(), 0x6063u);
        EXPECT_EQ(element.GetStartStatusFlags(), 0x6063u);
        const Sphere sphere = element.GetBoundingSphere();
        EXPECT_EQ(sphere.position.x, 0.0f);
        EXPECT_EQ(sphere.position.y, 0.0f);
        EXPECT_EQ(sphere.position.z, 0.0f);
        EXPECT_EQ(sphere.radius, 1.0f);
        EXPECT_EQ(element.GetSectorId(), 0u);
        EXPECT_EQ(element.GetShadowData(), nullptr);
        EXPECT_EQ(element.listenerId, 0);
        EXPECT_EQ(element.GetPriority(), 15);
        EXPECT_EQ(container.GetGameElementsCount(), before + 1);
        EXPECT_EQ(container.Find("Fresh Element"), &element);
    }
    // The element has just gone out of scope, and its end must remove it from both the count and
    // the lookup by name.
    EXPECT_EQ(container.GetGameElementsCount(), before);
    EXPECT_EQ(container.Find("Fresh Element"), nullptr);
}

// One row for each bool setter. The member pointer lets a single test body drive all of them, and
// flag and eventType say which status bit the setter must change and which event it must send.
struct SetterCase
{
    const char* name;
    void (GameElement::*setter)(bool);
    unsigned flag;
    GameEvent::Type eventType;
};

class GameElementSetters : public ::testing::TestWithParam<SetterCase>
{
};

TEST_P(GameElementSetters, TheCurrentValueSendsNothingAndAChangeSendsOneEvent)
{
    const SetterCase& c = GetParam();
    RecordingElement element("Setter Element");
    // Starting from the flag's own default lets the body work for flags that begin set as well as
    // for those that begin clear.
    const bool initial = element.HasStatus(c.flag);

    (element.*c.setter)(initial);
    EXPECT_TRUE(element.events.empty());

    (element.*c.setter)(!initial);
    ASSERT_EQ(element.events.size(), 1u);
    EXPECT_EQ(element.events[0].type, c.eventType);
    EXPECT_EQ(element.events[0].parameter.GetType(), ScriptParameter::TYPE_BOOL);
    EXPECT_EQ(element.events[0].parameter.GetBool(), !initial);
    EXPECT_EQ(element.HasStatus(c.flag), !initial);
    EXPECT_EQ(element.HasStartStatus(c.flag), initial); // only the current status changes

    (element.*c.setter)(!initial);
    // The start word still holds the initial value here, so a setter that compared with it instead
    // of the current word would send a second event.
    EXPECT_EQ(element.events.size(), 1u);
}

// The name of a row becomes the suffix of its test, which GoogleTest requires to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    AllThree, GameElementSetters,
    ::testing::Values(SetterCase{"Visible", &GameElement::SetVisible, GameElement::STATUS_VISIBLE,
                                 GameEvent::TYPE_VISIBILITY_CHANGED},
                      SetterCase{"Active", &GameElement::SetActive, GameElement::STATUS_ACTIVE,
                                 GameEvent::TYPE_ACTIVE_CHANGED},
                      SetterCase{"Enabled", &GameElement::SetEnabled, GameElement::STATUS_ENABLED,
                                 GameEvent::TYPE_ENABLED_CHANGED}),
    [](const ::testing::TestParamInfo<SetterCase>& p) { return std::string(p.param.name); });

TEST(GameElement, EventNumbersOfTheSettersAreTheStoredOnes)
{
    // Written as plain numbers because the setter cases use the enumerators: a new enumerator
    // placed before these would shift the values and leave those cases passing.
    EXPECT_EQ(GameEvent::TYPE_VISIBILITY_CHANGED, 9);
    EXPECT_EQ(GameEvent::TYPE_ENABLED_CHANGED, 10);
    EXPECT_EQ(GameEvent::TYPE_ACTIVE_CHANGED, 15);
}

TEST(GameElement, HiddenThenResetIsVisibleAgain)
{
    RecordingElement element("Reset Element");
    element.SetVisible(false);
    EXPECT_FALSE(element.IsVisible());
    // SetVisible changed the current word only, so the start word still has the visible bit to
    // restore.
    element.Reset();
    EXPECT_TRUE(element.IsVisible());
}

TEST(GameElement, StatusChangesWithTheStartFlagReachBothWords)
{
    RecordingElement element("Status Element");
    // The first argument is a mask that may hold several flags. False as the second keeps the
    // change out of the start word.
    element.SetStatus(GameElement::STATUS_TRANSPARENT | GameElement::STATUS_SECTOR_BOUND, false);
    EXPECT_TRUE(element.HasStatus(GameElement::STATUS_TRANSPARENT));
    EXPECT_FALSE(element.HasStartStatus(GameElement::STATUS_TRANSPARENT));
    element.SetStatus(GameElement::STATUS_ACTIVE, true);
    EXPECT_TRUE(element.HasStartStatus(GameElement::STATUS_ACTIVE));
    element.ClearStatus(GameElement::STATUS_ENABLED, true);
    EXPECT_FALSE(element.HasStatus(GameElement::STATUS_ENABLED));
    EXPECT_FALSE(element.HasStartStatus(GameElement::STATUS_ENABLED));
    element.Reset();
    // Reset drops the transparent bit, which only the current word had, while the changes to
    // active and enabled remain because they reached both words.
    EXPECT_EQ(element.GetStatusFlags(), element.GetStartStatusFlags());
}

// Hands GameElement a model that records calls instead of doing the work, so that the effect of
// SetEnabled on the model can be observed. GetModel is the virtual through which the element
// reaches it.
class ModelElement : public RecordingElement
{
public:
    class CountingModel : public GrannyModel
    {
    public:
        void Update(float deltaTime) override
        {
            ++updates;
            lastDelta = deltaTime;
        }
        void FreeVertexUnit() override { vertexUnitFreed = true; }
        bool vertexUnitFreed = false;
        int updates = 0;
        // Starts at -1 so that an update with a step of 0 can be told apart from no update.
        float lastDelta = -1.0f;
    };

    ModelElement() : RecordingElement("Model Element") {}
    GrannyModel* GetModel() override { return &model; }
    CountingModel model;
};

TEST(GameElement, EnablingPosesTheModelAndDisablingFreesItsVertexBuffers)
{
    ModelElement element;
    element.SetEnabled(false);
    EXPECT_TRUE(element.model.vertexUnitFreed);
    EXPECT_EQ(element.model.updates, 0);
    element.SetEnabled(true);
    EXPECT_EQ(element.model.updates, 1);
    // A step of zero asks for a pose without advancing time.
    EXPECT_EQ(element.model.lastDelta, 0.0f);
}

TEST(GameElement, SoundsNamedNoneOrEmptyOrWithANegativeIdPlayNothing)
{
    RecordingElement element("Sound Element");
    EXPECT_FALSE(element.PlaySoundFx(String("None")));
    EXPECT_FALSE(element.PlaySoundFx(String("")));
    EXPECT_FALSE(element.PlaySoundFx(-1));
    EXPECT_TRUE(element.PlaySoundFx(String("sfx/door_open")));
    // Zero is an id that plays, so the refusal of ids begins at -1.
    EXPECT_TRUE(element.PlaySoundFx(0));
}

// ---- Serialization ----------------------------------------------------------------------------

std::string ElementText(const char* castShadow, const char* receiveShadow, const char* radius,
                        const char* interval)
{
    // Callers rely on the fixed parts: enabled 1, visible 0, active 1, resolution 128 and sphere
    // position 1 2 3. The other values are passed as text, so a case can put in numbers outside
    // the limits. The keys stand in the order in which the writer stores them.
    return std::string(
               "[GameElement] \"Lamp\"\n{\n\"Enabled\" 1\n\"Visible\" 0\n\"Active\" 1\n\"Cast Shadow\" ") +
           castShadow +
           "\n\"Shadow Resolution\" 128\n[Shadow Sphere] \"Unknown\"\n{\n\"Position\" 1 2 3\n\"Radius\" " +
           radius + "\n}\n\"Receive Shadow\" " + receiveShadow + "\n\"Shadow Update Interval\" " + interval +
           "\n}\n";
}

// The name given to Serialize is the one in the block header, so the texts passed in are headed
// "Lamp".
void Read(GameElement& element, const std::string& text)
{
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    element.Serialize(&reader, "Lamp");
}

// Pairs the text that is read with the values expected after clamping. The radius is kept between
// 0.1 and 40 and the interval is at least 1: radius 0 becomes 0.1, 100 becomes 40, 2.5 stays, and
// interval 0 becomes 1.
struct ShadowCase
{
    const char* name;
    const char* castShadow;
    const char* receiveShadow;
    const char* radius;
    const char* interval;
    float expectedRadius;
    int expectedInterval;
};

class GameElementShadowRead : public ::testing::TestWithParam<ShadowCase>
{
};

TEST_P(GameElementShadowRead, ShadowValuesAreClampedWhenAShadowBitIsOn)
{
    const ShadowCase& c = GetParam();
    RecordingElement element("Lamp");
    Read(element, ElementText(c.castShadow, c.receiveShadow, c.radius, c.interval));
    const ShadowData* shadow = element.GetShadowData();
    // Holds for all rows because each has at least one of the two shadow bits on; with both off
    // there is no shadow data.
    ASSERT_NE(shadow, nullptr);
    EXPECT_FLOAT_EQ(shadow->shadowSphere.radius, c.expectedRadius);
    EXPECT_EQ(shadow->shadowUpdateRate, c.expectedInterval);
    EXPECT_EQ(shadow->shadowMapResolution, 128);
    EXPECT_EQ(shadow->shadowSphere.position.y, 2.0f);

    // Each bit governs its own list. The row with radius 100 has cast 0 and receive 1, so the
    // element must be a receiver but not a caster.
    const bool casts = std::string(c.castShadow) == "1";
    const ShadowManager::Caster* caster = ShadowManager::Instance().FindCaster(&element);
    EXPECT_EQ(caster != nullptr, casts);
    if (caster != nullptr)
    {
        EXPECT_EQ(caster->resolution, 128u);
    }
    EXPECT_EQ(ShadowManager::Instance().IsReceiver(&element), std::string(c.receiveShadow) == "1");
}

INSTANTIATE_TEST_SUITE_P(Cases, GameElementShadowRead,
                         ::testing::Values(ShadowCase{"RadiusZero", "1", "0", "0", "0", 0.1f, 1},
                                           ShadowCase{"RadiusHundred", "0", "1", "100", "3", 40.0f, 3},
                                           ShadowCase{"InRange", "1", "1", "2.5", "2", 2.5f, 2}),
                         [](const ::testing::TestParamInfo<ShadowCase>& p)
                         { return std::string(p.param.name); });

TEST(GameElement, ReadingWithoutShadowBitsMakesNoShadowDataAndLeavesTheShadowLists)
{
    RecordingElement element("Lamp");
    // Registered by hand before the read, so that finding the element in neither list afterwards
    // shows that the read removed it.
    ShadowManager::Instance().AddCaster(&element, 64);
    ShadowManager::Instance().AddReceiver(&element);
    Read(element, ElementText("0", "0", "5", "2"));
    EXPECT_EQ(element.GetShadowData(), nullptr);
    EXPECT_EQ(ShadowManager::Instance().FindCaster(&element), nullptr);
    EXPECT_FALSE(ShadowManager::Instance().IsReceiver(&element));
}

TEST(GameElement, ReadingSetsTheStartStatusAndResetsTheCurrentOne)
{
    RecordingElement element("Lamp");
    element.SetStatus(GameElement::STATUS_TRANSPARENT, false); // run-time state the read replaces
    Read(element, ElementText("0", "0", "1", "1"));
    EXPECT_TRUE(element.HasStartStatus(GameElement::STATUS_ENABLED));
    // Visible is set by default, so the 0 in the block has to clear a bit and not merely leave it
    // alone.
    EXPECT_FALSE(element.HasStartStatus(GameElement::STATUS_VISIBLE));
    EXPECT_TRUE(element.HasStartStatus(GameElement::STATUS_ACTIVE));
    // The current word is replaced as a whole, which is why the transparent bit set above is gone.
    EXPECT_EQ(element.GetStatusFlags(), element.GetStartStatusFlags());
}

TEST(GameElement, ReadingLeavesMissingKeysAtTheirValues)
{
    RecordingElement element("Lamp");
    Read(element, "[GameElement] \"Lamp\"\n{\n\"Active\" 1\n}\n");
    // Enabled and visible are not in the block and keep their default bits. The absent shadow keys
    // leave both shadow bits off, so no shadow data is made.
    EXPECT_EQ(element.GetStartStatusFlags(), 0x6063u | GameElement::STATUS_ACTIVE);
    EXPECT_EQ(element.GetShadowData(), nullptr);
}

TEST(GameElement, WritingStoresTheKeysInTheirOrderWithTheShadowData)
{
    RecordingElement element("Lamp");
    Read(element, ElementText("1", "0", "3", "4"));
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        element.Serialize(&writer, "Lamp");
    }
    // The text differs from what was read: numbers of the sphere come back with six decimals, 3 as
    // 3.000000, and a blank line follows the nested block. Radius 3 and interval 4 pass the read
    // unchanged.
    EXPECT_EQ(file.text,
              "[GameElement] \"Lamp\"\n{\n\"Enabled\" 1\n\"Visible\" 0\n\"Active\" 1\n\"Cast Shadow\" 1\n"
              "\"Shadow Resolution\" 128\n[Shadow Sphere] \"Unknown\"\n{\n"
              "\"Position\" 1.000000 2.000000 3.000000\n\"Radius\" 3.000000\n}\n\n"
              "\"Receive Shadow\" 0\n\"Shadow Update Interval\" 4\n}\n\n");
}

// ---- TYPE_INIT once ---------------------------------------------------------------------------

TEST(GameElement, DeclaringInitializedSendsInitOnceToElementsHeldByCasts)
{
    CastManager& casts = CastManager::Instance();
    Cast* cast = casts.CreateCast(String("InitTestCast"), String(""), Cast::GROUP_GAMESTATE);
    ASSERT_NE(cast, nullptr);
    RecordingElement inCast("Held");
    RecordingElement loose("Loose");
    // Membership in a cast is the only difference between the two elements, so it decides which
    // one gets the event.
    cast->AddMember(&inCast, "Held", false, false);

    GameElement::DeclareAllGameElementsInitialized();
    // The single event expected below covers both calls: the second must not send TYPE_INIT again.
    GameElement::DeclareAllGameElementsInitialized();

    ASSERT_EQ(inCast.events.size(), 1u);
    EXPECT_EQ(inCast.events[0].type, GameEvent::TYPE_INIT);
    EXPECT_EQ(inCast.events[0].parameter.GetType(), ScriptParameter::TYPE_NOTUSED);
    EXPECT_TRUE(inCast.HasStatus(GameElement::STATUS_INITIALIZED));
    EXPECT_TRUE(loose.events.empty());
    // The manager outlives this case, so the cast is removed while its member is still alive.
    casts.DestroyCast(String("InitTestCast"));
}

// ---- Sector ids -------------------------------------------------------------------------------

class SectorIdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        near.SetName("SectorNear");
        far.SetName("SectorFar");
        // Along x the near box spans -10 to 0 and the far box -1 to 20, so they overlap between -1
        // and 0. Their y and z ranges are equal, which lets the cases choose a sector by x alone.
        near.boundingBox = AABB(Vector3(-10, -10, -10), Vector3(0, 10, 10));
        far.boundingBox = AABB(Vector3(-1, -10, -10), Vector3(20, 10, 10));
        level.sectors = {&near, &far};
        // A level's sectors know it (they leave its list when destroyed).
        near.level = &level;
        far.level = &level;
        // Sorted as a level sorts them: each alone in its group.
        near.lod0Sector = &near;
        far.lod0Sector = &far;
        level.pvs = &pvs;
        World::Instance().activeLevel = &level;
    }
    // World is shared and would keep pointing at this fixture's level after it is destroyed.
    // TearDown runs before the members go.
    void TearDown() override { World::Instance().activeLevel = nullptr; }

    // Declared ahead of the sectors because members are destroyed in reverse order: the sectors
    // leave their level's list when they end, so the level must still exist then.
    Level level;
    Sector near;
    Sector far;
    PVS pvs;
};

TEST_F(SectorIdTest, AnElementThatIsNotSectorBoundHasNoSector)
{
    RecordingElement element("Unbound");
    // This point lies inside the far box, so the id of 0 comes from the missing sector-bound flag
    // and not from the position.
    element.SetPosition(Vector3(5, 0, 0));
    element.DetermineSectorId();
    EXPECT_EQ(element.GetSectorId(), 0u);
}

TEST_F(SectorIdTest, TheNearestTouchedSectorBoxGivesTheVisibilityId)
{
    // The expected ids are the numbers the PVS gives to the sector names, not positions in
    // level.sectors.
    const unsigned nearId = pvs.GetID("SectorNear");
    const unsigned farId = pvs.GetID("SectorFar");
    RecordingElement element("Bound");
    element.SetStatus(GameElement::STATUS_SECTOR_BOUND, true);
    element.SetPosition(Vector3(0.5f, 0, 0)); // its sphere touches both boxes; it lies in the far one
    element.DetermineSectorId();
    // The distance from the centre decides: 0.5 to the near box, which ends at x = 0, against 0 to
    // the far box around it.
    EXPECT_EQ(element.GetSectorId(), farId);
    element.SetPosition(Vector3(-0.5f, 0, 0)); // inside both: the earlier sector wins the tie
    element.DetermineSectorId();
    EXPECT_EQ(element.GetSectorId(), nearId);
    // Through the level-of-detail-0 sector of the chosen one.
    far.lod0Sector = &near;
    // A sphere of radius 1 at x = 15 touches the far box only, yet the id is that of near, because
    // far now names near as its level-of-detail-0 sector.
    element.SetPosition(Vector3(15, 0, 0));
    element.DetermineSectorId();
    EXPECT_EQ(element.GetSectorId(), nearId);
    far.lod0Sector = &far;
}

TEST_F(SectorIdTest, WithoutABoxOrLevelGeometryTheSectorIdStays)
{
    RecordingElement element("Bound");
    element.SetStatus(GameElement::STATUS_SECTOR_BOUND, true);
    element.SetPosition(Vector3(5, 0, 0));
    element.DetermineSectorId();
    const unsigned before = element.GetSectorId();
    // At x = 500 the sphere reaches from 499 to 501, well past the last box at 20. A search that
    // finds nothing keeps the old id and does not set it to 0.
    element.SetPosition(Vector3(500, 0, 0));
    element.DetermineSectorId();
    EXPECT_EQ(element.GetSectorId(), before);
}

// ---- Shadow box -------------------------------------------------------------------------------

TEST(GameElement, TheShadowBoxReachesFiveUnitsFurtherAlongTheLight)
{
    RecordingElement element("Caster");
    element.SetPosition(Vector3(1, 2, 3));
    const Box box = element.CalcShadowBox(Vector3(0, -2, 0), Sphere(Vector3(0, 1, 0), 2.0f));
    // Straight down: the side axis comes from Z.
    const Vector3 dir = box.matrix.GetDir();
    // The light runs along Y here, so a cross product with Y would be zero and give no side axis.
    // That is why Z takes its place.
    const Vector3 right = box.matrix.GetRight();
    const Vector3 up = box.matrix.GetUp();
    EXPECT_NEAR(dir.y, -1.0f, 1e-6f);
    EXPECT_NEAR(right.DotProduct(dir), 0.0f, 1e-6f);
    EXPECT_NEAR(up.DotProduct(dir), 0.0f, 1e-6f);
    EXPECT_NEAR(right.DotProduct(up), 0.0f, 1e-6f);
    // The sphere is relative to the element: (1, 2, 3) + (0, 1, 0) puts its centre at (1, 3, 3).
    // The box centre then moves half of the five extra units along the light, so y = 3 - 2.5 =
    // 0.5.
    const Vector3 centre = box.matrix.GetTranslation();
    EXPECT_NEAR(centre.x, 1.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 3.0f - 2.5f, 1e-6f);
    EXPECT_NEAR(centre.z, 3.0f, 1e-6f);
    EXPECT_EQ(box.extent.x, 2.0f);
    EXPECT_EQ(box.extent.y, 2.0f);
    // Half extent along the light: radius 2 plus 2.5. Around y = 0.5 this covers 5 down to -4,
    // from the top of the sphere to five units below its bottom at 1.
    EXPECT_EQ(box.extent.z, 4.5f);
    // The axes themselves: right = Z x down, up = down x right.
    EXPECT_TRUE(right.Equals(Vector3(1, 0, 0), 1e-6f)) << right.x << " " << right.y << " " << right.z;
    EXPECT_TRUE(up.Equals(Vector3(0, 0, 1), 1e-6f)) << up.x << " " << up.y << " " << up.z;

    // A slanted light: the side axis comes from Y.
    const Box slanted = element.CalcShadowBox(Vector3(3, -4, 0), Sphere(Vector3(0, 1, 0), 1.5f));
    // The light (3, -4, 0) has length 5 and is normalised to (0.6, -0.8, 0).
    EXPECT_TRUE(slanted.matrix.GetDir().Equals(Vector3(0.6f, -0.8f, 0), 1e-6f));
    // Y x dir gives (0, 0, -0.6), which must be normalised to unit length; dir x right then gives
    // the up axis (0.8, 0.6, 0).
    EXPECT_TRUE(slanted.matrix.GetRight().Equals(Vector3(0, 0, -1), 1e-6f));
    EXPECT_TRUE(slanted.matrix.GetUp().Equals(Vector3(0.8f, 0.6f, 0), 1e-6f));
    // The sphere centre (1, 3, 3) plus 2.5 times the direction: (1.5, -2, 0) is added, giving
    // (2.5, 1, 3).
    EXPECT_TRUE(slanted.matrix.GetTranslation().Equals(Vector3(1 + 1.5f, 3 - 2.0f, 3), 1e-5f));
    EXPECT_EQ(slanted.extent.x, 1.5f);
    EXPECT_EQ(slanted.extent.z, 4.0f);
}

TEST(GameElement, SubObjectOperationsAreTheElementsOwn)
{
    RecordingElement element("Placed");
    EXPECT_EQ(element.GetNumPositionableSubObjects(), 1u);
    // The index plays no part: written with 7 and read with 3, it is the same position although
    // the count is 1. The start position follows as well.
    element.SetSubPosition(Vector3(4, 5, 6), 7);
    EXPECT_EQ(element.GetPosition().y, 5.0f);
    EXPECT_EQ(element.GetSubPosition(3).z, 6.0f);
    EXPECT_EQ(element.GetSubScale(0).x, 1.0f);
    EXPECT_EQ(element.GetStartPosition().x, 4.0f);
}

} // namespace
