/*
 * Declares the ids, the state and the calls through which the player's model is animated. Callers
 * play body animations directly and get the sequence back, while for the poses they mostly set a
 * target that takes effect over the following Update calls. Each smoothed pose therefore keeps a
 * current value, a target and a speed, and Update is the place where these meet. The trackers are
 * borrowed pointers cached at construction, and any of them may be null.
 */
#pragma once
// The player's one entry to the animation system: plays the player's body
// animations by number (each number names a sequence of the player library)
// and blends the pose overlays on top (lean, wind lean, look up and down,
// cautious); hands out the playback speed and the frame's root motion.

#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"

#include <vector>

// Declarations are enough for these, since they are used only through pointers. The vectors and
// the fader are held by value and need their headers.
class AnimationLibrary;
class AnimationSequence;
class AnimationTracker;
class GrannyModel;
class Player;

class PlayerAnimationController
{
public:
    // Each value is an index into animationNames, so enum and table have to be changed together.
    // The explicit numbers at every tenth entry are anchors: adding an entry before one does not
    // shift what follows but silently creates a duplicate. One more id after ANIM_SUCKED, for
    // example, would give ANIM_SINGING_BOWL_PREPARE the value 10, the same as
    // ANIM_SINGING_BOWL_LOOP.
    enum AnimationId
    {
        ANIM_IDLE = 0,
        ANIM_WALK,
        ANIM_WALK_BACK,
        ANIM_RUN,
        ANIM_RUN_BACK,
        ANIM_STAGGER,
        ANIM_BREATHE,
        ANIM_HIT,
        ANIM_SUCKED,
        ANIM_SINGING_BOWL_PREPARE,
        ANIM_SINGING_BOWL_LOOP = 10,
        ANIM_SINGING_BOWL_END_SUCCESSFUL,
        ANIM_SINGING_BOWL_END_UNSUCCESSFUL,
        ANIM_ROCKFALL_SUCCESSFUL,
        ANIM_ROCKFALL_UNSUCCESSFUL,
        ANIM_BALANCE_FRONT_IDLE,
        ANIM_BALANCE_FRONT_LOOP,
        ANIM_BALANCE_FRONT_LEFT_FALL,
        ANIM_BALANCE_FRONT_RIGHT_FALL,
        ANIM_BALANCE_FRONT_LEFT_TOPPLE,
        ANIM_BALANCE_FRONT_RIGHT_TOPPLE = 20,
        ANIM_BALANCE_SIDE_LEFT_START,
        ANIM_BALANCE_SIDE_LEFT_LOOP,
        ANIM_BALANCE_SIDE_LEFT_LOOP_BACK,
        ANIM_BALANCE_SIDE_LEFT_STOP,
        ANIM_BALANCE_SIDE_LEFT_IDLE,
        ANIM_BALANCE_SIDE_LEFT_FALL,
        ANIM_BALANCE_SIDE_RIGHT_START,
        ANIM_BALANCE_SIDE_RIGHT_LOOP,
        ANIM_BALANCE_SIDE_RIGHT_LOOP_BACK,
        ANIM_BALANCE_SIDE_RIGHT_STOP = 30,
        ANIM_BALANCE_SIDE_RIGHT_IDLE,
        ANIM_BALANCE_SIDE_RIGHT_FALL,
        ANIM_CLIMB_START_BOTTOM,
        ANIM_CLIMB_START_TOP,
        ANIM_CLIMB_STOP_BOTTOM,
        ANIM_CLIMB_STOP_TOP,
        ANIM_CLIMB_IDLE_LEFT,
        ANIM_CLIMB_IDLE_RIGHT,
        ANIM_CLIMB_LEFT_FROM_LEFT,
        ANIM_CLIMB_RIGHT_FROM_LEFT = 40,
        ANIM_CLIMB_LEFT_FROM_RIGHT,
        ANIM_CLIMB_RIGHT_FROM_RIGHT,
        ANIM_CLIMB_UP_LEFT,
        ANIM_CLIMB_UP_RIGHT,
        ANIM_CLIMB_UP_LEFT_FAST,
        ANIM_CLIMB_UP_RIGHT_FAST,
        ANIM_CLIMB_DOWN_LEFT,
        ANIM_CLIMB_DOWN_RIGHT,
        ANIM_CLIMB_CLIFFHANGER_LOOP,
        ANIM_CLIMB_FALL = 50,
        ANIM_CLIMB_IMPACT,
        ANIM_CLIMB_LADDER_START_TOP,
        ANIM_CLIMB_LADDER_START_BOTTOM,
        ANIM_CLIMB_LADDER_STOP_TOP,
        ANIM_CLIMB_LADDER_STOP_BOTTOM,
        ANIM_CLIMB_LADDER_UP_LEFT,
        ANIM_CLIMB_LADDER_UP_RIGHT,
        ANIM_CLIMB_LADDER_DOWN_LEFT,
        ANIM_CLIMB_LADDER_DOWN_RIGHT,
        ANIM_CLIMB_LADDER_IDLE_LEFT = 60,
        ANIM_CLIMB_LADDER_IDLE_RIGHT,
        ANIM_CLIMB_SLIDE_DOWN_LEFT,
        ANIM_CLIMB_SLIDE_DOWN_RIGHT,
        ANIM_SLIDE_START,
        ANIM_SLIDE,
        ANIM_GRAB_SUCCESFUL,
        ANIM_TERRAIN_WALK_LOOP,
        ANIM_TERRAIN_SHAKE_START,
        ANIM_TERRAIN_SHAKE_LOOP,
        ANIM_TERRAIN_SHAKE_STOP = 70,
        ANIM_TERRAIN_SHAKE_CRUSHED,
        ANIM_TERRAIN_SHAKE_JUMP_FRONT,
        ANIM_TERRAIN_SHAKE_JUMP_BACK,
        ANIM_TERRAIN_SHAKE_JUMP_LEFT,
        ANIM_TERRAIN_SHAKE_JUMP_RIGHT,
        ANIM_TURN_LEFT,
        ANIM_TURN_RIGHT,
        ANIM_IDLE_20_30_UP,
        ANIM_IDLE_20_30_DOWN,
        ANIM_WALK_20_30_UP = 80,
        ANIM_WALK_20_30_DOWN,
        ANIM_RUN_20_30_UP,
        ANIM_RUN_20_30_DOWN,
        ANIM_WALK_HURT,
        ANIM_RUN_HURT,
        ANIM_WALK_HURT_BACK,
        ANIM_RUN_HURT_BACK,
        ANIM_WALK_SNOW,
        ANIM_WALK_SNOW_BACK,
        ANIM_RUN_SNOW = 90,
        ANIM_RUN_SNOW_BACK,
        ANIM_IDLE_HURT,
        ANIM_TRUCK_JUMP_FORWARD,
        ANIM_PICKUP_ITEM_LOW,
        ANIM_PICKUP_ITEM_HIGH,
        ANIM_OPEN_DOOR,
        ANIM_WALK_AWARE,
        ANIM_COMBAT_HOOK,
        ANIM_COMBAT_HOOK_IDLE,
        ANIM_COMBAT_IDLE = 100,
        ANIM_COMBAT_PUSH_LEFT,
        ANIM_COMBAT_PUSH_RIGHT,
        ANIM_COMBAT_RIP,
        ANIM_COMBAT_SENSE_IDLE,
        ANIM_COMBAT_MELEE_SLASH_FIRST,
        ANIM_COMBAT_MELEE_SLASH_LEFT,
        ANIM_COMBAT_MELEE_SLASH_RIGHT,
        ANIM_COMBAT_MELEE_RECOILED_RIGHT,
        ANIM_COMBAT_MELEE_RECOILED_LEFT,
        ANIM_COMBAT_MELEE_RECOILED_3 = 110,
        ANIM_COMBAT_GRABBED_GET_PULLED,
        ANIM_COMBAT_GRABBED_IDLE,
        ANIM_COMBAT_GRABBED_PULL,
        ANIM_COMBAT_GRABBED_MOVE,
        ANIM_COMBAT_AIMING_IDLE,
        ANIM_COMBAT_SHOOT_CONTROLLED,
        ANIM_COMBAT_DESTROY_LEFT_PUSH,
        ANIM_COMBAT_DESTROY_LEFT_SLICE,
        ANIM_COMBAT_DESTROY_RIGHT_PUSH,
        ANIM_COMBAT_DESTROY_RIGHT_SLICE = 120,
        ANIM_COMBAT_HOLD_WINNING,
        ANIM_COMBAT_HOLD_LOSING,
        ANIM_COMBAT_HOLD_GET_THROWN,
        ANIM_COMBAT_HOLD_PULL,
        ANIM_COMBAT_GET_HIT_SOFT,
        ANIM_COMBAT_GET_HIT_HARD,
        ANIM_COMBAT_GET_HIT_PUSHED,
        ANIM_HEALTH_SHRINE,
        ANIM_MANTRA_RECORDING_START,
        ANIM_MANTRA_RECORDING_LOOP = 130,
        ANIM_MANTRA_RECORDING_END,
        ANIM_MINIGAME_RUNNING,
        ANIM_JUMP_FROM_RUN,
        ANIM_JUMP_FROM_STAND,
        ANIM_JUMP_LAND,
        ANIM_SKYBURIAL_IDLE_PASSIVE,
        ANIM_SKYBURIAL_IDLE_ACTIVE,
        ANIM_SKYBURIAL_EVADE,
        ANIM_SKYBURIAL_HURT,
        ANIM_SKYBURIAL_ESCAPE = 140,
        ANIM_DEATH,
        ANIM_IDLE_AWARE,
        ANIM_HEALTH_SHRINE_PREPARE,
        ANIM_HEALTH_SHRINE_FINISH,
        // Written by hand, one above the last real id of 144. Raise it with each new id, or
        // GetAnimation will not find the added names.
        ANIM_COUNT = 145,
        // The answer for a name that is not found. It is also the last index of the table, which
        // is why the array size is this value plus one.
        ANIM_UNKNOWN = 146,
    };

