// How an enemy perceives the player and moves: awareness, being hit or
// sensed, the player's approach, walking into a ghost, the solid look, the
// movement sound, walk speed and the base decisions to attack and move.
#include "Game/Enemy/Enemy.h"

#include "Game/Camera/ChaseCameraController.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyAnimationController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyPath.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Cylinder.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/Math/Ray.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace EnemyPerceptionValues
{
// Both limits must be exceeded, not just met. An enemy faded to 0.4 can be hit but not sensed.
constexpr float HITTABLE_FADE = 0.3f;
constexpr float SENSEABLE_FADE = 0.5f;
// Where the sensing and sight lines end on the enemy.
constexpr float SENSE_TARGET_HEIGHT = 1.5f;
constexpr float SIGHT_HEIGHT = 1.8f;
// About 0.707. The player's movement counts as towards or away from the enemy when it lies within
// 45 degrees of that line.
const float APPROACH_COSINE = std::cos(Math::ToRadians(45.0f));
constexpr float PENETRATION_FADE_TIME = 3.0f;
constexpr int SOUND_PLAYER_HURT = 80;
constexpr int SOUND_ENEMY_MOVE = 81;
// The point of a big enemy the chase camera keeps in view, and how.
constexpr float CAMERA_TILT_TARGET_HEIGHT = 3.5f;
// Radians per second: the tilt it changes is clamped against an angle in radians.
constexpr float CAMERA_TILT_SPEED = 0.2f;
// Measured after the divide by w, where 1 is the edge of the picture, so the target may be
// slightly outside it sideways.
constexpr float CAMERA_TILT_SCREEN_EDGE = 1.2f;
constexpr float CAMERA_TILT_DEAD_ZONE = 0.1f;
const Vector3 UNPOSITIONED(100000.0f, 100000.0f, 100000.0f);
// Segments of the blocked-movement test start this high above the enemy.
constexpr float MOVE_TEST_LOW = 0.5f;
constexpr float MOVE_TEST_HIGH = 1.3f;

const EnemyClassParameters& ClassOf(const Enemy* enemy)
{
    // Types without parameters share this default-constructed set, so callers need no null check.
    // It is static because a reference to it is returned.
    static const EnemyClassParameters fallback;
    const EnemyClassParameters* parameters = EnemySettings::Instance().GetClassParameters(enemy->GetType());
    return parameters != nullptr ? *parameters : fallback;
}

bool IsOneOf(EnemyStateMachine::State state, std::initializer_list<EnemyStateMachine::State> states)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}
} // namespace EnemyPerceptionValues

// Awareness is a matter of distance and state alone; playerVisible is not asked, so a wall between
// the two does not end it. Both sides of the comparison are squared, which saves a root.
bool Enemy::IsAwareOfPlayer() const
{
    const float reach = parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
    return IsActive() && IsEnabled() &&
           parameters->GetFloat(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR) < reach * reach &&
           GetCurrentState() != EnemyStateMachine::STATE_DEATH;
}

bool Enemy::IsWalkingDisabled() const
{
    return debugTurnOffWalking || !parameters->GetBool(ENEMY_PARAM_ENABLE_MOVEMENT);
}

bool Enemy::CanBeHit() const
{
    using namespace EnemyPerceptionValues;
    const State state = GetCurrentState();
    if (!GhostEntity::CanBeHit() || !IsEnabled() || !IsActive() ||
        IsOneOf(state, {EnemyStateMachine::STATE_FADE, EnemyStateMachine::STATE_TELEPORT,
                        EnemyStateMachine::STATE_DEATH}) ||
        !(fader.GetValue() > HITTABLE_FADE))
        return false;
    // A drive-by shields only the classes that ask for it; the states refused above shield every
    // class.
    return !(state == EnemyStateMachine::STATE_DRIVEBY && ClassOf(this).GetBool(PARAM_DRIVEBY_INVULNERABLE));
}

