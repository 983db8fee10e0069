/*
 * Stages a lightning attack for an enemy: bolts at its claws, a ring of danger bolts around the
 * target, a darkened screen, a tint on the player and a shockwave. Init binds the owner and looks
 * up its claw bones, OnStart resets the clocks and lays out the ring, and Update then picks the
 * phase from the total time. Update also stores the claw tips that ModulateLightDir reads and
 * advances the fader that PreRender draws with. The bolts belong to the effect, while the owner
 * and the wave are only pointed at.
 */
#include "Game/Enemy/VisualFx/LightningAttackFx.h"

#include "Game/Enemy/Enemy.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/SerializeFinite.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "Library/Math/Sphere.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{

// The bolt starts inactive, and the caller owns it and must delete it.
Lightning* MakeOwnedBolt()
{
    auto* bolt = new Lightning();
    bolt->ClearStatus(GameElement::STATUS_ACTIVE, true);
    // Driven by the effect, not by the element container.
    bolt->SetStatus(GameElement::STATUS_SKIP_CONTAINER, true);
    return bolt;
}

// Sub position 1 is the far end. Giving the same point twice leaves a bolt without length, which
// the claw phases use for their glowing balls.
void PlaceBolt(Lightning* bolt, const Vector3& from, const Vector3& to)
{
    bolt->SetPosition(from);
    bolt->SetSubPosition(to, 1);
}

void SerializeBolt(Serializer* serializer, const char* format, int index, Lightning* bolt)
{
    char key[32];
    std::snprintf(key, sizeof(key), format, index);
    serializer->Hint("popup", "");
    serializer->Update(key, bolt);
}

} // namespace

LightningAttackFx::LightningAttackFx()
{
    // Both arrays are filled here for the whole life of the effect, so the other methods use the
    // bolts without null tests.
    for (Lightning*& bolt : lightnings)
        bolt = MakeOwnedBolt();
    for (Lightning*& bolt : lightningsPlayer)
        bolt = MakeOwnedBolt();
}

LightningAttackFx::~LightningAttackFx()
{
    for (Lightning* bolt : lightnings)
        delete bolt;
    for (Lightning* bolt : lightningsPlayer)
        delete bolt;
}

void LightningAttackFx::Serialize(Serializer* serializer, const char* name)
{
    // This section stays open around the nested timings and is closed by the second SectionEnd.
    serializer->Section("Lightnings", name);
    for (int i = 0; i < NUM_CLAWS; ++i)
        SerializeBolt(serializer, "Lightning %d", i, lightnings[i]);
    SerializeFinite(serializer, "Right Tip", lightningPos[RIGHT]);
    SerializeFinite(serializer, "Left Tip", lightningPos[LEFT]);
    for (int i = 0; i < NUM_DANGER_BOLTS; ++i)
        SerializeBolt(serializer, "DangerLightning %d", i, lightningsPlayer[i]);
    // A plain group of keys, not an object: its name is "Unknown" whoever owns the effect.
    serializer->Section("Timings", "Unknown");
    SerializeFinite(serializer, "Billboards", billboardTime);
    SerializeFinite(serializer, "GoToHeaven 1", goToHeaven1Time);
    SerializeFinite(serializer, "GoToHeaven 2", goToHeaven2Time);
    SerializeFinite(serializer, "DisableRight", disableRightTime);
    SerializeFinite(serializer, "Danger Fade In Time", showDangerFadeInTime);
    SerializeFinite(serializer, "Danger Time Start", showDangerTimeStart);
    SerializeFinite(serializer, "Danger Time End", showDangerTimeEnd);
    serializer->SectionEnd();
    SerializeFinite(serializer, "Max screen alpha", maxScreenAlpha);
    SerializeFinite(serializer, "Time to full effect", timeToFullEffect);
    SerializeFinite(serializer, "Max Billboard Size", maxBillboardSize);
    SerializeFinite(serializer, "Min RenderWidth Bow", minRenderWidthBow);
    SerializeFinite(serializer, "Max RenderWidth Bow", maxRenderWidthBow);
    SerializeFinite(serializer, "RenderWidth Heaven", renderWidthHeaven);
    SerializeFinite(serializer, "RenderWidth Strike", renderWidthStrike);
    SerializeFinite(serializer, "Heaven Y Offset", heavenYOffset);
    SerializeFinite(serializer, "RenderWidth Danger", renderWidthDanger);
    SerializeFinite(serializer, "Danger Height", dangerIndicatorHeight);
    SerializeFinite(serializer, "Danger Max Radius Factor", dangerIndicatorMaxRadiusFactor);
    SerializeFinite(serializer, "Danger Min Radius Factor", dangerIndicatorMinRadiusFactor);
    SerializeFinite(serializer, "Danger Max Alpha", dangerIndicatorMaxAlpha);
    SerializeFinite(serializer, "Danger Min Alpha", dangerIndicatorMinAlpha);
    SerializeFinite(serializer, "Max Range Dist For Lightning Color", maxRangeDistForLightningColor);
    SerializeFinite(serializer, "Wave Y Offset", lightningWaveYOffset);
    SerializeFinite(serializer, "Wave Time Offset", lightningWaveTimeOffset);
    serializer->SectionEnd();
    // What follows corrects values that reading may have put into the bolts; writing must leave
    // them as they are.
    if (!serializer->IsReading())
        return;
    // Only the first danger bolt's look counts in the data.
    for (int i = 1; i < NUM_DANGER_BOLTS; ++i)
        lightningsPlayer[i]->SetParameters(lightningsPlayer[0]->parameters);
    // The data may switch a bolt on; the effect alone decides when they show.
    for (Lightning* bolt : lightnings)
        bolt->ClearStatus(GameElement::STATUS_ACTIVE, false);
    for (Lightning* bolt : lightningsPlayer)
        bolt->ClearStatus(GameElement::STATUS_ACTIVE, false);
}

