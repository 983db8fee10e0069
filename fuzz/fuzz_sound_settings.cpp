// The sound keys of level and settings files are outside input: any text read
// into the level's sound set-up, the sound presets, a preset object and both
// sound elements, on the sound kit stand-in with a small project, must neither
// fault nor leave anything behind.
#include "Console/DVD/DVD.h"
#include "Console/OS/OS.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/Sound/LevelSoundSettings.h"
#include "Game/Sound/SoundPresets.h"
#include "Library/File/MemFile.h"
#include "Library/GameElements/SoundElement.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Sound/SoundEngine.h"
#include "tools/Builders/SoundSettingsSeeds.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
class FuzzPresetObject : public SoundPresetObject
{
public:
    void ApplySoundPreset(SoundSettingPreset*) override {}
};

// A disc folder with the project, the engine started on it, once per process.
bool StartEngine()
{
    namespace fs = std::filesystem;
    const fs::path disc = fs::temp_directory_path() / ("zav_fuzz_sound_" + std::to_string(::getpid()));
    fs::create_directories(disc / "wii" / "Sfx" / "projects");
    const std::vector<uint8_t> project = WriteSoundProject(MakeSoundSettingsProject());
    std::ofstream(disc / "wii" / "Sfx" / "projects" / "ZAV_01.fev", std::ios::binary)
        .write(reinterpret_cast<const char*>(project.data()), static_cast<std::streamsize>(project.size()));
    OSSetVirtualClock(true);
    DVDSetRoot(disc.string().c_str());
    SoundEngine& engine = SoundEngine::Instance();
    engine.AllocMemoryBlockForFmod();
    engine.Init(false, 0);
    engine.AddSoundProject("ZAV_01.fev", false);
    MusicPlayer::Instance().Init();
    AmbiencePlayer::Instance().Init();
    return true;
}

template <class T> void Read(T& object, const char* name, std::vector<unsigned char>& bytes)
{
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    object.Serialize(&reader, name);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartEngine();
    (void)started;
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    Read(LevelSoundSettings::Instance(), "LevelSoundSettings", bytes);
    Read(SoundPresetManager::Instance(), "Sound Presets", bytes);
    {
        FuzzPresetObject object;
        Read(object, "Voice", bytes);
        SoundElement2D flat;
        Read(flat, "Shrine", bytes);
        SoundElement3D box;
        Read(box, "Waterfall", bytes);
        box.Reset();
        box.Update(0.1f);
        flat.Update(0.1f);
    }
    SoundEngine::Instance().Update(0.1f);
    MusicPlayer::Instance().Update(0.1f);
    AmbiencePlayer::Instance().Update(0.1f);

    LevelSoundSettings::Instance().Exit();
    SoundPresetManager::Instance().DeletePresets();
    MusicPlayer::Instance().Reset();
    AmbiencePlayer::Instance().OnLevelExit();
    return 0;
}