bool Enemy::CanBeSensed(const Ray& ray) const
{
    using namespace EnemyPerceptionValues;
    // The cheap tests come first, so the cylinder and the raycast are only worked out for an enemy
    // that could be sensed at all. STATE_HIT blocks sensing here but does not block CanBeHit.
    if (!IsEnabled() || !IsActive() || !canBeSensed || !(fader.GetValue() > SENSEABLE_FADE) ||
        IsOneOf(GetCurrentState(), {EnemyStateMachine::STATE_FADE, EnemyStateMachine::STATE_TELEPORT,
                                    EnemyStateMachine::STATE_DEATH, EnemyStateMachine::STATE_HIT}) ||
        cannotBeSensedTimer > 0.0f)
        return false;
    float t[2] = {0.0f, 0.0f};
    // The ray has to enter and leave the cylinder ahead of its origin. An origin inside the
    // cylinder has one crossing behind it and is refused, as is a ray with a single contact.
    if (EnemyUtil::GetSenseCylinder(this).GetIntersection(ray, t) != 2 || !(t[0] > 0.0f) || !(t[1] > 0.0f))
        return false;
    RaycastResult blocked;
    // The line of sight runs from the ray's origin to a fixed height on the enemy, not along the
    // ray itself, so aiming at the cylinder's edge does not change what blocks it.
    if (Physics::Instance().FindFirstIntersection(ray.origin,
                                                  GetPosition() + Vector3(0.0f, SENSE_TARGET_HEIGHT, 0.0f),
                                                  blocked, Physics::COLLISION_FILTER_STATIC))
        return false;
    // Bookkeeping of a query: the enemy itself is not const.
    const_cast<Enemy*>(this)->couldBeSensedLastFrame = true;
    return true;
}

// Works out whether the player approaches (playerMoveState 1), retreats (2) or does neither (0),
// and measures the enemy's own movement. UpdatePlayerPenetration reads playerMoveState, so this
// has to run before it to count the current frame.
void Enemy::AnalyzePlayerMovement(float dt)
{
    using namespace EnemyPerceptionValues;
    const Player* player = Player::singletonPointer;
    const float testDistance = ClassOf(this).GetFloat(PARAM_PLAYER_MOVE_CHECK_DISTANCE);
    if (player != nullptr &&
        parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < testDistance * testDistance)
    {
        // The first frame inside the range only sets the flag; movement is judged from the next
        // frame on.
        if (playerInsideTestDistance)
        {
            Vector3 moved = player->GetPosition() - player->positionLastFrame;
            Vector3 towardsEnemy = GetPosition() - player->GetPosition();
            moved.Normalize();
            towardsEnemy.Normalize();
            playerMoveState = 0;
            if (player->stateMachine != nullptr &&
                player->stateMachine->currentState == PlayerStateMachine::STATE_MOVEMENT)
            {
                // Both vectors have unit length, so this is the cosine of the angle between them.
                // 0.8 (about 37 degrees) is an approach, 0.5 (60 degrees) is neither, and -0.8 is
                // a retreat.
                const float along = moved.DotProduct(towardsEnemy);
                if (along > APPROACH_COSINE)
                    playerMoveState = 1;
                else if (along < -APPROACH_COSINE)
                    playerMoveState = 2;
            }
            const Vector3 facing = Math::GetDirectionFromAngleY(GetOrientationAngleY());
            // Only the sign matters, so the vector to the player needs no normalizing. 0 means in
            // front, 1 behind; exactly sideways counts as in front.
            playerPositionRelative = facing.DotProduct(player->GetPosition() - GetPosition()) >= 0.0f ? 0 : 1;
        }
        else
        {
            playerInsideTestDistance = true;
        }
    }
    else
    {
        // Only the flag is cleared; playerMoveState and playerPositionRelative keep their last
        // values until the player has been inside for a second frame.
        playerInsideTestDistance = false;
    }
    // A frame of zero length would divide by zero. Skipping it also keeps the old position, so the
    // next real frame measures from there. The speed must be taken before lastEnemyPosition is
    // overwritten.
    if (dt > 0.0f)
    {
        movementPerSecond = (GetPosition() - lastEnemyPosition) * (1.0f / dt);
        lastEnemyPosition = GetPosition();
        lastEnemyDirection = GetRotation().Rotate(Vector3::Z_AXIS);
    }
}

