/*
 * Drives the element container through its update, drawing and event passes and checks order,
 * culling and changes made in the middle of a pass. Elements join the container when they are
 * constructed and leave it when they are destroyed, so the unique_ptrs in a test decide what it
 * holds. They all write to the fixture's one log, which therefore shows the order across elements.
 * The order of the array is settled after additions and removals, while the distances of
 * transparent elements are taken anew for each transparent pass.
 */
#include "Library/Main/GameElementContainer.h"

#include "Game/World/Level.h"
#include "Game/World/StartPosition.h"
#include "Game/World/World.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "tests/Library/GameElements/RecordingElement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ElementTest::RecordingElement;
using Strings = std::vector<std::string>;

namespace
{

// The level's camera frustum is the default one: the cube -1..1. Elements at
// the origin with a small sphere are inside it.
class ContainerTest : public ::testing::Test
{
protected:
    // Without an active level the passes neither update nor draw, so the tests need one from the
    // start.
    void SetUp() override { World::Instance().activeLevel = &level; }
    // The container, world and camera manager outlive each test. The world must drop its pointer
    // before the level is destroyed, and cameras a test registered must not carry over to the next
    // one.
    void TearDown() override
    {
        World::Instance().activeLevel = nullptr;
        CameraManager::Instance().Reset();
    }

    // Places a small sphere at the origin, so the element passes the frustum test unless the test
    // moves it. The returned pointer is the only owner: dropping it takes the element out of the
    // container.
    std::unique_ptr<RecordingElement> Make(const char* name, int priority = 15, bool transparent = false)
    {
        auto element = std::make_unique<RecordingElement>(name, &log, priority);
        element->SetBoundingSphere(Sphere(Vector3::ZERO, 0.1f));
        if (transparent)
            element->SetStatus(GameElement::STATUS_TRANSPARENT, true);
        return element;
    }

    // Only the entries of one kind ("Render", "Update", "Event 1", ...).
    Strings Only(const std::string& what) const
    {
        Strings result;
        for (const std::string& entry : log)
            if (entry.size() > what.size() &&
                entry.compare(entry.size() - what.size(), what.size(), what) == 0)
                result.push_back(entry.substr(0, entry.size() - what.size() - 1));
        return result;
    }

    Level level;
    Strings log;
    GameElementContainer& container = GameElementContainer::Instance();
};

TEST_F(ContainerTest, OpaqueElementsDrawBeforeTransparentOnesLowerPriorityFirst)
{
    auto glass = Make("Glass", 5, true);
    auto wall = Make("Wall", 20);
    auto floor = Make("Floor", 3);
    container.RenderOpaque();
    container.RenderTransparent();
    // Glass has a lower priority number than Wall (5 against 20) and still comes last:
    // transparency is weighed before priority.
    EXPECT_EQ(Only("Render"), (Strings{"Floor", "Wall", "Glass"}));
    // The transparent items follow the opaque ones in the array.
    const unsigned opaque = container.GetNumOpaque();
    for (unsigned i = 0; i < container.GetGameElementsCount(); ++i)
        EXPECT_EQ(container.GetGameElement(i)->HasStatus(GameElement::STATUS_TRANSPARENT), i >= opaque) << i;
}

TEST_F(ContainerTest, TransparentElementsOfOnePriorityDrawFarToNearAndLowerPrioritiesFirst)
{
    Camera camera;
    camera.position = Vector3(0, 0, 0);
    CameraManager::Instance().AddCamera(&camera, String("Camera"));
    CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f);
    auto nearer = Make("Near15", 15, true);
    auto farther = Make("Far15", 15, true);
    auto first = Make("Close10", 10, true);
    nearer->SetPosition(Vector3(0, 0, 4));
    farther->SetPosition(Vector3(0, 9, 0));
    first->SetPosition(Vector3(0.5f, 0, 0));
    for (RecordingElement* e : {nearer.get(), farther.get(), first.get()})
        e->ClearStatus(GameElement::STATUS_RENDER_FRUSTUM_TEST, true); // drawn wherever they are

    container.RenderTransparent();
    // The distances from the camera are 0.5, 9 and 4. Close10 is the nearest but goes first
    // because priority 10 precedes 15; distance only orders the two of equal priority.
    EXPECT_EQ(Only("Render"), (Strings{"Close10", "Far15", "Near15"}));
    EXPECT_EQ(GameElementContainer::sortRefPos.x, 0.0f);
}

