/*
 * Six script commands that work on cameras: effects on a camera, the camera stack, fades of a
 * camera's view, the height and profiles of the chase camera, and the look-at of a dolly.
 * Constructors set defaults, Serialize reads or writes the parameters under fixed keys, and
 * Execute reads them when the script reaches the command. No Execute here makes the script wait:
 * it hands times and targets to the camera objects and returns finished or failed, and the script
 * goes on to its next command in both cases.
 */
#include "Game/Script/ScriptCommands/CameraCommands.h"

#include "Game/Camera/ChaseCameraController.h"
#include "Game/GameElements/DollyProp.h"
#include "Game/GameElements/PlayerCameraProfile.h"
#include "Game/Player/Player.h"
#include "Game/Script/ScriptItemText.h"
#include "Game/ZavMain.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraEffect.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

// The registered string is the name Script::ReadCommands asks the factory for. In text files that
// is the section type, so it must match the name Serialize opens its section with; if the two
// differ, stored commands of that class can no longer be created.
static FactoryRegister<ScriptCommand, CommandCameraEffect> registerCommandCameraEffect("CommandCameraEffect");
static FactoryRegister<ScriptCommand, CommandChangeCamera> registerCommandChangeCamera("CommandChangeCamera");
static FactoryRegister<ScriptCommand, CommandControlCamera>
    registerCommandControlCamera("CommandControlCamera");
static FactoryRegister<ScriptCommand, CommandManipulatePlayerCam>
    registerCommandManipulatePlayerCam("CommandManipulatePlayerCam");
static FactoryRegister<ScriptCommand, CommandSetCameraProfile>
    registerCommandSetCameraProfile("CommandSetCameraProfile");
static FactoryRegister<ScriptCommand, CommandControlLookat>
    registerCommandControlLookat("CommandControlLookat");

namespace
{

// Null covers two cases, a target that names no single element and an element that is no camera,
// so callers need just one test.
CameraElement* CommandCameraElementOf(const ScriptParameter& target)
{
    return dynamic_cast<CameraElement*>(ScriptCommand::GetSingleElement(target));
}

// Without a player the switch goes unreported and nothing else changes.
void TellPlayerOfCameraSwitch()
{
    if (Player* player = Player::singletonPointer)
        player->OnVisualCameraSwitched();
}

} // namespace

// ---- CommandCameraEffect -----------------------------------------------------------------------

CommandCameraEffect::CommandCameraEffect()
{
    addOrRemove.SetInt(ADD, ScriptParameter::TYPE_ENUMERATION);
    specialCamera.SetInt(Player::CAMERA_DEFAULT, ScriptParameter::TYPE_ENUMERATION);
    cameraForEffect.SetGameElement(nullptr);
    effect.SetGameElement(nullptr);
}

void CommandCameraEffect::Serialize(Serializer* serializer, const char* name)
{
    // The base flag comes first, then the settings in a fixed order. Binary data carry no lengths,
    // so adding or moving an Update shifts everything read after it.
    serializer->Section("CommandCameraEffect", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("AddOrRemove", &addOrRemove);
    serializer->Update("CameraForEffect", &cameraForEffect);
    serializer->Update("Effect", &effect);
    serializer->Update("SpecialCamera", &specialCamera);
    serializer->SectionEnd();
}

String CommandCameraEffect::GetItemString() const
{
    String text = GetActiveBoxString() + " " + ScriptItemText::Field(addOrRemove);
    // Both camera parameters are stored whatever the choice is; the text shows just the one that
    // the choice uses, an element for ADD and REMOVE, a player camera mode for the two special
    // choices.
    switch (addOrRemove.GetInt())
    {
    case ADD:
    case REMOVE:
        text += " Effect " + ScriptItemText::Field(effect) + " to CameraGameElement " +
                ScriptItemText::Field(cameraForEffect);
        break;
    case ADD_TO_SPECIAL_CAMERA:
    case REMOVE_FROM_SPECIAL_CAMERA:
        text +=
            " Effect " + ScriptItemText::Field(effect) + " to Camera " + ScriptItemText::Field(specialCamera);
        break;
    default:
        break;
    }
    return text;
}

bool CommandCameraEffect::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    // Three fields follow the tick box: the choice, the effect and the one camera field shown.
    // Index 4 thus leaves here as 0, the first field after this command.
    return PassInPlaceEditing(fieldIndex, onlyAsk, 3);
}

