// How the summit boss takes hits in each stage, shows its wounds, counts its
// weak spots, is aimed at and sensed; how it pushes the wind attack's safe
// zones away and gives them back; and the script messages it obeys.
#include "Game/Enemy/SummitBoss.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Enemy/Shield.h"
#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/AnimationSystem/AnimationSequence.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/HelperSkeleton.h"
#include "Library/Math/Ray.h"
#include "Library/Sound/SoundEngine.h"

#include <cstring>

namespace SummitBossHitValues
{
constexpr float EPSILON = 1.1920929e-07f;
constexpr float SHIELD_FLASH_TIME = 0.5f;
// OnHit loads cannotBeSensedTimer with this, and CanBeSensed refuses for as long as the timer is
// above zero.
constexpr float CANNOT_BE_SENSED_AFTER_HIT = 2.2f;
constexpr float WOUND_SIDE_RESET_TIME = 4.0f;
constexpr float WOUND_MIN_INTERVAL = 0.2f;
// Each wound that shows holds one of the two ignoreHitsTimer slots this long. With wounds at 0 s
// and 0.21 s, a hit at 0.42 s finds 0.08 s and 0.29 s left, so no third wound shows until the
// first slot runs out at 0.5 s.
constexpr float WOUND_SLOT_TIME = 0.5f;
constexpr float WOUND_STOP_BLEND = 0.4f;
constexpr float WOUND_START_BLEND = 0.2f;
constexpr float WEAK_SPOT_SHAKE_TIME = 3.0f;
constexpr float SENSE_TARGET_HEIGHT = 1.5f;
// The player's wind protection is a counter of at most this many zones.
constexpr int WIND_PROTECTION_UNITS = 8;
constexpr float SCREAM_DISTANCE = 30.0f;
const char* const TRIM = " \t\n";
const char* const SET_STAGE = "setstage";
} // namespace SummitBossHitValues

// ---- Hits -------------------------------------------------------------------------------------

void SummitBoss::Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType hitType,
                     float, bool deathFlag)
{
    // Each stage decides what is left of the hit before Enemy::Hit sees it. Stage 1, and stage 3
    // while weak spots remain, end at the shield flash and do no damage. Stage 4 passes the damage
    // on but adds no physical time.
    switch (currentStage)
    {
    case 1: OnInvulnerableHit(hitType, position); return;
    case 2:
        if (currentState == STATE2_RANDOM_STRAFE)
        {
            wasHitWhileStrafe = true;
            CancelRunningStrafe();
        }
        // Must run before waitingForStage3 is read, so that whatever the check decides already
        // counts for this hit. While the boss waits, the damage still goes on but without physical
        // time.
        CheckStageSwitch();
        if (waitingForStage3)
            physicalTimeToAdd = 0.0f;
        break;
    case 3:
        if (currentWeakSpot < NUM_WEAK_SPOTS)
        {
            OnInvulnerableHit(hitType, position);
            return;
        }
        break;
    case 4: physicalTimeToAdd = 0.0f; break;
    default: break;
    }
    // The caller's fifth value is dropped and 0 goes on in its place.
    Enemy::Hit(physicalTimeToAdd, damage, position, hitType, 0.0f, deathFlag);
    // The hit that takes it to half sends it on too, not only the next one.
    CheckStageSwitch();
}

void SummitBoss::OnInvulnerableHit(GhostEntityHitType, const Vector3& position)
{
    Shield& shield = Shield::Instance();
    // One impact at a time: hits that land while a flash is still active add nothing, so rapid
    // fire does not stack flashes.
    if (shield.GetActiveImpacts() != 0)
        return;
    const Sphere sphere = GetVisualBoundingSphere();
    // Points from the place of the hit towards the centre of the visual sphere, that is inwards.
    Vector3 direction = sphere.position - position;
    direction.Normalize();
    shield.AddImpact(position, direction, Vector3(sphere.radius, sphere.radius, sphere.radius),
                     SummitBossHitValues::SHIELD_FLASH_TIME, Color::WHITE);
}

