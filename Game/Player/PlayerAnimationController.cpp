/*
 * Turns the player's animation requests into calls on the shared animation system, and holds a set
 * of still overlay poses whose weights are worked out on each Update. A body animation goes from
 * its id through the name table to a sequence of the player library, which the constructor loads
 * and the destructor removes. Overlay poses take another path: the constructor caches their
 * trackers, setters store targets, and Update moves the current values toward those targets and
 * passes the results to ShowPose and StopPose. The player's model has to exist before the
 * constructor runs, because the cached trackers are resolved on it just once.
 */
#include "Game/Player/PlayerAnimationController.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Player/Player.h"
#include "Library/AnimationSystem/Animation.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Indexed directly by AnimationId, so the order here has to follow the enum exactly; one string
// added or dropped in the middle shifts the ids after it onto wrong sequences. Four names appear
// twice: "idle" stands at 0 and 6, and "singing_bowl", "singing_bowl_prepare" and
// "singing_bowl_end_successful" are shared by the singing bowl and health shrine ids. Playing
// either id of a pair therefore plays the same sequence.
const char* const PlayerAnimationController::animationNames[ANIM_UNKNOWN + 1] = {
    "idle",
    "walk",
    "walkBack",
    "run",
    "runBack",
    "stagger",
    "idle",
    "hit",
    "sucked",
    "singing_bowl_prepare",
    "singing_bowl",
    "singing_bowl_end_successful",
    "singing_bowl_end_unsuccessful",
    "rockfall_successful",
    "rockfall_unsuccessful",
    "balance_front_idle",
    "balance_front_loop",
    "balance_front_left_fall",
    "balance_front_right_fall",
    "balance_front_topple_left",
    "balance_front_topple_right",
    "balance_side_left_start",
    "balance_side_left_loop",
    "balance_side_left_loop_back",
    "balance_side_left_stop",
    "balance_side_left_idle",
    "balance_side_left_fall",
    "balance_side_right_start",
    "balance_side_right_loop",
    "balance_side_right_loop_back",
    "balance_side_right_stop",
    "balance_side_right_idle",
    "balance_side_right_fall",
    "climb_start",
    "climb_start_top",
    "climb_get_off_bottom",
    "climb_get_off_top",
    "climb_idle_left",
    "climb_idle_right",
    "climb_left_from_left",
    "climb_right_from_left",
    "climb_left_from_right",
    "climb_right_from_right",
    "climb_up_left",
    "climb_up_right",
    "climb_up_left_fast",
    "climb_up_right_fast",
    "climb_down_left",
    "climb_down_right",
    "climb_cliffhanger_loop",
    "climb_fall",
    "climb_impact",
    "climb_ladder_start_top",
    "climb_ladder_start_bottom",
    "climb_ladder_stop_top",
    "climb_ladder_stop_bottom",
    "climb_ladder_up_left",
    "climb_ladder_up_right",
    "climb_ladder_down_left",
    "climb_ladder_down_right",
    "climb_ladder_idle_left",
    "climb_ladder_idle_right",
    "Mini_climb_fall_from_slide_left",
    "Mini_climb_fall_from_slide_right",
    "slide_start",
    "slide",
    "slide_succesful",
    "terrain_walk_loop",
    "terrain_shake_start",
    "terrain_shake_loop",
    "terrain_shake_stop",
    "terrain_shake_crushed",
    "terrain_shake_jump_front",
    "terrain_shake_jump_back",
    "terrain_shake_jump_left",
    "terrain_shake_jump_right",
    "turn_left",
    "turn_right",
    "idle_20_30_up",
    "idle_20_30_down",
    "walk_up_20_30",
    "walk_down_20_30",
    "run_up_20_30",
    "run_down_20_30",
    "walk_hurt",
    "run_hurt",
    "walk_hurt_bwd",
    "run_hurt_bwd",
    "walk_snow",
    "walk_snow_bwd",
    "run_snow",
    "run_snow_bwd",
    "idle_hurt",
    "truck_jump_forward",
    "pickup_low",
    "pickup_high",
    "open_door",
    "walk_aware_loop",
    "combat_hook",
    "combat_hook_idle",
    "combat_idle",
    "combat_push_left",
    "combat_push_right",
    "combat_rip",
    "combat_sense_idle",
    "combat_melee_slash_first",
    "combat_melee_slash_left",
    "combat_melee_slash_right",
    "combat_hit1_wall",
    "combat_hit2_wall",
    "combat_hit3_wall",
    "combat_grabbed_get_pulled",
    "combat_grabbed_idle",
    "combat_grabbed_pull",
    "combat_grabbed_move",
    "combat_aiming_idle",
    "combat_aim_shoot",
    "rip_left_push",
    "rip_left_slice",
    "rip_right_push",
    "rip_right_slice",
    "struggleWinning",
    "struggleLosing",
    "combat_fall_back",
    "combat_dance_get_pushed",
    "get_hit_soft",
    "get_hit_hard",
    "get_hit_pushed",
    "singing_bowl",
    "mini_mantra_start_recording",
    "mini_mantra_recording_loop",
    "mini_mantra_end_recording_loop",
    "mini_running",
    "mini_jump_from_run",
    "mini_jump_from_stand",
    "mini_jump_land",
    "mini_skyburial_idle_passive",
    "mini_skyburial_idle_active",
    "mini_skyburial_evade",
    "mini_skyburial_hurt",
    "mini_skyburial_escape",
    "death",
    "idle_aware",
    "singing_bowl_prepare",
    "singing_bowl_end_successful",
    "",
    "",
};

