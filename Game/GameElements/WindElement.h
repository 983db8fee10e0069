#pragma once
// A gust of wind shown at its placement with one of the four wind-blow
// particle effects. "Always enable Wind" draws the shared on-demand copy of
// the effect there every frame; otherwise the element owns private clones
// of the effect's particle systems, emitting from its box and turned with
// it, which run and draw only while its wind effects are enabled.

#include "Library/GameElements/GameElement.h"

#include <vector>

class GeParticleSystem;

class WindElement : public GameElement
{
public:
    enum EffectType
    {
        WIND_BIG = 0,
        WIND_V1 = 1,
        WIND_V2 = 2,
        WIND_V3 = 3,
        NO_EFFECT = 4,
        EFFECT_TYPE_COUNT = 5,
    };

    WindElement() = default;
    ~WindElement() override;

    const char* GetClassName() const override { return "WindElement"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // The emitter box: its x component is the box's width.
    Vector3 GetScale() const override { return windEmitterSize; }
    void SetScale(const Vector3& scale) override { windEmitterSize = scale; }
    void Render() override;
    void Update(float deltaTime) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;

    void Init();
    void CreateParticleFx();
    void DestroyParticleFx(EffectType type);
    void EnableWindEffects(bool enabled);

    const std::vector<GeParticleSystem*>& GetClones() const { return windParticleSystems; }

    EffectType effectType = NO_EFFECT;
    bool areWindblowEffectsEnabled = false;
    bool isWindAlwaysOn = false;
    Vector3 windEmitterSize = Vector3::ZERO;

private:
    std::vector<GeParticleSystem*> windParticleSystems;
};
