/*
 * Runs a hinged door as a state machine driven by the player, by script switches and by saved
 * data. A trigger-inside event reaches HandleInside, which answers the context button with a
 * prompt, a rattle, an unlock or a request to open; that request is the flag wantToOpen, set there
 * or in ControlledAction. Update reads it together with isInside and clears both at its end, so
 * they count for one update only. OpenDoor and CloseDoor work in steps: one call starts a swing,
 * and Update calls them again until the animation has finished. After a load the order is Destroy,
 * Create, then placement, because the collision boxes take their pose from the model.
 */
#include "Game/GameElements/Door.h"

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/ContextItemRules.h"
#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Game/HUD/Hud.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix4.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/Parameters.h"

#include <cctype>
#include <string>

static FactoryRegister<GameElement, Door> registerDoor("Door");

namespace
{
constexpr int DOOR_CONTEXT_ACTION = 105;
// Tracker numbers follow the order in which Create adds the animations, front first and back
// second. Changing one without the other would swap the two swings.
constexpr unsigned DOOR_FRONT_TRACKER = 0;
constexpr unsigned DOOR_BACK_TRACKER = 1;

// The sound sections of the level data, with the member each fills.
struct DoorSound
{
    const char* section;
    int Door::*member;
};
// Serialize walks this table both ways, so a new sound needs only a member and a row here.
constexpr DoorSound DOOR_SOUNDS[] = {
    {"Opening Door", &Door::openingDoorSfx}, {"Open Door", &Door::openDoorSfx},
    {"Closing Door", &Door::closingDoorSfx}, {"Closed Door", &Door::closedDoorSfx},
    {"Rattling Door", &Door::rattleDoorSfx}, {"Unlock Door", &Door::unlockDoorSfx},
};

// The level's numbers are not DoorState values: 2 in the level means open to the back, while 2 as
// a DoorState is DOOR_CLOSING_FRONT. Any number but 1 or 2 gives a closed door.
Door::DoorState DoorStartStateFromLevel(int value)
{
    switch (value)
    {
    case 1: return Door::DOOR_OPEN_FRONT;
    case 2: return Door::DOOR_OPEN_BACK;
    default: return Door::DOOR_CLOSED;
    }
}

// The inverse of DoorStartStateFromLevel. States other than the two fully open ones are written as
// 0, closed.
int DoorStartStateToLevel(Door::DoorState state)
{
    return state == Door::DOOR_OPEN_FRONT ? 1 : state == Door::DOOR_OPEN_BACK ? 2 : 0;
}

// HandleInside offers the prompt only in these states, so a leaf that is open or swinging open
// shows none.
bool DoorIsClosedOrClosing(Door::DoorState state)
{
    return state == Door::DOOR_CLOSED || state == Door::DOOR_CLOSING_FRONT || state == Door::DOOR_CLOSING_BACK;
}

// Fully open only. A leaf still opening is left out, so Update lets it finish before it considers
// closing it.
bool DoorIsOpen(Door::DoorState state)
{
    return state == Door::DOOR_OPEN_FRONT || state == Door::DOOR_OPEN_BACK;
}

// Indexed by DoorState, so the order must match the enum: entry 3 is DOOR_CLOSED.
constexpr const char* DOOR_STATE_NAMES[Door::DOOR_MAX] = {
    "DOOR_OPEN_FRONT", "DOOR_OPENING_FRONT", "DOOR_CLOSING_FRONT", "DOOR_CLOSED",
    "DOOR_CLOSING_BACK", "DOOR_OPENING_BACK", "DOOR_OPEN_BACK"};
} // namespace

// Leaves the model null until Create runs. The methods that place the door test for that, so it
// can be moved before it has a model.
Door::Door() : TriggerShape(ALL_TYPES)
{
    parameters = new Parameters(PARAM_COUNT);
    // Parameter i gets slot i, which is what lets GetSwitch and SetSwitch use a Switch value
    // directly as the index.
    for (int i = 0; i < PARAM_COUNT; ++i)
        parameters->AddParameter(PARAMETER_NAMES[i], false, i);
    propAttributes = new PropAttributes(this);
    PropAttributes::ConfigureLitProps(*propAttributes, true);
    UpdatePlane();
}

