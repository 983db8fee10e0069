/*
 * Holds what the player states share and does their common work: input, turning and moving, combat
 * camera and music, regeneration, HUD, sensing view and gestures. Create fills the shared player,
 * state machine, classifiers and crosshair, and Destroy clears them. A state's Update calls the
 * one here, which moves the player by the animation's motion, turns it towards the target angle,
 * and then runs health, combat and HUD in that order. Angles turn about the Y axis, with 0 facing
 * +Z.
 */
#include "Game/Player/States/PlayerBaseState.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/Physics/CharacterController/CharacterShape.h"
#include "Game/GameSettings.h"
#include "Game/World/World.h"
#include "Library/Collision/CollisionUtil.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Input/InputController.h"
#include "Library/Input/wii/LiveMovePro.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cmath>

namespace PlayerBaseStateStep
{

// Seconds without damage (and without enemies) before life regenerates.
constexpr float REGENERATION_DELAY = 3.0f;
// Seconds without enemies before the combat music goes.
constexpr float LEAVE_COMBAT_MUSIC_DELAY = 3.0f;
// Sensing gets the higher importance, so its camera ranks above the combat camera when both are
// pushed.
constexpr int COMBAT_CAMERA_IMPORTANCE = 50;
constexpr int SENSING_CAMERA_IMPORTANCE = 99;
constexpr int SOUND_SENSING = 48;
// Length of the trial step that CanMoveForward and CanMoveBackward hand to the character
// controller.
constexpr float STEP_PROBE = 0.05f;
// A rip is recognised when the acceleration reads below this: -2.0 counts, -1.5 doesn't.
constexpr float RIP_ACCELERATION = -1.8f;

// Gives 0 without a player, so amounts scaled by it, such as the healing rate, come to nothing.
float Param(PlayerParameters::Slot slot)
{
    return PlayerBaseState::player ? PlayerBaseState::player->parameters.GetFloat(slot) : 0.0f;
}

// Without a player a switch reads as off, which blocks melee, sensing and movement.
bool Switch(PlayerParameters::Slot slot)
{
    return PlayerBaseState::player && PlayerBaseState::player->parameters.GetBool(slot);
}

bool PlayerVisible()
{
    return PlayerBaseState::player && PlayerBaseState::player->IsVisible();
}

float Read(int action)
{
    return InputController::Instance().ReadInput(action, -1);
}

// Falls back to movement without a state machine, so the checks for special states simply don't
// match.
PlayerStateMachine::State CurrentState()
{
    return PlayerBaseState::stateMachine ? PlayerBaseState::stateMachine->currentState
                                         : PlayerStateMachine::STATE_MOVEMENT;
}

// Gives null for GESTURE_NONE and for a classifier that didn't load, so the caller has to check
// the result.
LiveMoveClassifier* ClassifierOf(PlayerBaseState::GestureId id)
{
    switch (id)
    {
    case PlayerBaseState::GESTURE_WIGGLE: return PlayerBaseState::classifierWiggle;
    case PlayerBaseState::GESTURE_RIP: return PlayerBaseState::classifierRip;
    case PlayerBaseState::GESTURE_WR_WIPE: return PlayerBaseState::classifierWrWipe;
    case PlayerBaseState::GESTURE_WR_PUSH: return PlayerBaseState::classifierWrPush;
    case PlayerBaseState::GESTURE_NC_WIPE: return PlayerBaseState::classifierNcWipe;
    case PlayerBaseState::GESTURE_NC_PUSH: return PlayerBaseState::classifierNcPush;
    default: return nullptr;
    }
}

} // namespace PlayerBaseStateStep

using namespace PlayerBaseStateStep;

// ---- Shared data ------------------------------------------------------------------------------

