#pragma once
// A player on the small rig with the clips the mini-games play: the idle, the
// rockfall's dodge and failure, and the ledge's right-side set. The loops
// move the root 1 m a second along +Z; the one-shot clips carry their finish
// sync points halfway. Builds on PlayerTest, whose player is created once
// this disc is in place.

#include "Game/Player/PlayerAnimationController.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "tests/Game/Player/PlayerFigureFixture.h"

#include <string>
#include <vector>

namespace MinigameFigure
{

struct Clip
{
    const char* name;
    float duration;
    bool loop;
    // Metres the root moves over the clip.
    float travel = 0.0f;
    // A finish sync point halfway with this parameter, when set.
    const char* finish = nullptr;
};

inline const std::vector<Clip>& Clips()
{
    static const std::vector<Clip> clips = {
        {"idle", 1.0f, true},
        {"rockfall_successful", 1.0f, false, 0.0f, "finish"},
        {"rockfall_unsuccessful", 1.0f, false, 0.0f, "finish"},
        {"balance_side_right_start", 0.5f, false, 0.0f, "balanceStart"},
        {"balance_side_right_idle", 1.0f, true},
        {"balance_side_right_loop", 1.0f, true, 1.0f},
        {"balance_side_right_loop_back", 1.0f, true, 1.0f},
        {"balance_side_right_stop", 0.5f, false, 0.0f, "balanceStop"},
        {"balance_side_right_fall", 1.0f, false, 0.0f, "finish"},
    };
    return clips;
}

inline AnimationFile::Content MovingClip(const Clip& clip)
{
    AnimationFile::Content content = PlayerFigure::StillClip(clip.name, clip.duration);
    content.animations[0].groups = {
        {"dravin_model", {{"jRoot", {{0, {0, 0, 0}}, {clip.duration, {0, 0, clip.travel}}}, {}, {}}}}};
    return content;
}

class Disc
{
public:
    // With clips beyond the common set (the model's tracks are its library's clips).
    explicit Disc(const std::vector<Clip>& extraClips = {})
    {
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        disc.Put("Data/Common/Characters/PC/Meshes/dravin_model.gr2", PlayerFigure::Rig());
        std::string library = "<AnimationLibrary model=\"dravin_model\">\n";
        std::vector<Clip> clips = Clips();
        clips.insert(clips.end(), extraClips.begin(), extraClips.end());
        for (const Clip& clip : clips)
        {
            library += std::string("<Animation name=\"") + clip.name + "\" speed=\"1\" mode=\"" +
                       (clip.loop ? "2" : "0") + "\" fileName=\"[CP]/Anims/" + clip.name + "\"";
            if (clip.finish != nullptr)
                library += std::string(">\n<AnimationSyncPoint time=\"") + std::to_string(clip.duration / 2.0f) +
                           "\" type=\"finishSpecialAnimation\" parameter=\"" + clip.finish + "\"/>\n</Animation>\n";
            else
                library += "/>\n";
            disc.Put(std::string("Data/Common/Anims/") + clip.name + ".gr2", MovingClip(clip));
        }
        library += "</AnimationLibrary>\n";
        disc.Put("Data/Common/Characters/PC/Libraries/PC.xml", std::vector<uint8_t>(library.begin(), library.end()));
        DVDInit();
    }
    ~Disc()
    {
        ExitAnimationSystem();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
        TimeInfo::Instance().Reset();
    }
    Disc(const Disc&) = delete;
    Disc& operator=(const Disc&) = delete;

    AnimationDisc disc;
};

} // namespace MinigameFigure

class MinigameFigureTest : protected MinigameFigure::Disc, public PlayerTest
{
protected:
    explicit MinigameFigureTest(const std::vector<MinigameFigure::Clip>& extraClips = {}) : Disc(extraClips) {}

    // The player and his animations advance, then the trigger.
    void Advance(GameElement& trigger, float dt)
    {
        TimeInfo::Instance().deltaTime = dt;
        player->Update(dt);
        AnimationSystem::Instance().Update(dt);
        Hud::Instance().Update(dt);
        trigger.Update(dt);
    }
    PlayerAnimationController::AnimationId Playing() const
    {
        return player->animationController->GetCurrentStartAnimation();
    }
};
