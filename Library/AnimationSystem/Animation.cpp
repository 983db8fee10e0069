/*
 * Plays one animation file on a model by driving a named tracker, and reports the sync points its
 * clock passes. Create turns an XML element into static data, which the Animation object reads
 * while it holds its own tracker, speed multiplier and clocks. Play fetches and starts the
 * tracker, Update copies its finished state, and UpdateSyncPoints compares the present clock with
 * the one saved in lastClock. Until a tracker is found, updates do nothing and the clock reads 0.
 * Play, Pause, Resume and Stop read isPlaying before calling the base class, so that kit data is
 * loaded and unloaded only when that state changes.
 */
#include "Library/AnimationSystem/Animation.h"

#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/AssetLoader.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Platform/Platform.h"
#include "Library/Xml/XmlNode.h"

#include <cmath>

namespace {

// The clock within the current loop: the kit's raw local clock runs on
// across loops (an endless loop wraps it into [0, d), n loops clamp it to
// [0, n d] less the loops before).
float LoopClock(const AnimationTracker* tracker)
{
    const float raw = tracker->GetLocalClock();
    const float duration = tracker->GetLocalDuration();
    // The negated test also catches a NaN duration, so neither fmod nor the division below ever
    // sees a zero or NaN divisor.
    if (!(duration > 0.0f) || !std::isfinite(raw))
        return 0.0f;
    const int loops = tracker->GetLoopCount();
    if (loops <= 0)
    {
        // fmod keeps the sign of raw, so a negative clock is moved up by one loop: raw -0.25 with
        // duration 1 gives 0.75. For a tiny negative remainder that addition can round to the
        // duration itself, which the return turns into 0.
        float clock = std::fmod(raw, duration);
        if (clock < 0.0f)
            clock += duration;
        return clock >= duration ? 0.0f : clock;
    }
    const float end = static_cast<float>(loops) * duration;
    const float clamped = raw < 0.0f ? 0.0f : (raw > end ? end : raw);
    float index = std::floor(clamped / duration);
    // The index stops at the last loop, so a finished run reads the full duration and not 0. With
    // 3 loops of 1 second, raw 2.5 gives index 2 and clock 0.5, while raw 3.0 gives floor 3, held
    // to 2, and clock 1.0.
    index = index > static_cast<float>(loops - 1) ? static_cast<float>(loops - 1) : index;
    return clamped - index * duration;
}

} // namespace

// The sync points are owned here, and the tracker name gives back the reference that Create took
// with GetName.
Animation::StaticData::~StaticData()
{
    for (AnimationSyncPoint* point : syncPoints)
        delete point;
    AnimationSystem::ReleaseName(trackerName);
}

Animation::StaticData* Animation::StaticData::Create(const XmlNode* node, GrannyModelTemplate* modelTemplate)
{
    StaticData* data = new StaticData();
    data->SetName(node->GetAttributeValue("name", ""));
    data->speed = node->GetAttributeValueFloat("speed", 0.0f);
    // The mask fits the value into the three-bit field. Values 3 to 7 survive it but match no case
    // in Play, so they start nothing.
    data->mode = static_cast<unsigned>(node->GetAttributeValueInt("mode", 0)) & 7u;
    const bool delta = node->GetAttributeValueBool("delta", false);
    data->isDeltaAnimation = delta ? 1 : 0;
    data->keepCreated = node->GetAttributeValueBool("keep", false) ? 1 : 0;
    const char* fileName = node->GetAttributeValue("fileName", "");
    // The tracker name is derived from the file name alone, so sequences that use the same file on
    // one model share one tracker.
    data->trackerName = AnimationSystem::GetName(GrannyScene::CreateTrackerName(fileName).c_str());

    data->syncPoints.reserve(node->GetChildren().size());
    for (const XmlNode* child : node->GetChildren())
    {
        if (!child->HasName("AnimationSyncPoint"))
        {
            Warning("Invalid Animation node <%s>.", child->GetName().c_str());
            continue;
        }
        const char* typeText = child->GetAttributeValue("type", "");
        const AnimationSyncPoint::Type type = AnimationSyncPoint::TypeFromKeyword(typeText);
        if (type == AnimationSyncPoint::ASPT_UNKNOWN)
            Warning("Unknown AnimationSyncPoint type <%s>.", typeText);
        // A point of unknown type is still added after the warning, so it counts in
        // GetSyncPointCount and can be reached by index.
        data->syncPoints.push_back(new AnimationSyncPoint(type, child->GetAttributeValueFloat("time", 0.0f),
                                                          child->GetAttributeValue("parameter", "")));
    }

    // The kit data counts under the caller's own group, not the system's.
    int closedGroups = 0;
    // The group can be open more than once: loading a library from a file enters it in both Load
    // overloads. Each level is closed and counted, and the same number is reopened below so that
    // the callers' own EndAllocGroup calls still balance.
    while (GetCurrentAllocGroup() == ALLOCGROUP_ANIMATION_SYSTEM)
    {
        EndAllocGroup();
        ++closedGroups;
    }
    if (AssetLoader* loader = AssetLoader::Get())
        data->grannyAnimation = loader->LoadGrannyAnimation(fileName, nullptr, !data->keepCreated);
    for (int i = 0; i < closedGroups; ++i)
        BeginAllocGroup(ALLOCGROUP_ANIMATION_SYSTEM);

    if (data->grannyAnimation != nullptr)
    {
        data->grannyAnimation->SetDelta(delta);
        // Only a kept animation has its duration read here. For the others it stays 0 until
        // LoadKitData first fills it in.
        if (data->keepCreated)
            data->duration = data->grannyAnimation->GetDuration();
        // FindAnimation answers with all bits set when the template lacks the animation. The test
        // keeps two elements that yield the same kit animation from adding it twice.
        if (modelTemplate != nullptr &&
            modelTemplate->FindAnimation(data->grannyAnimation) == static_cast<unsigned>(-1))
            modelTemplate->AddAnimation(data->grannyAnimation);
    }
    return data;
}

