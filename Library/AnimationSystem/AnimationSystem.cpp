/*
 * Owns the animation libraries and their shared data, and tracks what each model plays. A play
 * request either goes through a transition or stops the old sequence and starts the new one;
 * Update then advances the active sequences, hands finished transitions over to their end sequence
 * and fades the overlays. The active lists hold plain pointers to sequences owned by the
 * libraries, so they are emptied before the libraries are deleted. Sync points are passed to
 * registered listeners, and names are interned in one table reached through the static functions.
 */
#include "Library/AnimationSystem/AnimationSystem.h"

#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/Platform/Platform.h"

#include <algorithm>

namespace {
constexpr int DEBUG_CHEAT = 58;
}

AnimationSystem::AnimationSystem() : nameDB(2048, true) {}

// Whatever Exit has already cleared is gone by now, so this pass deletes leftovers without
// warnings.
AnimationSystem::~AnimationSystem() { ClearLibraries(false); }

void AnimationSystem::Init()
{
    BeginAllocGroup(ALLOCGROUP_ANIMATION_SYSTEM);
    registry.reserve(64);
    libData.reserve(64);
    activeSequences.reserve(128);
    syncListeners.reserve(256);
    activeOverlays.reserve(32);
    EndAllocGroup();
}

void AnimationSystem::Exit()
{
    syncListeners.clear();
    ClearLibraries(true);
}

void AnimationSystem::ClearLibraries(bool warn)
{
    // These entries point into sequences of the libraries deleted below, so they go first.
    activeSequences.clear();
    activeOverlays.clear();
    for (AnimationLibrary* library : registry)
    {
        if (warn)
            Warning("AnimationSystem: Library <%s> was not removed!", library->GetName());
        delete library;
    }
    registry.clear();
    // Data is deleted after the libraries, whose sequence objects refer to its static records.
    for (AnimationLibraryData* data : libData)
    {
        if (warn)
            Warning("AnimationSystem: Library Data <%s> was not freed!", data->name.c_str());
        delete data;
    }
    libData.clear();
}

void AnimationSystem::OnLevelExit()
{
    // Entries are dropped without calling Stop on their sequences; libraries and listeners stay
    // registered.
    activeSequences.clear();
    activeOverlays.clear();
}

// ---- Libraries ----------------------------------------------------------------------------------

AnimationLibrary* AnimationSystem::AddLibrary(const char* fileName, const char* libraryName, bool init)
{
    // For a name already taken, the existing library is returned, `fileName` and `init` are
    // ignored, and no reference count changes.
    if (ContainsLibrary(libraryName))
    {
        Warning("Library <%s> is already registered. Didn't add the new library!", libraryName);
        return GetLibrary(libraryName);
    }
    const char* file = fileName != nullptr ? fileName : "";
    AnimationLibraryData* data = nullptr;
    for (AnimationLibraryData* candidate : libData)
    {
        // File names match without regard to case, while library names are compared exactly. Two
        // libraries over one file share the data: refCount goes from 1 to 2, and the data is
        // deleted when the second of them is removed.
        if (candidate->name.CompareNoCase(file) == 0)
        {
            data = candidate;
            ++data->refCount;
            break;
        }
    }
    BeginAllocGroup(ALLOCGROUP_ANIMATION_SYSTEM);
    if (data == nullptr)
    {
        // New data starts with refCount 1, which already stands for the library created below, so
        // it is not raised here.
        data = new AnimationLibraryData(file);
        libData.push_back(data);
        data->Load(file);
    }
    AnimationLibrary* library = new AnimationLibrary(libraryName != nullptr ? libraryName : "", data);
    registry.push_back(library);
    EndAllocGroup();
    if (init)
        library->Init(false);
    return library;
}

void AnimationSystem::RemoveLibrary(AnimationLibrary* library)
{
    if (library == nullptr)
        return;
    const auto found = std::find(registry.begin(), registry.end(), library);
    if (found == registry.end())
    {
        // The name is read from the library itself, so even an unregistered pointer must refer to
        // a live object.
        Warning("Couldn't find library <%s> to be removed!", library->GetName());
        return;
    }
    RemoveLibrary(static_cast<unsigned>(found - registry.begin()));
}

void AnimationSystem::RemoveLibrary(unsigned index)
{
    if (index >= registry.size())
        return;
    AnimationLibrary* library = registry[index];
    // Fetched before the delete, since the library can no longer be asked afterwards. The data
    // must outlive the library built over it.
    AnimationLibraryData* data = library->GetData();
    delete library;
    registry.erase(registry.begin() + index);
    if (data != nullptr && --data->refCount <= 0)
    {
        libData.erase(std::remove(libData.begin(), libData.end(), data), libData.end());
        delete data;
    }
}

