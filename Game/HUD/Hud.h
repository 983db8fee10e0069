#pragma once
// The in-game display. Least form until the HUD is built: it counts the items
// it was asked to create, and keeps the named ones the player uses.

#include "Game/HUD/HudItems.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Util/TimeInfo.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Hud : public Singleton<Hud>
{
public:
    void Init() { CallTrace::Record("Hud::Init"); }
    void Exit() { CallTrace::Record("Hud::Exit"); }
    void OnLevelInit() { CallTrace::Record("Hud::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("Hud::OnLevelExit"); }
    void Update(float) { CallTrace::Record("Hud::Update"); }
    void Render()
    {
        CallTrace::Record("Hud::Render");
        RenderContextActionLine();
    }
    enum HudItemType
    {
        HUD_HEALTH_AND_CHARGE = 0,
        HUD_SAVE_MESSAGE = 1,
        HUD_CROSSHAIR = 2,
        HUD_COLLECTED_SYMBOLS = 3,
        HUD_PLAYER_STATUS = 4,
        HUD_OXYGEN_BOTTLE = 5,
        HUD_RECORDER = 6,
    };

    void CreateItem(const HudItemType& type, const char* name)
    {
        CallTrace::Record("Hud::CreateItem");
        createdItems.push_back(type);
        std::unique_ptr<HudItem> item;
        if (type == HUD_CROSSHAIR)
            item = std::make_unique<HudCrossHair>();
        else if (type == HUD_COLLECTED_SYMBOLS)
            item = std::make_unique<HudCollectedSymbols>();
        else if (type == HUD_PLAYER_STATUS)
            item = std::make_unique<HudPlayerStatus>();
        else if (type == HUD_OXYGEN_BOTTLE)
            item = std::make_unique<HudOxygenBottle>();
        else if (type == HUD_RECORDER)
            item = std::make_unique<HudItem>(); // least form: only its visibility
        if (item && name)
            items[name] = std::move(item);
    }
    // Null when absent.
    HudItem* GetItem(const char* name) const
    {
        const auto found = name ? items.find(name) : items.end();
        return found != items.end() ? found->second.get() : nullptr;
    }
    void DestroyItem(const char* name)
    {
        if (name)
            items.erase(name);
    }
    // The item "PlayerHealthBar", or null.
    HudPlayerStatus* GetHealthBar() const { return dynamic_cast<HudPlayerStatus*>(GetItem("PlayerHealthBar")); }
    // Least form until the HUD is built: the prompt's text shown this frame.
    void DisplayAButton(const char* text, float, bool)
    {
        aButtonText = text ? text : "";
        aButtonFrame = TimeInfo::Instance().gameFrames;
    }
    // The A-button prompt's text when it was asked for in the current frame, else empty.
    std::string GetAButtonText() const
    {
        return aButtonFrame == TimeInfo::Instance().gameFrames ? aButtonText : std::string();
    }

    // Least form until the HUD draws it: the context-action text and time last given.
    void DisplayContextActionText(const char* text, float time, bool blinking)
    {
        const std::string given = text ? text : "";
        if (given != contextActionText && !given.empty() && RunAccount::Instance().IsEnabled())
            RunAccount::Instance().Note(("HUD context-action text: " + given).c_str());
        contextActionText = given;
        contextActionTime = time;
        contextActionBlinking = blinking;
        contextActionFrame = TimeInfo::Instance().gameFrames;
    }
    // The context-action text given in this frame, drawn in the font "normal"
    // centred in a band at the bottom of the screen over a dark box.
    void RenderContextActionLine();

    bool areCinematicBarsVisible = false;
    std::string contextActionText;
    float contextActionTime = 0.0f;
    bool contextActionBlinking = false;
    int contextActionFrame = -1;
    std::string contextActionDrawn; // the text whose band the account noted last
    std::vector<HudItemType> createdItems;
    std::map<std::string, std::unique_ptr<HudItem>> items;
    std::string aButtonText;
    int aButtonFrame = -1;

    // Least form until the HUD draws its bars: the coverage (0 to 1) they fade to over the seconds.
    void FadeCinematicBarsTo(float, float) {}
};