// Indexed by OverlayAnimation in the same order. The constructor uses entries 1 to 9 to find the
// pose trackers, so a name that does not match the library leaves that pose without a tracker and
// it is simply not shown.
const char* const PlayerAnimationController::overlayAnimationNames[OVERLAYANIM_UNKNOWN + 1] = {
    "overlay_anim",
    "lean_left_overlay",
    "lean_right_overlay",
    "look_up_overlay",
    "look_down_overlay",
    "overlay_wind_left",
    "overlay_wind_right",
    "overlay_wind_fwd",
    "overlay_wind_bwd",
    "overlay_cautious",
    "",
    "",
};

namespace PlayerAnimationPoses
{

// A look value of 1 shows the look pose at this weight.
constexpr float LOOK_WEIGHT_SCALE = 1.0f / 5.0f;
// Compared with the scaled weight, not the look value: 0.01 divided by the scale of 0.2 means that
// look values up to about 0.05 either way count as looking straight ahead.
constexpr float LOOK_MIN_WEIGHT = 0.01f;
// In seconds, the same unit as the dt given to Update.
constexpr float CAUTIOUS_FADE_TIME = 1.0f;
// The forward wind lean shows the middle of its clip, the others its end.
constexpr float FORWARD_WIND_CLOCK_SHARE = 0.5f;

// Moves value toward target by at most step.
float Approach(float value, float target, float step)
{
    // The clamp to target prevents overshooting: 0.9 moving toward 1.0 by a step of 0.15 gives
    // 1.0, not 1.05. Callers rely on landing exactly on the target, since they compare with == and
    // !=.
    if (value < target)
        return std::min(value + step, target);
    // Also taken when value already equals target; with a step of zero or more the result is then
    // target itself. A negative step would break this, so speeds and dt must not be negative.
    return std::max(value - step, target);
}

} // namespace PlayerAnimationPoses

