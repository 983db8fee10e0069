/*
 * Blends a model from one sequence to another, either in one crossfade or in a chain of them
 * through intermediate sequences. The base class supplies the shared start and frame step: the end
 * sequence waits paused while the start plays, then the weights move from one to the other. Static
 * data read from XML holds interned names and timings, while the playing objects keep their own
 * clock, weight and adjusted fade start. Play has to come before Update, because it resolves the
 * sequences, starts them and works out when the fade begins. The chain drives a single crossfade
 * object that it refills for each step, and it reports its target as reached only when that object
 * plays the chain's end sequence.
 */
#include "Library/AnimationSystem/AnimationTransition.h"

#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/Math/Math.h"
#include "Library/Util/String.h"
#include "Library/Xml/XmlNode.h"

#include <cstring>

const char* const AnimationTransition::FALLBACK_NAME = "*";
const char* const AnimationTransition::END_SYNC_POINT = "_END_";

namespace {

// Stands in for null wherever a name goes to a %s format, because an absent name is stored as
// null.
const char* NameText(const char* name) { return name != nullptr ? name : ""; }

// Keeps the holder count balanced: a slot owns one holder of its interned name, so the old name is
// given back when the new one is taken. Null or empty text leaves the slot null.
void Rename(const char*& slot, const char* text)
{
    AnimationSystem::ReleaseName(slot);
    slot = AnimationSystem::GetName(text);
}

// Leaves an absent name out of the XML altogether. On loading, a missing attribute defaults to
// empty text, which is interned as null again, so the absence survives a round trip.
void PrintSyncPoints(File* file, const char* indent, const char* syncPoint, const char* destinationSyncPoint)
{
    if (syncPoint != nullptr)
        file->Print("%ssyncPoint=\"%s\"\n", indent, syncPoint);
    if (destinationSyncPoint != nullptr)
        file->Print("%sdestinationSyncPoint=\"%s\"\n", indent, destinationSyncPoint);
}

} // namespace

// ---- AnimationTransition ---------------------------------------------------------------------

AnimationTransition::StaticData::~StaticData()
{
    // Gives back the one holder that each of the four setters took. Derived static data releases
    // only the names it adds in its own lists.
    AnimationSystem::ReleaseName(startSequenceName);
    AnimationSystem::ReleaseName(endSequenceName);
    AnimationSystem::ReleaseName(syncPoint);
    AnimationSystem::ReleaseName(destinationSyncPoint);
}

void AnimationTransition::StaticData::SetStartSequenceName(const char* text) { Rename(startSequenceName, text); }
void AnimationTransition::StaticData::SetEndSequenceName(const char* text) { Rename(endSequenceName, text); }
void AnimationTransition::StaticData::SetSyncPoint(const char* text) { Rename(syncPoint, text); }
void AnimationTransition::StaticData::SetDestinationSyncPoint(const char* text) { Rename(destinationSyncPoint, text); }

AnimationTransition::AnimationTransition(AnimationLibrary* library_, StaticData* staticData_)
    : AnimationSequence(library_, staticData_)
{
}

bool AnimationTransition::IsFallback() const
{
    return AnimationNamesEqual(GetTransitionData()->startSequenceName, FALLBACK_NAME);
}

