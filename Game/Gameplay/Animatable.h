#pragma once
// A mix-in for element classes that play, cross-fade, pause and save the
// animations of their animated model through the model's animation trackers.
// Operations take tracker indices as AddAnimationTracker returns them.

#include <vector>

class AnimationTracker;
class GrannyModel;
class Serializer;
class String;

class Animatable
{
public:
    Animatable() = default;
    virtual ~Animatable() = default;

    // -1 for an empty name or an animation that cannot be loaded; otherwise
    // the new index of the model's tracker for the animation file.
    int AddAnimationTracker(GrannyModel* model, const String& fileName);
    void AddAnimationTracker(AnimationTracker* tracker);
    // Removes the first entry with the tracker (the tracker lives on).
    bool RemoveAnimationTracker(AnimationTracker* tracker);

    bool PlayAnimation(unsigned index, float speed, int loops, float startTime);
    bool ResumeAnimation(unsigned index, float speed, int loops, float unused);
    // Speed 0, then the tracker stops.
    bool PauseAnimation(unsigned index);

    // Null for an index out of range.
    AnimationTracker* GetTracker(unsigned index) const;
    // True when there is no such tracker or it has finished.
    bool IsFinished(unsigned index) const;
    // Stops every tracker except keep.
    void DeactivateOtherTrackers(AnimationTracker* keep);
    // Stops every tracker; no primary tracker.
    void ResetAnimatable();
    // The cross-fade; the owner calls it every frame.
    void UpdateAnimatable(float deltaTime);

    void SerializeSaveData(Serializer* serializer, const char* name);

    int GetPrimaryTracker() const { return primaryTracker; }
    bool IsFadeInProgress() const { return fadeInProgress; }
    unsigned GetTrackerCount() const { return static_cast<unsigned>(trackers.size()); }

    // Seconds of the cross-fade; 0 switches at once.
    float fadeTime = 0.0f;

protected:
    int primaryTracker = -1;
    bool fadeInProgress = false;
    int loopCount = 0;
    // Owned by the model.
    std::vector<AnimationTracker*> trackers;

private:
    void StartPrimary(unsigned index, bool fullWeightAtOnce);
};