// The order matters here: GetTrackerOf gives null as long as the library or the model is missing,
// so the library is loaded before any tracker is resolved.
PlayerAnimationController::PlayerAnimationController(Player* player_) : player(player_)
{
    AssetManager& assets = AssetManager::Instance();
    // The asset type is pushed only around the library load and popped straight after, so that
    // assets loaded later do not fall under the global type. The two calls must stay paired.
    assets.PushAssetType(AssetManager::AT_GLOBAL);
    animationLibrary = AnimationSystem::Instance().AddLibrary(LIBRARY_FILE, LIBRARY_NAME, true);
    assets.PopAssetType();

    // Needed for GetFrameMotion, which reads the motion from the model's VDA. The destructor
    // switches it off again.
    if (GrannyModel* model = Model())
        model->EnableVda(true);
    for (int i = 0; i < OVERLAYANIM_COUNT; ++i)
        overlayAnimationNamesArray[i] = overlayAnimationNames[i];
    // The extra slot after the ten names holds an empty string that closes the list.
    overlayAnimationNamesArray[OVERLAYANIM_COUNT] = "";

    // From here on Update works with these cached pointers and does no lookup by name. A tracker
    // that could not be resolved stays null, which ShowPose and StopPose accept.
    leftLeanTracker = ResolveTracker(OVERLAYANIM_LEAN_LEFT);
    rightLeanTracker = ResolveTracker(OVERLAYANIM_LEAN_RIGHT);
    leftWindLeanTracker = ResolveTracker(OVERLAYANIM_WIND_LEAN_LEFT);
    rightWindLeanTracker = ResolveTracker(OVERLAYANIM_WIND_LEAN_RIGHT);
    forwardWindLeanTracker = ResolveTracker(OVERLAYANIM_WIND_LEAN_FORWARD);
    backWindLeanTracker = ResolveTracker(OVERLAYANIM_WIND_LEAN_BACK);
    upTracker = ResolveTracker(OVERLAYANIM_LOOK_UP);
    downTracker = ResolveTracker(OVERLAYANIM_LOOK_DOWN);
    cautiousTracker = ResolveTracker(OVERLAYANIM_CAUTIOUS);
    // Starts at zero so that Update keeps the cautious pose stopped until SetCautious asks for it.
    cautiousFactor.SetFade(0.0f);
}

PlayerAnimationController::~PlayerAnimationController()
{
    // Undoes the constructor's two steps. The model is fetched again through the player, so the
    // player pointer must still be valid when the controller is destroyed.
    if (GrannyModel* model = Model())
        model->EnableVda(false);
    if (animationLibrary != nullptr)
        AnimationSystem::Instance().RemoveLibrary(animationLibrary);
}

GrannyModel* PlayerAnimationController::Model() const
{
    return player != nullptr ? player->GetModel() : nullptr;
}

// Indexes the table without a range check, unlike GetOverlayAnimationName, so pass only real enum
// values.
AnimationTracker* PlayerAnimationController::ResolveTracker(OverlayAnimation overlay) const
{
    return GetTrackerOf(overlayAnimationNames[overlay]);
}

AnimationTracker* PlayerAnimationController::GetTrackerOf(const char* animationName) const
{
    GrannyModel* model = Model();
    if (animationLibrary == nullptr || model == nullptr || animationName == nullptr)
        return nullptr;
    const Animation* animation = animationLibrary->GetSequence<Animation>(animationName);
    if (animation == nullptr)
        return nullptr;
    // The data is read without a null check, so an animation found in the library is expected to
    // carry its static data.
    const Animation::StaticData* data = animation->GetAnimationData();
    // A tracker the model already has is preferred; a new one is added only when there is none and
    // the animation has its Granny data. Repeated calls thus reuse one tracker instead of piling
    // up new ones.
    if (AnimationTracker* tracker = model->GetAnimationTracker(data->trackerName, true))
        return tracker;
    return data->grannyAnimation != nullptr ? model->AddAnimationTracker(data->grannyAnimation) : nullptr;
}

