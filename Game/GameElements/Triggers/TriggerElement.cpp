/*
 * Adds scripts, flags, a counter and an optional linked camera to the volume that TriggerShape
 * tests. An event goes first to the base class, then to the scripts, and last to the player
 * registration and the camera switch. After a restored save the order matters: SerializeSaveData
 * sets isSerializingFromSaveGame, the start-up events then lock registration and pass the scripts
 * by, and TYPE_FINISHED_LOADING lifts both again.
 */
#include "Game/GameElements/Triggers/TriggerElement.h"

#include "Game/Player/Player.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<GameElement, TriggerElement> registerTriggerElement("TriggerElement");

namespace
{
// A camera switch of a trigger: a cut, importance 0, any angle, no easing.
constexpr float TRIGGER_CAMERA_MAX_ANGLE = 360.0f;
} // namespace

TriggerElement::TriggerElement() : TriggerShape(ALL_TYPES), script(this), flags(this), counter(this) {}

CameraElement* TriggerElement::ResolveCameraElement(const GameElementPointer& pointer)
{
    pointer.ResolveGameElements();
    if (pointer.GetCount() <= 0)
        return nullptr;
    return dynamic_cast<CameraElement*>(pointer.GetGameElement(0));
}

CameraElement* TriggerElement::GetLinkedCameraElement() const
{
    return ResolveCameraElement(linkedToCameraElement);
}

void TriggerElement::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerElement", name);
    TriggerShape::Serialize(serializer, name);
    serializer->Update("Script", &script);
    // The old value is kept so that only a real change of the link gives the hint. The camera key
    // exists only while the link is on, so the flag has to be read before it.
    const bool linkedBefore = isLinkedToCameraElement;
    serializer->Update("Link To Camera-Element", &isLinkedToCameraElement);
    if (linkedBefore != isLinkedToCameraElement)
        serializer->Hint("Link To Camera-Element", "changed");
    if (isLinkedToCameraElement)
        serializer->Update("Camera-Element", linkedToCameraElement);
    serializer->Update("Register Player OnInit", &registerPlayerOnInit);
    serializer->Update("Unregister Player OnTriggerLeave", &unregisterPlayerOnTriggerLeave);
    serializer->SectionEnd();
}

void TriggerElement::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("TriggerElement", name);
    TriggerShape::SerializeSaveData(serializer, name);
    script.SerializeSaveData(serializer, name);
    flags.SerializeSaveData(serializer, name);
    counter.SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    if (serializer->IsReading())
    {
        script.Reset();
        // Without this flag TYPE_INIT would register the player a second time, next to the entry
        // the save has just restored.
        isSerializingFromSaveGame = true;
    }
}

void TriggerElement::Reset()
{
    TriggerShape::Reset();
    script.Reset();
    flags.Reset();
    counter.Reset();
}

void TriggerElement::OnEvent(const GameEvent& event)
{
    const bool startUp = event.type == GameEvent::TYPE_INIT || event.type == GameEvent::TYPE_FINISHED_LOADING;
    // The lock has to stand before the switch below, because RegisterNotify returns at once under
    // it.
    if (startUp && isSerializingFromSaveGame)
        lockRegistration = true;
    TriggerShape::OnEvent(event);
    if (!lockRegistration)
        script.OnEvent(event);
    Player* player = Player::singletonPointer;
    switch (event.type)
    {
    case GameEvent::TYPE_INIT:
        // The trigger registers itself as the notify element, so the player's events come back to
        // this very method. The camera switch depends on them, hence either flag is enough.
        if ((isLinkedToCameraElement || registerPlayerOnInit) && player != nullptr)
            RegisterNotify(this, player);
        break;
    case GameEvent::TYPE_TRIGGERENTER:
        if (isLinkedToCameraElement)
            if (CameraElement* camera = GetLinkedCameraElement())
            {
                camera->SetActive(true);
                CameraManager::Instance().PushCameraAndSetActive(camera->GetCamera(), false, 0.0f, 0,
                                                                 TRIGGER_CAMERA_MAX_ANGLE, 0.0f, 0.0f);
                if (player != nullptr)
                    player->OnVisualCameraSwitched();
            }
        break;
    case GameEvent::TYPE_TRIGGERLEAVE:
        // This overload takes the player out of every entry of the trigger, not just the trigger's
        // own, and does not heed the lock.
        if (unregisterPlayerOnTriggerLeave && player != nullptr)
            UnregisterNotify(static_cast<GameElement*>(player));
        if (isLinkedToCameraElement)
            if (CameraElement* camera = GetLinkedCameraElement())
            {
                // Mirrors the push made on entering; the link must still resolve to the same
                // camera for the two to match.
                camera->SetActive(false);
                CameraManager::Instance().PopCamera(camera->GetCamera(), false, 0.0f, TRIGGER_CAMERA_MAX_ANGLE, 0.0f,
                                                    0.0f);
                if (player != nullptr)
                    player->OnVisualCameraSwitched();
            }
        break;
    case GameEvent::TYPE_FINISHED_LOADING:
        if (isSerializingFromSaveGame)
        {
            // Lifted only now, after the scripts were passed by for this event as well.
            lockRegistration = false;
            isSerializingFromSaveGame = false;
        }
        break;
    default:
        break;
    }
}
