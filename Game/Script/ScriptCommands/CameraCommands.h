#pragma once
// Script commands that take over the view: level cameras pushed, popped or
// toggled on the camera stack, their field of view and roll faded, camera
// effects added to or removed from level or player cameras, the chase
// camera's height and profile, and where a dolly prop looks. None waits.

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Util/String.h"

#include <vector>

class CommandCameraEffect : public ScriptCommand
{
public:
    enum AddOrRemove
    {
        ADD = 0,
        REMOVE = 1,
        ADD_TO_SPECIAL_CAMERA = 2,
        REMOVE_FROM_SPECIAL_CAMERA = 3,
    };

    CommandCameraEffect();

    const char* GetClassName() const override { return "CommandCameraEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Add/Remove CameraEffect"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandCameraEffect(*this); }

    // Adds (0) or removes (1) the effect on the camera element's camera.
    void ProccessCamera(GameElement* cameraElement, GameElement* effectElement);
    // Adds (2) or removes (3) the effect on the player's camera for the mode.
    void ProcessSpecialCam(GameElement* effectElement);

    ScriptParameter addOrRemove;
    // A Player::CameraMode, 0..3.
    ScriptParameter specialCamera;
    // One element, or the element whose script runs.
    ScriptParameter cameraForEffect;
    ScriptParameter effect;

private:
    GameElement* GetCameraElementTarget() const;
};

class CommandChangeCamera : public ScriptCommand
{
public:
    enum PushOrPop
    {
        PUSH = 0,
        POP = 1,
        TOGGLE = 2,
    };
    // Degrees: no viewing-angle difference reaches it, so a toggled push never cuts for that.
    static constexpr float TOGGLE_MAX_ANGLE = 360.0f;

    CommandChangeCamera();

    const char* GetClassName() const override { return "CommandChangeCamera"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Camera Change"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandChangeCamera(*this); }

    ScriptParameter pushOrPop;
    // A CameraElement.
    ScriptParameter cameraName;
    // 0 cuts.
    ScriptParameter interpolateTime;
    // Degrees; views further apart cut.
    ScriptParameter interpolateWithinAngle;
    ScriptParameter easeInTime;
    ScriptParameter easeOutTime;
};

class CommandControlCamera : public ScriptCommand
{
public:
    enum Type
    {
        TYPE_FOV = 0,
        TYPE_UP_ANGLE = 1,
    };

    CommandControlCamera();
    CommandControlCamera(const CommandControlCamera& other) = default;
    CommandControlCamera& operator=(const CommandControlCamera&) = delete;

    const char* GetClassName() const override { return "CommandControlCamera"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Camera Control"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandControlCamera(*this); }

    ScriptParameter camera;
    ScriptParameter type;
    // Radians for the field of view, degrees for the up angle.
    ScriptParameter value;
    ScriptParameter fadeTime;
    // Copied, neither stored nor used.
    ScriptParameter easeIn;
    ScriptParameter easeOut;
};

class CommandManipulatePlayerCam : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_Y_OFFSET = 0,
        ACTION_REVERT_Y_OFFSET = 1,
    };

    CommandManipulatePlayerCam();

    const char* GetClassName() const override { return "CommandManipulatePlayerCam"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Manipulate Player Camera"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override { return new CommandManipulatePlayerCam(*this); }

    ScriptParameter action;
    // The eye's height above the look-at point.
    ScriptParameter value;
    ScriptParameter fadeTime;
};

class CommandSetCameraProfile : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_PUSH = 0,
        ACTION_POP = 1,
    };

    CommandSetCameraProfile();
    // The editor's choice list starts afresh.
    CommandSetCameraProfile(const CommandSetCameraProfile& other);
    CommandSetCameraProfile& operator=(const CommandSetCameraProfile&) = delete;

    const char* GetClassName() const override { return "CommandSetCameraProfile"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Set Camera Profile"; }
    // The index is left as it is.
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script*, int&) const override { return String(); }
    CommandResult Execute() override;
    bool IsFinished() override { return true; }
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override { return new CommandSetCameraProfile(*this); }

    ScriptParameter action;
    ScriptParameter animationTime;
    // A PlayerCameraProfile element's name.
    ScriptParameter profileName;
    // The editor's choice, read when the item text is built.
    mutable std::vector<String> currentProfileNames;
};

class CommandControlLookat : public ScriptCommand
{
public:
    enum Action
    {
        ACTION_LOOKAT_OBJECT = 0,
        ACTION_USE_LOOKAT = 1,
        ACTION_DONT_USE_LOOKAT = 2,
        ACTION_OFFSET_X = 3,
        ACTION_OFFSET_Y = 4,
        ACTION_OFFSET_Z = 5,
    };

    CommandControlLookat();

    const char* GetClassName() const override { return "CommandControlLookat"; }
    void Serialize(Serializer* serializer, const char* name) override;
    String GetItemString() const override;
    const char* GetCommandName() const override { return "Control Dolly Lookat"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    void OnGameElementDeleted(GameElement* element) override;
    ScriptCommand* Copy() const override { return new CommandControlLookat(*this); }

    ScriptParameter action;
    // A DollyProp.
    ScriptParameter dolly;
    // The look-at element for action 0, else a time or an offset.
    ScriptParameter value;
};