void Enemy::AnalyzePlayerVisible()
{
    using namespace EnemyPerceptionValues;
    const Player* player = Player::singletonPointer;
    Level* level = World::Instance().activeLevel;
    // Without a player the last answer stands; without a level nothing can block the view, so the
    // player counts as visible.
    if (player == nullptr)
        return;
    if (level == nullptr)
    {
        playerVisible = true;
        return;
    }
    GhostEntity* ghost = nullptr;
    const Vector3 raise(0.0f, SIGHT_HEIGHT, 0.0f);
    // Zero means the segment met nothing. Both ends are raised by the same height, so obstacles
    // that stay below the line do not hide the player.
    playerVisible = level->TestSegmentForIntersection(
                        GetPosition() + raise, player->GetPosition() + raise, ghost,
                        Level::SEGMENT_STATIC_PROPS | Level::SEGMENT_LEVEL_GEOMETRY, nullptr) == 0;
}

// Hurts a player who walks into the enemy and returns true on each frame that does so. Only an
// approach counts: a player who stands still or backs away within the same distance takes nothing
// here.
bool Enemy::UpdatePlayerPenetration(float dt)
{
    using namespace EnemyPerceptionValues;
    Player* player = Player::singletonPointer;
    if (player == nullptr ||
        IsOneOf(GetCurrentState(), {EnemyStateMachine::STATE_FADE, EnemyStateMachine::STATE_TELEPORT}) ||
        playerMoveState != 1)
        return false;
    const EnemyClassParameters& tuning = ClassOf(this);
    const float reach = tuning.GetFloat(PARAM_PENETRATE_HIT_DISTANCE);
    if (!(parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < reach * reach))
        return false;
    Fader& intensity = NegativePlace::Instance().enemyPenetrationAdditionalIntensity;
    // Restarted on each frame of contact, so the fade of 3 seconds only runs its course after the
    // last one.
    intensity.SetFade(1.0f);
    intensity.FadeTo(0.0f, PENETRATION_FADE_TIME);
    VisualFxSensing::Instance().AddGhostPenetration(dt);
    // Damage is per second, scaled by the frame: 10 per second at a dt of 0.02 takes 0.2.
    player->ApplyDamage(dt * tuning.GetFloat(PARAM_PENETRATE_DAMAGE_PER_SECOND), true, true);
    if (player->soundController != nullptr)
        player->soundController->PlaySoundWithoutControl(SOUND_PLAYER_HURT, UNPOSITIONED, 1.0f, false);
    ForceFeedback::Instance().PlayRumble("damage_low", 0, false);
    return true;
}

bool Enemy::UpdateMakeAmbienceNoise(float dt)
{
    using namespace EnemyPerceptionValues;
    if (!IsAwareOfPlayer() ||
        !IsOneOf(GetCurrentState(),
                 {EnemyStateMachine::STATE_MOVE_DIRECT, EnemyStateMachine::STATE_HOLD_DISTANCE,
                  EnemyStateMachine::STATE_IDLE, EnemyStateMachine::STATE_PHASE}))
        return false;
    // The timer only runs while the enemy is aware and in one of the states above; otherwise it
    // pauses and later resumes with the time left.
    makeAmbienceSoundTimer -= dt;
    if (makeAmbienceSoundTimer > 0.0f)
        return false;
    if (soundController != nullptr)
        soundController->PlaySoundWithoutControl(SOUND_ENEMY_MOVE, UNPOSITIONED, 1.0f, false);
    // Spreads the interval so that enemies do not sound in step. A random value of 0.5 gives a
    // factor of 1.05, so a class time of 4 seconds becomes 4.2. The method returns true here even
    // without a sound controller.
    makeAmbienceSoundTimer =
        ClassOf(this).GetFloat(PARAM_MOVE_AMBIENCE_TIME) * (0.8f + Random::Unit() * 0.49999994f);
    return true;
}