// Destroy goes first, so the collision objects leave the physics world while the rest of the door
// still exists.
Door::~Door()
{
    Destroy();
    delete propAttributes;
    delete parameters;
}

bool Door::GetSwitch(Switch which) const
{
    return parameters->GetBool(which);
}

void Door::SetSwitch(Switch which, bool on)
{
    parameters->SetValue(which, on);
}

// ---- Level and save data ----------------------------------------------------------------------

void Door::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Door", name);
    TriggerShape::Serialize(serializer, name);
    const bool reading = serializer->IsReading();
    irradiance.Serialize(serializer, name);
    serializer->Update("Door knob position", &doorKnobPosition);
    serializer->Update("Door knob rotation", &doorKnobRotation);
    serializer->Update("modelName: ", modelName);
    serializer->Update("openFrontAnim: ", animationOpenFrontName);
    serializer->Update("openBackAnim: ", animationOpenBackName);
    serializer->Update("opening speed", &openingSpeed);
    serializer->Update("closing speed", &closingSpeed);
    serializer->Update("modelOffset", &modelOffset);
    serializer->Update("collision scale", &collisionScale);
    serializer->Update("Locked Text", &lockedTextId);
    serializer->Update("Open Door Text", &textOpenId);
    serializer->Update("Item needed Text", &textItemNeededId);
    serializer->Update("Item used Text", &textItemUsedId);
    serializer->Update("Use opening anim", &useOpeningAnimation);
    // The start state travels as the level's own number and is turned back into a DoorState only
    // when reading.
    int start = DoorStartStateToLevel(startState);
    serializer->Hint("StartState", "combobox [closed][open front][open back]");
    serializer->Update("StartState", &start);
    if (reading)
        startState = DoorStartStateFromLevel(start);
    parameters->Serialize(serializer, "Parameters", false);
    serializer->Update("Trigger to notify", triggerToNotify);
    serializer->Update("Requires Item", &requiresItem);
    // The item id is present in the data only when the flag is set, so the flag has to be handled
    // first.
    if (requiresItem)
    {
        serializer->Update("Required Game Item", &requiredItem);
        if (reading)
            PlayerInventory::CheckItemId(requiredItem, GetName());
    }
    SoundEngine& sound = SoundEngine::Instance();
    for (const DoorSound& entry : DOOR_SOUNDS)
    {
        serializer->Section(entry.section, "Unknown");
        // Written as the whole path, which reading takes back to the same id.
        String path = reading ? String() : sound.GetEventPathFromUniqueId(this->*entry.member);
        serializer->Update("Sfx_door", path);
        serializer->SectionEnd();
        // A section without a path gives -1, the value these members also start with.
        if (reading)
            this->*entry.member = path.IsEmpty() ? -1 : sound.GetEventUniqueIdFromEventName(path.c_str());
    }
    serializer->SectionEnd();
    if (!reading)
        return;
    // Rebuilds the door from the values just read. Destroy drops what an earlier load built.
    // Create sets only the model's scale, so the two setters are called with the door's own values
    // to pass position and rotation on to the model and its boxes.
    Destroy();
    Create();
    SetPosition(GetPosition());
    SetRotation(GetRotation());
    // A knob at exactly zero counts as not placed and gets a default along the world axes: a door
    // at (10, 0, 5) puts it at (9.7, 1, 5).
    if (doorKnobPosition == Vector3::ZERO)
        doorKnobPosition = GetPosition() + Vector3(-0.3f, 1.0f, 0.0f);
}