void PlayerBaseState::Create(Player* player_, PlayerStateMachine* stateMachine_)
{
    player = player_;
    stateMachine = stateMachine_;
    LiveMovePro& kit = LiveMovePro::Instance();
    // The classifiers loaded through the first path are tuned by the WR accept percentages, those
    // loaded through the second by the NC ones; see SetAndActivateClassifier.
    classifierRip = kit.LoadClassifier("<PP>\\MotionClassifier\\rip.lmc", nullptr);
    classifierWiggle = kit.LoadClassifier("<PP>\\MotionClassifier\\wiggle.lmc", nullptr);
    classifierWrWipe = kit.LoadClassifier("<PP>\\MotionClassifier\\wrWipe.lmc", nullptr);
    classifierWrPush = kit.LoadClassifier("<PP>\\MotionClassifier\\wrPush.lmc", nullptr);
    classifierNcWipe = kit.LoadClassifier(nullptr, "<PP>\\MotionClassifier\\ncWipe.lmc");
    classifierNcPush = kit.LoadClassifier(nullptr, "<PP>\\MotionClassifier\\ncPush.lmc");
    combatMusicPlaying = false;
    specialMusicSet = false;
    Hud& hud = Hud::Instance();
    hud.CreateItem(Hud::HUD_COLLECTED_SYMBOLS, "collectedSymbols");
    hud.CreateItem(Hud::HUD_CROSSHAIR, "crossHair");
    // Null if the item is missing or of another type, which is why uses of crossHair test it
    // first.
    crossHair = dynamic_cast<HudCrossHair*>(hud.GetItem("crossHair"));
    if (crossHair)
    {
        crossHair->state = HudCrossHair::STATE_IDLE;
        crossHair->Fade(false, 0.0f);
    }
}

// Undoes Create. The pointers are set to null as well as released, so later calls to the helpers
// find no player and no classifier instead of stale ones.
void PlayerBaseState::Destroy()
{
    Hud& hud = Hud::Instance();
    hud.DestroyItem("crossHair");
    hud.DestroyItem("collectedSymbols");
    crossHair = nullptr;
    // Classification has to stop and the kit has to let go of its active classifier before the
    // loop deletes them, or it would hold a pointer to freed memory.
    LiveMovePro::Instance().EndAutomaticClassification();
    if (LiveMovePro::Instance().GetActiveClassifier())
        LiveMovePro::Instance().SetActiveClassifier(nullptr);
    for (LiveMoveClassifier** classifier :
         {&classifierRip, &classifierWiggle, &classifierWrWipe, &classifierWrPush, &classifierNcWipe, &classifierNcPush})
    {
        delete *classifier;
        *classifier = nullptr;
    }
    activeClassifierId = GESTURE_NONE;
    player = nullptr;
    stateMachine = nullptr;
}

// Clears the shared flags and timers without touching the camera, the music or the held ghost
// themselves. With combatCamAdded false, UpdateCombat pushes the combat camera again as soon as it
// finds an active enemy.
void PlayerBaseState::Reset()
{
    isStaggering = false;
    isStairStepping = false;
    disableSensingTimer = 0.0f;
    combatMusicPlaying = false;
    specialMusicSet = false;
    gesturePauseTimer = 0.0f;
    combatCamAdded = false;
    grabbedRippable = false;
}

// Passes the hold on to the ghost and remembers whether one is held. A null ghost counts as not
// held, even with hold set to true.
void PlayerBaseState::HoldGhost(GhostEntity* ghost, bool hold)
{
    if (ghost != nullptr)
        ghost->Grab(hold);
    const bool held = hold && ghost != nullptr;
    // Noted only on a change, so repeating the same call adds no second line to the account.
    if (held != grabbedRippable && RunAccount::Instance().IsEnabled())
    {
        const auto* element = dynamic_cast<const GameElement*>(ghost);
        RunAccount::Instance().Note(String::Create("player %s %s", held ? "holds" : "lets go of",
                                                   element != nullptr && element->GetName() != nullptr
                                                       ? element->GetName()
                                                       : "the ghost")
                                        .c_str());
    }
    grabbedRippable = held;
}

// Drops the record of the combat music, including a leave countdown in progress, without telling
// the music player. If an enemy is active at the next update, UpdateCombat starts the music
// afresh.
void PlayerBaseState::ForgetCombatMusic()
{
    combatMusicPlaying = false;
    specialMusicSet = false;
    shouldLeaveCombatMusic = false;
    shouldLeaveCombatMusicTimer = 0.0f;
}

void PlayerBaseState::PlayIdle()
{
    if (player && player->animationController)
        player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, false);
}

// ---- Facing -----------------------------------------------------------------------------------

void PlayerBaseState::ForceAngleY(float angle)
{
    // Both angles are set so that the player faces the new way at once; with the target left
    // alone, Update would turn it back to the old heading.
    targetPlayerAngle = angle;
    currentPlayerAngle = angle;
    AngleToDirection();
}

