/*
 * Carries a quick-time game from its start to its end: it takes over the player and the camera,
 * shows instruction images while the player must act, and hands everything back. TryStart leads to
 * SwitchToContext, which swaps in this game's motion classifier. BeginAction then shows the
 * legend, BeginFinish removes it and reports the result, and SwitchFromContext undoes the swap and
 * places the player. The backup fields have a meaning while classifierSwapped is set. The result
 * is read from succesful, which the code here clears only in Create, so a subclass has to write it
 * for each game.
 */
#include "Game/GameElements/Triggers/QuicktimeEventWithGesture.h"

#include "Game/HUD/Hud.h"
#include "Game/HUD/HudLegend.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/ElementSpline.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Texture.h"
#include "Library/Input/wii/LiveMovePro.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Util/FRect.h"

namespace
{
// Where the legend's text stands on the 1024 x 576 reference screen.
constexpr FRect QUICKTIME_LEGEND_RECT(100.0f, 100.0f, 500.0f, 200.0f);
// The legend fades at its own pace.
constexpr float QUICKTIME_LEGEND_FADE_TIME = -1.0f;
} // namespace

QuicktimeEventWithGesture::~QuicktimeEventWithGesture()
{
    // The base's destructor no longer reaches this class's Destroy.
    Destroy();
}

// Serialize runs this after Destroy has emptied hudTextures, so images added by the subclass hook
// are not doubled. Clearing quickActionDone also lets a once-only game start again.
void QuicktimeEventWithGesture::Create()
{
    quickActionDone = false;
    succesful = false;
    SetInstructionLegendImages();
    const char* nameWR = GetClassifierNameWR();
    const char* nameNC = GetClassifierNameNC();
    // One name is enough, and the other is then passed on as null. With neither, classifier stays
    // null and SwitchToContext leaves the active one alone.
    if (nameWR != nullptr || nameNC != nullptr)
        classifier = LiveMovePro::Instance().LoadClassifier(nameWR, nameNC);
}

// May run more than once, as on a settings read and again in the destructor: it leaves null
// pointers and an empty list behind.
void QuicktimeEventWithGesture::Destroy()
{
    // A game ended by a reset or a save still has its pair active in the
    // wrapper: it must not keep pointing at a deleted classifier.
    RestoreClassifier();
    delete classifier;
    classifier = nullptr;
    RemoveLegend();
    for (Texture* texture : hudTextures)
        if (texture != nullptr)
            texture->RemoveReference();
    hudTextures.clear();
    UnregisterSyncListener();
}

// The HUD finds the item by a name that all games of this class share. Without the early return, a
// game that shows no legend could remove another game's.
void QuicktimeEventWithGesture::RemoveLegend()
{
    if (hudLegend == nullptr)
        return;
    Hud::Instance().DestroyItem(LEGEND_NAME);
    hudLegend = nullptr;
}

void QuicktimeEventWithGesture::RestoreClassifier()
{
    // The flag decides and not backupClassifier, because null is a valid backup when no classifier
    // was active before.
    if (!classifierSwapped)
        return;
    classifierSwapped = false;
    LiveMovePro& kit = LiveMovePro::Instance();
    kit.EndAutomaticClassification();
    // Exactly what was there, also when nothing was.
    kit.SetActiveClassifier(backupClassifier);
    kit.SetActiveMoveTree(backupMoveTreeWR, backupMoveTreeNC);
    // Classification was ended above, so it stays off unless it ran before the game and there is a
    // classifier to run it with.
    if (backupClassifier != nullptr && classificationWasActive)
        kit.BeginAutomaticClassification();
    backupClassifier = nullptr;
    backupMoveTreeWR = nullptr;
    backupMoveTreeNC = nullptr;
}

// The game is marked as done when it starts, not when it succeeds: with doOnlyOnce set, a failed
// game cannot be tried again until the mark is cleared, as Reset does.
bool QuicktimeEventWithGesture::TryStart()
{
    if (GetState() != STATE_IDLE || (doOnlyOnce && quickActionDone))
        return false;
    quickActionDone = true;
    SetState(STATE_SWITCHTOCONTEXT);
    return true;
}

void QuicktimeEventWithGesture::OnEvent(const GameEvent& event)
{
    if (event.type == GameEvent::TYPE_TRIGGERENTER && startAutomatically)
        TryStart();
    BaseActionTrigger::OnEvent(event);
}

void QuicktimeEventWithGesture::SwitchToContext()
{
    Player* player = Player::singletonPointer;
    if (setToStartPosition && player != nullptr)
    {
        player->ForcePosition(startPosition);
        player->ForceAngleY(Math::GetAngleY(startRotation));
    }
    PushActionCamera();
    RegisterSyncListener();
    // Without the flag, a second entry would store this game's own classifier as the backup and
    // lose the original.
    if (classifier != nullptr && !classifierSwapped)
    {
        LiveMovePro& kit = LiveMovePro::Instance();
        // Must be read before classification is ended on the next line, or it would be remembered
        // as off.
        classificationWasActive = kit.IsAutomaticClassificationOn();
        kit.EndAutomaticClassification();
        backupClassifier = kit.GetActiveClassifier();
        backupMoveTreeWR = kit.GetActiveMoveTreeWR();
        backupMoveTreeNC = kit.GetActiveMoveTreeNC();
        kit.SetActiveClassifier(classifier);
        kit.SetActiveMoveTree(nullptr, nullptr);
        correctMotionNC = false;
        correctMotionWR = false;
        kit.BeginAutomaticClassification();
        classifierSwapped = true;
    }
    SendMinigameEvent(MINIGAME_STARTED);
    SetState(STATE_PREPARE);
}

