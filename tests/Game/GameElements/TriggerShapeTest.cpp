// Trigger volumes and their events: enter, inside and leave of a box walked
// through frame by frame, the volumes each shape builds from the scale, plane
// crossings by direction and facing, the looked-at event, the snapped and dead
// player, delivery after all tests, the registry's order and deleted
// elements, and the save data and level keys read back.
#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using TriggerTest::Recorder;
using TriggerTest::Walker;
using Types = std::vector<int>;

// The event types are held as plain int so that the expected lists below can be written as Types
// literals and compared directly with what TakeTypes returns.
constexpr int ENTER = GameEvent::TYPE_TRIGGERENTER;
constexpr int LEAVE = GameEvent::TYPE_TRIGGERLEAVE;
constexpr int CROSSED = GameEvent::TYPE_TRIGGERCROSSED;
constexpr int INSIDE = GameEvent::TYPE_TRIGGERINSIDE;
constexpr int FRONT = GameEvent::TYPE_TRIGGERCROSSED_FRONT;
constexpr int BACK = GameEvent::TYPE_TRIGGERCROSSED_BACK;
constexpr int LOOKED_AT = GameEvent::TYPE_TRIGGERLOOKEDAT;

// Shared ground for the trigger tests: one recorder that is told of events and one walker that is
// watched. Triggers are made inside each test, so they are destroyed before these two members,
// which they refer to through their registry.
class TriggerShapeTest : public PlayerTest
{
protected:
    // TimeInfo is a singleton and the snap test sets its frame counter to 10 and 12. Without this
    // reset the counter would carry over into whichever test runs next.
    ~TriggerShapeTest() override { TimeInfo::Instance().gameFrames = 0; }

    // A box of half size 2 around the origin.
    std::unique_ptr<TriggerShape> MakeBox()
    {
        // No type is set: a new trigger is a box. The scale gives half sizes, so this box reaches
        // from -2 to 2 on each axis, not from -1 to 1.
        auto trigger = std::make_unique<TriggerShape>();
        trigger->SetName("Box");
        trigger->SetScale(Vector3(2, 2, 2));
        return trigger;
    }

    // Moves the walker, then runs the trigger's frame.
    static void Frame(TriggerShape& trigger, Walker& walker, const Vector3& to)
    {
        // The move has to come before Update. The trigger compares the position it remembers for
        // the walker with the one it finds now, so each call to Frame stands for one step from the
        // last place to the new one.
        walker.SetPosition(to);
        trigger.Update(0.1f);
    }

    Recorder notify{"Notify"};
    // Starts outside the box of MakeBox, three units short of its face at -2, so that a
    // registration made before any move remembers a position outside.
    Walker walker{"Walker", Vector3(-5, 0, 0)};
};

TEST_F(TriggerShapeTest, ABoxSendsEnterAndInsideThenInsideThenOnlyLeave)
{
    auto box = MakeBox();
    box->RegisterNotify(&notify, &walker);
    Frame(*box, walker, Vector3(-4, 0, 0));
    EXPECT_EQ(notify.TakeTypes(), Types{});
    Frame(*box, walker, Vector3(0, 0, 0));
    // The payload is looked at first because TakeTypes also empties the recorder: the next call
    // returns just the events of the frames since. The assertion stops the test before an index
    // into a list that is too short.
    ASSERT_EQ(notify.received.size(), 2u);
    EXPECT_EQ(notify.received[0].about, &walker) << "the payload names the watched element";
    EXPECT_EQ(notify.TakeTypes(), (Types{ENTER, INSIDE}));
    Frame(*box, walker, Vector3(0, 0, 0));
    EXPECT_EQ(notify.TakeTypes(), Types{INSIDE});
    Frame(*box, walker, Vector3(2, 0, 0)); // the bound is inside
    EXPECT_EQ(notify.TakeTypes(), Types{INSIDE});
    // The step from 2 to 5 starts inside and ends outside. Leaving replaces the inside event for
    // that frame, it does not follow it.
    Frame(*box, walker, Vector3(5, 0, 0));
    EXPECT_EQ(notify.TakeTypes(), Types{LEAVE});
    Frame(*box, walker, Vector3(6, 0, 0));
    EXPECT_EQ(notify.TakeTypes(), Types{});
}

TEST_F(TriggerShapeTest, RegisteredInsideSendsNoEnterAndAJumpAcrossSendsNothing)
{
    auto box = MakeBox();
    // The walker is moved before it is registered, because registration takes its current position
    // as the previous one. The first Update then sees inside to inside, which is no entry.
    // Registered at -5 and moved afterwards, it would have sent ENTER as well.
    walker.SetPosition(Vector3(1, 0, 0));
    box->RegisterNotify(&notify, &walker);
    box->Update(0.1f);
    EXPECT_EQ(notify.TakeTypes(), Types{INSIDE});

    Walker jumper("Jumper", Vector3(-5, 0, 0));
    Recorder other("Other");
    box->RegisterNotify(&other, &jumper);
    // From -5 to 5 in one frame passes right through the box, but both ends lie outside. The box
    // tests the two positions and not the path between them, so a fast element can cross it
    // without any event.
    Frame(*box, jumper, Vector3(5, 0, 0));
    EXPECT_EQ(other.TakeTypes(), Types{});
}

