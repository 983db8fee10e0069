#pragma once
// A player on a figure of its own: a small rig with the bones the combat
// states and the head look up ("jSpine4", "jNeck", "jHead", "jRightHand",
// "jRightWeaponBone") and a library "PC" of motionless clips of known
// lengths for the reactions, strikes, destroy moves and the struggle; the
// four destroy gestures as
// motion classifiers (a wipe swings along x, a push along z, each label 0),
// fed from controller 0 through the controller stand-in. Builds on
// PlayerTest, whose player is created once this disc is in place.

#include "Console/DVD/DVD.h"
#include "Console/Kits/Motion/MotionKit.h"
#include "Console/WPAD/WPADHost.h"
#include "Game/Assets/AssetManager.h"
#include "Library/Input/wii/LiveMovePro.h"
#include "Library/Input/wii/WiiInput.h"
#include "tools/Builders/MotionClassifierWriter.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Support/AnimationDisc.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace PlayerFigure
{

struct Clip
{
    const char* name;
    float duration;
    // A sync point "animSync" at this time with this parameter, when set.
    float syncTime = -1.0f;
    const char* syncParameter = "";
};

inline const std::vector<Clip>& Clips()
{
    static const std::vector<Clip> clips = {
        {"idle", 1.0f},
        {"get_hit_soft", 1.0f},
        {"get_hit_hard", 2.0f},
        {"get_hit_pushed", 1.0f},
        {"combat_grabbed_get_pulled", 1.0f},
        {"death", 3.0f},
        {"combat_melee_slash_first", 0.5f},
        {"combat_melee_slash_left", 0.75f},
        {"combat_melee_slash_right", 0.9f},
        {"combat_hit1_wall", 0.4f},
        {"combat_hit2_wall", 0.2f},
        {"combat_hit3_wall", 0.32f},
        {"rip_left_push", 0.5f},
        {"rip_left_slice", 0.5f},
        {"rip_right_push", 0.5f},
        {"rip_right_slice", 0.5f},
        {"struggleWinning", 2.0f},
        {"struggleLosing", 2.0f},
        {"pickup_low", 1.0f, 0.4f},
        {"pickup_high", 1.0f, 0.4f},
        {"open_door", 1.0f, 0.5f},
    };
    return clips;
}

// A clip of the rig; its root travels the distance over the clip (still by default).
inline AnimationFile::Content StillClip(const std::string& name, float duration, const Vector3& travel = Vector3::ZERO)
{
    AnimationFile::Content content;
    content.sourceName = name + ".max";
    AnimationFile::Animation animation;
    animation.name = name;
    animation.duration = duration;
    animation.groups = {
        {"dravin_model", {{"jRoot", {{0, {0, 0, 0}}, {duration, {travel.x, travel.y, travel.z}}}, {}, {}}}}};
    content.animations = {animation};
    return content;
}

inline AnimationFile::Content Rig()
{
    AnimationFile::Content content;
    content.sourceName = "dravin_model.max";
    AnimationFile::Skeleton skeleton;
    skeleton.name = "DravinSkeleton";
    auto bone = [&](const char* name, int parent, float x, float y, float z)
    {
        AnimationFile::Bone b;
        b.name = name;
        b.parent = parent;
        b.local.position = {x, y, z};
        skeleton.bones.push_back(b);
    };
    bone("jRoot", -1, 0.0f, 0.0f, 0.0f);
    bone("jSpine4", 0, 0.0f, 1.3f, 0.0f);
    bone("jNeck", 1, 0.0f, 0.2f, 0.0f);
    bone("jHead", 2, 0.0f, 0.1f, 0.0f);
    bone("jRightHand", 1, 0.3f, -0.4f, 0.2f);
    bone("jRightWeaponBone", 4, 0.0f, -0.1f, 0.1f);
    bone("jLeftHand", 1, -0.3f, -0.4f, 0.2f);
    bone("jLeftFoot", 0, -0.15f, 0.05f, 0.0f);
    bone("jRightFoot", 0, 0.15f, 0.05f, 0.0f);
    content.skeletons = {skeleton};
    AnimationFile::Model model;
    model.name = "dravin_model";
    content.models = {model};
    return content;
}

constexpr int GESTURE_SAMPLES = 30;

// A swing from one side to the other along one axis (0 x, 1 y, 2 z), away
// from rest at its first sample.
inline std::vector<std::array<float, 3>> Swing(int axis)
{
    std::vector<std::array<float, 3>> trace;
    for (int k = 0; k < GESTURE_SAMPLES; ++k)
    {
        std::array<float, 3> sample{0.0f, 0.0f, 0.0f};
        sample[axis] = 2.5f * std::cos(3.14159265f * k / (GESTURE_SAMPLES - 1));
        sample[(axis + 1) % 3] = 0.5f;
        trace.push_back(sample);
    }
    return trace;
}

inline std::vector<uint8_t> Classifier(int axis)
{
    MotionClassifierDesc desc;
    desc.rejectDistance = 0.5f;
    desc.gestures = {{0, axis == 0 ? "wipe" : "push", Swing(axis)}};
    return WriteMotionClassifier(desc);
}

// The disc, the asset manager and the animation system the figure needs,
// set up before the player is created.
class Disc
{
public:
    // Extra clips join the library beside the figure's own.
    explicit Disc(const std::vector<Clip>& extraClips = {})
    {
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        disc.Put("Data/Common/Characters/PC/Meshes/dravin_model.gr2", Rig());
        std::string library = "<AnimationLibrary model=\"dravin_model\">\n";
        std::vector<Clip> clips = Clips();
        clips.insert(clips.end(), extraClips.begin(), extraClips.end());
        for (const Clip& clip : clips)
        {
            library += std::string("<Animation name=\"") + clip.name + "\" speed=\"1\" mode=\"2\" fileName=\"[CP]/Anims/" +
                       clip.name + "\"";
            if (clip.syncTime >= 0.0f)
                library += std::string(">\n<AnimationSyncPoint time=\"") + std::to_string(clip.syncTime) +
                           "\" type=\"animSync\" parameter=\"" + clip.syncParameter + "\"/>\n</Animation>\n";
            else
                library += "/>\n";
            disc.Put(std::string("Data/Common/Anims/") + clip.name + ".gr2", StillClip(clip.name, clip.duration));
        }
        library += "</AnimationLibrary>\n";
        disc.Put("Data/Common/Characters/PC/Libraries/PC.xml", std::vector<uint8_t>(library.begin(), library.end()));
        for (const char* name : {"wrWipe", "ncWipe"})
            disc.Put(std::string("Data/Wii/MotionClassifier/") + name + ".lmc", Classifier(0));
        for (const char* name : {"wrPush", "ncPush"})
            disc.Put(std::string("Data/Wii/MotionClassifier/") + name + ".lmc", Classifier(2));
        DVDInit();
        WPADHostReset();
        WiiInput::Instance().Exit();
        WiiInput::Instance().Init();
        WPADHostConnect(0);
        WPADHostAttachNunchuk(0, true);
        LiveMovePro::Instance().Exit();
        LiveMovePro::Instance().Init();
    }
    ~Disc()
    {
        LiveMovePro::Instance().Exit();
        WiiInput::Instance().Exit();
        WPADHostReset();
        ExitAnimationSystem();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
        TimeInfo::Instance().Reset();
    }
    Disc(const Disc&) = delete;
    Disc& operator=(const Disc&) = delete;

    AnimationDisc disc;
};

} // namespace PlayerFigure

