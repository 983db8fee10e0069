/*
 * Runs items that lie in the level until the player takes them: a trigger volume with an optional
 * model, a sparkle and a script. Trigger events lead to a prompt, and the action key starts the
 * pickup, either at once or through a player animation that calls back. PickUpItem marks the item
 * as taken, PickUpFinished puts it in the inventory, and the final OnPickedUp is held back until
 * the HUD's text is gone. The sparkle is driven by state flags that Update compares each frame.
 * The variants at the end fix the item id and, for health, what the pickup does.
 */
#include "Game/GameElements/PickItem.h"

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/ContextItemRules.h"
#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/VisualFx/ParticleFxPresets.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Platform/Platform.h"
#include "Library/Text/TextManager.h"

static FactoryRegister<GameElement, PickItem> registerPickItem("PickItem");
static FactoryRegister<GameElement, DamagePowerUp> registerDamagePowerUp("DamagePowerUp");
static FactoryRegister<GameElement, HealthPowerUp> registerHealthPowerUp("HealthPowerUp");
static FactoryRegister<GameElement, OxygenBottle> registerOxygenBottle("OxygenBottle");

namespace
{
constexpr float PICK_ITEM_BOUNDING_RADIUS = 20.0f;

// The inventory's model file of the item; empty when the item has none.
String ItemModelFile(int itemId)
{
    // The image id is checked against both ends of the table before it is used as an index, and an
    // empty table entry counts as no model.
    const PlayerInventory::GameItemData* data = PlayerInventory::GetItemData(itemId);
    if (data == nullptr || data->imageId < 0 || data->imageId >= PlayerInventory::MODEL_COUNT ||
        PlayerInventory::ITEM_MODEL_FILENAMES[data->imageId][0] == '\0')
        return String();
    return PlayerInventory::GetItemModelName(itemId);
}
} // namespace

PickItem::PickItem() : TriggerShape(ALL_TYPES), RepositionableObject(this), script(this), counter(this)
{
    SetBoundingSphere(Sphere(Vector3::ZERO, PICK_ITEM_BOUNDING_RADIUS));
    propAttributes = new PropAttributes(this);
    PropAttributes::ConfigureLitProps(*propAttributes, false);
}

PickItem::~PickItem()
{
    // Frees the sparkle emitter and the model; the prop attributes live as long as the element and
    // go last.
    Destroy();
    delete propAttributes;
}

void PickItem::Create(const char* name)
{
    // An item without a model file is valid: it stays a working trigger, which is why later code
    // tests the model for null.
    const String file = ItemModelFile(itemId);
    if (file.IsEmpty())
        return;
    BeginAllocGroup(ALLOCGROUP_DOLLIES);
    model = AssetManager::Instance().CreateGrannyModel(file.c_str(), nullptr, GrannyScene::LOADFLAG_DEFAULT);
    EndAllocGroup();
    if (model == nullptr)
    {
        Warning("'%s': Loading model for item id '%d' failed!\n", name != nullptr ? name : "", itemId);
        return;
    }
    model->SetPosition(GetPosition() + itemOffset);
    // The item's own rotation is combined with the element's, while the offset above is added
    // unrotated: an element at (10, 0, 0) with offset (0, 1, 0) has its model at (10, 1, 0)
    // whichever way it faces.
    model->SetRotation(itemRotation * GetRotation());
    // StartParticleFx reads this sphere's centre to place the sparkle.
    model->ComputeBoundingSphere();
}

void PickItem::Destroy()
{
    // The emitter was cloned with the model as its argument, so it is released before the model.
    StopParticleFx();
    delete model;
    model = nullptr;
}

void PickItem::ApplyReadPlacement()
{
    // The item id may have changed with the keys, so the old model is dropped and a new one made
    // before the placement is applied. The start position is stored last, from the placement just
    // read.
    Destroy();
    Create(GetName());
    SetPosition(GetPosition());
    SetRotation(GetRotation());
    StoreStartPosition();
}

void PickItem::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Pick Item", name);
    TriggerShape::Serialize(serializer, name);
    serializer->Update("Item Offset", &itemOffset);
    serializer->Update("Item Rotation", &itemRotation);
    irradiance.Serialize(serializer, name);
    serializer->Update("Item Id", &itemId);
    serializer->Update("Pick up text", &textPickItem);
    serializer->Update("Script", &script);
    serializer->Update("use Pickup Animation", &usePickupAnimation);
    serializer->SectionEnd();
    if (serializer->IsReading())
        ApplyReadPlacement();
}

