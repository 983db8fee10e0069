// Model elements: streaming by level, sector and distance (with the deferred
// unload on the loader thread and its race with destruction), load failures,
// priorities, the fade-in, the scale, the collision's membership and the
// level keys.
#include "Game/GameElements/ModelElement.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/World/Sector.h"
#include "Game/World/SectorGeometry.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/File/FileSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "Library/Streaming/RequestScheduler.h"
#include "Library/Streaming/ResourceManager.h"
#include "tests/Game/GameElements/StreamedProps.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// These two must stay in step: the element asks for the .gmdl name, and the test disc holds the
// data for it under the lower-case .gimg path. A test that needs another statue either puts new
// data at this path or builds a second pair of names in the same way.
constexpr const char* STATUE_MODEL = "<CP>/Level001/Statue.gmdl";
constexpr const char* STATUE_FILE = "data/wii/level001/statue.gimg";

// One Serialize call serves both directions, and the serializer's second argument picks which:
// true here to write, false in ReadProp to read. The text returned can be edited and given back to
// ReadProp under the same name.
std::string WriteProp(ModelElement& element, const char* name)
{
    SerializationTest::StringFile file;
    AsciiSerializer writer(&file, true);
    element.Serialize(&writer, name);
    return file.text;
}

void ReadProp(ModelElement& element, const std::string& text, const char* name)
{
    SerializationTest::StringFile input(text);
    AsciiSerializer reader(&input, false);
    element.Serialize(&reader, name);
}

// Keeps a running level with the statue on disc and owns the props that Prop makes. Tests that
// need the loader open a ResourceManagerScope of their own and then drive it through Settle, since
// a load's data arrives only as the test's thread keeps updating the resource manager.
class ModelElementStreamingTest : public WorldTest::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
        PutOnDisc(STATUE_FILE, StreamedProps::Statue());
    }
    void TearDown() override
    {
        // The vector is a member, so without this the props would live until the fixture object
        // itself is destroyed, which is after the base class has torn the level down.
        props.clear();
        LevelFixture::TearDown();
    }

    // The loading type and the model name are set before Create so that it already sees both. What
    // a test changes afterwards, such as the priority or the sector name, has to be set before the
    // load it is meant to affect.
    ModelElement& Prop(int loadingType, const char* model = STATUE_MODEL)
    {
        // Each prop sits behind a pointer, so the references handed out earlier stay valid when
        // the vector grows.
        props.push_back(std::make_unique<ModelElement>());
        ModelElement& prop = *props.back();
        // The prop is already in the vector here, so the names count from one: the first is
        // "Prop1", which the account test expects word for word.
        prop.SetName(("Prop" + std::to_string(props.size())).c_str());
        prop.loadingType = loadingType;
        prop.modelName = model;
        prop.Create();
        return prop;
    }
    // Pumps the loader until the condition holds.
    static bool Settle(const std::function<bool()>& condition)
    {
        // The manager is updated before each check, so the condition sees what that update
        // delivered. The condition can run many times; several tests rely on this and update their
        // props inside it.
        return StreamingTest::WaitUntil(
            [&]
            {
                ResourceManager::Instance().Update();
                return condition();
            });
    }

    // An empty queue alone does not mean the work is done, because a task already taken from it
    // may still be running. Both have to be false before a test may judge what the loader left
    // behind.
    static bool LoaderIdle()
    {
        RequestScheduler* scheduler = ResourceManager::Instance().GetScheduler();
        return Settle([&] { return !scheduler->IsTaskQueued() && !scheduler->IsTaskExecuting(); });
    }

    std::vector<std::unique_ptr<ModelElement>> props;
};