// The inverse of AngleToDirection, which is why x comes before z: direction (1, 0, 0) gives a
// quarter turn and (0, 0, 1) gives 0. The result lies between -pi and pi.
float PlayerBaseState::GetAngleY()
{
    return std::atan2(playerDirection.x, playerDirection.z);
}

void PlayerBaseState::AngleToDirection()
{
    playerDirection = Vector3(std::sin(currentPlayerAngle), 0.0f, std::cos(currentPlayerAngle));
}

// ---- Steering camera --------------------------------------------------------------------------

void PlayerBaseState::SetCamera(Camera* camera, bool blend)
{
    playerControls.SwitchCamera(camera, blend, 1.0f);
}

Camera* PlayerBaseState::GetCamera()
{
    return playerControls.movementData.referenceCamera;
}

void PlayerBaseState::OnVisualCameraSwitched()
{
    playerControls.OnVisualCameraSwitched();
}

// ---- Input ------------------------------------------------------------------------------------

float PlayerBaseState::GetInputMovementX()
{
    // An invisible player gets a centred stick, so it can't be steered while hidden.
    return PlayerVisible() ? Read(ACTION_STICK_X) : 0.0f;
}

float PlayerBaseState::GetInputMovementY()
{
    return PlayerVisible() ? Read(ACTION_STICK_Y) : 0.0f;
}

bool PlayerBaseState::GetInputRunning()
{
    return Read(ACTION_RUN) > 0.0f;
}

// Melee needs a visible player, a cooldown that has run out (Update counts it down) and the
// parameter that allows the attack.
bool PlayerBaseState::GetInputMelee()
{
    return PlayerVisible() && canMeleeAgainTimer <= 0.0f && Read(ACTION_MELEE) != 0.0f &&
           Switch(PlayerParameters::PARAM_MELEE_ATTACK_ENABLED);
}

bool PlayerBaseState::GetInput(InputAction action)
{
    return Read(action) != 0.0f;
}

bool PlayerBaseState::GetInputSensing()
{
    return PlayerVisible() && IsSensingPossible() && Read(ACTION_SENSE) > 0.0f;
}

bool PlayerBaseState::GetInputFreeCam()
{
    return Read(ACTION_FREE_CAMERA) > 0.0f;
}

// Blocked while disableSensingTimer runs, even if the parameter allows sensing. GetInputSensing
// builds on this, adding visibility and the button.
bool PlayerBaseState::IsSensingPossible()
{
    return disableSensingTimer <= 0.0f && Switch(PlayerParameters::PARAM_SENSING_ENABLED);
}

// ---- Movement support -------------------------------------------------------------------------

void PlayerBaseState::FilterStick(float dt, float minX, float minY, StickFilter& filter, float& x, float& y)
{
    // Under a camera that isn't one of the player's own, a centred stick keeps its last reading
    // for FIXED_CAMERA_ZERO_TIME, so a brief release doesn't stop the player. With limits of 0.2,
    // a stick that goes from 0.8 to 0.05 still reads 0.8 until that time is up, then 0. The filter
    // has to be the same object from frame to frame, since it carries the last values and the
    // time.
    if (player && !player->IsRegisteredCameraActive())
    {
        if (std::fabs(x) < minX && std::fabs(y) < minY)
        {
            filter.zeroSince += dt;
            if (filter.zeroSince < FIXED_CAMERA_ZERO_TIME)
            {
                x = filter.lastX;
                y = filter.lastY;
            }
            else
                x = y = 0.0f;
        }
        else
        {
            filter.lastX = x;
            filter.lastY = y;
            filter.zeroSince = 0.0f;
        }
    }
    // The dead zone works per axis and also applies to held values: with limits of 0.2, (0.8, 0.1)
    // becomes (0.8, 0).
    if (std::fabs(x) < minX)
        x = 0.0f;
    if (std::fabs(y) < minY)
        y = 0.0f;
}

// Feeds the stick to playerControls and copies out its result. The two unnamed flags have no
// effect.
void PlayerBaseState::EvaluateInputMovement(float x, float y, bool, bool, bool& isTurning, bool& isWalkingBack,
                                            float& deltaAngle, Vector3& direction)
{
    playerControls.UpdateMovements(x, y);
    const PlayerControls::MovementData& data = playerControls.movementData;
    isTurning = data.isTurningMotion;
    isWalkingBack = data.isWalkingBack;
    deltaAngle = data.deltaAngle;
    direction = data.direction;
    // With movement disabled the result is reported as a turn on the spot, so the player can still
    // change heading; deltaAngle and direction are left as computed.
    if (!Switch(PlayerParameters::PARAM_MOVEMENT_ENABLED))
    {
        isTurning = true;
        isWalkingBack = false;
    }
}