TEST_F(ContainerTest, EachFrameAnElementIsUpdatedThenGetsTheTwoFrameEvents)
{
    auto a = Make("A");
    auto b = Make("B");
    container.Update(0.25f);
    // Each element finishes its update and both events before the next one starts; the pass does
    // not run all updates first and the events afterwards.
    EXPECT_EQ(log, (Strings{"A Update", "A Event 1", "A Event 2", "B Update", "B Event 1", "B Event 2"}));
    ASSERT_EQ(a->events.size(), 2u);
    EXPECT_EQ(a->events[0].type, GameEvent::TYPE_UPDATE);
    EXPECT_EQ(a->events[1].type, GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS);
    EXPECT_EQ(a->events[0].parameter.GetType(), ScriptParameter::TYPE_NOTUSED);
}

TEST_F(ContainerTest, ASphereOffTheElementsOriginTurnsWithTheElementForTheFrustumTest)
{
    // Placed at x = 3, its sphere 3 to the left: at the origin, inside.
    auto turned = Make("Turned");
    auto straight = Make("Straight");
    for (RecordingElement* e : {turned.get(), straight.get()})
    {
        e->SetPosition(Vector3(3, 0, 0));
        e->SetBoundingSphere(Sphere(Vector3(-3, 0, 0), 0.1f));
    }
    // Half a turn about Y puts the sphere 3 to the right instead: x = 6, outside.
    turned->SetRotation(Quaternion(Vector3::Y_AXIS, 3.14159265f));
    container.RenderOpaque();
    EXPECT_EQ(Only("Render"), (Strings{"Straight"}));
}

// One row of the status table: the flags to set, the flags to clear, and whether the element
// should then be updated and drawn. The test sets first and clears second, so a flag in both would
// end up cleared.
struct SkipCase
{
    const char* name;
    unsigned set;
    unsigned clear;
    bool updated;
    bool drawn;
};

class ContainerSkips : public ContainerTest, public ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(ContainerSkips, StatusDecidesWhatIsUpdatedAndDrawn)
{
    const SkipCase& c = GetParam();
    auto element = Make("Subject");
    element->SetStatus(c.set, true);
    element->ClearStatus(c.clear, true);
    // The frustum flag has an effect only on an element outside, so just that case is moved; the
    // others stay at the origin, where culling cannot explain a missing entry.
    if (c.set & GameElement::STATUS_UPDATE_FRUSTUM_TEST)
        element->SetPosition(Vector3(5, 0, 0)); // outside the frustum
    container.Update(0.1f);
    container.RenderOpaque();
    EXPECT_EQ(!Only("Update").empty(), c.updated);
    // The two frame events go with the update: an element that is not updated gets neither of
    // them.
    EXPECT_EQ(!Only("Event 1").empty(), c.updated);
    EXPECT_EQ(!Only("Event 2").empty(), c.updated);
    EXPECT_EQ(!Only("Render").empty(), c.drawn);
}

// The last argument names each instance after its row, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContainerSkips,
    ::testing::Values(SkipCase{"Plain", 0, 0, true, true},
                      SkipCase{"Disabled", 0, GameElement::STATUS_ENABLED, false, false},
                      SkipCase{"SkipMarked", GameElement::STATUS_SKIP_CONTAINER, 0, false, false},
                      SkipCase{"HiddenButEnabled", 0, GameElement::STATUS_VISIBLE, true, false},
                      SkipCase{"CulledByUpdate", GameElement::STATUS_UPDATE_FRUSTUM_TEST, 0, false, false}),
    [](const ::testing::TestParamInfo<SkipCase>& p) { return std::string(p.param.name); });

TEST_F(ContainerTest, AnElementOutsideOnlyForDrawingIsUpdatedButNotDrawn)
{
    auto element = Make("Outside");
    element->SetPosition(Vector3(5, 0, 0));
    container.Update(0.1f);
    // The element lies outside, but without STATUS_UPDATE_FRUSTUM_TEST the update does not test
    // it. The mark appears only once the draw pass has tested it.
    EXPECT_FALSE(element->HasStatus(GameElement::STATUS_CULLED));
    container.RenderOpaque();
    EXPECT_EQ(Only("Update"), (Strings{"Outside"}));
    EXPECT_TRUE(Only("Render").empty());
    EXPECT_TRUE(element->HasStatus(GameElement::STATUS_CULLED));
    EXPECT_TRUE(element->HasStartStatus(GameElement::STATUS_CULLED));
    // The next update clears the mark in both words; back inside it is drawn.
    element->SetPosition(Vector3::ZERO);
    container.Update(0.1f);
    EXPECT_FALSE(element->HasStatus(GameElement::STATUS_CULLED));
    EXPECT_FALSE(element->HasStartStatus(GameElement::STATUS_CULLED));
    container.RenderOpaque();
    EXPECT_EQ(Only("Render"), (Strings{"Outside"}));
}

