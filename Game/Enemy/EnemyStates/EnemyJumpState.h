#pragma once
// The shadow boss's leaps in its last stage: it crouches on one of four
// corners of its arena, looks at the player a while and leaps along the
// arena's edge to the next corner on its right or its left, landing with a
// shake. The player caught under it, or standing against it while it waits,
// is knocked aside. Between leaps it may hand over to the boss's decisions;
// a hit in mid-air is answered with a roar after landing.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Math/Vector3.h"

class EnemyJumpState : public EnemyBaseState, public AnimationSyncListener
{
public:
    enum SubState
    {
        SUBSTATE_ROAR = 0,
        SUBSTATE_LOOKAT_PLAYER = 1,
        SUBSTATE_JUMP_RIGHT = 2,
        SUBSTATE_JUMP_LEFT = 3,
    };

    static constexpr int NUM_CORNERS = 4;
    // The corners, in order round the arena; corner 2 is where the stage begins.
    static constexpr Vector3 CORNERS[NUM_CORNERS] = {
        {52.7694588f, -23.0425587f, 22.6680851f},
        {60.7350616f, -23.0425587f, 36.1832352f},
        {45.7579613f, -23.0425587f, 40.8504906f},
        {37.7923584f, -23.0425587f, 27.3353405f},
    };
    // Facing (degrees about Y) at corner 0; each corner further turns it by -90.
    static constexpr float FIRST_CORNER_ANGLE = -19.6396999f;
    static constexpr float CORNER_TURN = 90.0f;
    static constexpr float LEAP_TIME = 3.33f;
    // In the last part of a leap the boss is pulled onto its corner at this speed per axis.
    static constexpr float LANDING_TIME = 0.8f;
    static constexpr float LANDING_SPEED = 4.0f;
    static constexpr float LANDING_SHAKE = 3.0f;
    static constexpr float LANDING_SHAKE_TIME = 1.5f;
    static constexpr float FIRST_LOOK_TIME = 0.5f;
    static constexpr float ROAR_TIME = 3.5f;
    // A look lasts the base time scaled by a factor drawn from this range.
    static constexpr float LOOK_TIME_MIN_FACTOR = 0.7f;
    static constexpr float LOOK_TIME_MAX_FACTOR = 1.3f;
    // A player nearer than this (squared) makes the looking boss decide at once.
    static constexpr float DECIDE_AT_ONCE_DISTANCE_SQR = 6.25f;
    // The player within this (squared, horizontally) and this height is knocked aside.
    static constexpr float KNOCK_DISTANCE_SQR = 2.25f;
    static constexpr float KNOCK_HEIGHT = 2.0f;
    static constexpr float KNOCK_DAMAGE = 0.2f;
    static constexpr int SOUND_ROAR = 82;
    static constexpr int SOUND_JUMP_START = 85;
    static constexpr int SOUND_JUMP_LAND = 86;

    // The facing (degrees about Y) at a corner.
    static constexpr float CornerAngle(int index)
    {
        return FIRST_CORNER_ANGLE - CORNER_TURN * static_cast<float>(index);
    }

    EnemyJumpState(Enemy* owner, EnemyStateMachine* machine);
    ~EnemyJumpState() override;

    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;
    const char* GetStateName() const override { return "EnemyJumpState"; }
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override {}

    // A hit while in the air is remembered for a roar after landing.
    void OnHit();
    // Only on the ground may the boss show a hit.
    bool CanDoHitState() const;
    // Plays the leap stretched to the time, from the exact facing of its corner, towards the next corner.
    void StartJumpAnimation(float time, bool right);
    // Pulls the boss towards its corner at the landing speed per axis, never past it.
    void InterpolateToCorrectPosition(float dt);
    // Knocks a player under or against the boss aside; true when it did.
    bool CheckHitsPlayer();

    SubState subState = SUBSTATE_LOOKAT_PLAYER;
    Vector3 jumpPosition[NUM_CORNERS] = {CORNERS[0], CORNERS[1], CORNERS[2], CORNERS[3]};
    int currentPositionIndex = 0;
    float subStateTimer = 0.0f;
    float lookAtPlayerTime = 1.0f;
    bool hitPlayerInJump = false;
    bool jumpedOnce = false;
    float supposedAngle = 160.360306f;
    bool hitInMidAir = false;

private:
    // The sub-state's time is over: the next one by a draw. True when the boss's decisions took over.
    bool Decide();
    void Look();
    void Leap(bool right);
    void Roar();
    // The boss's decisions may take over; a look when they do not. True when they did.
    bool HandOver();
    void PlaySound(int id) const;
};