// Reads fewer keys than Serialize: no item id, text, light or animation switch. The id therefore
// has to be set by the subclass constructor, because ApplyReadPlacement picks the model from it.
void PickItem::SerializeFixedItem(Serializer* serializer, const char* name, bool forceTriggerScale)
{
    serializer->Section(GetClassName(), name);
    serializer->Section("Pick Item", name);
    TriggerShape::Serialize(serializer, name);
    serializer->Update("Item Offset", &itemOffset);
    serializer->Update("Item Rotation", &itemRotation);
    serializer->Update("Script", &script);
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Applied after the reading, so it overrides whatever scale the trigger's keys held.
    if (forceTriggerScale)
        SetScale(Vector3(FIXED_ITEM_TRIGGER_SCALE, FIXED_ITEM_TRIGGER_SCALE, FIXED_ITEM_TRIGGER_SCALE));
    ApplyReadPlacement();
}

void PickItem::SerializeItemSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("PickItem", name);
    serializer->Update("PickedUp", &itemIsPickedUp);
    int status = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &status);
    // Position and rotation pass through locals so that a reading goes through the setters below,
    // which also move the model and drop the old emitter.
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("position", &position);
    serializer->Update("rotation", &rotation);
    TriggerShape::SerializeSaveData(serializer, name);
    counter.SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    statusFlags = static_cast<unsigned>(status);
    SetPosition(position);
    SetRotation(rotation);
    isSerializingFromSaveGame = true;
    // A pickup in progress is not saved. The flag is cleared before UpdateParticleFx, which
    // decides from it and from the loaded picked-up state whether the item sparkles.
    startedPickup = false;
    UpdateParticleFx();
    script.Reset();
}

void PickItem::SerializeSaveData(Serializer* serializer, const char* name)
{
    SerializeItemSaveData(serializer, name);
}

void PickItem::SerializeFixedItemSaveData(Serializer* serializer, const char* name)
{
    serializer->Section(GetClassName(), name);
    SerializeItemSaveData(serializer, name);
    serializer->SectionEnd();
}

void PickItem::SetPosition(const Vector3& position)
{
    TriggerShape::SetPosition(position);
    if (model != nullptr)
        model->SetPosition(position + itemOffset);
    // The emitter's position is fixed when it is made. Dropping it and clearing the flag makes the
    // next UpdateParticleFx build one at the new place.
    StopParticleFx();
    isShowingParticleFx = false;
}

void PickItem::SetRotation(const Quaternion& rotation)
{
    TriggerShape::SetRotation(rotation);
    if (model != nullptr)
        model->SetRotation(itemRotation * rotation);
    StopParticleFx();
    isShowingParticleFx = false;
}

void PickItem::SetEnabled(bool enabled)
{
    if (!enabled)
    {
        // Done here as well as in UpdateParticleFx, so the sparkle ends at once and does not wait
        // for another update.
        StopParticleFx();
        isShowingParticleFx = false;
    }
    TriggerShape::SetEnabled(enabled);
}

void PickItem::BakeIrradiance()
{
    irradiance.BakeIrradiance(GetPosition());
}

void PickItem::Render()
{
    TriggerShape::Render();
    // A taken item keeps its model in memory and is merely not drawn, so Reset can bring it back
    // without loading.
    if (model == nullptr || itemIsPickedUp)
        return;
    if (Technique* technique = propAttributes->PrepareTechnique(&irradiance.color, nullptr))
        PropAttributes::RenderModel(model, technique, false);
}

void PickItem::Update(float dt)
{
    TriggerShape::Update(dt);
    UpdateParticleFx();
    // The flag can be set while there is no emitter, since a failed start is not recorded; hence
    // the separate null tests.
    if (isShowingParticleFx && emitter != nullptr && particles != nullptr && !HasStatus(STATUS_CULLED))
    {
        const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
        FastParticleSystem* system = particles->GetParticleSystem();
        if (camera != nullptr && system != nullptr &&
            (camera->position - GetPosition()).SquaredLength() < SPARKLE_DISTANCE_SQR)
        {
            // The fraction of a particle is carried over to the next frame. At 30 particles a
            // second and dt 0.02, the first frame gives 0.6 and emits none, the second reaches
            // 1.2, emits one and keeps 0.2.
            emitterTime += dt * system->emitterSpeed * system->emitterSpeedFactor.ToFloat();
            const int count = static_cast<int>(emitterTime);
            emitterTime -= static_cast<float>(count);
            if (count > 0)
                system->EmitParticles(static_cast<unsigned>(count), emitter);
        }
    }
    // The second half of a pickup whose panel was shown: the event set aside by PickUpFinished
    // goes out once the HUD no longer holds a persistent text.
    if (delayedEvent && !Hud::Instance().persistentTextDisplayed)
    {
        // Cleared before the call, so the event goes out once for each pickup.
        delayedEvent = false;
        OnPickedUp();
    }
}

