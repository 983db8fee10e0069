#pragma once
// A hinged door with a trigger around it: the player opens it with the
// context button and it swings away from the player's side with its own
// animations, sounds and a box collision per mesh that follows the leaf. A
// door can be locked (it only rattles), can need an inventory item (the
// first use spends it and unlocks the door for good), is steered by scripts
// through five switches, and closes by itself once the player has gone.

#include "Game/GameElements/IrradianceHelper.h"
#include "Game/GameElements/PlayerContextItem.h"
#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/Gameplay/Animatable.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Math/Plane.h"
#include "Library/Util/String.h"

#include <vector>

class CollisionObject;
class CollisionShape;
class GrannyModel;
class PropAttributes;

class Door : public TriggerShape, public Animatable, public PlayerContextItem
{
public:
    // Saved as they are.
    enum DoorState
    {
        DOOR_OPEN_FRONT = 0,
        DOOR_OPENING_FRONT = 1,
        DOOR_CLOSING_FRONT = 2,
        DOOR_CLOSED = 3,
        DOOR_CLOSING_BACK = 4,
        DOOR_OPENING_BACK = 5,
        DOOR_OPEN_BACK = 6,
        DOOR_MAX = 7,
    };

    // The script switches, by slot.
    enum Switch
    {
        PARAM_LOCKED = 0,
        PARAM_STATE_LOCKED = 1,
        PARAM_FORCE_CLOSE = 2,
        PARAM_OPEN_FRONT = 3,
        PARAM_OPEN_BACK = 4,
        PARAM_COUNT = 5,
    };
    static constexpr const char* PARAMETER_NAMES[PARAM_COUNT] = {"locked", "DoorState_locked", "Force close",
                                                                 "open front", "open back"};

    static constexpr int PROMPT_TEXT_ID = 1120;
    static constexpr float CONTEXT_TEXT_TIME = 1.0f;
    static constexpr float RATTLE_SFX_TIME = 1.5f;
    static constexpr float MIN_FACING_DOT = 0.1f;
    // The door closes once the player is farther than 4.
    static constexpr float CLOSE_DISTANCE_SQR = 16.0f;
    static constexpr float IMMEDIATE_STEP = 0.1f;
    static constexpr float IMMEDIATE_START_TIME = 2.0f;

    Door();
    ~Door() override;

    const char* GetClassName() const override { return "Door"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void SetScale(const Vector3& scale) override;
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    void SetEnabled(bool enabled) override;
    void OnEvent(const GameEvent& event) override;
    Parameters* GetParameters() override { return parameters; }
    GrannyModel* GetModel() override { return model; }
    // The door itself and its knob.
    unsigned GetNumPositionableSubObjects() const override { return 2; }
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;

    void ControlledAction(int action) override;
    void ControlledActionDone(int action) override;
    virtual void BakeIrradiance();

    void Create();
    void Destroy();
    void OpenDoorToFront(bool immediately);
    void OpenDoorToBack(bool immediately);
    void CloseDoor(bool immediately);
    void CreateCollision();
    void DestroyCollision();
    void UpdateCollision();
    // Strictly in front of the door plane.
    bool IsInFront(const Vector3& point) const;
    bool GetSwitch(Switch which) const;
    void SetSwitch(Switch which, bool on);
    DoorState GetState() const { return state; }

    Parameters* parameters = nullptr; // owned
    Plane plane;
    Quaternion planeRotation = Quaternion::IDENTITY;
    Vector3 planePosition = Vector3::ZERO;
    String modelName = "<CP>/Props/Meshes/door.gr2";
    Vector3 modelOffset = Vector3(0.6f, 0.0f, 0.0f);
    String animationOpenFrontName = "<CP>/Props/Animations/door_90_left.gr2";
    String animationOpenBackName = "<CP>/Props/Animations/door_90_right.gr2";
    GrannyModel* model = nullptr; // owned
    int openingDoorSfx = -1;
    int closingDoorSfx = -1;
    int closedDoorSfx = -1;
    int rattleDoorSfx = -1;
    int openDoorSfx = -1;
    int unlockDoorSfx = -1;
    float rattleSfxTimer = 0.0f;
    float openingSpeed = 0.5f;
    float closingSpeed = 0.5f;
    float stayOpenTime = 0.0f;
    float currentOpenTime = 0.0f;
    bool requiresItem = false;
    int requiredItem = 111090;
    Vector3 playerPosition = Vector3(0.0f, 90000.0f, 0.0f);
    bool wantToOpen = false;
    bool isInside = false;
    DoorState state = DOOR_CLOSED;
    std::vector<CollisionObject*> collisionBoxes;  // owned
    std::vector<CollisionShape*> collisionShapes;  // owned
    Vector3 collisionScale = Vector3(1.0f, 1.0f, 0.5f);
    Vector3 doorKnobPosition = Vector3::ZERO;
    Quaternion doorKnobRotation = Quaternion::IDENTITY;
    bool addedCollisionToPhysics = false;
    int lockedTextId = 10000;
    int textOpenId = 10001;
    int textItemNeededId = 10002;
    int textItemUsedId = 10003;
    DoorState startState = DOOR_CLOSED;
    bool useOpeningAnimation = true;
    bool unlockEnded = false;
    bool doorHasBeenUnlocked = false;
    IrradianceHelper irradiance;
    PropAttributes* propAttributes = nullptr; // owned
    GameElementPointer triggerToNotify;

private:
    void OpenDoor(bool immediately, unsigned tracker, DoorState opening, DoorState open);
    // Every change of state goes through here, for the run account.
    void SetState(DoorState next);
    void NoteAction(const char* what) const;
    void HandleInside(const GameEvent& event);
    // The text with its first "%itemname%" (any case) replaced by the item's name.
    String ItemText(int textId) const;
    void UpdatePlane();
};
