#pragma once
// A placed inventory item: it sparkles, offers the A-button prompt to the
// player who stands in its trigger facing it, is picked up through the
// player's pickup action (or at once), enters the inventory and tells its
// scripts with TYPE_ITEM_PICKED_UP. A taken item stays in the level and
// draws, emits and offers nothing. The fixed-item variants below (and the
// incense stick) differ only in their item, their shorter level keys and
// what the pickup does.

#include "Game/GameElements/IrradianceHelper.h"
#include "Game/GameElements/PlayerContextItem.h"
#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/Gameplay/Counter.h"
#include "Game/Script/Scripts.h"
#include "Library/Graphics/3d/RepositionableObject.h"

class GeParticleSystem;
class GrannyModel;
class PropAttributes;
class VectorEmitter;

class PickItem : public TriggerShape, public PlayerContextItem, public RepositionableObject
{
public:
    static constexpr int PRIORITY = 9;
    static constexpr int PROMPT_TEXT_ID = 1150;
    // The context button.
    static constexpr int ACTION_CONTEXT = 105;
    // The player faces the item from this dot product of facing and direction on.
    static constexpr float MIN_FACING_DOT = 0.1f;
    // The sparkle emits only while the camera is nearer than 10.
    static constexpr float SPARKLE_DISTANCE_SQR = 100.0f;
    static constexpr float FIXED_ITEM_TRIGGER_SCALE = 1.5f;
    static constexpr const char* PICKUP_SFX = "ZAV_01/sfx/player_foley/pickup/PickUp_01";

    PickItem();
    ~PickItem() override;

    const char* GetClassName() const override { return "PickItem"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    void SetEnabled(bool enabled) override;
    void OnEvent(const GameEvent& event) override;
    Counter* GetCounter() override { return &counter; }
    Scripts* GetScripts() override { return &script; }
    GrannyModel* GetModel() override { return model; }
    int GetPriority() const override { return PRIORITY; }

    // At the hand's contact: the item is taken. At the end: the pickup completes.
    void ControlledAction(int action) override;
    void ControlledActionDone(int action) override;
    virtual void BakeIrradiance();
    // True when the pickup's event waits for the panel to close.
    virtual bool ShowItemInfo();
    virtual void OnPickedUp();

    // The inventory's model of the item; no model for an item without one.
    void Create(const char* name);
    void Destroy();
    void PickUpItem();
    void PickUpFinished();
    void SendPickedUpEvent();
    // False without the preset.
    bool StartParticleFx();
    void StopParticleFx();
    void UpdateParticleFx();

    Scripts script;
    Counter counter;
    int itemId = 0;
    const char* pickItemSfx = PICKUP_SFX;
    GeParticleSystem* particles = nullptr;
    VectorEmitter* emitter = nullptr; // owned
    float emitterTime = 0.0f;
    IrradianceHelper irradiance;
    GrannyModel* model = nullptr; // owned
    float itemTimer = 0.0f;
    Vector3 itemStartPosition = Vector3::ZERO;
    Quaternion itemRotation = Quaternion::IDENTITY;
    Vector3 itemOffset = Vector3::ZERO;
    int textPickItem = 10200;
    PropAttributes* propAttributes = nullptr; // owned
    bool startedPickup = false;
    bool isShowingParticleFx = false;
    bool itemIsPickedUp = false;
    bool isSerializingFromSaveGame = false;
    bool usePickupAnimation = true;
    bool delayedEvent = false;

protected:
    // The variants' level data: a section of their class holding "Pick Item"
    // with the trigger keys, the model placement and the scripts.
    void SerializeFixedItem(Serializer* serializer, const char* name, bool forceTriggerScale);
    // The variants' save data: a section of their class around the item's.
    void SerializeFixedItemSaveData(Serializer* serializer, const char* name);
    // The prompt and the press of a player inside; false when the player faces away.
    bool OfferPickup();
    // Model and placement again once the level data has been read.
    void ApplyReadPlacement();
    void SerializeItemSaveData(Serializer* serializer, const char* name);
};

// Gives more damage for a while.
class DamagePowerUp : public PickItem
{
public:
    DamagePowerUp();
    const char* GetClassName() const override { return "DamagePowerUp"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
};

// Heals at once and does not stay in the inventory.
class HealthPowerUp : public PickItem
{
public:
    static constexpr float HEAL_AMOUNT = 1.0f;
    static constexpr float HEALTH_BAR_TIME = 2.0f;

    HealthPowerUp();
    const char* GetClassName() const override { return "HealthPowerUp"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void OnPickedUp() override;
};

// Refills the oxygen supply through the inventory.
class OxygenBottle : public PickItem
{
public:
    OxygenBottle();
    const char* GetClassName() const override { return "OxygenBottle"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
};
