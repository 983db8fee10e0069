#pragma once
// The flying bosses' figures on a disc of their own: one rig for both (as
// "PassBoss_model" and "WallBoss_model") with the root, the sense bone
// "bjSpine3" 0.6 m ahead of the root, the tail "bjTail4" a metre up and
// behind with its direction axis pointing down, and the six feather bones;
// the libraries "PassBoss" and "Wallboss" with every clip the bosses map.
// The sweeps and the moves carry root motion along +z (the sweeps 2 m a
// second over 3 s); the hover and idle loops beat their wings ("wing" sound
// events) at 0.25 and 0.75 of their second. Sound presets "PassBoss" and
// "Wallboss" name every sound the bosses and their states play.

#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Sound/SoundPresets.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Support/AnimationDisc.h"

#include <cstring>
#include <string>
#include <vector>

namespace FlyingBossKit
{

constexpr float SWEEP_SECONDS = 3.0f;
constexpr float SWEEP_TRAVEL = 6.0f;
constexpr float MOVE_SPEED = 1.0f;
// Where the bones sit in the rig, from the root.
constexpr float SENSE_BONE_AHEAD = 0.6f;
constexpr float TAIL_HEIGHT = 1.0f;
// The sounds the bosses and their states play, by name.
inline const std::vector<const char*>& SoundNames()
{
    static const std::vector<const char*> names = {"en_driveby_prepare", "en_driveby_drive", "en_driveby_hit",
                                                   "en_push", "en_recharge", "en_stomp", "en_hurt"};
    return names;
}

struct Clip
{
    const char* name;
    float duration;
    bool loop;
    float travel = 0.0f;
    bool wings = false;
};

inline std::vector<Clip> PassBossClips()
{
    return {
        {"hover", 1.0f, true, 0.0f, true},
        {"move", 1.0f, true, MOVE_SPEED},
        {"move_backwards", 1.0f, true, -MOVE_SPEED},
        {"hit_spell", 1.0f, false},
        {"hit_statue", 1.0f, false},
        {"attack_melee", 1.0f, false},
        {"attack_sweep", SWEEP_SECONDS, false, SWEEP_TRAVEL},
        {"teleport_appear", 1.0f, false},
        {"teleport_disappear", 1.0f, false},
        {"attack_push", 1.0f, false},
        {"recharge_loop", 1.0f, true},
        {"recharge_stop", 1.0f, false},
    };
}

inline std::vector<Clip> WallbossClips()
{
    return {
        {"idle", 1.0f, true, 0.0f, true},
        {"hover_move_loop1", 1.0f, true, MOVE_SPEED},
        {"hover_move_loop2", 1.0f, true, MOVE_SPEED},
        {"hover_move_back", 1.0f, true, -MOVE_SPEED},
        {"hit_statue", 1.0f, false},
        {"hit", 1.0f, false},
        {"attack_hands", 1.0f, false},
        {"attack_beak", 1.0f, false},
        {"attack_sweep_long", SWEEP_SECONDS, false, SWEEP_TRAVEL},
        {"appear", 1.0f, false},
        {"disappear", 1.0f, false},
        {"recharge_loop", 1.0f, true},
        {"recharge_stop", 1.0f, false},
    };
}

inline AnimationFile::Content Rig(const std::string& model, bool withTail = true)
{
    AnimationFile::Content content;
    content.sourceName = model + ".max";
    AnimationFile::Skeleton skeleton;
    skeleton.name = model + "Skeleton";
    auto bone = [&](const char* name, int parent, float x, float y, float z)
    {
        AnimationFile::Bone b;
        b.name = name;
        b.parent = parent;
        b.local.position = {x, y, z};
        skeleton.bones.push_back(b);
        return &skeleton.bones.back();
    };
    bone("bjRoot", -1, 0.0f, 0.0f, 0.0f);
    bone("bjSpine3", 0, 0.0f, 1.5f, SENSE_BONE_AHEAD);
    if (withTail)
    {
        // A quarter turn about x points the bone's direction axis down.
        AnimationFile::Bone* tail = bone("bjTail4", 0, 0.0f, TAIL_HEIGHT, -1.0f);
        tail->local.orientation = {0.70710678f, 0.0f, 0.0f, 0.70710678f};
    }
    for (int i = 2; i <= 6; i += 2)
    {
        bone(("bjLeftFeather" + std::to_string(i) + "Base").c_str(), 0, -0.5f * static_cast<float>(i), 1.5f, 0.0f);
        bone(("bjRightFeather" + std::to_string(i) + "Base").c_str(), 0, 0.5f * static_cast<float>(i), 1.5f, 0.0f);
    }
    content.skeletons = {skeleton};
    AnimationFile::Model entry;
    entry.name = model;
    content.models = {entry};
    return content;
}

inline AnimationFile::Content ClipOf(const std::string& model, const Clip& clip)
{
    AnimationFile::Content content;
    content.sourceName = std::string(clip.name) + ".max";
    AnimationFile::Animation animation;
    animation.name = clip.name;
    animation.duration = clip.duration;
    animation.groups = {{model, {{"bjRoot", {{0, {0, 0, 0}}, {clip.duration, {0, 0, clip.travel}}}, {}, {}}}}};
    content.animations = {animation};
    return content;
}

// A preset of the name giving the bosses' sounds (all, or only the one
// named) an event of the test sound project.
inline SoundSettingPreset Preset(const char* name, int eventId, const char* only = nullptr)
{
    SoundSettingPreset preset;
    preset.presetName = name;
    for (const char* sound : SoundNames())
        for (int id = 0; id < CharacterSoundController::SOUND_ID_COUNT; ++id)
            if (std::strcmp(CharacterSoundController::soundIdNames[id], sound) == 0 &&
                (only == nullptr || std::strcmp(only, sound) == 0))
            {
                SoundSetting::CategoryNamePair pair;
                pair.category = id;
                pair.eventId = eventId;
                preset.events.push_back(pair);
            }
    preset.numEvents = static_cast<int>(preset.events.size());
    return preset;
}

// What a disc of boss figures leaves behind: the characters, the libraries
// and the animation system, the loaded files and assets, the clock.
inline void ReleaseFigures()
{
    CharacterManager::Instance().Reset();
    ExitAnimationSystem();
    Granny::Instance().UnloadAll();
    AssetManager::Instance().Exit();
    TimeInfo::Instance().Reset();
}

class Disc
{
public:
    explicit Disc(bool withTail = true)
    {
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        Put("PassBoss_model", "PassBoss", PassBossClips(), withTail);
        Put("WallBoss_model", "Wallboss", WallbossClips(), withTail);
    }
    ~Disc() { ReleaseFigures(); }
    Disc(const Disc&) = delete;
    Disc& operator=(const Disc&) = delete;

