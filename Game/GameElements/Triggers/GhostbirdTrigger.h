#pragma once
// A swarm of translucent ghost birds flying a path toward the player, and the
// quick-time game of fending them off: presses of A during the approach
// decide whether the player dodges or is hit once the swarm reaches him. The
// scripts start the flight and the game separately, so a swarm can also just
// fly past. The path's point for the player follows him, so the birds
// always arrive where he stands.

#include "Editor/EditableSpline.h"
#include "Game/GameElements/Triggers/QuicktimeEventWithGesture.h"
#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

#include <vector>

class GrannyModel;
class SimpleAnimationControl;

class GhostbirdTrigger : public QuicktimeEventWithGesture
{
public:
    enum Parameter
    {
        PARAM_START_BIRD_ANIM = 0,
        PARAM_START_ACTION = 1,
    };
    static constexpr int PARAMETER_COUNT = 32;
    // Counts from level files above this are taken as this, with a report.
    static constexpr int MAX_BIRDS = 32;
    // The birds aim at the player's chest, this far above his feet.
    static constexpr float PLAYER_POINT_HEIGHT = 1.5f;
    // The swarm has reached the player inside this distance.
    static constexpr float REACH_DISTANCE = 1.0f;
    static constexpr float FINISH_TIME = 3.0f;
    // Drawn wherever the path takes the swarm.
    static constexpr float BOUNDING_RADIUS = 1000.0f;
    static constexpr const char* DEFAULT_MODEL_FILE = "<CP>/Characters/Enemies/Meshes/Ghostbird.gr2";
    static constexpr const char* DEFAULT_ANIMATION_FILE =
        "<CP>/Characters/Enemies/Animations/ghostbird/swoopLongStraight.gr2";

    struct Bird
    {
        // Both owned.
        GrannyModel* model = nullptr;
        SimpleAnimationControl* animControl = nullptr;
        float timer = 0.0f;
        float angle = 0.0f;
        float zOffset = 0.0f;
        float sinStretchFactor = 1.0f;
    };

    GhostbirdTrigger();
    ~GhostbirdTrigger() override;

    const char* GetClassName() const override { return "GhostbirdTrigger"; }
    void Render() override;
    void Update(float deltaTime) override;
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void Reset() override;
    Parameters* GetParameters() override { return &parameters; }
    Vector3 GetPosition() const override;

    unsigned GetNumPositionableSubObjects() const override;
    void SetSubPosition(const Vector3& position, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Quaternion GetSubRotation(unsigned index) const override;

    void UpdatePrepare(float dt) override;
    void BeginAction() override;
    void UpdateAction(float dt) override;
    void BeginFinish() override;
    void UpdateFinish(float dt) override;

    void StartBirdMovement();
    // "ghost birds NAME: WHAT" in the run account.
    void ReportFlight(const char* what) const;
    void UpdateBirdMovement(float dt);
    // The birds' opacity at this distance from the player.
    float OpacityAt(float distance) const;

    Parameters parameters{PARAMETER_COUNT};
    float fadeinOuterRadius = 10.0f;
    float fadeinInnerRadius = 6.0f;
    float flyTime = 6.0f;
    float maxPathDistance = 0.6f;
    float maxFloatBack = 0.1f;
    float minSinStretchFactor = 4.0f;
    float maxSinStretchFactor = 8.0f;
    float damage = 0.4f;
    EditableSpline path;
    int numModels = 4;
    float opacity = 0.7f;
    String modelFile{DEFAULT_MODEL_FILE};
    String animationFile{DEFAULT_ANIMATION_FILE};
    float flyTimeCounter = 0.0f;
    int splineIndexPointForPlayer = 0;
    Vector3 backupPointPosition = Vector3::ZERO;
    int numTimesAPressed = 0;
    int numTimesANecessary = 5;
    float finishTimer = 0.0f;
    bool onlyFlyby = false;
    std::vector<Bird> birds;
    // Of the birds' clip, for starting each at its own phase.
    float animationDuration = 0.0f;

protected:
    void Create() override;
    void Destroy() override;

private:
    bool IsStartBlocked() const { return doOnlyOnce && quickActionDone; }
    // The path point that follows the player, put on him (when there is one).
    void MovePlayerPointToPlayer();
    // The settings just read that would divide by zero are refused.
    void RefuseBadSettings(const char* name, float oldOuter, float oldInner, float oldFlyTime);

    // The base's own rebuild is skipped while this class's keys are still to be read.
    bool deferCreate = false;
};
