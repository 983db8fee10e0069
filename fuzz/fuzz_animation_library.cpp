// Animation libraries are outside input: any text, read through the engine's
// XML parser into library data, built into a library and every sequence and
// transition played once on the writer's rig, must not fault or leak.
#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"
#include "tools/Builders/AnimationFileWriter.h"
#include "tools/Builders/AnimationFixtures.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Builds a small disc folder and starts the engine's singletons on it once, then turns each input
// into an XML tree, library data and a library, in that order. The names found in the library are
// played one by one on a model created for that input. The singletons outlive the input, so each
// run has to stop playback, leave the level and unload before it returns.
void Put(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A disc folder with the rig, the kit and the asset manager started on it, once per process.
bool Start()
{
    namespace fs = std::filesystem;
    // The process id keeps fuzzers running side by side out of each other's folders.
    const fs::path disc = fs::temp_directory_path() / ("zav_fuzz_animlib_" + std::to_string(::getpid()));
    Put(disc / "Data" / "Common" / "Models" / "hero.gr2", AnimationFile::WriteSectioned(AnimationFixtures::RigModel()));
    Put(disc / "Data" / "Common" / "Anims" / "walk.gr2", AnimationFile::WriteSectioned(AnimationFixtures::RigWalk()));
    Put(disc / "Data" / "Wii" / "Anims" / "wave.grz", AnimationFile::WritePacked(AnimationFixtures::RigWave()));
    // Root and shortcuts are set before the systems start, so that <CP>/Models/hero.gr2 leads to
    // Data/Common/Models/hero.gr2 in this folder.
    DVDSetRoot(disc.string().c_str());
    FileSystem::Instance().SetShortcut("<CP>", "Data/Common");
    FileSystem::Instance().SetShortcut("<PP>", "Data/Wii");
    Granny::Instance().Init();
    AssetManager::Instance().Init();
    AnimationSystem::Instance().Init();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    if (size > 1 << 16)
        return 0;
    XmlParser parser;
    // A refused text returns before a model is created, so there is nothing to undo.
    std::unique_ptr<XmlNode> root(parser.ParseBuffer(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    if (root == nullptr)
        return 0;
    AnimationSystem& system = AnimationSystem::Instance();
    GrannyModel* model = AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0);
    {
        // The inner block destroys the library before the data it was given a pointer to, and both
        // before the model is deleted.
        AnimationLibraryData libraryData("fuzz.xml");
        libraryData.Load(root.get());
        AnimationLibrary library("fuzz", &libraryData);
        library.Init(true);
        // Holds borrowed pointers, so it is used only before library.Exit. A name listed twice is
        // played twice.
        std::vector<const char*> names;
        for (unsigned i = 0; i < library.GetSequenceCount(); ++i)
            names.push_back(library.GetSequence<AnimationSequence>(i)->GetName());
        // End names come straight from the input and may match no sequence; they are played
        // regardless.
        for (const AnimationTransition* transition : library.GetTransitions())
            names.push_back(transition->GetTransitionData()->endSequenceName);
        for (const char* name : names)
        {
            system.PlaySequence(&library, name, model);
            system.StartOverlayAnimation(&library, name, model, 0.25f);
            if (model != nullptr)
                model->Update(0.3f);
            system.Update(0.3f);
            system.StopOverlayAnimation(name, model, 0.0f);
        }
        // Playback ends while the model and the library both still exist.
        library.StopAll(model);
        system.OnLevelExit();
        library.Exit();
    }
    delete model;
    // Follows the model's deletion, so nothing created for this input still uses the animations
    // being unloaded.
    Granny::Instance().UnloadAll();
    return 0;
}