TEST_F(TriggerShapeTest, VolumesFollowTheScale)
{
    TriggerShape sphere;
    sphere.SetType(TriggerShape::TYPE_SPHERE);
    // The radius is the length of the scale vector: sqrt(9 + 0 + 16) = 5. The scale is then
    // rewritten as three equal parts of 5 / sqrt(3) = 2.8868, whose length is 5 again, so applying
    // the stored scale once more gives the same sphere.
    sphere.SetScale(Vector3(3, 0, 4));
    const auto* s = static_cast<TriggerShape::TriggerSphere*>(sphere.GetShape());
    EXPECT_FLOAT_EQ(s->sphere.radius, 5.0f);
    EXPECT_NEAR(sphere.GetScale().x, 2.8868f, 1e-4f);
    EXPECT_NEAR(sphere.GetScale().y, 2.8868f, 1e-4f);
    EXPECT_NEAR(sphere.GetScale().z, 2.8868f, 1e-4f);
    // A point exactly on the radius counts as inside, as a point on the face of a box does.
    EXPECT_TRUE(sphere.GetShape()->IsInside(Vector3(0, 5, 0)));
    EXPECT_FALSE(sphere.GetShape()->IsInside(Vector3(0, 5.01f, 0)));

    TriggerShape box;
    // A zero half size becomes 1, both in the scale that is read back and in the extent of the
    // built box, so the box does not end up flat.
    box.SetScale(Vector3(1, 1, 0));
    EXPECT_EQ(box.GetScale().z, 1.0f);
    EXPECT_EQ(static_cast<TriggerShape::TriggerBox*>(box.GetShape())->box.extent.z, 1.0f);

    TriggerShape cylinder;
    cylinder.SetType(TriggerShape::TYPE_CYLINDER);
    cylinder.SetRotation(Quaternion(Vector3::Z_AXIS, Math::HALF_PI)); // its axis now lies along -X
    // For a cylinder x is the radius and y the full height, so 6 reaches 3 to either side of the
    // centre. The z given here, 9, is dropped and overwritten with the radius 2.
    cylinder.SetScale(Vector3(2, 6, 9));
    EXPECT_EQ(cylinder.GetScale().z, 2.0f);
    const TriggerShape::Shape* c = cylinder.GetShape();
    EXPECT_TRUE(c->IsInside(Vector3(-2.99f, 0, 0)));
    EXPECT_TRUE(c->IsInside(Vector3(2.99f, 1.99f, 0)));
    EXPECT_FALSE(c->IsInside(Vector3(3.01f, 0, 0)));
    // This point shows that the turn is applied: upright, the cylinder would reach 3 along Y and
    // hold it, but turned it has just its radius of 2 in that direction.
    EXPECT_FALSE(c->IsInside(Vector3(0, 2.01f, 0)));
    EXPECT_FALSE(c->IsInside(Vector3(0, 4, 0)) ) << "the height runs along the rotated axis";
    cylinder.SetScale(Vector3(-1, 2, 0));
    EXPECT_EQ(cylinder.GetScale().z, 1.0f) << "a radius that is not positive becomes 1";
}

TEST_F(TriggerShapeTest, BaseOriginLiftsABoxButNotACylinder)
{
    TriggerShape box;
    // The positioning is a plain field, so it is set ahead of SetScale, which gives the volume its
    // size. With a half height of 2 the centre rises to y = 2 and the base of the box rests on the
    // element's position.
    box.positioning = TriggerShape::POSITIONING_BASEORIGIN;
    box.SetScale(Vector3(1, 2, 1));
    EXPECT_EQ(static_cast<TriggerShape::TriggerBox*>(box.GetShape())->box.matrix.GetTranslation(), Vector3(0, 2, 0));
    EXPECT_EQ(box.GetBoundingSphere().position, Vector3(0, 2, 0));

    TriggerShape cylinder;
    cylinder.SetType(TriggerShape::TYPE_CYLINDER);
    cylinder.positioning = TriggerShape::POSITIONING_BASEORIGIN;
    cylinder.SetScale(Vector3(1, 2, 1));
    EXPECT_EQ(static_cast<TriggerShape::TriggerCylinder*>(cylinder.GetShape())->cylinder.center, Vector3::ZERO);
}

