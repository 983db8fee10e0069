#pragma once
// The engine's handle of one animation on one animated model: it owns the
// kit control (made when first needed, inactive) and offers start, stop,
// speed, weight, loops, clocks and ease-outs. Calls that need the control do
// nothing without one and read 0.

#include "Library/Base/Uncopyable.h"

struct granny_control;
struct granny_model_instance;
class GrannyAnimation;
class GrannyModel;

class AnimationTracker : public Uncopyable
{
public:
    // The flag has no effect.
    AnimationTracker(GrannyModel* model, GrannyAnimation* animation, bool unused);
    ~AnimationTracker() override;

    bool EnsureGrannyControl();
    // False when the animation does not fit the model or its layer is missing.
    bool CreateGrannyControl();
    // An on-demand animation is unloaded with its control.
    void FreeGrannyControl();

    const char* GetName() const;
    GrannyAnimation* GetAnimation() const { return animation; }
    GrannyModel* GetModel() const { return model; }
    bool HasControl() const { return grannyControl != nullptr; }

    // 0 the model's base pose, n the model's animation layer n - 1; used when
    // the control is next made.
    void SetLayer(unsigned layer);
    unsigned GetLayer() const { return layer; }

    void SetActive(bool active);
    bool IsActive() const;
    void Start(float localClock);
    void StartForward();
    // From the end of the last loop, backwards.
    void StartReverse();
    // Deactivates; an on-demand animation frees its control and data.
    void Stop();

    void SetLoopCount(int count); // 0 endless
    int GetLoopCount() const;
    void SetLoopIndex(int index);
    void SetSpeed(float speed);
    float GetSpeed() const;
    void SetWeight(float weight);
    float GetWeight() const;
    bool IsFinished() const;
    float GetLocalDuration() const;
    float GetDurationLeft() const;
    float GetLocalDurationLeft() const;
    float GetLocalClock() const;
    // Clamped to the local duration, with a warning outside it.
    void SetLocalClock(float clock);
    // The model's global clock.
    void SetClock(float clock);
    // Offsets from the model clock; values of the ease curve.
    void EaseOut(float startOffset, float endOffset, float startValue, float startTangent, float endTangent,
                 float endValue);
    void ClearEaseIn();
    void ClearEaseOut();

    void PrepareDelta(float) { isDeltaPrepared = true; }
    bool IsDeltaPrepared() const { return isDeltaPrepared; }
    bool IsDeltaAnimation() const;

    granny_control* GetGrannyControl() const { return grannyControl; }

private:
    granny_control* grannyControl = nullptr;
    GrannyAnimation* animation;
    GrannyModel* model;
    granny_model_instance* modelInstance;
    unsigned layer : 31;
    unsigned isDeltaPrepared : 1;
};

// An extra instance of a model's skeleton on which animations are sampled
// and then layered over the base pose with two weights and a track mask; a
// delta layer layers the difference to its pose at clock 0.
struct granny_local_pose;
struct granny_track_mask;

class AnimationLayer : public Uncopyable
{
public:
    // Takes over the instance.
    AnimationLayer(GrannyModel* model, granny_model_instance* instance);
    ~AnimationLayer() override;

    // Weight for the bones outside the mask and inside it.
    void SetLayeringWeights(float none, float all)
    {
        layeringWeightNone = none;
        layeringWeightAll = all;
    }
    bool IsDelta() const { return isDelta; }
    void SetDelta(bool delta);
    // Takes over the mask (null: every bone fully).
    void SetTrackMask(granny_track_mask* mask);

    granny_model_instance* GetModelInstance() const { return modelInstance; }
    granny_local_pose* GetLocalPose() const { return localPose; }
    granny_local_pose* GetReferencePose() const { return referencePose; }
    granny_track_mask* GetTrackMask() const { return trackMask; }
    float GetLayeringWeightNone() const { return layeringWeightNone; }
    float GetLayeringWeightAll() const { return layeringWeightAll; }

private:
    GrannyModel* model;
    granny_model_instance* modelInstance;
    granny_local_pose* localPose;
    granny_local_pose* referencePose = nullptr;
    granny_track_mask* trackMask = nullptr;
    float layeringWeightNone = 0.0f;
    float layeringWeightAll = 1.0f;
    bool isDelta = false;
};

// One tracker for mini-games: the speed set before a start applies at the start.
class SimpleAnimationControl
{
public:
    explicit SimpleAnimationControl(AnimationTracker* tracker) : animationTracker(tracker) {}

    void Start(float clock);
    void Stop();
    void SetSpeed(float value);
    void SetWeight(float weight);
    void SetLoopCount(unsigned count);
    float GetLocalTime() const;
    void SetLocalClock(float clock);
    bool IsFinished() const;
    bool IsPlaying() const { return isPlaying; }

private:
    AnimationTracker* animationTracker;
    bool isPlaying = false;
    float speed = 0.0f;
};
