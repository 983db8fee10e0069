/*
 * Keeps a list of trackers that belong to the model and lets callers play them by index.
 * PlayAnimation and ResumeAnimation start a tracker and make it the primary one through
 * StartPrimary, which either stops the others at once or marks a cross-fade as running.
 * UpdateAnimatable then shifts the weights frame by frame until only the primary is left. The fade
 * time chooses between the two ways, and saving keeps just the primary index, the fade time and
 * the loop count.
 */
#include "Game/Gameplay/Animatable.h"

#include "Game/Assets/AssetManager.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Main/Serializer.h"

#include <algorithm>

int Animatable::AddAnimationTracker(GrannyModel* model, const String& fileName)
{
    if (fileName.IsEmpty() || model == nullptr)
        return -1;
    const String trackerName = GrannyScene::CreateTrackerName(fileName.c_str());
    // The model is asked first, so an animation it already has a tracker for is not loaded again.
    AnimationTracker* tracker = model->GetAnimationTracker(trackerName.c_str(), false);
    if (tracker == nullptr)
    {
        GrannyAnimation* animation =
            AssetManager::Instance().LoadGrannyAnimation(fileName.c_str(), model, true);
        tracker = animation != nullptr ? model->GetAnimationTracker(animation) : nullptr;
    }
    if (tracker == nullptr)
    {
        Message("Can't load animation from file '%s'\n", fileName.c_str());
        return -1;
    }
    trackers.push_back(tracker);
    return static_cast<int>(trackers.size()) - 1;
}

void Animatable::AddAnimationTracker(AnimationTracker* tracker)
{
    trackers.push_back(tracker);
}

bool Animatable::RemoveAnimationTracker(AnimationTracker* tracker)
{
    auto it = std::find(trackers.begin(), trackers.end(), tracker);
    if (it == trackers.end())
        return false;
    // Later entries move down by one: after index 0 is removed, the tracker at index 2 is found at
    // 1.
    trackers.erase(it);
    return true;
}

AnimationTracker* Animatable::GetTracker(unsigned index) const
{
    // The -1 of a failed AddAnimationTracker becomes the largest unsigned value here and gives
    // null like other indices out of range.
    return index < trackers.size() ? trackers[index] : nullptr;
}

bool Animatable::IsFinished(unsigned index) const
{
    const AnimationTracker* tracker = GetTracker(index);
    return tracker == nullptr || tracker->IsFinished();
}

void Animatable::DeactivateOtherTrackers(AnimationTracker* keep)
{
    for (AnimationTracker* tracker : trackers)
        if (tracker != nullptr && tracker != keep)
            tracker->Stop();
}

void Animatable::ResetAnimatable()
{
    DeactivateOtherTrackers(nullptr);
    primaryTracker = -1;
}

void Animatable::StartPrimary(unsigned index, bool fullWeightAtOnce)
{
    AnimationTracker* tracker = trackers[index];
    if (fullWeightAtOnce)
    {
        tracker->SetWeight(1.0f);
        DeactivateOtherTrackers(tracker);
    }
    else
    {
        // The weights stay as they are; UpdateAnimatable moves them from the next call on.
        fadeInProgress = true;
    }
    primaryTracker = static_cast<int>(index);
}

bool Animatable::PlayAnimation(unsigned index, float speed, int loops, float startTime)
{
    AnimationTracker* tracker = GetTracker(index);
    if (tracker == nullptr)
        return false;
    if (!tracker->EnsureGrannyControl())
    {
        // The slot is emptied but not erased, so the indices of the other trackers stay valid.
        trackers[index] = nullptr;
        return false;
    }
    loopCount = loops;
    // Has to be read before Start, which makes the tracker active.
    const bool wasPlaying = tracker->IsActive();
    tracker->Start(startTime);
    tracker->SetLoopCount(loops);
    tracker->SetSpeed(speed);
    // Without a primary tracker there is nothing to fade from, so the first animation gets full
    // weight even with a fade time.
    const bool fullWeightAtOnce = fadeTime == 0.0f || primaryTracker < 0;
    // A tracker that was not playing fades in from nothing (a new control has full weight).
    if (!fullWeightAtOnce && !wasPlaying)
        tracker->SetWeight(0.0f);
    StartPrimary(index, fullWeightAtOnce);
    return true;
}

bool Animatable::ResumeAnimation(unsigned index, float speed, int loops, float)
{
    AnimationTracker* tracker = GetTracker(index);
    if (tracker == nullptr)
        return false;
    // Taken before any Start, so an active tracker goes on from where it is.
    float startTime = tracker->GetLocalClock();
    if (!tracker->IsActive())
    {
        tracker->Start(0.0f);
        // An inactive tracker has no position to resume: it begins at 0, or at its end when the
        // speed is negative and it plays backwards.
        startTime = speed < 0.0f ? tracker->GetLocalDuration() : 0.0f;
    }
    tracker->Start(startTime);
    tracker->SetLoopCount(loops);
    tracker->SetSpeed(speed);
    StartPrimary(index, fadeTime == 0.0f);
    return true;
}

bool Animatable::PauseAnimation(unsigned index)
{
    AnimationTracker* tracker = GetTracker(index);
    if (tracker == nullptr)
        return false;
    tracker->SetSpeed(0.0f);
    tracker->Stop();
    return true;
}

void Animatable::UpdateAnimatable(float deltaTime)
{
    if (fadeTime == 0.0f || !fadeInProgress)
        return;
    // With a fade time of 0.5 s, a 0.1 s frame moves each weight by 0.2.
    const float step = deltaTime / fadeTime;
    bool done = true;
    for (size_t i = 0; i < trackers.size(); ++i)
    {
        AnimationTracker* tracker = trackers[i];
        if (tracker == nullptr || !tracker->IsActive())
            continue;
        if (static_cast<int>(i) == primaryTracker)
        {
            const float weight = std::min(tracker->GetWeight() + step, 1.0f);
            tracker->SetWeight(weight);
            done = done && weight >= 1.0f;
        }
        else
        {
            const float weight = std::max(tracker->GetWeight() - step, 0.0f);
            tracker->SetWeight(weight);
            // A tracker that has faded out is stopped, so later calls skip it as inactive.
            if (weight <= 0.0f)
                tracker->Stop();
            done = done && weight <= 0.0f;
        }
    }
    // Also reached when no tracker is active, since nothing has then cleared the flag.
    if (done)
        fadeInProgress = false;
}

void Animatable::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Animatable", name);
    serializer->Update("primaryTracker", &primaryTracker);
    serializer->Update("fadeTime", &fadeTime);
    serializer->Update("loopCount", &loopCount);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;

    // A running fade is not saved; loading goes straight to its end state.
    fadeInProgress = false;
    AnimationTracker* primary =
        primaryTracker >= 0 ? GetTracker(static_cast<unsigned>(primaryTracker)) : nullptr;
    if (primary == nullptr)
    {
        DeactivateOtherTrackers(nullptr);
        return;
    }
    DeactivateOtherTrackers(primary);
    // Position and speed are not saved either, so the primary animation restarts from the
    // beginning at normal speed.
    primary->Start(0.0f);
    primary->SetLoopCount(loopCount);
    primary->SetSpeed(1.0f);
    primary->SetWeight(1.0f);
}
