/*
 * Draws a swaying band of energy between two points and sends particles along it. The end points
 * and a running clock shape a four-node spline, which both the particles and the ribbons read.
 * Update ages the faders, pulls the held particles back onto the spline, emits new ones and then
 * reshapes the spline for the next pass. Render builds camera-facing ribbons from it. The slots
 * only borrow particles from the particle system's pool, so they are emptied whenever that pool
 * may change or the band stops.
 */
#include "Game/Player/EnergyTransfer.h"

#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float BAND_STOP_TIME = 0.3f;
// Ends no farther apart than this count as one point, which keeps the division by length sound.
constexpr float BAND_EPSILON = 1.1920929e-7f;
// A file may ask for any count; beyond these the band looks no different
// and would only cost memory and time.
constexpr int BAND_MAX_SEGMENTS = 1024;
constexpr int BAND_MAX_SIDES = 32;

} // namespace

// ComputeNodes overwrites nodes 0 to 3 by index, so all four must exist beforehand.
EnergyTransfer::EnergyTransfer() : particleSystem(new FastParticleSystem())
{
    for (int i = 0; i < 4; ++i)
        spline.AddNode(Vector3::ZERO);
}

EnergyTransfer::~EnergyTransfer()
{
    ClearSlots();
    delete particleSystem;
    if (texture != nullptr)
        texture->RemoveReference();
}

void EnergyTransfer::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnergyTransfer", name);
    serializer->Hint("Particles", "popup");
    // The particle system may build a new pool: no slot may point into the old one.
    if (serializer->IsReading())
        ClearSlots();
    serializer->Update("Particles", particleSystem);
    serializer->Update("Fade In Time", &fadeInTime);
    serializer->Update("Particle Spawn Time", &particleSpawnTime);
    serializer->Section("Band", "Unknown");
    serializer->Hint("Texture", "filename");
    serializer->Update("Texture", textureName);
    serializer->Update("Texture Repeat", &textureRepeat);
    serializer->Update("Radius", &radius);
    serializer->Update("Sides", &sides);
    serializer->Update("Segments", &segments);
    serializer->Update("Color", &color);
    serializer->Update("Damage color", &doDamageColor);
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // The old reference is given up before the pointer is replaced. Clearing the pointer as well
    // means an empty name leaves no texture to release a second time.
    if (texture != nullptr)
        texture->RemoveReference();
    texture = nullptr;
    if (!textureName.IsEmpty())
        texture = TextureManager::Instance().Load(textureName.c_str(), 1, false, true, false, REQUEST_PRIORITY_HIGH,
                                                  HEAPHINT_MEM2, -1, 7);
}

void EnergyTransfer::StartRipping(const Vector3& from, const Vector3& to)
{
    SetPositions(from, to);
    energyFader.SetFade(1.0f);
}

void EnergyTransfer::SetPositions(const Vector3& from, const Vector3& to)
{
    fromPosition = from;
    toPosition = to;
    // A zero step reshapes the band for the new ends without advancing the sway clock.
    ComputeNodes(0.0f);
}

void EnergyTransfer::StopRipping()
{
    energyFader.FadeTo(0.0f, BAND_STOP_TIME);
    // The particles are let go, not ended: their timers stay as they are, but the spline no longer
    // pulls on them.
    ClearSlots();
}

void EnergyTransfer::ClearSlots()
{
    particles.fill(nullptr);
}

int EnergyTransfer::CountParticlesInSlots() const
{
    return static_cast<int>(std::count_if(particles.begin(), particles.end(), [](FastParticle* p) { return p != nullptr; }));
}

