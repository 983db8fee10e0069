/*
 * Holds the record classes that carry the arguments of a state switch, with the enums they use.
 * The machine passes a record on as a pointer to the base, and a state finds its own class with
 * dynamic_cast, as EnemyAnimationState does; a missing or different record gives null there.
 * Switches are deferred, so whatever a record points to must last until the state has taken it
 * over. The defaults describe the request of a caller that sets nothing.
 */
#pragma once
// The arguments of an enemy state switch: the requester allocates a record,
// the machine (or the enemy, when it refuses the request) deletes it once the
// switch is done. A state copies what it needs in its Init.

#include "Game/Enemy/EnemyAnimationController.h"
#include "Library/Math/Vector3.h"

class GameElement;
class HelperSkeleton;
class Shockwave;

class EnemyStateSwitchInfo
{
public:
    EnemyStateSwitchInfo() = default;
    // Copying is barred so that one record has one owner, which deletes it.
    EnemyStateSwitchInfo(const EnemyStateSwitchInfo&) = delete;
    EnemyStateSwitchInfo& operator=(const EnemyStateSwitchInfo&) = delete;
    // Virtual because the machine deletes records through the base pointer, and dynamic_cast needs
    // a polymorphic class.
    virtual ~EnemyStateSwitchInfo() = default;
};

// One event code for the running state; the player's hold ends with code 0.
struct EnemyStateEvent
{
    int code = 0;
};

enum EnemyHitType
{
    HIT_TYPE_ONHIT_RANGED = 0,
    HIT_TYPE_ONHIT_MELEE = 1,
    HIT_TYPE_ONSYMBOLSRIPPED = 2,
    HIT_TYPE_ONSYMBOL_DESTROY = 3,
    HIT_TYPE_ONSTUN_PLAY_STUNNED = 4,
    HIT_TYPE_ONSTUN_NO_ANIM = 5,
    HIT_TYPE_ONSKILLINTERRUPTED = 6,
    HIT_TYPE_LIGHTNING = 7,
    HIT_TYPE_ONFINISHINGMOVE_STARTED = 8,
    HIT_TYPE_WEAKSPOT_DESTROYED = 9,
};

// Out and in alternate: each fade-out has an even value, and the matching fade-in is the next one.
enum FadeOption
{
    FADE_OUT = 0,
    FADE_IN = 1,
    FADE_OUT_WALL = 2,
    FADE_IN_WALL = 3,
    FADE_OUT_ATTACK = 4,
    FADE_IN_ATTACK = 5,
};

class EnemyHitSwitchInfo : public EnemyStateSwitchInfo
{
public:
    // The default is a destroyed symbol, not the first enumerator, so a requester for another kind
    // of hit must set this.
    EnemyHitType hitType = HIT_TYPE_ONSYMBOL_DESTROY;
    bool teleportOnEnd = true;
    float stunTime = 2.0f;
    bool fadeOutImmediately = false;
    int interruptedSkillType = -1;
    Vector3 knockbackDirection = Vector3::ZERO;
    float knockbackDistance = 0.0f;
};

class EnemyFadeSwitchInfo : public EnemyStateSwitchInfo
{
public:
    FadeOption fademode = FADE_OUT;
    bool teleportOnFadeOut = false;
    bool teleportToOrigin = false;
    bool useTeleportAnim = false;
    bool teleportInFrontOfPlayer = false;
    bool useAttackRange = false;
};

class EnemyDeathStateSwitchInfo : public EnemyStateSwitchInfo
{
public:
    bool withFinishingMoves = false;
};

class EnemyTeleportSwitchInfo : public EnemyStateSwitchInfo
{
public:
    bool stayInAttackRange = false;
    bool teleportInFrontOfPlayer = false;
    bool teleportToOrigin = false;
};

class EnemyIdleSwitchInfo : public EnemyStateSwitchInfo
{
public:
    float idleTime = 0.0f;
    bool facePlayer = false;
};

class EnemyHoldDistanceSwitchInfo : public EnemyStateSwitchInfo
{
public:
    enum HoldDistanceType
    {
        TYPE_WAITING_ZONE = 0,
        TYPE_ATTACK_ZONE = 1,
    };
    HoldDistanceType holdDistanceType = TYPE_WAITING_ZONE;
};

class EnemyHoldStateSwitchInfo : public EnemyStateSwitchInfo
{
public:
    bool tutorialMode = false;
};

class EnemyMeleeSwitchInfo : public EnemyStateSwitchInfo
{
public:
    bool hitFromBack = false;
};

class EnemyPhaseSwitchInfo : public EnemyStateSwitchInfo
{
public:
    int type = 0;
    float targetDistance = 0.0f;
};

// Same members as EnemyPhaseSwitchInfo but an unrelated type: a dynamic_cast to one does not
// accept the other, so the record must fit the target state.
class EnemyPhasingSwitchInfo : public EnemyStateSwitchInfo
{
public:
    int type = 0;
    float targetDistance = 0.0f;
};

class EnemyLightningSwitchInfo : public EnemyStateSwitchInfo
{
public:
    // Only the pointer is held, so the shockwave must still exist when the deferred switch runs.
    Shockwave* hitShockwave = nullptr; // not owned
};

class EnemyRechargeSwitchInfo : public EnemyStateSwitchInfo
{
public:
    float rechargeTime = 3.0f;
    float endRechargeTime = 3.0f;
    GameElement* rechargePoint = nullptr; // not owned
};

class EnemyStrafeSwitchInfo : public EnemyStateSwitchInfo
{
public:
    Vector3 center = Vector3::ZERO;
    bool strafeThroughPoints = false;
    Vector3 point0 = Vector3::ZERO;
    Vector3 point1 = Vector3::ZERO;
    bool doIdle = false;
};

class EnemySwoopSwitchInfo : public EnemyStateSwitchInfo
{
public:
    Vector3 target = Vector3::ZERO;
    HelperSkeleton* skeleton = nullptr; // not owned
};

class EnemyAnimationSwitchInfo : public EnemyStateSwitchInfo
{
public:
    EnemyAnimationController::AnimationId animation = EnemyAnimationController::ANIM_UNKNOWN;
    // Zero or less lets the state use the animation's own scaled length.
    float duration = -1.0f;
};
