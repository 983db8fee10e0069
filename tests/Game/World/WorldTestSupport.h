#pragma once
// Helpers of the world tests: a level on a test disc with its casts, sectors
// made in code (each with a probe object that records what its sector asks of
// it), the collision world with floors and boxes, and a check of who holds the
// global lock.

#include "Game/PVS/PVS.h"
#include "Game/PVS/Portal.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/SectorObject.h"
#include "Game/World/World.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/DynamicObjectCreator.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/TriangleTreeCallback.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tools/Builders/ColbinWriter.h"
#include "tools/Builders/PvsWriter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace WorldTest
{

// True when another thread holds the global lock at this moment (asked from
// a thread of its own, so that the caller's own hold counts too).
inline bool GlobalLockHeld()
{
    bool taken = false;
    std::thread probe(
        [&taken]
        {
            CriticalSection& lock = GlobalSyncPoint::GetGlobalLock();
            taken = lock.TryLock();
            if (taken)
                lock.Unlock();
        });
    probe.join();
    return !taken;
}

// Waits (at most ten seconds of real time) until the condition holds.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// What the probes of one test saw, in order, from any thread.
class Journal
{
public:
    struct Entry
    {
        std::string what; // "Load Hall", "Unload Hall", "Textures Hall"
        bool globalLockHeld;
    };

    void Add(const std::string& what, bool held)
    {
        std::lock_guard<std::mutex> guard(mutex);
        entries.push_back(Entry{what, held});
    }
    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return entries;
    }
    // The entries that start with the prefix, without it ("Load " gives sector names).
    std::vector<std::string> Names(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const Entry& entry : Entries())
            if (entry.what.compare(0, prefix.size(), prefix) == 0)
                out.push_back(entry.what.substr(prefix.size()));
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(mutex);
        entries.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<Entry> entries;
};

// A sector object that records its sector's requests and reports data and
// textures ready as the test says.
class ProbeObject : public SectorObject
{
public:
    ProbeObject(Journal* journal_, const AABB& box) : journal(journal_) { boundingBox = box; }

    const char* GetClassName() const override { return "ProbeObject"; }
    void Load(bool) override
    {
        loaded = true;
        ++loadCalls;
        Record("Load ");
    }
    void Unload() override
    {
        loaded = false;
        ++unloadCalls;
        Record("Unload ");
    }
    bool IsLoaded() const override { return loaded; }
    bool IsDataReady() override { return dataReady.load(); }
    bool AreTexturesReady() override { return texturesReady.load(); }
    void GetTextures(std::set<Texture*>& textures) override
    {
        Record("Textures ");
        textures.insert(ownTextures.begin(), ownTextures.end());
    }
    void GetAdditionalResourceFiles(std::set<String>& files, bool forPC) override
    {
        for (const std::string& file : forPC ? pcResourceFiles : resourceFiles)
            files.insert(String(file.c_str()));
    }
    void GetTrianglesInBox(const AABB& box, TriangleTreeCallback* callback) override
    {
        for (std::array<Vector3, 3>& t : triangles)
            if (box.Intersects(t[0], t[1], t[2]))
                callback->ProcessTriangle(&t[0], &t[1], &t[2]);
    }
    void Update(float) override { ++updates; }
    void Render() override { ++renders; }

    std::atomic<bool> dataReady{true};
    std::atomic<bool> texturesReady{true};
    std::atomic<int> loadCalls{0};
    std::atomic<int> unloadCalls{0};
    int updates = 0;
    int renders = 0;
    std::vector<Texture*> ownTextures;
    std::vector<std::string> resourceFiles;
    // What the same object would load in the PC build instead.
    std::vector<std::string> pcResourceFiles;
    std::vector<std::array<Vector3, 3>> triangles;

private:
    void Record(const char* what)
    {
        if (journal == nullptr)
            return;
        const Sector* owner = GetSector();
        journal->Add(std::string(what) + (owner != nullptr && owner->GetName() ? owner->GetName() : "?"),
                     GlobalLockHeld());
    }

    Journal* journal;
    std::atomic<bool> loaded{false};
};

// Creates game elements by class name as dynamic members of the cast.
class ElementCreator : public DynamicObjectCreator
{
public:
    Object* CreateDynamicObject(Cast* cast, const char* className, const char* objectName) override
    {
        GameElement* element = GenericFactory<GameElement>::Instance()->Create(className, true);
        if (element != nullptr)
            cast->AddMember(element, objectName, true, false);
        return element;
    }
};

// The collision world of a test: floors (boxes in x and z at a height), each
// a model of the level's collision mesh, written as a real collision file;
// and boxes that the rays of the static-prop and hurting categories meet.
// Builds the world when it does not exist yet and takes it down again.
class TestCollision
{
public:
    TestCollision() : ownsWorld(!Physics::Instance().IsInitialized()) { Physics::Instance().Init(); }
    ~TestCollision()
    {
        for (const std::unique_ptr<CollisionObject>& box : boxes)
            Physics::Instance().RemoveCollisionObject(box.get());
        boxes.clear();
        shapes.clear();
        if (ownsWorld)
            Physics::Instance().Exit();
    }
    TestCollision(const TestCollision&) = delete;
    TestCollision& operator=(const TestCollision&) = delete;

