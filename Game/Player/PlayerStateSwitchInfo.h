/*
 * These records are plain data passed as a base pointer through PlayerStateMachine::SetState to
 * the Exit of the old state and the Init of the new one. They must be created with new, because
 * the machine deletes them, through the base's virtual destructor.
 */
#pragma once
// The switch records that carry a requester's arguments to the new player
// state's Init. The state machine owns and deletes them; states copy what they
// need in Init.

#include "Game/Player/Player.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Library/Math/Vector3.h"

class Enemy;
class GhostEntity;

// SetState does not check that a record's type fits the requested state; the requester must pair
// them correctly.
class PlayerContextActionSwitchInfo : public PlayerStateSwitchInfo
{
public:
    explicit PlayerContextActionSwitchInfo(bool enableUpdate_) : enableUpdate(enableUpdate_) {}
    bool enableUpdate;
};

class PlayerRemoteControlSwitchInfo : public PlayerStateSwitchInfo
{
public:
    explicit PlayerRemoteControlSwitchInfo(bool playIdle_) : playIdle(playIdle_) {}
    bool playIdle;
};

class PlayerGrabbedByEnemySwitchInfo : public PlayerStateSwitchInfo
{
public:
    PlayerGrabbedByEnemySwitchInfo(Enemy* enemy_, bool tutorialMode_) : enemy(enemy_), tutorialMode(tutorialMode_) {}
    // Borrowed: deleting the record leaves the enemy alone.
    Enemy* enemy;
    bool tutorialMode;
};

class PlayerHitSwitchInfo : public PlayerStateSwitchInfo
{
public:
    PlayerHitSwitchInfo(Player::HitType hitType_, const Vector3& hitDirection_, float damage_)
        : hitType(hitType_), hitDirection(hitDirection_), damage(damage_)
    {
    }
    Player::HitType hitType;
    // Held by value, so the caller's vector may go away before the switch is applied.
    Vector3 hitDirection;
    float damage;
};

class PlayerDeathStateSwitchInfo : public PlayerStateSwitchInfo
{
public:
    explicit PlayerDeathStateSwitchInfo(bool playDeathAnimation_) : playDeathAnimation(playDeathAnimation_) {}
    bool playDeathAnimation;
};

class PlayerStateDestroySwitchInfo : public PlayerStateSwitchInfo
{
public:
    explicit PlayerStateDestroySwitchInfo(GhostEntity* ghostEntity_) : ghostEntity(ghostEntity_) {}
    // Borrowed as well; the record does not keep the entity alive while the request waits.
    GhostEntity* ghostEntity;
};

class PlayerGrabbedEnemySwitchInfo : public PlayerStateSwitchInfo
{
public:
    explicit PlayerGrabbedEnemySwitchInfo(GhostEntity* grabbedEntity_) : grabbedEntity(grabbedEntity_) {}
    GhostEntity* grabbedEntity;
};
