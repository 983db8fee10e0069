// The collision world's queries: category masks, rays through meshes and
// boxes, sweeps, pair tests by shape type and the contact list.
#include "Game/Physics/CollisionConfiguration.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Support/ReportCapture.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include <cstring>

using PhysicsTest::WorldFixture;

namespace {

// TEST_F names the test suite after its fixture class, so this empty class changes only the suite
// name and inherits its setup and helpers from WorldFixture.
class PhysicsWorldTest : public WorldFixture
{
};

// Builds one mesh of 10 by 10 squares centred on the y axis, one per height. Triangles are
// numbered in list order, two per floor, so the floor at list position n owns triangles 2n and 2n
// + 1; tests rely on this to tell floors apart.
ColbinMesh Floors(std::initializer_list<float> heights)
{
    ColbinMesh mesh;
    for (float y : heights)
        mesh.AddFloor(-5, -5, 5, 5, y);
    return mesh;
}

} // namespace

// A ray sees an object only if its mask admits the object's category. STATIC does not include
// STATIC_PROP, while UNSPECIFIED does, so a caller that wants props must ask for them or leave the
// mask unspecified.
TEST_F(PhysicsWorldTest, CategoryMeetsTheRayMask)
{
    CollisionObject* prop = AddBox(Vector3(0, 0, 5), Vector3(1, 1, 1), Physics::COLLISION_FILTER_STATIC_PROP);
    struct Row
    {
        Physics::CollisionFilterMask mask;
        bool seen;
    };
    for (const Row& row : {Row{Physics::COLLISION_FILTER_STATIC, false}, Row{Physics::COLLISION_FILTER_UNSPECIFIED, true},
                           Row{Physics::COLLISION_FILTER_STATIC_PROP, true}, Row{Physics::COLLISION_FILTER_HURT_AND_REFLECT, false}})
    {
        RaycastResult result;
        EXPECT_EQ(Physics::Instance().FindFirstIntersection(Vector3::ZERO, Vector3(0, 0, 10), result, row.mask),
                  row.seen)
            << row.mask;
        if (row.seen)
        {
            EXPECT_EQ(result.object, prop);
            EXPECT_EQ(result.mesh, nullptr);
            // The box is centred at z = 5 with a half extent of 1, so the ray from the origin
            // enters its near face at 4, whose normal points back at the start.
            EXPECT_NEAR(result.collisionPoint.z, 4.0f, 1e-4f);
            EXPECT_NEAR(result.collisionNormal.z, -1.0f, 1e-4f);
        }
    }
}

// The ray goes down at (1, 0.5), off the diagonals of the squares, so it crosses one triangle per
// floor and three floors give exactly three hits.
TEST_F(PhysicsWorldTest, ThroughStackedFloorsAllHitsAndTheNearest)
{
    StaticTriangleMesh* mesh = AddMesh(Floors({0, 1, 2}));
    ASSERT_TRUE(mesh->IsLoaded());
    std::vector<RaycastResult> all;
    ASSERT_TRUE(Physics::Instance().FindAllIntersections(Vector3(1, 5, 0.5f), Vector3(1, -1, 0.5f), all, true,
                                                         Physics::COLLISION_FILTER_STATIC));
    ASSERT_EQ(all.size(), 3u);
    for (const RaycastResult& hit : all)
        EXPECT_EQ(hit.mesh, mesh);

    RaycastResult first;
    ASSERT_TRUE(Physics::Instance().FindFirstIntersection(Vector3(1, 5, 0.5f), Vector3(1, -1, 0.5f), first,
                                                          Physics::COLLISION_FILTER_STATIC));
    // Starting from y = 5, the floor at 2 is met first although it was added last, so the answer
    // must come from distance and not from triangle order.
    EXPECT_NEAR(first.collisionPoint.y, 2.0f, 1e-4f);
    EXPECT_NEAR(first.collisionNormal.y, 1.0f, 1e-4f);
    EXPECT_EQ(first.mesh, mesh);
    EXPECT_EQ(first.object, mesh);
    // The top floor is the third pair of triangles.
    EXPECT_GE(first.triangleIndex, 4);
    EXPECT_LE(first.triangleIndex, 5);
}

