/*
 * Plays the credits as a cutscene and leaves the way out to the cutscene player. Init starts it
 * with the main menu as next level, Update turns the skip action into a request to end it, and
 * Exit clears the reverb, texts and debug watches left behind.
 */
#include "Game/GameStates/CreditsState.h"

#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Text/GameText.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Menu/Cursor.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Text/TextDisplay.h"

static FactoryRegister<GameState, CreditsState> registerCreditsState("CreditsState");

// Empty on purpose: the call from LinkGameStates makes the linker keep this file, and with it the
// registration above.
void LinkCreditsState() {}

bool CreditsState::Init()
{
    if (!BaseState::Init())
        return false;
    Cursor::Instance().HideCursor(0.0f);
    CutscenePlayer::Instance().Play("credits", 0.5f, Color::BLACK, 0.5f, Color::WHITE, NEXT_LEVEL_MAIN_MENU);
    isPauseMenuAllowed = false;
    SoundEngine::Instance().SetMasterVolume(1.0f, 1.0f);
    return true;
}

bool CreditsState::Update(float dt)
{
    if (!BaseState::Update(dt))
        return false;
    // Only the flag is set; the cutscene player ends the cutscene itself and goes on to the next
    // level given in Init.
    if (InputController::Instance().ReadInput(ACTION_SKIP, 0) != 0.0f)
        CutscenePlayer::Instance().endCutscene = true;
    return true;
}

bool CreditsState::Render2d()
{
    // Behind the video.
    Render2d::Instance().RenderQuad(Align2d::fullscreenRect, Color::BLACK);
    return true;
}

bool CreditsState::Exit()
{
    SoundEngine::Instance().SetReverb("none", 1.0f);
    GameText::Instance().Clear();
    TextDisplay::Instance().Reset();
    Debug::Instance().ClearWatches();
    BaseState::Exit();
    return true;
}