void Enemy::UpdateSolidness(float dt)
{
    const float solidDistance = EnemyPerceptionValues::ClassOf(this).GetFloat(PARAM_SOLID_DISTANCE);
    const bool solid =
        physicalTime > 0.0f ||
        parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < solidDistance * solidDistance ||
        parameters->GetBool(ENEMY_PARAM_FORCED_SOLID);
    if (!solid)
        solidness = std::max(0.0f, solidness - dt);
    else if (solidness < 1.0f)
        solidness = std::min(1.0f, solidness + dt);
    else
        solidness = std::max(1.0f, solidness - dt);
}

bool Enemy::IsDoingSomethingInteresting() const
{
    using namespace EnemyPerceptionValues;
    const Player* player = Player::singletonPointer;
    const State state = GetCurrentState();
    if (player == nullptr || !IsEnabled() || !IsActive() || !IsVisible() ||
        IsOneOf(state, {EnemyStateMachine::STATE_IDLE, EnemyStateMachine::STATE_TELEPORT,
                        EnemyStateMachine::STATE_DEATH}))
        return false;
    if (player->stateMachine != nullptr &&
        (player->stateMachine->currentState == PlayerStateMachine::STATE_HIT ||
         player->stateMachine->currentState == PlayerStateMachine::STATE_GRABBED_BY_ENEMY))
        return false;
    Vector3 towardsEnemy = GetPosition() - player->GetPosition();
    towardsEnemy.Normalize();
    // The enemy must be in the half space the player faces, and at least one unit away.
    if (towardsEnemy.DotProduct(player->GetDirection()) < 0.0f ||
        parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < 1.0f)
        return false;
    // A state missing from this list does not count, so a new state has to be added here to be
    // noticed.
    return IsOneOf(state, {EnemyStateMachine::STATE_MELEE, EnemyStateMachine::STATE_QUICK_MELEE,
                           EnemyStateMachine::STATE_FADE, EnemyStateMachine::STATE_GRABBED,
                           EnemyStateMachine::STATE_SHOOT, EnemyStateMachine::STATE_DRIVEBY,
                           EnemyStateMachine::STATE_PHASE, EnemyStateMachine::STATE_HOLD,
                           EnemyStateMachine::STATE_GRABBER});
}

// Big enemies pitch the player's chase camera so that they stay in the
// picture; the tilt relaxes back to level when no one holds it.
void Enemy::UpdatePlayerCamera(float dt)
{
    using namespace EnemyPerceptionValues;
    const EnemyClassParameters& parametersOfClass = ClassOf(this);
    Player* player = Player::singletonPointer;
    // This flag gates the whole method: without it a class neither relaxes the tilt nor applies
    // its own, whatever PARAM_TILT_PLAYER_CAM says.
    if (!parametersOfClass.GetBool(PARAM_TILT_PLAYER_CAM_RESET) || player == nullptr)
        return;
    Camera* camera = player->GetCameraForMode(Player::CAMERA_DEFAULT);
    auto* controller = camera ? dynamic_cast<ChaseCameraController*>(camera->GetViewController()) : nullptr;
    if (controller == nullptr)
        return;
    const float tilt = controller->enemyTilt;
    const float relax = CAMERA_TILT_SPEED * dt;
    // The limit at 0 keeps a step from overshooting: a tilt of 0.01 with a step of 0.02 ends at 0.
    // This comes before the checks below, so the tilt also relaxes when this enemy no longer holds
    // it.
    if (std::fabs(tilt) > std::numeric_limits<float>::epsilon())
        controller->enemyTilt = tilt > 0.0f ? std::max(0.0f, tilt - relax) : std::min(0.0f, tilt + relax);
    if (!IsAwareOfPlayer() || !parametersOfClass.GetBool(PARAM_TILT_PLAYER_CAM) ||
        CameraManager::Instance().GetActiveCamera(false) != camera)
        return;
    const Vector3 top = GetPosition() + Vector3(0.0f, CAMERA_TILT_TARGET_HEIGHT, 0.0f);
    const Vector4 clip = (camera->viewMatrix * camera->projectionMatrix) * Vector4(top.x, top.y, top.z, 1.0f);
    // A w of 0 cannot be divided by, and an enemy too far to the side should not pitch the camera.
    if (clip.w == 0.0f || std::fabs(clip.x / clip.w) > CAMERA_TILT_SCREEN_EDGE)
        return;
    const float screenY = clip.y / clip.w;
    // Starts from the tilt before relaxing, so holding replaces the relaxed value. From 0.30 with
    // a step of 0.02, a point inside the dead zone keeps 0.30, one above it gives 0.28 and one
    // below it 0.32.
    float tilted = tilt;
    if (screenY > CAMERA_TILT_DEAD_ZONE)
        tilted -= relax;
    else if (screenY < -CAMERA_TILT_DEAD_ZONE)
        tilted += relax;
    // The class angle is in degrees and must not be negative, since std::clamp needs its lower
    // bound at or below the upper.
    const float maxTilt = Math::ToRadians(parametersOfClass.GetFloat(PARAM_TILT_PLAYER_CAM_MAXANGLE));
    controller->enemyTilt = std::clamp(tilted, -maxTilt, maxTilt);
}