// With the clear flag off, hits are added behind what the list already holds, and a miss leaves it
// alone. The index 77 marks an entry no query here could have produced.
TEST_F(PhysicsWorldTest, AllIntersectionsWithoutClearAppendOrLeaveTheList)
{
    AddMesh(Floors({0}));
    RaycastResult marker;
    marker.triangleIndex = 77;
    std::vector<RaycastResult> list{marker};
    // The floor ends at x = 5, so a ray at x = 20 passes it by.
    EXPECT_FALSE(Physics::Instance().FindAllIntersections(Vector3(20, 5, 0), Vector3(20, -5, 0), list, false,
                                                          Physics::COLLISION_FILTER_UNSPECIFIED));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].triangleIndex, 77);
    EXPECT_TRUE(Physics::Instance().FindAllIntersections(Vector3(2, 5, -1), Vector3(2, -5, -1), list, false,
                                                         Physics::COLLISION_FILTER_UNSPECIFIED));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].triangleIndex, 77);
    // The single-hit query keeps to the same rule: on a miss it returns false and does not write
    // to the caller's result, so earlier contents survive.
    RaycastResult untouched;
    untouched.triangleIndex = 5;
    EXPECT_FALSE(Physics::Instance().FindFirstIntersection(Vector3(20, 5, 0), Vector3(20, -5, 0), untouched,
                                                           Physics::COLLISION_FILTER_UNSPECIFIED));
    EXPECT_EQ(untouched.triangleIndex, 5);
}

// A box is hit where the ray's line enters it, even when that lies behind the start. The line
// enters at y = 1, which is -0.2 of the move to y = -5, and so sorts before the floor at y = -0.5,
// a fraction of 0.1.
TEST_F(PhysicsWorldTest, AStartInsideABoxReportsItBehindTheStartBeforeANearerTriangle)
{
    AddMesh(Floors({-0.5f}));
    CollisionObject* box = AddBox(Vector3::ZERO, Vector3(1, 1, 1));
    RaycastResult result;
    ASSERT_TRUE(Physics::Instance().FindFirstIntersection(Vector3::ZERO, Vector3(0, -5, 0), result,
                                                          Physics::COLLISION_FILTER_UNSPECIFIED));
    EXPECT_EQ(result.object, box);
    EXPECT_NEAR(result.collisionPoint.y, 1.0f, 1e-4f); // behind the start
    EXPECT_NEAR(result.collisionNormal.y, 1.0f, 1e-4f);
}

// The near faces lie at z = 19 and z = 9, both beyond the segment's end at 8.9. Overlapping bounds
// only make a box a candidate; the entry point decides, for the single query and the full one
// alike.
TEST_F(PhysicsWorldTest, ABoxEnteredPastTheEndIsNoHit)
{
    AddBox(Vector3(0, 0, 20), Vector3(1, 1, 1));
    AddBox(Vector3(0, 0, 12), Vector3(3, 3, 3)); // its bounds reach the segment, its face does not
    RaycastResult result;
    EXPECT_FALSE(Physics::Instance().FindFirstIntersection(Vector3::ZERO, Vector3(0, 0, 8.9f), result,
                                                           Physics::COLLISION_FILTER_UNSPECIFIED));
    std::vector<RaycastResult> all;
    EXPECT_FALSE(Physics::Instance().FindAllIntersections(Vector3::ZERO, Vector3(0, 0, 8.9f), all, true,
                                                          Physics::COLLISION_FILTER_UNSPECIFIED));
}

TEST_F(PhysicsWorldTest, OverlappingStaticsNeverMakeContacts)
{
    AddBox(Vector3::ZERO, Vector3(1, 1, 1));
    AddBox(Vector3(0.5f, 0, 0), Vector3(1, 1, 1));
    AddMesh(Floors({0}));
    Physics::Instance().PerformCollisionDetection();
    EXPECT_TRUE(Physics::Instance().GetContactList().empty());
    // A kinematic capsule in the same place does.
    CollisionObject* capsule = AddCapsule(Vector3(0, 0.2f, 0), 0.5f, 1.0f);
    // The contact list reflects the last detection run, so it has to run again after the capsule
    // is added.
    Physics::Instance().PerformCollisionDetection();
    std::vector<ContactPoint> mine;
    Physics::Instance().GetContacts(capsule, mine);
    EXPECT_FALSE(mine.empty());
    // The overlapping boxes and the floor must still be missing from the list as pairs of their
    // own, even though the capsule now touches them.
    for (const ContactPoint& c : Physics::Instance().GetContactList())
        EXPECT_TRUE(c.objectA == capsule || c.objectB == capsule);
}

