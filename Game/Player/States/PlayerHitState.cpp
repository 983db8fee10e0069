/*
 * Plays a hit out from the table row of its type. Init reads the row once and sets up the clip,
 * the push and the screen effects, then Update moves the player and counts the clip time down.
 * That timer gives both the push speed and the end of the state, so the clip has to be measured
 * before the push is worked out. A damage-only hit starts no clip, leaves the timer at zero and
 * ends on the first Update.
 */
#include "Game/Player/States/PlayerHitState.h"

#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/VisualFx/VisualFxSensing.h"

#include <cmath>

using Anim = PlayerAnimationController;

// animation, knockback, fixed speed, extra, extra fade, damage view, turn, shake, shake time
const PlayerHitState::Reaction PlayerHitState::reactions[Player::HITTYPE_COUNT] = {
    {Anim::ANIM_UNKNOWN, 0.0f, false, 0.0f, 0.0f, false, 0, 0.0f, 0.0f},                     // damage only
    {Anim::ANIM_COMBAT_GET_HIT_SOFT, 0.5f, false, 0.0f, 0.0f, false, 0, 3.0f, 0.5f},        // melee light
    {Anim::ANIM_COMBAT_GET_HIT_HARD, 0.5f, false, 0.0f, 0.0f, false, 0, 3.0f, 0.5f},        // melee heavy
    {Anim::ANIM_COMBAT_GET_HIT_HARD, 0.5f, false, 0.0f, 0.0f, false, 0, 3.0f, 0.5f},        // monk ranged
    {Anim::ANIM_COMBAT_GET_HIT_HARD, 0.5f, false, 0.0f, 0.0f, false, 0, 3.0f, 0.5f},        // monk drive-by
    {Anim::ANIM_COMBAT_GRABBED_GET_PULLED, 0.01f, true, 7.0f, 0.3f, true, 1, 3.0f, 0.5f},   // grabber pulled
    {Anim::ANIM_COMBAT_GET_HIT_HARD, 1.0f, false, 1.0f, 0.3f, true, 0, 0.0f, 0.0f},         // hurting object
    {Anim::ANIM_COMBAT_GET_HIT_PUSHED, 1.0f, false, 1.0f, 0.3f, false, 0, 3.0f, 0.5f},      // jumped through
    {Anim::ANIM_COMBAT_GET_HIT_PUSHED, 0.0f, false, 0.0f, 0.0f, true, -1, 3.0f, 0.5f},      // pushed
    {Anim::ANIM_COMBAT_GET_HIT_HARD, 0.0f, false, 0.0f, 0.0f, true, 0, 5.0f, 1.0f},         // lightning
    {Anim::ANIM_COMBAT_GET_HIT_PUSHED, 0.0f, false, 0.0f, 0.0f, true, 0, 5.0f, 1.0f},       // smash attack
    {Anim::ANIM_COMBAT_GET_HIT_HARD, 0.5f, false, 0.0f, 0.0f, true, 0, 5.0f, 1.0f},         // summit boss blades
    {Anim::ANIM_COMBAT_GET_HIT_HARD, 0.0f, false, 0.0f, 0.0f, true, 0, 5.0f, 1.0f},         // summit boss swoop
    {Anim::ANIM_COMBAT_GET_HIT_HARD, 0.5f, false, 0.0f, 0.0f, false, 0, 3.0f, 0.5f},        // sucked
};

