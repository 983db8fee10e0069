// Prayer flags: one frame (update and draw on the recording pipe) of 32
// flag elements of 12 flags each, half of them near the camera (their flags
// blended on the processor and sent as vertices), half far (a display list
// a flag), against the frame's budget at 30 frames a second.

#include "BenchPipe.h"
#include "BenchSupport.h"
#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/PrayerFlags.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/Random.h"
#include "tools/Builders/AnimationFileWriter.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Measures a frame of flag elements on models built in memory, so no game data is needed. The pole
// and flag contents are serialised to a temporary disc folder, the file, model and asset systems
// are started on it, and a camera is made active before any element is created. RunAgainstBudget
// then drives a lambda that updates and draws each element in turn. Teardown follows the elements'
// destruction, and the folder is deleted last.
constexpr int FLAG_ELEMENTS = 32;
constexpr int FLAGS_PER_POLE = 12;
constexpr double FLAG_BUDGET = 1.0 / 30.0;

void PutFlagFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

AnimationFile::Bone FlagBenchBone(const std::string& name, int parent, float x, float y)
{
    AnimationFile::Bone bone;
    bone.name = name;
    bone.parent = parent;
    bone.local.position = {x, y, 0.0f};
    return bone;
}

// A triangle of the flag layout (or the pole's plain one), bound to the bone.
AnimationFile::Mesh FlagBenchMesh(const std::string& name, const std::string& bone, float shift, bool flagLayout)
{
    AnimationFile::Mesh mesh;
    mesh.name = name;
    mesh.vertexType = {{AnimationFile::REAL32, "Position", 3, 0},
                       {AnimationFile::REAL32, "Normal", 3, 0},
                       {flagLayout ? AnimationFile::INT16 : AnimationFile::REAL32, "TextureCoordinates0", 2, 0}};
    // Eight numbers a vertex, in the order of vertexType: position, normal along +Z, texture
    // coordinates. A shift of 0.5 puts the three corners at x 0.5, 1.5 and 0.5. The numbers are
    // the same for both layouts; only the stored type of the texture coordinates changes.
    mesh.vertices = {{shift, 0, 0, 0, 0, 1, 0, 0}, {shift + 1, 0, 0, 0, 0, 1, 1, 0}, {shift, -1, 0, 0, 0, 1, 0, 1}};
    mesh.materials = {0};
    mesh.boneBindings = {{bone, {0, -1, 0}, {1, 0, 0}}};
    mesh.indices = {0, 1, 2};
    mesh.groups = {{0, 0, 1}};
    return mesh;
}

AnimationFile::Content FlagBenchPole()
{
    AnimationFile::Content content;
    content.sourceName = "pole.max";
    content.materials = {AnimationFile::Material{"Wood", {}, -1, {}}};
    AnimationFile::Skeleton skeleton;
    skeleton.name = "PoleSkeleton";
    skeleton.bones = {FlagBenchBone("pole", -1, 0, 0)};
    // Bone 0 is the pole and the parent of all the others. Their names count from 1 while i counts
    // from 0: flag_1 sits at x 0 and flag_12 at x 5.5, all 4 units up.
    for (int i = 0; i < FLAGS_PER_POLE; ++i)
        skeleton.bones.push_back(FlagBenchBone("flag_" + std::to_string(i + 1), 0, 0.5f * static_cast<float>(i), 4));
    content.skeletons = {skeleton};
    content.meshes = {FlagBenchMesh("Pole", "pole", 0, false)};
    content.models = {AnimationFile::Model{"Pole", 0, {}, {0}}};
    return content;
}

