#pragma once
// The HUD started on the software pipe with a font of fixed metrics as
// "normal", the prompt and saving texts in the text table, a mapper of input
// actions the test sets, and everything it touched put back afterwards.

#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/HUD/HudLegend.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Input/InputController.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Support/TestFont.h"

#include <memory>
#include <string>

class HudFixture : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        TextDisplay& display = TextDisplay::Instance();
        display.Exit();
        display.AddFont("default", font.get());
        display.AddFont("normal", font.get());
        display.Reset();
        const std::string table = "1200;Next;\r\n1220;Close;\r\n10201;Saving;\r\n10202;Saved;\r\n";
        TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
        InputController& input = InputController::Instance();
        input.inputMapper.insert(input.inputMapper.begin(), &mapper);
        input.enabled = true;
        savedLetterBox = CommonSettings::Instance().letterBox;
        hud.Init();
    }
    void TearDown() override
    {
        hud.Exit();
        hud.cinematicBarsFader.SetFade(0.0f);
        hud.areCinematicBarsVisible = false;
        hud.unpauseGame = false;
        hud.persistentTextDisplayed = false;
        hud.displayContextText = hud.displayPickupText = hud.displayPersistentGodText = false;
        GameSettings::Instance().gamePaused = false;
        CommonSettings::Instance().letterBox = savedLetterBox;
        InputController& input = InputController::Instance();
        input.UnregisterInputMapper(&mapper);
        input.enabled = false;
        TextManager::Instance().Exit();
        TextDisplay& display = TextDisplay::Instance();
        display.Exit();
        display.fontStyle = FontStyle();
        display.Reset();
        PixelFixture::TearDown();
    }
    // One frame of the HUD: its update, then its drawing.
    void Frame(float dt = 0.1f)
    {
        hud.Update(dt);
        hud.Render();
    }
    void Press(int action, bool down) { mapper.values[action] = down ? 1.0f : 0.0f; }

    Hud& hud = Hud::Instance();
    PlayerTestMapper mapper;
    std::unique_ptr<Font> font = MakeTestFont();
    bool savedLetterBox = true;
};
