/*
 * Chooses, mixes and starts the player's footstep events. Update derives a loudness factor from
 * the distance to the active camera and counts down the pause between steps. PlayFootStep reads
 * the ground under the feet, sums a weight per ground type, gets the event name from
 * FootstepEventName and plays the audible ones, scaled by the level's volume, the weight and that
 * factor. The next step can sound once Update has run the timer down, so the two depend on each
 * other.
 */
#include "Game/Player/PlayerSoundController.h"

#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerFootstep.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/Sound/LevelSoundSettings.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"

#include <algorithm>

namespace PlayerSounds
{
// Full volume up to this camera distance, silent this much further on.
constexpr float FULL_VOLUME_DISTANCE = 3.0f;
// The fade starts where full volume ends, so silence begins at 3 + 20 = 23.
constexpr float FADE_DISTANCE = 20.0f;
} // namespace PlayerSounds

// Mud has no footstep of its own: it sounds like stone.
const char* const PlayerSoundController::groundSoundNamesRunning[GameSettings::GROUND_COUNT] = {
    "ZAV_01/Sfx/footsteps/carpet/footstep_run",   "ZAV_01/Sfx/footsteps/stone/footstep_run",
    "ZAV_01/Sfx/footsteps/wood/footstep_run",     "ZAV_01/Sfx/footsteps/gravel/footstep_run",
    "ZAV_01/Sfx/footsteps/stone/footstep_run",    "ZAV_01/Sfx/footsteps/snow_med/footstep_run",
    "ZAV_01/Sfx/footsteps/snow_thin/footstep_run", "ZAV_01/Sfx/footsteps/ice/footstep_run"};
// Both tables are indexed by the GroundType value, so their entries must keep the order of that
// enum.
const char* const PlayerSoundController::groundSoundNamesWalking[GameSettings::GROUND_COUNT] = {
    "ZAV_01/Sfx/footsteps/carpet/footstep_walk",   "ZAV_01/Sfx/footsteps/stone/footstep_walk",
    "ZAV_01/Sfx/footsteps/wood/footstep_walk",     "ZAV_01/Sfx/footsteps/gravel/footstep_walk",
    "ZAV_01/Sfx/footsteps/stone/footstep_walk",    "ZAV_01/Sfx/footsteps/snow_med/footstep_walk",
    "ZAV_01/Sfx/footsteps/snow_thin/footstep_walk", "ZAV_01/Sfx/footsteps/ice/footstep_walk"};

PlayerSoundController::PlayerSoundController(Player* owner) : CharacterSoundController(owner), player(owner) {}

PlayerSoundController::~PlayerSoundController() = default;

void PlayerSoundController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("PlayerSoundController", name);
    CharacterSoundController::Serialize(serializer, "CharacterSoundController");
    serializer->SectionEnd();
}

void PlayerSoundController::Activate()
{
    CharacterSoundController::Activate();
    preloadModule.ForceLoad();
}

void PlayerSoundController::Update(float dt)
{
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    // Without a camera nothing advances: the factor keeps its last value, the timer stands still
    // and the base class is not updated.
    if (!camera)
        return;
    Vector3 at = player ? player->GetPosition() : Vector3::ZERO;
    if (player && player->GetModel())
        at = player->GetModel()->GetPosition();
    const float distance = (at - camera->position).Length();
    // At distance 13 this gives 1 - (13 - 3) / 20 = 0.5; below 3 it would exceed 1 and beyond 23
    // turn negative, hence the clamp.
    playerDistanceVolumeFactor =
        std::clamp(1.0f - (distance - PlayerSounds::FULL_VOLUME_DISTANCE) / PlayerSounds::FADE_DISTANCE, 0.0f, 1.0f);
    CharacterSoundController::Update(dt);
    playFootstepTimer -= dt;
}

// Returns null for a ground outside the table. The pointer may lead into an override string, so
// use it before OverrideFootstepSound changes that slot.
const char* PlayerSoundController::FootstepEventName(GameSettings::GroundType ground, bool running) const
{
    if (ground < 0 || ground >= GameSettings::GROUND_COUNT)
        return nullptr;
    const String& overridden = running ? overriddenFootStepSoundsRunning[ground] : overriddenFootStepSoundsWalking[ground];
    if (!overridden.IsEmpty())
        return overridden.c_str();
    return running ? groundSoundNamesRunning[ground] : groundSoundNamesWalking[ground];
}

void PlayerSoundController::PlayFootStep(const Vector3& position, const Vector3&)
{
    if (playFootstepTimer > 0.0f)
        return;
    float weights[GameSettings::GROUND_COUNT] = {};
    unsigned char bytes[3];
    float corners[3];
    if (player && player->characterController && player->characterController->GetCurrentGroundAttr(bytes, corners))
    {
        for (int i = 0; i < 3; ++i)
        {
            GameSettings::GroundType ground = PlayerFootstep::GroundTypeFromAttribute(bytes[i]);
            // An undefined ground has no slot of its own in weights, so it counts as stone.
            if (ground == GameSettings::GROUND_UNDEFINED)
                ground = GameSettings::GROUND_STONE;
            // Corners on the same ground add up: stone 0.5, stone 0.3 and wood 0.2 give stone 0.8
            // and wood 0.2, so two events play, mixed by weight.
            weights[ground] += corners[i];
        }
    }
    else
        weights[GameSettings::GROUND_STONE] = 1.0f;

    const PlayerBaseState::MovementMode mode = PlayerBaseState::movementMode;
    // Any mode other than the two walks takes the running sounds.
    const bool running = mode != PlayerBaseState::MOVEMENT_WALK_FAST && mode != PlayerBaseState::MOVEMENT_WALK_SLOW;
    SoundEngine& engine = SoundEngine::Instance();
    const LevelSoundSettings& level = LevelSoundSettings::Instance();
    for (int g = 0; g < GameSettings::GROUND_COUNT; ++g)
    {
        if (weights[g] <= GROUND_WEIGHT_AUDIBLE)
            continue;
        const auto ground = static_cast<GameSettings::GroundType>(g);
        const char* name = FootstepEventName(ground, running);
        SoundEvent* event = engine.CreateEvent(name, false);
        if (event)
        {
            const float volume = level.GetFootstepLevelVolume(ground, running) * weights[g] * playerDistanceVolumeFactor;
            event->SetVolume(volume);
            event->SetPosition(position);
            event->Play();
            // Volume, position and start are set before the handover; the event is not touched
            // afterwards.
            engine.HandEventControlToSoundEngine(event);
            if (RunAccount::Instance().IsEnabled())
                RunAccount::Instance().Note(
                    String::Create("footstep %s at volume %.2f", name, static_cast<double>(volume)).c_str());
        }
        // Restarting the timer inside the loop does not silence the other grounds of this step,
        // because it is tested only on entry.
        playFootstepTimer = FOOTSTEP_INTERVAL;
    }
}

void PlayerSoundController::OverrideFootstepSound(bool override, GameSettings::GroundType ground, bool running,
                                                  const char* eventName)
{
    if (ground < 0 || ground >= GameSettings::GROUND_COUNT)
        return;
    String& slot = running ? overriddenFootStepSoundsRunning[ground] : overriddenFootStepSoundsWalking[ground];
    // Turning the override off, or passing a null name, empties the slot, and the default event
    // applies again.
    slot = override && eventName ? String(eventName) : String();
}