TEST_F(ModelElementStreamingTest, WithoutAModelNameThereIsNoGeometryItIsReadyAndDrawsNothing)
{
    ModelElement& bare = Prop(ModelElement::LOADING_WITH_LEVEL, "");
    EXPECT_EQ(bare.GetGeometry(), nullptr);
    EXPECT_TRUE(bare.IsReady());
    // The level hook loads the props that belong to the level's start. This one has nothing to
    // load, so it stays unloaded, and the readiness check below must not wait for it.
    ModelElement::OnLevelLoaded();
    EXPECT_FALSE(bare.isLoaded);
    EXPECT_TRUE(ModelElement::AreLevelStartElementsReady());
    bare.Render();
    EXPECT_NE(bare.GetCollisionObject(), nullptr) << "it may still block";
}

TEST_F(ModelElementStreamingTest, ByDistanceItLoadsOnTheRadiusAndUnloadsOneStepOutOnTheLoaderThread)
{
    StreamingTest::ResourceManagerScope resources;
    ModelElement& prop = Prop(ModelElement::LOADING_BY_DISTANCE);
    prop.SetPosition(Vector3(0, 0, 0));
    ASSERT_FLOAT_EQ(prop.loadingRadius, 20.0f);
    // The distance runs to the centre of the bounding sphere, not to the element's position, so
    // the test places the indicator from that centre to hit the radius exactly.
    const Vector3 centre = prop.GetBoundingSphere().position;
    level->sectorIndicator = centre + Vector3(20.0f, 0, 0);
    // No time passes in this update, so the loading decision rests on the indicator's place alone.
    prop.Update(0.0f);
    EXPECT_TRUE(prop.isLoaded) << "exactly on the radius";
    EXPECT_EQ(prop.GetLoadCount(), 1u);
    // The model has to be complete before the indicator leaves, so that the unload below has a
    // delivered model to drop and does not merely cancel a load.
    ASSERT_TRUE(Settle([&] { return prop.IsReady(); }));

    // 20 is still inside and 20.001 is outside: the limit itself counts as near.
    level->sectorIndicator = centre + Vector3(20.001f, 0, 0);
    prop.Update(0.0f);
    // The flag falls and the count rises within the update, while the streaming model itself may
    // last until the loader's task has run.
    EXPECT_FALSE(prop.isLoaded);
    EXPECT_EQ(prop.GetUnloadCount(), 1u);
    // Nothing on this thread unloads it: the task on the loader thread does.
    EXPECT_TRUE(Settle([&] { return prop.GetGeometry()->GetStreamingModel() == nullptr; }));
    EXPECT_FALSE(prop.HasPendingUnload());
}

TEST_F(ModelElementStreamingTest, AFailedLoadRetriesOnlyAfterLeavingTheRadius)
{
    StreamingTest::ResourceManagerScope resources;
    // Nothing is put on the disc under this name, so the load fails within the first update. It
    // still counts as a load, which is what lets the counter show whether a retry took place.
    ModelElement& prop = Prop(ModelElement::LOADING_BY_DISTANCE, "<CP>/Level001/Missing.gmdl");
    level->sectorIndicator = Vector3(1, 0, 0);
    prop.Update(0.0f);
    EXPECT_EQ(prop.GetLoadCount(), 1u);
    EXPECT_TRUE(prop.loadingError);
    EXPECT_FALSE(prop.isLoaded);
    prop.Update(0.0f);
    EXPECT_EQ(prop.GetLoadCount(), 1u) << "no retry inside";
    // The error acts as a latch: while it is set, updates inside the radius do not try again. An
    // update at 100, well beyond the radius of 20, clears it, and the next one inside makes the
    // second attempt.
    level->sectorIndicator = Vector3(100, 0, 0);
    prop.Update(0.0f);
    EXPECT_FALSE(prop.loadingError);
    level->sectorIndicator = Vector3(1, 0, 0);
    prop.Update(0.0f);
    EXPECT_EQ(prop.GetLoadCount(), 2u);
}

