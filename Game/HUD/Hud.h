#pragma once
// The in-game display. Least form until the HUD is built: it counts the items
// it was asked to create.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

#include <vector>

class Hud : public Singleton<Hud>
{
public:
    void Init() { CallTrace::Record("Hud::Init"); }
    void Exit() { CallTrace::Record("Hud::Exit"); }
    void OnLevelInit() { CallTrace::Record("Hud::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("Hud::OnLevelExit"); }
    void Update(float) { CallTrace::Record("Hud::Update"); }
    void Render() { CallTrace::Record("Hud::Render"); }
    enum HudItemType
    {
        HUD_HEALTH_AND_CHARGE = 0,
        HUD_SAVE_MESSAGE = 1,
    };

    void CreateItem(const HudItemType& type, const char*)
    {
        CallTrace::Record("Hud::CreateItem");
        createdItems.push_back(type);
    }

    bool areCinematicBarsVisible = false;
    std::vector<HudItemType> createdItems;
};
