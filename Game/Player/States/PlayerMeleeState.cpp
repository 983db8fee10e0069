/*
 * Runs melee strikes as timed phases: start, preparation, action and an after-phase, with a recoil
 * that can break off the action. Update first changes the phase when the timer has run out and
 * then does the work of the phase it is in, so a phase just entered already acts in that update.
 * Further strikes alternate hands up to MAX_STRIKES. The player's speedFactor is shared: each
 * strike sets it to fit its clip to the strike's length, a hit on an enemy holds it at zero for a
 * moment, and Exit puts it back to 1.
 */
#include "Game/Player/States/PlayerMeleeState.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/SmashableProp.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/HitEffect.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Input/InputController.h"
#include "Library/Math/Math.h"
#include "Library/Math/Ray.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int SOUND_MELEE_SWING = 59;
constexpr int SOUND_MELEE_RECOIL = 69;
constexpr int SOUND_PICKAXE_HIT_ENEMY = 101;

float MeleeParam(PlayerParameters::Slot slot)
{
    return PlayerBaseState::player ? PlayerBaseState::player->parameters.GetFloat(slot) : 0.0f;
}

void PlayMeleeSound(int id)
{
    if (PlayerBaseState::player && PlayerBaseState::player->soundController)
        PlayerBaseState::player->soundController->PlaySoundWithoutControl(id, PlayerBaseState::NO_POSITION, 1.0f,
                                                                          false);
}

} // namespace

// A clip of 1.2 seconds that must fit into 0.6 gets speed 2. If either length is zero the clip
// keeps normal speed, which also avoids a division by zero.
float PlayerMeleeState::SpeedToSpan(float clipLength, float time)
{
    return clipLength > 0.0f && time > 0.0f ? clipLength / time : 1.0f;
}

PlayerMeleeState::Strike PlayerMeleeState::CurrentStrike() const
{
    using Anim = PlayerAnimationController;
    using P = PlayerParameters;
    // The left hand is tested first because inHitFrenzy is also set during left strikes. The order
    // is therefore first, left, right, left and so on.
    if (leftSlash)
        return {Anim::ANIM_COMBAT_MELEE_SLASH_LEFT, MeleeParam(P::PARAM_LEFT_MELEE_TIME),
                MeleeParam(P::PARAM_LEFT_MELEE_PREPARATION), MeleeParam(P::PARAM_LEFT_MELEE_ACTION)};
    if (inHitFrenzy)
        return {Anim::ANIM_COMBAT_MELEE_SLASH_RIGHT, MeleeParam(P::PARAM_RIGHT_MELEE_TIME),
                MeleeParam(P::PARAM_RIGHT_MELEE_PREPARATION), MeleeParam(P::PARAM_RIGHT_MELEE_ACTION)};
    return {Anim::ANIM_COMBAT_MELEE_SLASH_FIRST, MeleeParam(P::PARAM_FIRST_MELEE_TIME),
            MeleeParam(P::PARAM_FIRST_MELEE_PREPARATION), MeleeParam(P::PARAM_FIRST_MELEE_ACTION)};
}

void PlayerMeleeState::Init(StateSwitchParameters parameters)
{
    // Back from destroying symbols the running strike goes on.
    if (parameters.state != PlayerStateMachine::STATE_DESTROY_SYMBOLS)
    {
        subState = SUBSTATE_INIT_ACTION;
        timer = 0.0f;
        leftSlash = false;
        const GrannySkeleton* skeleton = player && player->GetModel() ? player->GetModel()->GetSkeleton() : nullptr;
        // An index of -1 means there is no skeleton to search.
        rHandBoneIndex = skeleton ? skeleton->FindBone("jRightHand") : -1;
        headBoneIndex = skeleton ? skeleton->FindBone("jHead") : -1;
        PlayMeleeSound(SOUND_MELEE_SWING);
        inHitFrenzy = false;
    }
    // These are reset on a return from destroying symbols too, unlike the phase, the timer and the
    // hand above.
    hitCounter = 0;
    ClearHitEnemies();
    pressedRun = false;
    if (player && player->icePick)
        player->icePick->SetVisible(true);
}

void PlayerMeleeState::Exit(StateSwitchParameters)
{
    // The state can be left in the middle of a strike or a hit stop, and without this the player
    // would keep the changed speed, even a speed of zero.
    if (player)
        player->speedFactor = 1.0f;
}

void PlayerMeleeState::ClearHitEnemies()
{
    for (GhostEntityReference& hit : hitEnemies)
        hit = nullptr;
}