    // A floor over the box's x and z at its top, as a new model of the mesh.
    void AddFloor(const char* modelName, const AABB& box)
    {
        const uint32_t first = floors.TriangleCount();
        floors.AddFloor(box.minVertex.x, box.minVertex.z, box.maxVertex.x, box.maxVertex.z, box.maxVertex.y);
        floors.models.push_back({modelName, first, floors.TriangleCount() - 1});
    }

    std::vector<uint8_t> File() const { return BuildColbin(floors); }

    // The first box a ray along +Z from the origin's side meets at the point.
    void SetPropHit(const Vector3& point) { PlaceBox(propBox, point, Physics::COLLISION_FILTER_STATIC_PROP); }
    void SetHurtHit(const Vector3& point) { PlaceBox(hurtBox, point, Physics::COLLISION_FILTER_HURT_AND_REFLECT); }

private:
    void PlaceBox(CollisionObject*& box, const Vector3& point, int category)
    {
        if (box == nullptr)
        {
            shapes.emplace_back(PhysicsUtil::CreateCollisionShapeBox(Vector3(0.5f, 0.5f, 0.5f)));
            boxes.emplace_back(PhysicsUtil::CreateCollisionObject(shapes.back().get()));
            box = boxes.back().get();
            Physics::Instance().AddCollisionObject(box, false);
            box->SetCollisionFilter(category);
        }
        box->SetPosition(point + Vector3(0.0f, 0.0f, 0.5f));
    }

    bool ownsWorld;
    ColbinMesh floors;
    std::vector<std::unique_ptr<CollisionShape>> shapes;
    std::vector<std::unique_ptr<CollisionObject>> boxes;
    CollisionObject* propBox = nullptr;
    CollisionObject* hurtBox = nullptr;
};

// Loads the collision file at the path as the level's mesh, as the level does.
inline StaticTriangleMesh* LoadCollisionMesh(Level* level, const char* path)
{
    level->collisionMesh = new StaticTriangleMesh(path);
    Physics::Instance().AddStaticTriangleMesh(level->collisionMesh);
    return level->collisionMesh;
}

// A level of number 1 on a test disc, with the casts the level uses.
class LevelFixture : public FileLayerTest
{
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        GlobalSyncPoint::OnInit();
        Physics::Instance().Init();
        FileSystem& fs = FileSystem::Instance();
        fs.SetShortcut("<CP>", "Data/Common");
        fs.SetShortcut("<PP>", "Data/Wii");
        fs.SetShortcut("<LP>", "Data/Common/Level001");
        fs.SetShortcut("<PLP>", "Data/Wii/Level001");
        CastManager& casts = CastManager::Instance();
        casts.CreateCast(String("Level"), String(""), Cast::GROUP_GAMESTATE);
        casts.CreateCast(String("LevelSettings"), String(""), Cast::GROUP_GAMESTATE);
    }

    void TearDown() override
    {
        World& world = World::Instance();
        world.RemoveCastMembers();
        world.UnloadLevel();
        CastManager& casts = CastManager::Instance();
        casts.DestroyCast(String("Level"));
        casts.DestroyCast(String("LevelSettings"));
        Physics::Instance().Exit();
        GlobalSyncPoint::OnInit();
        FileLayerTest::TearDown();
    }

    // Puts the visibility file on the disc (before StartLevel).
    void PutPvs(const PvsWriter& pvs) { PutOnDisc("Data/Wii/Level001/Settings/level.pvs", pvs.Build()); }

    Level* StartLevel()
    {
        World::Instance().LoadLevel(1);
        level = World::Instance().activeLevel;
        return level;
    }

    Cast* LevelCast() { return CastManager::Instance().GetCast(String("Level")); }

    // A sector with one probe object over the box; both dynamic members of
    // the cast "Level".
    Sector* AddSector(const char* name, const AABB& box, Journal* journal = nullptr)
    {
        Sector* sector = new Sector();
        LevelCast()->AddMember(sector, name, true, false);
        ProbeObject* probe = new ProbeObject(journal, box);
        LevelCast()->AddMember(probe, (std::string(name) + "|Probe").c_str(), true, false);
        probes[name] = probe;
        return sector;
    }

    Portal* AddPortal(const char* name, const Vector3& position, const Quaternion& rotation)
    {
        Portal* portal = new Portal();
        LevelCast()->AddMember(portal, name, true, false);
        portal->SetPosition(position);
        portal->SetRotation(rotation);
        portal->UpdateBox();
        return portal;
    }

    // What World::OnLevelSettingsLoaded does.
    void FinishSettings() { World::Instance().OnLevelSettingsLoaded(); }

    // Gives the level a collision mesh made of the floors, from its file on the disc.
    StaticTriangleMesh* GiveCollisionMesh(const TestCollision& collision)
    {
        PutOnDisc("Data/Wii/Level001/level.colbin", collision.File());
        return LoadCollisionMesh(level, "Data/Wii/Level001/level.colbin");
    }

    Level* level = nullptr;
    std::map<std::string, ProbeObject*> probes;
};

} // namespace WorldTest