TEST_F(TriggerShapeTest, VolumesArePlacedTurnedAndSizedOnEveryAxis)
{
    // Each bound is probed 0.1 to either side. The three half sizes all differ, so a mix-up of
    // axes, or a turn that is not applied, makes some row fail: unturned, the box would reach just
    // 1 along X and miss the point at 3.9.
    const struct
    {
        const char* what;
        Vector3 offset; // from the volume's centre
        bool inside;
    } boxCases[] = {
        // Half sizes 1, 2, 4 along the box's own axes; turned, its Z lies along +X.
        {"centre", Vector3(0, 0, 0), true},
        {"its depth along +X", Vector3(3.9f, 0, 0), true},
        {"past its depth along +X", Vector3(4.1f, 0, 0), false},
        {"its depth along -X", Vector3(-3.9f, 0, 0), true},
        {"its height", Vector3(0, 1.9f, 0), true},
        {"past its height", Vector3(0, 2.1f, 0), false},
        {"below its height", Vector3(0, -2.1f, 0), false},
        {"its width along -Z", Vector3(0, 0, -0.9f), true},
        {"past its width along -Z", Vector3(0, 0, -1.1f), false},
        {"past its width along +Z", Vector3(0, 0, 1.1f), false},
        {"a corner", Vector3(3.9f, 1.9f, -0.9f), true},
        {"a corner but for the last axis", Vector3(3.9f, 1.9f, -1.1f), false},
    };
    TriggerShape box;
    box.SetPosition(Vector3(3, -2, 5));
    box.SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    box.positioning = TriggerShape::POSITIONING_BASEORIGIN;
    box.SetScale(Vector3(1, 2, 4));
    // The element stands at y = -2 and the half height is 2, so the centre is at y = 0. The
    // offsets in the table count from here and not from the element's position.
    const Vector3 boxCentre(3, 0, 5); // lifted by its height
    for (const auto& c : boxCases)
        EXPECT_EQ(box.GetShape()->IsInside(boxCentre + c.offset), c.inside) << c.what;

    // A sphere of radius 7 lifted by its height 3, its scale made uniform.
    TriggerShape sphere;
    sphere.SetType(TriggerShape::TYPE_SPHERE);
    sphere.SetPosition(Vector3(3, -2, 5));
    sphere.positioning = TriggerShape::POSITIONING_BASEORIGIN;
    // The length of (2, 3, 6) is sqrt(4 + 9 + 36) = 7. The lift uses the height 3 as it was given,
    // not the 4.04 that each axis holds once the scale has been made uniform.
    sphere.SetScale(Vector3(2, 3, 6));
    EXPECT_NEAR(sphere.GetScale().y, 7.0f / std::sqrt(3.0f), 1e-4f);
    // The bounding sphere is relative to the element: it holds the lift (0, 3, 0) alone, while the
    // volume tested below is centred in the world at (3, -2 + 3, 5).
    EXPECT_EQ(sphere.GetBoundingSphere().position, Vector3(0, 3, 0));
    EXPECT_FLOAT_EQ(sphere.GetBoundingSphere().radius, 7.0f);
    const Vector3 sphereCentre(3, 1, 5);
    const TriggerShape::Shape* ball = sphere.GetShape();
    for (const Vector3& along : {Vector3::X_AXIS, Vector3::Y_AXIS, Vector3::Z_AXIS})
    {
        // Names the axis in a failure message, for example 100 for X, since the four checks in the
        // loop read the same for all three.
        SCOPED_TRACE(testing::Message() << along.x << along.y << along.z);
        EXPECT_TRUE(ball->IsInside(sphereCentre + along * 6.9f));
        EXPECT_TRUE(ball->IsInside(sphereCentre - along * 6.9f));
        EXPECT_FALSE(ball->IsInside(sphereCentre + along * 7.1f));
        EXPECT_FALSE(ball->IsInside(sphereCentre - along * 7.1f));
    }

    // The two rim rows tell a round section from a square one. (1.3, 1.3) is 1.84 from the axis
    // and inside the radius 2, while (1.5, 1.5) is 2.12 away and outside, although neither
    // coordinate alone exceeds 2.
    const struct
    {
        const char* what;
        Vector3 offset;
        bool inside;
    } cylinderCases[] = {
        // Radius 2, 3 to either side along its axis, which the turn lays along +Z.
        {"centre", Vector3(0, 0, 0), true},
        {"along the axis", Vector3(0, 0, 2.9f), true},
        {"past the end", Vector3(0, 0, 3.1f), false},
        {"past the other end", Vector3(0, 0, -3.1f), false},
        {"beside the axis along X", Vector3(1.9f, 0, 0), true},
        {"outside the radius along X", Vector3(2.1f, 0, 0), false},
        {"beside the axis along Y", Vector3(0, -1.9f, 0), true},
        {"outside the radius along Y", Vector3(0, -2.1f, 0), false},
        {"near the rim", Vector3(1.3f, 1.3f, 2.9f), true},
        {"just past the rim", Vector3(1.5f, 1.5f, 2.9f), false},
    };
    TriggerShape cylinder;
    cylinder.SetType(TriggerShape::TYPE_CYLINDER);
    cylinder.SetPosition(Vector3(4, 1, -3));
    cylinder.SetRotation(Quaternion(Vector3::X_AXIS, Math::HALF_PI));
    cylinder.positioning = TriggerShape::POSITIONING_BASEORIGIN; // not applied to a cylinder
    cylinder.SetScale(Vector3(2, 6, 9));
    // The offsets are added to the element's own position, so the rows also prove that no lift
    // took place. Had the centre been raised by the height, even the centre row would fail.
    for (const auto& c : cylinderCases)
        EXPECT_EQ(cylinder.GetShape()->IsInside(Vector3(4, 1, -3) + c.offset), c.inside) << c.what;
}

TEST_F(TriggerShapeTest, TheTypeIsTheLowestAllowedSingleVolume)
{
    // Bit n of the mask allows the type with the number n: 2 is the sphere (1), 4 the plane (2), 8
    // the polygon (3), 16 the cylinder (4) and 32 the multi-shape (5). With 4 | 8 both plane and
    // polygon are allowed and the lower number wins.
    const struct
    {
        int mask;
        TriggerShape::Type expected;
    } cases[] = {
        {TriggerShape::ALL_TYPES, TriggerShape::TYPE_BOX},
        {2, TriggerShape::TYPE_SPHERE},
        {4 | 8, TriggerShape::TYPE_PLANE},
        {8 | 32, TriggerShape::TYPE_POLYGON},
        {16 | 32, TriggerShape::TYPE_CYLINDER},
        {32, TriggerShape::TYPE_MULTISHAPE}, // a multi-shape is never chosen: the type stays
        {0, TriggerShape::TYPE_MULTISHAPE},
    };
    TriggerShape trigger;
    for (const auto& c : cases)
    {
        // Each case starts from a type that SetAllowedTypes does not choose by itself. A result
        // left over from the case before therefore cannot pass for a fresh choice, and the last
        // two rows can show that the type stayed.
        trigger.SetType(TriggerShape::TYPE_MULTISHAPE);
        trigger.SetAllowedTypes(c.mask);
        EXPECT_EQ(trigger.GetType(), c.expected) << c.mask;
        // The type and the volume object have to change together: callers cast the result of
        // GetShape by the type, as the tests here do.
        EXPECT_EQ(trigger.GetShape()->GetType(), c.expected) << c.mask;
    }
}

// A plane of 2 x 2 through the origin facing -Z; walkers cross it along Z.
class TriggerPlaneTest : public TriggerShapeTest
{
protected:
    TriggerPlaneTest()
    {
        // The type comes first, because the rule for the scale depends on it: as a plane the z of
        // 1 is flattened to 0, which the first plane test checks.
        plane.SetType(TriggerShape::TYPE_PLANE);
        plane.SetScale(Vector3(2, 2, 1));
        plane.RegisterNotify(&notify, &walker);
    }
    // Walks from z = from to z = to at x, facing along +Z or -Z.
    Types Walk(float x, float from, float to, bool facePlusZ, bool backwards)
    {
        // Without a turn the walker faces +Z, and half a turn about Y makes him face -Z. The
        // direction of the walk is given separately by from and to, so the two together make a
        // forward or a backward walk.
        const Quaternion facing = facePlusZ ? Quaternion::IDENTITY : Quaternion(Vector3::Y_AXIS, Math::PI);
        return Walk(x, from, to, facing, backwards);
    }
    // Runs one walk on its own and returns every event it caused. The backwards flag belongs to
    // the plane volume and not to the trigger, so it is set through the shape before the walk.
    Types Walk(float x, float from, float to, const Quaternion& facing, bool backwards)
    {
        static_cast<TriggerShape::TriggerPlane*>(plane.GetShape())->triggerWhenMovingBackwards = backwards;
        walker.SetRotation(facing);
        walker.SetPosition(Vector3(x, 0, from));
        // Registering afresh makes the start of this walk the remembered position. Otherwise the
        // end of the last walk would count: after the row at x = 3, which ends at z = 1, the step
        // to (0, -1) would cut the plane at x = 1.5, within the rectangle, and the row for staying
        // on one side would report a crossing.
        plane.UnregisterNotify(&notify, &walker);
        plane.RegisterNotify(&notify, &walker);
        Frame(plane, walker, Vector3(x, 0, to));
        // A second frame on the same spot. A crossing belongs to the step that made it, so if it
        // were sent again while the walker stands still, the returned list would be too long.
        Frame(plane, walker, Vector3(x, 0, to));
        return notify.TakeTypes();
    }
    TriggerShape plane;
};

