#pragma once
// A ghost has seized the player and sucks at its life. A power bar between
// the two decides: shaking the Wii Remote and the Nunchuk together pushes it
// up, the ghost pulls it down (harder every five seconds until it has bitten
// once). Paired struggle clips scrubbed by the bar show who is ahead, a hold
// camera runs along its path with it, and the end is an escape or one bite.

#include "Game/Gameplay/GhostEntity.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Math/Vector3.h"

#include <array>
#include <vector>

class AnimationTracker;
class CameraElement;
class Enemy;
class ShakeMotionInput;

class PlayerGrabbedByEnemyState : public PlayerBaseState, public AnimationSyncListener
{
public:
    enum GrabbedState
    {
        STATE_IDLE = 0,
        STATE_STRUGGLE = 1,
        STATE_PREPARE_GRABBED = 2,
        STATE_GRABBED = 3,
        STATE_END = 4,
    };

    enum AnimationPairType
    {
        ANIM_PAIR_PLAYER_WINNING = 0,
        ANIM_PAIR_ENEMY_WINNING = 1,
        ANIM_PAIR_GRABBED = 2,
    };

    struct AnimationPairs
    {
        AnimationTracker* enemyAnimation = nullptr;
        AnimationTracker* playerAnimation = nullptr;
        int enemyAnimationId = -1;
        int playerAnimationId = -1;
        AnimationPairType type = ANIM_PAIR_GRABBED;
    };

    static constexpr int HOLD_CAMERA_COUNT = 4;
    static constexpr int NO_CAMERA = HOLD_CAMERA_COUNT;
    static constexpr float SHAKE_THRESHOLD = 1.5f;
    // Every this many seconds without a bite the ghost grows much stronger.
    static constexpr float STRENGTH_GAIN_TIME = 5.0f;
    static constexpr float STRENGTH_GAIN = 10.0f;
    static constexpr int BITE_PARAMETER = 25;
    static constexpr const char* HOLD_ANIMS_MISSING =
        "Enemy Hold anims not returned properly. Error, or animations not there yet?\n";

    PlayerGrabbedByEnemyState();
    ~PlayerGrabbedByEnemyState() override;

    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters parameters) override;
    void Update(float dt) override;
    void OnParametersChanged() override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;

    // The four hold cameras join the cast "Global", whose settings give their paths.
    static void AddHoldCamerasToCast();
    static void RemoveHoldCameras();
    static inline CameraElement* holdCameras[HOLD_CAMERA_COUNT] = {};

    // 1 when both controllers shake at the struggle rate, else 0.
    float GetPlayerShakeFactor() const;
    Enemy* GetEnemy() const;

    GhostEntityReference enemy;
    bool tutorialMode = false;
    float damage = 0.0f;
    float distance = 0.63602f;
    float enemyPlayerRotation = 0.0f;
    float playerEnemyPowerBar = 0.4f;
    float powerBarTargetValue = 1.0f;
    float powerBarMaxChangePerSecond = 1.0f;
    float originalEnemyStrenght = 0.2f;
    float enemyStrength = 0.2f;
    float enemyAttackFrequency = 1.0f;
    float playerStrength = 0.3f;
    float maxShakesPerSecond = 6.0f;
    ShakeMotionInput* shakeMotionWrY = nullptr;
    ShakeMotionInput* shakeMotionNcY = nullptr;
    ShakeMotionInput* shakeMotionWrX = nullptr;
    ShakeMotionInput* shakeMotionNcX = nullptr;
    ShakeMotionInput* shakeMotionWrZ = nullptr;
    ShakeMotionInput* shakeMotionNcZ = nullptr;
    float timer = 0.0f;
    float enemyAttackTimer = 0.0f;
    float lastFramePowerBarValue = 0.0f;
    float enenmyStrenghtGainTimer = 0.0f;
    float grabbedTimer = 0.0f;
    float powerBarBorder = 0.5f;
    bool animationEnded = false;
    bool finishAnimationEnded = false;
    bool initSuccessfull = false;
    bool setCamera = false;
    bool playerHasBeenHitOnce = false;
    bool prepareAnimFinished = false;
    std::vector<Vector3> originalCameraPositions;
    AnimationPairs enemyWinningAnimations;
    AnimationPairs playerWinningAnimations;
    AnimationPairs* currentAnimationPair = &enemyWinningAnimations;
    GrabbedState currentState = STATE_IDLE;
    CameraElement* holdCameraElement = nullptr;
    int lastCamera = NO_CAMERA;

private:
    void UpdatePowerBar(float dt);
    void UpdateAdjustEnemyStrength(float dt);
    void UpdateStruggle();
    void UpdateGrabbed(float dt);
    void UpdateEnd();
    // Places the ghost before the player and answers the heading the player faces.
    float HandleFacingsAndMovement(float dt);
    bool SetUpAnimations();
    float CalculateCurrentAnimClock() const;
    void UpdateAnimations();
    void StartCurrentPair();
    void FlipCurrentAnimationPairs();
    void ChooseCamera();
    void SetUpCamera(float angle);
    void ResetCamera();
    void DeleteShakeDetectors();
    std::array<ShakeMotionInput**, 6> ShakeDetectors();
};
