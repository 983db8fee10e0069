#pragma once
// Projective shadows: the elements that cast a shadow (each with the
// resolution of its shadow map) and the elements that receive shadows.
// Only the registration that game elements use is here so far.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

#include <vector>

class GameElement;

class ShadowManager : public Singleton<ShadowManager>
{
public:
    static constexpr unsigned MIN_RESOLUTION = 8;
    static constexpr unsigned MAX_RESOLUTION = 256;

    struct Caster
    {
        GameElement* element;
        unsigned resolution;
    };

    void OnLevelInit() { CallTrace::Record("ShadowManager::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("ShadowManager::OnLevelExit"); }
    // Before the 3D pass; the shadow maps come with the rendering core.
    void UpdateShadowMaps() { CallTrace::Record("ShadowManager::UpdateShadowMaps"); }
    // After the transparent pass.
    void RenderShadow() { CallTrace::Record("ShadowManager::RenderShadow"); }

    // Resolution clamped to 8..256; an element already registered is ignored.
    void AddCaster(GameElement* element, unsigned resolution);
    // Elements that are not registered are ignored.
    void RemoveCaster(GameElement* element);
    // Once per element.
    void AddReceiver(GameElement* element);
    void RemoveReceiver(GameElement* element);

    // The caster record of the element, null when it casts no shadow.
    const Caster* FindCaster(const GameElement* element) const;
    bool IsReceiver(const GameElement* element) const;

    // The level's default shadow, set from its settings.
    Vector3 defaultLightDirection = Vector3(0.0f, -1.0f, 0.0f);
    Color defaultShadowColor = Color::BLACK;
    unsigned defaultFilterSamples = 3;
    float defaultBlurFactor = 1.0f;

private:
    std::vector<Caster> casters;
    std::vector<GameElement*> receivers;
};
