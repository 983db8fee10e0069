#pragma once
// Projective shadows: the elements that cast a shadow (each with the
// resolution of its shadow map) and the elements that receive shadows.
// Only the registration that game elements use is here so far.

#include "Library/Base/Singleton.h"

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

private:
    std::vector<Caster> casters;
    std::vector<GameElement*> receivers;
};