GameElement* CommandCameraEffect::GetCameraElementTarget() const
{
    // The player kind gives null here, unlike in GetSingleElement, and ProccessCamera then reports
    // the camera element as invalid.
    switch (GetKind(cameraForEffect))
    {
    case ScriptParameter::TYPE_GAMEELEMENT:
        return cameraForEffect.GetGameElement();
    case ScriptParameter::TYPE_THISGAMEELEMENT:
        return GetExecutingElement();
    default:
        return nullptr;
    }
}

String CommandCameraEffect::Validate(const Script*, int&) const
{
    if (dynamic_cast<CameraEffect*>(GetSingleElement(effect)) == nullptr)
        return String("CL2|Must be a CameraEffect");
    // The effect is checked for every choice, but the special cameras are picked by number and
    // have no element to check.
    const int choice = addOrRemove.GetInt();
    if (choice != ADD && choice != REMOVE)
        return String();
    GameElement* camera = GetKind(cameraForEffect) == ScriptParameter::TYPE_GAMEELEMENT
                              ? cameraForEffect.GetGameElement()
                              : GetExecutingElement();
    if (dynamic_cast<CameraElement*>(camera) == nullptr)
        return String("CL3|Must be a CameraElement");
    return String();
}

void CommandCameraEffect::ProccessCamera(GameElement* cameraElement, GameElement* effectElement)
{
    // The camera is tested before the effect, so when both are wrong the log names just the
    // camera.
    auto* element = dynamic_cast<CameraElement*>(cameraElement);
    if (element == nullptr)
    {
        Error("CommandCameraEffect: CameraElement invalid!\n");
        return;
    }
    auto* cameraEffect = dynamic_cast<CameraEffect*>(effectElement);
    if (cameraEffect == nullptr)
    {
        Error("CommandCameraEffect: CameraEffect invalid!\n");
        return;
    }
    // A camera element may have no camera; the command then does nothing and logs nothing.
    Camera* camera = element->GetCamera();
    if (camera == nullptr)
        return;
    // Execute comes here just for ADD and REMOVE, so the else branch means REMOVE.
    if (addOrRemove.GetInt() == ADD)
        camera->AddCameraEffect(cameraEffect);
    else
        camera->RemoveCameraEffect(cameraEffect);
}

void CommandCameraEffect::ProcessSpecialCam(GameElement* effectElement)
{
    auto* cameraEffect = dynamic_cast<CameraEffect*>(effectElement);
    if (cameraEffect == nullptr)
    {
        Error("CommandCameraEffect: CameraEffect invalid!\n");
        return;
    }
    const int mode = specialCamera.GetInt();
    Player* player = Player::singletonPointer;
    // The range is tested before the cast to the enumeration, because the number comes from level
    // data. A mode outside CAMERA_DEFAULT to CAMERA_FREE changes nothing, and neither does a
    // missing player.
    if (player == nullptr || mode < Player::CAMERA_DEFAULT || mode > Player::CAMERA_FREE)
        return;
    Camera* camera = player->GetCameraForMode(static_cast<Player::CameraMode>(mode));
    if (camera == nullptr)
        return;
    // "Remove from Special Camera" removes, as its label says.
    if (addOrRemove.GetInt() == REMOVE_FROM_SPECIAL_CAMERA)
        camera->RemoveCameraEffect(cameraEffect);
    else
        camera->AddCameraEffect(cameraEffect);
}

ScriptCommand::CommandResult CommandCameraEffect::Execute()
{
    // Resolved once for both paths. A null effect is passed on, since the helpers log it when
    // their cast fails.
    GameElement* effectElement = GetSingleElement(effect);
    const int choice = addOrRemove.GetInt();
    if (choice == ADD || choice == REMOVE)
        ProccessCamera(GetCameraElementTarget(), effectElement);
    else
        ProcessSpecialCam(effectElement);
    // Finished even when a helper gave up; COMMAND_FAILED would not stop the script either.
    return COMMAND_FINISHED;
}

