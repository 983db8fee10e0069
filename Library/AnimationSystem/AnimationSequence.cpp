/*
 * Gives the concrete sequences their shared base behaviour: the play flag, the interned name of
 * the static record, and answers for queries a kind does not override. The base timing calls
 * report an error and return null or zero, so a wrong call shows up in the log and the caller
 * carries on.
 */
#include "Library/AnimationSystem/AnimationSequence.h"

#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"

#include <cstring>

bool AnimationNamesEqual(const char* a, const char* b)
{
    // strcmp may not be given null, so null is settled here by pointer: two nulls are equal, null
    // and "walk" are not.
    if (a == nullptr || b == nullptr)
        return a == b;
    // Interned names often share one pointer, which spares the text comparison.
    return a == b || std::strcmp(a, b) == 0;
}

AnimationSequence::StaticData::~StaticData() { AnimationSystem::ReleaseName(name); }

void AnimationSequence::StaticData::Save(File*) const {}

void AnimationSequence::StaticData::SetName(const char* text)
{
    // The old name goes first, so `text` must not be the record's own name pointer.
    AnimationSystem::ReleaseName(name);
    name = AnimationSystem::GetName(text);
}

AnimationSequence::AnimationSequence(AnimationLibrary* library_, StaticData* staticData_)
    : library(library_), staticData(staticData_)
{
}

AnimationSequence::~AnimationSequence() = default;

void AnimationSequence::Play(GrannyModel*) { isPlaying = true; }
void AnimationSequence::Pause() { isPlaying = false; }
void AnimationSequence::Resume() { isPlaying = true; }
// The base has no parts to spare, so both keep names are ignored.
void AnimationSequence::Stop(const char*, const char*) { isPlaying = false; }

void AnimationSequence::SetClock(float)
{
    Error("AnimationSequence::SetClock has no meaningful implementation for this class!");
}

AnimationSyncPoint* AnimationSequence::GetSyncPoint(AnimationSyncPoint::Type, const char*) const
{
    Error("AnimationSequence::GetSyncPoint has no meaningful implementation for this class!");
    return nullptr;
}

float AnimationSequence::GetTimeUntilSyncPoint(AnimationSyncPoint::Type, const char*) const
{
    Error("AnimationSequence::GetTimeUntilSyncPoint has no meaningful implementation for this class!");
    return 0.0f;
}

float AnimationSequence::GetRemainingTime() const
{
    Error("AnimationSequence::GetRemainingTime has no meaningful implementation for this class!");
    return 0.0f;
}

AnimationSyncPoint* AnimationSequence::GetSyncPoint(unsigned) const { return nullptr; }

void AnimationSequence::OutputDebugInformation() const
{
    // A null name is printed as empty text, because %s needs a string.
    if (isPlaying)
        OnScreenMessage("AnimSeq %s: isFinished=%d, reachedTarget=%d", GetName() != nullptr ? GetName() : "",
                        isFinished ? 1 : 0, reachedTarget ? 1 : 0);
}