// The farther box is added first, so the expected order can only come from sorting by distance.
// Fractions are of the whole cast: 2 out of 10 gives 0.2.
TEST_F(PhysicsWorldTest, ConvexCastListsHitsNearestFirst)
{
    AddBox(Vector3(0, 1, 6), Vector3(1, 1, 0.5f));
    AddBox(Vector3(0, 1, 3), Vector3(1, 1, 0.5f));
    CollisionObject* capsule = AddCapsule(Vector3(0, 1, 0), 0.5f, 1.0f);
    std::vector<ContactPoint> hits;
    Physics::Instance().ConvexCast(capsule, Vector3(0, 1, 0), Vector3(0, 1, 10), hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].distance, 2.0f, 0.01f); // the box face at 2.5 less the radius
    EXPECT_NEAR(hits[1].distance, 5.0f, 0.01f);
    EXPECT_NEAR(hits[0].fraction, 0.2f, 0.001f);
    EXPECT_EQ(hits[0].objectA, capsule);
    // Index -1 means the shape has no triangles, as for both the capsule and the box here.
    EXPECT_EQ(hits[0].triangleIndexA, -1);
    EXPECT_EQ(hits[0].triangleIndexB, -1);
    EXPECT_NEAR(hits[0].normalOnB.z, -1.0f, 0.01f);
}

// The capsule's lowest point is 0.9 - 0.5 - 0.5 = -0.1, below the floor at 0. An overlap at the
// start is still listed, with both values clamped to exactly zero instead of a negative depth.
TEST_F(PhysicsWorldTest, ACastStartingInsideListsDistanceAndFractionZero)
{
    StaticTriangleMesh* mesh = AddMesh(Floors({0}));
    // The lower sphere dips 0.1 into the floor.
    CollisionObject* capsule = AddCapsule(Vector3(0, 0.9f, 0), 0.5f, 1.0f);
    std::vector<ContactPoint> hits;
    Physics::Instance().ConvexCast(capsule, Vector3(0, 0.9f, 0), Vector3(0, -1, 0), hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].meshB, mesh);
    EXPECT_GE(hits[0].triangleIndexB, 0);
}

// Each row of the algorithm table, with the two shapes in both orders.
TEST_F(PhysicsWorldTest, EveryPairOfShapeTypesInBothOrders)
{
    // The placement makes each listed pair touch: the capsule reaches x = 0.5 into a box spanning
    // 0 to 1, the second box starts at 0.7, and both boxes stand on the floor at y = 0.
    CollisionObject* capsule = AddCapsule(Vector3(0, 0.9f, 0), 0.5f, 1.0f, 0.1f);
    CollisionObject* box = AddBox(Vector3(0.5f, 0.5f, 0.0f), Vector3(0.5f, 0.5f, 0.5f));
    CollisionObject* otherBox = AddBox(Vector3(1.2f, 0.5f, 0.0f), Vector3(0.5f, 0.5f, 0.5f));
    StaticTriangleMesh* floor = AddMesh(Floors({0.0f}));
    StaticTriangleMesh* otherFloor = AddMesh(Floors({0.0f}));
    struct Row
    {
        const CollisionObject* a;
        const CollisionObject* b;
        bool hit;
    };
    const Row rows[] = {
        {capsule, box, true},    {box, capsule, true},      // capsule-box
        {capsule, floor, true},  {floor, capsule, true},    // capsule-triangle through the mesh walk
        {box, otherBox, true},   {otherBox, box, true},     // convex-convex
        {box, floor, true},      {floor, box, true},        // convex-concave and swapped
        {floor, otherFloor, false},                          // no algorithm of substance
    };
    // The return value and the contact list must agree: a hit brings at least one contact, and no
    // hit leaves the list empty.
    for (const Row& row : rows)
    {
        std::vector<ContactPoint> contacts;
        EXPECT_EQ(Physics::Instance().Intersects(row.a, row.b, &contacts), row.hit)
            << "row " << (&row - rows);
        EXPECT_EQ(!contacts.empty(), row.hit);
        for (const ContactPoint& c : contacts)
        {
            // Contacts come back in the caller's order of arguments, whichever shape the pair test
            // treats as its first. Mixing the two up would also flip the normal.
            EXPECT_EQ(c.objectA, row.a);
            EXPECT_EQ(c.objectB, row.b);
            // The normal on B points towards A: A's point lies the distance along it.
            EXPECT_NEAR(c.normalOnB.DotProduct(c.positionOnA - c.positionOnB), c.distance, 2e-3f);
        }
    }
    // The capsule's contact against the mesh names the triangle under it.
    std::vector<ContactPoint> contacts;
    ASSERT_TRUE(Physics::Instance().Intersects(capsule, floor, &contacts));
    EXPECT_EQ(contacts[0].meshB, floor);
    EXPECT_GE(contacts[0].triangleIndexB, 0);
    EXPECT_NEAR(contacts[0].normalOnB.y, 1.0f, 1e-3f);
}