bool Enemy::IsActiveEnemyDoingState(State state) const
{
    return EnemyManager::Instance().IsActiveEnemyInState(state);
}

void Enemy::SetMovementSpeed()
{
    const EnemyClassParameters& tuning = EnemyPerceptionValues::ClassOf(this);
    float target = tuning.GetFloat(PARAM_ANIMATION_SPEED);
    // Slow movement wins over being grabbed when both are set.
    if (slowMovement)
        target = tuning.GetFloat(PARAM_ANIMATION_SPEED_PASSIVE);
    else if (grabbed)
        target = tuning.GetFloat(PARAM_ANIM_SPEED_WHILE_GRABBED);
    animationSpeedFader.FadeTo(target, tuning.GetFloat(PARAM_ANIMATION_SPEEDCHANGE_TIME));
    if (animationController == nullptr)
        return;
    // The clips get the fader's present value, not the target, so this method has to be called
    // again for them to follow the fade.
    const float speed = animationSpeedFader.GetValue();
    for (AnimationId id :
         {EnemyAnimationController::ANIM_TURN_180, EnemyAnimationController::ANIM_TURN_LEFT_90,
          EnemyAnimationController::ANIM_TURN_RIGHT_90, EnemyAnimationController::ANIM_WALK})
        animationController->SetAnimationSpeedForAnimationId(id, speed);
    animationController->SetAnimationSpeedForAnimationId(EnemyAnimationController::ANIM_WALK_BACKWARDS,
                                                         -speed);
}

void Enemy::SetSlowMovement(bool slow, float speed)
{
    // -1 stands for the class's passive speed. Switching slow movement off leaves
    // currentSlowdownSpeed unchanged.
    if (slow)
        currentSlowdownSpeed =
            speed == -1.0f ? EnemyPerceptionValues::ClassOf(this).GetFloat(PARAM_ANIMATION_SPEED_PASSIVE)
                           : speed;
    if (animationController == nullptr)
        return;
    // Set before the call below, which reads it to choose the target speed.
    slowMovement = slow;
    SetMovementSpeed();
}

float Enemy::CalculateEnemyTargetAngleInDegree(const Vector3& target) const
{
    Vector3 toTarget = target - GetPosition();
    toTarget.y = 0.0f;
    // A target straight above, below or at the enemy has no horizontal direction; 0 is returned
    // rather than normalizing a zero vector.
    if (toTarget.DotProduct(toTarget) <= 0.0f)
        return 0.0f;
    toTarget.Normalize();
    return Math::GetYAngleBetweenDirections(toTarget, GetRotation().Rotate(Vector3::Z_AXIS)) *
           Math::RAD_TO_DEG;
}

