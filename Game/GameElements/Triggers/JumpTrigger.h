#pragma once
// The smallest action trigger: while the player stands in its volume the HUD
// offers the A button; pressing it places the player at the start, turns him
// toward the landing point, plays the jump for a fixed time and sets him down
// exactly on the landing point.

#include "Game/GameElements/Triggers/BaseActionTrigger.h"

class JumpTrigger : public BaseActionTrigger
{
public:
    static constexpr float JUMP_ANIM_TIME = 1.5f;
    // Less than any frame, more than a summed frame time's rounding.
    static constexpr float TIMER_ROUNDING = 1e-4f;
    static constexpr int PROMPT_TEXT_ID = 1090;
    // The logical input of the A button pressed in this frame.
    static constexpr int ACTION_A_PRESSED = 105;

    const char* GetClassName() const override { return "JumpTrigger"; }
    void Render() override { BaseActionTrigger::Render(); }
    void Update(float deltaTime) override { BaseActionTrigger::Update(deltaTime); }
    void SwitchToContext() override;
    void UpdatePrepare(float dt) override;
    void BeginAction() override;
    void UpdateAction(float dt) override;
    void UpdateFinish(float dt) override;
    void OnEvent(const GameEvent& event) override;
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // The yaw that turns the Z axis onto the direction, measured in the
    // ground plane; a direction with no horizontal part keeps the current yaw.
    static float CalculateTargetAngle(const Vector3& direction, float currentYaw);

    float jumpAnimTime = 0.0f;
    float actionTimer = 0.0f;
};