// Saves the switches, flags and state of a door in play. On reading, the state is not simply
// assigned but reached through the immediate open and close calls, so that leaf pose and collision
// agree with it.
void Door::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Door", name);
    const char* keys[] = {"Locked", "doorstateLocked", "forceClosed", "OpenBack", "OpenFront"};
    // Pairs with keys by position, not by enum value: here the back switch comes before the front
    // one, the reverse of the enum.
    const Switch slots[] = {PARAM_LOCKED, PARAM_STATE_LOCKED, PARAM_FORCE_CLOSE, PARAM_OPEN_BACK, PARAM_OPEN_FRONT};
    bool values[5];
    for (int i = 0; i < 5; ++i)
    {
        values[i] = GetSwitch(slots[i]);
        serializer->Update(keys[i], &values[i]);
    }
    int status = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &status);
    serializer->Update("has been unlocked", &doorHasBeenUnlocked);
    int savedState = state;
    serializer->Update("doorState", &savedState);
    TriggerShape::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    statusFlags = static_cast<unsigned>(status);
    for (int i = 0; i < 5; ++i)
        SetSwitch(slots[i], values[i]);
    // The door already stands in the saved state, so there is nothing to move.
    if (savedState == state)
        return;
    // A swing caught by the save ends at its goal: a saved 5, DOOR_OPENING_BACK, loads as
    // DOOR_OPEN_BACK, and both closing states load as closed.
    if (savedState == DOOR_OPEN_FRONT || savedState == DOOR_OPENING_FRONT)
        OpenDoorToFront(true);
    else if (savedState == DOOR_OPENING_BACK || savedState == DOOR_OPEN_BACK)
        OpenDoorToBack(true);
    else
        CloseDoor(true);
}

// ---- Model, trackers and collision --------------------------------------------------------------

void Door::Create()
{
    BeginAllocGroup(ALLOCGROUP_PROPS);
    // Without a name the model stays null, and the door then has no trackers and no collision
    // boxes.
    if (!modelName.IsEmpty())
        model = AssetManager::Instance().CreateGrannyModel(modelName.c_str(), nullptr, GrannyScene::LOADFLAG_DEFAULT);
    if (model != nullptr)
    {
        model->SetScale(GetScale());
        // Front before back, to match DOOR_FRONT_TRACKER and DOOR_BACK_TRACKER.
        AddAnimationTracker(model, animationOpenFrontName);
        AddAnimationTracker(model, animationOpenBackName);
    }
    EndAllocGroup();
    // A door that starts open swings there instead of jumping: this begins the animation without
    // the opening sound, and Update carries it on to the open state.
    if (startState == DOOR_OPEN_FRONT)
    {
        PlayAnimation(DOOR_FRONT_TRACKER, openingSpeed, 1, 0.0f);
        SetState(DOOR_OPENING_FRONT);
    }
    else if (startState == DOOR_OPEN_BACK)
    {
        PlayAnimation(DOOR_BACK_TRACKER, openingSpeed, 1, 0.0f);
        SetState(DOOR_OPENING_BACK);
    }
    CreateCollision();
    // The names are used up here, so a further Create needs them set again first.
    modelName = String();
    animationOpenFrontName = String();
    animationOpenBackName = String();
}

// Takes down what Create built and can run with nothing built, as on a first load. Trackers go
// before the model they animate, and the null pointer keeps a second call from deleting it twice.
void Door::Destroy()
{
    DestroyCollision();
    // The loop ends only because each removal shortens trackers.
    while (!trackers.empty())
        RemoveAnimationTracker(trackers.back());
    ResetAnimatable();
    delete model;
    model = nullptr;
}

// Makes one box per mesh, with box i belonging to mesh i. UpdateCollision relies on that pairing,
// so a mesh without bounds still gets a box, of zero size, instead of being skipped.
void Door::CreateCollision()
{
    if (model == nullptr)
        return;
    const Vector3 modelScale = model->GetScale();
    for (int i = 0; i < model->GetMeshCount(); ++i)
    {
        const GrannyMeshTemplate* meshTemplate = model->GetMeshTemplate(static_cast<unsigned>(i));
        Vector3 half = Vector3::ZERO;
        if (meshTemplate != nullptr && meshTemplate->GetBoneBindingCount() > 0)
            half = (meshTemplate->GetBoneBindingOBBMax(0) - meshTemplate->GetBoneBindingOBBMin(0)) * 0.5f;
        // Half the bounds, times the model's scale, times collisionScale. A leaf of 1.2 by 2 by
        // 0.1 at scale 1 with the default collisionScale gives half sizes 0.6, 1 and 0.025.
        half = Vector3(half.x * modelScale.x * collisionScale.x, half.y * modelScale.y * collisionScale.y,
                       half.z * modelScale.z * collisionScale.z);
        CollisionShape* shape = PhysicsUtil::CreateCollisionShapeBox(half);
        CollisionObject* object = PhysicsUtil::CreateCollisionObject(shape);
        Physics::Instance().AddCollisionObject(object, false);
        collisionShapes.push_back(shape);
        collisionBoxes.push_back(object);
    }
    addedCollisionToPhysics = true;
    // The new boxes have no place of their own yet; this puts them on the leaf.
    UpdateCollision();
}

