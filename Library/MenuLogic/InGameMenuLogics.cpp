/*
 * Runs the death screen, the artwork gallery, the picked-item panel and the logo sequence, and
 * hands messages on to the main program. Menu commands arrive in OnMessage and change state at
 * once or start a timer, which Update then counts down to drive fades and picture changes. Menu
 * items are looked up by name at each use, so an absent menu or item is skipped. Pausing, loading
 * and the player's state are reached through FrontEndGame, while mode changes go through
 * MainProgram.
 */
#include "Library/MenuLogic/InGameMenuLogics.h"

#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/Items/MenuImage.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/Menu.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "Library/MenuLogic/MenuLogicUtil.h"
#include "Library/Sound/SoundEngine.h"

#include <algorithm>
#include <cstdio>

using namespace MenuLogicUtil;

namespace
{

FactoryRegister<MenuLogic, DeathMenuLogic> registerDeathMenuLogic("DeathMenuLogic");
FactoryRegister<MenuLogic, GalleryMenuLogic> registerGalleryMenuLogic("GalleryMenuLogic");
FactoryRegister<MenuLogic, PickItemMenuLogic> registerPickItemMenuLogic("PickItemMenuLogic");
FactoryRegister<MenuLogic, LogoScreenLogic> registerLogoScreenLogic("LogoScreenLogic");
FactoryRegister<MenuLogic, PassThroughMenuLogic> registerPassThroughMenuLogic("PassThroughMenuLogic");

// Unpauses and silences the game, then leaves for the named state.
void LeaveForMode(String& mode)
{
    FrontEndGame::Get().SetGamePaused(false, false);
    SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
    // The caller's own string is passed here, so it may be emptied only after the switch has been
    // requested.
    MainProgram::Instance().Switch(mode.c_str(), GameState::ParamList(), false);
    mode = String();
}

// Gives null both when the menu is not loaded and when it has no such item; callers test the
// result or pass it through a dynamic_cast, which keeps null as null.
MenuItem* ItemOf(const char* menu, const char* item)
{
    Menu* found = MenuManager::Instance().GetMenu(menu);
    return found ? found->GetItem(item) : nullptr;
}

} // namespace

// ---- Death ------------------------------------------------------------------------------------

void DeathMenuLogic::Init()
{
    FrontEndGame::Get().SetGamePaused(true, true);
    Cursor::Instance().HideCursor(0.0f);
    // Update reveals the buttons when the timer falls below exactly this value, so a different
    // start would change or skip that step.
    waitTimer = 1.0f;
}

void DeathMenuLogic::Update(float dt)
{
    // The value before the step is kept so that crossing 1 can be told from already being below
    // it.
    const float before = waitTimer;
    waitTimer -= dt;
    const char* boxes[] = {"loadLastBox", "mainMenuBox"};
    const char* buttons[] = {"loadLast", "mainMenu"};
    // True for one update only: from 1.0 with a step of 0.25 the timer goes to 0.75, and the next
    // update already starts below 1. The items have to be made visible here, as the code below
    // changes nothing but their alpha.
    if (before >= 1.0f && waitTimer < 1.0f)
    {
        Cursor::Instance().ShowCursor(0.0f);
        if (MenuManager::Instance().IsMenuLoaded(MENU))
            for (const char* box : boxes)
                if (MenuItem* item = ItemOf(MENU, box))
                    item->SetBoolState(MenuItem::STATE_VISIBLE, true, true);
    }
    if (waitTimer < 0.0f || waitTimer > 1.0f)
        return;
    // Opacity is the time elapsed since the reveal began: 0.75 left on the timer gives 0.25. The
    // boxes scale it by BOX_ALPHA, the button texts take it as it is.
    const float a = 1.0f - std::clamp(waitTimer, 0.0f, 1.0f);
    for (const char* box : boxes)
        if (auto* image = dynamic_cast<MenuImage*>(ItemOf(MENU, box)))
            image->color.alpha = BOX_ALPHA * a;
    for (const char* button : buttons)
        if (MenuText* text = TextOf(ItemOf(MENU, button)))
            text->textColor.alpha = a;
}