// Expects both sequences to have been started already: it asks the start for its current position,
// and moves and pauses the end. The fadeStart passed in is changed in place, so callers hand over
// a working copy and not the shared static data.
void AnimationTransition::StartCrossfade(GrannyModel*, float& fadeStart, const char* syncPointName,
                                         const char* destinationSyncPointName)
{
    if (startSequence != nullptr && syncPointName != nullptr)
    {
        // The wait is added to the configured fade start and does not replace it. With 1.5 seconds
        // remaining and a fadeStart of -0.2 the fade begins at 1.3, shortly before the start runs
        // out; with a named sync point 0.4 seconds away and a fadeStart of 0.1 it begins at 0.5.
        if (std::strcmp(syncPointName, END_SYNC_POINT) == 0)
            fadeStart += startSequence->GetRemainingTime();
        else
            fadeStart += startSequence->GetTimeUntilSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, syncPointName);
    }
    // The fade start has been extended by now, so the timing still holds for a transition without
    // an end sequence.
    if (endSequence == nullptr)
        return;
    // Moves the end to its matching pose, so that it is in step with the start when the fade
    // begins. If the point isn't found, the error is reported and the end keeps the clock that
    // Play gave it.
    if (destinationSyncPointName != nullptr)
    {
        if (AnimationSyncPoint* point =
                endSequence->GetSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, destinationSyncPointName))
            endSequence->SetClock(point->GetTime());
        else
            Error("Couldn't find sync point of type <animSync> with parameter <%s>!", destinationSyncPointName);
    }
    // The end holds its position at weight 0 until UpdateCrossfade resumes it at the fade start;
    // running on during the wait would carry it past the destination sync point.
    endSequence->Pause();
}

// Runs in a fixed order: advance both sequences, advance the transition's clock, wake the end if
// its time has come, then derive weights and flags from the new clock. Either sequence may be
// null, and the weight is still computed.
float AnimationTransition::UpdateCrossfade(float deltaTime, float& elapsedTime, float fadeStart, float duration)
{
    if (startSequence != nullptr)
        startSequence->Update(deltaTime);
    if (endSequence != nullptr)
        endSequence->Update(deltaTime);
    elapsedTime += deltaTime;
    // The end was updated above, before this resume, so its first update as a resumed sequence
    // comes in the next frame. The IsPlaying test keeps Resume from being repeated in every later
    // frame.
    if (endSequence != nullptr && elapsedTime >= fadeStart && !endSequence->IsPlaying())
        endSequence->Resume();
    // A blend without duration is complete as soon as it may start.
    float weight;
    // With fadeStart 0.5 and duration 0.25, an elapsed time of 0.625 gives weight 0.5. The clamp
    // holds it at 0 before the fade and at 1 after it. The two weights set below always add up to
    // 1.
    if (duration > 0.0f)
        weight = Math::Clamp((elapsedTime - fadeStart) / duration, 0.0f, 1.0f);
    else
        weight = elapsedTime >= fadeStart ? 1.0f : 0.0f;
    if (startSequence != nullptr)
        startSequence->SetWeight(1.0f - weight);
    if (endSequence != nullptr)
        endSequence->SetWeight(weight);
    // Two different stages: reachedTarget becomes true as soon as the end has full weight, while
    // isFinished also needs the end sequence itself to have finished. A looping end can therefore
    // be reached long before, or without, the transition finishing.
    isFinished = elapsedTime > fadeStart + duration && endSequence != nullptr && endSequence->IsFinished();
    reachedTarget = weight >= 1.0f;
    return weight;
}

// ---- SimpleAnimationCrossfade ----------------------------------------------------------------

SimpleAnimationCrossfade::SimpleAnimationCrossfade(AnimationLibrary* library_, StaticData* staticData_)
    : AnimationTransition(library_, staticData_)
{
}

SimpleAnimationCrossfade::~SimpleAnimationCrossfade() { Clear(); }

// Sets both names to null after releasing them, so that a later Create or the destructor can't
// release the same holder twice. The sequence pointers are left alone.
void SimpleAnimationCrossfade::Clear()
{
    AnimationSystem::ReleaseName(syncPoint);
    AnimationSystem::ReleaseName(destinationSyncPoint);
    syncPoint = nullptr;
    destinationSyncPoint = nullptr;
}