AnimationTracker* PlayerAnimationController::GetOverlayTracker(OverlayAnimation overlay) const
{
    switch (overlay)
    {
    case OVERLAYANIM_LEAN_LEFT:
        return leftLeanTracker;
    case OVERLAYANIM_LEAN_RIGHT:
        return rightLeanTracker;
    case OVERLAYANIM_LOOK_UP:
        return upTracker;
    case OVERLAYANIM_LOOK_DOWN:
        return downTracker;
    case OVERLAYANIM_WIND_LEAN_LEFT:
        return leftWindLeanTracker;
    case OVERLAYANIM_WIND_LEAN_RIGHT:
        return rightWindLeanTracker;
    case OVERLAYANIM_WIND_LEAN_FORWARD:
        return forwardWindLeanTracker;
    case OVERLAYANIM_WIND_LEAN_BACK:
        return backWindLeanTracker;
    case OVERLAYANIM_CAUTIOUS:
        return cautiousTracker;
    // Covers OVERLAYANIM_OVERLAY_ANIM too, which has a name but no cached tracker, as well as the
    // count and unknown values.
    default:
        return nullptr;
    }
}

// An id outside the table is not rejected here; it reaches the animation system as the fallback
// name from GetAnimationName.
AnimationSequence* PlayerAnimationController::PlayAnimation(AnimationId id, bool force)
{
    AnimationSystem& system = AnimationSystem::Instance();
    const char* name = GetAnimationName(id);
    return force ? system.ForceSequence(animationLibrary, name, Model())
                 : system.PlaySequence(animationLibrary, name, Model());
}

AnimationSequence* PlayerAnimationController::FindSequence(AnimationId id) const
{
    const char* name = GetAnimationName(id);
    // The name can be dereferenced without a null test because GetAnimationName falls back to an
    // empty string, never to null.
    if (animationLibrary == nullptr || *name == '\0')
        return nullptr;
    return animationLibrary->GetSequence<AnimationSequence>(name);
}

bool PlayerAnimationController::RestartAnimation(AnimationId id)
{
    AnimationSequence* sequence = FindSequence(id);
    // Only a sequence that is under way is rewound. One that is stopped or finished is left alone
    // and false is returned, so the caller can start it with PlayAnimation instead.
    if (sequence == nullptr || !sequence->IsPlaying() || sequence->IsFinished())
        return false;
    sequence->SetClock(0.0f);
    return true;
}

void PlayerAnimationController::StartOverlayAnimation(OverlayAnimation overlay, float blendTime)
{
    AnimationSystem::Instance().StartOverlayAnimation(animationLibrary, GetOverlayAnimationName(overlay),
                                                      Model(), blendTime);
}

void PlayerAnimationController::StopOverlayAnimation(OverlayAnimation overlay, float blendTime)
{
    AnimationSystem::Instance().StopOverlayAnimation(GetOverlayAnimationName(overlay), Model(), blendTime);
}

// Reaches only the sequence active at this moment. Update sets the speed again from the player's
// speedFactor, so a value set from elsewhere lasts only until the next Update.
void PlayerAnimationController::SetAnimationSpeed(float speed)
{
    if (AnimationSequence* active = AnimationSystem::Instance().GetActiveSequence(Model()))
        active->SetSpeed(speed);
}

Vector3 PlayerAnimationController::GetFrameMotion() const
{
    const GrannyModel* model = Model();
    return model != nullptr ? model->GetVdaMotion() : Vector3::ZERO;
}

PlayerAnimationController::AnimationId PlayerAnimationController::GetCurrentStartAnimation() const
{
    // The result goes through the name search, so for a name used twice the lower id comes back:
    // while ANIM_BREATHE plays, this reports ANIM_IDLE. The same holds for GetCurrentEndAnimation.
    return GetAnimation(AnimationSystem::Instance().GetCurrentStartSequence(Model()));
}

PlayerAnimationController::AnimationId PlayerAnimationController::GetCurrentEndAnimation() const
{
    return GetAnimation(AnimationSystem::Instance().GetCurrentEndSequence(Model()));
}

PlayerAnimationController::AnimationId PlayerAnimationController::GetAnimation(const char* name)
{
    if (name == nullptr)
        return ANIM_UNKNOWN;
    // A linear search that stops before ANIM_COUNT, so the two filler entries at the end of the
    // table are not candidates.
    for (int id = 0; id < ANIM_COUNT; ++id)
        if (std::strcmp(animationNames[id], name) == 0)
            return static_cast<AnimationId>(id);
    return ANIM_UNKNOWN;
}