int DeathMenuLogic::OnMessage(int id, void* data)
{
    FrontEndGame& game = FrontEndGame::Get();
    if (IsMessage(id, "Init"))
    {
        Init();
        return 1;
    }
    if (IsMessage(id, "LoadLastSave"))
    {
        CheckDisc();
        Cursor::Instance().ShowCursor(0.0f);
        game.SetGamePaused(false, false);
        // The game is unpaused, silenced and freed of rumbles, and this menu is told to close,
        // before the load is tried, so all three outcomes below start from the same state.
        SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
        game.ResetRumbles();
        MenuManager::Instance().CloseMenu(MENU, 0);
        // Before the first save of a game there is nothing to load: the
        // level again from its start is what the player meant.
        switch (game.LoadSavedGame(game.GetCurrentProfile()))
        {
        case FrontEndGame::LOAD_STARTED:
            break;
        case FrontEndGame::LOAD_NO_GAME:
            game.RestartLevel();
            break;
        // A failed read starts no level, so the player gets the error menu instead.
        case FrontEndGame::LOAD_FAILED:
            MenuManager::Instance().ShowMenu("FileSystemError");
            break;
        }
        return 1;
    }
    if (IsMessage(id, "Resurrect"))
    {
        CheckDisc();
        // Play goes on in the same level: the player is restored before the pause ends, and the
        // cursor is hidden again, unlike in the commands that leave for a load or another mode.
        game.ResurrectPlayer();
        Cursor::Instance().HideCursor(0.0f);
        game.SetGamePaused(false, false);
        MenuManager::Instance().CloseMenu(MENU, 0);
        return 1;
    }
    if (IsMessage(id, "SetMode"))
    {
        nextMode = Argument(data);
        return 1;
    }
    if (IsMessage(id, "SwitchToMode"))
    {
        CheckDisc();
        Cursor::Instance().ShowCursor(0.0f);
        // Needs an earlier SetMode; the stored name is emptied by the call, so each switch needs
        // its own.
        LeaveForMode(nextMode);
        return 1;
    }
    return 0;
}

// ---- Gallery ----------------------------------------------------------------------------------

GalleryMenuLogic::GalleryMenuLogic()
    : artworkList{"<CP>/Menu/Textures/Gallery/artwork01.tga", "<CP>/Menu/Textures/Gallery/artwork02.tga",
                  "<CP>/Menu/Textures/Gallery/artwork03.tga"}
{
}

void GalleryMenuLogic::Init()
{
    currentArtworkIndex = 0;
    doLoadNextArtwork = false;
    // A timer that is not positive means no fade is running, so the first picture is loaded
    // directly instead of halfway through a fade.
    artworkLoadingTimer = -1.0f;
    LoadArtwork();
}

void GalleryMenuLogic::NextArtwork()
{
    const int count = int(artworkList.size());
    // Wraps past the end: with three pictures, index 2 is followed by 0.
    currentArtworkIndex = currentArtworkIndex + 1 >= count ? 0 : currentArtworkIndex + 1;
    doLoadNextArtwork = true;
    // Only starts the fade; Update loads the picture at its midpoint. Another press before then
    // restarts the fade, and just the picture chosen last is loaded.
    artworkLoadingTimer = 1.0f;
}

void GalleryMenuLogic::PreviousArtwork()
{
    const int count = int(artworkList.size());
    // Wraps the other way: with three pictures, index 0 is followed by 2.
    currentArtworkIndex = currentArtworkIndex - 1 < 0 ? count - 1 : currentArtworkIndex - 1;
    doLoadNextArtwork = false;
    artworkLoadingTimer = 1.0f;
}

void GalleryMenuLogic::LoadArtwork()
{
    auto* image = dynamic_cast<MenuImage*>(ItemOf(MENU, "artwork"));
    if (!image || currentArtworkIndex < 0 || size_t(currentArtworkIndex) >= artworkList.size())
        return;
    Texture* texture = TextureManager::Instance().Load(artworkList[size_t(currentArtworkIndex)].c_str(), 1, false,
                                                       true, true, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 0);
    // The reference obtained from the load is given up only after the image has been handed the
    // texture. Swapping the two steps could release the texture before the image gets it.
    image->ChangeTexture(texture);
    if (texture)
        texture->RemoveReference();
}