// Refills the object for the next pair without stopping what it held before. The caller has to
// stop the old pair first, since its pointers are overwritten here. Without a library both
// sequences become null.
void SimpleAnimationCrossfade::Create(const char* startName, const char* endName, float fadeStart_, float duration_,
                                      const char* syncPoint_, const char* destinationSyncPoint_)
{
    Clear();
    fadeStart = fadeStart_;
    duration = duration_;
    syncPoint = AnimationSystem::GetName(syncPoint_);
    destinationSyncPoint = AnimationSystem::GetName(destinationSyncPoint_);
    startSequence = library != nullptr ? library->GetSequence<AnimationSequence>(startName) : nullptr;
    endSequence = library != nullptr ? library->GetSequence<AnimationSequence>(endName) : nullptr;
}

// True once the blend is complete, without waiting for the end sequence to play out. The fadeStart
// used here already includes the wait for the sync point that Play added.
bool SimpleAnimationCrossfade::CanStartNextChain() const { return elapsedTime >= fadeStart + duration; }

// StartCrossfade extends the fadeStart member itself, so each Play needs a fresh Create before it;
// otherwise the sync point wait would be added a second time. The chain keeps to this order in
// both places where it starts a step.
void SimpleAnimationCrossfade::Play(GrannyModel* model)
{
    AnimationSequence::Play(model);
    if (startSequence != nullptr)
    {
        startSequence->Play(model);
        startSequence->SetWeight(1.0f);
    }
    if (endSequence != nullptr)
    {
        endSequence->Play(model);
        endSequence->SetWeight(0.0f);
    }
    StartCrossfade(model, fadeStart, syncPoint, destinationSyncPoint);
    elapsedTime = 0.0f;
    weight = 0.0f;
}

void SimpleAnimationCrossfade::Pause()
{
    AnimationSequence::Pause();
    if (startSequence != nullptr)
        startSequence->Pause();
    if (endSequence != nullptr)
        endSequence->Pause();
}

void SimpleAnimationCrossfade::Resume()
{
    AnimationSequence::Resume();
    if (startSequence != nullptr)
        startSequence->Resume();
    // Before the fade start the end must stay paused at its destination sync point.
    // UpdateCrossfade resumes it when the time comes.
    if (endSequence != nullptr && elapsedTime >= fadeStart)
        endSequence->Resume();
}

void SimpleAnimationCrossfade::Stop(const char* keepName, const char* keepName2)
{
    AnimationSequence::Stop(keepName, keepName2);
    if (startSequence != nullptr)
        startSequence->Stop(keepName, keepName2);
    if (endSequence != nullptr)
        endSequence->Stop(keepName, keepName2);
}

void SimpleAnimationCrossfade::Update(float deltaTime)
{
    weight = UpdateCrossfade(deltaTime, elapsedTime, fadeStart, duration);
}

void SimpleAnimationCrossfade::UpdateSyncPoints(float deltaTime)
{
    // Only one of the two sequences reports its sync points, so listeners don't hear both during a
    // blend. The start reports until the weight is 1, then the end takes over.
    if (AnimationSequence* current = Current(weight))
        current->UpdateSyncPoints(deltaTime);
}

const char* SimpleAnimationCrossfade::GetPlayingSequenceName() const
{
    const AnimationSequence* current = Current(weight);
    return current != nullptr ? current->GetPlayingSequenceName() : nullptr;
}

// Hands the value to both sequences as it is, without multiplying by their original speeds as
// AnimationTransitionCrossfade does. It reaches only the sequences held now, so it has to be
// called again after Create has put in others.
void SimpleAnimationCrossfade::SetSpeed(float value)
{
    speed = value;
    if (startSequence != nullptr)
        startSequence->SetSpeed(value);
    if (endSequence != nullptr)
        endSequence->SetSpeed(value);
}

// ---- AnimationTransitionCrossfade ------------------------------------------------------------

AnimationTransitionCrossfade::StaticData::~StaticData()
{
    // The path structs have no destructor of their own, so the list is the place that owns their
    // names and has to release them.
    for (SyncPath& path : syncPaths)
    {
        AnimationSystem::ReleaseName(path.syncPoint);
        AnimationSystem::ReleaseName(path.destinationSyncPoint);
    }
}