AnimationLibrary* AnimationSystem::GetLibrary(const char* libraryName) const
{
    for (AnimationLibrary* library : registry)
        if (AnimationNamesEqual(library->GetName(), libraryName))
            return library;
    // A failed lookup is reported as an error; ContainsLibrary is the quiet way to ask.
    Error("Couldn't find animation library <%s> in registry!", libraryName != nullptr ? libraryName : "");
    return nullptr;
}

bool AnimationSystem::ContainsLibrary(const char* libraryName) const
{
    for (AnimationLibrary* library : registry)
        if (AnimationNamesEqual(library->GetName(), libraryName))
            return true;
    return false;
}

// ---- Main sequences -----------------------------------------------------------------------------

AnimationSequence* AnimationSystem::PlaySequence(const AnimationLibrary* library, const char* sequenceName,
                                                 GrannyModel* model)
{
    if (library == nullptr)
        return nullptr;
    if (AnimationSequence* active = GetActiveSequence(model))
    {
        // Looked up by the name being played, which a sequence may report differently from its own
        // name.
        AnimationTransition* transition = library->GetTransition(active->GetPlayingSequenceName(), sequenceName);
        if (transition != nullptr)
        {
            // The wanted transition is already running, so repeating the request does not restart
            // it.
            if (AnimationNamesEqual(transition->GetName(), active->GetName()))
                return transition;
            const AnimationTransition::StaticData* record = transition->GetTransitionData();
            if (transition->IsFallback())
            {
                active->Stop(active->GetPlayingSequenceName(), record->endSequenceName);
                // A fallback chain starts from the active sequence, so it plays before the removal.
                transition->Play(model);
                RemoveActiveSequence(model);
            }
            else
            {
                // Both ends of the transition are named as kept, so stopping the old sequence
                // leaves running what the transition blends between.
                StopSequence(model, record->startSequenceName, record->endSequenceName);
                transition->Play(model);
            }
            // The old entry has been removed on both paths, which keeps one main entry per model.
            // GetActiveSequence relies on that, as it returns the first match.
            activeSequences.emplace_back(model, transition);
            return transition;
        }
        // With no transition, asking for what is already playing changes nothing.
        if (AnimationNamesEqual(sequenceName, active->GetPlayingSequenceName()))
            return active;
        // The old sequence is stopped before the new name is looked up, so an unknown name leaves
        // the model with no active sequence and returns null.
        StopSequence(model, sequenceName, sequenceName);
    }
    return StartSequence(library, sequenceName, model);
}

AnimationSequence* AnimationSystem::ForceSequence(const AnimationLibrary* library, const char* sequenceName,
                                                  GrannyModel* model)
{
    // Skips transitions and the already-playing test, so the same name is played again. The check
    // avoids the error StopSequence reports for a model with nothing active.
    if (GetActiveSequence(model) != nullptr)
        StopSequence(model, sequenceName, sequenceName);
    return StartSequence(library, sequenceName, model);
}

AnimationSequence* AnimationSystem::StartSequence(const AnimationLibrary* library, const char* sequenceName,
                                                  GrannyModel* model)
{
    if (library == nullptr)
        return nullptr;
    AnimationSequence* sequence = library->GetSequence<AnimationSequence>(sequenceName);
    if (sequence == nullptr)
        return nullptr;
    sequence->Play(model);
    // Appends without looking for an existing entry; the callers must have removed the model's old
    // one.
    activeSequences.emplace_back(model, sequence);
    return sequence;
}

void AnimationSystem::StopSequence(GrannyModel* model, const char* keepName, const char* keepName2)
{
    AnimationSequence* active = GetActiveSequence(model);
    if (active == nullptr)
    {
        Error("Couldn't find active sequence to remove for model!");
        return;
    }
    // The entry is removed before Stop runs. The pointer stays usable because the list does not
    // own the sequence.
    RemoveActiveSequence(model);
    active->Stop(keepName, keepName2);
}

AnimationSequence* AnimationSystem::GetActiveSequence(GrannyModel* model) const
{
    for (const ActiveSequence& entry : activeSequences)
        if (entry.first == model)
            return entry.second;
    return nullptr;
}

void AnimationSystem::RemoveActiveSequence(GrannyModel* model)
{
    for (auto it = activeSequences.begin(); it != activeSequences.end(); ++it)
    {
        if (it->first == model)
        {
            activeSequences.erase(it);
            return;
        }
    }
    Error("Couldn't find active sequence to remove for model!");
}