// The order matters: objects leave the physics world, then are deleted, and only then the shapes
// they were built on. The flag keeps objects that were never added from being removed.
void Door::DestroyCollision()
{
    if (addedCollisionToPhysics)
        for (CollisionObject* object : collisionBoxes)
            Physics::Instance().RemoveCollisionObject(object);
    for (CollisionObject* object : collisionBoxes)
        delete object;
    for (CollisionShape* shape : collisionShapes)
        delete shape;
    collisionBoxes.clear();
    collisionShapes.clear();
    addedCollisionToPhysics = false;
}

// Fits each box to the posed leaf by carrying three edges of the mesh bounds into the world.
// OpenDoor and CloseDoor call it when a swing has ended, not at its start.
void Door::UpdateCollision()
{
    if (model == nullptr)
        return;
    // The leaf's pose of the last sampled animation.
    model->UpdateWorldPose();
    const Matrix4 modelMatrix = model->GetMatrix();
    for (int i = 0; i < model->GetMeshCount() && static_cast<size_t>(i) < collisionBoxes.size(); ++i)
    {
        const Model::MeshBinding* binding = model->GetMeshBinding(i);
        const GrannyMeshTemplate* meshTemplate = model->GetMeshTemplate(static_cast<unsigned>(i));
        // Without a bone or bounds there is no pose to follow, so such a box stays where it is.
        if (binding == nullptr || binding->mesh == nullptr || binding->boneIndex < 0 || meshTemplate == nullptr ||
            meshTemplate->GetBoneBindingCount() == 0)
            continue;
        Matrix4 bone;
        model->GetPosedBoneMatrix(binding->boneIndex, bone);
        // Joins the bone's pose to the model's placement, so corners given in bone space come out
        // in the world.
        const Matrix4 toWorld = bone * modelMatrix;
        const Vector3 low = meshTemplate->GetBoneBindingOBBMin(0);
        const Vector3 high = meshTemplate->GetBoneBindingOBBMax(0);
        const Vector3 origin = toWorld * low;
        // Subtracting the transformed low corner removes the translation and leaves pure edge
        // vectors.
        Vector3 edges[3] = {toWorld * Vector3(high.x, low.y, low.z) - origin,
                            toWorld * Vector3(low.x, high.y, low.z) - origin,
                            toWorld * Vector3(low.x, low.y, high.z) - origin};
        Vector3 centre = origin;
        Matrix4 axes = Matrix4::IDENTITY;
        // Half of each edge added to the low corner gives the centre: corners (0, 0, 0) and (1.2,
        // 2, 0.1), untransformed, give (0.6, 1, 0.05). Normalizing drops the edge length, since
        // the size was fixed in CreateCollision, and leaves the axes of the rotation.
        for (int a = 0; a < 3; ++a)
        {
            centre += edges[a] * 0.5f;
            Vector3 axis = edges[a];
            axis.Normalize();
            axes.entry[a * 4 + 0] = axis.x;
            axes.entry[a * 4 + 1] = axis.y;
            axes.entry[a * 4 + 2] = axis.z;
        }
        CollisionObject* object = collisionBoxes[static_cast<size_t>(i)];
        object->SetRotation(Quaternion(axes.GetRotation()));
        object->SetPosition(centre);
    }
}

// ---- Placement ----------------------------------------------------------------------------------

void Door::UpdatePlane()
{
    planePosition = GetPosition();
    planeRotation = GetRotation();
    plane.Set(planePosition + planeRotation * Vector3(-1.0f, 0.0f, 0.0f),
              planePosition + planeRotation * Vector3(1.0f, 0.0f, 0.0f),
              planePosition + planeRotation * Vector3(0.0f, 1.0f, 0.0f));
}

bool Door::IsInFront(const Vector3& point) const
{
    // The sign tells the side. A point exactly in the plane gives 0 and so counts as behind in
    // Update.
    return plane.GetNormal().DotProduct(point) + plane.GetDistance() > 0.0f;
}