// Shows the wound, blocks sensing for a while and reports the hit through events. The wound side
// depends on the joints that SegmentIntersectsEntity stored last, so the hit test has to come
// before this call.
void SummitBoss::OnHit(GhostEntityHitType hitType, float damage, float, const Vector3&)
{
    using namespace SummitBossHitValues;
    if (currentStage == 4)
        return;
    if (IsStuck())
    {
        // A stuck boss shows no wound and leaves numHits alone; the running smash state answers
        // the hit instead.
        TellRunningSmashHitWhileStuck();
    }
    else if (!waitingForStage3)
    {
        ++numHits;
        // In quick fights the sides simply alternate. After a longer pause the struck arm picks
        // the side: right gives 1, left gives 0, and a hit on neither arm keeps the alternating
        // count.
        if (timeSinceLastHit > WOUND_SIDE_RESET_TIME)
        {
            // The joint ranges are tested in ascending order. A joint of the right arm would pass
            // the left test too if that came first, and one of the two joints is enough to match.
            if (hitJointIndex0 <= LAST_RIGHT_ARM_JOINT || hitJointIndex1 <= LAST_RIGHT_ARM_JOINT)
                numHits = 1;
            else if (hitJointIndex0 <= LAST_LEFT_ARM_JOINT || hitJointIndex1 <= LAST_LEFT_ARM_JOINT)
                numHits = 0;
        }
        // The lowest bit of the count picks the animation: 6 gives 0, 7 gives 1, and 1 - chosen is
        // the other side.
        const unsigned chosen = numHits & 1;
        // -1 means both slots are still running, so this hit can't start a wound.
        const int freeSlot = ignoreHitsTimer[0] <= 0.0f ? 0 : (ignoreHitsTimer[1] <= 0.0f ? 1 : -1);
        GrannyModel* body = GetModel();
        // timeSinceLastHit goes back to zero only in this branch, so it measures the time since
        // the last wound shown and not since the last hit.
        if (freeSlot >= 0 && timeSinceLastHit > WOUND_MIN_INTERVAL)
        {
            AnimationSystem& animations = AnimationSystem::Instance();
            if (body != nullptr && animationController != nullptr && animationController->GetLibrary() != nullptr)
            {
                animations.StopOverlayAnimation(hitAnimNames[1 - chosen], body, WOUND_STOP_BLEND);
                animations.StartOverlayAnimation(animationController->GetLibrary(), hitAnimNames[chosen], body,
                                                 WOUND_START_BLEND);
            }
            // The sound, the slot and the clock don't depend on the model or the animation
            // library: a boss without them still takes up a slot.
            if (soundController != nullptr)
                soundController->PlaySoundWithoutControl(SOUND_HURT, FAR_POSITION, 1.0f, false);
            ignoreHitsTimer[freeSlot] = WOUND_SLOT_TIME;
            timeSinceLastHit = 0.0f;
        }
        else if (body != nullptr)
        {
            // The count has already moved on, so the other side is the one a wound just before
            // would have used. A second hit within 0.2 s thus blends that wound out and starts no
            // new one.
            AnimationSystem::Instance().StopOverlayAnimation(hitAnimNames[1 - chosen], body, WOUND_STOP_BLEND);
        }
    }
    cannotBeSensedTimer = CANNOT_BE_SENSED_AFTER_HIT;
    hitFlash = 1.0f;

    // A negative lifeBeforeHit means that no value was stored, and the current life stands in.
    const float before = lifeBeforeHit >= 0.0f ? lifeBeforeHit : currentLife;
    ScriptParameter symbols;
    // Symbols are worked out from the life before the hit and rounded down: 8 symbols with 70 of
    // 100 life give 5.6, sent as 5. A maxLife of zero gives 0 and avoids the division.
    symbols.SetInt(maxLife > 0.0f ? static_cast<int>(static_cast<float>(symbolCount) * before / maxLife) : 0);
    OnEvent(GameEvent(GameEvent::TYPE_ENEMY_HIT, symbols));
    ScriptParameter life;
    life.SetFloat(currentLife);
    OnEvent(GameEvent(GameEvent::TYPE_GHOSTENTITY_HIT, life));
    if (hitType == HITTYPE_MELEE)
        OnEvent(GameEvent(GameEvent::TYPE_HIT_MELEE, life));
    else if (hitType == HITTYPE_RANGED)
        OnEvent(GameEvent(GameEvent::TYPE_HIT_RANGED, life));
    // Counted here as well as in the enemy's own hit: the boss's hits weigh double in the record.
    parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN) + damage);
}