TEST_F(TriggerPlaneTest, CrossingsByDirectionAndFacing)
{
    EXPECT_EQ(plane.GetScale().z, 0.0f);
    // Which of FRONT and BACK is sent depends on the direction of the walk alone: the plane faces
    // -Z, so a walk along +Z comes from its front. Facing only decides whether the walk counts as
    // backwards, and then the flag decides whether anything is sent.
    const struct
    {
        const char* what;
        float x, from, to;
        bool facePlusZ, backwards;
        Types expected;
    } cases[] = {
        {"forwards along +Z", 0, -1, 1, true, false, {CROSSED, FRONT}},
        {"forwards along -Z", 0, 1, -1, false, false, {CROSSED, BACK}},
        {"backwards along +Z, not allowed", 0, -1, 1, false, false, {}},
        {"backwards along -Z, not allowed", 0, 1, -1, true, false, {}},
        {"backwards along +Z, allowed", 0, -1, 1, false, true, {CROSSED, FRONT}},
        {"backwards along -Z, allowed", 0, 1, -1, true, true, {CROSSED, BACK}},
        {"past the rectangle", 3, -1, 1, true, true, {}},
        {"staying on one side", 0, -3, -1, true, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Walk(c.x, c.from, c.to, c.facePlusZ, c.backwards), c.expected) << c.what;
    // Facing nearly across the way he walks: a little ahead still counts, a
    // little behind is walking backwards.
    const struct
    {
        const char* what;
        float from, to;
        float yaw;
        Types expected;
    } facings[] = {
        {"along +Z, facing a little ahead of +X", -1, 1, Math::HALF_PI - 0.05f, {CROSSED, FRONT}},
        {"along +Z, facing a little behind +X", -1, 1, Math::HALF_PI + 0.05f, {}},
        {"along -Z, facing a little ahead of -X", 1, -1, -Math::HALF_PI - 0.05f, {CROSSED, BACK}},
        {"along -Z, facing a little behind -X", 1, -1, -Math::HALF_PI + 0.05f, {}},
    };
    for (const auto& f : facings)
        EXPECT_EQ(Walk(0, f.from, f.to, Quaternion(Vector3::Y_AXIS, f.yaw), false), f.expected) << f.what;
}

TEST_F(TriggerPlaneTest, TheCrossingRectangleFollowsThePlacementAndBothHalfSizes)
{
    // Half sizes 2 wide and 4 high, centred on (5, 1, -2), turned so that
    // its width runs along Z and its front faces -X; walkers cross along X.
    plane.SetPosition(Vector3(5, 1, -2));
    plane.SetRotation(Quaternion(Vector3::Y_AXIS, Math::HALF_PI));
    // Around the centre (5, 1, -2) this gives a rectangle from y = -3 to 5 and from z = -4 to 0 in
    // the plane x = 5. So y = 4.5 hits and 5.5 misses, z = -3.5 hits and -4.5 misses, and a walk
    // that ends at x = 4.9 has not reached it.
    plane.SetScale(Vector3(2, 4, 1));
    const struct
    {
        const char* what;
        float y, z;
        float from, to;
        Types expected;
    } cases[] = {
        {"the middle along +X", 1, -2, 4, 6, {CROSSED, FRONT}},
        {"the middle along -X", 1, -2, 6, 4, {CROSSED, BACK}},
        {"high up", 4.5f, -2, 4, 6, {CROSSED, FRONT}},
        {"above the top", 5.5f, -2, 4, 6, {}},
        {"below the bottom", -3.5f, -2, 4, 6, {}},
        {"to one side", 1, -3.5f, 4, 6, {CROSSED, FRONT}},
        {"past one side", 1, 0.5f, 4, 6, {}},
        {"past the other side", 1, -4.5f, 4, 6, {}},
        {"near a corner", 4.5f, -3.5f, 6, 4, {CROSSED, BACK}},
        {"beside a corner", 4.5f, -4.5f, 6, 4, {}},
        {"short of the plane", 1, -2, 3, 4.9f, {}},
    };
    for (const auto& c : cases)
    {
        walker.SetPosition(Vector3(c.from, c.y, c.z));
        // As in Walk, the registration is renewed so that the step tested begins at the from of
        // this row and not where the last row ended.
        plane.UnregisterNotify(&notify, &walker);
        plane.RegisterNotify(&notify, &walker);
        Frame(plane, walker, Vector3(c.to, c.y, c.z));
        EXPECT_EQ(notify.TakeTypes(), c.expected) << c.what;
    }
}

TEST_F(TriggerShapeTest, TheLookedAtEventRepeatsToEveryNotifyElementWhileTheTriggerIsCentredNearAndInFront)
{
    Camera camera;
    // The trigger starts at the origin, so it is 5 in front of the camera and in the middle of its
    // view. The distances in the tables below are measured from here.
    camera.position = Vector3(0, 0, -5);
    camera.direction = Vector3::Z_AXIS;
    CameraManager& cameras = CameraManager::Instance();
    cameras.AddCamera(&camera, String("TriggerTestCamera"));
    ASSERT_TRUE(cameras.PushCameraAndSetActive(&camera, false, 0.0f, 100, 360.0f));

    TriggerShape trigger;
    trigger.triggerOnLookAt = true;
    Recorder second("Second");
    // Watched from far outside the box and never moved, so it causes no enter, inside or leave
    // event. Whatever the two recorders get comes from the look alone.
    Walker far("Far", Vector3(100, 0, 0));
    trigger.Update(0.1f);
    EXPECT_TRUE(trigger.IsBeingLookedAt());
    trigger.RegisterNotify(&notify, &far);
    trigger.RegisterNotify(&second, &far);
    // Two frames show that the event is sent anew on each frame while the look lasts, unlike
    // ENTER, which is sent once. Its payload is the player and not the registered element, which
    // serves only to get the recorders into the registry.
    for (int frame = 0; frame < 2; ++frame)
    {
        trigger.Update(0.1f);
        ASSERT_EQ(notify.TakeTypes(), Types{LOOKED_AT});
        EXPECT_EQ(second.received.at(0).about, player);
        EXPECT_EQ(second.TakeTypes(), Types{LOOKED_AT});
    }
    // The trigger's centre has to lie within half the screen's reach to each side, so 0.6 fails
    // and 0.3 passes. The distance limit is exclusive: at exactly 5 away a limit of 5 fails and
    // 5.01 passes.
    const struct
    {
        const char* what;
        Vector3 at;
        float distance;
        bool expected;
    } cases[] = {
        {"centred", Vector3(0, 0, 0), 10, true},
        {"off the centre's half", Vector3(0.6f, 0, 0), 10, false},
        {"off the centre's half upwards", Vector3(0, 0.6f, 0), 10, false},
        {"off the centre's half downwards", Vector3(0, -0.6f, 0), 10, false},
        {"near the centre", Vector3(0.3f, -0.2f, 0), 10, true},
        {"behind the camera", Vector3(0, 0, -8), 10, false},
        {"too far", Vector3(0, 0, 0), 5, false},
        {"just nearer", Vector3(0, 0, 0), 5.01f, true},
    };
    for (const auto& c : cases)
    {
        trigger.SetPosition(c.at);
        trigger.triggerLookAtDistance = c.distance;
        EXPECT_EQ(trigger.IsBeingLookedAt(), c.expected) << c.what;
    }
    // A projection whose w is the distance in front of the camera: the screen
    // bounds hold after the division by it.
    camera.projectionMatrix.entry[11] = 1.0f;
    camera.projectionMatrix.entry[15] = 5.0f;
    const struct
    {
        const char* what;
        Vector3 at;
        bool expected;
    } projected[] = {
        {"1.5 to the side at 5: 0.3 on the screen", Vector3(1.5f, 0, 0), true},
        {"1.5 up at 5", Vector3(0, 1.5f, 0), true},
        {"1.5 down and aside at 5", Vector3(-1.5f, -1.5f, 0), true},
        {"3 to the side at 5: 0.6 on the screen", Vector3(3, 0, 0), false},
        {"3 down at 5", Vector3(0, -3, 0), false},
    };
    trigger.triggerLookAtDistance = 10.0f;
    for (const auto& c : projected)
    {
        trigger.SetPosition(c.at);
        EXPECT_EQ(trigger.IsBeingLookedAt(), c.expected) << c.what;
    }
    trigger.triggerOnLookAt = false;
    // Back at the centre, where the earlier rows found it looked at, so that the cleared flag is
    // the only reason left for the answer to be false.
    trigger.SetPosition(Vector3::ZERO);
    EXPECT_FALSE(trigger.IsBeingLookedAt());
    // The camera is a local object that the manager knows by address, so it is taken out again
    // before it goes out of scope.
    cameras.RemoveCamera(&camera);
}

TEST_F(TriggerShapeTest, ASnappedPlayerSendsNothingButAdvancesADeadOneFreezesTheTrigger)
{
    auto box = MakeBox();
    box->RegisterNotify(&notify, &walker);
    // The frame counter is set before the snap so that the snap falls on frame 10. The next step
    // below runs at frame 12, when it no longer holds events back.
    TimeInfo::Instance().gameFrames = 10;
    player->SetSnapped();
    Frame(*box, walker, Vector3(0, 0, 0));
    EXPECT_EQ(notify.TakeTypes(), Types{}) << "the snap itself sends nothing";
    TimeInfo::Instance().gameFrames = 12;
    // The walker stands still, so just INSIDE is expected. Had the snap frame kept the old
    // position at -5, this frame would see a step from -5 to 0 and send ENTER too.
    Frame(*box, walker, Vector3(0, 0, 0));
    EXPECT_EQ(notify.TakeTypes(), Types{INSIDE}) << "the previous position advanced during the snap";

    player->isAlive = false;
    Frame(*box, walker, Vector3(5, 0, 0));
    EXPECT_EQ(notify.TakeTypes(), Types{});
    // Unlike the snap, death stops the bookkeeping as well: the walker is already at 5, but the
    // remembered position is still the origin. That is why the step from 0 to 5 appears as LEAVE
    // once the player lives again.
    EXPECT_EQ(box->GetRegistry()[0].elements[0].prevPosition, Vector3::ZERO);
    player->isAlive = true;
    box->Update(0.1f);
    EXPECT_EQ(notify.TakeTypes(), Types{LEAVE}) << "the move shows on the first frame after";
}

TEST_F(TriggerShapeTest, DeliveryFollowsAllTestsAndFirstRegistrationOrder)
{
    auto box = MakeBox();
    Recorder second("Second");
    Recorder first("First");
    std::vector<std::string> order;
    first.onEvent = [&](const GameEvent&) { order.push_back("first"); };
    second.onEvent = [&](const GameEvent& event)
    {
        // Runs in the middle of delivery and changes the registry there. This works because events
        // are queued while the elements are tested and are sent only afterwards, so the registry
        // is not being walked at that moment.
        order.push_back("second");
        if (event.type == ENTER)
            box->UnregisterNotify(&first, &walker); // too late for this frame
    };
    box->RegisterNotify(&second, &walker);
    box->RegisterNotify(&first, &walker);
    // The repeated pair is kept as a second element in the list this recorder already has, not as
    // a new list at the end. Each frame therefore sends it everything twice, and both sets come
    // before those of the other recorder.
    box->RegisterNotify(&second, &walker); // twice: tested twice
    Frame(*box, walker, Vector3(0, 0, 0));
    EXPECT_EQ(second.TakeTypes(), (Types{ENTER, INSIDE, ENTER, INSIDE}));
    EXPECT_EQ(first.TakeTypes(), (Types{ENTER, INSIDE})) << "its events were queued before the handler ran";
    EXPECT_EQ(order.front(), "second");
    EXPECT_EQ(order.back(), "first");
    // From the next frame on the removal counts: the unregistered recorder gets nothing, while the
    // doubled pair still sends one INSIDE for each of its two elements.
    Frame(*box, walker, Vector3(0, 0, 0));
    EXPECT_EQ(first.TakeTypes(), Types{});
    EXPECT_EQ(second.TakeTypes(), (Types{INSIDE, INSIDE}));
}

TEST_F(TriggerShapeTest, DeletedElementsLeaveTheRegistry)
{
    auto box = MakeBox();
    auto watched = std::make_unique<Walker>("Watched", Vector3(0, 0, 0));
    auto listener = std::make_unique<Recorder>("Listener");
    box->RegisterNotify(&notify, watched.get());
    box->RegisterNotify(&notify, &walker);
    box->RegisterNotify(listener.get(), &walker);
    // Deleting a watched element takes it out of the list that holds it. The list itself stays,
    // because the walker is still in it. Deleting a notify element, as below, removes its whole
    // list.
    watched.reset();
    ASSERT_EQ(box->GetRegistry().size(), 2u);
    EXPECT_EQ(box->GetRegistry()[0].elements.size(), 1u);
    listener.reset();
    ASSERT_EQ(box->GetRegistry().size(), 1u);
    Frame(*box, walker, Vector3(0, 0, 0));
    EXPECT_EQ(notify.TakeTypes(), (Types{ENTER, INSIDE}));

    // A notify element deleted by an earlier handler of the same frame gets nothing.
    auto doomed = std::make_unique<Recorder>("Doomed");
    box->RegisterNotify(doomed.get(), &walker);
    // The recorder is registered first, so its INSIDE event is handled while the event for the
    // doomed one still waits in the queue. The waiting event must be dropped, since its receiver
    // no longer exists.
    notify.onEvent = [&](const GameEvent&) { doomed.reset(); };
    box->Update(0.1f);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(box->GetRegistry().size(), 1u);
}

TEST_F(TriggerShapeTest, LockedRegistrationIgnoresOneElementFormsButNotTheAllListsForm)
{
    auto box = MakeBox();
    box->RegisterNotify(&notify, &walker);
    box->lockRegistration = true;
    Walker other("Other");
    box->RegisterNotify(&notify, &other);
    box->UnregisterNotify(&notify, &walker);
    // One list with one element means that neither call went through: the other walker was not
    // added and the first was not removed.
    ASSERT_EQ(box->GetRegistry().size(), 1u);
    EXPECT_EQ(box->GetRegistry()[0].elements.size(), 1u);
    // The form that names only the watched element strips it from all lists and does not look at
    // the lock. The one list is left without elements and so disappears too.
    box->UnregisterNotify(&walker);
    EXPECT_TRUE(box->GetRegistry().empty());

    box->lockRegistration = false;
    ScriptParameter who;
    who.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    box->RegisterNotify(&notify, who);
    ScriptParameter both;
    both.SetGameElements({&walker, &other});
    box->RegisterNotify(&notify, both);
    // A script parameter is resolved to elements at the time of the call: the player first, then
    // the two named walkers, which makes three in the same list. Unregistering with the same pair
    // of walkers leaves the player alone.
    ASSERT_EQ(box->GetRegistry()[0].elements.size(), 3u);
    EXPECT_EQ(box->GetRegistry()[0].elements[0].triggeringGameElement, player);
    box->UnregisterNotify(both);
    EXPECT_EQ(box->GetRegistry()[0].elements.size(), 1u);
    box->Reset();
    EXPECT_TRUE(box->GetRegistry().empty());
}

using TriggerTest::BinarySave;

// The same method writes and reads, and the serializer passed in decides which. The name given
// here has to match the one used when the save is loaded.
BinarySave WriteSave(TriggerShape& trigger)
{
    return BinarySave::Make([&](BinarySerializer& writer) { trigger.SerializeSaveData(&writer, "Save"); });
}

TEST_F(TriggerShapeTest, SaveDataRestoresThePairsByNameInOrderAndSkipsUnknownNames)
{
    auto box = MakeBox();
    Recorder late("Late");
    Walker gone("Gone");
    box->RegisterNotify(&notify, &walker);
    box->RegisterNotify(&late, player);
    box->RegisterNotify(&late, &gone);
    box->RegisterNotify(&late, &walker);
    box->ClearStatus(GameElement::STATUS_VISIBLE, false);
    const BinarySave save = WriteSave(*box);

    // Elements are saved by name and looked up when the save is read. After this change nothing
    // answers to the saved name, so that pair is skipped, while the load still succeeds and the
    // pair behind it is kept.
    gone.SetName("Renamed");
    auto restored = MakeBox();
    // A pair that is not in the save. Loading has to replace the registry and not add to it, so
    // the count of 2 below would be 3 if this one survived.
    restored->RegisterNotify(&walker, &walker);
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored->SerializeSaveData(&reader, "Save"); }));
    EXPECT_FALSE(restored->IsVisible());
    const auto& registry = restored->GetRegistry();
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry[0].notify, &notify);
    EXPECT_EQ(registry[1].notify, &late);
    ASSERT_EQ(registry[1].elements.size(), 2u);
    EXPECT_EQ(registry[1].elements[0].triggeringGameElement, player) << "the unnamed player by its class";
    EXPECT_EQ(registry[1].elements[1].triggeringGameElement, &walker);
}

