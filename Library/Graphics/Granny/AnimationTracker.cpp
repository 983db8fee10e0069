/*
 * Turns start, stop and tuning calls into operations on a Granny control, and ties the loading of
 * on-demand animations to the life of that control. The start methods build the control if there
 * is none; the plain setters drop their value without one, so a weight or loop count has to be set
 * once the control exists. AnimationLayer owns the kit objects of one extra pose.
 * SimpleAnimationControl drives a tracker it does not own and remembers the speed between starts.
 */
#include "Library/Graphics/Granny/AnimationTracker.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Platform/Platform.h"

// The model's instance is fetched once here and kept, so the tracker relies on the model holding
// on to that instance.
AnimationTracker::AnimationTracker(GrannyModel* model_, GrannyAnimation* animation_, bool)
    : animation(animation_), model(model_), modelInstance(model_ != nullptr ? model_->GetModelInstance() : nullptr),
      layer(0), isDeltaPrepared(0)
{
}

AnimationTracker::~AnimationTracker() { FreeGrannyControl(); }

const char* AnimationTracker::GetName() const { return animation != nullptr ? animation->GetName() : nullptr; }

bool AnimationTracker::IsDeltaAnimation() const { return animation != nullptr && animation->IsDelta(); }

bool AnimationTracker::EnsureGrannyControl() { return grannyControl != nullptr || CreateGrannyControl(); }

// Loads on-demand data, matches a track group to the model, picks the instance to play on and
// builds the control. Each failure after the load unloads again, so on-demand data taken here is
// held only along with a control.
bool AnimationTracker::CreateGrannyControl()
{
    if (grannyControl != nullptr || animation == nullptr || model == nullptr)
        return grannyControl != nullptr;
    const bool onDemand = animation->IsCreatedAtRuntime();
    // Has to come before GetGrannyAnimation below, which is asked for the loaded data.
    if (onDemand)
        animation->Load();
    const char* name = GetName() != nullptr ? GetName() : "";
    granny_int32 trackGroup = -1;
    const granny_animation* kit = animation->GetGrannyAnimation();
    // The track group is found by the name of the model the instance was made from, so an
    // animation exported for a differently named model is refused here.
    if (kit == nullptr ||
        !GrannyFindTrackGroupForModel(kit, GrannyGetModelName(GrannyGetSourceModel(modelInstance)), &trackGroup))
    {
        Error("GrannyFindTrackGroupForModel failed. Perhaps animation '%s' doesn't fit model?\n", name);
        if (onDemand)
            animation->Unload();
        return false;
    }
    // Only the target changes with the layer; the track group was matched against the base
    // instance in either case.
    granny_model_instance* target = modelInstance;
    if (layer > 0)
    {
        AnimationLayer* animationLayer = model->GetAnimationLayer(layer - 1);
        if (animationLayer == nullptr)
        {
            Error("Animation '%s' is on layer %u, which the model does not have\n", name, layer);
            if (onDemand)
                animation->Unload();
            return false;
        }
        target = animationLayer->GetModelInstance();
    }
    BeginAllocGroup(ALLOCGROUP_ANIMATION_TRACKERS);
    // The temporary heap hint covers just the builder, which GrannyEndControlledAnimation uses up;
    // the control that stays is made after the hint is popped.
    PushHint(HEAPHINT_MEM1_TEMP);
    granny_controlled_animation_builder* builder = GrannyBeginControlledAnimation(0.0f, kit);
    PopHint();
    GrannySetTrackGroupTarget(builder, trackGroup, target);
    GrannySetTrackGroupAccumulation(builder, trackGroup, GrannyVariableDeltaAccumulation);
    grannyControl = GrannyEndControlledAnimation(builder);
    EndAllocGroup();
    if (grannyControl == nullptr)
    {
        if (onDemand)
            animation->Unload();
        return false;
    }
    // The control stays inactive until a start, and takes over the model's clock so that both run
    // on one timeline.
    GrannySetControlActive(grannyControl, false);
    SetClock(model->GetClock());
    return true;
}

void AnimationTracker::FreeGrannyControl()
{
    if (grannyControl == nullptr)
        return;
    // The control goes before the animation data it samples. Clearing the pointer makes a second
    // call, such as the one from the destructor, return early.
    GrannyFreeControl(grannyControl);
    grannyControl = nullptr;
    if (animation != nullptr && animation->IsCreatedAtRuntime())
        animation->Unload();
}

