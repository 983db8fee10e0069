#pragma once
// The playback of one animation on one model: its clock, speed, loop count
// and blend weight. Only the state that the animation users read and set is
// here so far; the playback itself comes with the animation subsystem.

#include "Library/Util/String.h"

class GrannyAnimation;

class AnimationTracker
{
public:
    AnimationTracker(const String& name, GrannyAnimation* animation, float localDuration);

    // Creates the playback control on demand; false when it cannot.
    bool EnsureGrannyControl() { return canTakeControl; }
    // Starts at the local time (seconds); the tracker becomes active.
    void Start(float localTime);
    // The tracker becomes inactive.
    void Stop() { active = false; }
    void SetLoopCount(int count) { loopCount = count; }
    void SetSpeed(float value) { speed = value; }
    void SetWeight(float value) { weight = value; }
    float GetWeight() const { return weight; }
    bool IsActive() const { return active; }
    bool IsFinished() const { return finished; }
    float GetLocalClock() const { return localClock; }
    float GetLocalDuration() const { return localDuration; }
    int GetLoopCount() const { return loopCount; }
    float GetSpeed() const { return speed; }

    const String& GetName() const { return name; }
    GrannyAnimation* GetAnimation() const { return animation; }

    // Set by the animation subsystem when the control cannot be made.
    bool canTakeControl = true;
    // Set when the animation has played its loops.
    bool finished = false;

private:
    String name;
    GrannyAnimation* animation;
    float localDuration;
    float localClock = 0.0f;
    float speed = 1.0f;
    float weight = 0.0f;
    int loopCount = 1;
    bool active = false;
};