// The base class goes first, since UpdatePlane reads the position back from it.
void Door::SetPosition(const Vector3& position)
{
    TriggerShape::SetPosition(position);
    UpdatePlane();
    // The offset turns with the door. With the default of 0.6 along x, an unturned door at (2, 0,
    // 0) has its model at (2.6, 0, 0).
    if (model != nullptr)
        model->SetPosition(position + GetRotation() * modelOffset);
    UpdateCollision();
}

void Door::SetRotation(const Quaternion& rotation)
{
    TriggerShape::SetRotation(rotation);
    UpdatePlane();
    if (model != nullptr)
    {
        model->SetRotation(rotation);
        // Turning the door swings the offset round as well, so the model's position must be worked
        // out again.
        model->SetPosition(GetPosition() + rotation * modelOffset);
    }
    UpdateCollision();
}

// The box sizes are fixed when they are made, so a new scale means building them again. With no
// model yet, Create picks the scale up later.
void Door::SetScale(const Vector3& scale)
{
    TriggerShape::SetScale(scale);
    if (model == nullptr)
        return;
    model->SetScale(scale);
    DestroyCollision();
    CreateCollision();
}

void Door::SetEnabled(bool enabled)
{
    TriggerShape::SetEnabled(enabled);
    UpdateCollision();
}

// Index 1 is the knob, and other indexes mean the door itself. The knob keeps a world position of
// its own, which SetPosition does not change.
void Door::SetSubPosition(const Vector3& position, unsigned index)
{
    if (index == 1)
        doorKnobPosition = position;
    else
        SetPosition(position);
}

void Door::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    if (index == 1)
        doorKnobRotation = rotation;
    else
        SetRotation(rotation);
}

Vector3 Door::GetSubPosition(unsigned index) const
{
    return index == 1 ? doorKnobPosition : GetPosition();
}

Quaternion Door::GetSubRotation(unsigned index) const
{
    return index == 1 ? doorKnobRotation : GetRotation();
}

void Door::BakeIrradiance()
{
    irradiance.BakeIrradiance(GetPosition());
}

// ---- The player at the door ---------------------------------------------------------------------

String Door::ItemText(int textId) const
{
    TextManager& texts = TextManager::Instance();
    std::string text = texts.GetText(textId, 0);
    const std::string itemName = texts.GetText(requiredItem, 0);
    // The lower-case copy serves only for the search. It has the same length as the text, so the
    // place found holds for both: in "Use %ItemName% here" it is 4, and the 10 characters from
    // there give way to the item's name.
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find("%itemname%");
    if (at != std::string::npos)
        text.replace(at, 10, itemName);
    return String(text.c_str());
}

void Door::OnEvent(const GameEvent& event)
{
    TriggerShape::OnEvent(event);
    Player* player = Player::singletonPointer;
    // Ties the trigger to the player at init, which needs the player to exist by then.
    if (event.type == GameEvent::TYPE_INIT && player != nullptr)
        RegisterNotify(this, player);
    if (event.type == GameEvent::TYPE_TRIGGERINSIDE && player != nullptr)
        HandleInside(event);
}