void LightningAttackFx::Init(Enemy* owner, const char* rightClawBone, const char* leftClawBone, float radius,
                             Shockwave* wave)
{
    enemy = owner;
    const GrannyModel* model = owner != nullptr ? owner->GetModel() : nullptr;
    const GrannySkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    const char* names[NUM_CLAWS] = {rightClawBone, leftClawBone};
    // -1 marks a claw without a bone, as when the model, the skeleton or the name is missing.
    // ClawTip then falls back on the owner's position.
    for (int claw = 0; claw < NUM_CLAWS; ++claw)
        boneIndexClaw[claw] = skeleton != nullptr && names[claw] != nullptr ? skeleton->FindBone(names[claw]) : -1;
    hitRadius = radius;
    lightningWave = wave;
}

void LightningAttackFx::Exit()
{
    boneIndexClaw[RIGHT] = -1;
    boneIndexClaw[LEFT] = -1;
    // Without an owner, ClawTip gives zero and ModulateLightDir leaves the direction alone. The
    // wave pointer stays.
    enemy = nullptr;
}

void LightningAttackFx::OnStart()
{
    totalLightningTime = 0.0f;
    lightningStrikeTime = 0.0f;
    // Set to zero before the fade begins, so that an attack starts from a clear screen even if the
    // last one was cut short. The second fader does the same.
    lightningScreenFader.SetFade(0.0f);
    lightningScreenFader.FadeTo(maxScreenAlpha, timeToFullEffect);
    lightningFader.SetFade(0.0f);
    lightningFader.FadeTo(1.0f, timeToFullEffect);
    // One random turn for the whole ring; the bolts then stand at even angles from it, so the
    // pattern differs from attack to attack.
    const float start = Random::Unit() * Math::DOUBLE_PI;
    for (int i = 0; i < NUM_DANGER_BOLTS; ++i)
    {
        const float angle = start + static_cast<float>(i) * Math::DOUBLE_PI / static_cast<float>(NUM_DANGER_BOLTS);
        // Maps a random unit value to the range from -1 to 1: 0.75 gives 0.5, so half of
        // RING_JITTER times the radius. Each axis rolls its own.
        const float jitterX = RING_JITTER * hitRadius * (2.0f * Random::Unit() - 1.0f);
        const float jitterZ = RING_JITTER * hitRadius * (2.0f * Random::Unit() - 1.0f);
        lightningsPlayerOffsets[i] =
            Vector3(hitRadius * std::cos(angle) + jitterX, 0.0f, hitRadius * std::sin(angle) + jitterZ);
    }
    // Allows the wave one start per attack; Update sets it again.
    lightningWaveStarted = false;
}

