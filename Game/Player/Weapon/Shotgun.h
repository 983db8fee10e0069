#pragma once
// The weapon that throws a fan of axes at once. The level in front of the
// fan is collected once per volley, and each pellet finds its own wall in
// that set.

#include "Game/Player/Weapon/RangedWeapon.h"
#include "Game/Player/Weapon/TriangleAABBCollector.h"

class Shotgun : public RangedWeapon
{
public:
    static constexpr const char* MODEL_FILE = "<CP>\\Props\\Meshes\\Weapon_Ice_Axe_Nr_04.gr2";
    static constexpr const char* UPGRADE_TEXTURE = "<CP>\\Props\\Textures\\Weapon_Ice_Axe_Nr_04_c_upgrade.tga";
    static constexpr int SHOT_POOL = 22;
    static constexpr unsigned TRIANGLE_CAPACITY = 100;

    Shotgun();

    const char* GetClassName() const override { return "Shotgun"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void RenderShots(Technique* technique) override;
    bool LaunchAttack(bool controlled, const Vector3& start, const Vector3& direction, GhostEntity* target) override;
    void Reset() override;
    void UpdateShot(Shot& shot, float dt, GhostEntity* target) override;

    // Radians.
    float spreadAngle = 15.0f * 3.14159265358979323846f / 180.0f;
    int numProjectiles = 7;

private:
    TriangleAABBCollector volleyTriangles{TRIANGLE_CAPACITY};
};