void PickItem::Reset()
{
    StopParticleFx();
    isShowingParticleFx = false;
    // With the flags back at their start values, the next UpdateParticleFx sees the item as
    // available and starts the sparkle again.
    itemIsPickedUp = false;
    startedPickup = false;
    delayedEvent = false;
    itemTimer = 0.0f;
    TriggerShape::Reset();
    script.Reset();
    counter.Reset();
}

void PickItem::OnEvent(const GameEvent& event)
{
    // The shared context-item rules get the event first and are given the lambda as the step that
    // passes it on to the script.
    ContextItemRules::HandleEvent(*this, isSerializingFromSaveGame, event,
                                  [&]
                                  {
                                      if (event.type == GameEvent::TYPE_TRIGGERINSIDE && !OfferPickup())
                                          return; // facing away, the scripts do not hear of the player
                                      script.OnEvent(event);
                                  });
}

// The result says whether the script may hear of the player, not whether a pickup began. It is
// false only when the player faces away; a missing prompt or an unpressed key still gives true.
bool PickItem::OfferPickup()
{
    Player* player = Player::singletonPointer;
    // No prompt while this item is already being taken or the player is held by a trigger, yet the
    // event still goes on to the script.
    if (player == nullptr || startedPickup || itemIsPickedUp || player->lockedByTrigger ||
        !ContextItemRules::IsFreeForPrompt(*player))
        return true;
    if (ContextItemRules::FacingDot(*player, GetPosition()) < MIN_FACING_DOT)
        return false;
    Hud::Instance().DisplayAButton(TextManager::Instance().GetText(PROMPT_TEXT_ID, 0), 0.0f, true);
    if (InputController::Instance().ReadInput(ACTION_CONTEXT, 0) == 0.0f)
        return true;
    // Without the animation both halves of the pickup run in one go. Otherwise this element is
    // handed to the player's action, and ControlledAction and ControlledActionDone run the same
    // two halves separately.
    if (!usePickupAnimation)
    {
        PickUpItem();
        PickUpFinished();
    }
    else if (player->DoContextAction(Player::CONTROLLED_PICKUP_ITEM, GetPosition(), this))
    {
        // Set only when the player accepted the action. From then on OfferPickup shows no second
        // prompt and UpdateParticleFx ends the sparkle; a refused action changes nothing, so the
        // key can be tried again.
        startedPickup = true;
        player->lockedByTrigger = true;
        PlaySoundFx(String(pickItemSfx));
    }
    return true;
}

void PickItem::ControlledAction(int)
{
    PickUpItem();
}

void PickItem::ControlledActionDone(int)
{
    PickUpFinished();
}

void PickItem::PickUpItem()
{
    // A repeated call changes nothing once the item is taken.
    if (itemIsPickedUp)
        return;
    itemIsPickedUp = true;
    startedPickup = false;
    if (Player* player = Player::singletonPointer)
        UnregisterNotify(static_cast<GameElement*>(player));
}

void PickItem::PickUpFinished()
{
    // When a panel is shown, Update sends the event later; otherwise it would go out right here.
    if (ShowItemInfo())
        delayedEvent = true;
    else
        OnPickedUp();
    // The item enters the inventory at once, even while its event waits. HealthPowerUp::OnPickedUp
    // relies on this when it takes the piece out again.
    PlayerInventory::Instance().AddItem(itemId, 1, true);
    if (model != nullptr)
        model->FreeVertexUnit();
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled() && GetName() != nullptr)
        account.Note(String::Create("pickup %s: item %d taken, the inventory holds %d%s", GetName(), itemId,
                                    PlayerInventory::Instance().GetItemCount(itemId),
                                    delayedEvent ? ", its event waits for the panel" : "")
                         .c_str());
}

bool PickItem::ShowItemInfo()
{
    Hud::Instance().DisplayPickupText(itemId, true);
    return true;
}

void PickItem::OnPickedUp()
{
    SendPickedUpEvent();
}

