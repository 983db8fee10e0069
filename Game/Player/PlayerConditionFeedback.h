#pragma once
// The player's breathing: calm, laboured while sensing, or panicked while an
// enemy the player cannot see is near, each with its inhale and exhale rhythm.

#include "Library/Base/Object.h"

class Enemy;
class Player;

class PlayerConditionFeedback : public Object
{
public:
    enum BreathType
    {
        BREATH_TYPE_NORMAL = 0,
        BREATH_TYPE_SENSING = 1,
        BREATH_TYPE_PANIC = 2,
    };
    enum BreathState
    {
        BREATH_INHALE = 0,
        BREATH_EXHALE = 1,
    };
    // Character sound ids of the breaths.
    static constexpr int SOUND_BREATH = 53;
    static constexpr int SOUND_BREATH_SENSING = 54;
    static constexpr int SOUND_BREATH_PANIC = 55;
    // The relaxation parameter of the player's table.
    static constexpr int PARAM_RELAXATION = 11;
    // The enemy class parameter of the distance from which panic is at its worst.
    static constexpr int CLASS_PARAM_PANIC_NEAR = 47;
    // Beyond this distance panic is at its mildest.
    static constexpr float PANIC_FAR_DISTANCE = 7.0f;
    // Enemies are looked for at this height above their position.
    static constexpr float ENEMY_EYE_HEIGHT = 1.7f;
    // Beyond this on the screen an enemy is out of sight.
    static constexpr float SCREEN_EDGE = 0.9f;
    static constexpr float STOP_FADE_TIME = 0.5f;

    explicit PlayerConditionFeedback(Player* owner);
    const char* GetClassName() const override { return "PlayerConditionFeedback"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Reset();
    void Update(float dt);
    // 0 at the enemy's near distance or closer, 1 from PANIC_FAR_DISTANCE on.
    float PanicFarness() const;

    Player* player = nullptr;
    BreathType breathType = BREATH_TYPE_NORMAL;
    BreathState breathState = BREATH_INHALE;
    float breathTimer = 0.0f;
    float currentInhaleTime = 1.0f;
    float currentExhaleTime = 1.5f;
    float inhaleTimeNormalRelaxed = 1.0f;
    float exhaleTimeNormalRelaxed = 1.7f;
    float inhaleTimeNormalStressed = 0.8f;
    float exhaleTimeNormalStressed = 0.5f;
    float sensingInhaleTime = 1.3f;
    float sensingExhaleTime = 0.8f;
    Enemy* enemyBehindPlayer = nullptr;
    float inhaleTimeEnemyFar = 1.0f;
    float exhaleTimeEnemyFar = 0.7f;
    float inhaleTimeEnemyNear = 0.4f;
    float exhaleTimeEnemyNear = 0.4f;

private:
    void ChooseBreathType();
};
