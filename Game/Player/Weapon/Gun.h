#pragma once
// The weapon that throws one glowing axe along a straight line. The level in
// its way is found once at the launch; ghosts and hurting objects are tested
// on every step of the flight.

#include "Game/Player/Weapon/RangedWeapon.h"

class Gun : public RangedWeapon
{
public:
    static constexpr const char* MODEL_FILE = "<CP>\\Props\\Meshes\\Weapon_Ice_Axe_Nr_01.gr2";
    static constexpr const char* UPGRADE_TEXTURE = "<CP>\\Props\\Textures\\Weapon_Ice_Axe_Nr_01_c_upgrade.tga";

    Gun();

    const char* GetClassName() const override { return "Gun"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void RenderShots(Technique* technique) override;
    bool LaunchAttack(bool controlled, const Vector3& start, const Vector3& direction, GhostEntity* target) override;
    // Every shot in flight ends; the magazine stays as it is.
    void Reset() override;
    void UpdateShot(Shot& shot, float dt, GhostEntity* target) override;
};
