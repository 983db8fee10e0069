#pragma once
// Enemies are ghosts: they appear and vanish rather than walk in and out.
// The fade state plays an appearance or a disappearance (teleport animation,
// particle swirl, flash, the change of opacity) and then picks what comes
// next; the teleport state runs while the enemy is hidden, picks a new place,
// waits there and asks for the fade-in.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/Math/Vector3.h"

#include <vector>

class GeParticleSystem;
class VectorEmitter;

class EnemyFadeState : public EnemyBaseState
{
public:
    enum FadeState
    {
        STATE_ANIMATION = 0,
        STATE_FADING = 1,
        STATE_FINISHED = 2,
        STATE_INSTANT_FADE = 3,
    };
    // Systems an effect needs for the swirl (four) and the flash (the fifth).
    static constexpr unsigned SWIRL_SYSTEMS = 4;
    static constexpr unsigned FLASH_SYSTEM = 4;
    static constexpr float SWIRL_RADIUS_IN = 10.0f;
    static constexpr float SWIRL_RADIUS_OUT = 0.5f;
    static constexpr float SWIRL_HEIGHT = 1.5f;
    static constexpr float SWIRL_PULL = 4.0f;
    static constexpr float SWIRL_PUSH = 20.0f;
    // A hit makes a fading enemy fully visible within this time.
    static constexpr float HIT_APPEAR_TIME = 0.1f;

    using EnemyBaseState::EnemyBaseState;
    ~EnemyFadeState() override;
    const char* GetStateName() const override { return "EnemyFadeState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    void InitFadeIn(FadeOption option);
    void InitFadeOut(FadeOption option);
    void UpdateParticles(float dt);
    void DoFlash();
    MultiParticleSystemEffects::Effects GetEffect() const;
    // The idle time before a reappeared enemy moves, by its distance to the player.
    float GetAppearWait() const;

    FadeOption fadeMode = FADE_IN;
    float timer = 0.0f;
    bool fadeIn = true;
    bool teleportOnFadeOut = false;
    bool teleportToOrigin = false;
    bool useTeleportAnims = true;
    bool useAttackRange = false;
    bool teleportInFrontOfPlayer = false;
    FadeState currentState = STATE_FINISHED;
    bool endAnimReached = false;
    // Owned until handed back to the effect pool.
    std::vector<GeParticleSystem*> particles;
    VectorEmitter* emitter = nullptr; // owned
    float emitterTime = 0.0f;
    bool particlesEmitted = false;

private:
    void ReleaseParticles();
    void ChooseNextState();
};

class EnemyTeleportState : public EnemyBaseState
{
public:
    // Candidate tries before the enemy gives up and takes its origin.
    static constexpr int MAX_TRIES = 200;
    static constexpr int TRIES_PER_FRAME = 5;
    // Failed tries after which the front cone widens each frame.
    static constexpr int TRIES_BEFORE_WIDENING = 10;
    static constexpr float START_ANGLE_DEGREES = 60.0f;
    static constexpr float WIDEN_ANGLE_DEGREES = 30.0f;
    // Attack-range landings lie within this band beyond the attack distance.
    static constexpr float ATTACK_BAND = 0.2f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyTeleportState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    bool SetToNewTeleportPosition();
    bool FindNewTeleportPosition(bool attackRange, Vector3& result);
    bool GetOtherActiveEnemyPosition(Vector3& result) const;
    bool GetPositionNearOtherEnemy(Vector3& result);
    bool GetPositionAroundPlayer(Vector3& result, bool inFront, float minimum, float maximum);
    bool CheckValidPosition(Vector3& position, float minimum);
    bool CheckValidDistance(const Vector3& position, float minimum) const;
    bool CheckEnemyWalkArea(Vector3& position) const;
    bool CheckValidGround(Vector3& position);
    bool IsOtherActiveEnemyToNear(const Vector3& position, float distance) const;
    float GetRandomTeleportAngle() const;
    void IncreaseTeleportAngle(int tries);
    bool TeleportUsingPortals(Vector3& result) const;

    bool teleportToOrigin = false;
    bool stayInAttackRange = false;
    bool teleportInFrontOfPlayer = false;
    float timer = 0.0f;
    float teleportStayHiddenTime = 0.0f;
    float teleportStayHiddenTimer = 0.0f;
    bool teleportSetNewPosition = false;
    int numTries = 0;
    float tryAngleOuter = 0.0f;
    float tryAngleInner = 0.0f;
};