// Takes the start name from the caller, because one element can yield several records that differ
// only in their start. The caller receives a newly allocated object. A start of walk and an end of
// run give the name cf:walk->run.
AnimationTransitionCrossfade::StaticData* AnimationTransitionCrossfade::StaticData::Create(const XmlNode* node,
                                                                                           const char* startName)
{
    StaticData* data = new StaticData();
    data->SetStartSequenceName(startName);
    data->SetEndSequenceName(node->GetAttributeValue("endSequenceName", ""));
    // Unique per pair of start and end: recognises a crossfade that already plays.
    data->SetName(String::Create("cf:%s->%s", NameText(data->startSequenceName), NameText(data->endSequenceName)).c_str());
    // Timings come either from the path children or from the element itself. With paths, the
    // element's own fade start, duration and sync points are not read and keep their defaults.
    if (node->HasChild("AnimationTransitionPath"))
    {
        // An upper bound, since children with another name are skipped with a warning.
        data->syncPaths.reserve(node->GetChildren().size());
        for (const XmlNode* child : node->GetChildren())
        {
            if (!child->HasName("AnimationTransitionPath"))
            {
                Warning("Invalid AnimationTransitionCrossfade node '%s'.", child->GetName().c_str());
                continue;
            }
            SyncPath path;
            path.fadeStart = child->GetAttributeValueFloat("fadeStart", 0.0f);
            path.duration = child->GetAttributeValueFloat("duration", 0.0f);
            path.syncPoint = AnimationSystem::GetName(child->GetAttributeValue("syncPoint", ""));
            path.destinationSyncPoint = AnimationSystem::GetName(child->GetAttributeValue("destinationSyncPoint", ""));
            // The copy in the list takes over the holders acquired above; the local struct
            // releases nothing when it goes out of scope.
            data->syncPaths.push_back(path);
        }
    }
    else
    {
        data->fadeStart = node->GetAttributeValueFloat("fadeStart", 0.0f);
        data->duration = node->GetAttributeValueFloat("duration", 0.0f);
        data->SetSyncPoint(node->GetAttributeValue("syncPoint", ""));
        data->SetDestinationSyncPoint(node->GetAttributeValue("destinationSyncPoint", ""));
    }
    return data;
}

// Writes one element per record, with a single start name. When there are paths, the element's own
// timing attributes are written too, but Create ignores them on reading.
void AnimationTransitionCrossfade::StaticData::Save(File* file) const
{
    file->Print("\t<AnimationTransitionCrossfade\n\t\tstartSequenceName=\"%s\"\n\t\tendSequenceName=\"%s\"\n"
                "\t\tfadeStart=\"%f\"\n\t\tduration=\"%f\"\n",
                NameText(startSequenceName), NameText(endSequenceName), static_cast<double>(fadeStart),
                static_cast<double>(duration));
    PrintSyncPoints(file, "\t\t", syncPoint, destinationSyncPoint);
    if (syncPaths.empty())
    {
        file->Print("\t/>\n\n");
        return;
    }
    file->Print("\t>\n");
    for (const SyncPath& path : syncPaths)
    {
        file->Print("\n\t\t<AnimationTransitionPath\n\t\t\tfadeStart=\"%f\"\n\t\t\tduration=\"%f\"\n",
                    static_cast<double>(path.fadeStart), static_cast<double>(path.duration));
        PrintSyncPoints(file, "\t\t\t", path.syncPoint, path.destinationSyncPoint);
        file->Print("\t\t/>\n");
    }
    file->Print("\t</AnimationTransitionCrossfade>\n\n");
}