const char* AnimationSystem::GetCurrentStartSequence(GrannyModel* model) const
{
    AnimationSequence* active = GetActiveSequence(model);
    // A sequence is its own start unless its kind overrides this, so a plain one yields its own
    // name; null means nothing is active.
    AnimationSequence* start = active != nullptr ? active->GetStartSequence() : nullptr;
    return start != nullptr ? start->GetName() : nullptr;
}

const char* AnimationSystem::GetCurrentEndSequence(GrannyModel* model) const
{
    AnimationSequence* active = GetActiveSequence(model);
    AnimationSequence* end = active != nullptr ? active->GetEndSequence() : nullptr;
    return end != nullptr ? end->GetName() : nullptr;
}

// ---- Overlays -----------------------------------------------------------------------------------

void AnimationSystem::StartOverlayAnimation(const AnimationLibrary* library, const char* sequenceName,
                                            GrannyModel* model, float fadeTime)
{
    // A second start of the same overlay is ignored, even while the first is fading out.
    if (library == nullptr || GetActiveOverlay(model, sequenceName) != nullptr)
        return;
    AnimationSequence* sequence = library->GetSequence<AnimationSequence>(sequenceName);
    if (sequence == nullptr)
        return;
    sequence->Play(model);
    // Starts silent so that the overlay does not show at full strength before Update begins the
    // ease-in. Weights are applied to single animations, here and in Update.
    if (sequence->GetType() == AnimationSequence::AST_ANIMATION)
        sequence->SetWeight(0.0f);
    OverlaySequence overlay;
    overlay.sequence = sequence;
    overlay.easeInTime = fadeTime;
    overlay.easeInTotalTime = fadeTime;
    activeOverlays.emplace_back(model, overlay);
}

void AnimationSystem::StopOverlayAnimation(const char* sequenceName, GrannyModel* model, float fadeTime)
{
    OverlaySequence* overlay = GetActiveOverlay(model, sequenceName);
    if (overlay == nullptr)
        return;
    // Clearing the ease-in lets Update reach its stopping branch, which it tests second. The
    // overlay stays in the list until the fade has run out there.
    overlay->easeInTime = 0.0f;
    overlay->easeInTotalTime = 0.0f;
    overlay->easeOutTime = fadeTime;
    overlay->easeOutTotalTime = fadeTime;
    overlay->stopping = true;
}

AnimationSystem::OverlaySequence* AnimationSystem::GetActiveOverlay(GrannyModel* model, const char* sequenceName)
{
    // The result points into activeOverlays, so it must not be kept across anything that adds or
    // erases an overlay.
    for (ActiveOverlay& entry : activeOverlays)
        if (entry.first == model && AnimationNamesEqual(entry.second.sequence->GetName(), sequenceName))
            return &entry.second;
    return nullptr;
}

void AnimationSystem::RemoveActiveOverlay(GrannyModel* model, const char* sequenceName)
{
    for (auto it = activeOverlays.begin(); it != activeOverlays.end(); ++it)
    {
        if (it->first == model && AnimationNamesEqual(it->second.sequence->GetName(), sequenceName))
        {
            // Drops the entry alone; the sequence is not stopped.
            activeOverlays.erase(it);
            return;
        }
    }
    Error("Couldn't find active overlay to remove for model!");
}

// ---- Frame --------------------------------------------------------------------------------------

