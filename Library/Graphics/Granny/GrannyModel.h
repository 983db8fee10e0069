#pragma once
// An animated model and its animation trackers, one per animation added to
// it. Only what element classes use is here so far.

#include "Library/Graphics/3d/Model.h"

#include <vector>

class AnimationTracker;
class GrannyAnimation;
class String;

class GrannyModel : public Model
{
public:
    GrannyModel() = default;
    ~GrannyModel() override;
    GrannyModel(const GrannyModel&) = delete;
    GrannyModel& operator=(const GrannyModel&) = delete;

    // Releases the deformed vertex buffers (the element is disabled).
    void FreeVertexUnit() { vertexUnitFreed = true; }

    // Names compare without regard to case; index receives the tracker's
    // place when not null.
    bool HasAnimationTracker(const char* name, unsigned* index) const;
    AnimationTracker* GetAnimationTracker(const char* name, bool reportMissing) const;
    AnimationTracker* GetAnimationTracker(GrannyAnimation* animation) const;

    // Adds the tracker of an animation to the model (the model owns it).
    AnimationTracker* CreateAnimationTracker(const String& name, GrannyAnimation* animation,
                                             float localDuration);

    bool vertexUnitFreed = false;

private:
    std::vector<AnimationTracker*> trackers;
};
