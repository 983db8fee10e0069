#include "Game/GameStates/LevelHostCommands.h"

#include "Game/Sound/SoundListenerController.h"
#include "Game/World/Level.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/CameraManager.h"

#include <cstring>

void LevelHostCommands::QueueCamera(const char* name)
{
    Command command;
    command.camera = true;
    std::strncpy(command.name, name != nullptr ? name : "", NAME_SIZE - 1);
    pending.push_back(command);
}

void LevelHostCommands::QueueListener(int type)
{
    Command command;
    command.listener = type;
    pending.push_back(command);
}

void LevelHostCommands::Update(const Level* level)
{
    if (pending.empty() || level == nullptr || !level->IsStartSectorLoadingFinished() ||
        level->IsSectorLoadPending())
        return;
    // Run may not queue more, but take the list first all the same.
    std::vector<Command> ready;
    ready.swap(pending);
    for (const Command& command : ready)
        Run(command);
}

void LevelHostCommands::Run(const Command& command)
{
    if (!command.camera)
    {
        SoundListenerController::Instance().SetListener(
            command.listener == 0 ? SoundListenerController::LISTENER_ACTIVE_CAMERA
                                  : SoundListenerController::LISTENER_PLAYER,
            nullptr);
        return;
    }
    CameraManager& cameras = CameraManager::Instance();
    const String id(command.name);
    CameraElement* element = CameraElement::GetCameraElement(cameras.GetCamera(id));
    if (element == nullptr)
    {
        Error("Input script: the level has no camera element '%s'\n", command.name);
        return;
    }
    element->SetActive(true);
    cameras.PushCameraAndSetActive(id, false, 0.0f, element->importance, 360.0f);
}