void AnimationTracker::SetLayer(unsigned value)
{
    // The field has 31 bits, so the top bit is cut off explicitly: 0x80000001 is stored as 1.
    if (value != layer)
        layer = value & 0x7FFFFFFFu;
}

void AnimationTracker::SetActive(bool active)
{
    if (grannyControl != nullptr && GrannyControlIsActive(grannyControl) != active)
        GrannySetControlActive(grannyControl, active);
}

bool AnimationTracker::IsActive() const { return grannyControl != nullptr && GrannyControlIsActive(grannyControl); }

void AnimationTracker::Start(float clock)
{
    if (!EnsureGrannyControl())
        return;
    // Loop and clock are placed before activation, so the control does not become active at an old
    // position. The speed is left as it was.
    SetLoopIndex(0);
    SetLocalClock(clock);
    SetActive(true);
}

void AnimationTracker::StartForward()
{
    Start(0.0f);
    // Set after Start because the control may not exist before it.
    SetSpeed(1.0f);
}

void AnimationTracker::StartReverse()
{
    if (!EnsureGrannyControl())
        return;
    const int loops = GetLoopCount();
    SetLoopIndex(loops - 1);
    // Written directly because SetLocalClock would clamp to a single loop: with 3 loops of 2
    // seconds the index is 2 and the clock 6, which would be cut to 2.
    GrannySetControlRawLocalClock(grannyControl, static_cast<float>(loops) * GetLocalDuration());
    SetSpeed(-1.0f);
    SetActive(true);
}

void AnimationTracker::Stop()
{
    // Freeing the control also discards its speed, weight and loop count, so an on-demand
    // animation needs them set again after the next start.
    if (animation != nullptr && animation->IsCreatedAtRuntime())
        FreeGrannyControl();
    else
        SetActive(false);
}

void AnimationTracker::SetLoopCount(int count)
{
    if (grannyControl != nullptr)
        GrannySetControlLoopCount(grannyControl, count);
}
int AnimationTracker::GetLoopCount() const { return grannyControl != nullptr ? GrannyGetControlLoopCount(grannyControl) : 0; }
void AnimationTracker::SetLoopIndex(int index)
{
    if (grannyControl != nullptr)
        GrannySetControlLoopIndex(grannyControl, index);
}
void AnimationTracker::SetSpeed(float speed)
{
    if (grannyControl != nullptr)
        GrannySetControlSpeed(grannyControl, speed);
}
float AnimationTracker::GetSpeed() const { return grannyControl != nullptr ? GrannyGetControlSpeed(grannyControl) : 0.0f; }
void AnimationTracker::SetWeight(float weight)
{
    if (grannyControl != nullptr)
        GrannySetControlWeight(grannyControl, weight);
}
float AnimationTracker::GetWeight() const { return grannyControl != nullptr ? GrannyGetControlWeight(grannyControl) : 0.0f; }
bool AnimationTracker::IsFinished() const
{
    // A tracker without a control reports false, so waiting for this to turn true does not end
    // after an on-demand animation has been stopped.
    return grannyControl != nullptr && GrannyGetControlDurationLeft(grannyControl) <= 0.0f;
}
float AnimationTracker::GetLocalDuration() const
{
    return grannyControl != nullptr ? GrannyGetControlLocalDuration(grannyControl) : 0.0f;
}
float AnimationTracker::GetDurationLeft() const
{
    return grannyControl != nullptr ? GrannyGetControlDurationLeft(grannyControl) : 0.0f;
}
// Counts within the current loop and ignores the speed; without a control both terms are 0.
float AnimationTracker::GetLocalDurationLeft() const { return GetLocalDuration() - GetLocalClock(); }
float AnimationTracker::GetLocalClock() const
{
    return grannyControl != nullptr ? GrannyGetControlRawLocalClock(grannyControl) : 0.0f;
}

void AnimationTracker::SetLocalClock(float clock)
{
    if (grannyControl == nullptr)
        return;
    const float duration = GetLocalDuration();
    // The negated test also catches NaN, which fails both comparisons. For a duration of 2, a
    // clock of 2.5 becomes 2, while -1 and NaN become 0.
    if (!(clock >= 0.0f && clock <= duration))
    {
        Warning("Local clock out of range! (%f / %f)\n", static_cast<double>(clock), static_cast<double>(duration));
        clock = clock > duration ? duration : (clock >= 0.0f ? clock : 0.0f);
    }
    GrannySetControlRawLocalClock(grannyControl, clock);
}