Vector3 LightningAttackFx::ClawTip(int claw) const
{
    if (enemy == nullptr)
        return Vector3::ZERO;
    const GrannyModel* model = enemy->GetModel();
    const GrannySkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    const int bone = boneIndexClaw[claw];
    // The stored index is checked against the present skeleton, so a model with fewer bones can't
    // lead to a read out of range.
    if (skeleton == nullptr || bone < 0 || bone >= skeleton->GetBoneCount())
        return enemy->GetPosition();
    Matrix4 posed;
    model->GetPosedBoneMatrix(bone, posed);
    // The tip is an offset in the bone's space: the posed bone takes it to model space, and the
    // model's matrix takes it to the world.
    return model->GetMatrix() * (posed * lightningPos[claw]);
}

// Rises from 0 to 1, holds, then drops to 0 at once. With fade in at 1, start at 3 and end at 5,
// time 2 gives 0.5, time 4 gives 1 and time 5.1 gives 0.
float LightningAttackFx::DangerFactor(float t) const
{
    if (t < showDangerFadeInTime)
        return 0.0f;
    // Reached only when t is at or past the fade in time and below the start, so the divisor is
    // above zero.
    if (t < showDangerTimeStart)
        return (t - showDangerFadeInTime) / (showDangerTimeStart - showDangerFadeInTime);
    if (t <= showDangerTimeEnd)
        return 1.0f;
    return 0.0f;
}

void LightningAttackFx::Update(float dt, bool active, bool strike, const Vector3& target)
{
    Player* player = Player::singletonPointer;
    if (active)
    {
        lightningScreenFader.Update(dt);
        lightningFader.Update(dt);
        totalLightningTime += dt;
        // The strike has its own clock, which moves only while the strike flag is set.
        // STRIKE_DURATION and the wave's offset are measured on it.
        if (strike)
            lightningStrikeTime += dt;
        const float t = totalLightningTime;
        for (Lightning* bolt : lightnings)
        {
            // Every active frame starts with both claw bolts on and without forks, and the phases
            // switch off or add what they need. Sizes are not reset and carry over from phase to
            // phase.
            bolt->SetActive(true);
            bolt->parameters.forkProbability = 0.0f;
        }
        // The tips must be fresh before UpdateClawBolts places anything, and they stay stored for
        // ModulateLightDir.
        rightTip = ClawTip(RIGHT);
        leftTip = ClawTip(LEFT);
        const Vector3 sky = target + Vector3(0.0f, heavenYOffset, 0.0f);
        Vector3 strikePoint = target;
        // Squared, to save the root. Without a player the largest float counts as out of range, so
        // the strike stays at the target itself.
        const float q = player != nullptr ? (player->GetPosition() - target).SquaredLength() : FLT_MAX;
        // With the player inside the radius, the bolts end higher up than the target point, by
        // STRIKE_BODY_HEIGHT.
        if (q < hitRadius * hitRadius)
            strikePoint.y += STRIKE_BODY_HEIGHT;
        UpdateClawBolts(t, strike, sky, strikePoint);
        const float f = DangerFactor(t);
        UpdateDangerRing(f, target);
        UpdatePlayerTint(t, f, q);
    }
    else
    {
        for (Lightning* bolt : lightnings)
            bolt->SetActive(false);
        for (Lightning* bolt : lightningsPlayer)
            bolt->SetActive(false);
        // Gives the player the normal colour back, also when the attack was cut short.
        if (player != nullptr)
            player->OverwriteColor(false, Color::WHITE);
    }
    for (Lightning* bolt : lightnings)
        bolt->Update(dt);
    for (Lightning* bolt : lightningsPlayer)
        bolt->Update(dt);
    if (lightningWave == nullptr)
        return;
    // The flag keeps this to one start, though the time stays above the offset for the frames
    // after.
    if (active && lightningStrikeTime > lightningWaveTimeOffset && !lightningWaveStarted)
    {
        lightningWaveStarted = true;
        lightningWave->SetPosition(target + Vector3(0.0f, lightningWaveYOffset, 0.0f));
        lightningWave->SetActive(true);
    }
    // Updated even when the attack is no longer active, so a wave that has started can play on.
    lightningWave->Update(dt);
}

