#pragma once
// The shadow boss's figure on a disc of its own: the rig "SHADOWBOSS_V1_model"
// with the root, the sense bone "bjSpine5" 2.5 up and the hand
// "bjRightHandMid" (HAND), and the mesh "SHADOWBOSS_V1_mesh" the character
// table names: a crouched body of boxes bound to those bones (the enemy pass
// lights it white, whatever its material); the library "Shadowboss" with
// every clip the boss maps (and "crouchHit"). The walk stamps ("stomp" sound events at a quarter
// and three quarters of its second), the heavy swing smashes ("smash" at
// 0.5 s), every crouch leap lands ("land" at LAND_AT of its length). A crouch
// leap's root motion carries the boss, turned to its corner's facing and at
// the third stage's scale, from its corner to the next one that way (the
// outward leaps from the even corners, the inward ones from the odd), and
// comes down by LAND_AT of the leap, before the state's landing pull starts.
// Sound preset "ShadowBoss" names every sound the boss and its leaps play.

#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyStates/EnemyJumpState.h"
#include "Game/Enemy/ShadowBoss.h"
#include "Game/Sound/SoundPresets.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/Enemy/FlyingBossKit.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ShadowBossKit
{

constexpr const char* MODEL = "SHADOWBOSS_V1_model";
constexpr const char* MESH = "SHADOWBOSS_V1_mesh";
constexpr float BODY_COLOUR[3] = {0.75f, 0.1f, 0.2f};
constexpr float SENSE_HEIGHT = 2.5f;
// Where the hand sits in the rig, from the root.
constexpr Vector3 HAND{0.6f, 2.0f, 0.8f};
// A crouch leap's own length, before the state stretches it.
constexpr float LEAP_SECONDS = 2.0f;
constexpr float LAND_AT = 0.75f;
constexpr float WALK_SPEED = 1.0f;
// The character sounds of the boss, its leaps, its weapon and its swipe.
inline const std::vector<int>& SoundIds()
{
    static const std::vector<int> ids = {6, 15, 16, 24, 25, 38, 39, 40, 72, 82, 85, 86};
    return ids;
}

struct SyncPoint
{
    float time;
    const char* type;
    const char* parameter;
};

struct Clip
{
    std::string name;
    float duration = 1.0f;
    bool loop = false;
    Vector3 travel = Vector3::ZERO;
    std::vector<SyncPoint> syncPoints;
    // The part of the clip by which the travel is done (it stands still after).
    float arrival = 1.0f;
};

// The leap from a corner to the next one that way, in the boss's own frame
// at that corner (turned to the corner's facing, scaled for the third stage).
inline Vector3 LeapTravel(int from, bool right)
{
    const int to = (from + (right ? 1 : EnemyJumpState::NUM_CORNERS - 1)) % EnemyJumpState::NUM_CORNERS;
    const Vector3 world = EnemyJumpState::CORNERS[to] - EnemyJumpState::CORNERS[from];
    const Quaternion back(Vector3(0.0f, 1.0f, 0.0f), -Math::ToRadians(EnemyJumpState::CornerAngle(from)));
    return back.Rotate(world) * (1.0f / ShadowBoss::STAGE3_SCALE);
}

inline std::vector<Clip> Clips()
{
    const std::vector<SyncPoint> land = {{LEAP_SECONDS * LAND_AT, "animSync", "land"}};
    std::vector<Clip> clips = {
        {"stand", 1.0f, true},
        {"lookLeft", 1.0f, false},
        {"lookRight", 1.0f, false},
        {"walkLoop",
         1.0f,
         true,
         Vector3(0.0f, 0.0f, WALK_SPEED),
         {{0.25f, "soundEvent", "stomp"}, {0.75f, "soundEvent", "stomp"}}},
        {"turn90left", 1.0f, false},
        {"turn90right", 1.0f, false},
        {"attackRanged", 1.0f, false},
        {"attackControlLoop", 1.0f, true},
        {"attackMelee", 1.0f, false, Vector3::ZERO, {{0.5f, "animSync", "smash"}}},
        {"attackMeleeShort", 1.0f, false},
        {"symbolDestroy01", 1.0f, false},
        {"wounded", 1.0f, false},
        {"crouchHit", 1.0f, false},
        {"teleportIn", 1.0f, false},
        {"teleportOut", 1.0f, false},
        {"death", 1.0f, false},
        {"stunnedLoop", 1.0f, true},
        {"weakspotDestroy01", 1.0f, false},
        {"crouchIdle", 1.0f, true},
        {"crouchOutwardRight", LEAP_SECONDS, false, LeapTravel(0, true), land, LAND_AT},
        {"crouchInwardRight", LEAP_SECONDS, false, LeapTravel(1, true), land, LAND_AT},
        {"crouchOutwardLeft", LEAP_SECONDS, false, LeapTravel(0, false), land, LAND_AT},
        {"crouchInwardLeft", LEAP_SECONDS, false, LeapTravel(1, false), land, LAND_AT},
        {"crouchRoar", 1.0f, false},
        {"crouchAttackStart", 1.0f, false},
        {"crouchAttackStop", 1.0f, false},
    };
    return clips;
}

// The figure as the animation kit's text: the rig, and the mesh of boxes on
// its bones. The figure faces +Z, its right side along +X.
inline std::string Figure()
{
    auto at = [](const Vector3& v)
    { return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z); };
    auto colour = [](const float* c)
    { return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]); };
    std::string text = std::string("skeleton ") + MODEL + "Skeleton\n";
    text += "bone bjRoot at 0 0 0\n";
    text += std::string("bone ") + ShadowBoss::SENSE_BONE + " at 0 " + std::to_string(SENSE_HEIGHT) + " 0 parent bjRoot\n";
    text += "bone bjRightHandMid at " + at(HAND) + " parent bjRoot\n";
    text += "material Body colour " + colour(BODY_COLOUR) + "\n";
    text += std::string("model ") + MODEL + " file Meshes/" + MODEL + "\n";
    text += std::string("model ") + MESH + " file Meshes/" + MESH + "\n";
    // Haunches low and wide, the back bent forward over them, the head low in front.
    text += R"(box bjRoot -0.8 0 -0.7 0.8 1.1 0.6 material Body