// Tries a short step along the current heading, not the target one. At angle 0 the step is (0, 0,
// 0.05). Without a controller nothing can block the player, so the answer is true. The stair
// outputs are left untouched in that case, so the caller should initialise them.
bool PlayerBaseState::CanMoveForward(bool& isStair, Stair& stair)
{
    if (!player || !player->characterController)
        return true;
    const Vector3 step(STEP_PROBE * std::sin(currentPlayerAngle), 0.0f, STEP_PROBE * std::cos(currentPlayerAngle));
    return player->characterController->CanWalk(step, isStair, stair);
}

bool PlayerBaseState::CanMoveBackward()
{
    if (!player || !player->characterController)
        return true;
    const Vector3 step(-STEP_PROBE * std::sin(currentPlayerAngle), 0.0f, -STEP_PROBE * std::cos(currentPlayerAngle));
    // The controller needs somewhere to put its stair result, but a stair behind the player isn't
    // reported to the caller.
    bool isStair = false;
    Stair stair;
    return player->characterController->CanWalk(step, isStair, stair);
}

// Moves controller and player to the same point, so that the two don't disagree about where the
// player stands. The flag isStairStepping isn't set here.
void PlayerBaseState::StartStairStepping(const Stair& stair)
{
    if (!player)
        return;
    if (player->characterController)
        player->characterController->ForcePosition(stair.savePoint);
    player->SetPosition(stair.savePoint);
}

void PlayerBaseState::CheckStairSteppingFinished(float)
{
    // The stair sequences come with the animation controller; a step ends at once without them.
    if (isStairStepping && (!player || !player->animationController))
        isStairStepping = false;
}

void PlayerBaseState::DoHealthRegeneration(float dt)
{
    // Life at 0 or below is left alone, so regeneration can't bring back a dead player.
    if (!player || player->currentLife <= 0.0f)
        return;
    // While hit, dead, remote controlled or near active enemies, the clock is held at 0, so the
    // full delay has to pass again once the last of these ends.
    const PlayerStateMachine::State state = CurrentState();
    if (state == PlayerStateMachine::STATE_HIT || state == PlayerStateMachine::STATE_DEATH ||
        state == PlayerStateMachine::STATE_REMOTECONTROL || !player->isAlive ||
        EnemyManager::Instance().GetActiveEnemyCount() > 0)
        player->timeSinceLastDamage = 0.0f;
    const float minimum = Param(PlayerParameters::PARAM_MINIMUM_LIFE);
    // Heals up to the minimum life and no further. With a minimum of 50, life 49.9, 10 per second
    // and a frame of 0.1 seconds, the rate would give 1.0 but the cap leaves 0.1.
    if (player->timeSinceLastDamage > REGENERATION_DELAY && player->currentLife < minimum)
        player->Heal(std::min(Param(PlayerParameters::PARAM_LIFE_PER_SECOND_NOT_IN_COMBAT) * dt,
                              minimum - player->currentLife));
}

// ---- Per frame --------------------------------------------------------------------------------