// Casts widen the capsule's margin and the breaking threshold for a while. Both are shared with
// later queries, so each must be back at its old value, 0.1 and 0.02, when the call returns.
TEST_F(PhysicsWorldTest, BreakingThresholdStartsAt002AndCastsRestoreItAndTheMargin)
{
    Physics& physics = Physics::Instance();
    EXPECT_FLOAT_EQ(physics.GetContactBreakingThreshold(), 0.02f);
    AddMesh(Floors({0}));
    CollisionObject* capsule = AddCapsule(Vector3(0, 2, 0), 0.5f, 1.0f, 0.1f);
    std::vector<ContactPoint> hits;
    std::vector<ContactPoint> contacts;
    // Feet 0.03 above the floor: within the widened margin, not within the capsule's own.
    // Off the floor's diagonal: over one triangle.
    capsule->SetPositionAndLinearCast(Vector3(2, 1.03f, -1), Vector3(2, 1.03f, 0), hits, &contacts, false, 0.05f);
    EXPECT_FLOAT_EQ(physics.GetContactBreakingThreshold(), 0.02f);
    EXPECT_FLOAT_EQ(capsule->GetShape()->GetMargin(), 0.1f);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0].distance, 0.03f, 1e-3f);
    // The cast keeps the feet 0.03 above the floor all the way, so the closest-point contact is
    // reported while the sweep itself hits nothing.
    EXPECT_TRUE(hits.empty()); // sliding along the floor touches nothing
    EXPECT_NEAR(capsule->GetPosition().y, 1.03f, 1e-6f);
    // Over the diagonal: a contact with each triangle.
    capsule->SetPositionAndLinearCast(Vector3(0, 1.03f, 0), Vector3(0, 1.03f, 0.5f), hits, &contacts, false, 0.05f);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_NE(contacts[0].triangleIndexB, contacts[1].triangleIndexB);

    // A reach of 0.01 is less than the gap of 0.03. The list still holds the two contacts from the
    // cast, so finding it empty also shows that the query replaces its contents.
    capsule->GetClosestPoints(0.01f, contacts);
    EXPECT_TRUE(contacts.empty());
}