const AnimationTransitionCrossfade::SyncPath*
AnimationTransitionCrossfade::StaticData::GetNextSyncPath(AnimationSequence* start) const
{
    const SyncPath* best = nullptr;
    float bestTime = 0.0f;
    // Compares the paths by how long the start still needs to reach each sync point. Times of 0.8,
    // 0.3 and 0.3 pick the second path, because the strict comparison keeps the earlier of two
    // equals. Without a start all times count as 0, so the first path wins. The result is null
    // only for an empty list.
    for (const SyncPath& path : syncPaths)
    {
        const float time = start != nullptr
                               ? start->GetTimeUntilSyncPoint(AnimationSyncPoint::ASPT_ANIMATION_SYNC, path.syncPoint)
                               : 0.0f;
        if (best == nullptr || time < bestTime)
        {
            best = &path;
            bestTime = time;
        }
    }
    return best;
}

AnimationTransitionCrossfade::AnimationTransitionCrossfade(AnimationLibrary* library_, StaticData* staticData_)
    : AnimationTransition(library_, staticData_)
{
}

// No model is known at this stage, so the start of a fallback stays null until Play resolves it
// again.
void AnimationTransitionCrossfade::ResolveReferences() { ResolveSequencePointers(nullptr); }

// A fallback leads from whatever the model plays: the sequence its active
// one plays now (the model is known only at play).
void AnimationTransitionCrossfade::ResolveSequencePointers(GrannyModel* model)
{
    // Without a library both pointers keep the values they had.
    if (library == nullptr)
        return;
    if (!IsFallback())
        startSequence = library->GetSequence<AnimationSequence>(Data()->startSequenceName);
    else
    {
        // Asks for the name of what is playing and not for the active sequence itself. If another
        // transition is active, this yields the sequence it currently shows, which is then looked
        // up in this library.
        AnimationSequence* active = model != nullptr ? AnimationSystem::Instance().GetActiveSequence(model) : nullptr;
        const char* playing = active != nullptr ? active->GetPlayingSequenceName() : nullptr;
        startSequence = playing != nullptr ? library->GetSequence<AnimationSequence>(playing) : nullptr;
    }
    endSequence = library->GetSequence<AnimationSequence>(Data()->endSequenceName);
}

// Resolves the sequences first, since a fallback's start depends on the model. Both sequences are
// started before a sync path is chosen, because the choice and the fade start depend on how far
// the start has played.
void AnimationTransitionCrossfade::Play(GrannyModel* model)
{
    ResolveSequencePointers(model);
    AnimationSequence::Play(model);
    if (startSequence != nullptr)
    {
        startSequence->Play(model);
        startOriginalSpeed = startSequence->GetOriginalSpeed();
        // The transition's speed scales the sequence's own: a speed of 1.5 on an original speed of
        // 0.8 plays at 1.2. Update repeats this product from the stored original, so a speed
        // changed during the blend takes effect.
        startSequence->SetSpeed(speed * startOriginalSpeed);
        startSequence->SetWeight(1.0f);
    }
    if (endSequence != nullptr)
    {
        endSequence->Play(model);
        endOriginalSpeed = endSequence->GetOriginalSpeed();
        endSequence->SetSpeed(speed * endOriginalSpeed);
        endSequence->SetWeight(0.0f);
    }
    const char* syncPointName = Data()->syncPoint;
    const char* destinationName = Data()->destinationSyncPoint;
    // Stays fixed for the whole transition. The pointer leads into the static data's list, so that
    // list must not change while the transition plays.
    currentSyncPath = HasSyncPaths() ? Data()->GetNextSyncPath(startSequence) : nullptr;
    if (currentSyncPath != nullptr)
    {
        // Copied from the static data on each Play, so the sync point wait that StartCrossfade
        // adds stays in this object and a replay begins again from the configured value.
        fadeStart = currentSyncPath->fadeStart;
        syncPointName = currentSyncPath->syncPoint;
        destinationName = currentSyncPath->destinationSyncPoint;
    }
    else
        fadeStart = Data()->fadeStart;
    StartCrossfade(model, fadeStart, syncPointName, destinationName);
    elapsedTime = 0.0f;
    weight = 0.0f;
}

