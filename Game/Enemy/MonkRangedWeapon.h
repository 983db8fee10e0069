#pragma once
// The monk's weapon: one glowing orb that forms at the right hand, hangs in
// the air for a moment after launch, then flies straight and hurts the
// player it passes through. It is seen only through particles and heard
// through a looping sound.

#include "Game/Enemy/EnemyRangedWeapon.h"

class MonkRangedWeapon : public EnemyRangedWeapon
{
public:
    // Character sounds of the owner.
    static constexpr int SOUND_PREPARE = 38;
    static constexpr int SOUND_FLIGHT = 39;
    static constexpr int SOUND_IMPACT = 40;
    static constexpr float SOUND_FADE_TIME = 0.5f;
    // Seconds a launched orb hangs before it flies.
    static constexpr float HOLD_AFTER_LAUNCH = 1.0f;
    static constexpr float HIT_PARTICLES_TIME = 2.0f;
    // The orb's place at the hand, in the monk's frame.
    static constexpr float ABOVE_HAND = 0.5f;
    static constexpr float BEFORE_HAND = 0.5f;

    explicit MonkRangedWeapon(Enemy* owner) : EnemyRangedWeapon(owner) {}
    ~MonkRangedWeapon() override;

    const char* GetClassName() const override { return "MonkRangedWeapon"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Reset() override;
    void Update(float dt) override;
    void Render() override {}
    void StartPrepare() override;
    void Launch(const Vector3& target) override;
    void InterruptShot() override;
    void UpdateShot(Shot* shot, float dt) override;
    void StartHitParticles();

    Shot shot;
    float shotParticleEmitterTimer = 0.0f;
    float hitParticleEmitterTimer = 0.0f;
    float timerBeforeLettingItFly = 0.5f;

private:
    void StopFlightSound();
    void PlayAtOwner(int sound);
};
