#pragma once
// The player's sounds, with its footsteps: the event of each ground under the
// feet (walking or running, scripts may override it), louder near the camera.

#include "Game/Character/CharacterSoundController.h"
#include "Game/GameSettings.h"
#include "Library/Util/String.h"

class Player;

class PlayerSoundController : public CharacterSoundController
{
public:
    // Footsteps come at most once per this many seconds.
    static constexpr float FOOTSTEP_INTERVAL = 0.2f;
    // A ground type sounds only above this weight under the feet.
    static constexpr float GROUND_WEIGHT_AUDIBLE = 0.1f;
    static const char* const groundSoundNamesRunning[GameSettings::GROUND_COUNT];
    static const char* const groundSoundNamesWalking[GameSettings::GROUND_COUNT];

    explicit PlayerSoundController(Player* owner = nullptr);
    ~PlayerSoundController() override;

    const char* GetClassName() const override { return "PlayerSoundController"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override {}
    void Activate() override;
    void Update(float dt) override;
    void OnLevelExit() {}

    void PlayFootStep(const Vector3& position, const Vector3& direction);
    // The script's name is copied: it need not outlive the call.
    void OverrideFootstepSound(bool override, GameSettings::GroundType ground, bool running, const char* eventName);
    // The event a footstep on that ground plays: the override, else the default.
    const char* FootstepEventName(GameSettings::GroundType ground, bool running) const;

    Player* player = nullptr;
    String overriddenFootStepSoundsRunning[GameSettings::GROUND_COUNT];
    String overriddenFootStepSoundsWalking[GameSettings::GROUND_COUNT];
    float playFootstepTimer = FOOTSTEP_INTERVAL;
    float playerDistanceVolumeFactor = 1.0f;
};
