#pragma once
// A wobbling band of energy between two points, with particles flowing
// along it: the visible link while an enemy holds the player with its
// energy grabber. Its shape is a four-node smooth spline whose inner nodes
// sway, damped by tension and stretch; it is drawn as camera-facing ribbons
// around the spline (the vertices go out in wii/EnergyTransferWii.cpp).

#include "Library/Base/Object.h"
#include "Library/Math/NonuniformSpline.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"
#include "Library/Util/String.h"

#include <array>
#include <vector>

class FastParticleSystem;
struct FastParticle;
class Texture;

class EnergyTransfer : public Object
{
public:
    static constexpr int PARTICLE_SLOTS = 2000;

    EnergyTransfer();
    ~EnergyTransfer() override;
    EnergyTransfer(const EnergyTransfer&) = delete;
    EnergyTransfer& operator=(const EnergyTransfer&) = delete;

    const char* GetClassName() const override { return "EnergyTransfer"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // Both ends, the nodes (no time step) and the full intensity at once.
    void StartRipping(const Vector3& from, const Vector3& to);
    void SetPositions(const Vector3& from, const Vector3& to);
    void Pull(float time) { stretchTimer.FadeTo(1.0f, time); }
    void Relax(float time) { stretchTimer.FadeTo(0.0f, time); }
    void SetTension(float value, float time) { tension.FadeTo(value, time); }
    // Fades out over 0.3 s; the particles leave their slots.
    void StopRipping();
    void Update(float dt);
    void Render();

    // Tests and callers: what the band holds.
    const SmoothNonuniformSpline& GetSpline() const { return spline; }
    FastParticleSystem* GetParticleSystem() const { return particleSystem; }
    float GetIntensity() const { return energyFader.GetValue(); }
    bool IsDrawn() const;
    int CountParticlesInSlots() const;
    // The ribbons' vertices (position, u, v), six per quad, as Render sends them.
    struct RibbonVertex
    {
        Vector3 position;
        float u, v;
    };
    void BuildRibbons(const Vector3& cameraAxis1, const Vector3& cameraAxis2, std::vector<RibbonVertex>& out) const;

    Vector3 fromPosition = Vector3::ZERO;
    Vector3 toPosition = Vector3::ZERO;
    float fadeInTime = 1.5f;
    float particleSpawnTime = 0.01f;
    int sides = 2;
    int segments = 25;
    float radius = 0.02f;
    float textureRepeat = 1.0f;
    Color color = Color::WHITE;
    bool doDamage = false;
    Color doDamageColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    String textureName;

private:
    void ComputeNodes(float dt);
    void ClearSlots();
    // The pipe side of Render (console code).
    static void SubmitTriangles(const std::vector<RibbonVertex>& vertices);

    SmoothNonuniformSpline spline;
    FastParticleSystem* particleSystem;
    std::array<FastParticle*, PARTICLE_SLOTS> particles{};
    Fader energyFader{0.0f};
    float particleSpawnTimer = 0.0f;
    float timer = 0.0f;
    Fader stretchTimer{0.0f};
    Fader tension{0.0f};
    Texture* texture = nullptr;
};