TEST_F(ContainerTest, UpdateCullingMarksBothWordsAndTheDrawPassDoesNotTestAgain)
{
    auto element = Make("Tested");
    element->SetStatus(GameElement::STATUS_UPDATE_FRUSTUM_TEST, true);
    element->SetPosition(Vector3(5, 0, 0));
    container.Update(0.1f);
    EXPECT_TRUE(element->HasStatus(GameElement::STATUS_CULLED));
    EXPECT_TRUE(element->HasStartStatus(GameElement::STATUS_CULLED));
    // Inside again before drawing: the mark of this frame's update still holds.
    element->SetPosition(Vector3::ZERO);
    container.RenderOpaque();
    // A draw pass that tested again would find the element at the origin and draw it. It relies on
    // the mark instead, which stays until the next update.
    EXPECT_TRUE(Only("Render").empty());
    EXPECT_TRUE(element->HasStatus(GameElement::STATUS_CULLED));
    container.Update(0.1f);
    EXPECT_FALSE(element->HasStatus(GameElement::STATUS_CULLED));
    EXPECT_FALSE(element->HasStartStatus(GameElement::STATUS_CULLED));
}

TEST_F(ContainerTest, WithoutAnActiveLevelNothingIsUpdatedOrDrawnButTheOrderIsKept)
{
    World::Instance().activeLevel = nullptr;
    auto glass = Make("Glass", 15, true);
    auto wall = Make("Wall");
    container.Update(0.1f);
    container.RenderOpaque();
    container.RenderTransparent();
    EXPECT_TRUE(log.empty());
    // The transparent element stands at the first index after the opaque ones although it was made
    // before the wall, so the sorting took place even though nothing was drawn.
    EXPECT_EQ(container.GetGameElement(container.GetNumOpaque()), glass.get());
}

TEST_F(ContainerTest, AllTransparentMeansNoOpaqueItems)
{
    // Every element of this test is transparent; the level itself and its
    // start position are in the container too, so they become transparent
    // for the check.
    level.SetStatus(GameElement::STATUS_TRANSPARENT, true);
    level.startPosition->SetStatus(GameElement::STATUS_TRANSPARENT, true);
    // This addition follows the two status changes, so the next pass sorts with them: a changed
    // status counts from the next addition or removal.
    auto glass = Make("Glass", 15, true);
    container.RenderOpaque();
    EXPECT_EQ(container.GetNumOpaque(), 0u);
    EXPECT_TRUE(Only("Render").empty());
    container.RenderTransparent();
    EXPECT_EQ(Only("Render"), (Strings{"Glass"}));
}

TEST_F(ContainerTest, FindTakesTheFirstInRenderOrderAndComparesExactly)
{
    auto later = Make("Twin", 20);
    auto earlier = Make("Twin", 1);
    // Brings the new elements into render order before the search. The second one made has
    // priority 1 against 20 and must therefore be found first.
    container.Cleanup();
    EXPECT_EQ(container.Find("Twin"), earlier.get());
    EXPECT_EQ(container.Find("twin"), nullptr);
    EXPECT_EQ(container.Find(nullptr), nullptr);
}

TEST_F(ContainerTest, DeletingTwiceRemovesOnceAndUnknownElementsAreIgnored)
{
    // The level and its start position are in the container as well, so the test compares with
    // this count and not with zero.
    const unsigned before = container.GetGameElementsCount();
    auto element = Make("Twice");
    // Takes the element out of the container without destroying it; the unique_ptr still does that
    // at the end of the test.
    container.Delete(element.get());
    container.Delete(element.get());
    container.Delete(nullptr);
    EXPECT_EQ(container.GetGameElementsCount(), before);
}

TEST_F(ContainerTest, AnElementAddedDuringTheUpdateIsUpdatedInTheSamePass)
{
    std::unique_ptr<RecordingElement> spawned;
    auto spawner = Make("Spawner");
    // Creates an element while the container is walking its array. The pass must therefore cope
    // with an array that grows under it and go on to the new end.
    spawner->onUpdate = [&]
    {
        if (!spawned)
            spawned = Make("Spawned");
    };
    container.Update(0.1f);
    EXPECT_EQ(Only("Update"), (Strings{"Spawner", "Spawned"}));
}

