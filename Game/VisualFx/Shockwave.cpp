/*
 * Runs an expanding ring from activation to standstill. Update notices the switch to active, calls
 * Start, then slows and widens the ring, turns its segments and, when particles are on, feeds and
 * advances their system. Colour and emission both follow from the speed left, through FindKey.
 * Render draws from the state the last Update left behind. Serialize reads or writes the settings
 * and, after a read, rebuilds segments, texture and gravity.
 */
#include "Game/VisualFx/Shockwave.h"

#include "Game/VisualFx/TexturedVertices.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/SerializeFinite.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
FactoryRegister<GameElement, Shockwave> registerShockwave("Shockwave");

constexpr float WAVE_EPSILON = 1.19209e-07f;

} // namespace

Shockwave::Shockwave()
{
    BeginAllocGroup(ALLOCGROUP_PARTICLES);
    parameters.particleSystem = new FastParticleSystem();
    EndAllocGroup();
    SetStatus(STATUS_FLAG_100, true);
    ClearStatus(STATUS_ACTIVE, true);
}

Shockwave::~Shockwave()
{
    delete parameters.particleSystem;
    ReleaseTexture();
}

void Shockwave::ReleaseTexture()
{
    // Gives back only the wave's own reference; the null afterwards makes a second call harmless.
    if (segmentTexture != nullptr)
        segmentTexture->RemoveReference();
    segmentTexture = nullptr;
}

void Shockwave::SetRotation(const Quaternion& rotation)
{
    GameElement::SetRotation(rotation);
    // The world's gravity seen from the element's frame, which the particle system is given in
    // Update: half a turn about x makes (0, -10, 0) into (0, 10, 0).
    gravity = rotation.Inverse() * originalGravity;
}

// ---- The wave -----------------------------------------------------------------------------

void Shockwave::Start()
{
    Generate();
    currentRadius = parameters.startRadius;
    currentRadialSpeed = parameters.radialSpeed;
}

void Shockwave::Generate()
{
    segments.clear();
    const int n = std::min(parameters.numSegments, MAX_SEGMENTS);
    // Fewer than three make no ring. A negative count leaves here too, before the cast to size_t.
    if (n < 3)
        return;
    segments.resize(static_cast<size_t>(n));
    const float base = 2.0f * Math::PI * Random::Unit();
    for (int i = 0; i < n; ++i)
    {
        Segment& s = segments[static_cast<size_t>(i)];
        // Even steps round the circle from one random start: with n = 4 the angles are base, then
        // base plus 90, 180 and 270 degrees.
        s.angle = 2.0f * Math::PI * static_cast<float>(i) / static_cast<float>(n) + base;
        s.offsetTimeInner = Random::Unit();
        s.offsetTimeOuter = Random::Unit();
    }
}

void Shockwave::Update(float seconds)
{
    const float dt = seconds;
    const bool active = IsActive();
    // Only the change from off to on restarts the wave; while it stays active the radius and speed
    // carry on.
    if (active && !wasActive)
        Start();
    wasActive = active;
    if (active)
    {
        // Tested before the slowing, so the wave ends one Update after its speed reaches 0. With
        // speed 1, acceleration 1 and steps of 0.5 the speed goes to 0.5, then 0, and the third
        // Update switches it off.
        if (currentRadialSpeed <= 0.0f)
        {
            SetActive(false);
            segments.clear();
        }
        // Held at 0 so that the ring does not run back inwards; the radius then grows by the new
        // speed.
        currentRadialSpeed = std::max(0.0f, currentRadialSpeed - parameters.radialAcceleration * dt);
        currentRadius += currentRadialSpeed * dt;
        for (Segment& s : segments)
        {
            s.offsetTimeInner += dt;
            s.offsetTimeOuter += dt;
            // Back by whole pulses while above 1 (a long frame may pass several).
            if (s.offsetTimeInner > 1.0f)
                s.offsetTimeInner -= std::ceil(s.offsetTimeInner - 1.0f);
            // 1 itself stays. 2.3 loses ceil(1.3) = 2 and leaves 0.3.
            if (s.offsetTimeOuter > 1.0f)
                s.offsetTimeOuter -= std::ceil(s.offsetTimeOuter - 1.0f);
            s.angle += parameters.angularSpeed * dt;
            if (s.angle > 2.0f * Math::PI)
                s.angle = std::fmod(s.angle, 2.0f * Math::PI);
        }
    }
    if (!parameters.spanParticles)
        return;
    FastParticleSystem& system = *parameters.particleSystem;
    system.SetTransformationOverride(true, GetPosition(), GetRotation());
    system.gravity = gravity;
    // Both limits are exclusive, and a negative maximum means no upper limit.
    if (active && currentRadius > parameters.minRadiusParticles &&
        (currentRadius < parameters.maxRadiusParticles || parameters.maxRadiusParticles < 0.0f))
        EmitParticles(parameters.particleEmitRate * dt * CalcCurrentEmitFactor());
    // Runs for an inactive wave too, so particles already out can finish their lives.
    system.Update(dt);
}