// Clears away wounds that have played out and advances the clocks that OnHit reads. It needs
// calling regularly with the frame time, or the slots never come free again.
void SummitBoss::UpdateOverlays(float dt)
{
    GrannyModel* body = GetModel();
    if (body != nullptr)
    {
        AnimationSystem& animations = AnimationSystem::Instance();
        for (const char* name : hitAnimNames)
        {
            const AnimationSystem::OverlaySequence* overlay = animations.GetActiveOverlay(body, name);
            if (overlay != nullptr && overlay->sequence != nullptr &&
                overlay->sequence->GetRemainingTime() < SummitBossHitValues::EPSILON)
            {
                // Stopped without a blend and then taken off the list, so that GetActiveOverlay no
                // longer finds it under this name.
                animations.StopOverlayAnimation(name, body, 0.0f);
                animations.RemoveActiveOverlay(body, name);
            }
        }
    }
    // The clocks run even without a model. The slot timers go on below zero, which is why OnHit
    // tests for zero or less.
    timeSinceLastHit += dt;
    for (float& timer : ignoreHitsTimer)
        timer -= dt;
}

bool SummitBoss::AreOverlaysPlaying() const
{
    GrannyModel* body = GetModel();
    if (body == nullptr)
        return false;
    for (const char* name : hitAnimNames)
    {
        const AnimationSystem::OverlaySequence* overlay = AnimationSystem::Instance().GetActiveOverlay(body, name);
        // An overlay that is still listed but has ended does not count as playing.
        if (overlay != nullptr && overlay->sequence != nullptr && overlay->sequence->IsPlaying())
            return true;
    }
    return false;
}

void SummitBoss::StopOverlays()
{
    GrannyModel* body = GetModel();
    if (body == nullptr)
        return;
    AnimationSystem& animations = AnimationSystem::Instance();
    // Only those that play: the boss stops both at every reset, mostly with none.
    for (const char* name : hitAnimNames)
    {
        if (animations.GetActiveOverlay(body, name) == nullptr)
            continue;
        animations.StopOverlayAnimation(name, body, 0.0f);
        animations.RemoveActiveOverlay(body, name);
    }
}

// ---- Weak spots -------------------------------------------------------------------------------

void SummitBoss::OnWeakSpotDeath(WeakSpot*)
{
    // Counted first, because the event carries the new number and because Hit and
    // SegmentIntersectsEntity compare this counter to decide whether the boss is still shielded in
    // stage 3.
    ++currentWeakSpot;
    ScriptParameter count;
    count.SetInt(currentWeakSpot);
    OnEvent(GameEvent(GameEvent::TYPE_ENEMY_WEAKSPOT_DEAD, count));
    EnemyUtil::ShakeScreenFrom(1.0f, SummitBossHitValues::WEAK_SPOT_SHAKE_TIME);
    // Does nothing unless the smash state is the one running.
    TellRunningSmashHitWhileStuck();
    if (currentWeakSpot >= NUM_WEAK_SPOTS)
        OnAllWeakSpotsDestroyed();
}

void SummitBoss::OnAllWeakSpotsDestroyed()
{
    SendEvent(GameEvent::TYPE_SUMMITBOSS_ALL_WEAKSPOTS_DONE);
}

// ---- Aiming and sensing -----------------------------------------------------------------------

bool SummitBoss::CanBeHit() const
{
    // Fire is asked first and wins: with fire and rip both held, the enemy's own answer counts.
    // Without fire, either rip or the player's aim events setting rules the boss out.
    if (PlayerBaseState::GetInput(PlayerBaseState::ACTION_FIRE))
        return Enemy::CanBeHit();
    const Player* player = Player::singletonPointer;
    if ((player != nullptr && player->parameters.GetBool(PlayerParameters::PARAM_AIM_GAME_EVENTS_ENABLED)) ||
        PlayerBaseState::GetInput(PlayerBaseState::ACTION_RIP))
        return false;
    return Enemy::CanBeHit();
}