void CommandCameraEffect::OnGameElementDeleted(GameElement* element)
{
    // Camera and effect can both refer to elements, so both must hear of the deletion; a reference
    // left behind would be used by the next Execute.
    cameraForEffect.OnGameElementDeleted(element);
    effect.OnGameElementDeleted(element);
}

// ---- CommandChangeCamera -----------------------------------------------------------------------

CommandChangeCamera::CommandChangeCamera()
{
    pushOrPop.SetInt(PUSH, ScriptParameter::TYPE_ENUMERATION);
    cameraName.SetGameElement(nullptr);
    // Time 0 makes the default a cut: Execute turns interpolation off for it.
    interpolateTime.SetFloat(0.0f);
    interpolateWithinAngle.SetFloat(360.0f);
    easeInTime.SetFloat(0.0f);
    easeOutTime.SetFloat(0.0f);
}

void CommandChangeCamera::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandChangeCamera", name);
    ScriptCommand::Serialize(serializer, name);
    // The keys are what level files hold and do not follow the member names: cameraName is stored
    // as "Camera" and interpolateWithinAngle as "ThresholdAngle". Renaming a member must leave its
    // key alone.
    serializer->Update("PushOrPop", &pushOrPop);
    serializer->Update("Camera", &cameraName);
    serializer->Update("InterpolateTime", &interpolateTime);
    serializer->Update("ThresholdAngle", &interpolateWithinAngle);
    serializer->Update("EaseIn", &easeInTime);
    serializer->Update("EaseOut", &easeOutTime);
    serializer->SectionEnd();
}

String CommandChangeCamera::GetItemString() const
{
    // The byte \xB0 is the degree sign in Latin-1, not in UTF-8, so the text must be drawn with a
    // single-byte character set.
    return GetActiveBoxString() + ScriptItemText::Field(pushOrPop) + " camera " +
           ScriptItemText::Field(cameraName) + ", interpolate in " + ScriptItemText::Field(interpolateTime) +
           " sec" + " within angle difference " + ScriptItemText::Field(interpolateWithinAngle) + "\xB0" +
           ", easeIn time " + ScriptItemText::Field(easeInTime) + ", easeOut time " +
           ScriptItemText::Field(easeOutTime);
}

bool CommandChangeCamera::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    // The count must equal the number of Field calls in GetItemString, six here, or clicks on the
    // fields that follow land on the wrong one.
    return PassInPlaceEditing(fieldIndex, onlyAsk, 6);
}

String CommandChangeCamera::Validate(const Script*, int&) const
{
    // The same lookup as in Execute. A target of kind TYPE_THISGAMEELEMENT is found just while an
    // owner is on the active element stack; with an empty stack it counts as no camera.
    if (CommandCameraElementOf(cameraName) == nullptr)
        return String("CL2|gameElement is not a camera");
    return String();
}

ScriptCommand::CommandResult CommandChangeCamera::Execute()
{
    const float time = interpolateTime.GetFloat();
    // The comparison is exact: 0 asks for a cut, and a time of 0.01 already interpolates.
    const bool interpolate = time != 0.0f;
    CameraElement* element = CommandCameraElementOf(cameraName);
    // Leaves before the stack is touched, so the player is not told of a switch that did not
    // happen.
    if (element == nullptr)
        return COMMAND_FAILED;
    CameraManager& manager = CameraManager::Instance();
    Camera* camera = element->GetCamera();
    const float easeIn = easeInTime.GetFloat();
    const float easeOut = easeOutTime.GetFloat();
    const float maxAngle = interpolateWithinAngle.GetFloat();
    // The angle is an argument because the two callers differ: PUSH passes the stored angle,
    // TOGGLE the constant TOGGLE_MAX_ANGLE. The element is made active before its camera goes onto
    // the stack.
    const auto push = [&](float angle)
    {
        element->SetActive(true);
        manager.PushCameraAndSetActive(camera, interpolate, time, element->importance, angle, easeIn,
                                       easeOut);
    };
    // Uses the stored angle for POP and TOGGLE alike. The element is made inactive before its
    // camera leaves the stack.
    const auto pop = [&]
    {
        element->SetActive(false);
        manager.PopCamera(camera, interpolate, time, maxAngle, easeIn, easeOut);
    };
    switch (pushOrPop.GetInt())
    {
    case PUSH:
        push(maxAngle);
        break;
    case POP:
        pop();
        break;
    case TOGGLE:
        // The manager's stack decides the direction, not the element's active flag. With nothing
        // else touching the stack, two toggles in a row push the camera and then pop it.
        if (manager.IsCameraOnStack(camera))
            pop();
        else
            push(TOGGLE_MAX_ANGLE);
        break;
    default:
        break;
    }
    // Comes after the switch, so that the player finds the camera stack in its new state when it
    // is told.
    TellPlayerOfCameraSwitch();
    return COMMAND_FINISHED;
}