TEST_F(TriggerShapeTest, SavedCountsAreCappedAndReadingStopsAtTheFirstMissingKey)
{
    // A registry count far above the cap, with two entries behind it.
    auto writeCounts = [](int numElements, int numTriggering)
    {
        return BinarySave::Make(
            [&](BinarySerializer& writer)
            {
                int status = static_cast<int>(GameElement::DEFAULT_STATUS);
                writer.Update("statusFlags", &status);
                writer.Update("NumElements", &numElements);
                String name("Notify");
                writer.Update("GameElement0", name);
                writer.Update("NumTriggeringElements", &numTriggering);
                String watched("Walker");
                writer.Update("TriggeringElement0", watched);
                writer.Update("TriggeringElement1", watched);
            });
    };
    constexpr int CAP = TriggerShape::MAX_REGISTRY_ENTRIES;
    // Values on both sides of the cap: exactly the cap is accepted without a report, and one more
    // is reported. The inner count is a million each time, so its report is expected in every
    // round.
    for (const int numElements : {1, CAP, CAP + 1, 1000000})
    {
        ScopedReportCapture reports;
        const BinarySave save = writeCounts(numElements, 1000000);
        auto restored = MakeBox();
        // The result is not checked, since the read runs out of keys on purpose. What matters is
        // that the entries read up to then are kept, even though the same name occurs twice.
        save.Load([&](BinarySerializer& reader) { restored->SerializeSaveData(&reader, "Save"); });
        ASSERT_EQ(restored->GetRegistry().size(), 1u) << numElements;
        EXPECT_EQ(restored->GetRegistry()[0].elements.size(), 2u) << "the read stopped at the missing third name";
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "\"NumTriggeringElements\" 1000000"));
        EXPECT_EQ(reports.Contains(ReportLevel::Error, "\"NumElements\" " + std::to_string(numElements)),
                  numElements > TriggerShape::MAX_REGISTRY_ENTRIES)
            << numElements;
    }
}