bool SummitBoss::CanBeSensed(const Ray& ray) const
{
    // Only the smash attack lays the boss open to sensing, and not shortly after a hit.
    if (!IsActive() || !canBeSensed || cannotBeSensedTimer > 0.0f || currentState != STATE3_SMASH_MELEE)
        return false;
    RaycastResult blocked;
    // Static geometry between the ray's origin and a point above the boss's position hides it. The
    // height keeps the end of the line off the position itself.
    if (Physics::Instance().FindFirstIntersection(
            ray.origin, GetPosition() + Vector3(0.0f, SummitBossHitValues::SENSE_TARGET_HEIGHT, 0.0f), blocked,
            Physics::COLLISION_FILTER_STATIC))
        return false;
    return WeakSpotEnemy::CanBeSensed(ray);
}

bool SummitBoss::SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const
{
    // The same cases in which Hit only flashes the shield, so that the whole sphere stops a shot
    // there. A boss without a hit skeleton falls back on the sphere too, and the stored joints
    // then stay as they were.
    if (currentStage == 1 || (currentStage == 3 && currentWeakSpot < NUM_WEAK_SPOTS) || hitSkeleton == nullptr)
        return SegmentIntersectsBoundingSphere(from, to, hit);
    Vector3 point;
    unsigned j0 = 0;
    unsigned j1 = 0;
    if (!hitSkeleton->Intersects(from, to, point, j0, j1))
        return false;
    // Written only when the skeleton is struck; a miss keeps the joints of the last hit. OnHit
    // reads them to choose the wound side.
    hitJointIndex0 = j0;
    hitJointIndex1 = j1;
    if (hit != nullptr)
        *hit = point;
    return true;
}

bool SummitBoss::IsStuck() const
{
    // Both must agree: the boss's own currentState and the state that its state machine is
    // running.
    return currentState == STATE3_SMASH_MELEE && IsRunningSmashStuck();
}

// ---- Safe zones -------------------------------------------------------------------------------

GameElement* SummitBoss::GetSafeSpotElement(unsigned index) const
{
    if (index >= NUM_SAFE_SPOTS)
        return nullptr;
    const GameElementPointer& pointer = safeSpots[index];
    // Resolved at each request, before the count is read. A zone that can't be found gives null,
    // and the callers skip it.
    pointer.ResolveGameElements();
    return pointer.GetCount() > 0 ? pointer.GetGameElement(0) : nullptr;
}

void SummitBoss::OnEvent(const GameEvent& event)
{
    // The enemy handles each event first; the boss adds its own step for init alone.
    Enemy::OnEvent(event);
    if (event.type != GameEvent::TYPE_INIT)
        return;
    // These places are the fixed base for every later move. Pushing starts from them and not from
    // where a zone is now, so repeated pushes don't add up.
    for (unsigned i = 0; i < NUM_SAFE_SPOTS; ++i)
        if (const GameElement* zone = GetSafeSpotElement(i))
            safeSpotsOriginalPos[i] = zone->GetPosition();
}

void SummitBoss::AdjustSafeZonePositions()
{
    for (unsigned i = 0; i < NUM_SAFE_SPOTS; ++i)
    {
        const GameElement* zone = GetSafeSpotElement(i);
        if (zone == nullptr)
            continue;
        // Each zone moves straight away from the boss by its own scale and keeps its height. With
        // the boss at the origin, a zone at (3, 0, 4) and scale 10, the direction is (0.6, 0, 0.8)
        // and the zone lands at (9, 0, 12).
        Vector3 dir = safeSpotsOriginalPos[i] - GetPosition();
        dir.Normalize();
        const Vector3 scale = zone->GetScale();
        SetSafeZonePos(i, safeSpotsOriginalPos[i] + Vector3(dir.x * scale.x, 0.0f, dir.z * scale.z));
    }
}