    // Indexes overlayAnimationNames. The left and right, up and down, forward and back entries are
    // opposites, and Update shows at most one of each pair.
    enum OverlayAnimation
    {
        // Can be started and stopped by name like the others, but GetOverlayTracker returns null
        // for it and Update does not drive it.
        OVERLAYANIM_OVERLAY_ANIM = 0,
        OVERLAYANIM_LEAN_LEFT,
        OVERLAYANIM_LEAN_RIGHT,
        OVERLAYANIM_LOOK_UP,
        OVERLAYANIM_LOOK_DOWN,
        OVERLAYANIM_WIND_LEAN_LEFT,
        OVERLAYANIM_WIND_LEAN_RIGHT,
        OVERLAYANIM_WIND_LEAN_FORWARD,
        OVERLAYANIM_WIND_LEAN_BACK,
        OVERLAYANIM_CAUTIOUS,
        // Also sizes overlayAnimationNamesArray, so it has to stay one above the last overlay.
        OVERLAYANIM_COUNT = 10,
        OVERLAYANIM_UNKNOWN = 11,
    };

    static constexpr const char* LIBRARY_FILE = "<CP>/Characters/PC/Libraries/PC.xml";
    static constexpr const char* LIBRARY_NAME = "PC";

    // Sequence names by id; ANIM_COUNT and ANIM_UNKNOWN are empty.
    static const char* const animationNames[ANIM_UNKNOWN + 1];
    static const char* const overlayAnimationNames[OVERLAYANIM_UNKNOWN + 1];

