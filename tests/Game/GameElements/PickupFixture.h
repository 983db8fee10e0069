#pragma once
// Pickups in front of a player on its figure: the bell item and the incense
// stick have the kit rig as their model, the prompt and stick texts are in
// the table, the HUD and the sparkle presets are up, the inventory is empty
// and the player stands at the origin facing +Z.

#include "Game/GameElements/PickItem.h"
#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/VisualFx/ParticleFxPresets.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Math/Random.h"
#include "Library/Text/TextManager.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tools/Builders/AnimationFixtures.h"

#include <string>

class PickupTest : public PlayerFigureTest
{
public:
    // An ordinary item with a model of its own ("PRP_Bell_L0.gr2").
    static constexpr int BELL = 112170;

protected:
    PickupTest()
    {
        disc.Put("Data/Common/Props/Meshes/PRP_Bell_L0.gr2", AnimationFixtures::RigModel());
        disc.Put("Data/Common/Props/Meshes/OBJ_GEN_001_incense_sticks.gr2", AnimationFixtures::RigModel());
        const std::string table = "1150;Pick up;\r\n1700;Your first stick: %d;\r\n1710;Sticks: %d;\r\n"
                                  "1021;No stick left;\r\n1060;Not wounded;\r\n1100;Burn a stick;\r\n"
                                  "112170;Bell;\r\n";
        TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
        Hud::Instance().Init();
        ClearHudTexts();
        PlayerInventory::Instance().Reset();
        ParticleFxPresets::Instance().Init();
        ParticleFxPresets::Instance().OnStartup();
        player->ForcePosition(Vector3::ZERO);
        player->ForceAngleY(0.0f);
        player->direction = Vector3::Z_AXIS;
        Random::Seed(1);
    }
    ~PickupTest() override
    {
        ClearHudTexts();
        ParticleFxPresets::Instance().Exit();
        PlayerInventory::Instance().Reset();
        GameSettings::Instance().gamePaused = false;
        TextManager::Instance().Exit();
    }

    // Placed 1 ahead of the player (at the height), its trigger reaching the player.
    template <class Item> static void Place(Item& item, float height = 0.0f)
    {
        item.SetName("Item");
        item.SetScale(Vector3(2, 2, 2));
        item.SetPosition(Vector3(0.0f, height, 1.0f));
        item.Create("Item");
        item.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    }
    void Press(bool down) { mapper.values[PickItem::ACTION_CONTEXT] = down ? 1.0f : 0.0f; }
    // No text of an earlier test keeps the prompts away.
    static void ClearHudTexts()
    {
        Hud& hud = Hud::Instance();
        hud.displayContextText = false;
        hud.displayPickupText = false;
        hud.displayPersistentGodText = false;
        hud.persistentTextDisplayed = false;
        hud.unlockPlayerWhenFinished = false;
        hud.lockButtonAThisFrame = false;
        hud.lockContextMessageThisFrame = false;
        hud.contextMessageTimeToShow = 0.0f;
    }
    // The frame's end for the prompt: its lock goes and it is hidden.
    static void ClearPrompt()
    {
        Hud::Instance().lockButtonAThisFrame = false;
        Hud::Instance().HideAButton(true);
    }
    // The HUD's A-button text while it shows, else "".
    static std::string Prompt()
    {
        const Hud& hud = Hud::Instance();
        return hud.buttonATextCalled && hud.buttonA != nullptr ? hud.buttonA->GetText() : "";
    }
};
