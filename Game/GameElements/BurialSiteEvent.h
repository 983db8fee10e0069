#pragma once
// The sky-burial scene: the player is held at a fixed spot while a ghost monk
// with a dagger stabs at him in stages. Shaking both controllers enough in a
// stage evades the stab that ends it; otherwise the stab takes a quarter of
// the life he had when the scene began. Once the shaking over all stages
// reaches the escape count the scene finishes; a player left without life is
// killed at the end. Scripts start the scene ("StartBurial"), continue it
// after each stab ("Resume") and hear each step as mini-game events.

#include "Game/Script/Scripts.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Parameters.h"
#include "Library/Util/StateMachine.h"

#include <memory>

class GrannyModel;
class PropAttributes;
class ShakeMotionInput;
class SimpleAnimationControl;

class BurialSiteEvent : public GameElement, public AnimationSyncListener, public StateMachine
{
public:
    enum BurialSiteState
    {
        STATE_IDLE = 1,
        STATE_PREPARE = 2,
        STATE_START = 3,
        STATE_ACTION = 4,
        STATE_PAUSE = 5,
        STATE_STAB = 6,
        STATE_FINISH = 7,
        STATE_EXIT = 8,
        STATE_COUNT = 9,
    };
    enum MonkAnims
    {
        ANIM_START = 0,
        ANIM_IDLE = 1,
        ANIM_STAB = 2,
        ANIM_COUNT = 3,
    };
    // The integers of the sub-action events.
    enum SubAction
    {
        SUBACTION_SHAKE = 0x1000,
        SUBACTION_PAUSE = 0x1001,
        SUBACTION_EVADED = 0x1002,
        SUBACTION_HIT = 0x1003,
        SUBACTION_FINISHED = 0x1004,
        SUBACTION_HIT_DEADLY = 0x1005,
    };
    enum Parameter
    {
        PARAM_START_BURIAL = 0,
        PARAM_RESUME = 1,
    };

    static constexpr int PARAMETER_COUNT = 32;
    static constexpr int PRIORITY = 10;
    static constexpr int MONK_CHARACTER_TYPE = 1;
    static constexpr float SHAKE_THRESHOLD = 1.5f;
    static constexpr int HIT_SOUND = 80;
    static constexpr float IRRADIANCE_HEIGHT = 1.8f;
    static const char* const daggerModelName;
    static const char* const monkAnimationsEnum[ANIM_COUNT];
    static const Vector3 DAGGER_OFFSET;
    static const Vector3 SKY_BURIAL_POSITION;
    // The fixed turns, in degrees.
    static constexpr float SKY_BURIAL_YAW = 227.488f;
    static constexpr float DAGGER_TURN_X = -177.872f;
    static constexpr float DAGGER_TURN_Z = -86.063f;
    static constexpr float DAGGER_TURN_Y = 34.805f;

    BurialSiteEvent();
    ~BurialSiteEvent() override;
    BurialSiteEvent(const BurialSiteEvent&) = delete;
    BurialSiteEvent& operator=(const BurialSiteEvent&) = delete;

    const char* GetClassName() const override { return "BurialSiteEvent"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override;
    void Update(float deltaTime) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    Parameters* GetParameters() override { return &parameters; }
    Scripts* GetScripts() override { return &script; }
    int GetPriority() const override { return PRIORITY; }
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override {}

    bool CreateMonk();
    void DestroyMonk();
    unsigned GetState() const { return currentState; }
    GrannyModel* GetMonkModel() const { return monkModel; }
    GrannyModel* GetDaggerModel() const { return daggerModel; }
    MonkAnims GetCurrentMonkAnim() const { return currentMonkAnim; }
    bool IsSyncListener() const { return isSyncListener; }

    unsigned currentState = STATE_IDLE;
    Parameters parameters{PARAMETER_COUNT};
    Scripts script;
    bool eventRunning = false;
    bool isInitialized = false;
    float timer = 0.0f;
    int rightHandIndex = 0;
    Vector3 daggerOffset;
    Quaternion daggerRotation;
    Vector3 skyBurialPosition;
    Quaternion skyBurialRotation;
    float totalShakeCount = 0.0f;
    float stageShakeCount = 0.0f;
    float totalShakesToEscape = 50.0f;
    float totalShakesToEscapeWin = 50.0f;
    float totalShakesToEscapeWii = 50.0f;
    int idleLoopsPerStage = 2;
    int idleLoopCount = 0;
    int stageCount = 0;
    float shakesPerStageNeeded = 50.0f;
    bool madeShakesForStage = false;
    float damagePerHitFactor = 0.25f;
    float damagePerHit = 0.0f;

protected:
    bool States(StateMachineEvent event, unsigned state, float dt) override;
    void DoSetState(unsigned state) override { currentState = state; }
    unsigned DoGetState() const override { return currentState; }

private:
    void Init();
    void Exit();
    void StartMonkAnimation(MonkAnims anim);
    bool UpdateShakes(float dt);
    void UpdateInput(float dt);
    void UpdateMonkAndDagger(float dt);
    void RenderMonk();
    void UpdateIdle();
    void Prepare();
    void UpdateStart();
    void PrepareAction();
    void UpdateAction(float dt);
    void PreparePause();
    void UpdatePause();
    void PrepareStab();
    void UpdateStab();
    void PrepareFinish();
    void ExitSkyBurial();
    void SendSubAction(int code);
    void RegisterSyncListener();
    void UnregisterSyncListener();
    bool MonkAnimationFinished() const;

    std::unique_ptr<ShakeMotionInput> shakeMotionWR;
    std::unique_ptr<ShakeMotionInput> shakeMotionNC;
    GrannyModel* monkModel = nullptr;
    SimpleAnimationControl* monkControls[ANIM_COUNT] = {};
    SimpleAnimationControl* currentMonkAnimControl = nullptr;
    MonkAnims currentMonkAnim = ANIM_COUNT;
    GrannyModel* daggerModel = nullptr;
    PropAttributes* monkAttributes = nullptr;
    PropAttributes* daggerAttributes = nullptr;
    bool isSyncListener = false;
};