void PlayerBaseState::Update(float dt)
{
    if (canMeleeAgainTimer >= 0.0f)
        canMeleeAgainTimer -= dt;
    playerControls.Update(dt);

    // Counts with the global frame time instead of dt. Once the pause is over, classification
    // starts again for the selected gesture; this is what resumes it after
    // SetAndActivateClassifier or a recognised gesture has ended it.
    gesturePauseTimer -= TimeInfo::Instance().deltaTime;
    LiveMovePro& kit = LiveMovePro::Instance();
    if (gesturePauseTimer < 0.0f && activeClassifierId != GESTURE_NONE && !kit.IsAutomaticClassificationOn())
        kit.BeginAutomaticClassification();

    CheckStairSteppingFinished(dt);
    // Staggering lasts until the stick's y axis returns to its dead zone.
    if (isStaggering && std::fabs(GetInputMovementY()) < Param(PlayerParameters::PARAM_MIN_Y_STICK_MOVEMENT))
        isStaggering = false;

    if (player)
    {
        // The animation supplies the movement in the player's own space; without a controller for
        // it the player stays in place. The sprint factor applies unless one of the two walking
        // modes is set.
        Vector3 motion = player->animationController ? player->animationController->GetFrameMotion() : Vector3::ZERO;
        float scale = Param(PlayerParameters::PARAM_SPRINT_SPEED_FACTOR);
        if (movementMode == MOVEMENT_WALK_SLOW)
            scale = Param(PlayerParameters::PARAM_WALK_SPEED_FACTOR);
        else if (movementMode == MOVEMENT_WALK_FAST)
            scale = Param(PlayerParameters::PARAM_WALK_FAST_SPEED_FACTOR);
        motion = motion * scale;
        const float s = std::sin(currentPlayerAngle);
        const float c = std::cos(currentPlayerAngle);
        // Turns the motion from the player's space into the world's. At a quarter turn s is 1 and
        // c is 0, so a forward step (0, 0, 1) becomes (1, 0, 0). Height is unchanged.
        motion = Vector3(motion.x * c + motion.z * s, motion.y, -motion.x * s + motion.z * c);
        // On a stair step the position is set directly on both controller and player, bypassing
        // the controller's own update, which handles normal movement.
        if (isStairStepping)
        {
            const Vector3 to = player->GetPosition() + motion;
            if (player->characterController)
                player->characterController->ForcePosition(to);
            player->SetPosition(to);
        }
        else if (player->characterController)
            player->characterController->Update(dt, motion);
        else
            player->SetPosition(player->GetPosition() + motion);

        // The heading is frozen during a stair step, so the motion keeps to the line it started
        // on.
        if (!isStairStepping)
        {
            float rate = Param(PlayerParameters::PARAM_ROTATION_SPEED);
            // The camera is checked before the animation, so the fixed-camera rate also applies to
            // a running player.
            if (!player->IsRegisteredCameraActive())
                rate = Param(PlayerParameters::PARAM_ROTATION_SPEED_FIX_CAM);
            else if (player->animationController &&
                     player->animationController->GetCurrentStartAnimation() == PlayerAnimationController::ANIM_RUN)
                rate = Param(PlayerParameters::PARAM_ROTATION_SPEED_RUN);
            currentPlayerAngle = Math::InterpolateAngle(currentPlayerAngle, targetPlayerAngle, dt * rate);
            AngleToDirection();
            // Y cross the facing direction gives the right-hand axis: facing +Z it is +X. The
            // direction is horizontal, so the two are at right angles and the matrix is a pure
            // rotation.
            const Vector3 right = Vector3::Y_AXIS.UnitCrossProduct(playerDirection);
            Matrix3 orientation;
            orientation.SetRightVector(right);
            orientation.SetUpVector(Vector3::Y_AXIS);
            orientation.SetLookVector(playerDirection);
            player->SetRotation(Quaternion(orientation));
            player->direction = playerDirection;
        }
    }

    DoHealthRegeneration(dt);
    if (disableSensingTimer > 0.0f)
        disableSensingTimer -= dt;
    // Has to come before UpdateHud, which reads the enemyActive flag rebuilt here.
    UpdateCombat(dt);
    UpdateHud();
}

