#pragma once
// The base of the quick-time games: the action machinery of the action
// triggers, plus a legend of instruction images while the player must act,
// an optional motion-classifier pair that replaces the active one for the
// duration of a game, a rule that a game runs only once, a start when the
// player enters the volume, and the placements the player is put on after
// success or failure. What counts as a correct answer is the subclass's.

#include "Game/GameElements/Triggers/BaseActionTrigger.h"

#include <vector>

class ElementSpline;
class HudLegend;
class LiveMoveClassifier;
class LiveMoveMoveTree;
class Texture;

class QuicktimeEventWithGesture : public BaseActionTrigger
{
public:
    static constexpr const char* LEGEND_NAME = "QuickEventLegend";
    static constexpr float DEFAULT_ICON_CHANGE_TIME = 0.3f;

    QuicktimeEventWithGesture() = default;
    ~QuicktimeEventWithGesture() override;

    const char* GetClassName() const override { return "QuicktimeEventWithGesture"; }
    void OnEvent(const GameEvent& event) override;
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void Reset() override;

    virtual const char* GetClassifierNameWR() const { return nullptr; }
    virtual const char* GetClassifierNameNC() const { return nullptr; }
    virtual void SetInstructionLegendImages() {}

    void SwitchToContext() override;
    void BeginAction() override;
    void BeginFinish() override;
    void SwitchFromContext() override;

    // The start rule shared by every way of starting: only when idle, and a
    // game that runs once never again once started.
    bool TryStart();
    LiveMoveClassifier* GetClassifier() const { return classifier; }
    HudLegend* GetLegend() const { return hudLegend; }

    bool setToStartPosition = true;
    bool startAutomatically = true;
    GameElementPointer succesfulGameElement;
    GameElementPointer unsuccesfulGameElement;
    // Referenced; released in Destroy.
    std::vector<Texture*> hudTextures;
    float instructionIconChangeTime = DEFAULT_ICON_CHANGE_TIME;
    bool doOnlyOnce = false;
    bool quickActionDone = false;
    bool succesful = false;
    LiveMoveClassifier* backupClassifier = nullptr;
    LiveMoveMoveTree* backupMoveTreeWR = nullptr;
    LiveMoveMoveTree* backupMoveTreeNC = nullptr;
    bool correctMotionNC = false;
    bool correctMotionWR = false;
    bool classificationWasActive = false;

protected:
    void Create() override;
    void Destroy() override;
    // Subclasses with a path: its points are the sub-objects after the base's own.
    unsigned GetNumPathSubObjects(const ElementSpline& path) const;
    void SetPathSubPosition(ElementSpline& path, const Vector3& position, unsigned index);
    Vector3 GetPathSubPosition(const ElementSpline& path, unsigned index) const;

private:
    void RemoveLegend();
    // Hands the remembered classifier back, when this game's pair is the active one.
    void RestoreClassifier();
    // The player onto the placement element, when it resolves.
    static void PlacePlayer(const GameElementPointer& placement);

    HudLegend* hudLegend = nullptr;
    // Owned.
    LiveMoveClassifier* classifier = nullptr;
    // This game's pair was made active and not yet handed back.
    bool classifierSwapped = false;
};
