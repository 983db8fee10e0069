#include "Library/Graphics/Lighting/ShadowManager.h"

#include <algorithm>

void ShadowManager::AddCaster(GameElement* element, unsigned resolution)
{
    if (element == nullptr || FindCaster(element) != nullptr)
        return;
    casters.push_back({element, std::clamp(resolution, MIN_RESOLUTION, MAX_RESOLUTION)});
}

void ShadowManager::RemoveCaster(GameElement* element)
{
    auto it = std::find_if(casters.begin(), casters.end(),
                           [element](const Caster& c) { return c.element == element; });
    if (it != casters.end())
        casters.erase(it);
}

void ShadowManager::AddReceiver(GameElement* element)
{
    if (element == nullptr || IsReceiver(element))
        return;
    receivers.push_back(element);
}

void ShadowManager::RemoveReceiver(GameElement* element)
{
    auto it = std::find(receivers.begin(), receivers.end(), element);
    if (it != receivers.end())
        receivers.erase(it);
}

const ShadowManager::Caster* ShadowManager::FindCaster(const GameElement* element) const
{
    for (const Caster& caster : casters)
        if (caster.element == element)
            return &caster;
    return nullptr;
}

bool ShadowManager::IsReceiver(const GameElement* element) const
{
    return std::find(receivers.begin(), receivers.end(), element) != receivers.end();
}