const char* PlayerAnimationController::GetAnimationName(AnimationId id)
{
    // The upper bound is inclusive because the table has ANIM_UNKNOWN + 1 entries, which makes 146
    // the last valid index.
    return id >= 0 && id <= ANIM_UNKNOWN ? animationNames[id] : "";
}

const char* PlayerAnimationController::GetOverlayAnimationName(OverlayAnimation overlay)
{
    return overlay >= 0 && overlay <= OVERLAYANIM_UNKNOWN ? overlayAnimationNames[overlay] : "";
}

bool PlayerAnimationController::IsAnimationPlaying(AnimationId id) const
{
    const AnimationSequence* sequence = FindSequence(id);
    return sequence != nullptr && sequence->IsPlaying() && !sequence->IsFinished();
}

float PlayerAnimationController::GetScaledAnimationDuration(AnimationId id) const
{
    const AnimationSequence* sequence = FindSequence(id);
    // The type test has to come before the cast below, since a library sequence need not be a
    // plain animation. Zero therefore means no known duration, not an instant clip.
    if (sequence == nullptr || sequence->GetType() != AnimationSequence::AST_ANIMATION)
        return 0.0f;
    return static_cast<const Animation*>(sequence)->GetScaledTotalTime();
}

float PlayerAnimationController::GetSyncPointTime(AnimationId id, int index) const
{
    const AnimationSequence* sequence = FindSequence(id);
    // Negative indices are sorted out here, before the cast to unsigned would turn them into huge
    // values and make them look like an index past the end.
    if (sequence == nullptr || sequence->GetType() != AnimationSequence::AST_ANIMATION || index < 0)
        return 0.0f;
    const Animation* animation = static_cast<const Animation*>(sequence);
    // With two sync points, indices 0 and 1 give their own times, while 2 and above give the end
    // of the animation. A caller can thus walk through the phases and treat the end as the last
    // one.
    if (static_cast<unsigned>(index) >= animation->GetSyncPointCount())
        return animation->GetScaledTotalTime();
    const AnimationSyncPoint* point = animation->GetSyncPoint(static_cast<unsigned>(index));
    return point != nullptr ? point->GetTime() : 0.0f;
}

// Appends to the vector without clearing it, so pass an empty one. After a false return it may
// still hold the winning tracker, when only the losing one was missing.
bool PlayerAnimationController::GetHoldAnimations(std::vector<AnimationTracker*>& trackers) const
{
    trackers.reserve(2);
    GrannyModel* model = Model();
    if (animationLibrary == nullptr)
        return false;
    for (AnimationId id : {ANIM_COMBAT_HOLD_WINNING, ANIM_COMBAT_HOLD_LOSING})
    {
        const Animation* animation = animationLibrary->GetSequence<Animation>(GetAnimationName(id));
        if (animation == nullptr || model == nullptr)
            return false;
        // Unlike GetTrackerOf, this does not add a tracker to the model when none is found; the
        // call fails instead.
        AnimationTracker* tracker =
            model->GetAnimationTracker(animation->GetAnimationData()->trackerName, true);
        if (tracker == nullptr)
            return false;
        trackers.push_back(tracker);
    }
    return true;
}

void PlayerAnimationController::SetCautious(float target)
{
    cautiousFactor.FadeTo(target, PlayerAnimationPoses::CAUTIOUS_FADE_TIME);
}

void PlayerAnimationController::SetLookUpDown(float value, bool smooth, float speed)
{
    targetLookUpDown = std::clamp(value, -1.0f, 1.0f);
    lookUpDownInterpolationSpeed = speed;
    // With smooth, only the target is stored and Update does the moving. Without it the current
    // value is set equal to the target, so Update sees no difference and does not touch the pose;
    // it has to be applied here.
    if (!smooth)
    {
        currentLookUpDown = targetLookUpDown;
        ApplyLookUpDown(currentLookUpDown);
    }
}