void CommandChangeCamera::OnGameElementDeleted(GameElement* element)
{
    cameraName.OnGameElementDeleted(element);
}

// ---- CommandControlCamera ----------------------------------------------------------------------

CommandControlCamera::CommandControlCamera()
{
    camera.SetGameElement(nullptr);
    type.SetInt(TYPE_FOV, ScriptParameter::TYPE_ENUMERATION);
    // One value serves both types: Execute reads it as a field of view or as an up angle,
    // depending on type.
    value.SetFloat(1.0f);
    fadeTime.SetFloat(1.0f);
    easeIn.SetFloat(0.0f);
    easeOut.SetFloat(0.0f);
}

void CommandControlCamera::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandControlCamera", name);
    ScriptCommand::Serialize(serializer, name);
    // These keys differ in spelling from those of the other commands ("fadetime" here, "fadeTime"
    // in CommandManipulatePlayerCam) and must stay as the levels hold them.
    serializer->Update("camera", &camera);
    serializer->Update("type", &type);
    serializer->Update("value", &value);
    serializer->Update("fadetime", &fadeTime);
    serializer->SectionEnd();
}

String CommandControlCamera::GetItemString() const
{
    return GetActiveBoxString() + "For camera " + ScriptItemText::Field(camera) + ", change " +
           ScriptItemText::Field(type) + " to value " + ScriptItemText::Field(value) + " in time " +
           ScriptItemText::Field(fadeTime);
}

bool CommandControlCamera::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 5);
}

ScriptCommand::CommandResult CommandControlCamera::Execute()
{
    CameraElement* element = CommandCameraElementOf(camera);
    if (element == nullptr)
        return COMMAND_FAILED;
    // Just a missing camera element makes the command fail; a type without a case changes nothing
    // and still counts as finished.
    switch (type.GetInt())
    {
    case TYPE_FOV:
        // Hands over the target and the duration and returns. With a fade time of 2 the script's
        // next command runs at once, not two seconds later; a script that needs the fade to end
        // must wait by other means.
        element->FadeFovWithEase(value.GetFloat(), fadeTime.GetFloat());
        break;
    case TYPE_UP_ANGLE:
        element->FadeUpAngle(value.GetFloat(), fadeTime.GetFloat());
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

void CommandControlCamera::OnGameElementDeleted(GameElement* element)
{
    camera.OnGameElementDeleted(element);
}

// ---- CommandManipulatePlayerCam ----------------------------------------------------------------

CommandManipulatePlayerCam::CommandManipulatePlayerCam()
{
    action.SetInt(ACTION_Y_OFFSET, ScriptParameter::TYPE_ENUMERATION);
    // Zero offset and zero time; the value matters just for ACTION_Y_OFFSET.
    value.SetFloat(0.0f);
    fadeTime.SetFloat(0.0f);
}

void CommandManipulatePlayerCam::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandManipulatePlayerCam", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("value", &value);
    serializer->Update("fadeTime", &fadeTime);
    serializer->SectionEnd();
}

String CommandManipulatePlayerCam::GetItemString() const
{
    return GetActiveBoxString() + " Change " + ScriptItemText::Field(action) + " to value " +
           ScriptItemText::Field(value) + ", fade time " + ScriptItemText::Field(fadeTime);
}

bool CommandManipulatePlayerCam::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 3);
}