void AnimationTransitionCrossfade::Pause()
{
    AnimationSequence::Pause();
    if (startSequence != nullptr)
        startSequence->Pause();
    if (endSequence != nullptr)
        endSequence->Pause();
}

void AnimationTransitionCrossfade::Resume()
{
    AnimationSequence::Resume();
    if (startSequence != nullptr)
        startSequence->Resume();
    // While the fade hasn't begun, the end remains paused at its destination point even though the
    // transition resumes.
    if (endSequence != nullptr && ShouldStartCrossfade())
        endSequence->Resume();
}

void AnimationTransitionCrossfade::Stop(const char* keepName, const char* keepName2)
{
    AnimationSequence::Stop(keepName, keepName2);
    if (startSequence != nullptr)
        startSequence->Stop(keepName, keepName2);
    if (endSequence != nullptr)
        endSequence->Stop(keepName, keepName2);
}

void AnimationTransitionCrossfade::Update(float deltaTime)
{
    // The speeds taken at play: a group's own speed is its multiplier, which
    // this very call changes, so reading it again would compound every frame.
    if (startSequence != nullptr)
        startSequence->SetSpeed(speed * startOriginalSpeed);
    if (endSequence != nullptr)
        endSequence->SetSpeed(speed * endOriginalSpeed);
    // Has to come from the same source as fadeStart did in Play: the chosen path if there is one,
    // otherwise the element.
    const float duration = currentSyncPath != nullptr ? currentSyncPath->duration : Data()->duration;
    weight = UpdateCrossfade(deltaTime, elapsedTime, fadeStart, duration);
}

void AnimationTransitionCrossfade::UpdateSyncPoints(float deltaTime)
{
    if (AnimationSequence* current = Current(weight))
        current->UpdateSyncPoints(deltaTime);
}

const char* AnimationTransitionCrossfade::GetPlayingSequenceName() const
{
    // Changes from the start's name to the end's when the weight reaches 1, and is null if the
    // sequence in question is missing.
    const AnimationSequence* current = Current(weight);
    return current != nullptr ? current->GetPlayingSequenceName() : nullptr;
}

// ---- AnimationTransitionChain ----------------------------------------------------------------

AnimationTransitionChain::StaticData::~StaticData()
{
    // Each part owns three interned names; the chain's own four are released by the base class.
    for (AnimationChainPart& part : chainParts)
    {
        AnimationSystem::ReleaseName(part.sequenceName);
        AnimationSystem::ReleaseName(part.syncPoint);
        AnimationSystem::ReleaseName(part.destinationSyncPoint);
    }
}

// The element's own timings describe the fade from the start into the first part. The timings of a
// part describe the fade out of that part into whatever follows it. A start of walk and an end of
// run give the name ch_walk_run.
AnimationTransitionChain::StaticData* AnimationTransitionChain::StaticData::Create(const XmlNode* node)
{
    StaticData* data = new StaticData();
    data->SetStartSequenceName(node->GetAttributeValue("startSequenceName", ""));
    data->SetEndSequenceName(node->GetAttributeValue("endSequenceName", ""));
    data->SetName(String::Create("ch_%s_%s", NameText(data->startSequenceName), NameText(data->endSequenceName)).c_str());
    data->fadeStart = node->GetAttributeValueFloat("fadeStart", 0.0f);
    data->duration = node->GetAttributeValueFloat("duration", 0.0f);
    data->SetSyncPoint(node->GetAttributeValue("syncPoint", ""));
    data->SetDestinationSyncPoint(node->GetAttributeValue("destinationSyncPoint", ""));
    if (node->GetChildren().empty())
        Error("Animation transition chain has no chain parts!");
    data->chainParts.reserve(node->GetChildren().size());
    for (const XmlNode* child : node->GetChildren())
    {
        if (!child->HasName("AnimationChainPart"))
        {
            Warning("Invalid AnimationTransitionChain node '%s'.", child->GetName().c_str());
            continue;
        }
        AnimationChainPart part;
        part.sequenceName = AnimationSystem::GetName(child->GetAttributeValue("sequenceName", ""));
        part.fadeStart = child->GetAttributeValueFloat("fadeStart", 0.0f);
        part.duration = child->GetAttributeValueFloat("duration", 0.0f);
        part.delay = child->GetAttributeValueFloat("delay", 0.0f);
        part.syncPoint = AnimationSystem::GetName(child->GetAttributeValue("syncPoint", ""));
        part.destinationSyncPoint = AnimationSystem::GetName(child->GetAttributeValue("destinationSyncPoint", ""));
        data->chainParts.push_back(part);
    }
    return data;
}

