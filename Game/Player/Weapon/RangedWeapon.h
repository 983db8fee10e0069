#pragma once
// The base of the axes the player fights with: the weapon model in the right
// hand, a magazine that refills by itself, the shot cooldown, a fixed pool of
// flying shots, the effects that show charging and readiness, the listeners
// told about hits, and the hit test every ranged attack uses.

#include "Game/Gameplay/GhostEntity.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/Base/Object.h"
#include "Library/Math/Vector3.h"
#include "Library/Render/RenderObject.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <vector>

class GrannyModel;
class Matrix4;
class MeshEmitter;
class PropAttributes;
class Technique;
class Texture;

class RangedWeaponListener
{
public:
    RangedWeaponListener() = default;
    RangedWeaponListener(const RangedWeaponListener&) = delete;
    RangedWeaponListener& operator=(const RangedWeaponListener&) = delete;
    virtual ~RangedWeaponListener() = default;
    // Controlled: the grabber; uncontrolled: gun, shotgun and zapper.
    virtual void OnControlledWeaponHitGhostEntity(GhostEntity* entity, const Vector3& point) = 0;
    virtual void OnControlledWeaponHitLevel(const Vector3& point) = 0;
    virtual void OnUncontrolledWeaponHitGhostEntity(GhostEntity* entity, const Vector3& point) = 0;
    virtual void OnUncontrolledWeaponHitLevel(const Vector3& point) = 0;
    virtual void OnInstantWeaponHitGhostEntity(GhostEntity* entity, const Vector3& point) = 0;
    virtual void OnInstantWeaponHitLevel(const Vector3& point) = 0;
};

class RangedWeapon : public Object
{
public:
    // Flags of the hit test, and its result.
    enum HitType
    {
        HITOBJECT_NONE = 0,
        HITOBJECT_GHOSTENTITY = 1,
        HITOBJECT_STATIC_PROPS = 2,
        HITOBJECT_LEVEL = 4,
        HITOBJECT_HURT_AND_REFLECT = 8,
    };

    // Sounds of the player's sound controller the weapons play.
    enum Sound
    {
        SOUND_SHOOT_CONTROL = 61,
        SOUND_SHOOT_HIT = 62,
        SOUND_SHOOT_PUFF_OUT = 63,
        SOUND_SHOOT_ZAPPER = 76,
        SOUND_SHOOT_ROCKET_LAUNCHER = 77,
        SOUND_SHOOT_SHOTGUN = 78,
        SOUND_SHOOT_NO_AMMO = 79,
    };

    class Shot : public RenderObject
    {
    public:
        Vector3 GetPosition() const override { return position; }
        void Render() override {}
        void Update(float) override {}

        bool active = false;
        Vector3 position = Vector3::ZERO;
        Vector3 direction = Vector3::ZERO;
        float distance = 0.0f;
        bool levelHitOnEnd = false;
        Vector3 levelHitPosition = Vector3::ZERO;
        float particlesTimer = 0.0f;
        float particlesTimer2 = 0.0f;
        float triangleUpdateTimer = 0.0f;
    };

    // The pool never grows past this, whatever the settings say.
    static constexpr int MAX_SHOT_POOL = 256;
    // Where sounds without a position play.
    static constexpr float FAR_SOUND_POSITION = 100000.0f;

    // Model path, a display name that is not used, upgrade texture path or null.
    RangedWeapon(const char* modelPath, const char* displayName, const char* upgradeTexturePath);
    ~RangedWeapon() override;
    RangedWeapon(const RangedWeapon&) = delete;
    RangedWeapon& operator=(const RangedWeapon&) = delete;

    const char* GetClassName() const override { return "RangedWeapon"; }
    // The section "RangedWeapon" inside the subclass's own.
    void Serialize(Serializer* serializer, const char* name) override;

    virtual void Update(float dt);
    virtual float GetTotalAmmo() const { return static_cast<float>(magazinSize); }
    // Charges loaded, and the fraction of the next charge's time still to run.
    virtual void GetCurrentAmmo(float& loaded, float& regenerating) const;
    virtual void Render(Technique* technique);
    virtual void RenderShots(Technique*) {}
    virtual void Render2d() {}
    virtual void OnLevelInit() {}
    virtual void OnLevelExit() { Reset(); }
    virtual bool CanLaunchAttack() const { return shotCooldownTimer <= 0.0f && currentMagazin > 0; }
    // True when a shot was made.
    virtual bool LaunchAttack(bool controlled, const Vector3& start, const Vector3& direction,
                              GhostEntity* target) = 0;
    virtual void EndAttackControl() {}
    virtual void Reset();
    virtual Vector3 GetTipPosition() const;
    virtual void ShowMisfireEffect();
    virtual void UpdateShot(Shot& shot, float dt, GhostEntity* target) = 0;
    virtual void ShowChargingEffect(float dt);
    virtual void ShowGlowEffect(float dt);
    virtual void ShowChargedEffect();