class PlayerFigureTest : protected PlayerFigure::Disc, public PlayerTest
{
protected:
    explicit PlayerFigureTest(const std::vector<PlayerFigure::Clip>& extraClips = {}) : Disc(extraClips) {}
    // One frame of dt on the frame clock as well (states that run on the
    // unscaled frame time read it there), the controllers at rest.
    void Frame(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            Frame(dt, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    }
    // One frame with the Wii Remote and the Nunchuk at these accelerations.
    void Frame(float dt, const std::array<float, 3>& remote, const std::array<float, 3>& nunchuk)
    {
        WPADHostSetAccel(0, remote[0], remote[1], remote[2]);
        WPADHostSetNunchukAccel(0, nunchuk[0], nunchuk[1], nunchuk[2]);
        WiiInput::Instance().Update(dt);
        LiveMovePro::Instance().Update(dt);
        TimeInfo::Instance().deltaTime = dt;
        player->Update(dt);
        AnimationSystem::Instance().Update(dt);
    }
    // A wipe (axis 0) or push (axis 2) with the Wii Remote or the Nunchuk at
    // 60 frames a second, between rests (the motion starts from rest and ends
    // on it).
    void Gesture(int axis, bool nunchuk)
    {
        Frame(1.0f / 60.0f, 5);
        for (const std::array<float, 3>& sample : PlayerFigure::Swing(axis))
            Frame(1.0f / 60.0f, nunchuk ? std::array<float, 3>{} : sample, nunchuk ? sample : std::array<float, 3>{});
        Frame(1.0f / 60.0f, LM_STILL_SAMPLES + 4);
    }
    PlayerStateMachine::State Current() const { return player->stateMachine->currentState; }
};