bool PlayerMeleeState::IsEnemyAlreadyHit(Enemy* enemy) const
{
    return enemy && std::any_of(std::begin(hitEnemies), std::end(hitEnemies),
                                [&](const GhostEntityReference& hit) { return hit.Get() == enemy; });
}

void PlayerMeleeState::MarkEnemyAlreadyHit(Enemy* enemy)
{
    // Slots are filled from the front. StartStrike empties them, so the next strike can hit the
    // same enemy again.
    for (GhostEntityReference& hit : hitEnemies)
        if (!hit.Get())
        {
            hit = enemy;
            return;
        }
}

void PlayerMeleeState::Update(float dt)
{
    timer -= dt;
    if (minimumMeleeStateTimer > 0.0f)
        minimumMeleeStateTimer -= dt;
    const float x = GetInputMovementX();
    const float y = GetInputMovementY();
    const float threshold = MeleeParam(PlayerParameters::PARAM_STEERING_DIR_SWITCH_THRESHOLD);
    const bool stickMoved = std::fabs(x) > threshold || std::fabs(y) > threshold;

    // A phase sets its timer afresh, so time overshot in the last one is not carried over.
    if (timer <= 0.0f)
    {
        switch (subState)
        {
        case SUBSTATE_INIT_ACTION: StartStrike(); break;
        case SUBSTATE_PREACTION:
            subState = SUBSTATE_ACTION;
            timer = CurrentStrike().length * CurrentStrike().action;
            break;
        case SUBSTATE_ACTION:
            // A strike asked for during the action follows at once and skips the after-phase.
            if (shouldHitAgain)
                BeginNextStrike();
            else
            {
                const Strike strike = CurrentStrike();
                subState = SUBSTATE_POSTACTION;
                // Preparation and action are fractions of the strike's length. With a length of
                // 0.6, preparation 0.3 and action 0.4, the phases last 0.18 and 0.24 seconds, and
                // the after-phase gets the other 0.18 less the shortening.
                timer = strike.length * (1.0f - (strike.preparation + strike.action)) - POSTACTION_SHORTENING;
            }
            break;
        case SUBSTATE_POSTACTION:
        // The recoil has no case in the second switch, so no input can shorten it or chain a
        // strike from it.
        case SUBSTATE_RECOILED: stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr); break;
        }
    }

    switch (subState)
    {
    case SUBSTATE_PREACTION:
        TurnPlayerOnStartHit(dt);
        // The press is remembered, so one made before the minimum time is over still breaks off
        // the strike afterwards, provided the running input and the stick are still there.
        if (InputController::Instance().ReadInput(ACTION_RUN_PRESSED, -1) != 0.0f)
            pressedRun = true;
        if (minimumMeleeStateTimer <= 0.0f && ((pressedRun && GetInputRunning() && stickMoved) || GetInputSensing()))
            stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
        break;
    case SUBSTATE_ACTION: TestForHit(); break;
    case SUBSTATE_POSTACTION:
        // Moving or sensing is tested before the melee input, so it wins when both come in the
        // same update.
        if (stickMoved || GetInputSensing())
            stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
        else if (GetInputMelee() && hitCounter < MAX_STRIKES)
            BeginNextStrike();
        break;
    default: break;
    }

    // This runs after the hit test, so a hold begun in this update already loses this update's
    // time. When it runs out, the clip goes on at the speed saved by TestForEnemyHit.
    if (hitHoldTimer > 0.0f)
    {
        hitHoldTimer -= dt;
        if (hitHoldTimer <= 0.0f && player)
            player->speedFactor = backupAnimSpeed;
    }
    PlayerBaseState::Update(dt);
}

void PlayerMeleeState::StartStrike()
{
    minimumMeleeStateTimer = 0.1f;
    ClearHitEnemies();
    ++hitCounter;
    hitEnemy = false;
    hitSmashable = false;
    const Strike strike = CurrentStrike();
    if (player && player->animationController)
    {
        PlayerAnimationController& animations = *player->animationController;
        if (!(leftSlash && animations.RestartAnimation(strike.animation)))
            animations.PlayAnimation(strike.animation, false);
        // The clip must be started first and its speed set after, since each hand has its own clip
        // and its own time. Preparation and action are then measured in strike time, whatever the
        // length of the clip.
        player->speedFactor = SpeedToSpan(animations.GetScaledAnimationDuration(strike.animation), strike.length);
    }
    timer = strike.length * strike.preparation;
    subState = SUBSTATE_PREACTION;
    shouldHitAgain = false;
}