bool Shockwave::FindKey(int& key, float& t) const
{
    // No speed at all: no interval holds 0 / 0.
    if (parameters.radialSpeed == 0.0f)
        return false;
    // The share of the starting speed that is left, looked up in keys that must fall from first to
    // last. With the default keys 0.83 lies between 1 and 0.66, so key is 0 and t is 0.17 / 0.34 =
    // 0.5.
    const float v = currentRadialSpeed / parameters.radialSpeed;
    const float* vel = parameters.gradientVelocities;
    for (int i = 0; i < NUM_KEYS - 1; ++i)
        if (vel[i] >= v && v >= vel[i + 1])
        {
            key = i;
            // Keys of one speed: the first of them.
            t = vel[i + 1] != vel[i] ? (v - vel[i]) / (vel[i + 1] - vel[i]) : 0.0f;
            return true;
        }
    return false;
}

Color Shockwave::CalcCurrentColor() const
{
    int i = 0;
    float t = 0.0f;
    if (!FindKey(i, t))
        return Color::WHITE;
    // With the default gradient that t of 0.5 gives an alpha of 0.5, so the wave fades in from
    // nothing.
    return parameters.gradient[i] * (1.0f - t) + parameters.gradient[i + 1] * t;
}

float Shockwave::CalcCurrentEmitFactor() const
{
    int i = 0;
    float t = 0.0f;
    if (!FindKey(i, t))
        return 0.0f;
    const float* f = parameters.emitFactors;
    return f[i] + (f[i + 1] - f[i]) * std::min(t, 1.0f);
}

void Shockwave::EmitParticles(float count)
{
    // Written as a negation so that NaN is refused as well.
    if (!(count > WAVE_EPSILON))
        return;
    const float whole = std::floor(count);
    // A huge count ends with the pool.
    for (float i = 0.0f; i < whole; i += 1.0f)
        if (!EmitParticle())
            return;
    // The fraction becomes a chance, which keeps the average rate: 2.3 gives two particles and a
    // third in about 30 of 100 calls.
    const float f = count - whole;
    if (f > WAVE_EPSILON && Random::Unit() <= f)
        EmitParticle();
}

bool Shockwave::EmitParticle()
{
    FastParticle* p = parameters.particleSystem->EmitParticles(1, nullptr);
    if (p == nullptr)
        return false;
    const float a = 2.0f * Math::PI * Random::Unit();
    const float rho = currentRadius + 0.5f * parameters.minSegmentWidth;
    // Added to the position the system gave the particle, so an offset from there is kept round
    // the rim.
    p->positionX += rho * std::cos(a);
    p->positionZ += rho * std::sin(a);
    return true;
}

void Shockwave::CalcSegmentsPositions(unsigned index, Vector3& inner, Vector3& outer) const
{
    if (index >= segments.size())
    {
        inner = outer = Vector3::ZERO;
        return;
    }
    const Segment& s = segments[index];
    const float r = currentRadius;
    // With the default widths of 1 and 2, a is 0.5 and h is 1.25: at radius 5 the inner edge
    // swings between 3.75 and 4.25, the outer between 6.25 and 6.75.
    const float a = 0.5f * (parameters.maxSegmentWidth - parameters.minSegmentWidth);
    const float h = 0.5f * (parameters.maxSegmentWidth + a);
    // The sine is 0 at both ends of a pulse, so the wrap from 1 to 0 makes no jump. An inner edge
    // that would pass the centre stops there: at radius 1 with the default widths, -0.25 becomes
    // 0.
    const float ri = std::max(0.0f, r - h + a * std::sin(Math::PI * s.offsetTimeInner));
    const float ro = std::max(0.0f, r + h + a * std::sin(Math::PI * s.offsetTimeOuter));
    const float c = std::cos(s.angle);
    const float sn = std::sin(s.angle);
    inner = Vector3(c * ri, 0.0f, sn * ri);
    outer = Vector3(c * ro, 0.0f, sn * ro);
}

// ---- Drawing ------------------------------------------------------------------------------

void Shockwave::Render()
{
    RenderWave();
    if (parameters.spanParticles)
        parameters.particleSystem->Render(nullptr);
}

