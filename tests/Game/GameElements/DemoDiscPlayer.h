#pragma once
// The demo disc's player figure, props and archives on a test disc, in place
// before the player is created, with the asset and animation systems, the
// drive and the physics world up; all of them emptied afterwards. `found`
// is false when the build folder holds no "demo_disc".

#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Game/Physics/Physics.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Support/AnimationDisc.h"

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
        AnimationSystem& system = AnimationSystem::Instance();
        while (!system.GetLibraries().empty())
            system.RemoveLibrary(system.GetLibraries().back());
        system.Exit();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
        TimeInfo::Instance().Reset();
    }
    DemoDiscPlayer(const DemoDiscPlayer&) = delete;
    DemoDiscPlayer& operator=(const DemoDiscPlayer&) = delete;

    AnimationDisc disc;
    bool found = false;
};
