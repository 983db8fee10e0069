#pragma once
// The weapon that hits at once: one beam from the blade along the aim, as far
// as the first ghost, prop or wall or its full range, drawn by particles
// strewn along the beam. Nothing flies.

#include "Game/Player/Weapon/RangedWeapon.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"

class Zapper : public RangedWeapon
{
public:
    // Random points on a segment.
    class LineEmitter : public VectorEmitter
    {
    public:
        const char* GetClassName() const override { return "LineEmitter"; }
        Vector3 Create() override;
        void SetPosition(const Vector3& p) override { pos = p; }
        Vector3 GetPosition() const override { return pos; }

        Vector3 pos = Vector3::ZERO;
        // From the start to the end of the segment.
        Vector3 dir = Vector3::ZERO;
    };

    static constexpr const char* MODEL_FILE = "<PP>/Props/Meshes/Weapon_Ice_Axe_Nr_02.gr2";
    static constexpr const char* UPGRADE_TEXTURE = "<CP>\\Props\\Textures\\Weapon_Ice_Axe_Nr_02_c_upgrade.tga";

    Zapper();

    const char* GetClassName() const override { return "Zapper"; }
    void Serialize(Serializer* serializer, const char* name) override;
    bool LaunchAttack(bool controlled, const Vector3& start, const Vector3& direction, GhostEntity* target) override;
    void Reset() override;
    void UpdateShot(Shot&, float, GhostEntity*) override {}
    void ShowGlowEffect(float dt) override;

    LineEmitter emitter;
    float glowEmitterTime2 = 0.0f;
};