void Shockwave::RenderWave()
{
    stripVertices = 0;
    // Tests wasActive and not IsActive, because a wave switched on since the last Update has not
    // been started yet and holds old values.
    if (!wasActive || segments.size() < 3)
        return;
    using R = RenderStates;
    RenderStatesBuffer buffer;
    buffer.Set(R::ZWRITE, parameters.zWrite ? 1 : 0);
    buffer.Set(R::ZTEST, parameters.zTest ? 1 : 0);
    buffer.Set(R::CULLING, 0);
    SetConstantTimesTextureStates(buffer, parameters.renderAdditive, CalcCurrentColor());
    buffer.Set(R::SAMPLER_ADDRESSU, static_cast<int>(parameters.mirrorTextureU ? R::ADDRESS_MIRROR : R::ADDRESS_WRAP), 0);
    buffer.Set(R::SAMPLER_ADDRESSV, static_cast<int>(parameters.mirrorTextureV ? R::ADDRESS_MIRROR : R::ADDRESS_WRAP), 0);
    buffer.Set(R::TEXTURE, segmentTexture, 0);

    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    graphics.SetMatrix(GetMatrix(), MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    graphics.FlushRenderStates();

    const size_t n = segments.size();
    std::vector<TexturedVertex> strip;
    strip.reserve(2 * (n + 1));
    // One step more than there are segments: the last pair repeats segment 0 with u at the full
    // textureScaleU, which closes the ring. With 10 segments and a scale of 5, u grows by 0.5 a
    // step. MAX_SEGMENTS gives 8194 vertices, below the 65536 that SubmitTexturedVertices asks
    // for.
    for (size_t k = 0; k <= n; ++k)
    {
        Vector3 inner, outer;
        CalcSegmentsPositions(static_cast<unsigned>(k == n ? 0 : k), inner, outer);
        const float u = static_cast<float>(k) * parameters.textureScaleU / static_cast<float>(n);
        strip.push_back({inner, u, parameters.textureScaleV});
        strip.push_back({outer, u, 0.0f});
    }
    SubmitTexturedVertices(PRIMITIVETYPE_TRIANGLESTRIP, strip);
    stripVertices = static_cast<unsigned>(strip.size());

    graphics.PopMatrix(MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    buffer.Reset();
}

// ---- Settings -----------------------------------------------------------------------------

void Shockwave::Serialize(Serializer* serializer, const char* name)
{
    Parameters& p = parameters;
    serializer->Section("Shockwave", name);
    serializer->Update("Num Segments", &p.numSegments);
    SerializeFinite(serializer, "Min Segment Width", p.minSegmentWidth);
    SerializeFinite(serializer, "Max Segment Width", p.maxSegmentWidth);
    SerializeFinite(serializer, "TextureScale U", p.textureScaleU);
    SerializeFinite(serializer, "TextureScale V", p.textureScaleV);
    serializer->Update("Mirror Texture U", &p.mirrorTextureU);
    serializer->Update("Mirror Texture V", &p.mirrorTextureV);
    SerializeFinite(serializer, "Start Radius", p.startRadius);
    serializer->Section("Colors", "Unknown");
    for (int i = 0; i < NUM_KEYS; ++i)
    {
        const String velocity = String::Create("Velocity for Color %d", i);
        const String color = String::Create("Color %d", i);
        SerializeFinite(serializer, velocity.c_str(), p.gradientVelocities[i]);
        serializer->Update(color.c_str(), &p.gradient[i]);
    }
    serializer->SectionEnd();
    serializer->Update("Render Additive", &p.renderAdditive);
    serializer->Update("Z Test", &p.zTest);
    serializer->Update("Z Write", &p.zWrite);
    SerializeFinite(serializer, "Radial Speed", p.radialSpeed);
    SerializeFinite(serializer, "Radial Acceleration", p.radialAcceleration);
    SerializeFinite(serializer, "Angular Speed", p.angularSpeed);
    serializer->Hint("Texture", "filename");
    serializer->Update("Texture", textureName);
    serializer->Update("Span Particles", &p.spanParticles);
    SerializeFinite(serializer, "Min Radius for Particles", p.minRadiusParticles);
    SerializeFinite(serializer, "Max Radius for Particles", p.maxRadiusParticles);
    SerializeFinite(serializer, "Particle Emit Rate", p.particleEmitRate);
    for (int i = 0; i < NUM_KEYS; ++i)
    {
        const String key = String::Create("Emit Factor %d", i);
        SerializeFinite(serializer, key.c_str(), p.emitFactors[i]);
    }
    // The particles keep their gravity in the world's frame.
    p.particleSystem->gravity = originalGravity;
    serializer->Hint("Particles", "popup");
    serializer->Update("Particles", p.particleSystem);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Hint("Position", "hide");
    serializer->Update("Position", &position);
    serializer->Hint("Rotation", "hide");
    serializer->Update("Rotation", &rotation);
    serializer->SectionEnd();
    if (!serializer->IsReading())
    {
        // After writing, the particles get back the gravity of the element's frame.
        p.particleSystem->gravity = gravity;
        return;
    }
    if (p.numSegments > MAX_SEGMENTS)
    {
        Warning("Shockwave \"%s\": %d segments pass the limit of %d\n", GetName() != nullptr ? GetName() : "",
                p.numSegments, MAX_SEGMENTS);
        p.numSegments = MAX_SEGMENTS;
    }
    // A position or rotation holding NaN or infinity is dropped and the present one stays.
    if (std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z))
        SetPosition(position);
    if (std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
        std::isfinite(rotation.w))
        GameElement::SetRotation(rotation);
    // The old reference goes before a new texture is loaded; an empty name leaves the wave with
    // none.
    ReleaseTexture();
    Generate();
    originalGravity = p.particleSystem->gravity;
    // The wave decides itself when to emit, through EmitParticle.
    p.particleSystem->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    if (!textureName.IsEmpty())
        segmentTexture = TextureManager::Instance().Load(textureName.c_str(), 1, false, true, true,
                                                         REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    SetRotation(GetRotation());
}