TEST_F(ModelElementStreamingTest, OnlyPriorityOneLoadsAtNormalPriority)
{
    StreamingTest::ResourceManagerScope resources;
    struct Case
    {
        int priority;
        RequestPriority expected;
    };
    // The 5 shows that the value is compared for equality and not as a threshold: it gets low
    // priority just as 0 does.
    for (const Case& c : {Case{0, REQUEST_PRIORITY_LOW}, Case{1, REQUEST_PRIORITY_NORMAL}, Case{5, REQUEST_PRIORITY_LOW}})
    {
        // A model of its own: a shared one keeps the priority of its first load.
        const std::string file = "statue" + std::to_string(c.priority);
        PutOnDisc("data/wii/level001/" + file + ".gimg", StreamedProps::Statue());
        ModelElement& prop = Prop(ModelElement::LOADING_WITH_SECTOR, ("<CP>/Level001/" + file + ".gmdl").c_str());
        prop.priority = c.priority;
        // The priority is passed on when the load begins, so it has to be set before this call.
        prop.Load();
        ASSERT_NE(prop.GetGeometry()->GetStreamingModel(), nullptr);
        EXPECT_EQ(prop.GetGeometry()->GetStreamingModel()->priority, c.expected) << c.priority;
        prop.Unload(false);
    }
}

TEST_F(ModelElementStreamingTest, NoFadeTimeShowsAtFullAlphaOnceReadyAndLevelPropsNeverFade)
{
    StreamingTest::ResourceManagerScope resources;
    ModelElement& quick = Prop(ModelElement::LOADING_WITH_SECTOR);
    quick.loadingFadeTime = 0.0f;
    ModelElement& start = Prop(ModelElement::LOADING_WITH_LEVEL);
    ModelElement& faded = Prop(ModelElement::LOADING_WITH_SECTOR);
    // All three props share one model, so they get their data together and differ only in how they
    // are shown.
    for (ModelElement* prop : {&quick, &start, &faded})
    {
        prop->Load();
        EXPECT_EQ(prop->loadingFader.GetValue(), 0.0f) << "nothing shows before the data";
    }
    // The updates inside the condition are what let each prop notice that its textures are there.
    // They pass zero seconds, so the third prop's fade does not advance while the loader works.
    ASSERT_TRUE(Settle(
        [&]
        {
            for (ModelElement* prop : {&quick, &start, &faded})
                prop->Update(0.0f);
            return quick.texturesReady && start.texturesReady && faded.texturesReady;
        }));
    EXPECT_EQ(quick.loadingFader.GetValue(), 1.0f);
    EXPECT_EQ(start.loadingFader.GetValue(), 1.0f);
    EXPECT_LT(faded.loadingFader.GetValue(), 1.0f);
    // A quarter of a second brings the fader from 0 to 0.5 with the default fade time. Had the
    // waiting loop moved the fade, the value would come out higher.
    faded.Update(0.25f);
    EXPECT_NEAR(faded.loadingFader.GetValue(), 0.5f, 1e-5f);
}

TEST_F(ModelElementStreamingTest, AFailedTextureUnloadsTheGeometryAndMarksTheError)
{
    // The textures lie in the folder beside the model's: "<CP>/<TP>/".
    FileSystem::Instance().SetShortcut("<TP>", "Textures");
    // This replaces the statue that SetUp put at the same path, so it has to come before the load.
    // The new model names a texture whose bytes cannot be read as one.
    PutOnDisc(STATUE_FILE, StreamedProps::Statue("broken.timg"));
    PutOnDisc("data/common/textures/broken.timg", std::vector<unsigned char>(64, 0xAB));
    StreamingTest::ResourceManagerScope resources;
    ModelElement& prop = Prop(ModelElement::LOADING_WITH_SECTOR);
    prop.Load();
    ASSERT_TRUE(Settle(
        [&]
        {
            // The texture task takes the global lock in the main thread's safe windows.
            GlobalSyncPoint::SetSafeState(0.001f);
            // The texture fails on the loader's side, and the prop learns of it only in its own
            // update.
            prop.Update(0.0f);
            return prop.loadingError;
        }));
    // The test makes no Unload call of its own: the one unload counted here is the prop dropping
    // its geometry after the texture failed.
    EXPECT_FALSE(prop.isLoaded);
    EXPECT_FALSE(prop.texturesReady);
    EXPECT_EQ(prop.GetUnloadCount(), 1u);
}

