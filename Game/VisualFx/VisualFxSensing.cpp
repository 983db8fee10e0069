/*
 * Advances the sensing state once a frame and turns it into picture changes. Update moves the
 * fade, damage and aura values and pushes the results to the image space, the snow and the ghost
 * shader; the fog handlers and render methods then read the same state. Render2d also takes
 * ghostPenetration down again, so that value needs both calls every frame. The numbers come from
 * globalParams, and Update, Render2d and both fog handlers do nothing without it. Pairs in the
 * parameters hold the normal value first and the sensing value second.
 */
#include "Game/VisualFx/VisualFxSensing.h"

#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/GameElements/SensibleElement.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/Player/EnergyTransfer.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/Shaders/AuraShader.h"
#include "Game/VisualFx/Shaders/GhostShader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/Math/Vector2.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/FRect.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{

using R = RenderStates;

// About 0.0000001: anything not above it counts as nothing to draw.
constexpr float kSensingStep = std::numeric_limits<float>::epsilon();
// Indexed by Effect, so the order must follow the enum. The names become part of the cast member
// names.
const char* const kSensingEffectNames[VisualFxSensing::EFFECT_COUNT] = {"Props", "Sensible inverse"};

// NaN fails the first comparison and so gives 0.
float SensingClamp01(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// normal x (1 - t) + sensing x t.
float SensingBlend(const float pair[2], float t)
{
    return pair[0] * (1.0f - t) + pair[1] * t;
}

// The same blend on all four channels, alpha included. t is not clamped here, so a t outside 0 to
// 1 goes past the two colours.
Color SensingMix(const Color& a, const Color& b, float t)
{
    return Color(a.red * (1.0f - t) + b.red * t, a.green * (1.0f - t) + b.green * t, a.blue * (1.0f - t) + b.blue * t,
                 a.alpha * (1.0f - t) + b.alpha * t);
}

Texture* LoadSensingTexture(const char* name)
{
    return TextureManager::Instance().Load(name, 1, false, true, false, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
}

// Clears the pointer too, so releasing twice or before loading does nothing.
void ReleaseSensingTexture(Texture*& texture)
{
    if (texture)
        texture->RemoveReference();
    texture = nullptr;
}

// The engine's fast sine for x in [-pi, pi].
float SensingFastSin(float x)
{
    // A parabola for each half wave; taking x times its absolute value keeps the sign. The next
    // line corrects the curve with its own signed square. Nothing wraps x, so outside the range
    // the result runs away from the sine.
    const float y = Math::FASTSIN_B * x + Math::FASTSIN_C * x * std::fabs(x);
    return y + Math::FASTSIN_P * (y * std::fabs(y) - y);
}

float SensingFastCos(float x)
{
    // Cosine is sine a quarter turn on. For x up to pi one wrap is enough: pi becomes 3/2 pi, then
    // -1/2 pi, whose sine is -1.
    float shifted = x + Math::PI / 2.0f;
    if (shifted > Math::PI)
        shifted -= 2.0f * Math::PI;
    return SensingFastSin(shifted);
}

} // namespace

// Exit leaves both pointers null, so after it these deletes do nothing.
VisualFxSensing::~VisualFxSensing()
{
    delete levelParams;
    delete globalParams;
}

void VisualFxSensing::Init()
{
    BeginAllocGroup(ALLOCGROUP_SPECIAL_FX);
    CastManager& casts = CastManager::Instance();
    for (int i = 0; i < EFFECT_COUNT; ++i)
    {
        effects[i] = new GeParticleSystem();
        FastParticleSystem* system = effects[i]->GetParticleSystem();
        // Makes room up front for one entry per sensible element that emits through this system.
        system->positionEmitter.Reserve(EFFECT_EMITTERS);
        system->velocityEmitter.Reserve(EFFECT_EMITTERS);
        // Gives "SensingFx|Props" for the first effect.
        const std::string member = std::string("SensingFx|") + kSensingEffectNames[i];
        casts.AddToCast("Effects", effects[i], member.c_str());
    }
    damageTexture = LoadSensingTexture("<CP>\\Hud\\Textures\\playerDamage.tga");
    noiseTexture2 = LoadSensingTexture("<CP>\\Misc\\Textures\\noise2.tga");
    distortTexture = LoadSensingTexture("<CP>\\Misc\\Textures\\water_indirect1.tga");
    // An existing block is kept with its values; the block made here has no parent, unlike the
    // level's.
    if (!globalParams)
        globalParams = new VisualFxSensingParams(nullptr);
    casts.AddToCast("Effects", globalParams, "SensingFx|Global");
    energyTransfer = new EnergyTransfer();
    casts.AddToCast("Effects", energyTransfer, "SensingFx|EnergyTransfer");
    enemyEnergyTransfer = new EnergyTransfer();
    casts.AddToCast("Effects", enemyEnergyTransfer, "SensingFx|EnemyEnergyTransfer");
    isRippableObjectInRange = false;
    auraColorFactor = 0.0f;
    EndAllocGroup();
}

// Takes each object out of the cast before deleting it and nulls its pointer, which the null
// checks in Update and Render rely on. The sensible elements are only forgotten, since they belong
// to others.
void VisualFxSensing::Exit()
{
    sensibleElements.clear();
    sensibleElements.shrink_to_fit();
    CastManager& casts = CastManager::Instance();
    for (EnergyTransfer** beam : {&energyTransfer, &enemyEnergyTransfer})
    {
        if (*beam)
            casts.RemoveFromCast("Effects", *beam);
        delete *beam;
        *beam = nullptr;
    }
    for (GeParticleSystem*& effect : effects)
    {
        if (effect)
            casts.RemoveFromCast("Effects", effect);
        delete effect;
        effect = nullptr;
    }
    ReleaseSensingTexture(damageTexture);
    ReleaseSensingTexture(noiseTexture2);
    ReleaseSensingTexture(distortTexture);
    // Only the cached pointer is dropped; Render asks for the technique again when it needs it.
    distortTechnique = nullptr;
    if (globalParams)
        casts.RemoveFromCast("Effects", globalParams);
    // The level block was built with a pointer to the global one, so it goes first.
    delete levelParams;
    levelParams = nullptr;
    delete globalParams;
    globalParams = nullptr;
}

// Starts each level in the normal view with no fade, damage or lower bounds left from the last
// one. Needs Init before it, for the global block and the effects.
void VisualFxSensing::OnLevelInit()
{
    delete levelParams;
    levelParams = new VisualFxSensingParams(globalParams);
    if (GeParticleSystem* props = effects[EFFECT_PROPS])
    {
        props->SetActive(false);
        props->SetVisible(false);
    }
    if (GeParticleSystem* inverse = effects[EFFECT_SENSIBLE_INVERSE])
    {
        // Updated here, not by the element container.
        inverse->SetStatus(GameElement::STATUS_SKIP_CONTAINER, false);
        inverse->SetEnabled(true);
        inverse->SetActive(false);
        inverse->SetVisible(true);
    }
    fadeAmount = 0.0f;
    noiseMinimum = vignetteMinimum = desaturationMinimum = ghostEffectMinimum = shadowSnowMinimum = 0.0f;
    desaturationTint = Color::WHITE;
    isEnabled = false;
    fadeDirection = FADE_OUT;
    ghostPenetration = 0.0f;
    damageTimer = damageTime = damageIntensity = damageMaxIntensity = 0.0f;
}

void VisualFxSensing::AddToLevelCast()
{
    if (levelParams)
        CastManager::Instance().AddToCast("LevelSettings", levelParams, "SensingFx");
}

void VisualFxSensing::OnLevelExit()
{
    delete levelParams;
    levelParams = nullptr;
}

// Tells the registered elements only when the direction changes, so calling it every frame with
// the same direction is cheap. An element's Fade must not register or unregister elements, as that
// would upset the loop.
void VisualFxSensing::Fade(FadeDirection direction)
{
    if (direction != fadeDirection)
    {
        fadeDirection = direction;
        // The cast needs both enums to give the two directions the same numbers.
        for (SensibleElement* element : sensibleElements)
            element->Fade(static_cast<SensibleElement::FadeDirection>(direction));
    }
    // Set for fading out as well: the view must stay enabled until Update has brought the amount
    // below 0.
    isEnabled = true;
}

// Leaves the direction alone, so the next Update moves on from this amount toward the current one.
void VisualFxSensing::SetFadeAmount(float amount)
{
    fadeAmount = SensingClamp01(amount);
    isEnabled = fadeAmount != 0.0f;
}

// The override reaches only callers of this getter; the fog, noise and vignette here use
// fadeAmount itself.
float VisualFxSensing::GetFadeAmount() const
{
    const Player* player = Player::singletonPointer;
    if (player && player->showRipSymbolsAlways)
        return 1.0f;
    return fadeAmount;
}

void VisualFxSensing::AddGhostPenetration(float value)
{
    // A value of 0.05 adds 0.5, which Render2d takes away again in a tenth of a second.
    ghostPenetration = SensingClamp01(ghostPenetration + 10.0f * value);
}

// Starts at full strength, since both intensities are set alike. Update holds it for the given
// seconds and then lets it fall. A new call replaces a running effect, even a stronger one.
void VisualFxSensing::ShowDamageEffect(float intensity, float seconds, DamageEffect effect)
{
    damageTimer = 0.0f;
    damageIntensity = damageMaxIntensity = SensingClamp01(intensity);
    damageTime = seconds;
    currentDamageEffect = effect;
}

// Duplicates are not checked: an element added twice is told of each fade twice and must be
// removed twice. One that joins during a fade is not told the direction here.
void VisualFxSensing::RegisterSensibleElement(SensibleElement* element)
{
    sensibleElements.push_back(element);
}

// An unknown element is ignored. Once the list is empty its memory is given back.
void VisualFxSensing::UnregisterSensibleElement(SensibleElement* element)
{
    const auto found = std::find(sensibleElements.begin(), sensibleElements.end(), element);
    if (found != sensibleElements.end())
        sensibleElements.erase(found);
    if (sensibleElements.empty())
        sensibleElements.shrink_to_fit();
}

void VisualFxSensing::Update(float seconds)
{
    if (!globalParams)
        return;
    const VisualFxSensingParams& p = *globalParams;
    // timeToFade multiplies the seconds, so it works as a speed: at 2 the full fade takes half a
    // second.
    fadeAmount += (fadeDirection == FADE_IN ? seconds : -seconds) * p.timeToFade;

    // With a fade of 0.5, a parameter of 0.8 and no lower bound this is 0.4, so the tint's alpha
    // below becomes 0.6, the share of the frame's own colour that is kept.
    const float desaturation = std::max(desaturationMinimum, fadeAmount * p.desaturation);
    // Ghost penetration pulls the tint toward red, all the way at 1.
    Color tint = SensingMix(desaturationTint, Color::RED, SensingClamp01(ghostPenetration));
    tint = Color(SensingClamp01(tint.red), SensingClamp01(tint.green), SensingClamp01(tint.blue), 1.0f - desaturation);
    VisualFxImageSpace::Instance().saturation = tint;

    SnowManager& snow = SnowManager::Instance();
    snow.shadowIntensity = std::max(fadeAmount, shadowSnowMinimum);

    damageTimer += seconds;
    // Past its time the target drops to 0 and the intensity follows at 5 a second, so a full
    // effect is gone in 0.2 seconds. The min and max stop it from stepping over the target.
    if (damageTimer > damageTime)
        damageMaxIntensity = 0.0f;
    if (damageIntensity < damageMaxIntensity)
        damageIntensity = std::min(damageMaxIntensity, damageIntensity + 10.0f * seconds);
    else if (damageIntensity > damageMaxIntensity)
        damageIntensity = std::max(damageMaxIntensity, damageIntensity - 5.0f * seconds);

    // The end of a fade out: only here does Update disable the view, and with it both fog
    // handlers.
    if (fadeAmount < 0.0f)
    {
        fadeAmount = 0.0f;
        isEnabled = false;
    }
    else if (fadeAmount > 1.0f)
        fadeAmount = 1.0f;

    if (GeParticleSystem* inverse = effects[EFFECT_SENSIBLE_INVERSE])
        inverse->Update(seconds);

    // Late on the way out: the snow switches back only near the end.
    snow.isInSenseMode = fadeAmount > (fadeDirection == FADE_IN ? 0.2f : 0.8f);

    // The lower bound lets ghosts take on their sensing look while the view itself is off.
    const float g = std::max(fadeAmount, ghostEffectMinimum);
    GhostShader::SetGlobalFactors(SensingBlend(p.enemyFactor, g), SensingBlend(p.enemyTrans, g),
                                  SensingBlend(p.enemyDistortFactor, g));

    for (EnergyTransfer* beam : {energyTransfer, enemyEnergyTransfer})
        if (beam)
            beam->Update(seconds);

    // Goes from 0 to 1, or back, in half a second. The flag counts for one Update only and must be
    // set again before the next, otherwise the aura fades.
    auraColorFactor += (isRippableObjectInRange ? 2.0f : -2.0f) * seconds;
    isRippableObjectInRange = false;
    auraColorFactor = SensingClamp01(auraColorFactor);
}

// On false the buffer is untouched and the caller's own fog stands.
bool VisualFxSensing::HandleFog(RenderStatesBuffer* buffer)
{
    if (!isEnabled || !globalParams || !buffer)
        return false;
    const VisualFxSensingParams& p = *globalParams;
    buffer->Set(R::FOG, p.fogEnabled ? 1 : 0);
    const float f = fadeAmount;
    Color color = p.fogColor;
    float start, end;
    const Level* level = World::Instance().activeLevel;
    if (level && level->useFog && level->allowFog)
    {
        // Crosses over from the level's fog, so there is no jump at the start: at f = 0.25 the
        // distances are a quarter sensing and three quarters level.
        color = SensingMix(level->fogColorWii, p.fogColor, f);
        start = p.fogStart * f + level->fogStartFader.GetValue() * (1.0f - f);
        end = p.fogEnd * f + level->fogEndFader.GetValue() * (1.0f - f);
    }
    else
    {
        // Rushing in from far away in the first moments of the fade.
        const float s = std::sqrt(std::sqrt(std::sqrt(std::sqrt(std::max(f, 0.0f)))));
        start = std::max(p.fogStart, p.fogStart + 10000.0f * (1.0f - 2.0f * s));
        end = std::max(p.fogEnd, p.fogEnd + 20000.0f * (1.0f - s));
    }
    buffer->Set(R::FOG_COLOR, color);
    buffer->Set(R::FOG_START, start);
    buffer->Set(R::FOG_END, end);
    buffer->Set(R::FOG_MODE, static_cast<int>(R::FOGMODE_LINEAR));
    return true;
}

// The colour is written only when the result is true. It runs from white at no fade to the sensing
// sky colour. Unlike HandleFog, this accepts a null buffer.
bool VisualFxSensing::HandleSkydomeFog(Color& color, RenderStatesBuffer* buffer)
{
    if (!isEnabled || !globalParams)
        return false;
    color = SensingMix(Color::WHITE, globalParams->skydomeFogColor, fadeAmount);
    if (buffer)
        buffer->Set(R::FOG, 0);
    return true;
}

// Skipped while a video plays. The particles come second because they are the ones marked to be
// drawn after the enemies.
void VisualFxSensing::RenderEnemies()
{
    if (CutscenePlayer::Instance().state == CutscenePlayer::STATE_PLAY_VIDEO)
        return;
    EnemyRendering::RenderQueuedEnemies();
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_AFTER_ENEMIES);
}