// An earlier legend goes first, since the new one takes the same name. If the HUD gives no
// HudLegend, the game goes on without instruction images.
void QuicktimeEventWithGesture::BeginAction()
{
    RemoveLegend();
    hudLegend = dynamic_cast<HudLegend*>(Hud::Instance().CreateItem(Hud::HUD_LEGEND_INITIALIZED, LEGEND_NAME));
    if (hudLegend == nullptr)
        return;
    hudLegend->SetText("");
    hudLegend->useInstructionImages = true;
    hudLegend->SetInstructionChangeTime(instructionIconChangeTime);
    hudLegend->SetTextRectangle(QUICKTIME_LEGEND_RECT);
    hudLegend->Fade(true, QUICKTIME_LEGEND_FADE_TIME);
    for (Texture* texture : hudTextures)
        hudLegend->AddInstructionImage(texture);
}

void QuicktimeEventWithGesture::BeginFinish()
{
    RemoveLegend();
    SendMinigameEvent(succesful ? MINIGAME_SUCCEEDED : MINIGAME_FAILED);
}

void QuicktimeEventWithGesture::PlacePlayer(const GameElementPointer& placement)
{
    Player* player = Player::singletonPointer;
    // The count and the element are read after resolving. Only the first element is used, and an
    // empty placement leaves the player where he stands.
    placement.ResolveGameElements();
    if (player == nullptr || placement.GetCount() <= 0)
        return;
    const GameElement* element = placement.GetGameElement(0);
    if (element == nullptr)
        return;
    player->ForcePosition(element->GetPosition());
    player->ForceAngleY(Math::GetAngleY(element->GetRotation()));
}

// Idle comes last, so TryStart refuses a new game until the classifier, listener and camera are
// handed back and the player is placed. BeginFinish has already reported success or failure; the
// event here marks only the end.
void QuicktimeEventWithGesture::SwitchFromContext()
{
    RestoreClassifier();
    UnregisterSyncListener();
    PopActionCamera();
    SendMinigameEvent(MINIGAME_ENDED);
    PlacePlayer(succesful ? succesfulGameElement : unsuccesfulGameElement);
    SetState(STATE_IDLE);
}

void QuicktimeEventWithGesture::Reset()
{
    TriggerElement::Reset();
    quickActionDone = false;
    RemoveLegend();
    SetState(STATE_IDLE);
    UnregisterSyncListener();
}

void QuicktimeEventWithGesture::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("QuicktimeEventWithGesture", name);
    TriggerElement::Serialize(serializer, name);
    serializer->Update("Do only once", &doOnlyOnce);
    serializer->Update("Instruction Icon Change Time", &instructionIconChangeTime);
    SerializePlacements(serializer);
    serializer->Update("Unsuccesful_position", unsuccesfulGameElement);
    serializer->Update("Succesful_position", succesfulGameElement);
    SerializeCamera(serializer);
    serializer->SectionEnd();
    if (serializer->IsReading())
    {
        Destroy();
        Create();
    }
}

void QuicktimeEventWithGesture::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("QuicktimeEventWithGesture", name);
    TriggerElement::SerializeSaveData(serializer, name);
    serializer->Update("Do only once", &doOnlyOnce);
    serializer->Update("quickActionDone", &quickActionDone);
    serializer->SectionEnd();
    if (backupClassifier != nullptr)
    {
        Warning("backupClassifier was set when serializing savedata\n");
        backupClassifier = nullptr;
    }
}

// Naming the class turns off virtual dispatch. A subclass whose override of the count calls this
// helper would otherwise recurse without end.
unsigned QuicktimeEventWithGesture::GetNumPathSubObjects(const ElementSpline& path) const
{
    return QuicktimeEventWithGesture::GetNumPositionableSubObjects() + path.GetNodeCount();
}

// With 3 positions of its own and a path of 4 nodes there are 7 in all: index 2 goes to the base,
// index 3 to node 0 and index 6 to node 3.
void QuicktimeEventWithGesture::SetPathSubPosition(ElementSpline& path, const Vector3& position, unsigned index)
{
    const unsigned own = QuicktimeEventWithGesture::GetNumPositionableSubObjects();
    if (index >= own)
        path.SetPoint(index - own, position);
    else
        QuicktimeEventWithGesture::SetSubPosition(position, index);
}

Vector3 QuicktimeEventWithGesture::GetPathSubPosition(const ElementSpline& path, unsigned index) const
{
    const unsigned own = QuicktimeEventWithGesture::GetNumPositionableSubObjects();
    if (index >= own)
        return path.GetPoint(index - own);
    return QuicktimeEventWithGesture::GetSubPosition(index);
}