TEST_F(ModelElementStreamingTest, SectorHooksTouchSectorPropsOfThatExactNameOnly)
{
    StreamingTest::ResourceManagerScope resources;
    // Three props tell the conditions apart: one matches in type and name, one differs only in the
    // case of its name, and one has the right name but loads by distance.
    ModelElement& hall = Prop(ModelElement::LOADING_WITH_SECTOR);
    hall.loadSectorName = "Hall";
    ModelElement& hallway = Prop(ModelElement::LOADING_WITH_SECTOR);
    hallway.loadSectorName = "hall";
    ModelElement& byDistance = Prop(ModelElement::LOADING_BY_DISTANCE);
    byDistance.loadSectorName = "Hall";
    Sector sector;
    sector.SetName("Hall");
    ModelElement::OnSectorLoaded(&sector);
    EXPECT_TRUE(hall.isLoaded);
    EXPECT_FALSE(hallway.isLoaded);
    EXPECT_FALSE(byDistance.isLoaded);
    ModelElement::OnSectorUnloaded(&sector);
    EXPECT_FALSE(hall.isLoaded);
    EXPECT_EQ(hall.GetUnloadCount(), 1u);
}

TEST_F(ModelElementStreamingTest, DestroyingDuringADeferredUnloadLeavesTheTaskNothingToTouch)
{
    StreamingTest::ResourceManagerScope resources;
    for (int round = 0; round < 20; ++round)
    {
        // The prop is held locally and not made through Prop, so that the test can destroy it in
        // the middle of its unload.
        auto prop = std::make_unique<ModelElement>();
        prop->SetName("Racer");
        prop->modelName = STATUE_MODEL;
        prop->Create();
        prop->Load();
        prop->Unload(true);
        // The loader may or may not have finished by now, so either state is right. Odd rounds
        // skip the look and destroy the prop straight after queueing the unload, which varies the
        // timing.
        if (round % 2 == 0)
        {
            EXPECT_TRUE(prop->HasPendingUnload() || prop->GetGeometry()->GetStreamingModel() == nullptr);
        }
        prop.reset();
    }
    // Waiting for the loader gives a leftover task the time to run and touch the destroyed prop,
    // if there were one.
    EXPECT_TRUE(LoaderIdle());
}

// Props destroyed at every moment of their load: its file step queued,
// running or done, its data delivered or not, a deferred unload queued
// behind it. Other steps keep ending on the loader meanwhile, so that a
// cancel meets a step begun just before it. The cancel waits for a file step
// of the prop's model (which reads the model's block); under ASan a step or
// a delivery that outlives the model reads freed memory.
TEST_F(ModelElementStreamingTest, DestroyingAPropAtAnyMomentOfItsLoadLeavesTheLoaderNothingFreedToTouch)
{
    StreamingTest::ResourceManagerScope resources;
    RequestScheduler* scheduler = ResourceManager::Instance().GetScheduler();
    // The remainders by 4 and by 5 pair up in a cycle of 20 rounds, so 40 rounds meet each pairing
    // twice. The first picks a deferred unload (1), a manager update (3) or neither; the second
    // sets the wait at 0, 200, 400, 600 or 800 yields.
    for (int round = 0; round < 40; ++round)
    {
        // These tasks finish at once. They give the loader steps that are ending around the time
        // the prop's own step is queued or cancelled.
        for (int i = 0; i < 3; ++i)
            scheduler->AddTask(new StreamingTest::FunctionTask([](StreamingTest::FunctionTask&) { return true; }),
                               REQUEST_PRIORITY_LOW);
        auto prop = std::make_unique<ModelElement>();
        prop->SetName("Racer");
        prop->modelName = STATUE_MODEL;
        prop->Create();
        // Every third round loads at normal priority and the others at low, the priority of the
        // small tasks queued above.
        prop->priority = round % 3 == 0 ? 1 : 0;
        prop->Load();
        ASSERT_TRUE(prop->isLoaded);
        if (round % 4 == 1)
            prop->Unload(true);
        // The destruction lands before, during or after the file step.
        for (int spin = 0; spin < (round % 5) * 200; ++spin)
            std::this_thread::yield();
        if (round % 4 == 3)
            ResourceManager::Instance().Update(); // a window: the data may arrive
        prop.reset();
    }
    EXPECT_TRUE(LoaderIdle());
    // The counts are read only after the loader is idle, since a running step could still hold a
    // request or a model.
    EXPECT_EQ(ResourceManager::Instance().GetPendingCount(), 0u) << "every load let go";
    EXPECT_EQ(ResourceManager::Instance().GetLoadedCount(), 0u) << "every model gone";
}

