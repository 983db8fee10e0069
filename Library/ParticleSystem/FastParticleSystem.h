#pragma once
// The engine's particle system: a fixed pool allocated once with the free
// particles threaded on a list through their own storage, emitters for the
// start values, gravity or wind motion, a colour table over the normalised
// age, and one textured, rotated quad per live particle. A preset holds only
// settings for others to copy.

#include "Library/Base/Object.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Sphere.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/ParticleSystem/Emitter/GenericFloatEmitter.h"
#include "Library/ParticleSystem/Emitter/GenericVectorEmitter.h"
#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"
#include "Library/Util/Half.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <vector>

class RenderObject;
class Technique;
class Texture;
class VectorEmitter;

// One pool entry: twelve 32-bit words. While the slot is free, the storage
// of positionX holds the link to the next free particle (pool index + 1, 0
// for none), so a free list costs no memory.
struct FastParticle
{
    float timer;
    float positionX, positionY, positionZ;
    float velocityX, velocityY, velocityZ;
    float inverseLifeTime;
    float angle;
    float deltaAngle;
    float size;
    float deltaSize;
};
static_assert(sizeof(FastParticle) == 48, "a particle is twelve words");

// What the wind modes read of the game's wind (the engine cannot see it).
struct ParticleWind
{
    float currentWindStrength = 0.0f;
    float currentWindStrengthExp = 0.0f;
    // Ground-plane vectors: x and z.
    Vector2 direction = Vector2(1.0f, 0.0f);
    Vector2 windSpeedVector = Vector2(0.0f, 0.0f);
    Vector2 windBarrierDirection = Vector2(1.0f, 0.0f);
    bool windBarrierActive = false;
};

class FastParticleSystem : public Object
{
public:
    enum Flag : uint16_t
    {
        FLAG_PRESET = 0x0001,
        FLAG_Z_WRITE = 0x0002,
        FLAG_Z_TEST = 0x0004,
        FLAG_AUTO_GENERATE = 0x0008,
        FLAG_ROTATE_POSITION = 0x0010,
        FLAG_ROTATE_VELOCITY = 0x0020,
        FLAG_LINKED = 0x0040,
        FLAG_TRANSFORM_OVERRIDE = 0x0080,
        FLAG_ALPHA_MULTIPLIER = 0x0100,
        FLAG_WIND_SPEED = 0x0200,
        FLAG_WIND_STRENGTH_ONLY = 0x0400,
        FLAG_WIND_DIRECTION_ONLY = 0x0800,
        FLAG_WIND_EMITTER_FADE = 0x1000,
        FLAG_WIND_ALPHA = 0x2000,
        FLAG_FOG = 0x4000,
    };

    // The largest pool a file may ask for; above it the system stays empty.
    static constexpr unsigned MAX_PARTICLES = 65536;
    static constexpr unsigned MAX_COLOR_TAB_ENTRIES = 96;

    struct SecondaryParent
    {
        const RenderObject* parent = nullptr; // not owned
        Matrix4 transform = Matrix4::IDENTITY;
    };

    // What users of a preset need to rebuild its look.
    struct AdditionalPresetInfo
    {
        String textureName;
        Color colors[4];
        float fadeInTimeFactor = 0.1f;
        float fadeOutTimeFactor = 0.1f;
    };

    FastParticleSystem();
    ~FastParticleSystem() override;
    FastParticleSystem(const FastParticleSystem&) = delete;
    FastParticleSystem& operator=(const FastParticleSystem&) = delete;

    const char* GetClassName() const override { return "FastParticleSystem"; }
    void Serialize(Serializer* serializer, const char* name) override;
    virtual void Update(float dt);
    virtual void DoRender(const Matrix4& view, Technique* technique);
    void DoRenderFast(const Matrix4& view, Technique* technique);

    // colors points to four colours.
    void Create(const String& textureName, Color* colors, float fadeInTimeFactor, float fadeOutTimeFactor);
    void Destroy();
    void CreateParticles();
    void ClearParticles();
    // Up to count particles; emitter, when given, replaces the position
    // emitter. The particle made last, or null.
    FastParticle* EmitParticles(unsigned count, VectorEmitter* emitter);
    static void UpdateParticle(FastParticle* particle, float dt, const Vector3& gravity);
    void UpdateParticle(FastParticle* particle, float dt) { UpdateParticle(particle, dt, gravity); }
    // Null: the built-in texture-times-colour setup.
    void Render(Technique* technique);
    Vector3 GetPosition() const;
    void SetPosition(const Vector3& p);
    FastParticleSystem* Clone();
    void Refresh(FastParticleSystem* source);
    void Reset();
    void AddSecondaryParent(const RenderObject* object);
    void RemoveSecondaryParent(const RenderObject* object);
    bool HasSecondaryParents() const { return !secondaryParents.empty(); }
    void ReserveSecondaryParents(unsigned count) { secondaryParents.reserve(count); }
    void SetTransformationOverride(bool on, const Vector3& position, const Quaternion& rotation);
    void SetAlphaMultiplier(bool on, float factor);
    void CreateColorTable(Color* colors, float fadeIn, float fadeOut);
    FastParticle* CreateParticleLinkedMode();