void AnimationTransitionChain::StaticData::Save(File* file) const
{
    file->Print("\t<AnimationTransitionChain\n\t\tstartSequenceName=\"%s\"\n\t\tendSequenceName=\"%s\"\n"
                "\t\tfadeStart=\"%f\"\n\t\tduration=\"%f\"\n",
                NameText(startSequenceName), NameText(endSequenceName), static_cast<double>(fadeStart),
                static_cast<double>(duration));
    PrintSyncPoints(file, "\t\t", syncPoint, destinationSyncPoint);
    file->Print("\t>\n");
    for (const AnimationChainPart& part : chainParts)
    {
        file->Print("\n\t\t<AnimationChainPart\n\t\t\tsequenceName=\"%s\"\n\t\t\tfadeStart=\"%f\"\n"
                    "\t\t\tduration=\"%f\"\n\t\t\tdelay=\"%f\"\n",
                    NameText(part.sequenceName), static_cast<double>(part.fadeStart),
                    static_cast<double>(part.duration), static_cast<double>(part.delay));
        PrintSyncPoints(file, "\t\t\t", part.syncPoint, part.destinationSyncPoint);
        file->Print("\t\t/>\n");
    }
    file->Print("\t</AnimationTransitionChain>\n\n");
}

// The inner crossfade shares the chain's static data but takes its sequences and timings from
// Create, which the chain calls for each step.
AnimationTransitionChain::AnimationTransitionChain(AnimationLibrary* library_, StaticData* staticData_)
    : AnimationTransition(library_, staticData_), currentTransition(library_, staticData_)
{
}

AnimationTransitionChain::~AnimationTransitionChain()
{
    // The inner crossfade is a member and still exists while this body runs, so it can be stopped
    // here. The null names ask for nothing to be kept.
    if (isPlaying)
        DoStop(nullptr, nullptr);
}

void AnimationTransitionChain::ResolveSequencePointers(GrannyModel* model_)
{
    // Takes the active sequence itself, which may be another transition; Play then asks it for the
    // name of what it is playing.
    if (IsFallback())
        startSequence = model_ != nullptr ? AnimationSystem::Instance().GetActiveSequence(model_) : nullptr;
    else
        startSequence = library != nullptr ? library->GetSequence<AnimationSequence>(Data()->startSequenceName) : nullptr;
    endSequence = library != nullptr ? library->GetSequence<AnimationSequence>(Data()->endSequenceName) : nullptr;
}

// Uses the model of the last Play. Before the first one it is null, and a fallback then has no
// start.
void AnimationTransitionChain::ResolveReferences() { ResolveSequencePointers(model); }