using SerializationTest::StringFile;

// The file is declared before the serializer that points to it, so it outlives it. The key "T" has
// to be the same as in ReadText, or the written text could not be read back.
std::string WriteText(TriggerShape& trigger)
{
    StringFile file;
    AsciiSerializer writer(&file, true);
    trigger.Serialize(&writer, "T");
    return file.text;
}

void ReadText(TriggerShape& trigger, const std::string& text)
{
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    trigger.Serialize(&reader, "T");
}

// Changes only the first occurrence. ASSERT_NE needs a function that returns void, and it leaves
// only this helper: the calling test goes on with the text unchanged, but is marked as failed.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

TEST_F(TriggerShapeTest, LevelKeysRoundTripAndSetTheVolume)
{
    TriggerShape written;
    written.SetType(TriggerShape::TYPE_PLANE);
    written.SetPosition(Vector3(1, 2, 3));
    // A plane keeps no depth, so the 6 is stored as 0 and the scale read back is (4, 5, 0).
    written.SetScale(Vector3(4, 5, 6));
    written.triggerOnLookAt = true;
    written.triggerLookAtDistance = 7.0f;
    static_cast<TriggerShape::TriggerPlane*>(written.GetShape())->triggerWhenMovingBackwards = false;
    const std::string text = WriteText(written);

    TriggerShape read;
    ReadText(read, text);
    EXPECT_EQ(read.GetType(), TriggerShape::TYPE_PLANE);
    EXPECT_EQ(read.GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(read.GetScale(), Vector3(4, 5, 0));
    EXPECT_TRUE(read.triggerOnLookAt);
    EXPECT_FLOAT_EQ(read.triggerLookAtDistance, 7.0f);
    EXPECT_FALSE(static_cast<TriggerShape::TriggerPlane*>(read.GetShape())->triggerWhenMovingBackwards);
    // The plane stands at z = 3 and faces -Z, so z = 2 is on its inner side. A plane built before
    // the position had been read would stand at the origin and have this point on its other side.
    EXPECT_TRUE(read.GetShape()->IsInside(Vector3(1, 2, 2))) << "the plane was built at the read position";

    std::string badType = text;
    // 2 is the number of the plane, and 9 belongs to no type. The reader keeps the box it was made
    // with and reports the value.
    Replace(badType, "\"Type\" 2", "\"Type\" 9");
    ScopedReportCapture reports;
    TriggerShape kept;
    ReadText(kept, badType);
    EXPECT_EQ(kept.GetType(), TriggerShape::TYPE_BOX);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "\"Type\" 9"));
}

