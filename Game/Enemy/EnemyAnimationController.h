#pragma once
// How an enemy plays its animations: states ask by a fixed identifier and the
// controller turns it into a sequence of the enemy's own library instance,
// choosing among weighted variants where the enemy class registered several.

#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Util/String.h"

#include <map>
#include <vector>

class AnimationLibrary;
class AnimationSequence;
class AnimationTracker;
class Enemy;

class EnemyAnimationController : public AnimationSyncListener
{
public:
    enum AnimationId : int
    {
        ANIM_IDLE = 0,
        ANIM_SUCK_START,
        ANIM_SUCK,
        ANIM_SUCK_STOP,
        ANIM_WALK,
        ANIM_WALK_BACKWARDS,
        ANIM_TURN_RIGHT_90,
        ANIM_TURN_LEFT_90,
        ANIM_TURN_180,
        ANIM_DEATH, // 9
        ANIM_MELEE_LIGHT,
        ANIM_MELEE_HEAVY,
        ANIM_HIT_LIGHT,
        ANIM_HIT_HEAVY,
        ANIM_WOUNDED,
        ANIM_TELEPORT_IN, // 15
        ANIM_TELEPORT_OUT,
        ANIM_HOOK_WALK,
        ANIM_HOOK_DAMAGE,
        ANIM_FLEE,
        ANIM_FAST_TELEPORT_OUT, // 20
        ANIM_FAST_TELEPORT_IN,
        ANIM_MATERIALIZE,
        ANIM_DEMATERIALIZE,
        ANIM_WALL_ENTER,
        ANIM_WALL_LEAVE, // 25
        ANIM_SHAKEN_OFF,
        ANIM_SWEEP,
        ANIM_RANGED_ATTACK_START,
        ANIM_RANGED_ATTACK_CONTROL,
        ANIM_PUSH, // 30
        ANIM_STUN,
        ANIM_BLINDFOLD,
        ANIM_RIP_SPEED,
        ANIM_SLOWDOWN,
        ANIM_POISON, // 35
        ANIM_LOOK_LEFT,
        ANIM_LOOK_RIGHT,
        ANIM_MELEE_SHORT,
        ANIM_MELEE_END_ATTACK,
        ANIM_MELEE_STOP_ATTACK, // 40
        ANIM_STUNNED,
        ANIM_LIGHTNING_PREPARE,
        ANIM_LIGHTNING_HOLD,
        ANIM_LIGHTNING_ATTACK,
        ANIM_LIGHTNING_END, // 45
        ANIM_JUMP_OUT,
        ANIM_JUMP_IN,
        ANIM_TRIUMPH,
        ANIM_WEAKSPOT_DESTROYED,
        ANIM_YANK_ON_PLAYER, // 50
        ANIM_QUICKMELEE_HIT,
        ANIM_MELEE_HIT,
        ANIM_MELEE_MISSED,
        ANIM_SHOOT_PREPARE,
        ANIM_SHOOT_LAUNCH, // 55
        ANIM_SHOOT_CROUCHED_PREPARE,
        ANIM_SHOOT_CROUCHED_LAUNCH,
        ANIM_GRABBER_PREPARE,
        ANIM_GRABBER_LAUNCH,
        ANIM_GRABBER_PULL, // 60
        ANIM_GRABBER_RETURN,
        ANIM_DRIVEBY_PREPARE,
        ANIM_DRIVEBY_DRIVE,
        ANIM_DRIVEBY_FINISH,
        ANIM_SUSPENSE_DISAPPEAR, // 65
        ANIM_SUSPENSE_APPEAR,
        ANIM_HOLD_WINNING, // 67
        ANIM_HOLD_LOSING,  // 68
        ANIM_HOLD_SUCK_START,
        ANIM_HOLD_SUCK_LEFT, // 70
        ANIM_HOLD_SUCK_RIGHT,
        ANIM_HOLD_SUCK_LEFT_TO_RIGHT,
        ANIM_HOLD_SUCK_RIGHT_TO_LEFT,
        ANIM_HOLD_LOST,
        ANIM_DODGE_AIM_RIGHT, // 75
        ANIM_DODGE_AIM_LEFT,
        ANIM_RESPAWN_MINIONS,
        ANIM_WINDBLOW,
        ANIM_SMASH_ATTACK,
        ANIM_SMASH_STOP, // 80
        ANIM_SMASH_STUCK,
        ANIM_SMASH_STUCK_FREE,
        ANIM_SMASH_STUCK_ATTACKED,
        ANIM_CROUCH_IDLE,
        ANIM_CROUCH_JUMP_INNER_LEFT, // 85
        ANIM_CROUCH_JUMP_INNER_RIGHT,
        ANIM_CROUCH_JUMP_OUTER_LEFT,
        ANIM_CROUCH_JUMP_OUTER_RIGHT,
        ANIM_CROUCH_ROAR,
        ANIM_STRAFE_LEFT, // 90
        ANIM_STRAFE_RIGHT,
        ANIM_RECHARGE,
        ANIM_RECHARGE_END,
        ANIM_COUNT,   // 94
        ANIM_UNKNOWN, // 95
    };

