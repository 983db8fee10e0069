// The animation system's frame: 50 models, each in a crossfade between two
// animations with one overlay on top, against the same tracker weight,
// speed and clock calls made directly.

#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Math.h"
#include "tools/Builders/AnimationFileWriter.h"
#include "tools/Builders/AnimationFixtures.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

// Writes a small game folder to the temp directory, loads 50 rigs from it through the asset
// manager and the animation system, then times one system update against a plain loop of tracker
// calls. A world object does the loading and the clean-up, so neither falls inside the timed
// calls. The loop works on trackers taken from the sequences the system plays, and both sides move
// on by the same frame time in every iteration.
constexpr int MODELS = 50;
constexpr float ANIMATION_FRAME = 1.0f / 60.0f;

// The crossfade is long enough to stay unfinished: at 1/60 a frame, a duration of 100000 takes
// 6,000,000 frames, so every timed frame still blends two animations.
const char* const LIBRARY = R"(<AnimationLibrary model="Hero">
  <Animation name="idle" speed="1" mode="2" keep="true" fileName="[CP]/Anims/idle"/>
  <Animation name="walk" speed="1" mode="2" keep="true" fileName="[CP]/Anims/walk">
    <AnimationSyncPoint time="0.5" type="animSync" parameter="left"/>
    <AnimationSyncPoint time="1.5" type="soundEvent" parameter="right"/>
  </Animation>
  <Animation name="lean" speed="1" mode="2" keep="true" fileName="[CP]/Anims/lean"/>
  <AnimationTransitionCrossfade startSequenceName="idle" endSequenceName="walk" duration="100000"/>
</AnimationLibrary>
)";

// The stream is a temporary, so the file is flushed and closed by the time this returns and can be
// loaded at once.
void Put(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Only the first animation's name changes, so idle, walk and lean hold the same motion data.
AnimationFile::Content Renamed(const char* name)
{
    AnimationFile::Content content = AnimationFixtures::RigWalk();
    content.animations[0].name = name;
    return content;
}

// 50 rigs, each with its own library over one shared file, in a crossfade
// from "idle" to "walk" with the overlay "lean".
class AnimationBenchWorld
{
public:
    AnimationBenchWorld()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("zav-anim-bench-" + std::to_string(::getpid()));
        Put(folder / "Data/Common/Models/hero.gr2", AnimationFile::WriteSectioned(AnimationFixtures::RigModel()));
        for (const char* name : {"idle", "walk", "lean"})
            Put(folder / "Data/Common/Anims" / (std::string(name) + ".gr2"), AnimationFile::WriteSectioned(Renamed(name)));
        const std::string text = LIBRARY;
        Put(folder / "Data/Common/Libs/hero.xml", std::vector<uint8_t>(text.begin(), text.end()));
        // The shortcuts are relative to this root: "<CP>/Models/hero.gr2" leads to
        // Data/Common/Models/hero.gr2 in the temp folder, where the model was written above.
        DVDSetRoot(folder.string().c_str());
        FileSystem::Instance().SetShortcut("<CP>", "Data/Common");
        FileSystem::Instance().SetShortcut("<PP>", "Data/Wii");
        Granny::Instance().Init();
        AssetManager::Instance().Init();
        system.Init();
        for (int i = 0; i < MODELS; ++i)
        {
            GrannyModel* model = AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0);
            AnimationLibrary* library =
                system.AddLibrary("<CP>/Libs/hero.xml", String::Create("hero%d", i).c_str(), true);
            // A rig that fails adds to none of the lists, so they stay in step and the short model
            // count tells the benchmark.
            if (model == nullptr || library == nullptr)
                continue;
            system.PlaySequence(library, "idle", model);
            // Asking for walk after idle is what calls for the idle-to-walk crossfade in the
            // library.
            system.PlaySequence(library, "walk", model);
            system.StartOverlayAnimation(library, "lean", model, 0.0f);
            models.push_back(model);
            libraries.push_back(library);
            const char* names[] = {"idle", "walk", "lean"};
            // The order is fixed: tracker k of kept model m sits at 3 * m + k, so the third
            // model's overlay is at index 8.
            for (int k = 0; k < 3; ++k)
                trackers.push_back(library->GetSequence<Animation>(names[k])->GetTracker());
        }
    }
    ~AnimationBenchWorld()
    {
        // Libraries go first, while the system and their models still exist; the models go before
        // Granny unloads its data.
        for (AnimationLibrary* library : libraries)
            system.RemoveLibrary(library);
        system.Exit();
        for (GrannyModel* model : models)
            delete model;
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
        Granny::Instance().Exit();
        FileSystem::Instance().Exit();
        // With an error code a failed removal is not thrown, as an exception leaving a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    AnimationSystem& system = AnimationSystem::Instance();
    std::vector<GrannyModel*> models;
    std::vector<AnimationLibrary*> libraries;
    std::vector<AnimationTracker*> trackers; // idle, walk, lean per model
    std::filesystem::path folder;
};

void BM_AnimationSystemFrame(benchmark::State& state)
{
    // Declared before the world so that it outlives it: the string heap is counted again only
    // after the world has been torn down.
    BenchMemory memory(BenchMemory::HOST);
    AnimationBenchWorld world;
    if (world.models.size() != MODELS)
    {
        state.SkipWithError("the rigs did not load");
        return;
    }
    float elapsed = 0.0f;
    float sink = 0.0f;
    RunPair(
        state, [&] { world.system.Update(ANIMATION_FRAME); },
        [&]
        {
            // What the frame asks of the kit per model, called directly.
            elapsed += ANIMATION_FRAME;
            // After 600 iterations elapsed is about 10, so walk weighs 0.0001 and idle 0.9999.
            const float weight = Math::Clamp(elapsed / 100000.0f, 0.0f, 1.0f);
            for (size_t i = 0; i < world.trackers.size(); i += 3)
            {
                AnimationTracker* start = world.trackers[i];
                AnimationTracker* end = world.trackers[i + 1];
                AnimationTracker* overlay = world.trackers[i + 2];
                start->SetSpeed(1.0f);
                end->SetSpeed(1.0f);
                sink += start->IsFinished() ? 1.0f : 0.0f;
                sink += end->IsFinished() ? 1.0f : 0.0f;
                start->SetWeight(1.0f - weight);
                end->SetWeight(weight);
                sink += start->GetLocalClock() + start->GetLocalDuration() + start->GetLoopCount();
                overlay->SetWeight(1.0f);
                overlay->SetSpeed(1.0f);
                sink += overlay->IsFinished() ? 1.0f : 0.0f;
                sink += overlay->GetLocalClock() + overlay->GetLocalDuration() + overlay->GetLoopCount();
            }
        });
    // Using the sum keeps the compiler from dropping the getter calls that feed it.
    benchmark::DoNotOptimize(sink);
    state.counters["models"] = MODELS;
}
// RunPair reports our side's time by hand; without manual time the result would include the
// reference too.
BENCHMARK(BM_AnimationSystemFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
