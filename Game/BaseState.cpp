/*
 * Starts and stops the shared engine systems around a game state and drives them once a frame.
 * Exit clears the initialized flag before it takes anything down, then flushes streaming, pop-ups,
 * assets, physics, messages, cameras and cheats in that order. Update runs text, force feedback
 * and assets first and only then asks for the pause menu, so those three still advance in the
 * frame that opens it.
 */
#include "Game/BaseState.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Physics/Physics.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/Script/Script.h"
#include "Game/Text/GameText.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Debug/Cheats.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Input/InputController.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Message/MessageServer.h"
#include "Library/PopupMessage/PopupMessage.h"
#include "Library/PopupMessage/SystemPopupMessage.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"

bool BaseState::Init()
{
    GlobalSyncPoint::OnInit();
    AssetManager::Instance().OnLevelInit();
    isPauseMenuAllowed = true;
    isInitialized = true;
    return true;
}

bool BaseState::Exit()
{
    isInitialized = false;
    GlobalSyncPoint::OnExit();
    ResourceManager::Instance().Flush(true);
    PopupMessage::CleanUp();
    SystemPopupMessage::CleanUp();
    AssetManager::Instance().OnLevelExit();
    Physics::Instance().OnLevelExit();
    MessageServer::Instance().Reset();
    CameraManager::Instance().ResetStack();
    Cheats::Instance().CleanUp();
    return true;
}

bool BaseState::Update(float dt)
{
    GameText::Instance().Update(dt);
    ForceFeedback::Instance().Update(dt);
    AssetManager::Instance().Update(dt);
    // Stored ahead of the element update, so whatever reads it there sees the step of this frame
    // and not the last one.
    Script::mElapsedTime = dt;
    // The frame in which the pause menu opens updates no element.
    if (UpdateMenuInput())
        return false;
    GameElementContainer::Instance().Update(dt);
    return true;
}

bool BaseState::IsPauseMenuAllowed() const
{
    return !LoadingScreen::Instance().IsActive() && isPauseMenuAllowed;
}

// Each test can refuse on its own, and nothing is changed until all of them have passed.
bool BaseState::UpdateMenuInput()
{
    if (!isPauseMenuAllowed)
        return false;
    // Only an exact zero counts as not pressed; any other reading goes on to the next tests.
    if (InputController::Instance().ReadInput(ACTION_PAUSE, -1) == 0.0f)
        return false;
    if (CutscenePlayer::Instance().IsCutsceneRequestedOrPlaying())
        return false;
    if (SaveGameManager::Instance().status == SaveGameManager::STATUS_SAVING)
        return false;
    const Level* level = World::Instance().activeLevel;
    if (!level || !level->startSectorLoadingFinished)
        return false;
    if (!IsPauseMenuAllowed())
        return false;
    MenuManager& menus = MenuManager::Instance();
    // A menu that is already visible keeps the screen, so a held button does not show the pause
    // menu again.
    if (menus.IsMenuVisible())
        return false;
    menus.inputTimer = 0.0f;
    menus.ShowMenu("PauseMenu");
    return true;
}