// Rebuilds the enemy flags from scratch and lets camera and music follow them. The camera reacts
// at once in both directions, while the music lingers after the last enemy is gone.
void PlayerBaseState::UpdateCombat(float dt)
{
    enemyActive = false;
    enemyActiveNoWindblow = false;
    EnemyManager& enemies = EnemyManager::Instance();
    for (unsigned i = 0; i < enemies.GetActiveEnemyCount(); ++i)
    {
        const Enemy* enemy = enemies.GetActiveEnemy(i);
        if (!enemy)
            continue;
        enemyActive = true;
        // Active enemies of these two types still count as combat, but don't set the second flag.
        if (enemy->GetType() != EnemySettings::ENEMY_SUMMITBOSS && enemy->GetType() != EnemySettings::ENEMY_FARMER1)
            enemyActiveNoWindblow = true;
    }

    if (player)
    {
        // combatCamAdded pairs one push with one pop; without it the camera would be pushed again
        // in each frame of a fight.
        if (enemyActive && !combatCamAdded)
        {
            player->PushCamera(Player::CAMERA_COMBAT, false, 0.0f, COMBAT_CAMERA_IMPORTANCE);
            combatCamAdded = true;
        }
        else if (!enemyActive && combatCamAdded)
        {
            player->PopCamera(Player::CAMERA_COMBAT, false, 0.0f);
            combatCamAdded = false;
        }
    }

    MusicPlayer& music = MusicPlayer::Instance();
    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
    if (enemyActive && !combatMusicPlaying)
    {
        // Kept apart from combatMusicPlaying because the switch below can fail and is then tried
        // again next frame; the special settings shouldn't be entered a second time for that.
        if (!specialMusicSet)
        {
            if (!music.IsSpecialSettingsActive())
                music.EnterSpecialSettings();
            specialMusicSet = true;
        }
        // The fade-in time comes first.
        if (music.Switch(music.GetCombatMusic(), 0.0f, 1.0f, true))
        {
            ambience.combatVolumeFactor.FadeTo(0.5f, 1.0f);
            music.specialSettingsLocked = true;
            music.SetVolume(1.0f, 1.0f, true);
            music.SetPitch(0.0f, 1.0f);
            // Set only after a successful switch, so a failed one is repeated while enemies
            // remain.
            combatMusicPlaying = true;
        }
    }

    if (player && player->soundController)
        player->soundController->SetVolumeOfSoundIfPlaying(SOUND_SENSING, ambience.redeemedVolumeFactor.GetValue());

    if (!enemyActive && combatMusicPlaying)
        shouldLeaveCombatMusic = true;
    // Counts the time without enemies and starts over if one comes back. If the last enemy goes
    // and another appears after 2 seconds, the timer returns to 0 and the music plays on.
    if (shouldLeaveCombatMusic)
    {
        if (enemyActive)
        {
            shouldLeaveCombatMusic = false;
            shouldLeaveCombatMusicTimer = 0.0f;
        }
        else
        {
            shouldLeaveCombatMusicTimer += dt;
            if (shouldLeaveCombatMusicTimer > LEAVE_COMBAT_MUSIC_DELAY)
            {
                ambience.combatVolumeFactor.FadeTo(1.0f, 1.0f);
                // The lock and the fade-out time are set before LeaveSpecialSettings, so both are
                // in place when it runs.
                music.specialSettingsLocked = false;
                music.switchFadeOutTime = 4.0f;
                music.LeaveSpecialSettings();
                combatMusicPlaying = false;
                specialMusicSet = false;
                shouldLeaveCombatMusic = false;
                shouldLeaveCombatMusicTimer = 0.0f;
            }
        }
    }
}

void PlayerBaseState::UpdateHud()
{
    if (!player)
        return;
    // Without a weapon the crosshair shows one full round.
    float magazine = 1.0f;
    // Equal to the magazine, so without a weapon the test for missing rounds below stays false.
    float rounds = 1.0f;
    float regenerated = 0.0f;
    if (const RangedWeapon* weapon = player->GetCurrentRangedWeapon())
    {
        magazine = weapon->GetTotalAmmo();
        weapon->GetCurrentAmmo(rounds, regenerated);
    }
    if (crossHair)
    {
        // The casts cut off fractions, so 2.7 rounds show as 2; the regenerating part is passed on
        // separately as a float.
        crossHair->ammoCount = static_cast<int>(magazine);
        crossHair->currentAmmo = static_cast<int>(rounds);
        crossHair->regeneratedAmmo = regenerated;
    }
    const PlayerStateMachine::State state = CurrentState();
    const bool cinematic = Hud::Instance().areCinematicBarsVisible;
    // Keeps the health bar up while rounds are missing or in the aiming, symbol-destroying and
    // grabbing states, even under cinematic bars. The bars hold back only the last case, active
    // enemies or lost life. Rounds are compared before rounding, so 5.5 of 6 already counts as
    // missing.
    if (HudPlayerStatus* health = Hud::Instance().GetHealthBar())
        if (rounds < magazine || state == PlayerStateMachine::STATE_AIMING ||
            state == PlayerStateMachine::STATE_DESTROY_SYMBOLS || state == PlayerStateMachine::STATE_GRABBED_ENEMY ||
            ((enemyActive || player->currentLife < player->currentMaximumLife) && !cinematic))
            health->ResetVisibleTimer();
    if (crossHair)
    {
        float x = 0.0f, y = 0.0f;
        GetCrosshairPosition(x, y);
        crossHair->SetPosition(Vector2(x, y));
    }
    // The player looks at the first enemy in the manager's order that is doing something
    // interesting, not the nearest; the rest are skipped.
    EnemyManager& enemies = EnemyManager::Instance();
    for (unsigned i = 0; i < enemies.GetActiveEnemyCount(); ++i)
        if (Enemy* enemy = enemies.GetActiveEnemy(i); enemy && enemy->IsDoingSomethingInteresting())
        {
            player->Lookat(enemy->GetHeadPosition());
            break;
        }
}