Animation::Animation(AnimationLibrary* library_, StaticData* staticData_) : AnimationSequence(library_, staticData_)
{
    reachedTarget = true;
}

Animation::~Animation()
{
    if (isPlaying)
        Stop(nullptr, nullptr);
}

bool Animation::KeepCreated() const { return Data()->keepCreated != 0; }

// Must be paired with UnloadKitData, which skips the same cases. The duration is stored in the
// static data, so it stays readable after the kit data is unloaded.
void Animation::LoadKitData()
{
    if (KeepCreated() || Data()->grannyAnimation == nullptr)
        return;
    Data()->grannyAnimation->Load();
    Data()->duration = Data()->grannyAnimation->GetDuration();
}

void Animation::UnloadKitData()
{
    if (!KeepCreated() && Data()->grannyAnimation != nullptr)
        Data()->grannyAnimation->Unload();
}

void Animation::Play(GrannyModel* model)
{
    const bool wasPlaying = isPlaying;
    AnimationSequence::Play(model);
    syncPointInfo.model = model;
    // Playing again while already playing must not load a second time, since the later Stop or
    // Pause unloads only once.
    if (!wasPlaying)
        LoadKitData();
    if (tracker == nullptr && model != nullptr)
        tracker = model->GetAnimationTracker(Data()->trackerName, true);
    lastClock = 0.0f;
    // Kept running through a transition, or started by another sequence of the same file.
    if (tracker == nullptr || tracker->IsActive())
        return;
    const float speed = GetSpeed();
    switch (Data()->mode)
    {
    case MODE_ONCE_FORWARD:
        tracker->StartForward();
        tracker->SetWeight(1.0f);
        tracker->SetLoopIndex(0);
        tracker->SetLoopCount(1);
        tracker->SetSpeed(speed);
        break;
    case MODE_ONCE_BACKWARD:
        // The reverse start puts the clock at loop count x duration: a count
        // left endless by a looped play of the same file would start it at 0.
        tracker->SetLoopCount(1);
        tracker->StartReverse();
        tracker->SetWeight(1.0f);
        tracker->SetLoopIndex(0);
        tracker->SetLoopCount(1);
        tracker->SetSpeed(-speed);
        // A backward run begins at the end of the animation, so the first sync point check covers
        // the stretch from the duration down to the current clock.
        lastClock = tracker->GetLocalDuration();
        break;
    case MODE_LOOP:
        tracker->StartForward();
        tracker->SetWeight(1.0f);
        tracker->SetLoopIndex(0);
        tracker->SetLoopCount(0);
        tracker->SetSpeed(speed);
        break;
    default:
        break;
    }
}

void Animation::Pause()
{
    const bool wasPlaying = isPlaying;
    AnimationSequence::Pause();
    if (tracker != nullptr)
    {
        // The clock is read before the tracker is switched off and kept as a position within the
        // current loop. Resume writes it back, so loops already completed are not part of what is
        // restored.
        pausedClock = LoopClock(tracker);
        tracker->SetActive(false);
    }
    if (wasPlaying)
        UnloadKitData();
}

void Animation::Resume()
{
    const bool wasPlaying = isPlaying;
    AnimationSequence::Resume();
    if (!wasPlaying)
        LoadKitData();
    if (tracker != nullptr)
    {
        tracker->SetActive(true);
        tracker->SetLocalClock(pausedClock);
    }
}

void Animation::Stop(const char* keepName, const char* keepName2)
{
    if (tracker == nullptr)
        return;
    const bool wasPlaying = isPlaying;
    AnimationSequence::Stop(keepName, keepName2);
    // A sequence named by either argument leaves its tracker running although the sequence itself
    // stops. The next Play then finds the tracker active and leaves its clock, weight and speed
    // alone.
    if (!AnimationNamesEqual(GetName(), keepName) && !AnimationNamesEqual(GetName(), keepName2))
        tracker->Stop();
    if (wasPlaying)
        UnloadKitData();
}

