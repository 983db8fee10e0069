#pragma once
// The demo disc's figures, loaded as the game loads them (the disc built
// beside the benchmark executable); everything given back on exit.

#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyScene.h"

#include "bench/BenchSupport.h"

#include <filesystem>
#include <string>

class DemoFigures
{
public:
    DemoFigures()
    {
        DVDSetRoot(BenchDemoDisc().c_str());
        FileSystem& files = FileSystem::Instance();
        files.SetShortcut("<CP>", "common");
        files.SetShortcut("<PP>", "wii");
        Granny::Instance().Init();
        scene = new GrannyScene();
        Granny::Instance().globalScene = scene;
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
    }
    ~DemoFigures()
    {
        AnimationSystem& system = AnimationSystem::Instance();
        while (!system.GetLibraries().empty())
            system.RemoveLibrary(system.GetLibraries().back());
        system.Exit();
        CharacterManager::Instance().Exit();
        Granny& granny = Granny::Instance();
        granny.UnloadAll();
        AssetManager::Instance().Exit();
        granny.globalScene = nullptr;
        delete scene;
        granny.Exit();
        FileSystem::Instance().Exit();
    }
    DemoFigures(const DemoFigures&) = delete;
    DemoFigures& operator=(const DemoFigures&) = delete;

    // Whether the demo disc with its enemies' figures is there to load from.
    static bool DiscFound()
    {
        const std::string disc = BenchDemoDisc();
        return !disc.empty() && std::filesystem::is_directory(disc + "/common/Characters/Enemies");
    }

private:
    GrannyScene* scene = nullptr;
};