// A deferred unload runs on the loader thread while the main thread goes on
// updating the prop, and another prop sharing the model takes and drops its
// own reference: the model goes (or its count changes) only while the main
// thread lets the loader into the global lock, never under the main thread's
// reads. Under ASan an update reading the model the task freed fails; under
// TSan the count changed on both threads at once does.
TEST_F(ModelElementStreamingTest, UpdatingAfterADeferredUnloadNeverReadsTheModelTheLoaderFrees)
{
    StreamingTest::ResourceManagerScope resources;
    ModelElement& leaving = Prop(ModelElement::LOADING_WITH_SECTOR);
    ModelElement& sharing = Prop(ModelElement::LOADING_WITH_SECTOR);
    // Even rounds leave the first prop as the model's only holder, so its unload frees the model.
    // In odd rounds the second prop holds it too, and the unload and the second prop's calls
    // change the same reference count.
    for (int round = 0; round < 24; ++round)
    {
        const bool shared = round % 2 == 1;
        leaving.Load();
        if (shared)
            sharing.Load();
        ASSERT_TRUE(Settle(
            [&]
            {
                leaving.Update(0.0f);
                sharing.Update(0.0f);
                return leaving.texturesReady && (!shared || sharing.texturesReady);
            }))
            << round;
        // From here the unload is queued for the loader, while the main thread goes on using the
        // prop as if nothing had happened.
        leaving.Unload(true);
        // No window yet: the loader may not unload meanwhile, and the
        // updates must not meet it.
        for (int i = 0; i < 400; ++i)
        {
            leaving.Update(0.0f);
            if (shared)
            {
                // An immediate unload followed by a load drops and takes a reference on this
                // thread. If the loader's task has already let go of its own, this drop is the
                // last one and the load starts afresh.
                sharing.Unload(false);
                sharing.Load();
            }
        }
        ASSERT_TRUE(Settle(
            [&]
            {
                // Many updates for each pump keep the main thread reading the prop close to the
                // moment when the loader frees the model.
                for (int i = 0; i < 20; ++i)
                {
                    leaving.Update(0.0f);
                    if (shared)
                    {
                        sharing.Unload(false);
                        sharing.Load();
                        sharing.Update(0.0f);
                    }
                }
                return !leaving.HasPendingUnload();
            }))
            << round;
        EXPECT_EQ(leaving.GetGeometry()->GetStreamingModel(), nullptr) << round;
        if (shared)
        {
            // The last drop may have let the model go and the next load begun anew.
            ASSERT_TRUE(Settle([&] { return sharing.IsReady(); })) << round;
            EXPECT_TRUE(LoaderIdle());
            const StreamingModel* model = sharing.GetGeometry()->GetStreamingModel();
            ASSERT_NE(model, nullptr) << round;
            EXPECT_EQ(model->GetReferenceCount(), 1) << "only the sharing prop holds it, round " << round;
            // The second prop lets go as well, so that the model count below can reach zero and
            // the next round starts from a fresh load.
            sharing.Unload(false);
        }
        EXPECT_TRUE(LoaderIdle());
        EXPECT_EQ(ResourceManager::Instance().GetLoadedCount(), 0u) << "the model went, round " << round;
    }
}