TEST_F(TriggerShapeTest, PolygonSubdivisionsReadAtLeastOneAndAreCapped)
{
    TriggerShape written;
    written.SetType(TriggerShape::TYPE_POLYGON);
    auto* polygon = static_cast<TriggerShape::TriggerPolygon*>(written.GetShape());
    ASSERT_EQ(polygon->vertices.size(), 4u);
    // The corner is moved so that the vertices span 0 to 4 along X and Z. The bounds checked at
    // the end of this test come from these vertices.
    polygon->vertices[3].position = Vector3(4, 0, 4);
    const std::string text = WriteText(written);
    EXPECT_NE(text.find("\"Subdivisions\" 1"), std::string::npos) << "stored as cells per side";

    // A polygon with n cells per side has (n + 1) * (n + 1) vertices: 1 gives 4, 2 gives 9 and 64
    // gives 4225. Zero and negative counts are read as 1 without a report, while counts above 64
    // are cut to 64 and reported.
    const struct
    {
        const char* subdivisions;
        size_t vertices;
        bool report;
    } cases[] = {{"0", 4u, false}, {"-7", 4u, false}, {"2", 9u, false}, {"64", 65u * 65u, false},
                 {"100000", 65u * 65u, true}};
    for (const auto& c : cases)
    {
        std::string edited = text;
        Replace(edited, "\"Subdivisions\" 1", std::string("\"Subdivisions\" ") + c.subdivisions);
        ScopedReportCapture reports;
        TriggerShape read;
        read.SetType(TriggerShape::TYPE_POLYGON);
        // A scale that does not fit the vertices. If the bounds were taken from it, the points at
        // 4.1 checked below would be inside.
        read.SetScale(Vector3(9, 9, 9));
        ReadText(read, edited);
        const auto* p = static_cast<TriggerShape::TriggerPolygon*>(read.GetShape());
        EXPECT_EQ(p->vertices.size(), c.vertices) << c.subdivisions;
        EXPECT_EQ(reports.Contains(ReportLevel::Error, "\"Subdivisions\""), c.report) << c.subdivisions;
        if (c.vertices == 4u)
        {
            EXPECT_TRUE(p->IsInside(Vector3(4, 0.2f, 4)));
            EXPECT_FALSE(p->IsInside(Vector3(4, 0.3f, 4))) << "the box reaches 0.2 above the vertices";
            EXPECT_TRUE(p->IsInside(Vector3(0, -0.2f, 0)));
            EXPECT_FALSE(p->IsInside(Vector3(0, -0.3f, 0))) << "and 0.2 below";
            EXPECT_FALSE(p->IsInside(Vector3(4.1f, 0, 2))) << "no wider than the vertices";
            EXPECT_FALSE(p->IsInside(Vector3(2, 0, 4.1f))) << "no deeper than the vertices";
        }
    }
}

