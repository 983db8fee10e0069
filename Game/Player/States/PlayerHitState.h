#pragma once
// The player's reaction to a hit: a reaction clip by hit type, a push along
// the hit with an optional extra push that fades, a shake and the damage
// view; a deadly hit turns into death half a second before the clip ends.

#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Util/Fader.h"

class PlayerHitState : public PlayerBaseState
{
public:
    // How a hit type is played out.
    struct Reaction
    {
        PlayerAnimationController::AnimationId animation;
        // Pushed over the clip's length; with fixedSpeed a speed instead.
        float knockback;
        bool fixedSpeed;
        float extraKnockback;
        float extraFadeTime;
        bool damageView;
        // +1 faces along the hit, -1 against it, 0 keeps the facing.
        int turn;
        float shake;
        float shakeTime;
    };
    // Death is checked this long before the reaction ends.
    static constexpr float DEATH_CHECK_TIME = 0.5f;
    static constexpr int SOUND_HURT = 80;
    static const Reaction reactions[Player::HITTYPE_COUNT];

    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters) override {}
    void Update(float dt) override;

    float timer = 0.0f;
    float hitBackPerSecond = 0.0f;
    Vector3 hitDirection = -Vector3::Z_AXIS;
    Fader additionalKnockback{1.0f};
    bool checkDeathOnEnd = false;
};