box bjSpine5 -0.7 -1.4 -0.4 0.7 0 0.7 material Body
box bjSpine5 -0.3 -0.6 0.7 0.3 0 1.2 material Body
box bjRightHandMid -0.2 -0.2 -0.2 0.2 0.2 0.3 material Body
)";
    return text;
}

inline AnimationFile::Content ClipOf(const Clip& clip)
{
    AnimationFile::Content content;
    content.sourceName = clip.name + ".max";
    AnimationFile::Animation animation;
    animation.name = clip.name;
    animation.duration = clip.duration;
    const Vector3& t = clip.travel;
    const float arrived = clip.duration * clip.arrival;
    std::vector<AnimationFile::PositionKey> keys = {{0, {0, 0, 0}}, {arrived, {t.x, t.y, t.z}}};
    if (clip.arrival < 1.0f)
        keys.push_back({clip.duration, {t.x, t.y, t.z}});
    animation.groups = {{MODEL, {{"bjRoot", keys, {}, {}}}}};
    content.animations = {animation};
    return content;
}

// A preset "ShadowBoss" giving the boss's sounds (all, or only the one id)
// an event of the test sound project.
inline SoundSettingPreset Preset(int eventId, int only = -1)
{
    SoundSettingPreset preset;
    preset.presetName = ShadowBoss::SOUND_PRESET;
    for (const int id : SoundIds())
        if (only < 0 || only == id)
        {
            SoundSetting::CategoryNamePair pair;
            pair.category = id;
            pair.eventId = eventId;
            preset.events.push_back(pair);
        }
    preset.numEvents = static_cast<int>(preset.events.size());
    return preset;
}

class Disc
{
public:
    Disc()
    {
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        const std::string enemies = "Data/Common/Characters/Enemies/";
        const std::string library = ShadowBoss::ANIMATION_LIBRARY;
        AnimationText figure;
        std::vector<std::string> errors;
        EXPECT_TRUE(ParseAnimationText(Figure(), "shadowboss.txt", figure, errors))
            << (errors.empty() ? "" : errors.front());
        for (const AnimationText::File& file : figure.files)
            disc.Put(enemies + file.name, file.content);
        std::string text = std::string("<AnimationLibrary model=\"") + MODEL + "\">\n";
        for (const Clip& clip : Clips())
        {
            text += "<Animation name=\"" + clip.name + "\" speed=\"1\" mode=\"" + (clip.loop ? "2" : "0") +
                    "\" fileName=\"[CP]/Anims/" + library + "/" + clip.name + "\"";
            if (clip.syncPoints.empty())
                text += "/>\n";
            else
            {
                text += ">\n";
                for (const SyncPoint& point : clip.syncPoints)
                    text += "<AnimationSyncPoint time=\"" + std::to_string(point.time) + "\" type=\"" +
                            point.type + "\" parameter=\"" + point.parameter + "\"/>\n";
                text += "</Animation>\n";
            }
            disc.Put("Data/Common/Anims/" + library + "/" + clip.name + ".gr2", ClipOf(clip));
        }
        text += "</AnimationLibrary>\n";
        disc.Put(enemies + "Libraries/" + library + ".xml", std::vector<uint8_t>(text.begin(), text.end()));
    }
    ~Disc() { FlyingBossKit::ReleaseFigures(); }
    Disc(const Disc&) = delete;
    Disc& operator=(const Disc&) = delete;

    AnimationDisc disc;
};

} // namespace ShadowBossKit