// ---- Sensing ----------------------------------------------------------------------------------

void PlayerBaseState::EnterSensingCamera()
{
    if (!player)
        return;
    CameraManager& cameras = CameraManager::Instance();
    Camera* active = cameras.GetActiveCamera(false);
    // Already in the sensing view: returning here avoids a second push and a second start of the
    // sound.
    if (active && active == player->GetCameraForMode(Player::CAMERA_SENSING))
        return;
    // Blends only from one of the player's own cameras; from another one it cuts.
    const bool blend = player->IsRegisteredCamera(active);
    if (!blend && active)
    {
        const unsigned level = World::Instance().currentLevelId;
        const Vector3 view = active->direction;
        // On these two levels a cut from a camera above combat importance turns the player to that
        // camera's heading, so the view keeps its direction. A nearly vertical view has no useful
        // heading: (0, -0.98, 0.2) gives 0.04 and is left out.
        if ((level == 7 || level == 12) && cameras.GetActiveCameraImportance() > 50 &&
            view.x * view.x + view.z * view.z > 0.1f)
            ForceAngleY(std::atan2(view.x, view.z));
    }
    player->PushCamera(Player::CAMERA_SENSING, blend, 1.0f, SENSING_CAMERA_IMPORTANCE);
    if (player->soundController)
        player->soundController->PlaySound(SOUND_SENSING, false, 1.0f);
    AmbiencePlayer::Instance().combatVolumeFactor.FadeTo(GameSettings::Instance().ambienceVolumeWhileSensing, 1.0f);
    VisualFxSensing::Instance().Fade(VisualFxSensing::FADE_IN);
}

void PlayerBaseState::ExitSensingCamera()
{
    if (!player)
        return;
    // Asked before the pop, while the camera that will take over is still the one below the active
    // camera.
    const bool blend = player->IsRegisteredCamera(CameraManager::Instance().GetCameraBelowActiveCamera());
    player->PopCamera(Player::CAMERA_SENSING, blend, 1.0f);
    if (player->animationController)
        player->animationController->SetLookUpDown(0.0f, true, 1.0f / 3.0f);
    player->ResetSensingFov();
    AmbiencePlayer::Instance().combatVolumeFactor.FadeTo(1.0f, 1.0f);
    if (player->soundController)
        player->soundController->StopSound(SOUND_SENSING, 0.5f);
    // Read after the pop, so that steering follows the camera that has taken over; a stick
    // direction would otherwise still be judged by the old view.
    Camera* active = CameraManager::Instance().GetActiveCamera(false);
    if (active != GetCamera())
        SetCamera(active, true);
    VisualFxSensing::Instance().Fade(VisualFxSensing::FADE_OUT);
}

// The pointer in framebuffer coordinates. Crosshair, aiming pose and sense ray all take it from
// here, so they agree on the same point.
void PlayerBaseState::GetCrosshairPosition(float& x, float& y)
{
    const Vector2 point = Align2d::ScreenToFramebuffer(Vector2(Read(ACTION_POINTER_X), Read(ACTION_POINTER_Y)));
    x = point.x;
    y = point.y;
}

// The picking ray under the crosshair, with its origin moved to the depth of the point one camera
// direction ahead of the camera. Distances that callers add, such as a weapon's range, therefore
// count from there.
Ray PlayerBaseState::CalculateSenseRay()
{
    float x = 0.0f, y = 0.0f;
    GetCrosshairPosition(x, y);
    Ray ray = CollisionUtil::CreatePickingRay(Vector2(x, y), SENSE_RAY_LENGTH);
    if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
    {
        const Vector3 front = camera->position + camera->direction;
        // Projects that point onto the ray, which needs a ray direction of length 1. With the
        // camera at 0 looking along +Z and a ray starting at (0, 0, 3) the same way, along is -2
        // and the origin becomes (0, 0, 1).
        const float along = (front - ray.origin).DotProduct(ray.direction);
        ray.origin = ray.origin + ray.direction * along;
    }
    return ray;
}

