#pragma once
// The scripted trigger a level designer places: a trigger volume that is its
// own notify element and carries scripts, a flag word, a counter and an
// optional camera that is pushed while the player is inside. Restored from a
// save, it keeps the saved registry and does not run its start-up scripts.

#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/Gameplay/Counter.h"
#include "Game/Gameplay/Flags.h"
#include "Game/Script/Scripts.h"
#include "Library/GameElements/GameElementPointer.h"

class CameraElement;

class TriggerElement : public TriggerShape
{
public:
    static constexpr int PRIORITY = 10;

    TriggerElement();

    const char* GetClassName() const override { return "TriggerElement"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    Flags* GetFlags() override { return &flags; }
    Counter* GetCounter() override { return &counter; }
    Scripts* GetScripts() override { return &script; }
    int GetPriority() const override { return PRIORITY; }

    // The first linked element when it is a camera element, else null.
    CameraElement* GetLinkedCameraElement() const;
    // The first element of the pointer when it is a camera element, else null.
    static CameraElement* ResolveCameraElement(const GameElementPointer& pointer);

    Scripts script;
    Flags flags;
    Counter counter;
    GameElementPointer linkedToCameraElement;
    bool isLinkedToCameraElement = false;
    bool registerPlayerOnInit = false;
    bool unregisterPlayerOnTriggerLeave = false;
    bool isSerializingFromSaveGame = false;
};
