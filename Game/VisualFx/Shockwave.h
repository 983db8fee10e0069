#pragma once
// One expanding ring in the element's local x-z plane: a textured band whose
// inner and outer edges pulse per segment, starting at a radius and speed and
// slowing at a constant rate until it stops and switches itself off. Its tint
// follows a four-key gradient over the speed it has left; it can spray
// particles from its own system along the rim at a rate on a second curve.
// Bosses own, place and fire them; levels can place one too.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <vector>

class FastParticleSystem;
class Texture;

class Shockwave : public GameElement
{
public:
    static constexpr int NUM_KEYS = 4;
    // Ours: the segment count is outside input, and one strip holds 2 (n + 1) vertices.
    static constexpr int MAX_SEGMENTS = 4096;

    struct Segment
    {
        float angle = 0.0f;
        float offsetTimeInner = 0.0f;
        float offsetTimeOuter = 0.0f;
    };

    struct Parameters
    {
        int numSegments = 10;
        float minSegmentWidth = 1.0f;
        float maxSegmentWidth = 2.0f;
        float textureScaleU = 5.0f;
        float textureScaleV = 1.0f;
        bool mirrorTextureU = false;
        bool mirrorTextureV = false;
        float startRadius = 1.0f;
        float gradientVelocities[NUM_KEYS] = {1.0f, 0.66f, 0.33f, 0.0f};
        Color gradient[NUM_KEYS] = {Color(1.0f, 1.0f, 1.0f, 0.0f), Color(1.0f, 1.0f, 1.0f, 1.0f),
                                    Color(1.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 0.0f)};
        float radialSpeed = 1.0f;
        float radialAcceleration = 1.0f;
        float angularSpeed = 0.0f;
        bool renderAdditive = true;
        bool zTest = true;
        bool zWrite = false;
        bool spanParticles = false;
        FastParticleSystem* particleSystem = nullptr; // owned by the wave
        float minRadiusParticles = 0.0f;
        float maxRadiusParticles = -1.0f;
        float particleEmitRate = 50.0f;
        float emitFactors[NUM_KEYS] = {1.0f, 1.0f, 1.0f, 0.0f};
    };

    Shockwave();
    ~Shockwave() override;

    const char* GetClassName() const override { return "Shockwave"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SetRotation(const Quaternion& rotation) override;
    void Render() override;
    void Update(float seconds) override;

    void Start();
    void Generate();
    void CalcSegmentsPositions(unsigned index, Vector3& inner, Vector3& outer) const;
    Color CalcCurrentColor() const;
    float CalcCurrentEmitFactor() const;
    void RenderWave();
    void EmitParticles(float count);
    // False when the pool gave no particle.
    bool EmitParticle();
    // The strip the last RenderWave drew: 2 (n + 1) vertices, or none.
    unsigned GetStripVertexCount() const { return stripVertices; }

    Parameters parameters;
    String textureName;
    Texture* segmentTexture = nullptr;
    bool wasActive = false;
    float currentRadius = 0.0f;
    float currentRadialSpeed = 0.0f;
    Vector3 gravity = Vector3::ZERO;
    Vector3 originalGravity = Vector3::ZERO;
    std::vector<Segment> segments;

private:
    // The gradient interval holding the speed left and the place in it; false outside every interval.
    bool FindKey(int& key, float& t) const;
    void ReleaseTexture();

    unsigned stripVertices = 0;
};
