#pragma once
// The ranged weapon an enemy carries: it knows its owner, whether a shot
// forms at the owner's hand or is in flight, and where that hand is. The
// attack states drive it (prepare, launch, interrupt); a shot ends itself.

#include "Library/Base/Object.h"
#include "Library/Math/Vector3.h"
#include "Library/Render/RenderObject.h"

class Capsule3d;
class Enemy;

class EnemyRangedWeapon : public Object
{
public:
    enum WeaponState
    {
        WEAPON_IDLE = 0,
        WEAPON_PREPARING = 1,
        WEAPON_LAUNCHED = 2,
    };

    // One projectile; its own position and rotation as a render object are not used.
    class Shot : public RenderObject
    {
    public:
        Vector3 GetPosition() const override { return position; }
        void Update(float) override {}
        void Render() override {}

        bool active = false;
        Vector3 position = Vector3::ZERO;
        Vector3 direction = Vector3::ZERO;
        float distance = 0.0f;
        bool levelHitOnEnd = false;
        Vector3 levelHitPosition = Vector3::ZERO;
        float hitParticlesTimer = -1.0f;
        bool addedHitParticles = false;
        bool addedTrailParticles = false;
        int index = 0;
    };

    // Static props and level geometry: what a shot's flight line is tested against.
    static constexpr int LEVEL_HIT_MASK = 6;
    // A shot this near (squared) to its level hit point ends there.
    static constexpr float LEVEL_HIT_SQR_DISTANCE = 0.1f;

    explicit EnemyRangedWeapon(Enemy* owner) : enemy(owner) {}
    ~EnemyRangedWeapon() override = default;
    EnemyRangedWeapon(const EnemyRangedWeapon&) = delete;
    EnemyRangedWeapon& operator=(const EnemyRangedWeapon&) = delete;

    const char* GetClassName() const override { return "EnemyRangedWeapon"; }
    void Serialize(Serializer* serializer, const char* name) override;
    virtual void Reset() = 0;
    // Derived weapons call this first: it finds the hand bone.
    virtual void Update(float dt) = 0;
    virtual void Render() {}
    virtual void Render2d() {}
    virtual void OnLevelInit() {}
    virtual void OnLevelExit() {}
    virtual void StartPrepare() { state = WEAPON_PREPARING; }
    // Derived weapons call this first: the shot is launched.
    virtual void Launch(const Vector3& target) = 0;
    virtual void InterruptShot() { state = WEAPON_IDLE; }
    virtual void UpdateShot(Shot* shot, float dt) = 0;

    // The flight line's first static prop or level point within `length`.
    static bool TestLevelHit(const Vector3& from, const Vector3& to, Vector3& hit);
    // The segment meets the solid capsule: it crosses its surface, or lies inside it.
    static bool SegmentMeetsCapsule(const Vector3& from, const Vector3& to, const Capsule3d& capsule);

    Enemy* enemy;
    int state = WEAPON_IDLE;
    int weaponBoneIdx = -1;
    float shotSpeed = 6.5f;
    float range = 20.0f;
};