// Picks the phase by comparing t with the times in turn: balls, arc, right bolt to the sky, left
// bolt to the sky, strike. The times must rise in that order, since a time no later than the one
// before makes its phase drop out.
void LightningAttackFx::UpdateClawBolts(float t, bool strike, const Vector3& sky, const Vector3& strikePoint)
{
    Lightning& right = *lightnings[RIGHT];
    Lightning& left = *lightnings[LEFT];
    // A billboardTime of zero skips this phase, so the division below never meets it. At half of
    // the time the balls have half of maxBillboardSize.
    if (t < billboardTime)
    {
        // Glowing balls that grow at the claws.
        const float size = maxBillboardSize * t / billboardTime;
        PlaceBolt(&right, rightTip, rightTip);
        PlaceBolt(&left, leftTip, leftTip);
        right.parameters.billboardSize = size;
        left.parameters.billboardSize = size;
    }
    else if (t < goToHeaven1Time)
    {
        // The arc between the claws thickens.
        const float width = minRenderWidthBow + (t - billboardTime) / (goToHeaven1Time - billboardTime) *
                                                    (maxRenderWidthBow - minRenderWidthBow);
        // Both bolts span the same two tips. With billboardTime 1, goToHeaven1Time 3 and widths
        // from 0.2 to 0.6, time 2 gives 0.4.
        for (Lightning* bolt : lightnings)
        {
            PlaceBolt(bolt, rightTip, leftTip);
            bolt->parameters.renderSize = width;
        }
    }
    else if (t < goToHeaven2Time)
    {
        // Only the right claw's bolt goes up and forks; the left one shrinks back to a ball at its
        // claw.
        PlaceBolt(&right, rightTip, sky);
        right.parameters.renderSize = renderWidthHeaven;
        right.parameters.forkProbability = 1.0f;
        PlaceBolt(&left, leftTip, leftTip);
        left.parameters.renderSize = maxRenderWidthBow;
    }
    else if (t < disableRightTime)
    {
        // Now the left bolt takes its turn. The right one has to be switched off here in each
        // frame, because Update switches both on.
        right.SetActive(false);
        PlaceBolt(&left, leftTip, sky);
        left.parameters.renderSize = renderWidthHeaven;
        left.parameters.forkProbability = 1.0f;
    }
    else if (strike && lightningStrikeTime < STRIKE_DURATION)
    {
        // Both bolts run between the strike point and the sky. The strike clock may have begun
        // during an earlier phase, and then only the rest of STRIKE_DURATION is seen here.
        for (Lightning* bolt : lightnings)
        {
            PlaceBolt(bolt, strikePoint, sky);
            bolt->parameters.renderSize = renderWidthStrike;
            bolt->parameters.forkProbability = 0.0f;
        }
        // The darkening and the owner's light go once the bolts come down.
        if (lightningScreenFader.GetRequestedValue() > Math::FLOAT_EPSILON)
        {
            lightningScreenFader.FadeTo(0.0f, DARKENING_FADE_OUT_TIME);
            lightningFader.FadeTo(0.0f, DARKENING_FADE_OUT_TIME);
        }
    }
    else
    {
        // The pause before the strike and the time after it both end up here.
        right.SetActive(false);
        left.SetActive(false);
    }
}

void LightningAttackFx::UpdateDangerRing(float f, const Vector3& target)
{
    Vector3 facing = Vector3::ZERO;
    if (const Player* player = Player::singletonPointer)
    {
        // Flattened, so that looking up or down doesn't lift the ring. Without a player the offset
        // stays zero.
        facing = player->GetDirection();
        facing.y = 0.0f;
        facing.Normalize();
    }
    // The ring closes in as the danger grows: with a largest factor of 2 and a smallest of 1, f
    // 0.25 gives 1.75 and f 1 gives 1.
    const float k = dangerIndicatorMaxRadiusFactor * (1.0f - f) + dangerIndicatorMinRadiusFactor * f;
    for (int i = 0; i < NUM_DANGER_BOLTS; ++i)
    {
        Lightning& bolt = *lightningsPlayer[i];
        // Covers the time before the fade in as well as the time after the danger ends.
        if (f < Math::FLOAT_EPSILON)
        {
            bolt.SetActive(false);
            continue;
        }
        const Vector3 start =
            target + lightningsPlayerOffsets[i] * k + facing * RING_FACING_OFFSET - Vector3(0.0f, RING_DROP, 0.0f);
        PlaceBolt(&bolt, start, start + Vector3(0.0f, dangerIndicatorHeight, 0.0f));
        bolt.SetActive(true);
        bolt.parameters.renderSize = renderWidthDanger * f;
        // Weighted the other way round from the radius: the alpha reaches its maximum when the
        // ring is tightest.
        bolt.parameters.color.alpha = dangerIndicatorMaxAlpha * f + dangerIndicatorMinAlpha * (1.0f - f);
    }
}

