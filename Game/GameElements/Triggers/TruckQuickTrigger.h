#pragma once
// The running game: shaking the Wii Remote and the Nunchuk up and down moves
// the player along a path, the faster the shaking the faster the run.
// Reaching the path's last node wins; shaking too slowly for too long in
// total loses. Scripts can pause the run and start it.

#include "Editor/EditableSpline.h"
#include "Game/GameElements/Triggers/QuicktimeEventWithGesture.h"
#include "Library/Util/Parameters.h"

#include <memory>

class Player;
class ShakeMotionInput;

class TruckQuickTrigger : public QuicktimeEventWithGesture
{
public:
    enum Parameter
    {
        PARAM_PAUSED = 0,
        PARAM_FORCE_START = 1,
    };
    static constexpr int PARAMETER_COUNT = 32;
    // The point the player heads for lies this far ahead on the path.
    static constexpr float STEERING_LOOKAHEAD = 2.0f;
    // Below this speed the walk plays, sped up by WALK_SPEED_BOOST.
    static constexpr float WALK_SPEED_LIMIT = 0.8f;
    static constexpr float WALK_SPEED_BOOST = 0.3f;
    static constexpr float GROUND_RAY_HALF_LENGTH = 1.0f;

    TruckQuickTrigger();
    ~TruckQuickTrigger() override;

    const char* GetClassName() const override { return "TruckQuickTrigger"; }
    void Update(float deltaTime) override;
    void OnEvent(const GameEvent& event) override;
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void Reset() override;
    // The run's own reset, without the base's: loading a save keeps what the save restored,
    // a once-only run that was started before it included.
    void ResetRun();
    Parameters* GetParameters() override { return &parameters; }
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;

    unsigned GetNumPositionableSubObjects() const override;
    void SetSubPosition(const Vector3& position, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;

    void SwitchToContext() override;
    void BeginPrepare() override;
    void UpdatePrepare(float dt) override;
    void BeginAction() override;
    void UpdateAction(float dt) override;
    void BeginFinish() override;
    void UpdateFinish(float dt) override;
    void SwitchFromContext() override;

    void CheckParamsChanged();
    // The animation speed for a shake rate; the walk when the run would be too slow.
    float SpeedForRate(float rate, bool& walking) const;
    bool IsPaused() const { return parameters.GetBool(PARAM_PAUSED); }

    Parameters parameters{PARAMETER_COUNT};
    float runMaxTime = 20.0f;
    float runTimer = 0.0f;
    bool prepareAnimationEnded = false;
    bool finishAnimationEnded = false;
    std::unique_ptr<ShakeMotionInput> shakeMotionWR;
    std::unique_ptr<ShakeMotionInput> shakeMotionNC;
    bool shakeLegendAdded = false;
    EditableSpline spline;
    float speed = 0.0f;
    float oldT = 0.0f;
    float backupSpeed = 1.0f;
    float minPlayerSpeed = 0.5f;
    float maxPlayerSpeedFactor = 0.125f;
    float maxPlayerSpeed = 2.0f;
    float necessaryInputsPerSecond = 4.0f;
    float maximumTimeBelowNecessaryInputs = 2.0f;
    float belowNecessaryInputsTimer = 0.0f;
    float firstPartNecessaryInputsPerSecond = 4.0f;
    float firstPartMaximumTimeBelowNecessaryInputs = 2.0f;
    bool forceIdleOnFinish = false;
    bool wasPaused = false;
    bool shouldFinish = false;

private:
    void HideShakeGesture();
    void Steer(Player& player, float s, float length);
    void Move(Player& player);
};