// Expects a player, which OnEvent has checked. The tests run from general to particular: the
// player's state, facing, button, lock, item, and only then opening.
void Door::HandleInside(const GameEvent& event)
{
    Player& player = *Player::singletonPointer;
    switch (ContextItemRules::CurrentState(player))
    {
    case PlayerStateMachine::STATE_DEATH:
    case PlayerStateMachine::STATE_REMOTECONTROL:
    case PlayerStateMachine::STATE_MELEE:
    case PlayerStateMachine::STATE_DESTROY_SYMBOLS:
    // Returning here leaves isInside false, so in these states Update treats the player as being
    // outside.
    case PlayerStateMachine::STATE_AIMING: return;
    default: break;
    }
    // Update judges from this position which side the player is on. An event without an element
    // keeps the last one.
    if (const GameElement* inside = event.parameter.GetGameElement())
        playerPosition = inside->GetPosition();
    // Set before the facing test, so a player who stands in the trigger looking away still keeps
    // an open door from closing by distance.
    isInside = true;
    if (ContextItemRules::FacingDot(player, GetPosition()) < MIN_FACING_DOT)
        return;
    if (player.IsInControlledAction() || player.lockedByTrigger || !DoorIsClosedOrClosing(state))
        return;
    Hud& hud = Hud::Instance();
    const char* prompt = TextManager::Instance().GetText(PROMPT_TEXT_ID, 0);
    // Zero means the button is not pressed, so only the prompt is shown.
    if (InputController::Instance().ReadInput(DOOR_CONTEXT_ACTION, 0) == 0.0f)
    {
        hud.DisplayAButton(prompt, 0.0f, false);
        return;
    }
    // The lock comes before the item: a locked door rattles even when the player carries what it
    // needs.
    if (GetSwitch(PARAM_LOCKED))
    {
        player.DoContextAction(Player::CONTROLLED_RATTLE_DOOR, doorKnobPosition, this);
        if (lockedTextId != 0)
            hud.DisplayContextActionText(TextManager::Instance().GetText(lockedTextId, 0), CONTEXT_TEXT_TIME, false);
        hud.DisplayAButton(prompt, 0.0f, false);
        return;
    }
    if (requiresItem && !doorHasBeenUnlocked)
    {
        if (PlayerInventory::Instance().HasItem(requiredItem))
        {
            // The item is not spent yet; ControlledActionDone takes it when the unlock action is
            // over.
            player.DoContextAction(Player::CONTROLLED_UNLOCK_DOOR, doorKnobPosition, this);
            PlaySoundFx(unlockDoorSfx);
            hud.DisplayContextActionText(ItemText(textItemUsedId).c_str(), CONTEXT_TEXT_TIME, false);
        }
        else
        {
            player.DoContextAction(Player::CONTROLLED_RATTLE_DOOR, doorKnobPosition, this);
            hud.DisplayContextActionText(ItemText(textItemNeededId).c_str(), CONTEXT_TEXT_TIME, false);
        }
        hud.DisplayAButton(prompt, 0.0f, false);
        return;
    }
    // With the animation, the leaf waits until ControlledAction reports the hand at the knob.
    // Without it, the press alone asks for the opening.
    if (useOpeningAnimation)
    {
        if (player.DoContextAction(Player::CONTROLLED_OPEN_DOOR, doorKnobPosition, this))
            NoteAction("the player's open-door action begun");
        // Makes the test above turn the player away until the lock is lifted; ControlledActionDone
        // asks for that through shouldUnlock.
        player.lockedByTrigger = true;
    }
    else
    {
        wantToOpen = true;
    }
}

void Door::NoteAction(const char* what) const
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled() && GetName() != nullptr)
        account.Note(String::Create("door %s: %s", GetName(), what).c_str());
}

// A rattle only makes its sound. Any other action notifies the trigger and asks for the door to
// open.
void Door::ControlledAction(int action)
{
    if (action == Player::CONTROLLED_RATTLE_DOOR)
    {
        PlaySoundFx(rattleDoorSfx);
        rattleSfxTimer = RATTLE_SFX_TIME;
        return;
    }
    NoteAction("the player's hand at the knob");
    triggerToNotify.ResolveGameElements();
    // Only the first element is told, and only if it is a TriggerElement.
    if (triggerToNotify.GetCount() > 0)
        if (auto* trigger = dynamic_cast<TriggerElement*>(triggerToNotify.GetGameElement(0)))
        {
            ScriptParameter one;
            one.SetInt(1);
            trigger->OnEvent(GameEvent(GameEvent::TYPE_MINIGAME_EVENT, one));
        }
    // Lasts until the end of the next Update, which opens the door only if it is closed and the
    // player is also inside.
    wantToOpen = true;
}

// The unlocked flag is kept in the save data, so the item is not asked for again after a load.
void Door::ControlledActionDone(int action)
{
    if (action == Player::CONTROLLED_UNLOCK_DOOR)
    {
        doorHasBeenUnlocked = true;
        if (requiresItem)
            PlayerInventory::Instance().RemoveItem(requiredItem);
    }
    if (Player* player = Player::singletonPointer)
        player->shouldUnlock = true;
}

// ---- Movement -----------------------------------------------------------------------------------