void AnimationTracker::SetClock(float clock)
{
    if (grannyControl != nullptr)
        GrannySetControlClock(grannyControl, clock);
}

void AnimationTracker::EaseOut(float startOffset, float endOffset, float startValue, float startTangent,
                               float endTangent, float endValue)
{
    if (grannyControl == nullptr)
        return;
    // The kit wants absolute times: at model clock 10, offsets 0 and 0.5 ease from 10 to 10.5.
    const float now = model != nullptr ? model->GetClock() : 0.0f;
    GrannySetControlEaseOutCurve(grannyControl, now + startOffset, now + endOffset, startValue, startTangent,
                                 endTangent, endValue);
    GrannySetControlEaseOut(grannyControl, true);
}

void AnimationTracker::ClearEaseIn()
{
    if (grannyControl != nullptr)
        GrannySetControlEaseIn(grannyControl, false);
}

void AnimationTracker::ClearEaseOut()
{
    if (grannyControl != nullptr)
        GrannySetControlEaseOut(grannyControl, false);
}

// ---- AnimationLayer.

AnimationLayer::AnimationLayer(GrannyModel* model_, granny_model_instance* instance)
    : model(model_), modelInstance(instance),
      localPose(GrannyNewLocalPose(GrannyGetSkeletonBoneCount(GrannyGetSourceSkeleton(instance))))
{
}

// Frees the instance and mask that were handed over as well as the poses made here; the reference
// pose and the mask are null unless they were set.
AnimationLayer::~AnimationLayer()
{
    GrannyFreeModelInstance(modelInstance);
    GrannyFreeLocalPose(localPose);
    GrannyFreeLocalPose(referencePose);
    GrannyFreeTrackMask(trackMask);
}

void AnimationLayer::SetDelta(bool delta)
{
    isDelta = delta;
    // The reference pose exists just while the layer is a delta layer, with as many bones as the
    // local pose. Switching delta on twice keeps the first one.
    if (delta && referencePose == nullptr)
        referencePose = GrannyNewLocalPose(GrannyGetLocalPoseBoneCount(localPose));
    else if (!delta)
    {
        GrannyFreeLocalPose(referencePose);
        // Without this the destructor would free the pose a second time.
        referencePose = nullptr;
    }
}

void AnimationLayer::SetTrackMask(granny_track_mask* mask)
{
    // Setting the current mask again must not reach the free below, which would leave a dangling
    // pointer in trackMask.
    if (mask == trackMask)
        return;
    GrannyFreeTrackMask(trackMask);
    trackMask = mask;
}

// ---- SimpleAnimationControl.

void SimpleAnimationControl::Start(float clock)
{
    if (animationTracker == nullptr)
        return;
    animationTracker->Start(clock);
    animationTracker->SetActive(true);
    // The tracker ignores a speed while it has no control, hence the order. The stored speed
    // begins at 0, so SetSpeed has to be called for the animation to advance.
    animationTracker->SetSpeed(speed);
    isPlaying = true;
}

void SimpleAnimationControl::Stop()
{
    if (animationTracker != nullptr)
        animationTracker->Stop();
    isPlaying = false;
}

void SimpleAnimationControl::SetSpeed(float value)
{
    speed = value;
    if (isPlaying && animationTracker != nullptr)
        animationTracker->SetSpeed(value);
}

// Unlike the speed, the weight and the loop count are not remembered here: they are lost if the
// tracker has no control yet.
void SimpleAnimationControl::SetWeight(float weight)
{
    if (animationTracker != nullptr)
        animationTracker->SetWeight(weight);
}

void SimpleAnimationControl::SetLoopCount(unsigned count)
{
    if (animationTracker != nullptr)
        animationTracker->SetLoopCount(static_cast<int>(count));
}

float SimpleAnimationControl::GetLocalTime() const
{
    return animationTracker != nullptr ? animationTracker->GetLocalClock() : 0.0f;
}

void SimpleAnimationControl::SetLocalClock(float clock)
{
    if (animationTracker != nullptr)
        animationTracker->SetLocalClock(clock);
}

// Reaching the end does not change IsPlaying; that stays true until Stop.
bool SimpleAnimationControl::IsFinished() const
{
    return animationTracker != nullptr && animationTracker->IsFinished();
}
