#pragma once
// The arena's sounds: the test sound project with an event for each
// character sound the monk and the climber play, their presets "Monk1" and
// "Climber1" known to the preset manager (so enemies made afterwards take
// them), and the engine started on the virtual clock. What plays is read
// back through the sound kit's host view.

#include "Game/Sound/SoundPresets.h"
#include "Library/Sound/SoundEngine.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace Arena
{

class Sounds
{
public:
    // The character sounds of both classes: prepare, flight and impact of the
    // orb, the grab, the strike back and the voices of hurt, death and attack;
    // and the quick swipe, for enemies that borrow the presets.
    static constexpr int IDS[] = {38, 39, 40, 43, 64, 71, 75, 81, 83, 84, 72};
    // The orb's flight sound loops until it is stopped.
    static constexpr int LOOPING = 39;
    // The camp boss's preset "CampBoss": its steps and the lightning's
    // preparation, control and hit.
    static constexpr int CAMP_IDS[] = {16, 45, 46, 47};

    static std::string Path(const char* preset, int id)
    {
        return "ZAV_01/Sfx/Enemies/" + std::string(preset) + "_" + std::to_string(id);
    }

    // A class's preset, the sound ids it names and those of them that loop.
    struct Preset
    {
        const char* name;
        std::vector<int> ids;
        std::vector<int> looping;
    };

    Sounds()
        : Sounds({{PRESETS[0], {std::begin(IDS), std::end(IDS)}, {LOOPING}},
                  {PRESETS[1], {std::begin(IDS), std::end(IDS)}, {LOOPING}},
                  {PRESETS[2], {std::begin(CAMP_IDS), std::end(CAMP_IDS)}, {}}})
    {
    }
    explicit Sounds(const std::vector<Preset>& presets)
    {
        SoundProjectDesc desc = SoundTest::Project();
        const uint32_t enemies = desc.AddGroup("Enemies", 0, 4000);
        const uint32_t category = desc.CategoryIndex("sfx");
        uint32_t next = 500;
        for (const Preset& preset : presets)
            for (const int id : preset.ids)
            {
                const bool loops = std::find(preset.looping.begin(), preset.looping.end(), id) != preset.looping.end();
                SoundProjectDesc::Event e;
                e.name = std::string(preset.name) + "_" + std::to_string(id);
                e.id = next++;
                e.group = enemies;
                e.category = category;
                e.loop = loops;
                e.duration = loops ? 0.0f : 1.0f;
                desc.AddEvent(e);
            }
        OSSetVirtualClock(true);
        WriteTestSoundProject(disc, desc);
        DVDSetRoot(disc.String().c_str());
        sound.emplace(true);
        SoundEngine& engine = SoundEngine::Instance();
        EXPECT_TRUE(engine.isInitalised && engine.AddSoundProject("ZAV_01.fev", false));
        SoundPresetManager& manager = SoundPresetManager::Instance();
        for (const Preset& preset : presets)
        {
            auto* made = new SoundSettingPreset();
            made->presetName = preset.name;
            for (const int id : preset.ids)
            {
                SoundSetting::CategoryNamePair pair;
                pair.category = id;
                pair.eventName = Path(preset.name, id).c_str();
                pair.eventId = engine.GetEventUniqueIdFromEventName(Path(preset.name, id).c_str());
                EXPECT_GE(pair.eventId, 0) << Path(preset.name, id);
                made->events.push_back(pair);
            }
            made->numEvents = static_cast<int>(made->events.size());
            manager.presets.push_back(made);
            added.push_back(made);
        }
    }
    ~Sounds()
    {
        SoundPresetManager& manager = SoundPresetManager::Instance();
        for (SoundSettingPreset* preset : added)
        {
            std::erase(manager.presets, preset);
            delete preset;
        }
        SoundTest::StopTestSoundEngine(sound);
    }
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // Live instances of the preset's sound.
    static std::vector<SoundKitInstance> Playing(const char* preset, int id)
    {
        std::vector<SoundKitInstance> found;
        for (const SoundKitInstance& instance : SoundKitHost::Instances())
            if (instance.path == Path(preset, id))
                found.push_back(instance);
        return found;
    }

private:
    static constexpr const char* PRESETS[] = {"Monk1", "Climber1", "CampBoss"};

    TempFolder disc;
    std::optional<ScopedSoundEngine> sound;
    std::vector<SoundSettingPreset*> added;
};

} // namespace Arena
