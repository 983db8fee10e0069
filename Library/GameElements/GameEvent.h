#pragma once
// What game elements tell each other and their scripts: an event type and one
// script parameter as payload, delivered through the receiver's OnEvent.
// Events are built on the stack; a receiver that keeps one copies it.

#include "Library/GameElements/ScriptParameter.h"

class GameEvent
{
public:
    // The numbers are stored in level files (a script's "Event Type"): they
    // are fixed, and the gap between 46 and 256 stays.
    enum Type
    {
        TYPE_NOTSET = -1,
        TYPE_INIT = 0,
        TYPE_UPDATE,
        TYPE_UPDATE_STILL_EXECUTING_SCRIPTS,
        TYPE_FLAGSET,
        TYPE_FLAGCLEARED,
        TYPE_ENEMY_HIT,
        TYPE_ENEMY_DEAD,
        TYPE_PATH_NODE_REACHED,
        TYPE_MINIGAME_EVENT,
        TYPE_VISIBILITY_CHANGED,
        TYPE_ENABLED_CHANGED,
        TYPE_ITEM_PICKED_UP,
        TYPE_COUNTER_CHANGED,
        TYPE_OBJECT_HIT,
        TYPE_OBJECT_DEAD,
        TYPE_ACTIVE_CHANGED,
        TYPE_ENEMY_INTERRUPTED,
        TYPE_FINISHED_LOADING,
        TYPE_ENEMY_SKILL_STARTED,
        TYPE_ENEMY_SKILL_ACTION,
        TYPE_ENEMY_SKILL_OWNER_ENDED,
        TYPE_ENEMY_SKILL_ENDED,
        TYPE_ENEMY_BOSS_STAGE_CHANGE,
        TYPE_MINIGAME_SUBACTION_EVENT,
        TYPE_SHADOWBOSS_STUN_STARTED,
        TYPE_SHADOWBOSS_STUN_ENDED,
        TYPE_ENEMY_WEAKSPOT_DEAD,
        TYPE_ENEMY_SKILL_INTERRUPTED,
        TYPE_HIT_MELEE,
        TYPE_HIT_RANGED,
        TYPE_GHOSTENTITY_HIT,
        TYPE_ENEMY_AWARE_UPDATE,
        TYPE_GHOSTENTITY_RIPPABLE,
        TYPE_GHOSTENTITY_RIPPED,
        TYPE_GHOSTENTITY_RIP_FAILED,
        TYPE_GHOSTENTITY_AIM_START,
        TYPE_GHOSTENTITY_AIMED_AT,
        TYPE_GHOSTENTITY_AIM_END,
        TYPE_ENEMY_DEATH_ANIM_FINISHED,
        TYPE_ENEMY_SWEEP_ATTACK_STARTED,
        TYPE_ENEMY_SWEEP_ATTACK_ENDED,
        TYPE_ENEMY_RECHARGE_PREPARE,
        TYPE_ENEMY_RECHARGE_STARTED,
        TYPE_ENEMY_RECHARGE_ENDED,
        TYPE_ENEMY_TELEPORT,
        TYPE_ENEMY_SUCK_ENDED,
        TYPE_ENEMY_LIGHTNING_PREPARE, // 46

        TYPE_TRIGGERENTER = 256,
        TYPE_TRIGGERLEAVE,
        TYPE_TRIGGERCROSSED,
        TYPE_TRIGGERINSIDE,
        TYPE_TRIGGERCROSSED_FRONT,
        TYPE_TRIGGERCROSSED_BACK,
        TYPE_TRIGGERLOOKEDAT,
        TYPE_TRIGGERINSIDE_LOOKEDAT_TARGET,
        TYPE_TRIGGERINSIDE_LOOKAT_TARGET_BUTTONA_PRESSED,
        TYPE_SUMMITBOSS_WINDATTACK_START,
        TYPE_SUMMITBOSS_WINDATTACK_UPDATE,
        TYPE_SUMMITBOSS_WINDATTACK_END,
        TYPE_SUMMITBOSS_STRAFEATTACK_START,
        TYPE_SUMMITBOSS_STRAFEATTACK_UPDATE,
        TYPE_SUMMITBOSS_STRAFEATTACK_END,
        TYPE_SUMMITBOSS_SWEEPATTACK_START,
        TYPE_SUMMITBOSS_SWEEPATTACK_UPDATE,
        TYPE_SUMMITBOSS_SWEEPATTACK_END,
        TYPE_SUMMITBOSS_MELEEATTACK_HIT_PLAYER,
        TYPE_SUMMITBOSS_MELEEATTACK_HIT_GROUND,
        TYPE_SUMMITBOSS_MELEEATTACK_GOT_STUCK,
        TYPE_SUMMITBOSS_MELEEATTACK_GOT_FREE,
        TYPE_SUMMITBOSS_ALL_WEAKSPOTS_DONE,
        TYPE_SUMMITBOSS_LIGHTNING_PREPARE,
        TYPE_SUMMITBOSS_LIGHTNING_STRIKE,
        TYPE_SUMMITBOSS_LIGHTNING_PLAYER_HIT,
        TYPE_SUMMITBOSS_SWEEPATTACK_PLAYER_HIT,
        TYPE_SUMMITBOSS_MELEEATTACK_START,
        TYPE_END_MARKER, // 284
    };

    // TYPE_NOTSET with an empty parameter.
    GameEvent() = default;
    // The type with an empty parameter (TYPE_NOTUSED).
    explicit GameEvent(Type type_) : type(type_) {}
    // The type with a copy of the parameter.
    GameEvent(Type type_, const ScriptParameter& parameter_) : type(type_), parameter(parameter_) {}

    Type type = TYPE_NOTSET;
    ScriptParameter parameter;
};

static_assert(GameEvent::TYPE_ENEMY_LIGHTNING_PREPARE == 46, "event numbers are stored in level files");
static_assert(GameEvent::TYPE_END_MARKER == 284, "event numbers are stored in level files");