ScriptCommand::CommandResult CommandManipulatePlayerCam::Execute()
{
    const Player* player = Player::singletonPointer;
    // Takes the player's camera for CAMERA_DEFAULT rather than the one on top of the camera stack,
    // so the shift also reaches it while a script has pushed another camera.
    const Camera* camera = player != nullptr ? player->GetCameraForMode(Player::CAMERA_DEFAULT) : nullptr;
    // Only the chase camera has the height to shift; another controller is left alone.
    auto* chase =
        camera != nullptr ? dynamic_cast<ChaseCameraController*>(camera->GetViewController()) : nullptr;
    // Covers three cases at once: no player, no camera for the mode, or another kind of
    // controller. There is no height to shift then, which counts as finished and not as failed.
    if (chase == nullptr)
        return COMMAND_FINISHED;
    switch (action.GetInt())
    {
    case ACTION_Y_OFFSET:
        chase->lapToEyeYOffsetFader.FadeTo(value.GetFloat(), fadeTime.GetFloat());
        break;
    case ACTION_REVERT_Y_OFFSET:
        // Reverting aims at lapToEyeYOffset, which this command never writes, so it works after
        // any number of shifts. If that field holds 1.5 and a script faded to 3, this fades back
        // to 1.5; the command's own value is ignored.
        chase->lapToEyeYOffsetFader.FadeTo(chase->lapToEyeYOffset, fadeTime.GetFloat());
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

// ---- CommandSetCameraProfile -------------------------------------------------------------------

CommandSetCameraProfile::CommandSetCameraProfile()
{
    action.SetInt(ACTION_PUSH, ScriptParameter::TYPE_ENUMERATION);
    animationTime.SetFloat(1.0f);
    // The profile is kept by name and looked up when the command runs, so a stored command does
    // not depend on the profile being there when it is read.
    profileName.SetString("", ScriptParameter::TYPE_DYNAMICENUMERATION);
}

// The list of profile names is left out, because GetItemString builds it anew. A parameter added
// to the class must be added here by hand, or copies silently get its default.
CommandSetCameraProfile::CommandSetCameraProfile(const CommandSetCameraProfile& other)
    : ScriptCommand(other), action(other.action), animationTime(other.animationTime),
      profileName(other.profileName)
{
}

void CommandSetCameraProfile::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSetCameraProfile", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("profileName", &profileName);
    serializer->Update("animationTime", &animationTime);
    serializer->SectionEnd();
}

String CommandSetCameraProfile::GetItemString() const
{
    // Popping needs no name, so the profile field is shown just for ACTION_PUSH.
    if (action.GetInt() != ACTION_PUSH)
        return GetActiveBoxString() + ScriptItemText::Field(action) +
               " PlayerCamera Profile. Animationtime: " + ScriptItemText::Field(animationTime) + " seconds.";
    // Filled anew on each call, so that the list follows the profiles that exist now instead of
    // those of an earlier call.
    currentProfileNames.clear();
    PlayerCameraProfile::GetProfileNames(currentProfileNames);
    return GetActiveBoxString() + ScriptItemText::Field(action) + " PlayerCamera Profile " +
           ScriptItemText::Field(profileName) + ". Animationtime: " + ScriptItemText::Field(animationTime) +
           " seconds.";
}

bool CommandSetCameraProfile::StartInPlaceEditing(int&, bool)
{
    return false;
}

ScriptCommand::CommandResult CommandSetCameraProfile::Execute()
{
    // This controller comes from ZavMain, not from the player's camera as in
    // CommandManipulatePlayerCam, and may be null.
    ChaseCameraController* chase = ZavMain::Instance().thirdPersonController;
    // Every action other than ACTION_PUSH pops. Without a controller there is no profile to take
    // off, so that counts as finished, while a push without one fails.
    if (action.GetInt() != ACTION_PUSH)
    {
        if (chase != nullptr)
            chase->PopProfile(animationTime.GetFloat());
        return COMMAND_FINISHED;
    }
    // The name is checked before the controller, so a misspelt profile is reported even when there
    // is no controller to push it to.
    const PlayerCameraProfile* profile = PlayerCameraProfile::GetProfile(profileName.GetString());
    if (profile == nullptr)
    {
        Error("Can't find player camera profile with name %s\n", profileName.GetString());
        return COMMAND_FAILED;
    }
    if (chase == nullptr)
        return COMMAND_FAILED;
    chase->PushProfile(profile->profile, animationTime.GetFloat());
    return COMMAND_FINISHED;
}

// ---- CommandControlLookat ----------------------------------------------------------------------

CommandControlLookat::CommandControlLookat()
{
    action.SetInt(ACTION_LOOKAT_OBJECT, ScriptParameter::TYPE_ENUMERATION);
    dolly.SetGameElement(nullptr);
    // The value has three uses: the element to look at, a time for the two use actions, or an
    // offset along one axis. Its kind must therefore be checked against the action before it is
    // read.
    value.SetFloat(0.0f);
}

void CommandControlLookat::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandControlLookat", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Action", &action);
    serializer->Update("Dolly", &dolly);
    serializer->Update("Value", &value);
    serializer->SectionEnd();
}

