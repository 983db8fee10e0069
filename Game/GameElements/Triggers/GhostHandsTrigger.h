#pragma once
// A wall full of translucent ghost arms: while the element is active, arms
// appear one after another at random points of its box's back face, slowly
// reach out, fade and vanish. An arm that touches the player grabs: he takes
// damage with the damage overlay, and no arm grabs again until a cooldown
// has passed.

#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Library/Util/String.h"

#include <vector>

class GrannyModel;
class SimpleAnimationControl;

class GhostHandsTrigger : public TriggerElement
{
public:
    // Counts from level files above these are taken as these, with a report.
    static constexpr int MAX_HANDS = 64;
    static constexpr int MAX_HAND_MODEL_GROUPS = 8;
    // The player's capsule is taken this thin for the arms' touch.
    static constexpr float GRAB_CAPSULE_RADIUS = 0.3f;
    // Spawn points are moved onto a wall at most this far behind the face.
    static constexpr float WALL_PROJECTION_DISTANCE = 2.0f;
    // The bone whose posed position is the tip of an arm's reach.
    static constexpr int REACH_TIP_BONE = 3;
    static constexpr float GRAB_EFFECT_INTENSITY = 0.8f;
    static constexpr float GRAB_EFFECT_SECONDS = 0.1f;
    static constexpr const char* DEFAULT_HAND_MODEL = "<CP>/Characters/Enemies/Meshes/arm_left.gr2";
    static constexpr const char* DEFAULT_HAND_ANIMATION =
        "<CP>/Characters/Enemies/Animations/arm_left_anim.gr2";

    struct Hand
    {
        // Into handModelGroups; spawned arms never use 0, the grab's.
        int modelIndex = 0;
        Vector3 rootPosition = Vector3::ZERO;
        float distance = 0.0f;
        bool active = false;
        // Remaining life.
        float timer = 0.0f;
        bool grabbedPlayer = false;
        // Roll about the element's Z axis, in radians.
        float rotation = 0.0f;
    };

    GhostHandsTrigger();
    ~GhostHandsTrigger() override;
    GhostHandsTrigger(const GhostHandsTrigger&) = delete;
    GhostHandsTrigger& operator=(const GhostHandsTrigger&) = delete;

    const char* GetClassName() const override { return "GhostHandsTrigger"; }
    void Update(float deltaTime) override;
    void Render() override;
    void Reset() override;
    void Serialize(Serializer* serializer, const char* name) override;

    void Create();
    void Destroy();
    bool SpawnHand();
    void UpdateHands(float dt);
    void StartPlayerGrabbed();
    void UpdatePlayerGrabbed(float dt);
    void ExitPlayerGrabbed();
    // The arm's opacity at this point of its life.
    float OpacityOf(const Hand& hand) const;
    // Where the arm's root has reached to, and how the arm is turned.
    Vector3 ReachPoint(const Hand& hand) const;
    Quaternion HandRotation(const Hand& hand) const;
    // The arm's model instance, or null when its index has none.
    GrannyModel* ModelOf(const Hand& hand) const;

    String handModelName{DEFAULT_HAND_MODEL};
    String handAnimName{DEFAULT_HAND_ANIMATION};
    float startDistanceOffset = 0.0f;
    float handLifeTime = 2.0f;
    float handMinSpeed = 0.5f;
    float handMaxSpeed = 1.0f;
    float handAnimSpeed = 1.0f;
    bool projectStartPositionToWall = false;
    float handSpawnMinTime = 0.2f;
    float handSpawnMaxTime = 0.5f;
    int maxHands = 10;
    std::vector<Hand> handSlots;
    int numHandModelGroups = 3;
    // Owned; index 0 is the grab's.
    std::vector<GrannyModel*> handModelGroups;
    // Owned; one per model instance, null without the animation.
    std::vector<SimpleAnimationControl*> handModelGroupControls;
    float newHandSpawnTimer = 0.0f;
    bool canGrabPlayer = false;
    bool playerGrabbed = false;
    int numWigglesNecessary = 3;
    float grabPointHandOffset = 0.3f;
    Hand* grabbedHand = nullptr;
    float grabTime = 0.0f;
    float grabTimer = 0.0f;
    int numWigglesDone = 0;
    float grabDamage = 0.1f;
    bool playerDied = false;
    float grabCooldownTime = 2.0f;
    float grabCooldownTimer = 0.0f;
    float playerFinishTime = 1.0f;
    float playerFinishTimer = 0.0f;
    bool grabFinished = false;
    bool playerHurt = false;
    float opacity = 0.5f;
    float fadeInTime = 0.5f;
    float fadeOutTime = 0.5f;
    float maxHandDistance = 0.4f;
    float handMoveSpeed = 0.8f;
    float grabAnimSwitchTime = 0.8f;

private:
    // Tells the account when the first arm comes out and when the last is gone.
    void NoteArmsOut();
    bool armsOut = false;
    // Counts read from a file are kept within what the slots and models allow.
    void CapCounts(const char* name);
    // The tip of the arm's reach, from bone 3 of its posed model.
    Vector3 ReachTip(const Hand& hand, const GrannyModel& model) const;
};
