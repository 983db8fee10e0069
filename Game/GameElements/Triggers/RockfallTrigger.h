/*
 * Declares the trigger's states, its script switches and its settings. Outside code steers it
 * through the table that GetParameters returns, in which each Switch is the index of a boolean,
 * while each private state method serves one QuickActionState. Create makes the rock models and
 * controls from the names read by Serialize, and Destroy deletes them. The AnimationSyncListener
 * base lets the player's finish animation report its end through Notify.
 */
#pragma once
// A scripted rockfall: the level's scripts flip the trigger's switches to
// start the rocks' fall animations, to take the player and hold him, and to
// open and close a window in which one press of A makes him dodge. A dodge
// puts him at the target placement and retires the trigger; a miss fades to
// black, kills him and rearms it. The rocks fade in for a run and out after.

#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Sound/SoundPreloadModule.h"
#include "Library/Util/Fader.h"
#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

class GrannyModel;
class SimpleAnimationControl;

class RockfallTrigger : public TriggerElement, public AnimationSyncListener
{
public:
    // A run passes through these in numeric order and comes back to idle. Reset and loading a save
    // go to idle directly from wherever the run was.
    enum QuickActionState
    {
        STATE_IDLE = 0,
        STATE_SWITCHTOCONTEXT = 1,
        STATE_PREPARE = 2,
        STATE_ACTION = 3,
        STATE_FINISH = 4,
        STATE_SWITCHFROMCONTEXT = 5,
    };

    // The switches of the parameter table.
    enum Switch
    {
        // Each value is both a parameter index and a position in SWITCH_NAMES. A new one goes
        // before SWITCH_COUNT, with its name at the same position.
        SWITCH_START_ROCK1_ANIM = 0,
        SWITCH_START_ROCK2_ANIM,
        SWITCH_START_PREPARE_ANIM,
        SWITCH_START_QUICK_ACTION,
        SWITCH_STOP_QUICK_ACTION,
        SWITCH_POSITION_PLAYER,
        SWITCH_SHOULD_RESET,
        SWITCH_COUNT,
    };

    // Must not fall below SWITCH_COUNT, now 7, as the constructor adds one parameter for each
    // switch.
    static constexpr int PARAMETER_COUNT = 32;
    static constexpr int PROMPT_TEXT_ID = 1090;
    static constexpr float ROCK_FADE_IN_TIME = 0.5f;
    static constexpr float ROCK_FADE_OUT_TIME = 1.0f;
    // Shared by the fade to black, the wait for it and the fade back, which keeps the three in
    // step.
    static constexpr float FAILURE_FADE_TIME = 1.0f;

    RockfallTrigger();
    ~RockfallTrigger() override;

    const char* GetClassName() const override { return "RockfallTrigger"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override;
    void Update(float deltaTime) override;
    void Reset() override;
    Parameters* GetParameters() override { return &parameters; }
    // The trigger, the target and the restart placement. The placement used by HoldPlayer is not
    // among them and comes from the settings alone.
    unsigned GetNumPositionableSubObjects() const override { return 3; }
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;

    void Create();
    void Destroy();
    bool IsOn(Switch which) const { return parameters.GetBool(which); }
    void Turn(Switch which, bool on) { parameters.SetValue(which, on); }
    bool IsSyncListener() const { return isSyncListener; }

    Parameters parameters{PARAMETER_COUNT};
    QuickActionState state = STATE_IDLE;
    // Set by a dodge, cleared by Reset and kept in the save. While it is set, Update does not look
    // at the switches.
    bool alreadyTriggered = false;
    Vector3 targetPosition = Vector3::ZERO;
    Quaternion targetRotation = Quaternion::IDENTITY;
    Vector3 restartPosition = Vector3::ZERO;
    Quaternion restartRotation = Quaternion::IDENTITY;
    Vector3 playerQuickactionPosition = Vector3::ZERO;
    Quaternion playerQuickactionRotation = Quaternion::IDENTITY;
    // Set by Notify, or by UpdateFinish itself when no finish animation is played.
    bool finishAnimationEnded = false;
    float avoidRocksTime = 3.0f;
    bool avoidedSuccesful = false;
    String rock1ModelName;
    String rock2ModelName;
    String rock1AnimationName;
    String rock2AnimationName;
    // Owned, like the controls below. A model can be there without a control, but CreateRock makes
    // no control without a model.
    GrannyModel* rock1Model = nullptr;
    GrannyModel* rock2Model = nullptr;
    SimpleAnimationControl* rock1Control = nullptr;
    SimpleAnimationControl* rock2Control = nullptr;
    float rock1AnimSpeed = 1.0f;
    float rock2AnimSpeed = 1.0f;
    bool startedRock1Anim = false;
    bool startedRock2Anim = false;
    bool startedQuickAction = false;
    int buttonsPressedCount = 0;
    int buttonsPressedNecessary = 1;
    float instructionIconChangeTime = 0.3f;
    Vector3 rockModelOffset = Vector3::ZERO;
    SoundPreloadModule preloadModule;
    // 0 hides the rocks, and Render then skips them; 1 shows them fully.
    Fader rockFader{0.0f};
    // Set by a miss and counted down before the player is killed.
    float fadeOutTimer = 0.0f;
    bool playFinishAnims = true;

protected:
    void SendMinigameEvent(int code);

private:
    void UpdateParameters();
    void UpdateSwitchToContext();
    void UpdatePrepare();
    void UpdateAction();
    void UpdateFinish();
    void UpdateSwitchFromContext(float dt);
    void HoldPlayer();
    void TurnOffSwitches();
    void SetSyncListener(bool on);
    static void CreateRock(const String& modelName, const String& animationName, const Vector3& offset,
                           GrannyModel*& model, SimpleAnimationControl*& control);
    static void StartRock(SimpleAnimationControl* control, float speed);

    bool isSyncListener = false;
};
