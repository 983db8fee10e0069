#pragma once
// A scripted trigger for looking at something and pressing A: while the
// player stands in a second volume and faces the target, his head turns to
// it, the HUD offers the A button with an information text, and the scripts
// hear one event while the target is faced and one when A is pressed.

#include "Game/GameElements/Triggers/TriggerElement.h"

class ContextActionTrigger : public TriggerElement
{
public:
    static constexpr float LOOKAT_EYE_HEIGHT = 1.75f;
    static constexpr int PROMPT_TEXT_ID = 1110;
    static constexpr int DEFAULT_TEXT_ID = 1040;
    static constexpr int DEFAULT_TITLE_TEXT_ID = 260001;
    static constexpr int DEFAULT_DESCRIPTION_TEXT_ID = 260002;
    // Logical inputs: A pressed this frame, the Nunchuk's C held.
    static constexpr int ACTION_A_PRESSED = 105;
    static constexpr int ACTION_C_HELD = 110;

    ContextActionTrigger();

    const char* GetClassName() const override { return "ContextActionTrigger"; }
    void Update(float deltaTime) override;
    void Render() override;
    void SetEnabled(bool enabled) override;
    void OnEvent(const GameEvent& event) override;
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    unsigned GetNumPositionableSubObjects() const override;
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;
    Vector3 GetSubScale(unsigned index) const override;
    void SetSubScale(const Vector3& scale, unsigned index) override;

    // The point the player looks at: the object's, raised, when it resolves.
    Vector3 GetLookatTarget() const;

    Vector3 lookatPoint = Vector3::ZERO;
    TriggerShape lookatShape;
    GameElementPointer lookatObject;
    float lookatObjectYOffset = 0.0f;
    bool lookedAtLastFrame = false;
    bool useAButtonAndTextMenu = true;
    bool withoutLookAt = false;
    int textId = DEFAULT_TEXT_ID;
    int titleTextId = DEFAULT_TITLE_TEXT_ID;
    int descriptionTextId = DEFAULT_DESCRIPTION_TEXT_ID;
    bool addPointOfInterest = true;
    bool addedPointOfInterest = false;
    int msgType = 0;

private:
    // Which sub-object range an index falls in, and its index there.
    enum class SubObject
    {
        OWN,
        LOOKAT_POINT,
        LOOKAT_SHAPE,
    };
    SubObject Classify(unsigned& index) const;
    void OnInside();
};