void Animation::Update(float)
{
    if (tracker == nullptr)
        return;
    if (isPlaying)
        tracker->SetSpeed(GetSpeed());
    isFinished = tracker->IsFinished();
}

// A rise of the clock while playing backwards is its wrap; the points
// reported are those the clock crossed going down.
void Animation::UpdateSyncPoints(float)
{
    if (tracker == nullptr)
        return;
    const float clock = LoopClock(tracker);
    const bool backward = Data()->mode == MODE_ONCE_BACKWARD;
    // Going forward, a clock lower than last time means a new loop has begun. With duration 1,
    // lastClock 0.9 and clock 0.1, the points in [0.9, 1) and [0, 0.1) are reported.
    const bool wrapped = backward ? clock > lastClock : clock < lastClock;
    const float duration = tracker->GetLocalDuration();
    for (AnimationSyncPoint* point : Data()->syncPoints)
    {
        const float time = point->GetTime();
        bool crossed;
        // The ranges are half open, including lastClock and excluding clock when running forward.
        // A point lying exactly on the clock is left for the next call, so two successive calls do
        // not both report it.
        if (!backward)
            crossed = wrapped ? (lastClock <= time && time < duration) || (0.0f <= time && time < clock)
                              : lastClock <= time && time < clock;
        else
            crossed = wrapped ? (0.0f < time && time <= lastClock) || (clock < time && time <= duration)
                              : clock < time && time <= lastClock;
        if (crossed)
            AnimationSystem::Instance().NotifySyncListeners(point, &syncPointInfo);
    }
    // Saved only after the loop, as every point must be tested against the same previous clock.
    lastClock = clock;
}

void Animation::SetWeight(float weight)
{
    if (tracker != nullptr)
        tracker->SetWeight(weight);
}

void Animation::SetClock(float clock)
{
    if (tracker != nullptr)
        tracker->SetLocalClock(clock);
}

// Returns the first match in file order. A miss is logged as an error and gives null, which
// callers must check.
AnimationSyncPoint* Animation::GetSyncPoint(AnimationSyncPoint::Type type, const char* parameter) const
{
    for (AnimationSyncPoint* point : Data()->syncPoints)
        if (point->GetType() == type && point->ParameterEquals(parameter))
            return point;
    Error("Couldn't find sync point with parameter <%s>!", parameter != nullptr ? parameter : "");
    return nullptr;
}

// Divides by the static speed alone, leaving out the multiplier set through SetSpeed. At static
// speed 2, a stretch of 3 becomes 1.5.
float Animation::Scaled(float time) const { return Data()->speed != 0.0f ? time / Data()->speed : time; }

float Animation::GetTimeUntilSyncPoint(AnimationSyncPoint::Type type, const char* parameter) const
{
    const AnimationSyncPoint* point = GetSyncPoint(type, parameter);
    if (point == nullptr)
        return 0.0f;
    const float clock = GetClock();
    const float time = point->GetTime();
    if (clock < time)
        return Scaled(time - clock);
    const float duration = tracker != nullptr ? tracker->GetLocalDuration() : Data()->duration;
    // The point is behind the clock or exactly on it, so the wait runs through the end of the
    // loop. With duration 2, clock 1.5, point 0.5 and speed 2, it is (2 - 1.5 + 0.5) / 2 = 0.5.
    return Scaled(duration - clock + time);
}

float Animation::GetRemainingTime() const
{
    if (tracker == nullptr)
        return 0.0f;
    return Scaled(tracker->GetLocalDuration() - LoopClock(tracker));
}

unsigned Animation::GetSyncPointCount() const { return static_cast<unsigned>(Data()->syncPoints.size()); }

AnimationSyncPoint* Animation::GetSyncPoint(unsigned index) const
{
    return index < Data()->syncPoints.size() ? Data()->syncPoints[index] : nullptr;
}

float Animation::GetSpeed() const { return Data()->speed * speedMultiplier; }
float Animation::GetOriginalSpeed() const { return Data()->speed; }

float Animation::GetClock() const { return tracker != nullptr ? LoopClock(tracker) : 0.0f; }

float Animation::GetPlayTime() const { return isPlaying ? GetClock() : pausedClock; }

// Reads 0 for an animation not kept loaded until its kit data has been loaded once.
float Animation::GetScaledTotalTime() const { return Scaled(Data()->duration); }

void Animation::EaseOut(float duration, float startWeight)
{
    if (tracker != nullptr)
        tracker->EaseOut(0.0f, duration, startWeight, 1.0f, 0.0f, 0.0f);
}

void Animation::ClearEase()
{
    if (tracker == nullptr)
        return;
    tracker->ClearEaseIn();
    tracker->ClearEaseOut();
}
