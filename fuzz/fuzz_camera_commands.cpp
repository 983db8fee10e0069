// The camera commands come from script text: any text read into any of them,
// then run (and its copy) by a camera element's script with a named camera,
// effect, profile, dolly and chase camera at hand, must neither fault nor
// hang, and must leave the camera and profile stacks within their bounds.
#include "Game/Camera/ChaseCameraController.h"
#include "Game/GameElements/DollyProp.h"
#include "Game/GameElements/PlayerCameraProfile.h"
#include "Game/Script/Script.h"
#include "Game/Script/ScriptCommands/CameraCommands.h"
#include "Game/ZavMain.h"
#include "Library/File/MemFile.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/CameraEffect.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/AsciiSerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// Uses the first byte to choose a camera command and reads the rest of the input as its text. The
// camera, effect, profile, dolly and chase controller are locals, named where the commands look
// for names, and the scene stands in as the active script element while the command and its copy
// run. Global state touched on the way is put back at the end, because those locals die with the
// call.
std::unique_ptr<ScriptCommand> MakeCameraCommand(uint8_t which)
{
    // The remainder makes every byte valid: 13 leaves 1 and gives CommandChangeCamera.
    switch (which % 6)
    {
    case 0:
        return std::make_unique<CommandCameraEffect>();
    case 1:
        return std::make_unique<CommandChangeCamera>();
    case 2:
        return std::make_unique<CommandControlCamera>();
    case 3:
        return std::make_unique<CommandManipulatePlayerCam>();
    case 4:
        return std::make_unique<CommandSetCameraProfile>();
    default:
        return std::make_unique<CommandControlLookat>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The selector needs one byte; an input of just that byte gives an empty text.
    if (size < 1 || size > 1 << 16)
        return 0;
    CameraElement scene;
    scene.SetName("Scene");
    scene.Create();
    CameraEffect shake;
    shake.SetName("Shake");
    PlayerCameraProfile close;
    close.SetName("Close");
    DollyProp dolly;
    dolly.SetName("Dolly");
    ChaseCameraController chase(nullptr);
    // Kept so that the global pointer can be restored before the local controller is destroyed.
    ChaseCameraController* previousChase = ZavMain::Instance().thirdPersonController;
    ZavMain::Instance().thirdPersonController = &chase;

    std::vector<unsigned char> bytes(data + 1, data + size);
    std::unique_ptr<ScriptCommand> command = MakeCameraCommand(data[0]);
    MemFile file;
    file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
    AsciiSerializer reader(&file, false);
    // Stays in place from reading to editing and is matched by the pop below, before the scene
    // goes out of scope.
    Script::PushActive(nullptr, &scene);
    reader.Update("Command", command.get());
    (void)command->Execute();
    (void)command->IsFinished();
    // Copied after the original has run, so the copy starts from a used command and not a fresh
    // one.
    std::unique_ptr<ScriptCommand> copy(command->Copy());
    (void)copy->Execute();
    int field = 0;
    (void)command->Validate(nullptr, field);
    (void)command->GetItemString();
    (void)command->StartInPlaceEditing(field, true);
    Script::PopActive();
    scene.Update(0.5f);
    CameraManager::Instance().Update(0.5f);

    // Turns a broken bound into an abort the fuzzer reports, since a wrong count alone would not
    // crash: from 0 to MAX_PROFILES profiles and at most two cameras are accepted.
    if (chase.numProfiles < 0 || chase.numProfiles > ChaseCameraController::MAX_PROFILES ||
        CameraManager::Instance().GetCameraStack().size() > 2)
        std::abort();
    ZavMain::Instance().thirdPersonController = previousChase;
    // Clears the stack so that no camera from this input carries over to the next.
    CameraManager::Instance().ResetStack();
    return 0;
}