void VisualFxSensing::Render()
{
    GeParticleSystem* inverse = effects[EFFECT_SENSIBLE_INVERSE];
    if (!inverse)
        return;
    const FastParticleSystem* system = inverse->GetParticleSystem();
    // With no live outline particles there is nothing to distort, so the technique is neither
    // looked up nor begun.
    if (!system || !system->HasPool() || !system->GetTexture() || system->CountLiveParticles() == 0)
        return;
    // Asked for when first needed: a level without outline particles never does.
    if (!distortTechnique)
        distortTechnique = dynamic_cast<AuraShader*>(Technique::GetTechnique("AuraShader"));
    AuraShader* technique = distortTechnique;
    if (!technique)
        return;
    technique->distortionTexture = distortTexture;
    const float a = auraColorFactor;
    Parameters& parameters = technique->parameters;
    // A negative index means the technique has no such parameter, and it is then left out.
    const int opacity = parameters.FindParameterByName("Opacity");
    if (opacity >= 0)
        parameters.SetValue(opacity, 0.01f * (1.0f - a) + 0.04f * a);
    const int distort = parameters.FindParameterByName("DistortFactor");
    if (distort >= 0)
        parameters.SetValue(distort, 0.02f);
    RenderStatesBuffer buffer;
    if (technique->Begin(&buffer))
    {
        inverse->GetParticleSystem()->Render(technique);
        technique->End();
    }
    // Outside the if, so the buffer is reset whether or not Begin succeeded.
    buffer.Reset();
}