    bool HasAmmo() const { return currentMagazin > 0; }
    void SetMatrix(const Matrix4& matrix);
    void RegisterRangedWeaponListener(RangedWeaponListener* listener) { listeners.push_back(listener); }
    void UnregisterRangedWeaponListener(RangedWeaponListener* listener);
    int GetShotPoolSize() const { return maxUncontrolledShots; }
    Shot* GetShots() { return uncontrolledShots; }
    int CountActiveShots() const;
    // For the run account: "Gun: model Weapon_Ice_Axe_Nr_01.gr2, magazine 5, pool 10".
    String Describe() const;

    // The nearest thing on the segment among the kinds the flags select: the
    // preferred target and enemies by their entity position, rippable
    // elements, level, props and hurting objects by the hit point.
    static HitType TestShotForHit(const Vector3& start, const Vector3& end, GhostEntity*& hitEntity, int flags,
                                  GhostEntity* preferredTarget, Vector3* hitPosition);

    bool isActive = false;
    bool isEmpowered = false;
    float chargeEmitterTime[2] = {0.0f, 0.0f};
    float shotSpeed = 6.0f;
    float hitMakePhysical = 3.0f;
    float hitDoDamage = 0.1f;
    float shotCooldownTimer = 0.0f;
    float shotCooldownTime = 0.8f;
    float recoilTime = 0.8f;
    int magazinSize = 5;
    int currentMagazin = 5;
    float magazinRegenerateTime = 0.5f;
    float magazinRegenerateTimer = 0.5f;
    float powerUpSpeedUp = 2.0f;
    float range = 10.0f;
    GhostEntityReference shotAtEntity;
    bool entityHit = false;
    int maxUncontrolledShots = 10;
    Shot* uncontrolledShots = nullptr;
    float knockbackDistance = 1.0f;
    std::vector<RangedWeaponListener*> listeners;
    std::vector<Vector3> hitPositions;
    GrannyModel* gunModel = nullptr;
    Texture* normalTexture = nullptr;
    Texture* upgradedTexture = nullptr;
    PropAttributes* propAttributes = nullptr;
    float length = 0.0f;
    float lengthCorrection = -0.1f;
    Color muzzleFlashColor{1.0f, 1.0f, 0.2f};
    MeshEmitter* glowEmitter = nullptr;
    float glowEmitterTime = 0.0f;
    MultiParticleSystemEffects::Effects glowEffect = static_cast<MultiParticleSystemEffects::Effects>(-1);
    unsigned glowEffectIndex = 0;
    // The model file asked for, kept for the account.
    String modelFile;

    // How a step of a flying shot ended.
    enum ShotStep
    {
        SHOT_FLYING = 0,
        SHOT_HIT = 1,
        SHOT_OUT_OF_RANGE = 2,
    };
    // Deflection of a shot bounced off a hurt-and-reflect surface: the spin
    // about its way back (A) and the tilt off it (B).
    struct Deflection
    {
        float spin;
        float tilt;
    };

protected:
    // One step of a gun or shotgun shot: the ghosts and hurting objects on
    // the step, then the level point found at launch, then the range. A shot
    // that turns back takes the deflection the weapon draws.
    ShotStep StepFlyingShot(Shot& shot, float dt, Deflection (*drawDeflection)());
    // Launches one shot into a free slot; false (nothing written) when every slot flies.
    bool StoreShot(const Vector3& start, const Vector3& direction, bool levelHitOnEnd, const Vector3& levelHitPosition);
    // Frees the pool and allocates `count` empty shots (0 to MAX_SHOT_POOL).
    void AllocateShots(int count);
    // The first free slot of the pool, or null when every slot flies.
    Shot* FindFreeShot();
    // Cooldown set, target kept, one charge out.
    void StartShot(GhostEntity* target);
    // Particles per second of one system of an effect (emitter speed × its factor); 0 without it.
    static float EmitRate(MultiParticleSystemEffects::Effects effect, unsigned index);
    // Emits the whole part of the accumulated count at the position and keeps the fraction.
    static void EmitByRate(MultiParticleSystemEffects::Effects effect, unsigned index, const Vector3& at,
                           float& accumulator, float dt, VectorEmitter* emitter = nullptr);
    // One burst of the system's emitter speed at the position.
    static void EmitBurst(MultiParticleSystemEffects::Effects effect, unsigned index, const Vector3& at,
                          VectorEmitter* emitter = nullptr);
    // Moves every live particle of the system to the position.
    static void GatherParticles(MultiParticleSystemEffects::Effects effect, unsigned index, const Vector3& at);
    static void PlaySoundAt(Sound sound, const Vector3& at);
    static void PlaySoundFar(Sound sound) { PlaySoundAt(sound, Vector3(FAR_SOUND_POSITION, FAR_SOUND_POSITION, FAR_SOUND_POSITION)); }
    static void StartControlSound();
    static void StopControlSound();
    void ReportUncontrolledHit(GhostEntity* entity, const Vector3& point);
    void ReportUncontrolledLevelHit(const Vector3& point);
    // Every flying shot of the pool drawn with the weapon's model.
    void RenderFlyingShots(Technique* technique);
    // Every active shot ends, each stopping the flight sound.
    void EndAllShots();
    // Draws the weapon model at a place, turned to a direction.
    void RenderModelAt(Technique* technique, const Vector3& at, const Vector3& direction);
    void ShowMuzzleFlash(const Vector3& direction) const;
};