void EnergyTransfer::ComputeNodes(float dt)
{
    timer += dt;
    const float T = timer;
    // Either value at 1 makes the product 0, which leaves the inner nodes on the straight line at
    // one and two thirds.
    const float v = 1.0f - stretchTimer.GetValue();
    const float u = 1.0f - tension.GetValue();
    const float sway = u * v;
    Vector3 dir = toPosition - fromPosition;
    const float length = dir.Length();
    const Vector3 third = fromPosition + (toPosition - fromPosition) * (1.0f / 3.0f);
    const Vector3 twoThirds = fromPosition + (toPosition - fromPosition) * (2.0f / 3.0f);
    Vector3 node1 = third;
    Vector3 node2 = twoThirds;
    // Ends at one point give no direction to sway along: the band stays a point.
    if (length > BAND_EPSILON && std::isfinite(length))
    {
        dir = dir * (1.0f / length);
        // Horizontal and at right angles to dir, since x * z - z * x is 0. For a vertical band it
        // shrinks to zero, so the sideways sway vanishes.
        const Vector3 perp(dir.z, 0.0f, -dir.x);
        const Vector3 up(0.0f, 1.0f, 0.0f);
        // The two nodes use different frequencies so that they don't swing in step. The sway up or
        // sideways stays within 0.7 * sway, along the band within 0.2 * sway.
        node1 += up * (0.7f * sway * std::sin(4.0f * T) * std::sin(3.0f * T)) +
                 dir * (0.2f * sway * std::sin(1.2f * T) * std::sin(1.5f * T)) +
                 perp * (0.7f * sway * std::sin(2.5f * T) * std::sin(2.2f * T));
        node2 += up * (0.7f * sway * std::sin(3.8f * T) * std::sin(2.4f * T + 0.3f)) +
                 dir * (0.2f * sway * std::sin(1.8f * T) * std::sin(1.2f * T)) +
                 perp * (0.7f * sway * std::sin(2.1f * T) * std::sin(2.0f * T));
    }
    // The outer nodes stay pinned to the given ends. Distances and spline are rebuilt after all
    // four nodes are set, because both depend on them.
    spline.SetNode(0, fromPosition);
    spline.SetNode(1, node1);
    spline.SetNode(2, node2);
    spline.SetNode(3, toPosition);
    spline.RecomputeDistances();
    spline.BuildSpline();
}

void EnergyTransfer::Update(float dt)
{
    energyFader.Update(dt);
    particleSystem->Update(dt);
    stretchTimer.Update(dt);
    tension.Update(dt);
    // At zero the faders and particles have still advanced, but nothing is emitted and the band
    // keeps its last shape.
    if (energyFader.GetValue() == 0.0f)
        return;

    particleSpawnTimer += dt;
    for (FastParticle*& p : particles)
    {
        if (p == nullptr)
            continue;
        // The slot is released while the particle has 0.1 or less left, so the pointer is not kept
        // to the end of its life. The negated test also drops a NaN timer.
        if (!(p->timer > 0.1f))
        {
            p = nullptr;
            continue;
        }
        const Vector3 at(p->positionX, p->positionY, p->positionZ);
        const float t = spline.GetClosestPointOnSpline(at);
        // The shortened timer falls under the 0.1 limit above, so the next Update also frees the
        // slot.
        if (t > 0.9f)
            p->timer = 0.05f; // dies at the end
        // The velocity carries a particle straight on; this snap keeps it on the curve while the
        // band bends.
        const Vector3 onSpline = spline.GetPosition(t);
        p->positionX = onSpline.x;
        p->positionY = onSpline.y;
        p->positionZ = onSpline.z;
    }

    // Without a positive pacing the loop below would never end: nothing is emitted.
    const bool paced = particleSpawnTime > 0.0f;
    if (!paced)
        particleSpawnTimer = 0.0f;
    const float intensity = energyFader.GetValue();
    // The search resumes where it last stopped, since the slots before it are already known to be
    // taken.
    auto slot = particles.begin();
    while (paced && particleSpawnTimer > particleSpawnTime)
    {
        particleSpawnTimer -= particleSpawnTime;
        slot = std::find(slot, particles.end(), nullptr);
        FastParticle* p = slot != particles.end() ? particleSystem->EmitParticles(1, nullptr) : nullptr;
        // Keeping just the remainder avoids a burst once slots free up: with a spawn time of 0.1,
        // a timer of 0.35 ends at 0.05.
        if (p == nullptr)
        {
            // No slot or no particle left: the remaining steps emit nothing either.
            particleSpawnTimer = std::fmod(particleSpawnTimer, particleSpawnTime);
            break;
        }
        Vector3 tangent;
        // Starts lie nearer the source while the band is faint: a draw of 0.5 at intensity 0.4
        // starts at t = 0.1.
        const Vector3 start = spline.GetPosition(Random::Unit() * 0.5f * intensity, &tangent);
        p->positionX = start.x;
        p->positionY = start.y;
        p->positionZ = start.z;
        p->velocityX = 4.0f * tangent.x;
        p->velocityY = 4.0f * tangent.y;
        p->velocityZ = 4.0f * tangent.z;
        particleSystem->UpdateParticle(p, dt);
        *slot = p;
    }
    // Comes last, so the particles above followed the spline of the previous step.
    ComputeNodes(dt);
}