void Door::SetState(DoorState next)
{
    if (next == state)
        return;
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled() && GetName() != nullptr)
    {
        // Where the player stands decides the side and whether it closes.
        String where = String("no player");
        if (const Player* player = Player::singletonPointer)
        {
            const Vector3 at = player->GetPosition();
            where = String::Create("player at (%.2f, %.2f, %.2f), %.2f from it, %s its trigger",
                                   static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                                   static_cast<double>((at - GetPosition()).Length()), isInside ? "inside" : "outside");
        }
        // Noted before the assignment below, because the text names both the new and the old
        // state.
        account.Note(String::Create("door %s state %s (was %s), %s", GetName(), DOOR_STATE_NAMES[next],
                                    DOOR_STATE_NAMES[state], where.c_str())
                         .c_str());
    }
    state = next;
}

// Takes one step for either side. From closed it starts the swing; while opening it waits for the
// tracker to finish; in other states a stepped call does nothing, so a closing leaf is not turned
// back.
void Door::OpenDoor(bool immediately, unsigned tracker, DoorState opening, DoorState open)
{
    if (immediately)
    {
        // Starts late in the clip and advances one small step, so that the model is posed before
        // UpdateCollision reads it. No sound is played on this path.
        PlayAnimation(tracker, 1.0f, 1, IMMEDIATE_START_TIME);
        UpdateAnimatable(IMMEDIATE_STEP);
        if (model != nullptr)
            model->Update(IMMEDIATE_STEP);
        SetState(open);
        UpdateCollision();
        return;
    }
    if (state == DOOR_CLOSED)
    {
        PlayAnimation(tracker, openingSpeed, 1, 0.0f);
        SetState(opening);
        PlaySoundFx(openingDoorSfx);
    }
    else if (state == opening && IsFinished(tracker))
    {
        // Pausing holds the leaf at the end of its swing, and the boxes then move to that pose.
        PauseAnimation(tracker);
        PlaySoundFx(openDoorSfx);
        SetState(open);
        UpdateCollision();
    }
}

void Door::OpenDoorToFront(bool immediately)
{
    OpenDoor(immediately, DOOR_FRONT_TRACKER, DOOR_OPENING_FRONT, DOOR_OPEN_FRONT);
}

void Door::OpenDoorToBack(bool immediately)
{
    OpenDoor(immediately, DOOR_BACK_TRACKER, DOOR_OPENING_BACK, DOOR_OPEN_BACK);
}

// Mirrors OpenDoor, but picks the side from the present state, so that the leaf returns by the
// animation that opened it. Unlike an opening, it may interrupt a swing still under way.
void Door::CloseDoor(bool immediately)
{
    const bool back = state == DOOR_OPEN_BACK || state == DOOR_OPENING_BACK || state == DOOR_CLOSING_BACK;
    const unsigned tracker = back ? DOOR_BACK_TRACKER : DOOR_FRONT_TRACKER;
    if (immediately)
    {
        ResumeAnimation(tracker, 0.0f, 1, 0.0f);
        UpdateAnimatable(IMMEDIATE_STEP);
        if (model != nullptr)
            model->Update(IMMEDIATE_STEP);
        SetState(DOOR_CLOSED);
        UpdateCollision();
        return;
    }
    const DoorState closing = back ? DOOR_CLOSING_BACK : DOOR_CLOSING_FRONT;
    if (state == DOOR_OPEN_BACK || state == DOOR_OPENING_BACK || state == DOOR_OPEN_FRONT ||
        state == DOOR_OPENING_FRONT)
    {
        // The negative speed runs the opening animation backwards: the default closingSpeed of 0.5
        // gives -0.5.
        ResumeAnimation(tracker, -closingSpeed, 1, 0.0f);
        SetState(closing);
        PlaySoundFx(closingDoorSfx);
    }
    else if (state == closing && IsFinished(tracker))
    {
        SetState(DOOR_CLOSED);
        PauseAnimation(tracker);
        PlaySoundFx(closedDoorSfx);
        UpdateCollision();
    }
}