TEST_F(TriggerShapeTest, MultiShapesReadTheirMembersAndSkipOnesThatCannotBeMade)
{
    TriggerShape written;
    written.SetType(TriggerShape::TYPE_MULTISHAPE);
    auto* multi = static_cast<TriggerShape::TriggerMultiShape*>(written.GetShape());
    ASSERT_TRUE(multi->AddMultiShape(TriggerShape::TYPE_BOX));
    ASSERT_TRUE(multi->AddMultiShape(TriggerShape::TYPE_SPHERE));
    ASSERT_TRUE(multi->AddMultiShape(TriggerShape::TYPE_BOX));
    // A plane cannot be a member. The call returns false and adds nothing, so the count stays at
    // three.
    EXPECT_FALSE(multi->AddMultiShape(TriggerShape::TYPE_PLANE));
    multi->shapes[0].position = Vector3(10, 0, 0);
    multi->shapes[2].position = Vector3(-10, 0, 0);
    // The positions were written straight into the members, which does not move their volumes.
    // UpdateShape has to run before the test at 10.5. Reading from a file does this by itself, as
    // the same test on the read trigger shows.
    multi->UpdateShape(Vector3::ZERO, Quaternion::IDENTITY, multi->shapes[0].scale, Vector3::ZERO);
    EXPECT_TRUE(written.GetShape()->IsInside(Vector3(10.5f, 0, 0)));
    EXPECT_EQ(written.GetNumPositionableSubObjects(), 3u);
    EXPECT_EQ(written.GetSubPosition(2), Vector3(-10, 0, 0));
    const std::string text = WriteText(written);

    TriggerShape read;
    ReadText(read, text);
    ASSERT_EQ(read.GetType(), TriggerShape::TYPE_MULTISHAPE);
    const auto* members = static_cast<TriggerShape::TriggerMultiShape*>(read.GetShape());
    ASSERT_EQ(members->shapes.size(), 3u);
    EXPECT_EQ(members->shapes[2].position, Vector3(-10, 0, 0));
    EXPECT_TRUE(read.GetShape()->IsInside(Vector3(-10.5f, 0, 0)));

    std::string unknownMember = text;
    // Number and section name are changed together, so the entry is a well-formed cylinder. It
    // cannot become a member, but its keys are known and can be read past, and the box behind it
    // still arrives.
    Replace(unknownMember, "\"ShapeType\" 1\n[TriggerSphere]", "\"ShapeType\" 4\n[TriggerCylinder]");
    TriggerShape skipping;
    ReadText(skipping, unknownMember);
    const auto* kept = static_cast<TriggerShape::TriggerMultiShape*>(skipping.GetShape());
    ASSERT_EQ(kept->shapes.size(), 2u);
    EXPECT_EQ(kept->shapes[1].position, Vector3(-10, 0, 0)) << "the member after the skipped one";
    // A number that is no kind of volume at all, as damaged data holds, makes
    // no member; its keys are unknown, so the members after it go with it.
    std::string strayMember = text;
    Replace(strayMember, "\"ShapeType\" 1\n", "\"ShapeType\" 3041138\n");
    TriggerShape stray;
    ReadText(stray, strayMember);
    const auto* strayKept = static_cast<TriggerShape::TriggerMultiShape*>(stray.GetShape());
    ASSERT_EQ(strayKept->shapes.size(), 1u);
    EXPECT_EQ(strayKept->shapes[0].position, Vector3(10, 0, 0));

    // Handle 0 moves member 0 and the element; handles past the members read the element.
    read.SetSubPosition(Vector3(1, 1, 1), 0);
    EXPECT_EQ(members->shapes[0].position, Vector3(1, 1, 1));
    EXPECT_EQ(read.GetPosition(), Vector3(1, 1, 1));
    // The member follows the same rule as a sphere trigger: the length of (3, 0, 4) is 5, so each
    // axis reads back as 5 / sqrt(3) = 2.8868.
    read.SetSubScale(Vector3(3, 0, 4), 1);
    EXPECT_NEAR(read.GetSubScale(1).x, 2.8868f, 1e-4f) << "the sphere member rewrote its scale";
    // There are three members, so handle 7 falls back to the element itself, which the call for
    // handle 0 has moved to (1, 1, 1).
    EXPECT_EQ(read.GetSubPosition(7), Vector3(1, 1, 1));

    std::string tooMany = text;
    Replace(tooMany, "\"ShapeCount\" 3", "\"ShapeCount\" 100000");
    ScopedReportCapture reports;
    TriggerShape capped;
    ReadText(capped, tooMany);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "\"ShapeCount\" 100000"));
    // Only an upper bound is checked. The text still holds just three members, so how many are
    // made depends on where the read ends and not on the cap alone.
    EXPECT_LE(static_cast<TriggerShape::TriggerMultiShape*>(capped.GetShape())->shapes.size(),
              static_cast<size_t>(TriggerShape::MAX_SHAPES));
}

} // namespace