void PlayerAnimationController::ResetWindLean()
{
    targetWindLean = Vector2::ZERO;
    AnimationTracker* const wind[] = {leftWindLeanTracker, rightWindLeanTracker, forwardWindLeanTracker,
                                      backWindLeanTracker};
    // All four trackers are checked before any is changed. If one is missing, only the target has
    // been cleared, and Update then eases the current lean back to zero instead of dropping it at
    // once.
    for (AnimationTracker* tracker : wind)
        if (tracker == nullptr)
            return;
    for (AnimationTracker* tracker : wind)
        tracker->SetActive(false);
    currentWindLean = Vector2::ZERO;
}

// Holds a still pose rather than playing a clip: the clock is put at a fixed share of the
// duration, and the weight decides how strongly the pose shows. For a clip of 2 seconds, a share
// of 0.5 sets the clock to 1 second. Nothing happens without a tracker or without control over it.
void PlayerAnimationController::ShowPose(AnimationTracker* tracker, float weight, float clockShare)
{
    if (tracker == nullptr || !tracker->EnsureGrannyControl())
        return;
    tracker->SetLocalClock(tracker->GetLocalDuration() * clockShare);
    tracker->SetLoopCount(1);
    tracker->SetActive(true);
    tracker->SetWeight(weight);
}

void PlayerAnimationController::StopPose(AnimationTracker* tracker)
{
    if (tracker != nullptr)
        tracker->Stop();
}

void PlayerAnimationController::ApplyLookUpDown(float value)
{
    using namespace PlayerAnimationPoses;
    // Full look up gives 1 * 0.2 = 0.2; a value of -0.5 gives -0.1, which shows the down pose at
    // 0.1.
    const float weight = value * LOOK_WEIGHT_SCALE;
    if (std::fabs(weight) <= LOOK_MIN_WEIGHT)
    {
        StopPose(upTracker);
        StopPose(downTracker);
    }
    else if (weight > 0.0f)
    {
        // The opposite pose is stopped first, so that up and down never pull against each other
        // when the value changes sign.
        StopPose(downTracker);
        ShowPose(upTracker, weight);
    }
    else
    {
        StopPose(upTracker);
        ShowPose(downTracker, -weight);
    }
}