void LightningAttackFx::UpdatePlayerTint(float t, float f, float squaredDistance)
{
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    // DangerFactor falls to 0 at the end time, but the tint fades from 1 instead and so outlasts
    // the ring. At a rate of 2 per second it would be 0.5 after 0.25 s.
    float g = t > showDangerTimeEnd ? std::clamp(1.0f - TINT_FADE_RATE * (t - showDangerTimeEnd), 0.0f, 1.0f) : f;
    // Put as a negation so that a value that is not a number also gives the player the normal
    // colour back.
    if (!(g > Math::FLOAT_EPSILON))
    {
        player->OverwriteColor(false, Color::WHITE);
        return;
    }
    if (squaredDistance > hitRadius * hitRadius)
    {
        // Beyond the radius the tint weakens with distance. With radius 3, range 6 and the player
        // 6 away, outside is 0.5 and g is halved. A range of zero or less gives 1, so no bolt
        // colour is left there.
        const float outside = maxRangeDistForLightningColor > 0.0f
                                  ? (std::sqrt(squaredDistance) - hitRadius) / maxRangeDistForLightningColor
                                  : 1.0f;
        g *= 1.0f - std::clamp(outside, 0.0f, 1.0f);
    }
    // The bolts' colour flickers.
    const Color bolt = lightningsPlayer[0]->parameters.color * (0.6f + 0.4f * Random::Unit());
    const Color light = IrradianceVolume::GetIrradiance(
        Sphere(player->GetPosition() + Vector3(0.0f, TINT_SAMPLE_HEIGHT, 0.0f), TINT_SAMPLE_RADIUS));
    // Mixed with the light sampled around the player, so that a small g comes close to that light.
    // The alpha is taken from the light alone, as the mix would change it.
    Color tint = light * (1.0f - g) + bolt * g;
    tint.alpha = light.alpha;
    player->OverwriteColor(true, tint);
}

void LightningAttackFx::Interrupt()
{
    // Fades over no time. The danger ring and the player's tint are not touched here; the next
    // Update without the active flag clears them.
    lightningScreenFader.FadeTo(0.0f, 0.0f);
    lightningFader.FadeTo(0.0f, 0.0f);
    for (Lightning* bolt : lightnings)
        bolt->SetActive(false);
}

void LightningAttackFx::ModulateIrradiance(Color& color) const
{
    const float e = GetEffectFactor();
    // Flickers between 0.3 and 0.7 of the bolt's colour, with a new roll at each call, so two
    // calls in a frame differ.
    const Color light = lightnings[RIGHT]->parameters.color * (0.3f + 0.4f * Random::Unit());
    const float alpha = color.alpha;
    color = color * (1.0f - e) + light * e;
    color.alpha = alpha;
}

void LightningAttackFx::ModulateLightDir(Vector3& direction) const
{
    if (enemy == nullptr)
        return;
    const Vector3 middle = (rightTip + leftTip) * 0.5f;
    // Runs from the middle of the claws to the centre of the owner's body, as if the light came
    // from the bolts. The sphere's centre is relative to the owner, hence the sum.
    Vector3 towardsOwner = enemy->GetPosition() + enemy->GetBoundingSphere().position - middle;
    towardsOwner.Normalize();
    const float e = GetEffectFactor();
    direction = direction * (1.0f - e) + towardsOwner * e;
    // A mix of two unit directions is in general shorter than one, so the length has to be
    // restored.
    direction.Normalize();
}

void LightningAttackFx::PreRender()
{
    // A black quad over the whole screen, with the fader's value as its alpha: 0 leaves the
    // picture as it is.
    Render2d::Instance().RenderQuad(Align2d::fullscreenRect, Color(0.0f, 0.0f, 0.0f, lightningScreenFader.GetValue()));
}

void LightningAttackFx::Render()
{
    for (Lightning* bolt : lightnings)
        bolt->Render();
    for (Lightning* bolt : lightningsPlayer)
        bolt->Render();
    // The wave is optional, and Init may have been given none.
    if (lightningWave != nullptr)
        lightningWave->Render();
}
