#pragma once
// The floating ranged enemy: it hovers on a slow figure-of-eight wobble,
// leans into its movement, keeps its distance, and attacks with an orb from
// its hand or by rushing through the player; it side-steps when aimed at.

#include "Game/Enemy/Enemy.h"

class MonkRangedWeapon;

class Monk : public Enemy
{
public:
    static constexpr const char* ANIMATION_LIBRARY = "Monk";
    static constexpr const char* SOUND_PRESET = "Monk1";
    static constexpr const char* SENSE_BONE = "bjSpine5";
    static constexpr float MODEL_SCALE = 1.25f;
    // The character sound of striking back on a hit.
    static constexpr int SOUND_STRIKE_BACK = 64;
    // Closer than this (squared, 3.5 m) the monk rushes instead of shooting.
    static constexpr float CLOSE_RANGE_SQR = 12.25f;
    // Lean: degrees per metre per second, up to this speed; the fades' time.
    static constexpr float LEAN_DEGREES_PER_SPEED = 4.0f;
    static constexpr float LEAN_MAX_SPEED = 5.0f;
    static constexpr float LEAN_FADE_TIME = 0.5f;
    static constexpr float LEAN_TURN_MIN_SPEED = 0.1f;
    // Reading a monk sets its wobble's phase at random below this.
    static constexpr float WOBBLE_PHASE_RANGE = 5.0f;

    static std::span<const AnimationName> AnimationNames();

    Monk();
    ~Monk() override;

    const char* GetClassName() const override { return "Monk"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override;
    void Update(float dt) override;
    bool RequestAnimation(AnimationId id, bool force) override { return PlayAsCurrentAnimation(id, force); }
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;
    void Create() override;
    void Destroy() override;
    EnemyRangedWeapon* GetRangedWeapon() override;
    void DoRender() override;
    void OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position) override;
    bool CheckStartAttack() override;
    bool CheckStartMove() override;
    bool CheckAfterHitAction() override;
    bool CheckAfterAttackAction(State ended, bool succeeded) override;
    bool CheckAdvanceToAttackZone() override { return CheckStartMove(); }
    bool CheckAdvanceToHitZone() override;

    void SetNextStandardAttack();
    // The rotation the monk is drawn with: tilted by its lean.
    Quaternion LeanedRotation() const;

    int monkType = 0;
    MonkRangedWeapon* rangedWeapon = nullptr;
    State nextAttack = EnemyStateMachine::STATE_SHOOT;
    int attackCounter = 0;
    Vector3 flyOffset = Vector3::ZERO;
    float flyOffsetTimer = 0.0f;
    Fader leanAngle{0.0f};
    Fader leanAmount{0.0f};

private:
    bool TakenTooMuchDamage() const;
    // True when an attack state was requested; otherwise the monk is asked to
    // keep its distance or approach, and false.
    bool StartAttack();
    void KeepDistanceOrApproach();
    void DeleteWeapon();
};
