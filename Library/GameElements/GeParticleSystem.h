#pragma once
// The game element that places a particle system in the world: its own
// system read from its keys, or a clone of a named preset; it follows the
// element's position (and, on request, its rotation), switches continuous
// emission with the Active status, keeps clones that mirror its settings and
// draws in the transparent pass, with the enemies or after desaturation.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/AABB.h"
#include "Library/Util/String.h"

#include <vector>

class FastParticleSystem;

class GeParticleSystem : public GameElement
{
public:
    enum RenderMode
    {
        RENDER_NORMAL = 0,
        RENDER_AFTER_DESATURATION = 1,
        RENDER_AFTER_ENEMIES = 2,
        RENDER_COUNT = 3,
    };
    // Cleared on a shared effect's systems: they are drawn and updated
    // wherever they are, never culled by the frustum.
    static constexpr unsigned FRUSTUM_TESTS = STATUS_RENDER_FRUSTUM_TEST | STATUS_UPDATE_FRUSTUM_TEST;

    GeParticleSystem();
    // Takes the system over.
    explicit GeParticleSystem(FastParticleSystem* system);
    // The clones stay alive.
    ~GeParticleSystem() override;

    const char* GetClassName() const override { return "GeParticleSystem"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SetPosition(const Vector3& p) override;
    void SetRotation(const Quaternion& rotation) override;
    void Render() override;
    // Tells the run account that the system was drawn this frame, with its
    // live particles; for systems drawn straight through their particle
    // system, as the shared effects are.
    void NoteDrawn() const;
    void Update(float dt) override;
    Fader* GetFader() override;
    virtual FastParticleSystem* GetParticleSystem() { return particleSystem; }

    // A new element around a clone of the system; the caller owns it.
    GeParticleSystem* Clone();
    void ReserveClones(unsigned n) { clones.reserve(n); }
    // Takes one clone off the list without deleting it.
    void RemoveFromList(GeParticleSystem* clone);
    void Refresh(GeParticleSystem* source);
    void UpdateClones();
    const std::vector<GeParticleSystem*>& GetClones() const { return clones; }

    // What the game lends the element; none: no sensing view, no enemy pass.
    static inline float (*senseFadeAmount)() = nullptr;
    static inline bool (*isInParticleRendering)() = nullptr;
    static inline void (*queueParticles)(GeParticleSystem* element, RenderMode mode) = nullptr;

    RenderMode renderMode = RENDER_NORMAL;
    bool rotateWithGameElement = false;
    bool isPreset = false;
    bool useSenseModeAlpha = false;
    String usedPreset;

private:
    void Construct(FastParticleSystem* system);

    FastParticleSystem* particleSystem = nullptr; // owned
    std::vector<GeParticleSystem*> clones;        // not owned
    AABB boundingBox;
};