bool Enemy::CanMoveInDirection(const Vector3& moveDirection, float distance) const
{
    using namespace EnemyPerceptionValues;
    // Enemies that are not physical pass through obstacles, so no direction is closed to them.
    if (!ClassOf(this).GetBool(PARAM_IS_PHYSICAL))
        return true;
    Vector3 step = moveDirection;
    // Only the direction counts, not its length: (0, 0, 5) with a distance of 2 tests a step of
    // (0, 0, 2). A hit on either of the two heights blocks the move.
    step.Normalize();
    step = step * distance;
    for (float height : {MOVE_TEST_LOW, MOVE_TEST_HIGH})
    {
        const Vector3 from = GetPosition() + Vector3(0.0f, height, 0.0f);
        RaycastResult blocked;
        if (Physics::Instance().FindFirstIntersection(from, from + step, blocked,
                                                      Physics::COLLISION_FILTER_STATIC))
            return false;
    }
    return true;
}

bool Enemy::CheckStartAttack()
{
    if (debugTurnOffAttack)
        return false;
    // Each call tries just one of the two attacks, drawn at random. If that one cannot start, the
    // other is not tried until a later call draws it.
    const State wanted =
        Random::Unit() < 0.5f ? EnemyStateMachine::STATE_HOLD : EnemyStateMachine::STATE_MELEE;
    if (!stateMachine->HasState(wanted) || !stateMachine->CheckCanStart(wanted))
        return false;
    SetState(wanted, nullptr);
    return true;
}

// The path of a deleted path element is dropped, not followed.
EnemyPath* Enemy::GetLivePath()
{
    // The cached pointer is only compared, not dereferenced, so the test also works when the
    // element is gone. With no linked entry the path is kept.
    if (enemyPath != nullptr && enemyPathPointer.GetCount() > 0 &&
        enemyPathPointer.GetGameElement(0) != enemyPath)
        enemyPath = nullptr;
    return enemyPath;
}

bool Enemy::CheckStartMove()
{
    if (GetLivePath() != nullptr && parameters->GetBool(ENEMY_PARAM_ATTACHED_TO_PATH))
    {
        // Following a path takes precedence over pursuit. The state is set but the result is still
        // false; true is kept for the two MOVE states below.
        SetState(EnemyStateMachine::STATE_WANDERAROUND, nullptr);
        return false;
    }
    auto tryStart = [this](State state)
    {
        if (!stateMachine->HasState(state) || !stateMachine->CheckCanStart(state))
            return false;
        SetState(state, nullptr);
        return true;
    };
    // Passive movement is for enemies that are neither forced active nor the manager's active one.
    // If it cannot start, direct movement is tried instead.
    if (!forcedActiveEnemy && EnemyManager::Instance().activeEnemy != this &&
        tryStart(EnemyStateMachine::STATE_MOVE_PASSIVE))
        return true;
    return tryStart(EnemyStateMachine::STATE_MOVE_DIRECT);
}

// True means the enemy is fading or teleporting already, or has just been told to fade out.
bool Enemy::CheckFadeOut()
{
    using EnemyPerceptionValues::IsOneOf;
    if (IsOneOf(GetCurrentState(), {EnemyStateMachine::STATE_FADE, EnemyStateMachine::STATE_TELEPORT}))
        return true;
    const float reach = parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
    const Player* player = Player::singletonPointer;
    // Strictly beyond the reach, while IsAwareOfPlayer needs strictly within it: at exactly that
    // distance the enemy is unaware but does not fade out for it.
    if (parameters->GetFloat(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR) > reach * reach ||
        (player != nullptr && player->isInMinigame > 0))
    {
        // Cleared first, so that FadeOut runs with the suppression off.
        parameters->SetValue(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT, false);
        FadeOut(true, true, true);
        return true;
    }
    return false;
}
