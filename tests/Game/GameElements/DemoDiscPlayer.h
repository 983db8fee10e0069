#pragma once
// The demo disc's player figure, props and archives on a test disc, in place
// before the player is created, with the asset and animation systems, the
// drive and the physics world up; all of them emptied afterwards. `found`
// is false when the build folder holds no "demo_disc". And level 1 of that
// disc for tests of the elements of its scripting file.

#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/DynamicObjectCreator.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Support/AnimationDisc.h"

#include <string>
#include <vector>

class DemoDiscPlayer
{
public:
    DemoDiscPlayer()
    {
        found = disc.PutFolder("demo_disc/common/Characters/PC", "Data/Common/Characters/PC") &&
                disc.PutFolder("demo_disc/wii/Props", "Data/Common/Props") &&
                disc.PutFolder("demo_disc/data", "data");
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        DVDSetDriveStatus(DVD_STATE_END);
        DVDInit();
        Physics::Instance().Init();
    }
    ~DemoDiscPlayer()
    {
        Physics::Instance().Exit();
        ExitAnimationSystem();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
        TimeInfo::Instance().Reset();
    }
    DemoDiscPlayer(const DemoDiscPlayer&) = delete;
    DemoDiscPlayer& operator=(const DemoDiscPlayer&) = delete;

    AnimationDisc disc;
    bool found = false;
};

// Level 1 as the active level: its paths, its archive open, its collision
// file (floors and walls) in the physics world, the run account on from the
// game's first frame, and the elements `creator` makes of its scripting file
// in the cast "Scripting". Close() takes it all back.
class DemoLevelScripting
{
public:
    // False when the archive or the collision file cannot be read.
    bool Open(DynamicObjectCreator& creator)
    {
        FileSystem& fs = FileSystem::Instance();
        fs.SetShortcut("<LP>", "common/Level001");
        fs.SetShortcut("<PLP>", "wii/Level001");
        if (!DataFileSystem::Instance().Open("data\\L01.dat", DataFileSystem::OM_SYNC, DataFileSystem::MH_DEFAULT))
            return false;
        levelBefore = World::Instance().activeLevel;
        World::Instance().activeLevel = &level;
        TimeInfo::Instance().gameFrames = 0;
        RunAccount::Instance().Reset();
        RunAccount::Instance().Enable(true);
        level.collisionMesh = new StaticTriangleMesh("<PLP>\\level.colbin");
        if (!level.collisionMesh->IsLoaded())
            return false;
        Physics::Instance().AddStaticTriangleMesh(level.collisionMesh);
        cast = CastManager::Instance().CreateCast(String("Scripting"), String("<LP>\\Settings\\scripting.txt"),
                                                  Cast::GROUP_GAMESTATE);
        AsciiSerializer::ParseFile(cast->GetPath().c_str(), cast, &creator, nullptr);
        return true;
    }
    void Close()
    {
        if (cast != nullptr)
            CastManager::Instance().DestroyCast(String("Scripting"));
        cast = nullptr;
        World::Instance().activeLevel = levelBefore;
        level.UnloadCollision();
        TimeInfo::Instance().gameFrames = 0;
        RunAccount::Instance().Enable(false);
        RunAccount::Instance().Reset();
    }
    // The account's lines that start so, without the start, in order.
    static std::vector<std::string> Notes(const std::string& start)
    {
        std::vector<std::string> notes;
        for (const RunAccount::Event& event : RunAccount::Instance().GetEvents())
            if (event.what.compare(0, start.size(), start) == 0)
                notes.push_back(event.what.substr(start.size()));
        return notes;
    }

    Level level;
    Cast* cast = nullptr;
    Level* levelBefore = nullptr;
};