String CommandControlLookat::GetItemString() const
{
    const int choice = action.GetInt();
    // The two use actions take the value as a duration, the others as a target: a value of 2 reads
    // ", in time 2" or ", to 2".
    const bool timed = choice == ACTION_USE_LOOKAT || choice == ACTION_DONT_USE_LOOKAT;
    return GetActiveBoxString() + "Control Lookat from " + ScriptItemText::Field(dolly) + " " +
           ScriptItemText::Field(action) + (timed ? ", in time " : ", to ") + ScriptItemText::Field(value);
}

bool CommandControlLookat::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    return PassInPlaceEditing(fieldIndex, onlyAsk, 3);
}

String CommandControlLookat::Validate(const Script*, int&) const
{
    const int choice = action.GetInt();
    // GetKind counts a name that has not resolved as its element kind, so such a value still
    // passes the check for ACTION_LOOKAT_OBJECT.
    const int kind = GetKind(value);
    if (choice == ACTION_LOOKAT_OBJECT && !ScriptParameter::IsElementKind(kind))
        return String("CL1|Type has to be game Element");
    // Relies on the enumeration keeping the use and offset actions in one run from
    // ACTION_USE_LOOKAT to ACTION_OFFSET_Z; an action inserted between them falls under the float
    // rule too.
    if (choice >= ACTION_USE_LOOKAT && choice <= ACTION_OFFSET_Z && kind != ScriptParameter::TYPE_FLOAT)
        return String("CL2|TYPE has to be float");
    return String();
}

ScriptCommand::CommandResult CommandControlLookat::Execute()
{
    auto* prop = dynamic_cast<DollyProp*>(GetSingleElement(dolly));
    // A target that is no dolly fails before the value is looked at.
    if (prop == nullptr)
        return COMMAND_FAILED;
    const int choice = action.GetInt();
    const int kind = GetKind(value);
    // Handled before the float check below, which would turn an element value away. If the kind
    // fits but the element cannot be found, an empty pointer is handed to the dolly.
    if (choice == ACTION_LOOKAT_OBJECT)
    {
        // A single element only; a value of another kind changes nothing.
        if (kind == ScriptParameter::TYPE_GAMEELEMENT || kind == ScriptParameter::TYPE_THISGAMEELEMENT ||
            kind == ScriptParameter::TYPE_PLAYERGAMEELEMENT)
            prop->SetLookAtObject(GameElementPointer(GetSingleElement(value)));
        return COMMAND_FINISHED;
    }
    // Times and offsets are floats; another kind's bits are no number.
    if (kind != ScriptParameter::TYPE_FLOAT)
        return COMMAND_FINISHED;
    const float number = value.GetFloat();
    // For the first two cases the number is a time, for the others an offset.
    switch (choice)
    {
    case ACTION_USE_LOOKAT:
        prop->SetUseLookatObject(true, number);
        break;
    case ACTION_DONT_USE_LOOKAT:
        prop->SetUseLookatObject(false, number);
        break;
    case ACTION_OFFSET_X:
        // Offsets are written directly, with no fade, and one axis at a time: setting x to 2
        // leaves y and z as they were, so moving all three takes three commands.
        prop->lookAtOffset.x = number;
        break;
    case ACTION_OFFSET_Y:
        prop->lookAtOffset.y = number;
        break;
    case ACTION_OFFSET_Z:
        prop->lookAtOffset.z = number;
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

void CommandControlLookat::OnGameElementDeleted(GameElement* element)
{
    dolly.OnGameElementDeleted(element);
    // The value can hold the element to look at, so it needs the notice as much as the dolly does.
    value.OnGameElementDeleted(element);
}