bool EnergyTransfer::IsDrawn() const
{
    // Any fade in progress counts as visible, even below one half; at rest the value must reach
    // 0.5.
    return energyFader.IsFading() || energyFader.GetValue() >= 0.5f;
}

// Makes flat strips through the spline, fanned around it in the plane of the two axes. Six
// vertices are written per segment and ribbon, so 4 sides and 10 segments give 4 * 9 * 6 = 216.
// Bad counts leave the output empty.
void EnergyTransfer::BuildRibbons(const Vector3& axis1, const Vector3& axis2, std::vector<RibbonVertex>& out) const
{
    out.clear();
    // Fewer than two points make no quad (and k / (segments - 1) no sense).
    if (segments < 2 || sides < 1)
        return;
    const int ribbons = std::min(sides, BAND_MAX_SIDES);
    const int last = std::min(segments, BAND_MAX_SEGMENTS) - 1;
    out.reserve(static_cast<size_t>(ribbons) * static_cast<size_t>(last) * 6u);
    for (int s = 0; s < ribbons; ++s)
    {
        // Half a turn is enough because each strip extends to both sides of the centre: two sides
        // give 0 and 90 degrees.
        const float a = Math::PI * static_cast<float>(s) / static_cast<float>(ribbons);
        const Vector3 offset = (axis1 * std::sin(a) + axis2 * std::cos(a)) * radius;
        RibbonVertex previousPlus{}, previousMinus{};
        for (int k = 0; k <= last; ++k)
        {
            const float t = static_cast<float>(k) / static_cast<float>(last);
            // Flares to four times the radius at the source and closes to a point at the far end.
            const float width = k == 0 ? 4.0f : (k == last ? 0.0f : 1.0f);
            const Vector3 centre = spline.GetPosition(t);
            const float u = textureRepeat * t;
            const RibbonVertex plus{centre + offset * width, u, 0.0f};
            const RibbonVertex minus{centre - offset * width, u, 1.0f};
            if (k > 0)
            {
                // Two triangles share the edge from previousMinus to plus and wind in opposite
                // directions, so drawing them needs culling off.
                out.insert(out.end(), {previousPlus, previousMinus, plus, previousMinus, plus, minus});
            }
            previousPlus = plus;
            previousMinus = minus;
        }
    }
}

void EnergyTransfer::Render()
{
    if (!IsDrawn())
        return;
    using R = RenderStates;
    GraphicsManager& graphics = GraphicsManager::Instance();
    RenderStatesBuffer buffer;
    buffer.Set(R::TEXTURE, texture, 0);
    buffer.Set(R::ZTEST, 1);
    // The band is hidden by nearer geometry but writes no depth, so its overlapping strips do not
    // cut each other out.
    buffer.Set(R::ZWRITE, 0);
    buffer.Set(R::CULLING, 0);
    buffer.Set(R::ALPHA_BLENDING, 1);
    buffer.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
    buffer.Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_ONE));
    buffer.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    buffer.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
    buffer.Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    buffer.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    buffer.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
    buffer.Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    buffer.Set(R::COMBINER_CONSTANT, doDamage ? doDamageColor : color, 0);
    buffer.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    buffer.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    // Spline points are already in world space, so no further world transform may apply.
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);

    Matrix4 inverseView;
    // The camera's right and up axes turn the strips toward the viewer; a view that cannot be
    // inverted falls back to the world axes.
    if (!graphics.GetMatrix(MATRIXSTACK_VIEW).TryInverse(inverseView))
        inverseView = Matrix4::IDENTITY;
    std::vector<RibbonVertex> vertices;
    BuildRibbons(inverseView.GetRight(), inverseView.GetUp(), vertices);
    if (!vertices.empty())
    {
        graphics.ApplyMatrices();
        graphics.FlushRenderStates();
        SubmitTriangles(vertices);
    }
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    buffer.Reset();
    // The early return above skips this too, so particles show only while the band counts as
    // drawn.
    particleSystem->Render(nullptr);
}
