#pragma once
// Helpers of the world tests: a level on a test disc with its casts, sectors
// made in code (each with a probe object that records what its sector asks of
// it), a stand-in for the collision world's ray casts, and a check of who
// holds the global lock.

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
#include "tools/Builders/PvsWriter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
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
    void GetAdditionalResourceFiles(std::set<String>& files, bool) override
    {
        for (const std::string& file : resourceFiles)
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

// Answers the level's ray casts: floors (boxes in x and z at a height, each
// a triangle of the collision mesh) for every group, and fixed hits for the
// static-prop and hurting groups.
class CollisionStandIn
{
public:
    struct Floor
    {
        float minX, minZ, maxX, maxZ, y;
        unsigned long triangle;
    };

    CollisionStandIn() { Physics::Instance().SetRaycastStandIn(&CollisionStandIn::Cast, this); }
    ~CollisionStandIn() { Physics::Instance().SetRaycastStandIn(nullptr, nullptr); }
    CollisionStandIn(const CollisionStandIn&) = delete;
    CollisionStandIn& operator=(const CollisionStandIn&) = delete;

    // A floor over the box's x and z at its top, as a new model of the mesh.
    void AddFloor(StaticTriangleMesh* mesh, const char* modelName, const AABB& box)
    {
        const unsigned long triangle = mesh->AddModel(modelName, 1);
        floors.push_back(Floor{box.minVertex.x, box.minVertex.z, box.maxVertex.x, box.maxVertex.z,
                               box.maxVertex.y, triangle});
        this->mesh = mesh;
    }

    std::vector<Floor> floors;
    const StaticTriangleMesh* mesh = nullptr;
    // Hits of the static-prop (8) and hurting (32) groups, when set.
    bool hasPropHit = false;
    Vector3 propHit;
    bool hasHurtHit = false;
    Vector3 hurtHit;
    int casts = 0;

private:
    static bool Cast(void* user, const Vector3& from, const Vector3& to, RaycastResult& result,
                     CollisionFilterMask mask)
    {
        CollisionStandIn* self = static_cast<CollisionStandIn*>(user);
        ++self->casts;
        if (mask == COLLISION_FILTER_STATIC_PROP || mask == COLLISION_FILTER_HURT_AND_REFLECT)
        {
            const bool prop = mask == COLLISION_FILTER_STATIC_PROP;
            if (!(prop ? self->hasPropHit : self->hasHurtHit))
                return false;
            result.point = prop ? self->propHit : self->hurtHit;
            result.object = nullptr;
            return true;
        }
        // Straight down only: the highest floor between the two points.
        const Floor* best = nullptr;
        for (const Floor& floor : self->floors)
        {
            if (from.x < floor.minX || from.x > floor.maxX || from.z < floor.minZ || from.z > floor.maxZ)
                continue;
            if (floor.y > from.y || floor.y < to.y)
                continue;
            if (best == nullptr || floor.y > best->y)
                best = &floor;
        }
        if (best == nullptr)
            return false;
        result.point = Vector3(from.x, best->y, from.z);
        result.object = self->mesh;
        result.triangle = best->triangle;
        return true;
    }
};

// A level of number 1 on a test disc, with the casts the level uses.
class LevelFixture : public FileLayerTest
{
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        GlobalSyncPoint::OnInit();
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

    // Gives the level a collision mesh whose floors the stand-in answers.
    StaticTriangleMesh* GiveCollisionMesh()
    {
        level->collisionMesh = new StaticTriangleMesh("Data/Wii/Level001/level.colbin");
        Physics::Instance().AddStaticTriangleMesh(level->collisionMesh);
        return level->collisionMesh;
    }

    Level* level = nullptr;
    std::map<std::string, ProbeObject*> probes;
};

} // namespace WorldTest
