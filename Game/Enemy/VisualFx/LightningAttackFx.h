#pragma once
// The look of a boss's lightning attack: two bolts grow from the claws as
// glowing balls, join into an arc, rise into the sky one after the other and
// come down on the target; six thin upright bolts close in round the target
// as a danger ring; the screen darkens, the owner's light turns towards the
// bolts and the player is tinted while he stands in the danger zone; an
// optional ring wave fires at the impact. It hurts nobody: the attack state
// does. The owner drives it every frame.

#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"

class Enemy;
class Lightning;
class Serializer;
class Shockwave;

class LightningAttackFx
{
public:
    static constexpr int NUM_CLAWS = 2;
    static constexpr int NUM_DANGER_BOLTS = 6;
    static constexpr int RIGHT = 0;
    static constexpr int LEFT = 1;
    // The strike ends at the player's body, this high, when he stands in the zone.
    static constexpr float STRIKE_BODY_HEIGHT = 1.2f;
    // Seconds of reported strike during which the bolts come down.
    static constexpr float STRIKE_DURATION = 0.5f;
    static constexpr float DARKENING_FADE_OUT_TIME = 1.0f;
    // Jitter of a ring bolt's place, as a fraction of the hit radius.
    static constexpr float RING_JITTER = 0.05f;
    // The ring stands this far towards the player's facing side, and this far down.
    static constexpr float RING_FACING_OFFSET = 0.75f;
    static constexpr float RING_DROP = 0.5f;
    // The tint takes the light around the player's chest.
    static constexpr float TINT_SAMPLE_HEIGHT = 1.5f;
    static constexpr float TINT_SAMPLE_RADIUS = 0.5f;
    // After the ring ends the tint fades out at this rate per second.
    static constexpr float TINT_FADE_RATE = 0.5f;

    LightningAttackFx();
    virtual ~LightningAttackFx();
    LightningAttackFx(const LightningAttackFx&) = delete;
    LightningAttackFx& operator=(const LightningAttackFx&) = delete;

    // Section "Lightnings"; reading gives danger bolts 1 to 5 the look of bolt 0.
    virtual void Serialize(Serializer* serializer, const char* name);

    // Finds the claw bones in the owner's skeleton; the ring is optional and not owned.
    void Init(Enemy* owner, const char* rightClawBone, const char* leftClawBone, float radius,
              Shockwave* wave = nullptr);
    void Exit();
    // Starts one attack: timers to 0, darkening and effect fading in, a new ring.
    void OnStart();
    // One frame: active while the attack runs; strike while the bolts may
    // come down; target is the impact point.
    void Update(float dt, bool active, bool strike, const Vector3& target);
    // The owner dies: everything fades out at once, the claw bolts go.
    void Interrupt();
    float GetEffectFactor() const { return lightningFader.GetValue(); }
    // The owner's lighting follows the bolts by the effect factor.
    void ModulateIrradiance(Color& color) const;
    void ModulateLightDir(Vector3& direction) const;
    // The darkening: a black full-screen quad at the darkening's alpha.
    void PreRender();
    void Render();

    // The danger ring's strength at a time since the start: 0 to 1.
    float DangerFactor(float t) const;

    Enemy* enemy = nullptr;
    Lightning* lightnings[NUM_CLAWS] = {};
    Lightning* lightningsPlayer[NUM_DANGER_BOLTS] = {};
    Vector3 lightningsPlayerOffsets[NUM_DANGER_BOLTS] = {Vector3::ZERO, Vector3::ZERO, Vector3::ZERO,
                                                         Vector3::ZERO, Vector3::ZERO, Vector3::ZERO};
    int boneIndexClaw[NUM_CLAWS] = {0, 0};
    // The bolt ends in the space of the right and the left claw bone.
    Vector3 lightningPos[NUM_CLAWS] = {Vector3::ZERO, Vector3::ZERO};
    float totalLightningTime = 0.0f;
    float lightningStrikeTime = 0.0f;
    Fader lightningScreenFader{1.0f};
    Fader lightningFader{1.0f};
    Vector3 rightTip = Vector3::ZERO;
    Vector3 leftTip = Vector3::ZERO;
    float hitRadius = 0.0f;
    bool lightningWaveStarted = false;
    Shockwave* lightningWave = nullptr;

    float maxScreenAlpha = 0.8f;
    float timeToFullEffect = 1.0f;
    float billboardTime = 1.28f;
    float goToHeaven1Time = 3.5f;
    float goToHeaven2Time = 3.8f;
    float disableRightTime = 4.0f;
    float maxBillboardSize = 1.0f;
    float minRenderWidthBow = 0.05f;
    float maxRenderWidthBow = 0.15f;
    float renderWidthHeaven = 0.2f;
    float renderWidthStrike = 0.1f;
    float heavenYOffset = 20.0f;
    float showDangerFadeInTime = 2.5f;
    float showDangerTimeStart = 4.0f;
    float showDangerTimeEnd = 4.5f;
    float renderWidthDanger = 0.1f;
    float dangerIndicatorHeight = 6.0f;
    float dangerIndicatorMaxRadiusFactor = 3.0f;
    float dangerIndicatorMinRadiusFactor = 0.4f;
    float dangerIndicatorMaxAlpha = 0.35f;
    float dangerIndicatorMinAlpha = 0.1f;
    float maxRangeDistForLightningColor = 3.0f;
    float lightningWaveYOffset = 0.1f;
    float lightningWaveTimeOffset = 0.1f;

private:
    // Where the claw's bolt end is this frame; a claw bone the skeleton lacks
    // puts it at the owner's position.
    Vector3 ClawTip(int claw) const;
    void UpdateClawBolts(float t, bool strike, const Vector3& sky, const Vector3& strikePoint);
    void UpdateDangerRing(float f, const Vector3& target);
    void UpdatePlayerTint(float t, float f, float squaredDistance);
};