// Sets up the first crossfade; Update starts the later ones. With parts A and B the steps are
// start to A with the chain's timings, A to B with A's, and B to end with B's, so two parts make
// three crossfades.
void AnimationTransitionChain::Play(GrannyModel* model_)
{
    ResolveSequencePointers(model_);
    AnimationSequence::Play(model_);
    const char* startName =
        startSequence != nullptr ? startSequence->GetPlayingSequenceName() : Data()->startSequenceName;
    // A chain without parts crossfades straight into its end.
    const char* firstName = PartCount() > 0 ? Data()->chainParts[0].sequenceName : Data()->endSequenceName;
    // A chain played again may still hold the last step of its previous run. It is stopped before
    // Create replaces its pointers, with the names the new first step needs passed as the ones to
    // keep.
    if (currentTransition.HoldsBothSequences())
        currentTransition.Stop(startName, firstName);
    currentTransition.Create(startName, firstName, Data()->fadeStart, Data()->duration, Data()->syncPoint,
                             Data()->destinationSyncPoint);
    currentTransition.Play(model_);
    // Must follow Create, because SetSpeed passes the value on to the sequences held at that
    // moment.
    currentTransition.SetSpeed(speed);
    model = model_;
    // Index of the part that the next step will fade away from. It equals the part count once the
    // last crossfade, the one into the end, is under way.
    currentPart = 0;
    reachedTarget = false;
    isFinished = false;
}

void AnimationTransitionChain::Pause()
{
    AnimationSequence::Pause();
    currentTransition.Pause();
}

void AnimationTransitionChain::Resume()
{
    AnimationSequence::Resume();
    currentTransition.Resume();
}

void AnimationTransitionChain::Stop(const char* keepName, const char* keepName2) { DoStop(keepName, keepName2); }

void AnimationTransitionChain::DoStop(const char* keepName, const char* keepName2)
{
    AnimationSequence::Stop(keepName, keepName2);
    if (currentTransition.HoldsBothSequences())
        currentTransition.Stop(keepName, keepName2);
}

// Starts at most one new step per call, however large deltaTime is. Time left over from the
// finished step is not carried into the next one, whose clock begins at 0.
void AnimationTransitionChain::Update(float deltaTime)
{
    currentTransition.Update(deltaTime);
    if (currentTransition.CanStartNextChain() && currentPart < PartCount())
    {
        const AnimationChainPart& part = Data()->chainParts[currentPart];
        // The part after this one, or the chain's end after the last part. With two parts,
        // currentPart 0 leads from part 0 to part 1, and currentPart 1 leads from part 1 to the
        // end.
        const char* nextName =
            currentPart + 1 < PartCount() ? Data()->chainParts[currentPart + 1].sequenceName : Data()->endSequenceName;
        // Stops the old pair while its pointers are still held. The finished step's end is the new
        // step's start, so its name is passed as one to keep, along with the next one.
        currentTransition.Stop(part.sequenceName, nextName);
        currentTransition.Create(part.sequenceName, nextName, part.fadeStart, part.duration, part.syncPoint,
                                 part.destinationSyncPoint);
        currentTransition.Play(model);
        currentTransition.SetSpeed(speed);
        ++currentPart;
    }
    else
        currentTransition.SetSpeed(speed);
    // Cleared in each frame and set again only near the end of the chain, so a completed blend
    // into an intermediate part isn't taken for the chain's target.
    reachedTarget = false;
    isFinished = false;
    if (currentPart >= PartCount() - 1)
    {
        // The inner crossfade names its end sequence only from weight 1 on, so a final blend still
        // in progress doesn't count as reached.
        reachedTarget = AnimationNamesEqual(Data()->endSequenceName, currentTransition.GetPlayingSequenceName());
        isFinished = currentTransition.IsFinished();
    }
}

void AnimationTransitionChain::UpdateSyncPoints(float deltaTime) { currentTransition.UpdateSyncPoints(deltaTime); }

// Names the sequence shown by the current step, which can be an intermediate part. A fallback
// transition that takes over from this chain therefore starts from that part.
const char* AnimationTransitionChain::GetPlayingSequenceName() const
{
    return currentTransition.GetPlayingSequenceName();
}