TEST_F(ModelElementStreamingTest, ALoadWhileAnUnloadIsQueuedKeepsTheGeometry)
{
    StreamingTest::ResourceManagerScope resources;
    ModelElement& prop = Prop(ModelElement::LOADING_WITH_SECTOR);
    prop.Load();
    ASSERT_TRUE(Settle([&] { return prop.IsReady(); }));
    prop.Unload(true);
    // No pump lies between the two calls, so the loader has had no window to carry out the unload,
    // and the load can still take it back.
    prop.Load();
    EXPECT_FALSE(prop.HasPendingUnload());
    // The geometry is checked only after the loader has run dry; a task that had not been
    // withdrawn would have removed it by then.
    EXPECT_TRUE(LoaderIdle());
    EXPECT_NE(prop.GetGeometry()->GetStreamingModel(), nullptr);
}

TEST_F(ModelElementStreamingTest, TheAccountListsTheLevelsPropsWithTheirLoadsAndUnloads)
{
    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    // Reported before any prop exists, this gives the zero line. The second report gives the count
    // and then a line for the prop, whose load, unload and load add up to 2 and 1.
    ModelElement::ReportLevel(1);
    StreamingTest::ResourceManagerScope resources;
    ModelElement& prop = Prop(ModelElement::LOADING_WITH_SECTOR);
    prop.Load();
    prop.Unload(false);
    prop.Load();
    ModelElement::ReportLevel(2);
    std::vector<std::string> notes;
    for (const RunAccount::Event& event : account.GetEvents())
        notes.push_back(event.what);
    // The account is a single shared object, so it is switched off and emptied for later tests.
    // The notes were copied out first because the reset drops the events.
    account.Enable(false);
    account.Reset();
    const std::vector<std::string> expected{"level 1 model elements: 0", "level 2 model elements: 1",
                                            "model element Prop1: 2 loads, 1 unloads"};
    EXPECT_EQ(notes, expected);
}

TEST_F(ModelElementStreamingTest, ScalingIsClampedOnReadWhileTheCollisionMadeMeanwhileUsesTheValueRead)
{
    // An untouched element supplies a complete set of keys, so the cases below replace only the
    // scaling.
    ModelElement source;
    source.SetName("Big");
    const std::string text = WriteProp(source, "Big");
    struct Case
    {
        const char* scaling;
        float stored;
        float boxHalfX; // box -1..1 in x: half width times the scale the collision used
    };
    // A scaling of 3 is stored as 2 and one of 0.3 as 0.5, while the collision is built with the
    // raw value during the read: its half width of 1 becomes 3 and 0.3.
    for (const Case& c : {Case{"3", 2.0f, 3.0f}, Case{"0.3", 0.5f, 0.3f}})
    {
        ModelElement read;
        ReadProp(read, TriggerTest::ReplaceKeyValues(text, {{"Scaling", c.scaling}}), "Big");
        EXPECT_EQ(read.GetScale(), Vector3(c.stored, c.stored, c.stored)) << c.scaling;
        btVector3 minimum;
        btVector3 maximum;
        read.GetCollisionObject()->GetBulletObject()->getCollisionShape()->getAabb(btTransform::getIdentity(),
                                                                                  minimum, maximum);
        EXPECT_NEAR(maximum.x(), c.boxHalfX, 1e-3f) << c.scaling;
        // Only y carries the stored value here, yet the box's x follows it, to 2 in one case and
        // 0.5 in the other. The collision is scaled evenly by the y component.
        read.SetScale(Vector3(1, c.stored, 1));
        read.GetCollisionObject()->GetBulletObject()->getCollisionShape()->getAabb(btTransform::getIdentity(),
                                                                                  minimum, maximum);
        EXPECT_NEAR(maximum.x(), c.stored, 1e-3f) << "rebuilt clamped";
    }
}