void Door::Update(float dt)
{
    TriggerShape::Update(dt);
    // Animations advance before the state logic, so the finish tests below see this frame's time.
    UpdateAnimatable(dt);
    if (model != nullptr)
        model->Update(dt);
    if (rattleSfxTimer > 0.0f)
        rattleSfxTimer -= dt;
    const bool behind = !IsInFront(playerPosition);
    // A script's opening skips the lock and item tests, which only HandleInside makes. The switch
    // stays on until the door is found open on that side, and front wins when both are set.
    if (GetSwitch(PARAM_OPEN_FRONT))
    {
        if (state == DOOR_OPEN_FRONT)
            SetSwitch(PARAM_OPEN_FRONT, false);
        OpenDoorToFront(false);
    }
    else if (GetSwitch(PARAM_OPEN_BACK))
    {
        if (state == DOOR_OPEN_BACK)
            SetSwitch(PARAM_OPEN_BACK, false);
        OpenDoorToBack(false);
    }
    const bool closing = state == DOOR_CLOSING_FRONT || state == DOOR_CLOSING_BACK;
    // A door swinging open goes on whatever the player does.
    if (state == DOOR_OPENING_FRONT)
    {
        OpenDoorToFront(false);
    }
    else if (state == DOOR_OPENING_BACK)
    {
        OpenDoorToBack(false);
    }
    else if (isInside && !GetSwitch(PARAM_STATE_LOCKED) && !closing)
    {
        currentOpenTime = 0.0f;
        if (DoorIsOpen(state) && GetSwitch(PARAM_FORCE_CLOSE))
        {
            CloseDoor(false);
            // Can be cleared at once, since the closing state now keeps the swing going through
            // the branch below.
            SetSwitch(PARAM_FORCE_CLOSE, false);
        }
        else if (state == DOOR_CLOSED && wantToOpen)
        {
            // The leaf swings away from the player: someone behind the plane gets the front swing,
            // someone in front the back one.
            if (behind)
                OpenDoorToFront(false);
            else
                OpenDoorToBack(false);
        }
    }
    else
    {
        currentOpenTime += dt;
        if (state != DOOR_CLOSED)
        {
            // Forcing works even while PARAM_STATE_LOCKED is set, which otherwise holds the door
            // as it is.
            if (GetSwitch(PARAM_FORCE_CLOSE))
            {
                CloseDoor(false);
            }
            else if (!GetSwitch(PARAM_STATE_LOCKED))
            {
                const Player* player = Player::singletonPointer;
                // Compares squares to spare the root: 3 away gives 9 and the door stays open, 5
                // away gives 25 and it closes. Without a player it does not count as far.
                const bool far = player != nullptr &&
                                 (player->GetPosition() - GetPosition()).SquaredLength() > CLOSE_DISTANCE_SQR;
                if (closing || (DoorIsOpen(state) && far))
                    CloseDoor(false);
            }
        }
        // A closed door has met the request; left on, the switch would shut the door again at its
        // next opening.
        if (state == DOOR_CLOSED)
            SetSwitch(PARAM_FORCE_CLOSE, false);
    }
    // Both must be set anew by events before the next Update, which is how the door notices that
    // the player has left.
    wantToOpen = false;
    isInside = false;
}

// Restores the switches, then heads for the start state with an ordinary swing and its sounds. The
// single call here only starts the movement; Update finishes it.
void Door::Reset()
{
    TriggerShape::Reset();
    parameters->CopyStartToDynamicValues();
    wantToOpen = false;
    if (state == startState)
        return;
    if (startState == DOOR_OPEN_FRONT)
    {
        wantToOpen = true;
        OpenDoorToFront(false);
    }
    else if (startState == DOOR_OPEN_BACK)
    {
        wantToOpen = true;
        OpenDoorToBack(false);
    }
    else
    {
        CloseDoor(false);
    }
}

void Door::Render()
{
    // The shadow pass needs only the leaf's shape, so it skips the base class and the lit
    // technique.
    if (HasStatus(STATUS_RENDERING_SHADOW))
    {
        if (IsVisible() && model != nullptr)
            model->Render();
        return;
    }
    TriggerShape::Render();
    if (!IsVisible() || model == nullptr)
        return;
    // Without a technique the leaf is not drawn.
    if (Technique* technique = propAttributes->PrepareTechnique(&irradiance.color, nullptr))
        PropAttributes::RenderModel(model, technique, false);
}