TEST_F(ContainerTest, EventsToAllReachEveryElementWhateverItsStatus)
{
    auto off = Make("Off");
    off->SetStatus(GameElement::STATUS_SKIP_CONTAINER, true);
    off->ClearStatus(GameElement::STATUS_ENABLED, true);
    container.SendEventToAllGameElements(GameEvent(GameEvent::TYPE_FINISHED_LOADING));
    // Exactly one event: the element is disabled and marked to be skipped, which keeps it out of
    // updates but not out of an event to all.
    ASSERT_EQ(off->events.size(), 1u);
    EXPECT_EQ(off->events[0].type, GameEvent::TYPE_FINISHED_LOADING);
}

// ---- Deletion during a pass -------------------------------------------------------------------

TEST_F(ContainerTest, AnElementDeletingItselfInItsUpdateGetsNoEventsAndItsFollowerIsNotSkipped)
{
    auto first = Make("First");
    auto doomed = Make("Doomed");
    auto follower = Make("Follower");
    // Settles the additions first, so the count taken below differs afterwards only by the
    // deletion.
    container.Cleanup();
    // Destroys the element while its own update is still running; after the callback returns, the
    // pass must not touch it again.
    doomed->onUpdate = [&] { doomed.reset(); };
    const unsigned before = container.GetGameElementsCount();

    container.Update(0.1f);

    // Doomed is listed because its update was logged before it deleted itself; the two event lists
    // below show that nothing reached it afterwards.
    EXPECT_EQ(Only("Update"), (Strings{"First", "Doomed", "Follower"}));
    EXPECT_EQ(Only("Event 1"), (Strings{"First", "Follower"}));
    EXPECT_EQ(Only("Event 2"), (Strings{"First", "Follower"}));
    // The hole is closed after the pass.
    EXPECT_EQ(container.GetGameElementsCount(), before - 1);
    for (unsigned i = 0; i < container.GetGameElementsCount(); ++i)
        EXPECT_NE(container.GetGameElement(i), nullptr);
}

TEST_F(ContainerTest, AnElementDeletedByItsEventIsNotCalledAgain)
{
    auto doomed = Make("Doomed");
    doomed->onEvent = [&](const GameEvent& event)
    {
        if (event.type == GameEvent::TYPE_UPDATE)
            doomed.reset();
    };
    container.Update(0.1f);
    // The first event arrives and deletes the element, so the second one must not be sent.
    EXPECT_EQ(log, (Strings{"Doomed Update", "Doomed Event 1"}));
}

TEST_F(ContainerTest, AnElementDeletedByAnotherDuringThePassIsNotUpdated)
{
    auto killer = Make("Killer", 1);
    auto victim = Make("Victim", 2);
    // Killer has the lower priority number and is updated first, so the victim is still waiting
    // its turn when it goes.
    killer->onUpdate = [&] { victim.reset(); };
    container.Update(0.1f);
    EXPECT_EQ(Only("Update"), (Strings{"Killer"}));
}

TEST_F(ContainerTest, DeletionDuringTheEventsToAllSkipsTheDeletedElement)
{
    auto killer = Make("Killer", 1);
    auto victim = Make("Victim", 2);
    container.Cleanup();
    killer->onEvent = [&](const GameEvent&) { victim.reset(); };
    container.SendEventToAllGameElements(GameEvent(GameEvent::TYPE_FINISHED_LOADING));
    // The log writes an event's type as its number; 17 is the one sent here. The victim comes
    // later in the order and must not receive it.
    EXPECT_EQ(Only("Event 17"), (Strings{"Killer"}));
}

TEST_F(ContainerTest, DeletionDuringDrawingLeavesAHoleThatIsSkipped)
{
    class Destroyer : public RecordingElement
    {
    public:
        using RecordingElement::RecordingElement;
        void Render() override
        {
            // Draws first and destroys second, so the element's own entry is in the log before the
            // victim goes.
            RecordingElement::Render();
            victim->reset();
        }
        // Points to the test's unique_ptr rather than to the element, so the reset also empties
        // the test's own pointer. It must be set before the first draw.
        std::unique_ptr<RecordingElement>* victim = nullptr;
    };
    auto victim = Make("Victim", 9);
    // Its type differs from what Make builds, so it needs its own sphere to pass the frustum test.
    // Priority 1 puts it before the victim's 9.
    Destroyer destroyer("Destroyer", &log, 1);
    destroyer.SetBoundingSphere(Sphere(Vector3::ZERO, 0.1f));
    destroyer.victim = &victim;
    container.RenderOpaque();
    EXPECT_EQ(Only("Render"), (Strings{"Destroyer"}));
}