void SummitBoss::ResetSafeZonePositions()
{
    for (unsigned i = 0; i < NUM_SAFE_SPOTS; ++i)
        if (GetSafeSpotElement(i) != nullptr)
            SetSafeZonePos(i, safeSpotsOriginalPos[i]);
    // Comes after the moves, since those can send leave events themselves. Leave is called once
    // for each unit the counter can hold, whatever it holds now.
    if (Player* player = Player::singletonPointer)
        for (int i = 0; i < SummitBossHitValues::WIND_PROTECTION_UNITS; ++i)
            player->LeaveWindProtection();
}

void SummitBoss::SetSafeZonePos(unsigned index, const Vector3& position)
{
    GameElement* zone = GetSafeSpotElement(index);
    if (zone == nullptr)
        return;
    // An element of another type is still moved, but it has no shape to test, so no leave event is
    // sent for it.
    auto* shape = dynamic_cast<TriggerShape*>(zone);
    if (shape == nullptr)
    {
        Warning("SafeZone is no triggershape\n");
        zone->SetPosition(position);
        return;
    }
    Player* player = Player::singletonPointer;
    auto inside = [shape, player]()
    { return player != nullptr && shape->GetShape() != nullptr && shape->GetShape()->IsInside(player->GetPosition()); };
    // Has to be asked before the move; the same test afterwards sees the new place, as UpdateShape
    // has run by then.
    const bool wasInside = inside();
    shape->SetPosition(position);
    shape->UpdateShape();
    // The zone moved and not the player, so the leave is sent by hand. wasInside also proves that
    // the player isn't null. A player whom the zone now covers gets no enter event here.
    if (wasInside && !inside())
    {
        ScriptParameter who;
        who.SetGameElement(player);
        shape->OnEvent(GameEvent(GameEvent::TYPE_TRIGGERLEAVE, who));
    }
}

// ---- Script messages --------------------------------------------------------------------------

void SummitBoss::OnScriptMessage(const String& message)
{
    using namespace SummitBossHitValues;
    // Works on a copy, so case and outer blanks don't matter while the errors still quote the
    // message as it came.
    String command(message);
    command.ToLower();
    command.Trim(TRIM);
    if (command.StartsWith(SET_STAGE))
    {
        // What follows the keyword: "setstage 2" has 10 characters, less 8 leaves " 2".
        const String rest = command.SubString(static_cast<int>(std::strlen(SET_STAGE)),
                                              static_cast<int>(command.Length() - std::strlen(SET_STAGE)));
        bool ok = false;
        const int stage = rest.ParseInt(&ok);
        if (ok)
        {
            SetStage(static_cast<unsigned>(stage));
            return;
        }
        // Does not return, so the general error and the list of commands follow.
        Error("Invalid parameter at command: '%s'\n", message.c_str());
    }
    else if (command == "scream")
    {
        if (currentStage != 1)
        {
            Error("Command 'Scream' only allowed during 1st stage\n");
            return;
        }
        auto* info = new EnemyAnimationSwitchInfo;
        info->animation = EnemyAnimationController::ANIM_TRIUMPH;
        info->duration = -1.0f;
        SetState(EnemyStateMachine::STATE_ANIMATION, info);
        // Set after SetState, so that this value stands whatever the change of state wrote.
        currentState = STATE1_SCREAM;
        if (soundController == nullptr)
            return;
        // A far boss screams from the edge of hearing, in its own direction.
        const Vector3 listener = SoundEngine::Instance().listenerPosition;
        const Vector3 at = GetPosition();
        Vector3 towards = at - listener;
        const float distance = towards.Length();
        if (distance > SCREAM_DISTANCE)
        {
            towards = towards / distance;
            // PlaySound is given no position, so the boss itself is moved for the call and put
            // back at once. With the listener at the origin and the boss at (0, 0, 90), it plays
            // from (0, 0, 30). The distance is above 30 here, so the division is sound.
            SetPosition(listener + towards * SCREAM_DISTANCE);
            soundController->PlaySound(SOUND_SCREAM, false, 1.0f);
            SetPosition(at);
        }
        else
        {
            soundController->PlaySound(SOUND_SCREAM, false, 1.0f);
        }
        return;
    }
    Error("Invalid script message for summit boss: %s\n", message.c_str());
    Error("Valid commands:\nSetStage {1-3}\nScream\n");
}
