#include "Library/Graphics/Granny/AnimationTracker.h"

AnimationTracker::AnimationTracker(const String& name_, GrannyAnimation* animation_, float localDuration_)
    : name(name_), animation(animation_), localDuration(localDuration_)
{
}

void AnimationTracker::Start(float localTime)
{
    localClock = localTime;
    active = true;
    finished = false;
}