// A refused object is reported as one error and leaves the world's list unchanged. Objects without
// a shape and objects beyond MAX_OBJECTS are turned away the same way.
TEST_F(PhysicsWorldTest, TheWorldRefusesObjectsBeyondItsHandlesAndWithoutShape)
{
    ScopedReportCapture reports;
    CollisionObject bare(nullptr, false, true);
    Physics::Instance().AddCollisionObject(&bare, false);
    EXPECT_TRUE(Physics::Instance().GetCollisionObjects().empty());
    // Boxes 0.2 wide stand one unit apart in rows of 16, so none overlap.
    for (int i = 0; i < Physics::MAX_OBJECTS; ++i)
        AddBox(Vector3(float(i % 16), 0, float(i / 16)), Vector3(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(Physics::Instance().GetCollisionObjects().size(), size_t(Physics::MAX_OBJECTS));
    // Still the one error from the object without a shape: filling the world up to its limit is
    // accepted silently.
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
    AddBox(Vector3(0, 5, 0), Vector3(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(Physics::Instance().GetCollisionObjects().size(), size_t(Physics::MAX_OBJECTS));
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
}

// Leaving a level drops the mesh from the mesh lookup but not from the world. It can still be
// found as a plain collision object and has to be removed separately.
TEST_F(PhysicsWorldTest, RemovalAndLevelExit)
{
    CollisionObject stranger(nullptr, true, false);
    Physics::Instance().RemoveCollisionObject(&stranger); // never added: nothing happens
    StaticTriangleMesh* mesh = AddMesh(Floors({0}));
    EXPECT_TRUE(Physics::Instance().HasStaticTriangleMesh(mesh));
    Physics::Instance().OnLevelExit();
    EXPECT_EQ(Physics::Instance().FindStaticTriangleMesh(mesh->GetBulletObject()), nullptr);
    // The lookup needs a second argument for a mesh; this test checks only the returned object.
    StaticTriangleMesh* ignored = nullptr;
    EXPECT_EQ(Physics::Instance().FindCollisionObject(mesh->GetBulletObject(), ignored), mesh);
    Physics::Instance().RemoveStaticTriangleMesh(mesh);
    EXPECT_TRUE(Physics::Instance().GetCollisionObjects().empty());
}

// The engine's rotation, Bullet's own pair test and the world's ray agree on
// where a turned box lies.
TEST_F(PhysicsWorldTest, ATurnedBoxIsWhereItsRotationPutsIt)
{
    // A turn about y keeps the box upright and moves its long side, so a rotation applied the
    // wrong way round would put the face somewhere else.
    const Quaternion rotation(Vector3(0, 1, 0), 0.5f);
    const Vector3 right = rotation.BuildMatrix().GetRightVector();
    CollisionObject* box = AddBox(Vector3::ZERO, Vector3(1, 1, 0.2f));
    box->SetRotation(rotation);
    RaycastResult hit;
    // The ray runs inwards along the turned right axis. The half extent along it is 1, so the hit
    // point is the unit vector itself and the normal equals it.
    ASSERT_TRUE(Physics::Instance().FindFirstIntersection(right * 3.0f, Vector3::ZERO, hit,
                                                          Physics::COLLISION_FILTER_UNSPECIFIED));
    EXPECT_NEAR((hit.collisionPoint - right).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR(hit.collisionNormal.DotProduct(right), 1.0f, 1e-4f);
    // A small box on the face's far side and on its near side, by Bullet's own convex test.
    CollisionObject* probe = AddBox(right * 1.1f, Vector3(0.04f, 0.04f, 0.04f));
    // The probe reaches at most 0.04 times the square root of 2, about 0.057, towards the face at
    // 1, which leaves a gap of more than 0.04. At 0.98 its centre is inside the box.
    EXPECT_FALSE(Physics::Instance().Intersects(probe, box, nullptr));
    probe->SetPosition(right * 0.98f);
    EXPECT_TRUE(Physics::Instance().Intersects(probe, box, nullptr));
}

// Rays take their candidates from a tree of the objects' boxes: every answer
// must be the one visiting every object in the world's order gives, with
// boxes moved, turned, widened and removed between rays, coinciding boxes
// (ties go to the first in the world) and starts inside boxes.
TEST_F(PhysicsWorldTest, RaysFromTheBoxTreeAnswerAsVisitingEveryObject)
{
    AddMesh(Floors({0, 3}));
    // A fixed seed gives the same sequence of numbers on each run, so a failing ray can be looked
    // up again by its index. Unsigned arithmetic wraps, as the generator needs.
    uint32_t seed = 7;
    const auto next = [&seed](float low, float high)
    {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 30 give 0 to 32767, which the division maps onto low to high, both ends
        // included.
        return low + (high - low) * static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    const auto place = [&]() { return Vector3(next(-6, 6), next(-1, 5), next(-6, 6)); };
    std::vector<CollisionObject*> boxes;
    // Six of the 60 rounds add a twin, making 66 boxes. A twin shares its partner's centre and
    // category, so a mask sees both or neither, and a ray through them can tie.
    for (int i = 0; i < 60; ++i)
    {
        const int category = i % 3 == 0 ? Physics::COLLISION_FILTER_STATIC_PROP : Physics::COLLISION_FILTER_STATIC;
        boxes.push_back(AddBox(place(), Vector3(next(0.1f, 1), next(0.1f, 1), next(0.1f, 1)), category));
        if (i % 10 == 0) // a twin in the same place
            boxes.push_back(AddBox(boxes.back()->GetPosition(), Vector3(0.5f, 0.5f, 0.5f), category));
    }
    Physics& physics = Physics::Instance();
    struct Answer
    {
        bool hit = false;
        RaycastResult first;
        bool anyAll = false;
        std::vector<RaycastResult> all;
    };
    const auto ask = [&](const Vector3& from, const Vector3& to, Physics::CollisionFilterMask mask)
    {
        Answer a;
        a.hit = physics.FindFirstIntersection(from, to, a.first, mask);
        a.anyAll = physics.FindAllIntersections(from, to, a.all, true, mask);
        return a;
    };
    // The vectors are compared bit for bit, without a tolerance: the tree may only choose
    // candidates, and must not change the arithmetic of a hit.
    const auto same = [](const RaycastResult& a, const RaycastResult& b)
    {
        return a.object == b.object && a.mesh == b.mesh && a.triangleIndex == b.triangleIndex &&
               std::memcmp(&a.collisionPoint, &b.collisionPoint, sizeof(Vector3)) == 0 &&
               std::memcmp(&a.collisionNormal, &b.collisionNormal, sizeof(Vector3)) == 0;
    };
    int hits = 0;
    for (int ray = 0; ray < 400; ++ray)
    {
        // Change the world between rays.
        CollisionObject* box = boxes[static_cast<size_t>(ray * 7) % boxes.size()];
        // Each change alters a box's bounds, which the tree must pick up before the next ray.
        // Remainders 3 and 4 change nothing, so rays also meet a tree that needs no update.
        switch (ray % 5)
        {
        case 0: box->SetPosition(place()); break;
        case 1:
        {
            // With y fixed at 1 the axis can't have zero length, so normalizing it is well
            // defined.
            Vector3 axis(next(-1, 1), 1, next(-1, 1));
            axis.Normalize();
            box->SetRotation(Quaternion(axis, next(0, 3)));
            break;
        }
        case 2: box->GetShape()->SetMargin(next(0.0f, 0.3f)); break;
        default: break;
        }
        if (ray == 200) // removal reorders the world's objects
        {
            // Removed boxes stay in the vector, and later rounds go on moving them and starting
            // rays from them. They must therefore outlive their removal, and changing them must
            // not bring them back into the answers.
            for (size_t i = 5; i < boxes.size(); i += 9)
                physics.RemoveCollisionObject(boxes[i]);
        }
        // Every fourth ray starts at a box's centre to cover starts inside. Ends are stretched by
        // 1.5, so many rays leave the region where boxes are placed.
        const Vector3 from = ray % 4 == 0 ? boxes[static_cast<size_t>(ray) % boxes.size()]->GetPosition() : place();
        const Vector3 to = place() * 1.5f;
        // Even rays use STATIC and so pass over the prop boxes, a third of the rounds above; odd
        // rays see both categories.
        const Physics::CollisionFilterMask mask =
            ray % 2 == 0 ? Physics::COLLISION_FILTER_STATIC : Physics::COLLISION_FILTER_UNSPECIFIED;
        const Answer tree = ask(from, to, mask);
        physics.SetRayBoundsTree(false);
        const Answer every = ask(from, to, mask);
        // Turned back on before the checks, because a failing ASSERT returns from the test at once
        // and would leave the tree off.
        physics.SetRayBoundsTree(true);
        ASSERT_EQ(tree.hit, every.hit) << "ray " << ray;
        if (tree.hit)
        {
            ++hits;
            EXPECT_TRUE(same(tree.first, every.first)) << "ray " << ray;
        }
        ASSERT_EQ(tree.anyAll, every.anyAll) << "ray " << ray;
        // Equal sizes are required before the loop, which indexes both lists together. Comparing
        // entry by entry also demands the same order of hits.
        ASSERT_EQ(tree.all.size(), every.all.size()) << "ray " << ray;
        for (size_t i = 0; i < tree.all.size(); ++i)
            EXPECT_TRUE(same(tree.all[i], every.all[i])) << "ray " << ray << ", hit " << i;
    }
    // Two misses also count as agreement, so without this lower limit the test could pass with
    // rays that hardly meet anything.
    EXPECT_GT(hits, 200); // the rays meet something most of the time
}