void PlayerMeleeState::BeginNextStrike()
{
    // With no time left, the next Update goes straight into StartStrike, which picks the clip and
    // timing from the hand and frenzy flags set here.
    timer = 0.0f;
    subState = SUBSTATE_INIT_ACTION;
    leftSlash = !leftSlash;
    PlayMeleeSound(SOUND_MELEE_SWING);
    inHitFrenzy = true;
    shouldHitAgain = false;
}

// With the stick at rest the player snaps to the nearest enemy in view, in one step. A moved stick
// takes over the aim and turns the player at a limited rate. This happens during preparation, so
// the heading is settled before hits are tested.
void PlayerMeleeState::TurnPlayerOnStartHit(float dt)
{
    const float x = GetInputMovementX();
    const float y = GetInputMovementY();
    if (std::fabs(x) < STICK_AT_REST && std::fabs(y) < STICK_AT_REST)
    {
        Vector3 toEnemy;
        Enemy* enemy = EnemyUtil::GetNearestEnemyInViewingAngle(player->GetPosition(), GetPlayerDirection(),
                                                                Math::HALF_PI, SNAP_RANGE, &toEnemy);
        if (enemy && enemy->CanBeHit() && enemy->physicalTime > 0.0f)
            player->ForceAngleY(std::atan2(toEnemy.x, toEnemy.z));
        return;
    }
    Vector3 stick(x, 0.0f, y);
    stick.Normalize();
    TurnPlayerToDirection(dt, stick);
}

void PlayerMeleeState::TurnPlayerToDirection(float dt, const Vector3& stick)
{
    float cameraHeading = 0.0f;
    if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
        cameraHeading = std::atan2(camera->direction.x, camera->direction.z);
    // The stick is relative to the camera, so the two headings add up: with the camera facing +X
    // (a quarter turn) and the stick to the right (another quarter), the target is a half turn.
    // Without a camera the stick works along the world axes.
    const float target = cameraHeading + std::atan2(stick.x, stick.z);
    // The parameter is in degrees per second and the angles are in radians. At 360 degrees per
    // second an update of 1/60 second may turn the player by 6 degrees, about 0.105 radians.
    const float maxStep = MeleeParam(PlayerParameters::PARAM_MELEE_TURN_ANGLE_PER_SECOND) * Math::PI / 180.0f * dt;
    const float step = std::clamp(Math::GetAngleDifference(currentPlayerAngle, target), -maxStep, maxStep);
    player->ForceAngleY(currentPlayerAngle + step);
}

void PlayerMeleeState::TestForHit()
{
    bool enemyWasHit = false;
    Vector3 point = Vector3::ZERO;
    // Enemies come before walls, so an enemy reached in the same update as a wall is still damaged
    // before the recoil ends the action.
    bool hit = TestForEnemyHit(enemyWasHit, point);
    if (GetInputMelee() && hitCounter < MAX_STRIKES)
        shouldHitAgain = true;

    bool hurting = false;
    Vector3 hurtPoint = Vector3::ZERO;
    IcePick* pick = player->icePick;
    if (pick)
    {
        // Walls and hurting objects count only while the tip, seen from above, lies within the
        // recoil angle of the player's facing. Otherwise the wide part of a swing beside a wall
        // would recoil too. Enemies are not bound by this angle.
        Vector3 toTip = pick->GetIcepickTip() - player->GetPosition();
        toTip.y = 0.0f;
        const Vector3 forward = player->GetRotation().Rotate(Vector3::Z_AXIS);
        const float off = Math::GetAngleDifference(std::atan2(forward.x, forward.z), std::atan2(toTip.x, toTip.z));
        const float limit = MeleeParam(PlayerParameters::PARAM_MELEE_RECOIL_TEST_ANGLE) * Math::PI / 180.0f;
        if (std::fabs(off) < limit)
        {
            hurting = pick->IcePickHitsHurtingObject(&hurtPoint);
            Vector3 wall;
            if (pick->IcePickIntersectsLevel(&wall))
            {
                StartRecoil();
                hit = true;
                point = wall;
            }
        }
    }
    // A hurting object alone gives no point of its own: the pick's tip.
    if (hurting && !hit)
        point = hurtPoint;
    if ((hit || hurting) && player->hitEffect)
    {
        const HitEffect::HitType kind =
            hitCounter == 1 ? HitEffect::HIT_WEAK : (hitCounter == 2 ? HitEffect::HIT_NORMAL : HitEffect::HIT_STRONG);
        player->hitEffect->Start(point, leftSlash, enemyWasHit, kind);
    }
    if (hurting)
    {
        const float heading = currentPlayerAngle;
        // This is the reverse of the facing, so the player is thrown back from the object: heading
        // 0 faces +Z and gives a push along -Z.
        const Vector3 direction(-std::sin(heading), 0.0f, -std::cos(heading));
        player->HitPlayer(Player::HITTYPE_PLAYER_HIT_HURTING_OBJECT, direction, HURTING_OBJECT_DAMAGE);
    }
}