void VisualFxSensing::Render2d()
{
    if (!globalParams)
        return;
    const VisualFxSensingParams& p = *globalParams;
    const RenderTarget* frame = GraphicsManager::Instance().GetFramebufferRenderTarget();
    const float w = static_cast<float>(frame->GetWidth()), h = static_cast<float>(frame->GetHeight());

    // The strongest of the three sets the noise. A lower bound above 1 would make the normal share
    // negative, so that share stops at 0.
    const float n = std::max({fadeAmount, noiseMinimum, ghostPenetration});
    const float intensity = p.noiseIntensity[0] * std::max(1.0f - n, 0.0f) + p.noiseIntensity[1] * n;
    const float now = TimeInfo::Instance().systemTotalTime;
    // noiseTime is the moment of the next change. Until then time and factor stay the same, so the
    // noise changes in steps and not with the frame rate.
    if (now > noiseTime)
    {
        noiseTime = now + p.noiseChangeTime;
        noiseFactor = Random::Unit();
    }
    // Without intensity the noise leaves every pixel as it is.
    if (intensity > kSensingStep && noiseTexture2)
        ::Render2d::Instance().RenderNoise(noiseTexture2, FRect(0.0f, 0.0f, w, h), intensity, p.noiseScale,
                                           std::min(p.noiseLayers, VisualFxSensingParams::MAX_NOISE_LAYERS),
                                           p.noiseFiltering, noiseTime, noiseFactor);

    // Index 0 is the normal view, 1 the enabled one. A lower bound or damage draws the eye even
    // where the flag says no.
    const bool eye = p.renderEye[isEnabled ? 1 : 0];
    if (eye || vignetteMinimum > kSensingStep || damageIntensity > kSensingStep)
        RenderEye();

    // Runs after this frame's noise has used the value; a full penetration is gone in 0.2 seconds
    // unless more is added.
    ghostPenetration = SensingClamp01(ghostPenetration - 5.0f * TimeInfo::Instance().deltaTime);
    EnemyRendering::Reset();
}