// Each overlay follows the same pattern: move the current value toward its target by speed times
// dt, then turn its sign into a choice of pose and its size into a weight. The overlays are
// independent of each other and can show together.
void PlayerAnimationController::Update(float dt)
{
    using namespace PlayerAnimationPoses;
    SetAnimationSpeed(player != nullptr ? player->speedFactor : 1.0f);

    // Lean.
    currentLean = Approach(currentLean, leanTarget, leanInterpolationSpeed * dt);
    // The weight grows with the square of the lean, so small leans stay subtle: a lean of 0.5
    // gives 0.25 * 0.25 = 0.0625 and a lean of 1 gives 0.5 * 0.5 = 0.25. Larger leans are capped
    // at that same 0.25.
    const float half = 0.5f * std::min(std::fabs(currentLean), 1.0f);
    const float leanWeight = half * half;
    if (currentLean > 0.0f)
    {
        StopPose(leftLeanTracker);
        ShowPose(rightLeanTracker, leanWeight);
    }
    else if (currentLean < 0.0f)
    {
        StopPose(rightLeanTracker);
        ShowPose(leftLeanTracker, leanWeight);
    }
    else
    {
        // Approach lands exactly on its target, so a lean returning to zero does reach this
        // branch.
        StopPose(leftLeanTracker);
        StopPose(rightLeanTracker);
    }

    // Wind lean.
    if (currentWindLean.x != targetWindLean.x || currentWindLean.y != targetWindLean.y)
    {
        // The lean moves in a straight line through both axes, not axis by axis, so its direction
        // changes evenly. From (0, 0) to (1, 0) at speed 2 and a dt of 0.1 the step is (0.2, 0).
        Vector2 step = targetWindLean - currentWindLean;
        const float remaining = step.GetLength();
        // The length is taken before this call because normalizing overwrites it. The test for a
        // difference above keeps a zero vector from getting here.
        step.Normalize();
        step = step * (windLeanInterpolationSpeed * dt);
        // Taking the target itself once the step covers the rest avoids swinging past it, and lets
        // the exact comparison above end the movement.
        if (step.GetLength() >= remaining)
            currentWindLean = targetWindLean;
        else
            currentWindLean = currentWindLean + step;
    }
    if (currentWindLean.GetLength() > 0.0f)
    {
        // The two axes are handled separately, so a diagonal wind shows two poses at once: (0.5,
        // -0.5) gives the right and the back pose at 0.5 each.
        if (currentWindLean.y == 0.0f)
        {
            StopPose(forwardWindLeanTracker);
            StopPose(backWindLeanTracker);
        }
        else if (currentWindLean.y > 0.0f)
        {
            StopPose(backWindLeanTracker);
            ShowPose(forwardWindLeanTracker, currentWindLean.y, FORWARD_WIND_CLOCK_SHARE);
        }
        else
        {
            StopPose(forwardWindLeanTracker);
            ShowPose(backWindLeanTracker, -currentWindLean.y);
        }
        if (currentWindLean.x == 0.0f)
        {
            StopPose(leftWindLeanTracker);
            StopPose(rightWindLeanTracker);
        }
        else if (currentWindLean.x > 0.0f)
        {
            ShowPose(rightWindLeanTracker, currentWindLean.x);
            StopPose(leftWindLeanTracker);
        }
        else
        {
            ShowPose(leftWindLeanTracker, -currentWindLean.x);
            StopPose(rightWindLeanTracker);
        }
    }
    else
    {
        StopPose(leftWindLeanTracker);
        StopPose(rightWindLeanTracker);
        StopPose(forwardWindLeanTracker);
        StopPose(backWindLeanTracker);
    }

    // Look up and down.
    if (currentLookUpDown != targetLookUpDown)
    {
        // Runs only while the value is still moving. Once it arrives, the pose keeps the weight
        // last applied, unlike the leans, which are set again on each Update.
        currentLookUpDown = Approach(currentLookUpDown, targetLookUpDown, lookUpDownInterpolationSpeed * dt);
        ApplyLookUpDown(currentLookUpDown);
    }

    // Cautious.
    cautiousFactor.Update(dt);
    // The fader's value serves directly as the weight, with no scaling as for the look pose.
    if (cautiousFactor.GetValue() <= 0.0f)
        StopPose(cautiousTracker);
    else
        ShowPose(cautiousTracker, cautiousFactor.GetValue());
}

void PlayerAnimationController::OnLevelExit()
{
    // Forced, so that the idle takes over without a blend from whatever was playing.
    PlayAnimation(ANIM_IDLE, true);
    if (GrannyModel* model = Model())
    {
        // An update of zero seconds followed by the deform brings the meshes into the new pose
        // without time passing. It has to come before StopAll, which ends the idle as well.
        model->Update(0.0f);
        model->DeformMeshes();
        if (animationLibrary != nullptr)
            animationLibrary->StopAll(model);
    }
    // Starts after OVERLAYANIM_OVERLAY_ANIM, which has no cached tracker. A missing tracker in the
    // range is tolerated by StopPose.
    for (int overlay = OVERLAYANIM_LEAN_LEFT; overlay < OVERLAYANIM_COUNT; ++overlay)
        StopPose(GetOverlayTracker(static_cast<OverlayAnimation>(overlay)));
    cautiousFactor.SetFade(0.0f);
    // Comes last, when the sequences and the overlay poses have been stopped, so that their
    // bindings can be among the unused ones.
    Granny::ReleaseUnusedAnimationBindings();
}