class ModelElementCollisionTest : public PlayerTest
{
protected:
    // The flag has to record the state before Init changes it. The prop is a member and so is
    // constructed before Init runs, but the tests call Create only afterwards, when physics is up.
    ModelElementCollisionTest() : ownsPhysics(!Physics::Instance().IsInitialized()) { Physics::Instance().Init(); }
    ~ModelElementCollisionTest() override
    {
        // The prop goes first, because its collision object may still be in the physics world that
        // Exit takes down. As a member it would otherwise outlast this body.
        prop.reset();
        if (ownsPhysics)
            Physics::Instance().Exit();
    }
    // Call this only while the collision is in the world: Bullet gives an object its broadphase
    // handle when it is added, and there is none to read before that. The tests assert membership
    // first for this reason.
    int FilterGroup() const
    {
        return prop->GetCollisionObject()->GetBulletObject()->getBroadphaseHandle()->m_collisionFilterGroup;
    }

    bool ownsPhysics;
    std::unique_ptr<ModelElement> prop = std::make_unique<ModelElement>();
};

TEST_F(ModelElementCollisionTest, ABlockingPropIsInTheWorldOnlyNearThePlayer)
{
    prop->Create();
    player->SetPosition(Vector3(0, 0, 2));
    prop->Update(0.0f);
    EXPECT_FALSE(prop->IsCollisionInWorld()) << "not blocking";

    // The player has not moved since the last update, so the blocking parameter alone brings the
    // collision in.
    prop->parameters.SetValue(ModelElement::PARAM_BLOCKING, true);
    prop->Update(0.0f);
    ASSERT_TRUE(prop->IsCollisionInWorld());
    EXPECT_EQ(FilterGroup(), Physics::COLLISION_FILTER_STATIC_PROP);
    player->SetPosition(Vector3(0, 0, 4.5f));
    prop->Update(0.0f);
    EXPECT_FALSE(prop->IsCollisionInWorld()) << "beyond 3 m of its 1 m sphere";
    // Enabling does not add the collision by itself; the distance still keeps it out.
    prop->SetEnabled(true);
    EXPECT_FALSE(prop->IsCollisionInWorld());

    // The flag changes both the filter group and the reach: at 20.5 the prop is still in the
    // world, where a merely blocking one was already out at 4.5.
    prop->hurtAndReflectOnHit = true;
    player->SetPosition(Vector3(0, 0, 20.5f));
    prop->Update(0.0f);
    ASSERT_TRUE(prop->IsCollisionInWorld());
    EXPECT_EQ(FilterGroup(), Physics::COLLISION_FILTER_HURT_AND_REFLECT);
    // Disabling takes the collision out at once, with no update in between.
    prop->SetEnabled(false);
    EXPECT_FALSE(prop->IsCollisionInWorld());
}

TEST_F(ModelElementCollisionTest, TheBoxFollowsThePlacementAndACapsuleStandsAtItsOffset)
{
    // The corners lie off the element's origin, so the box's centre is (1, 1, 1) from it. With the
    // element at (10, 0, 0) the collision object therefore stands at (11, 1, 1).
    prop->collision.collisionMinVertex = Vector3(0, 0, 0);
    prop->collision.collisionMaxVertex = Vector3(2, 2, 2);
    prop->Create();
    prop->SetPosition(Vector3(10, 0, 0));
    EXPECT_EQ(prop->GetCollisionObject()->GetPosition(), Vector3(11, 1, 1));

    // A turn carries the box about the element, as a barrier's and a rippable element's.
    const Quaternion quarter(Vector3::Y_AXIS, Math::HALF_PI);
    prop->SetRotation(quarter);
    // The turned offset is worked out with the same quaternion, and the gap is compared by length
    // because the rotation brings rounding.
    EXPECT_NEAR((prop->GetCollisionObject()->GetPosition() - (Vector3(10, 0, 0) + quarter * Vector3(1, 1, 1)))
                    .Length(),
                0.0f, 1e-5f);

    ModelElement capsule;
    capsule.collision.collisionType = ModelElement::COLLISION_CAPSULE;
    capsule.SetPosition(Vector3(0, 5, 0));
    capsule.Create();
    // The element stands at (0, 5, 0), so the capsule's default offset is (-1, 0, -0.5). It is
    // placed correctly although the position was set before Create, the reverse of the box above.
    EXPECT_EQ(capsule.GetCollisionObject()->GetPosition(), Vector3(-1, 5, -0.5f));
}

} // namespace