// Draws a ring of quads from an inner ellipse, where alpha is 0, to an outer one around the frame,
// so the edges darken or take the damage colour and the middle stays clear. Needs globalParams,
// which Render2d has checked.
void VisualFxSensing::RenderEye()
{
    const VisualFxSensingParams& p = *globalParams;
    const RenderTarget* frame = GraphicsManager::Instance().GetFramebufferRenderTarget();
    const float w = static_cast<float>(frame->GetWidth()), h = static_cast<float>(frame->GetHeight());
    const float v = std::max({fadeAmount, vignetteMinimum, damageIntensity});
    const float radius = SensingBlend(p.eyeRadius, v);
    // If the normal view has no eye, the edge starts from 0 and not from the normal factor, so the
    // vignette grows out of nothing.
    const float edge = p.renderEye[0] ? SensingBlend(p.eyeFactor, v) : p.eyeFactor[1] * v;
    const float ovality = SensingBlend(p.eyeOvality, fadeAmount);
    const Color hurt = currentDamageEffect == DAMAGE_ICE ? Color(0.0f, 30.0f / 255.0f, 1.0f, 1.0f) : Color::RED;
    // Scaled by the damage, so without damage the tint is black.
    const Color tint(hurt.red * damageIntensity, hurt.green * damageIntensity, hurt.blue * damageIntensity, 1.0f);
    const Color inner(tint.red, tint.green, tint.blue, 0.0f);
    const Color outer(tint.red, tint.green, tint.blue, SensingClamp01(edge));
    // For a 640 x 480 frame, ovality 0 gives 480 and equal half axes of 90 times the radius, a
    // circle; ovality 1 gives 640 and a width of 130 times the radius.
    const float b = w * ovality + h * (1.0f - ovality);
    const float rx = (b / 4.0f - 30.0f) * radius, ry = (h / 4.0f - 30.0f) * radius;
    // With the factor of root 2 the outer ellipse passes through the frame's corners, so the ring
    // covers its whole edge.
    const float ox = w / 2.0f * std::sqrt(2.0f), oy = h / 2.0f * std::sqrt(2.0f);
    auto point = [&](int i, float ax, float ay) {
        // Runs from -pi at i = 0 to pi at i = 64, which keeps it within the range of the fast sine
        // and closes the ring.
        const float angle = 2.0f * Math::PI * static_cast<float>(i) / EYE_SEGMENTS - Math::PI;
        return Vector2(w / 2.0f + SensingFastCos(angle) * ax, h / 2.0f + SensingFastSin(angle) * ay);
    };
    ::Render2d& render2d = ::Render2d::Instance();
    render2d.Begin(true);
    RenderStatesBuffer states;
    // The outer ellipse goes past the frame: its u runs from about -0.21 to 1.21, so coordinates
    // outside 0 to 1 must wrap.
    states.Set(R::SAMPLER_ADDRESSU, static_cast<int>(R::ADDRESS_WRAP), 0);
    states.Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_WRAP), 0);
    const Color colors[4] = {inner, outer, outer, inner};
    for (int i = 0; i < EYE_SEGMENTS; ++i)
    {
        // inner(i), outer(i), outer(i + 1), inner(i + 1): the strip of four.
        const Vector2 corners[4] = {point(i, rx, ry), point(i, ox, oy), point(i + 1, ox, oy), point(i + 1, rx, ry)};
        Vector2 uvs[4];
        // Position divided by frame size, so the texture spans the frame once and does not turn
        // with the segments.
        for (int k = 0; k < 4; ++k)
            uvs[k] = Vector2(corners[k].x / w, corners[k].y / h);
        render2d.RenderQuad(corners, damageTexture, colors, uvs, true, nullptr);
    }
    states.Reset();
    render2d.End();
}