    // The player is kept as a plain pointer and not owned. Its model should already exist, since
    // the overlay trackers are resolved on it here.
    explicit PlayerAnimationController(Player* player);
    virtual ~PlayerAnimationController();
    // Not copyable, because the destructor removes the library and switches off the model's VDA; a
    // second copy would do both while the first was still in use.
    PlayerAnimationController(const PlayerAnimationController&) = delete;
    PlayerAnimationController& operator=(const PlayerAnimationController&) = delete;

    // Through the library's transitions, or restarted without blending when forced.
    AnimationSequence* PlayAnimation(AnimationId id, bool force);
    // Rewinds the animation if it is running and returns whether it did; it does not start one.
    bool RestartAnimation(AnimationId id);
    // Goes through the animation system by name with a blend time, apart from the weights that
    // Update sets on the cached trackers.
    void StartOverlayAnimation(OverlayAnimation overlay, float blendTime);
    void StopOverlayAnimation(OverlayAnimation overlay, float blendTime);
    void SetAnimationSpeed(float speed);
    // The motion as the model's VDA gives it, or zero when there is no model.
    Vector3 GetFrameMotion() const;
    AnimationId GetCurrentStartAnimation() const;
    AnimationId GetCurrentEndAnimation() const;
    // The first id with exactly that name; ANIM_UNKNOWN for null or none.
    static AnimationId GetAnimation(const char* name);
    static const char* GetAnimationName(AnimationId id);
    static const char* GetOverlayAnimationName(OverlayAnimation overlay);
    // False for a finished sequence, even if it still counts as playing.
    bool IsAnimationPlaying(AnimationId id) const;
    // Zero when the id has no sequence in the library or the sequence is not a plain animation.
    float GetScaledAnimationDuration(AnimationId id) const;
    // Past the last sync point: the scaled total time.
    float GetSyncPointTime(AnimationId id, int index) const;
    // The trackers of the winning and the losing struggle, in that order.
    bool GetHoldAnimations(std::vector<AnimationTracker*>& trackers) const;

