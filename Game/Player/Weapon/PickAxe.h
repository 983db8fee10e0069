#pragma once
// The axe in the hand when no ranged weapon is chosen: a weapon that never fires.

#include "Game/Player/Weapon/RangedWeapon.h"

class PickAxe : public RangedWeapon
{
public:
    static constexpr const char* MODEL_FILE = "<CP>\\Props\\Meshes\\Weapon_Ice_Axe.gr2";

    PickAxe() : RangedWeapon(MODEL_FILE, "Pick Axe", nullptr) {}

    const char* GetClassName() const override { return "PickAxe"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // It keeps what it has across levels.
    void OnLevelExit() override {}
    bool CanLaunchAttack() const override { return false; }
    bool LaunchAttack(bool, const Vector3&, const Vector3&, GhostEntity*) override { return false; }
    void UpdateShot(Shot&, float, GhostEntity*) override {}
};
