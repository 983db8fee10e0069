/*
 * Runs the boss's lightning attack and its death, both driven by timers counted down or up in
 * Update. The lightning goes through prepare, hold and attack, each lasting as long as its clip;
 * the aim follows the player early on and then stays fixed, and a single strike hits whoever still
 * stands near that spot. The death state plays its animation, reports the death once and, after a
 * tuned timeout, asks the boss for its next move.
 */
#include "Game/Enemy/EnemyStates/EnemySummitLightningStates.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyStates/SummitStateSupport.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Math/Math.h"

#include <cmath>

// ---- Lightning ----------------------------------------------------------------------------------

bool EnemyLightningSummitState::CheckCanStart()
{
    const float range = SummitStates::Tuning(enemy, PARAM_PUSH_MAXRANGE);
    // The parameter holds a squared distance, so the range is squared too: a range of 10 admits
    // values below 100.
    return enabled && enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < range * range;
}

void EnemyLightningSummitState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    subState = SUBSTATE_PREPARE;
    enemy->RequestAnimation(EnemyAnimationController::ANIM_LIGHTNING_PREPARE, false);
    // The clip's length, not an animation callback, decides when the phase ends. It also sets how
    // long the shake takes to build up, so it must be known before the next call.
    timer = SummitStates::ClipLength(enemy, EnemyAnimationController::ANIM_LIGHTNING_PREPARE);
    EnemyUtil::ShakeScreenTo(PREPARE_SHAKE, timer);
    strikeTime = 0.0f;
    strikeDone = false;
    prepareTime = 0.0f;
    enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_LIGHTNING_PREPARE));
    hitRadius = SummitStates::Tuning(enemy, PARAM_LIGHTNING_HITRADIUS);
    SummitStates::StartSound(enemy, "en_skill_ranged_start");
}

// Called when the timer has run out; each phase sets the timer anew. After the attack it is not
// set again, so CheckStartMove is asked on each update until the boss leaves the state.
void EnemyLightningSummitState::NextPhase()
{
    using A = EnemyAnimationController;
    switch (subState)
    {
    case SUBSTATE_PREPARE:
        subState = SUBSTATE_HOLD;
        enemy->RequestAnimation(A::ANIM_LIGHTNING_HOLD, false);
        timer = SummitStates::ClipLength(enemy, A::ANIM_LIGHTNING_HOLD);
        // Playback speed and timer change in opposite directions to stay in step: a factor of 2
        // plays the clip at half speed and doubles the time. Factors near 0 or below are ignored,
        // as they would break the division.
        if (std::fabs(holdScaleFactor - 1.0f) > Math::FLOAT_EPSILON && holdScaleFactor > Math::FLOAT_EPSILON)
        {
            if (enemy->animationController != nullptr)
                enemy->animationController->SetAnimationSpeedForAnimationId(A::ANIM_LIGHTNING_HOLD,
                                                                           1.0f / holdScaleFactor);
            timer *= holdScaleFactor;
        }
        break;
    case SUBSTATE_HOLD:
        subState = SUBSTATE_ATTACK;
        enemy->RequestAnimation(A::ANIM_LIGHTNING_ATTACK, false);
        timer = SummitStates::ClipLength(enemy, A::ANIM_LIGHTNING_ATTACK);
        SummitStates::StartSound(enemy, "en_skill_ranged_hit");
        break;
    default: enemy->CheckStartMove(); break;
    }
}

void EnemyLightningSummitState::Strike()
{
    strikeDone = true;
    enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_LIGHTNING_STRIKE));
    Player* player = Player::singletonPointer;
    // The distance is taken from the remembered aim, not from the player's place when aiming began
    // or the boss, so a player who moved at least hitRadius away after the aim froze is missed.
    if (player != nullptr && (player->GetPosition() - aimPosition).SquaredLength() < hitRadius * hitRadius)
    {
        enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_LIGHTNING_PLAYER_HIT));
        player->HitPlayer(Player::HITTYPE_LIGHTNING, Vector3::Y_AXIS,
                          SummitBoss::GetPlayerDamage(enemy, Player::HITTYPE_LIGHTNING));
    }
    ScreenFader::Instance().DoScreenFlash(0.01f, 0.2f, 0.6f, flashColor);
    EnemyUtil::ShakeScreenTo(STRIKE_SHAKE, 0.0f);
    // The shake jumps to full strength and then fades over what is left of the attack clip; a
    // timer already used up gives a fade time of 0 rather than a negative one.
    EnemyUtil::ShakeScreenTo(0.0f, timer > 0.0f ? timer : 0.0f);
}

bool EnemyLightningSummitState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer -= dt;
    if (timer <= 0.0f)
        NextPhase();
    if (subState == SUBSTATE_PREPARE || subState == SUBSTATE_HOLD)
    {
        prepareTime += dt;
        const Player* player = Player::singletonPointer;
        // prepareTime runs on through both prepare and hold, so the aim is frozen at the same
        // moment whichever phase that falls in.
        if (prepareTime < AIM_TIME && player != nullptr)
        {
            EnemyUtil::FaceGhostToTarget(enemy, dt, false, player->GetPosition());
            aimPosition = player->GetPosition();
        }
    }
    else
    {
        strikeTime += dt;
        // strikeTime counts from the start of the attack phase, and strikeDone keeps later frames
        // from striking again.
        if (!strikeDone && strikeTime > STRIKE_TIME)
            Strike();
    }
    return true;
}

void EnemyLightningSummitState::Exit(StateSwitchParameters parameters)
{
    EnemyBaseState::Exit(parameters);
    // The state can be left while the shake is still building up, so it is faded out here whatever
    // the phase.
    EnemyUtil::ShakeScreenTo(0.0f, EXIT_SHAKE_FADE);
}

// ---- Death --------------------------------------------------------------------------------------

void SummitBossDeathState::Init(StateSwitchParameters)
{
    SummitStates::FireFar(enemy, "en_recover_start");
    enemy->RequestAnimation(EnemyAnimationController::ANIM_DEATH, true);
    deathStateEventSent = false;
    deathTime = 0.0f;
}

bool SummitBossDeathState::Update(float dt)
{
    // The flag limits the event to one per death, although the time stays above the threshold on
    // later updates.
    if (!deathStateEventSent && deathTime > DEAD_EVENT_TIME)
    {
        deathStateEventSent = true;
        enemy->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_DEAD));
    }
    deathTime += dt;
    if (deathTime > SummitStates::Tuning(enemy, PARAM_TIMEOUT_FOR_FINAL_KILL))
        enemy->CheckStartMove();
    return EnemyBaseState::Update(dt);
}