void PickItem::SendPickedUpEvent()
{
    ScriptParameter item;
    item.SetInt(itemId);
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled() && GetName() != nullptr)
        account.Note(String::Create("pickup %s: TYPE_ITEM_PICKED_UP with %d sent, game %s", GetName(), itemId,
                                    GameSettings::Instance().IsGameTimePaused() ? "paused" : "running")
                         .c_str());
    // Sent to the element itself, so it takes the same way through OnEvent and the context-item
    // rules as outside events, with the item id as its parameter.
    OnEvent(GameEvent(GameEvent::TYPE_ITEM_PICKED_UP, item));
}

bool PickItem::StartParticleFx()
{
    particles = ParticleFxPresets::Instance().GetEffect(itemId == PlayerInventory::ITEM_INCENSE_STICK ? "IncenseStick"
                                                                                                      : "PickItem");
    FastParticleSystem* system = particles != nullptr ? particles->GetParticleSystem() : nullptr;
    if (system == nullptr)
        return false;
    emitterTime = 0.0f;
    // A start without a stop in between must not leak the earlier emitter.
    delete emitter;
    emitter = system->positionEmitter.CloneEmitter(model);
    if (emitter == nullptr)
        return false;
    // Sums the element's position, the item offset, the preset emitter's own position and the
    // model sphere's centre. With (4, 0, 2), (0, 1, 0), (0, 0.5, 0) and (0, 0.25, 0) the sparkle
    // sits at (4, 1.75, 2).
    Vector3 at = GetPosition() + itemOffset + emitter->GetPosition();
    if (model != nullptr)
        at += model->GetBoundingSphere().position;
    emitter->SetPosition(at);
    return true;
}

void PickItem::StopParticleFx()
{
    // Only the cloned emitter is owned here; the particle system came from the presets and is left
    // alone.
    delete emitter;
    emitter = nullptr;
}

void PickItem::UpdateParticleFx()
{
    const bool wanted = IsEnabled() && !itemIsPickedUp && !startedPickup;
    // Acts on changes only, so calling it every frame does not rebuild the emitter.
    if (wanted == isShowingParticleFx)
        return;
    if (wanted)
        StartParticleFx();
    else
        StopParticleFx();
    // Records what was wanted, even if the start failed. A failed start is thus not repeated each
    // frame, but only after the flag has been cleared or the state has changed.
    isShowingParticleFx = wanted;
}

// ---- The fixed-item variants ------------------------------------------------------------------

DamagePowerUp::DamagePowerUp()
{
    // The id must be in place before the keys are read, since they do not contain it and the model
    // is chosen from it.
    itemId = PlayerInventory::ITEM_DAMAGE_POWERUP;
}

void DamagePowerUp::Serialize(Serializer* serializer, const char* name)
{
    SerializeFixedItem(serializer, name, true);
}

void DamagePowerUp::SerializeSaveData(Serializer* serializer, const char* name)
{
    SerializeFixedItemSaveData(serializer, name);
}

HealthPowerUp::HealthPowerUp()
{
    itemId = PlayerInventory::ITEM_HEALTH_POWERUP;
}

void HealthPowerUp::Serialize(Serializer* serializer, const char* name)
{
    SerializeFixedItem(serializer, name, true);
}

void HealthPowerUp::SerializeSaveData(Serializer* serializer, const char* name)
{
    SerializeFixedItemSaveData(serializer, name);
}

// Replaces the base behaviour: the item is consumed as soon as its panel is gone, by showing the
// health bar for a while, healing the player and removing the piece that PickUpFinished added.
void HealthPowerUp::OnPickedUp()
{
    if (HudPlayerStatus* bar = Hud::Instance().GetHealthBar())
        bar->visibleTimer = HEALTH_BAR_TIME;
    if (Player* player = Player::singletonPointer)
        player->Heal(HEAL_AMOUNT);
    PlayerInventory::Instance().RemoveItem(itemId);
}

OxygenBottle::OxygenBottle()
{
    itemId = PlayerInventory::ITEM_OXYGENBOTTLE;
}

void OxygenBottle::Serialize(Serializer* serializer, const char* name)
{
    // Unlike the two power-ups, the bottle keeps the trigger scale read from its keys.
    SerializeFixedItem(serializer, name, false);
}

void OxygenBottle::SerializeSaveData(Serializer* serializer, const char* name)
{
    SerializeFixedItemSaveData(serializer, name);
}