    AnimationDisc disc;

private:
    void Put(const std::string& model, const std::string& library, const std::vector<Clip>& clips, bool withTail)
    {
        const std::string enemies = "Data/Common/Characters/Enemies/";
        disc.Put(enemies + "Meshes/" + model + ".gr2", Rig(model, withTail));
        std::string text = "<AnimationLibrary model=\"" + model + "\">\n";
        for (const Clip& clip : clips)
        {
            text += std::string("<Animation name=\"") + clip.name + "\" speed=\"1\" mode=\"" + (clip.loop ? "2" : "0") +
                    "\" fileName=\"[CP]/Anims/" + library + "/" + clip.name + "\"";
            if (clip.wings)
                text += ">\n<AnimationSyncPoint time=\"0.25\" type=\"soundEvent\" parameter=\"wing\"/>\n"
                        "<AnimationSyncPoint time=\"0.75\" type=\"soundEvent\" parameter=\"wing\"/>\n</Animation>\n";
            else
                text += "/>\n";
            disc.Put("Data/Common/Anims/" + library + "/" + clip.name + ".gr2", ClipOf(model, clip));
        }
        text += "</AnimationLibrary>\n";
        disc.Put(enemies + "Libraries/" + library + ".xml", std::vector<uint8_t>(text.begin(), text.end()));
    }
};

} // namespace FlyingBossKit