AnimationFile::Content FlagBenchKeyFrames()
{
    AnimationFile::Content content;
    content.sourceName = "flag.max";
    content.materials = {AnimationFile::Material{"Cloth", {}, -1, {}}};
    AnimationFile::Skeleton skeleton;
    skeleton.name = "FlagSkeleton";
    skeleton.bones = {FlagBenchBone("flag_root", -1, 0, 0)};
    content.skeletons = {skeleton};
    AnimationFile::Model model{"Flag", 0, {}, {}};
    // Six one-triangle meshes, Flag0 to Flag5, each 0.1 further along x than the one before, so
    // that neighbouring key frames differ. The model refers to them by their index in
    // content.meshes, so both lists must grow together.
    for (int k = 0; k < 6; ++k)
    {
        content.meshes.push_back(FlagBenchMesh("Flag" + std::to_string(k), "flag_root", 0.1f * k, true));
        model.meshes.push_back(k);
    }
    content.models = {model};
    return content;
}

void BM_FlagElementsFrameAgainstBudget(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    RecordingPipe pipe;
    // The process id keeps benchmark processes running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zav-flag-bench-" + std::to_string(::getpid()));
    PutFlagFile(folder / "Data/Common/Props/pole.gr2", AnimationFile::WriteSectioned(FlagBenchPole()));
    PutFlagFile(folder / "Data/Common/Props/flag.gr2", AnimationFile::WriteSectioned(FlagBenchKeyFrames()));
    DVDSetRoot(folder.string().c_str());
    // With this shortcut "<CP>/Props/pole.gr2" names the pole file written above; the folder here
    // and the one in PutFlagFile's paths must agree.
    FileSystem::Instance().SetShortcut("<CP>", "Data/Common");
    FileSystem::Instance().SetShortcut("<PP>", "Data/Wii");
    Granny::Instance().Init();
    AssetManager::Instance().Init();
    Camera camera;
    Matrix4 view;
    view.BuildLookDir(Vector3::ZERO, Vector3::Z_AXIS, Vector3::Y_AXIS);
    camera.SetViewMatrix(view);
    CameraManager::Instance().AddCamera(&camera, String("FlagBenchCamera"));
    CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f);
    PrayerFlags::OnLevelInit();
    Random::Seed(1);
    {
        // The inner scope destroys the elements before OnLevelExit and the shutdown of the systems
        // they were created with.
        std::vector<std::unique_ptr<PrayerFlags>> elements;
        for (int i = 0; i < FLAG_ELEMENTS; ++i)
        {
            auto flags = std::make_unique<PrayerFlags>();
            flags->modelName = "<CP>/Props/pole.gr2";
            flags->meshName = "<CP>/Props/flag.gr2";
            flags->randomSeed = i;
            flags->smoothAnimationDistance = 12.0f;
            flags->Create();
            // Half within the blend distance, half between it and the animation distance.
            const bool near = i < FLAG_ELEMENTS / 2;
            // The camera is at the origin looking along +Z. Near elements are at most about 6.2
            // units away (x -2, y -3, z 5), inside the blend distance of 12; far ones are at least
            // 25. The x position repeats every four elements, so several stand on the same spot.
            flags->SetPosition(Vector3(static_cast<float>(i % 4) - 2.0f, -3.0f, near ? 5.0f : 25.0f));
            elements.push_back(std::move(flags));
        }
        RunAgainstBudget(state, FLAG_BUDGET,
                         [&]
                         {
                             for (auto& flags : elements)
                             {
                                 flags->Update(1.0f / 30.0f);
                                 flags->Render();
                             }
                             // Takes the frame's recorded primitives within the measured work, so
                             // that they do not pile up from one frame to the next.
                             GXHostTakePrimitives();
                         });
        state.counters["flags"] = static_cast<double>(elements.size() * FLAGS_PER_POLE);
    }
    PrayerFlags::OnLevelExit();
    // The flags' technique was made for this run.
    Technique::DestroyAllTechniques();
    // The camera is a local variable, so the manager has to let go of it before this function
    // returns.
    CameraManager::Instance().RemoveCamera(&camera);
    CameraManager::Instance().Reset();
    Granny::Instance().UnloadAll();
    AssetManager::Instance().Exit();
    Granny::Instance().Exit();
    FileSystem::Instance().Exit();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
// With manual time the library reports the seconds passed to SetIterationTime instead of its own
// clock, so each iteration has to supply them.
BENCHMARK(BM_FlagElementsFrameAgainstBudget)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