bool PlayerMeleeState::TestForEnemyHit(bool& enemyWasHit, Vector3& point)
{
    if (!player || !player->icePick)
        return false;
    const Vector3 start = player->GetPosition() + Vector3(0.0f, HIT_HEIGHT, 0.0f);
    const Vector3 tip = player->icePick->GetIcepickTip();
    // The segment runs level at HIT_HEIGHT and takes only x and z from the tip, so the height of
    // the pick during the swing does not decide what is hit.
    const Vector3 end(tip.x, start.y, tip.z);
    bool result = false;

    // One smashable per strike is enough; StartStrike clears the flag. A segment of no length is
    // skipped because it gives the ray no direction.
    if (!hitSmashable)
    {
        const Vector3 along = end - start;
        const float length = along.Length();
        if (length > 0.0f && SmashableProp::CheckCollision(Ray(start, along, length, true), point))
        {
            hitSmashable = true;
            result = true;
        }
    }

    // The third strike's values stand for every count other than 1 and 2.
    float damage = MeleeParam(PlayerParameters::PARAM_MELEE_DAMAGE_THIRD);
    float knockback = MeleeParam(PlayerParameters::PARAM_MELEE_KNOCKBACK_THIRD);
    if (hitCounter == 1)
    {
        damage = MeleeParam(PlayerParameters::PARAM_MELEE_DAMAGE_FIRST);
        knockback = MeleeParam(PlayerParameters::PARAM_MELEE_KNOCKBACK_FIRST);
    }
    else if (hitCounter == 2)
    {
        damage = MeleeParam(PlayerParameters::PARAM_MELEE_DAMAGE_SECOND);
        knockback = MeleeParam(PlayerParameters::PARAM_MELEE_KNOCKBACK_SECOND);
    }

    EnemyManager& enemies = EnemyManager::Instance();
    for (unsigned i = 0; i < enemies.GetActiveEnemyCount(); ++i)
    {
        Enemy* enemy = enemies.GetActiveEnemy(i);
        Vector3 at;
        if (!enemy || IsEnemyAlreadyHit(enemy) || !enemy->CanBeHit() ||
            !EnemyUtil::SegmentIntersectsRippable(start, end, enemy, &at))
            continue;
        // The action lasts several updates and the pick may touch the same enemy in each, so
        // marking it keeps the damage to one hit per strike.
        MarkEnemyAlreadyHit(enemy);
        enemyWasHit = true;
        hitEnemy = true;
        point = at;
        enemy->Hit(0.0f, damage, at, GhostEntity::HITTYPE_MELEE, knockback, false);
        // The speed is saved only when no hold is running. A second enemy hit during the hold
        // would otherwise save the zero, and the clip would stay frozen when the hold ends.
        if (hitHoldTimer <= 0.0f)
        {
            backupAnimSpeed = player->speedFactor;
            player->speedFactor = 0.0f;
        }
        PlayMeleeSound(SOUND_PICKAXE_HIT_ENEMY);
        // The hold and the phase grow by the same amount, so the action does not run out while its
        // clip stands still. Two enemies hit in one update add the time twice to both.
        hitHoldTimer += HIT_STOP_TIME;
        timer += HIT_STOP_TIME;
        result = true;
    }
    return result;
}

void PlayerMeleeState::StartRecoil()
{
    using Anim = PlayerAnimationController;
    ForceFeedback::Instance().PlayRumble("icepick_recoil", 0, false);
    Anim::AnimationId recoil = Anim::ANIM_COMBAT_MELEE_RECOILED_RIGHT;
    if (leftSlash)
        recoil = Anim::ANIM_COMBAT_MELEE_RECOILED_LEFT;
    else if (inHitFrenzy)
        recoil = Anim::ANIM_COMBAT_MELEE_RECOILED_3;
    const float recoilTime = MeleeParam(PlayerParameters::PARAM_RECOIL_TIME);
    if (player->animationController)
    {
        if (!player->animationController->RestartAnimation(recoil))
            player->animationController->PlayAnimation(recoil, false);
        player->speedFactor =
            SpeedToSpan(player->animationController->GetScaledAnimationDuration(recoil), recoilTime);
    }
    // The recoil time replaces what was left of the strike, and the new phase stops further hit
    // tests.
    timer = recoilTime;
    PlayMeleeSound(SOUND_MELEE_RECOIL);
    hitWall = true;
    subState = SUBSTATE_RECOILED;
}
