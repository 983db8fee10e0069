// Staged scenes: one frame (update and draw on the recording pipe) of 32
// dollies showing the player's figure, each walking its spline while its
// head follows a marker and its particle effects are switched, against the
// frame's budget at 30 frames a second.

#include "BenchPipe.h"
#include "BenchSupport.h"
#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Game/GameElements/DollyProp.h"
#include "Game/GameElements/Marker.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Technique.h"
#include "tools/Builders/AnimationFileWriter.h"
#include "tools/Builders/AnimationFixtures.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int DOLLIES = 32;
constexpr double DOLLY_BUDGET = 1.0 / 30.0;

void DollyBenchQuiet(ReportLevel, const char*, void*) {}

// The folders are made first, since opening a stream for writing does not create them.
void PutDollyFile(const std::filesystem::path& file, const AnimationFile::Content& content)
{
    const std::vector<uint8_t> bytes = AnimationFile::WriteSectioned(content);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes a small disc of figure and clip into a temporary folder, starts the game's managers on
// it, times the frames, then takes everything down again. The folder carries the process id, so
// that two runs at once do not share files.
void BM_DollyPropsFrameAgainstBudget(benchmark::State& state)
{
    // Declared first, so that it is destroyed last, after the pipe and all other locals.
    BenchMemory memory(BenchMemory::HOST);
    SetReportSink(&DollyBenchQuiet, nullptr);
    RecordingPipe pipe;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zav-dolly-bench-" + std::to_string(::getpid()));
    const std::filesystem::path meshes = folder / "Data/Common/Characters/PC/Meshes";
    PutDollyFile(meshes / "dravin_model.gr2", AnimationFixtures::Figure("dravin_model", "j", false));
    PutDollyFile(meshes / "dravin_mesh.gr2", AnimationFixtures::Figure("dravin_model", "j", true));
    // The clip is made with the same model name as the two figure files.
    PutDollyFile(folder / "Data/Common/Anims/dolly_walk.gr2",
                 AnimationFixtures::FigureClip("dravin_model", "jRoot", "walk", 1.0f, 0.2f, 1.0f));
    DVDSetRoot(folder.string().c_str());
    // With this shortcut <CP>/Anims/dolly_walk.gr2 stands for Data/Common/Anims/dolly_walk.gr2
    // under the root, where the clip was just written.
    FileSystem::Instance().SetShortcut("<CP>", "Data/Common");
    FileSystem::Instance().SetShortcut("<PP>", "Data/Wii");
    Granny::Instance().Init();
    AssetManager::Instance().Init();
    CharacterManager::Instance().playerCharacter = CHARACTER_DRAVIN;
    {
        // The marker and the dollies live in a block of their own, so that they are gone before
        // the managers below are shut down.
        Marker target;
        target.SetName("DollyBenchTarget");
        target.SetPosition(Vector3(0.0f, 1.8f, 10.0f));
        std::vector<std::unique_ptr<DollyProp>> dollies;
        for (int i = 0; i < DOLLIES; ++i)
        {
            auto dolly = std::make_unique<DollyProp>();
            dolly->characterType = CHARACTER_PLAYER;
            dolly->movementMode = DollyProp::MOVEMENT_SPLINE;
            dolly->moveLoopCount = 0;
            // A grid eight wide with 2 between neighbours: i = 13 is column 5 of row 1, so x = 2 *
            // 5 - 8 = 2 and z = 2. The 32 dollies fill x from -8 to 6 and z from 0 to 6.
            const Vector3 start(2.0f * static_cast<float>(i % 8) - 8.0f, 0.0f,
                                2.0f * static_cast<float>(i / 8));
            dolly->SetPosition(start);
            dolly->spline.AddPoints(4);
            // The path zigzags away from the start: x offsets 0, 1, 0, 1 at z offsets 0, 3, 6, 9.
            for (unsigned p = 0; p < 4; ++p)
                dolly->spline.SetPoint(
                    p, start + Vector3(static_cast<float>(p % 2), 0.0f, 3.0f * static_cast<float>(p)));
            dolly->animation.resize(1);
            dolly->animation[0].name = AnimationSystem::GetName("<CP>/Anims/dolly_walk.gr2");
            // The target is given by name, so this must match the name set on the marker.
            dolly->startLookAtObject = String("DollyBenchTarget");
            dolly->startUseLookAtObject = true;
            dolly->Create();
            // The target's name is put in place before looking at it is switched on.
            dolly->lookAtObject = dolly->startLookAtObject;
            dolly->SetUseLookatObject(true, 0.0f);
            dollies.push_back(std::move(dolly));
        }
        // Kept outside the timed lambda and overwritten by each frame, so the counter shows the
        // last frame's primitives and not a sum.
        size_t primitives = 0;
        RunAgainstBudget(state, DOLLY_BUDGET,
                         [&]
                         {
                             for (auto& dolly : dollies)
                             {
                                 // The game time of one step equals the budget, 33.3 ms, which all
                                 // 32 dollies share: about 1 ms each for update and draw.
                                 dolly->Update(1.0f / 30.0f);
                                 dolly->Render();
                             }
                             primitives = GXHostTakePrimitives().size();
                         });
        state.counters["primitives"] = static_cast<double>(primitives);
        state.counters["dollies"] = static_cast<double>(dollies.size());
    }
    // The figures' techniques were made for this run.
    Technique::DestroyAllTechniques();
    CharacterManager::Instance().Reset();
    // The figures are unloaded while the asset manager and Granny are still up; their exits
    // follow.
    Granny::Instance().UnloadAll();
    AssetManager::Instance().Exit();
    Granny::Instance().Exit();
    FileSystem::Instance().Exit();
    SetReportSink(nullptr, nullptr);
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // end the benchmark.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
// Manual time reports the seconds handed to the state for each iteration. In this unit the budget
// is about 33,333.
BENCHMARK(BM_DollyPropsFrameAgainstBudget)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