void AnimationSystem::Update(float deltaTime)
{
    // By index: a hand-over erases its entry and appends the end sequence,
    // which is then updated in this same frame.
    for (size_t i = 0; i < activeSequences.size(); ++i)
    {
        // Copied out of the entry, because the hand-over below changes the vector and would
        // invalidate a reference.
        GrannyModel* model = activeSequences[i].first;
        AnimationSequence* sequence = activeSequences[i].second;
        // A paused sequence keeps its entry, but neither its time nor its sync points advance.
        if (!sequence->IsPlaying())
            continue;
        sequence->Update(deltaTime);
        sequence->UpdateSyncPoints(deltaTime);
        const AnimationSequence::Type type = sequence->GetType();
        if ((type == AnimationSequence::AST_TRANSITION_CHAIN || type == AnimationSequence::AST_TRANSITION_CROSSFADE) &&
            sequence->ReachedTarget())
        {
            AnimationSequence* end = sequence->GetEndSequence();
            const char* endName = end != nullptr ? end->GetName() : nullptr;
            // The end sequence is named as kept so that it plays on through the hand-over instead
            // of being cut off. StartSequence then enters it as the model's active sequence.
            StopSequence(model, endName, endName);
            StartSequence(sequence->GetLibrary(), endName, model);
        }
    }

    for (size_t i = 0; i < activeOverlays.size();)
    {
        OverlaySequence& overlay = activeOverlays[i].second;
        AnimationSequence* sequence = overlay.sequence;
        // Skipping a paused overlay also freezes its fade timers.
        if (!sequence->IsPlaying())
        {
            ++i;
            continue;
        }
        if (sequence->GetType() == AnimationSequence::AST_ANIMATION)
        {
            float weight = 1.0f;
            if (overlay.easeInTime > 0.0f)
            {
                // With a fade of 0.5 and a step of 0.1, 0.4 remains and the weight is 1 - 0.4 /
                // 0.5 = 0.2. The clamp at zero keeps the weight from passing 1.
                overlay.easeInTime = std::max(0.0f, overlay.easeInTime - deltaTime);
                weight = 1.0f - overlay.easeInTime / overlay.easeInTotalTime;
            }
            else if (overlay.stopping)
            {
                // With a fade of 0.5 and steps of 0.2, the weights are 0.6 and 0.2, and the third
                // step ends the overlay. A zero fade ends at the first step, before the division
                // by easeOutTotalTime.
                overlay.easeOutTime -= deltaTime;
                // Run out (also exactly, or with no fade at all): the overlay ends.
                if (overlay.easeOutTime <= 0.0f)
                {
                    sequence->Stop(nullptr, nullptr);
                    // Erasing moves the next overlay into slot i, so i stays put, and `overlay`
                    // must not be used after this.
                    activeOverlays.erase(activeOverlays.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                weight = overlay.easeOutTime / overlay.easeOutTotalTime;
            }
            sequence->SetWeight(weight);
        }
        sequence->Update(deltaTime);
        sequence->UpdateSyncPoints(deltaTime);
        ++i;
    }

    if (Cheats::Instance().CheckCheat(DEBUG_CHEAT))
        OutputDebugInformation();
}

// ---- Sync listeners -----------------------------------------------------------------------------

void AnimationSystem::RegisterSyncListener(AnimationSyncListener* listener) { syncListeners.push_back(listener); }

void AnimationSystem::UnregisterSyncListener(AnimationSyncListener* listener)
{
    // Removes one registration; a listener registered twice must be unregistered twice, and an
    // unknown one is ignored.
    const auto found = std::find(syncListeners.begin(), syncListeners.end(), listener);
    if (found == syncListeners.end())
        return;
    // During a notification the slot is emptied, not erased. If the listener in slot 0 erased
    // itself, the next one would slide into slot 0 and the loop, moving on to 1, would miss it.
    if (notifyDepth > 0)
        *found = nullptr;
    else
        syncListeners.erase(found);
}

void AnimationSystem::NotifySyncListeners(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    // A counter, not a flag, because a listener may trigger another notification from within
    // Notify.
    ++notifyDepth;
    // The size is read afresh each time, so a listener registered during the pass is still called
    // in it.
    for (size_t i = 0; i < syncListeners.size(); ++i)
        if (AnimationSyncListener* listener = syncListeners[i])
            listener->Notify(syncPoint, info);
    // Emptied slots are swept out when the outermost notification ends, since an outer loop may
    // still be using the indices.
    if (--notifyDepth == 0)
        syncListeners.erase(std::remove(syncListeners.begin(), syncListeners.end(), nullptr), syncListeners.end());
}

// ---- Names --------------------------------------------------------------------------------------

const char* AnimationSystem::GetName(const char* text)
{
    // Empty text is stored as null, so "no name" has one form, which ReleaseName accepts and
    // ignores.
    if (text == nullptr || *text == '\0')
        return nullptr;
    return Instance().nameDB[text];
}

void AnimationSystem::ReleaseName(const char* name)
{
    if (name != nullptr)
        Instance().nameDB.Remove(name);
}

void AnimationSystem::OutputDebugInformation() const
{
    OnScreenMessage("----------- Animation System -----------\n");
    for (const ActiveSequence& entry : activeSequences)
    {
        const AnimationSequence* sequence = entry.second;
        OnScreenMessage("Active seq: %s, %p\n", sequence->GetName() != nullptr ? sequence->GetName() : "",
                        static_cast<const void*>(entry.first));
        // Printed besides the sequence's own name because the two can differ.
        const char* playing = sequence->GetPlayingSequenceName();
        OnScreenMessage("Playing seq: %s, %s\n", playing != nullptr ? playing : "",
                        sequence->IsPlaying() ? "playing" : "paused");
    }
    OnScreenMessage("----------------------------------------\n");
    for (const AnimationLibrary* library : registry)
        library->OutputDebugInformation();
}