    // Positive leans right, negative left. The target is not clamped: the pose is at its strongest
    // from 1 on, but a larger target makes the way back longer. From 2 at speed 3, the weight
    // starts to drop only after a third of a second.
    void SetLeaning(float target) { leanTarget = target; }
    // Fades the cautious pose to the target over a second.
    void SetCautious(float target);
    // Clamped to -1..1; without smooth the pose takes it at once.
    void SetLookUpDown(float value, bool smooth, float speed);
    // Drops the wind lean at once instead of easing it out, provided all four wind trackers exist.
    void ResetWindLean();

    // Takes the time passed in seconds and is meant to run regularly, since the smoothed poses
    // move only here.
    void Update(float dt);
    // Puts the model into its idle pose, then stops its sequences and the overlay poses.
    void OnLevelExit();
    void OnParametersChanged() {}

    AnimationLibrary* GetLibrary() const { return animationLibrary; }
    // Null for an overlay without a cached tracker, so check the result before using it.
    AnimationTracker* GetOverlayTracker(OverlayAnimation overlay) const;
    // The model's tracker of the library's animation of that name, made when
    // missing; null without the animation.
    AnimationTracker* GetTrackerOf(const char* animationName) const;

    Player* player;
    // The ten overlay names followed by an empty string, filled once by the constructor.
    const char* overlayAnimationNamesArray[OVERLAYANIM_COUNT + 1];
    // Runs from -1 for down to 1 for up. Writing the target directly skips the clamp in
    // SetLookUpDown.
    float currentLookUpDown = 0.0f;
    float targetLookUpDown = 0.0f;
    // In look units per second, and replaced by each SetLookUpDown call. At 1 the way from
    // straight ahead to fully up takes a second.
    float lookUpDownInterpolationSpeed = 1.0f;
    float currentLean = 0.0f;
    float leanTarget = 0.0f;
    // In lean units per second: at 3, going from upright to a full lean of 1 takes a third of a
    // second.
    float leanInterpolationSpeed = 3.0f;
    // x left and right, y forward and back.
    Vector2 currentWindLean;
    // Update uses the size of each axis directly as a pose weight, so values should stay within -1
    // to 1.
    Vector2 targetWindLean;
    // Length covered per second along the straight line to the target, whatever its direction.
    float windLeanInterpolationSpeed = 2.0f;
    AnimationLibrary* animationLibrary = nullptr;
    // The trackers below come from the model and are not deleted here. They belong to the model
    // the player had at construction and are not resolved again later.
    AnimationTracker* leftLeanTracker = nullptr;
    AnimationTracker* rightLeanTracker = nullptr;
    AnimationTracker* leftWindLeanTracker = nullptr;
    AnimationTracker* rightWindLeanTracker = nullptr;
    AnimationTracker* forwardWindLeanTracker = nullptr;
    AnimationTracker* backWindLeanTracker = nullptr;
    AnimationTracker* upTracker = nullptr;
    AnimationTracker* downTracker = nullptr;
    AnimationTracker* cautiousTracker = nullptr;
    // Does its own smoothing over time, so the cautious pose needs no current, target and speed
    // fields like the others.
    Fader cautiousFactor;

private:
    // Asks the player on each call instead of caching, and gives null without a player or a model.
    GrannyModel* Model() const;
    // Null when the library is missing or the id has no name; the query methods build on this.
    AnimationSequence* FindSequence(AnimationId id) const;
    AnimationTracker* ResolveTracker(OverlayAnimation overlay) const;
    void ApplyLookUpDown(float value);
    // Shows the pose at the end of its clip (or at the given share of it).
    static void ShowPose(AnimationTracker* tracker, float weight, float clockShare = 1.0f);
    // Accepts null, so callers can stop a pose without knowing whether its tracker was found.
    static void StopPose(AnimationTracker* tracker);
};
