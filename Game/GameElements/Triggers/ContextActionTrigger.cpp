/*
 * Runs a look-at prompt on top of an ordinary trigger volume. Update decides whether the player
 * stands in lookatShape and faces the target, and leaves the answer in lookedAtLastFrame.
 * OnInside, run when the trigger's own inside event arrives, reads that flag to send the script
 * events, offer the HUD texts and push a point of interest while C is held. The sub-object methods
 * expose the trigger's shape, the look-at point and the second shape through one index range,
 * which Classify splits.
 */
#include "Game/GameElements/Triggers/ContextActionTrigger.h"

#include "Game/Enemy/EnemyManager.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Text/TextManager.h"

static FactoryRegister<GameElement, ContextActionTrigger> registerContextActionTrigger("ContextActionTrigger");

namespace
{
// A player without a state machine counts as moving, so a missing machine neither stops Update nor
// withholds the prompt in OnInside.
PlayerStateMachine::State ContextPlayerState(const Player& player)
{
    return player.stateMachine != nullptr ? player.stateMachine->currentState : PlayerStateMachine::STATE_MOVEMENT;
}
} // namespace

ContextActionTrigger::ContextActionTrigger() : lookatShape(ALL_TYPES) {}

Vector3 ContextActionTrigger::GetLookatTarget() const
{
    lookatObject.ResolveGameElements();
    // The offset raises the object's position alone: an object at height 1.0 with an offset of 0.5
    // gives a target at 1.5. Without a resolved object lookatPoint is returned as it was set.
    if (lookatObject.GetCount() > 0)
        if (const GameElement* element = lookatObject.GetGameElement(0))
            return element->GetPosition() + Vector3(0.0f, lookatObjectYOffset, 0.0f);
    return lookatPoint;
}

void ContextActionTrigger::Update(float deltaTime)
{
    TriggerShape::Update(deltaTime);
    lookatShape.Update(deltaTime);
    // Cleared before the tests, so each early return below leaves it false and OnInside then sends
    // no look event and shows no prompt.
    lookedAtLastFrame = false;
    Player* player = Player::singletonPointer;
    if (player == nullptr || !lookatShape.GetShape()->IsInside(player->GetPosition()) ||
        ContextPlayerState(*player) == PlayerStateMachine::STATE_CONTEXTACTION || player->IsSensing())
        return;
    const Vector3 target = GetLookatTarget();
    Vector3 toTarget = target - player->GetPosition() + Vector3(0.0f, LOOKAT_EYE_HEIGHT, 0.0f);
    toTarget.Normalize();
    // In the half space in front of the player.
    if (toTarget.DotProduct(player->GetDirection()) <= 0.0f)
        return;
    // withoutLookAt and active enemies suppress just the turn of the head. The target still counts
    // as looked at, so the events and the prompt go on.
    if (!withoutLookAt && EnemyManager::Instance().GetActiveEnemyCount() == 0)
        player->Lookat(target);
    lookedAtLastFrame = true;
}

void ContextActionTrigger::Render()
{
    TriggerShape::Render();
    lookatShape.Render();
}

void ContextActionTrigger::SetEnabled(bool enabled)
{
    TriggerElement::SetEnabled(enabled);
    lookatShape.SetEnabled(enabled);
}

void ContextActionTrigger::OnEvent(const GameEvent& event)
{
    // OnInside sends its own events back through this method. Their types differ from
    // TYPE_TRIGGERINSIDE, so they reach the base handler without starting OnInside again.
    TriggerElement::OnEvent(event);
    if (event.type == GameEvent::TYPE_INIT)
        lookatShape.UpdateShape();
    if (event.type == GameEvent::TYPE_TRIGGERINSIDE)
        OnInside();
}

void ContextActionTrigger::OnInside()
{
    InputController& input = InputController::Instance();
    // Read once, so the button event and the description text below act on the same press.
    const bool aPressed = input.ReadInput(ACTION_A_PRESSED, 0) != 0.0f;
    if (lookedAtLastFrame)
    {
        OnEvent(GameEvent(GameEvent::TYPE_TRIGGERINSIDE_LOOKEDAT_TARGET));
        if (aPressed)
            OnEvent(GameEvent(GameEvent::TYPE_TRIGGERINSIDE_LOOKAT_TARGET_BUTTONA_PRESSED));
    }
    Player* player = Player::singletonPointer;
    Hud& hud = Hud::Instance();
    // These tests run after the events above, so a state change or a lock made by a handler
    // already withholds the prompt in this same call.
    if (player != nullptr && useAButtonAndTextMenu && lookedAtLastFrame && !player->IsSensing() &&
        ContextPlayerState(*player) == PlayerStateMachine::STATE_MOVEMENT && !player->lockedByTrigger &&
        !hud.persistentTextDisplayed)
    {
        TextManager& texts = TextManager::Instance();
        hud.DisplayAButton(texts.GetText(PROMPT_TEXT_ID, 0), 0.0f, false);
        if (aPressed)
            hud.DisplayContextText(texts.GetText(descriptionTextId, 0));
    }
    if (player == nullptr)
        return;
    const bool cHeld = input.ReadInput(ACTION_C_HELD, 0) != 0.0f;
    // The push and the pop below must use the same name to refer to the same point of interest.
    const String poiName(GetName() != nullptr ? GetName() : "");
    // The flag limits this to one push per hold of C. The push needs the target to be looked at
    // but the pop doesn't, so turning away with C held keeps the point.
    if (lookedAtLastFrame && !addedPointOfInterest && cHeld)
    {
        lookatObject.ResolveGameElements();
        GameElement* element = lookatObject.GetCount() > 0 ? lookatObject.GetGameElement(0) : nullptr;
        if (element != nullptr)
            player->PushPointOfInterest(poiName, element);
        else
            player->PushPointOfInterest(poiName, lookatPoint);
        addedPointOfInterest = true;
    }
    if (addedPointOfInterest && !cHeld)
    {
        player->PopPointOfInterest(poiName);
        addedPointOfInterest = false;
    }
}

void ContextActionTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ContextActionTrigger", name);
    TriggerElement::Serialize(serializer, name);
    lookatShape.Serialize(serializer, name);
    serializer->Update("lookat point", &lookatPoint);
    serializer->Update("lookat object", lookatObject);
    serializer->Update("lookat object y offset", &lookatObjectYOffset);
    serializer->Update("use button and info text", &useAButtonAndTextMenu);
    serializer->Update("without lookat", &withoutLookAt);
    serializer->Hint("title text", "hide");
    serializer->Update("title text", &titleTextId);
    serializer->Update("description text", &descriptionTextId);
    serializer->SectionEnd();
    // After a read the second volume takes the trigger's enabled state, so both start out switched
    // the same way, as SetEnabled keeps them later.
    if (serializer->IsReading())
        lookatShape.SetEnabled(IsEnabled());
}

void ContextActionTrigger::SerializeSaveData(Serializer* serializer, const char* name)
{
    // Just the base trigger's state goes into the save data; the look-at settings come from
    // Serialize.
    serializer->Section("ContextActionTrigger", name);
    TriggerElement::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
}

// Maps a combined index to its range. With 2 sub-objects of its own, 0 and 1 are OWN, 2 is the
// look-at point, and 5 becomes 5 - 3 = 2 within lookatShape. The index is rewritten in that last
// case alone, and callers must use it after this call.
ContextActionTrigger::SubObject ContextActionTrigger::Classify(unsigned& index) const
{
    // The qualified call counts the base's share; the virtual one would return the total of all
    // three ranges.
    const unsigned own = TriggerShape::GetNumPositionableSubObjects();
    if (index < own)
        return SubObject::OWN;
    if (index == own)
        return SubObject::LOOKAT_POINT;
    index -= own + 1;
    return SubObject::LOOKAT_SHAPE;
}

unsigned ContextActionTrigger::GetNumPositionableSubObjects() const
{
    // The sum must follow the same layout as Classify: own sub-objects, one point, then the second
    // shape's.
    return TriggerShape::GetNumPositionableSubObjects() + 1 + lookatShape.GetNumPositionableSubObjects();
}

void ContextActionTrigger::SetSubPosition(const Vector3& position, unsigned index)
{
    switch (Classify(index))
    {
    case SubObject::OWN:
        TriggerShape::SetSubPosition(position, index);
        break;
    case SubObject::LOOKAT_POINT:
        lookatPoint = position;
        break;
    case SubObject::LOOKAT_SHAPE:
        lookatShape.SetSubPosition(position, index);
        // The shape is brought up to date right after the edit, as on init, since Update tests the
        // player against it.
        lookatShape.UpdateShape();
        break;
    }
}

void ContextActionTrigger::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    switch (Classify(index))
    {
    case SubObject::OWN:
        TriggerShape::SetSubRotation(rotation, index);
        break;
    case SubObject::LOOKAT_POINT:
        // A point has no orientation, so the rotation is dropped and GetSubRotation reports
        // identity for it.
        break;
    case SubObject::LOOKAT_SHAPE:
        lookatShape.SetSubRotation(rotation, index);
        lookatShape.UpdateShape();
        break;
    }
}

Vector3 ContextActionTrigger::GetSubPosition(unsigned index) const
{
    switch (Classify(index))
    {
    case SubObject::OWN:
        return TriggerShape::GetSubPosition(index);
    case SubObject::LOOKAT_POINT:
        return lookatPoint;
    case SubObject::LOOKAT_SHAPE:
    // Sharing the last case with default gives every path a return value.
    default:
        return lookatShape.GetSubPosition(index);
    }
}

Quaternion ContextActionTrigger::GetSubRotation(unsigned index) const
{
    switch (Classify(index))
    {
    case SubObject::OWN:
        return TriggerShape::GetSubRotation(index);
    case SubObject::LOOKAT_POINT:
        return Quaternion::IDENTITY;
    case SubObject::LOOKAT_SHAPE:
    default:
        return lookatShape.GetSubRotation(index);
    }
}

Vector3 ContextActionTrigger::GetSubScale(unsigned index) const
{
    switch (Classify(index))
    {
    case SubObject::OWN:
        return TriggerShape::GetSubScale(index);
    case SubObject::LOOKAT_POINT:
        // The point has no size: it reports a neutral scale, and SetSubScale ignores a new one.
        return Vector3::ONE;
    case SubObject::LOOKAT_SHAPE:
    default:
        return lookatShape.GetSubScale(index);
    }
}

void ContextActionTrigger::SetSubScale(const Vector3& scale, unsigned index)
{
    switch (Classify(index))
    {
    case SubObject::OWN:
        TriggerShape::SetSubScale(scale, index);
        break;
    case SubObject::LOOKAT_POINT:
        break;
    case SubObject::LOOKAT_SHAPE:
        lookatShape.SetSubScale(scale, index);
        break;
    }
}