void PlayerHitState::Init(StateSwitchParameters parameters)
{
    // The resets come before the early return, so a switch without hit info pushes nobody, checks
    // no death and returns to movement on the next Update.
    hitBackPerSecond = 0.0f;
    hitDirection = -Vector3::Z_AXIS;
    additionalKnockback.SetFade(0.0f);
    checkDeathOnEnd = false;
    timer = 0.0f;
    const auto* info = dynamic_cast<const PlayerHitSwitchInfo*>(parameters.info);
    if (!info || !player)
        return;
    hitDirection = info->hitDirection;
    // The type indexes the table, so a value outside it falls back to the damage-only row.
    const Player::HitType type =
        info->hitType >= 0 && info->hitType < Player::HITTYPE_COUNT ? info->hitType : Player::HITTYPE_DAMAGE_ONLY;
    const Reaction& reaction = reactions[type];
    if (type != Player::HITTYPE_DAMAGE_ONLY)
    {
        if (player->soundController)
            player->soundController->PlaySoundWithoutControl(SOUND_HURT, NO_POSITION, 1.0f, false);
        if (player->animationController)
        {
            player->animationController->PlayAnimation(reaction.animation, true);
            timer = player->animationController->GetScaledAnimationDuration(reaction.animation);
        }
        // A plain knockback is a distance spread over the clip: 0.5 over 1.25 seconds gives a
        // speed of 0.4. The timer test avoids dividing by zero when there is no clip length.
        if (reaction.fixedSpeed)
            hitBackPerSecond = reaction.knockback;
        else if (timer > 0.0f)
            hitBackPerSecond = reaction.knockback / timer;
        if (reaction.extraKnockback > 0.0f)
        {
            additionalKnockback.SetFade(reaction.extraKnockback);
            additionalKnockback.FadeTo(0.0f, reaction.extraFadeTime);
        }
        if (reaction.damageView)
            VisualFxSensing::Instance().ShowDamageEffect(0.8f, 0.1f, VisualFxSensing::DAMAGE_NORMAL);
        // A purely vertical hit has no heading, and atan2 of two zeros would snap the player to
        // angle 0. For a hit along +X, turn 1 gives a quarter turn and turn -1, with both signs
        // flipped, the opposite one.
        const float flat = hitDirection.x * hitDirection.x + hitDirection.z * hitDirection.z;
        if (reaction.turn != 0 && flat > 0.0f)
            player->ForceAngleY(std::atan2(reaction.turn * hitDirection.x, reaction.turn * hitDirection.z));
        if (reaction.shake > 0.0f)
            ShakeScreen(reaction.shake, reaction.shakeTime);
    }
    // This stands outside the type test so that damage-only hits also get the effect and the death
    // check.
    if (info->damage > 0.0f)
    {
        checkDeathOnEnd = true;
        float back = 0.35f;
        Player::Attachment attachment = Player::ATTACHMENT_HIT_CHEST;
        if (type == Player::HITTYPE_LIGHTNING)
            back = 0.05f;
        else if (type == Player::HITTYPE_SUCKED)
        {
            back = 0.1f;
            attachment = Player::ATTACHMENT_HIT_HEAD;
        }
        // The effect is moved back from the attachment point against the hit, to the side the blow
        // came from.
        Vector3 at;
        Quaternion turn;
        player->GetAttachmentData(player->GetModel(), attachment, at, turn);
        MultiParticleSystemEffects::Instance().EmitEffect(MultiParticleSystemEffects::EFFECT_PLAYER_HIT,
                                                          at - hitDirection * back, info->damage, nullptr,
                                                          hitDirection * 2.0f);
    }
}

void PlayerHitState::Update(float dt)
{
    additionalKnockback.Update(dt);
    PlayerBaseState::Update(dt);
    // Without a base speed the extra push is not applied either, so a row with an extra push needs
    // some knockback, if as little as the 0.01 of the pulled row.
    if (hitBackPerSecond > 0.0f)
        MoveWithoutSimulation(hitDirection * (dt * (hitBackPerSecond + additionalKnockback.GetValue())));
    const float before = timer;
    if (timer > 0.0f)
        timer -= dt;
    // Comparing the timer before and after the step catches the one update that crosses the mark,
    // such as 0.51 to 0.49. A clip of half a second or less does not cross it and is left to the
    // check at the end.
    if (checkDeathOnEnd && before > DEATH_CHECK_TIME && timer <= DEATH_CHECK_TIME && player->CheckDeath())
        return;
    if (timer <= 0.0f)
    {
        if (checkDeathOnEnd && player->CheckDeath())
            return;
        stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
    }
}
