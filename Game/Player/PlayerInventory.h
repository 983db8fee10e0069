#pragma once
// The player's items and missions. Least form until the player is built.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class PlayerInventory : public Singleton<PlayerInventory>, public Object
{
public:
    const char* GetClassName() const override { return "PlayerInventory"; }

    void Init() { CallTrace::Record("PlayerInventory::Init"); }
    void Exit() { CallTrace::Record("PlayerInventory::Exit"); }
    void Update(float) { CallTrace::Record("PlayerInventory::Update"); }
    void ClearMissions() { CallTrace::Record("PlayerInventory::ClearMissions"); }
    bool HasWeapon() const { return hasWeapon; }

    // Set by the weapon pickups once they exist.
    bool hasWeapon = false;
};