    bool HasFlag(unsigned flag) const { return (boolFlags & flag) != 0; }
    void SetFlag(unsigned flag, bool on)
    {
        boolFlags = static_cast<uint16_t>(on ? (boolFlags | flag) : (boolFlags & ~flag));
    }
    bool HasPool() const { return particles != nullptr; }
    Texture* GetTexture() const { return texture; }
    const FastParticle* GetParticles() const { return particles; }
    unsigned GetNumParticles() const { return numParticles; }
    unsigned GetActiveParticles() const { return activeParticles; }
    unsigned GetNumColorTabEntries() const { return numColorTabEntries; }
    const uint32_t* GetColorTab() const { return colorTab; }
    // Live particles counted by scanning the pool.
    unsigned CountLiveParticles() const;
    // The mean place of the live particles; the emitter's place when none lives.
    Vector3 MeanLivePosition() const;
    // The colour-table entry a live particle shows now.
    uint32_t GetParticleColor(const FastParticle& particle) const;
    const AdditionalPresetInfo* GetPresetInfo() const { return presetInfo; }
    Fader& GetFader() { return fader; }

    // File codes of the blend factors.
    static int BlendToFileCode(int blend);
    static int BlendFromFileCode(int code);
    // The packed colour word of a colour, each channel clamped to 0..255.
    static uint32_t PackColor(const Color& color);

    // The game installs its wind here; none reads as calm.
    static inline void (*readWind)(ParticleWind& wind) = nullptr;

    uint16_t boolFlags = FLAG_Z_TEST | FLAG_AUTO_GENERATE;
    FastParticleSystem* usedPreset = nullptr; // not owned
    Fader fader{1.0f};
    Vector3 position = Vector3::ZERO;
    Vector3 gravity = Vector3(0.0f, -9.81f, 0.0f);
    unsigned particleOrientation : 3;
    unsigned numParticles : 29;
    unsigned numColorTabEntries : 7;
    unsigned activeParticles : 25;
    Sphere boundingSphere{Vector3::ZERO, 0.01f};
    const RenderObject* parent = nullptr; // not owned
    FastParticle* particles = nullptr;
    FastParticle* freeList = nullptr;
    uint32_t* colorTab = nullptr;
    float emitterTime = 0.0f;
    float emitterSpeed = 100.0f;
    half positionEmitterLifeTime = half::FromFloat(0.0f);
    // Explicit bursts of other subsystems take emitterSpeed times this.
    half emitterSpeedFactor = half::FromFloat(1.0f);
    GenericVectorEmitter positionEmitter{nullptr};
    GenericVectorEmitter velocityEmitter{nullptr};
    GenericFloatEmitter angleEmitter{nullptr};
    GenericFloatEmitter deltaAngleEmitter{nullptr};
    GenericFloatEmitter sizeEmitter{nullptr};
    GenericFloatEmitter deltaSizeEmitter{nullptr};
    GenericFloatEmitter lifeTimeEmitter{nullptr};
    Texture* texture = nullptr; // one reference
    int blendSrc = RenderStates::BLEND_SOURCEALPHA;
    int blendDest = RenderStates::BLEND_INVSOURCEALPHA;
    // A preset's look; a system read from settings keeps its own here too, so
    // that writing it gives back what it was built from.
    AdditionalPresetInfo* presetInfo = nullptr;
    std::vector<SecondaryParent> secondaryParents;
    Vector3 positionOverride = Vector3::ZERO;
    Quaternion rotationOverride = Quaternion::IDENTITY;
    half alphaMultiplier = half::FromFloat(1.0f);
    half windMaxYVariance = half::FromFloat(0.0f);
    half emitterFadeBaseValue = half::FromFloat(0.0f);
    Matrix3 viewRotation = Matrix3::IDENTITY;

private:
    FastParticle* TakeParticle();
    // The rest of a new particle's values from the emitters; it counts as live.
    void Start(FastParticle* p, const Vector3& start, const Vector3& velocity, float life, bool wrapAngle);
    void Release(FastParticle* particle);
    void Simulate(float dt, const ParticleWind& wind);
    void Draw(const Matrix4& view, Technique* technique, bool full);
    void SetViewRotationFromVelocity();
    // One vertex into the pipe (the console part).
    static void WriteVertex(const Vector3& p, uint32_t color, float u, float v);
};