    // One variant of an identifier. The controller keeps its own copy of the name.
    struct AnimIdInfo
    {
        String name;
        float likelihood = 0.0f;
    };

    // Numbers the controllers of the run: each gets a library instance of its own.
    static int farmerLibraryCount;

    // Loads "<CP>/Characters/Enemies/Libraries/<libraryName>.xml" as the instance
    // "<libraryName><number>" and listens to its sync points.
    EnemyAnimationController(Enemy* enemy, const char* libraryName);
    ~EnemyAnimationController() override;
    EnemyAnimationController(const EnemyAnimationController&) = delete;
    EnemyAnimationController& operator=(const EnemyAnimationController&) = delete;

    // Always true; variants of one identifier stay in the order added.
    bool AddAnimationMapping(AnimationId id, const char* name, float likelihood);
    // The identifier's own first mapping of that name; another identifier's mapping of the same name stays.
    bool RemoveAnimationMapping(AnimationId id, const char* name);
    bool HasAnimation(AnimationId id) const;
    // A variant chosen by weight; "" for ids from ANIM_UNKNOWN and ids without variants.
    const char* GetAnimationName(AnimationId id) const;
    AnimationId GetAnimation(const char* name) const;
    AnimationId GetCurrentStartAnimation() const;
    AnimationId GetCurrentEndAnimation() const;
    const char* GetCurrentEndAnimationName() const;

    bool PlayAnimation(AnimationId id, bool force);
    void StopCurrentAnimation();
    void SetAnimationSpeedForAnimationId(AnimationId id, float speed);
    void SetAnimationSpeedForAllAnimations(float speed);
    bool IsAnimationPlaying(AnimationId id) const;
    bool RestartAnimation(AnimationId id);
    float GetScaledAnimationDuration(AnimationId id) const;
    // The trackers of the winning and the losing hold; false when either is
    // missing (the ones found stay in the vector).
    bool GetHoldAnimations(std::vector<AnimationTracker*>& trackers) const;

    // Hooks the enemy calls; nothing to do here.
    void OnParametersChanged() {}
    void Update(float) {}
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override {}

    AnimationLibrary* GetLibrary() const { return animationLibrary; }
    AnimationId GetCurrentAnimationId() const { return currentAnimationId; }
    const char* GetCurrentAnimationName() const { return currentAnimationName; }
    float GetAllAnimationSpeed() const { return allAniSpeed; }

private:
    // The sequence of a variant chosen by weight; null without library or name.
    AnimationSequence* FindSequence(AnimationId id) const;

    Enemy* enemy;
    AnimationLibrary* animationLibrary = nullptr;
    std::multimap<AnimationId, AnimIdInfo> animationNames;
    AnimationId currentAnimationId = ANIM_UNKNOWN;
    const char* currentAnimationName = nullptr;
    float allAniSpeed = 1.0f;
};