// ---- No dangling references -------------------------------------------------------------------

TEST_F(ContainerTest, DeletingAnElementClearsItFromResolvedElementPointers)
{
    auto a = Make("PointedA");
    auto b = Make("PointedB");
    GameElementPointer pointer;
    pointer = String("PointedA");
    pointer.ResolveGameElements();
    ASSERT_EQ(pointer.GetCount(), 1);
    // The copy has to listen for deletions on its own account, or its pointer would dangle once
    // the element is gone.
    GameElementPointer copy(pointer);
    EXPECT_TRUE(pointer.IsListening());
    EXPECT_TRUE(copy.IsListening());

    a.reset();
    EXPECT_EQ(pointer.GetGameElement(0), nullptr);
    EXPECT_EQ(copy.GetGameElement(0), nullptr);
    // With its only element gone, the pointer has nothing left to listen for.
    EXPECT_FALSE(pointer.IsListening());
    b.reset(); // nobody listens for B: nothing to do
}

TEST_F(ContainerTest, TransparentDistancesAreTakenFromTheCameraToTheUnturnedSphereCentre)
{
    Camera camera;
    camera.position = Vector3(10, 0, 0);
    CameraManager::Instance().AddCamera(&camera, String("Camera"));
    CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f);
    // Offset: at the origin, its sphere at x = 9, 1 from the camera; turned
    // half about Y, which the distance ignores. Placed: at x = 6, 4 from it.
    auto offset = Make("Offset", 15, true);
    auto placed = Make("Placed", 15, true);
    offset->SetBoundingSphere(Sphere(Vector3(9, 0, 0), 0.1f));
    offset->SetRotation(Quaternion(Vector3::Y_AXIS, 3.14159265f));
    placed->SetPosition(Vector3(6, 0, 0));
    for (RecordingElement* e : {offset.get(), placed.get()})
        e->ClearStatus(GameElement::STATUS_RENDER_FRUSTUM_TEST, true);

    container.RenderTransparent();
    // Placed is 4 away and Offset 1, so Placed goes first. If the half turn counted, Offset's
    // sphere would be at x = -9, 19 away, and the order would be reversed.
    EXPECT_EQ(Only("Render"), (Strings{"Placed", "Offset"}));
    EXPECT_TRUE(GameElementContainer::sortRefPos.Equals(Vector3(10, 0, 0), 0.0f));

    // Moved to the other side, the offset one is the farther (19 against 4).
    camera.position = Vector3(-10, 0, 0);
    placed->SetPosition(Vector3(-6, 0, 0));
    log.clear();
    // Nothing was added or removed since the last pass, so the new order shows that the distances
    // are measured again each time.
    container.RenderTransparent();
    EXPECT_EQ(Only("Render"), (Strings{"Offset", "Placed"}));
    EXPECT_TRUE(GameElementContainer::sortRefPos.Equals(Vector3(-10, 0, 0), 0.0f));
}

TEST_F(ContainerTest, APriorityChangedLaterCountsFromTheNextAdditionOrRemoval)
{
    auto first = Make("First", 1);
    auto second = Make("Second", 2);
    container.RenderOpaque();
    // First now has priority 3 against Second's 2 and becomes transparent as well, but neither
    // change alone makes the container sort again.
    first->priority = 3;
    first->SetStatus(GameElement::STATUS_TRANSPARENT, true);
    log.clear();
    container.Update(0.1f);
    container.RenderOpaque();
    EXPECT_EQ(Only("Update"), (Strings{"First", "Second"}));
    EXPECT_EQ(Only("Render"), (Strings{"First", "Second"})); // still counted as opaque
    // An addition makes both changes count: Second (2) and Third (4) are opaque and go in order,
    // while First now belongs to the transparent pass.
    auto third = Make("Third", 4);
    log.clear();
    container.RenderOpaque();
    container.RenderTransparent();
    EXPECT_EQ(Only("Render"), (Strings{"Second", "Third", "First"}));
}

} // namespace