// ---- Effects and moves for the states ---------------------------------------------------------

void PlayerBaseState::SetScreenShake(float value, float seconds)
{
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->SetScreenShake(value, seconds);
}

// The first call sets the full strength at once and the second fades it out from there; in the
// other order the shake would stay on.
void PlayerBaseState::ShakeScreen(float strength, float fadeTime)
{
    SetScreenShake(strength, 0.0f);
    SetScreenShake(0.0f, fadeTime);
}

// Moves the player outside the normal update. Without an initialised controller the displacement
// is simply added. Otherwise the player takes the position the controller's shape ended up at,
// which may fall short of the request, and stays put if the move fails.
void PlayerBaseState::MoveWithoutSimulation(const Vector3& displacement)
{
    if (!player)
        return;
    CharacterController* controller = player->characterController;
    if (!controller || !controller->IsInit())
    {
        player->SetPosition(player->GetPosition() + displacement);
        return;
    }
    if (controller->Move(displacement))
        player->SetPosition(controller->GetShape()->GetPosition());
}

// ---- Gestures ---------------------------------------------------------------------------------

void PlayerBaseState::SetAndActivateClassifier(GestureId id)
{
    // Selects the gesture to look for. Classification is stopped here and started again by Update
    // once the pause timer is below 0, so the classifier isn't exchanged while it runs.
    LiveMovePro& kit = LiveMovePro::Instance();
    kit.EndAutomaticClassification();
    // A rip is read from the acceleration instead, so it needs no classifier; the one last set in
    // the kit stays there.
    if (id != GESTURE_RIP && id != GESTURE_NONE)
    {
        if (LiveMoveClassifier* classifier = ClassifierOf(id))
        {
            // The percentage is read again at each activation, so a changed parameter takes effect
            // the next time the gesture is selected.
            switch (id)
            {
            case GESTURE_WR_WIPE: classifier->acceptPercentageWR = Param(PlayerParameters::PARAM_WR_WIPE_ACCEPT_PERCENTAGE); break;
            case GESTURE_WR_PUSH: classifier->acceptPercentageWR = Param(PlayerParameters::PARAM_WR_PUSH_ACCEPT_PERCENTAGE); break;
            case GESTURE_WIGGLE: classifier->acceptPercentageWR = Param(PlayerParameters::PARAM_WR_WIGGLE_ACCEPT_PERCENTAGE); break;
            case GESTURE_NC_WIPE: classifier->acceptPercentageNC = Param(PlayerParameters::PARAM_NC_WIPE_ACCEPT_PERCENTAGE); break;
            case GESTURE_NC_PUSH: classifier->acceptPercentageNC = Param(PlayerParameters::PARAM_NC_PUSH_ACCEPT_PERCENTAGE); break;
            default: break;
            }
            kit.SetActiveClassifier(classifier);
        }
    }
    // Set even if the classifier is missing, so the id tells what was asked for, not what was
    // loaded.
    activeClassifierId = id;
}

// Tells whether the selected gesture has just been made. A rip is judged by the acceleration
// threshold; for the others label 0 from either the WR or the NC side counts. Both labels start as
// NO_LABEL, so without a result nothing is recognised.
bool PlayerBaseState::CorrectGestureForActiveClassifierWR()
{
    LiveMovePro& kit = LiveMovePro::Instance();
    int labelWR = LiveMovePro::NO_LABEL;
    int labelNC = LiveMovePro::NO_LABEL;
    kit.GetLastAutomaticClassfication(labelWR, labelNC);
    bool recognised = false;
    if (activeClassifierId == GESTURE_RIP)
        recognised = Read(ACTION_RIP_ACCELERATION) < RIP_ACCELERATION;
    else
        recognised = labelWR == 0 || labelNC == 0;
    // Stops classification for gesturePauseTime after a hit, so that the tail of one movement
    // isn't taken for a second gesture; Update starts it again.
    if (recognised && activeClassifierId != GESTURE_NONE)
    {
        kit.EndAutomaticClassification();
        gesturePauseTimer = gesturePauseTime;
    }
    return recognised;
}
