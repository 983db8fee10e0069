// Bone effects, the particle bone jointer and the mirror read their level
// data from text and bns files: any bytes read into any of them, then a few
// updates on a posed rig (a character "Figure" carrying the rig, a particle
// system "Sparks" for the jointer to name), must neither fault nor read past
// the buffer nor move a bone outside the skeleton.
#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Game/Character/Character.h"
#include "Game/GameElements/BoneEffects.h"
#include "Game/GameElements/MirrorDravin.h"
#include "Game/GameElements/ParticleBoneJointer.h"
#include "Library/File/FileSystem.h"
#include "Library/File/MemFile.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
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

namespace
{

// Takes three control bytes off the input and reads the rest into one of three elements: byte 0
// picks the element, the low bit of byte 1 the binary or text form, and byte 2 the strength for
// bone effects. The rig files and the kit are set up once per process, while the figure, its model
// and the particle system are new for each input. Both are named before the element is read and
// outlive it, so names in the data can lead to them during its updates.
class FuzzFigure : public Character
{
public:
    float GetOrientationAngleY() const override { return 0.0f; }
    void OnParametersChanged() override {}
};

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before the kit opens it.
void PutBoneFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The rig with its walk on a disc folder of this process, the kit started on it.
bool StartBoneDisc()
{
    namespace fs = std::filesystem;
    const fs::path disc = fs::temp_directory_path() / ("zav_fuzz_bones_" + std::to_string(::getpid()));
    PutBoneFile(disc / "Data" / "Common" / "Models" / "hero.gr2",
                AnimationFile::WriteSectioned(AnimationFixtures::RigModel()));
    PutBoneFile(disc / "Data" / "Common" / "Anims" / "walk.gr2",
                AnimationFile::WriteSectioned(AnimationFixtures::RigWalk()));
    // Has to precede the load below, whose path starts with the <CP> shortcut.
    DVDSetRoot(disc.string().c_str());
    FileSystem::Instance().SetShortcut("<CP>", "Data/Common");
    FileSystem::Instance().SetShortcut("<PP>", "Data/Wii");
    Granny::Instance().Init();
    AssetManager::Instance().Init();
    // Loaded once and kept for the whole process; each input's model looks it up as "walk".
    Granny::Instance().LoadAnimation("<CP>/Anims/walk.gr2", 0);
    return true;
}

// Both readers work on the caller's bytes without copying them here, so the same vector can be
// read again, as the bone effects case does.
void ReadBoneElement(GameElement& element, std::vector<unsigned char>& bytes, bool binary)
{
    if (binary)
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        element.Serialize(&reader, "Bones");
        return;
    }
    MemFile file;
    // The last argument hands over no block to free, since the vector keeps its storage. Empty
    // data is passed as null with length 0.
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    element.Serialize(&reader, "Bones");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartBoneDisc();
    (void)started;
    // Three bytes are the least that fill the control values; exactly three leave an empty
    // payload.
    if (size < 3 || size > 1 << 16)
        return 0;
    const uint8_t which = data[0];
    const bool binary = (data[1] & 1) != 0;
    // Runs from 0 to just under 4: a byte of 64 gives 1.0 and 255 about 3.98, so strengths above 1
    // are tried too.
    const float strength = static_cast<float>(data[2]) / 64.0f;
    std::vector<unsigned char> bytes(data + 3, data + size);

    FuzzFigure figure;
    figure.SetName("Figure");
    figure.SetModel(AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0), true);
    GrannyModel* model = figure.GetModel();
    if (model != nullptr)
    {
        // Starting the walk and moving half a second on gives the elements a pose from inside the
        // animation.
        if (AnimationTracker* walk = model->GetAnimationTracker("walk", false))
            walk->StartForward();
        model->Update(0.5f);
    }
    GeParticleSystem sparks;
    sparks.SetName("Sparks");

    switch (which % 3)
    {
    case 0:
    {
        BoneEffects effects;
        ReadBoneElement(effects, bytes, binary);
        for (int frame = 0; frame < 2; ++frame)
        {
            figure.Update(0.1f);
            // The top bit of the selector is the flag, independent of the case: 0x81 is 129, which
            // divides by 3, so it comes here with the flag set.
            effects.Apply(model, strength, (which & 0x80) != 0);
            (void)effects.DescribeMoved();
        }
        // Reads the same bytes into an element that has already been applied, so loading over
        // existing state is covered as well.
        ReadBoneElement(effects, bytes, binary);
        effects.Apply(model, strength, false);
        effects.DestroySkeletonCache();
        break;
    }
    case 1:
    {
        // Held by pointer so that it can be destroyed before the particle system.
        auto jointer = std::make_unique<ParticleBoneJointer>();
        ReadBoneElement(*jointer, bytes, binary);
        for (int frame = 0; frame < 3; ++frame)
        {
            figure.Update(0.1f);
            jointer->Update(0.1f);
            // Takes effect on the next round: frame 1 switches it off, frame 2 updates it while
            // off and then switches it on again.
            jointer->SetEnabled(frame != 1);
        }
        jointer.reset();
        // Updates the particle system after its jointer is gone, which would show a link left
        // behind.
        sparks.Update(0.1f);
        break;
    }
    default:
    {
        MirrorDravin mirror;
        ReadBoneElement(mirror, bytes, binary);
        mirror.Update(0.5f);
        mirror.Render();
        break;
    }
    }
    return 0;
}