void GalleryMenuLogic::Update(float dt)
{
    if (!(artworkLoadingTimer > 0.0f))
        return;
    // Tests for crossing the midpoint, since a frame rarely lands on 0.5 exactly: 0.6 with a step
    // of 0.2 ends at 0.4 and loads, and the next frame starts below 0.5 and does not load again.
    if (artworkLoadingTimer > 0.5f && artworkLoadingTimer - dt <= 0.5f)
        LoadArtwork();
    artworkLoadingTimer -= dt;
    const float t = artworkLoadingTimer;
    if (auto* image = dynamic_cast<MenuImage*>(ItemOf(MENU, "artwork")))
    {
        image->color = Color::WHITE;
        // The old picture fades out over the first half and the new one in over the second: alpha
        // is 0.5 at t = 0.75, 0 at 0.5 and 0.5 again at 0.25. The swap thus happens while the
        // image is nearly invisible.
        image->color.alpha = t >= 0.5f ? 2.0f * (t - 0.5f) : 1.0f - 2.0f * t;
    }
}

int GalleryMenuLogic::OnMessage(int id, void*)
{
    if (IsMessage(id, "Init"))
        Init();
    else if (IsMessage(id, "NextArtwork"))
        NextArtwork();
    else if (IsMessage(id, "PreviousArtwork"))
        PreviousArtwork();
    else
        return 0;
    return 1;
}

// ---- Picked item ------------------------------------------------------------------------------

int PickItemMenuLogic::OnMessage(int id, void*)
{
    FrontEndGame& game = FrontEndGame::Get();
    if (IsMessage(id, "Init"))
    {
        game.SetGamePaused(true, false);
        game.EnterPickItemScreen();
    }
    else if (IsMessage(id, "ResumeGame"))
    {
        game.SetGamePaused(false, false);
        game.LeavePickItemScreen();
    }
    // Answers 0 even after acting on a message, so logics asked after this one also receive Init
    // and ResumeGame.
    return 0;
}

// ---- Logos ------------------------------------------------------------------------------------

void LogoScreenLogic::DisplayNext()
{
    char name[32];
    // A negative index means that no logo has been shown yet and there is none to hide.
    if (actualImage >= 0)
    {
        std::snprintf(name, sizeof name, "Logo%d", actualImage);
        if (MenuItem* shown = FrontItem(name))
            shown->SetBoolState(MenuItem::STATE_VISIBLE, false, true);
    }
    ++actualImage;
    std::snprintf(name, sizeof name, "Logo%d", actualImage);
    // The number of logos is set by the menu itself: items are tried in rising order, and the
    // first missing number ends the sequence. If Logo2 does not exist, the main menu follows
    // Logo1.
    if (MenuItem* next = FrontItem(name))
    {
        timer = SHOW_SECONDS;
        next->SetBoolState(MenuItem::STATE_VISIBLE, true, true);
        return;
    }
    MainProgram::Instance().Switch("MainMenuState", GameState::ParamList(), false);
}

void LogoScreenLogic::Update(float dt)
{
    if (!(timer > 0.0f))
        return;
    FrontEndGame& game = FrontEndGame::Get();
    if (timer > SHOW_SECONDS - 1.0f)
        game.SetScreenFaderAlpha(SHOW_SECONDS - timer);
    else if (timer < 1.0f)
        game.SetScreenFaderAlpha(timer);
    timer -= dt;
    if (timer <= 0.0f)
    {
        // Reset before the call, because DisplayNext sets the timer anew for the next logo.
        // Without a next logo it stays at 0 and later updates return early.
        timer = 0.0f;
        DisplayNext();
    }
}

int LogoScreenLogic::OnMessage(int id, void*)
{
    if (!IsMessage(id, "Init"))
        return 0;
    // The first logo goes through the same step as the later ones, which also starts the timer.
    DisplayNext();
    return 1;
}

// ---- Pass-through -----------------------------------------------------------------------------

int PassThroughMenuLogic::OnMessage(int id, void* data)
{
    // Passes on each message unchanged, including a null data pointer. The main program's answer
    // is dropped and 0 returned, so the remaining logics are still asked.
    MainProgram::Instance().OnMessage(id, data);
    return 0;
}
