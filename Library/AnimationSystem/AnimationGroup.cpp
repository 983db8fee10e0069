/*
 * Plays a set of animations from one library as if they were a single sequence. Create reads the
 * parts from XML, and the constructor copies their weights and active flags into a second list in
 * the same order. Parts looks up the animations by name on first use, and nearly every call goes
 * through it and is passed on to the parts that were found. A part whose name was not found stays
 * null and is skipped. The animations belong to the library, so a group changes the very objects
 * that can also be played by themselves.
 */
#include "Library/AnimationSystem/AnimationGroup.h"

#include "Library/AnimationSystem/Animation.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/Xml/XmlNode.h"

// Gives back the name references taken in Create, one for each part.
AnimationGroup::StaticData::~StaticData()
{
    for (PartData& part : animationParts)
        AnimationSystem::ReleaseName(part.sequenceName);
}

AnimationGroup::StaticData* AnimationGroup::StaticData::Create(const XmlNode* node)
{
    StaticData* data = new StaticData();
    data->SetName(node->GetAttributeValue("name", ""));
    // A group without a speed attribute defaults to 1, which leaves its parts at their own speeds.
    // An animation's own default is 0.
    data->speed = node->GetAttributeValueFloat("speed", 1.0f);
    data->animationParts.reserve(node->GetChildren().size());
    for (const XmlNode* child : node->GetChildren())
    {
        if (!child->HasName("AnimationGroupPart"))
        {
            Warning("Invalid AnimationGroup node '%s'.", child->GetName().c_str());
            continue;
        }
        PartData part;
        part.sequenceName = AnimationSystem::GetName(child->GetAttributeValue("sequenceName", ""));
        part.defaultWeight = child->GetAttributeValueFloat("weight", 0.0f);
        part.easeInTime = child->GetAttributeValueFloat("easeInTime", 0.0f);
        part.easeOutTime = child->GetAttributeValueFloat("easeOutTime", 0.0f);
        part.defaultIsActive = child->GetAttributeValueBool("active", false);
        data->animationParts.push_back(part);
    }
    return data;
}

namespace {
// Stands in for a null name, because passing null to a %s conversion is undefined.
const char* Text(const char* name) { return name != nullptr ? name : ""; }
} // namespace

void AnimationGroup::StaticData::Save(File* file) const
{
    // The %f format writes six decimals, so finer digits of a value are lost when it is saved.
    file->Print("\t<AnimationGroup\n\t\tname=\"%s\"\n\t\tspeed=\"%f\">\n", Text(name), static_cast<double>(speed));
    for (const PartData& part : animationParts)
    {
        file->Print("\n\t\t<AnimationGroupPart\n\t\t\tsequenceName=\"%s\"\n\t\t\tweight=\"%f\"\n\t\t\teaseInTime=\"%f\"\n"
                    "\t\t\teaseOutTime=\"%f\"\n\t\t\tactive=\"%s\"\n\t\t/>\n",
                    Text(part.sequenceName), static_cast<double>(part.defaultWeight),
                    static_cast<double>(part.easeInTime), static_cast<double>(part.easeOutTime),
                    part.defaultIsActive ? "true" : "false");
    }
    file->Print("\t</AnimationGroup>\n\n");
}

AnimationGroup::AnimationGroup(AnimationLibrary* library_, StaticData* staticData_)
    : AnimationSequence(library_, staticData_)
{
    reachedTarget = true;
    animationParts.reserve(staticData_->animationParts.size());
    // One entry is made for every static part, in the same order. Parts uses one index for both
    // lists, so neither may be reordered or filtered alone.
    for (const StaticData::PartData& part : staticData_->animationParts)
        animationParts.push_back({nullptr, part.defaultWeight, part.defaultIsActive});
}

std::vector<AnimationGroupPart>& AnimationGroup::Parts() const
{
    if (!partsResolved)
    {
        // Set before the lookups and never cleared, so a name that is not found is not searched
        // for again by this object.
        partsResolved = true;
        for (size_t i = 0; i < animationParts.size(); ++i)
            if (animationParts[i].animation == nullptr && library != nullptr)
                animationParts[i].animation =
                    library->GetSequence<Animation>(Data()->animationParts[i].sequenceName);
    }
    return animationParts;
}

// Called by the library once all its sequences exist. It does early what the first use of the
// parts would otherwise do.
void AnimationGroup::ResolveReferences() { Parts(); }

float AnimationGroup::GetOriginalSpeed() const { return speedMultiplier; }

void AnimationGroup::Play(GrannyModel* model)
{
    AnimationSequence::Play(model);
    for (AnimationGroupPart& part : Parts())
    {
        if (part.animation == nullptr)
            continue;
        // Play comes first because starting a tracker sets its weight to 1, which would overwrite
        // the part's weight.
        part.animation->Play(model);
        part.animation->SetWeight(part.weight);
        // This becomes the part's multiplier, on top of the animation's own static speed. With
        // group speed 2, multiplier 0.5 and an animation speed of 3, the part runs at 2 x 0.5 x 3
        // = 3.
        part.animation->SetSpeed(Data()->speed * speedMultiplier);
        // An inactive part is started like the others and then eased out over zero time, so it
        // keeps running and its clock advances with the rest.
        if (!part.isActive)
            part.animation->EaseOut(0.0f, 0.0f);
    }
}

void AnimationGroup::Pause()
{
    AnimationSequence::Pause();
    for (AnimationGroupPart& part : Parts())
        if (part.animation != nullptr)
            part.animation->Pause();
}

void AnimationGroup::Resume()
{
    AnimationSequence::Resume();
    for (AnimationGroupPart& part : Parts())
        if (part.animation != nullptr)
            part.animation->Resume();
}

void AnimationGroup::Stop(const char* keepName, const char* keepName2)
{
    AnimationSequence::Stop(keepName, keepName2);
    // A group kept by name (a transition handing over to it) keeps its parts
    // running, so that it goes on without restarting.
    const bool keepParts = GetName() != nullptr &&
                           (AnimationNamesEqual(GetName(), keepName) || AnimationNamesEqual(GetName(), keepName2));
    for (AnimationGroupPart& part : Parts())
    {
        if (part.animation == nullptr || !part.animation->IsPlaying())
            continue;
        if (keepParts)
        {
            // Passing the part's own name as the one to keep ends its playing state but leaves its
            // tracker running, ready for the next Play to pick up.
            part.animation->Stop(part.animation->GetName(), nullptr);
            continue;
        }
        // The ease from Play or from a transition is cleared before stopping. The part may itself
        // be one of the kept names, and its tracker would then run on with the old ease still set.
        part.animation->ClearEase();
        part.animation->Stop(keepName, keepName2);
    }
}

void AnimationGroup::Update(float deltaTime)
{
    // Stays true when no part was found, so such a group counts as finished at its first update.
    bool allFinished = true;
    for (AnimationGroupPart& part : Parts())
    {
        if (part.animation == nullptr)
            continue;
        // Runs ahead of the && so that an unfinished part does not keep later parts from being
        // updated.
        part.animation->Update(deltaTime);
        allFinished = allFinished && part.animation->IsFinished();
    }
    isFinished = allFinished;
}

void AnimationGroup::UpdateSyncPoints(float deltaTime)
{
    for (AnimationGroupPart& part : Parts())
        if (part.animation != nullptr && part.animation->IsPlaying())
            part.animation->UpdateSyncPoints(deltaTime);
}

void AnimationGroup::SetWeight(float weight)
{
    for (AnimationGroupPart& part : Parts())
        if (part.animation != nullptr)
            part.animation->SetWeight(weight * part.weight);
}

void AnimationGroup::SetClock(float clock)
{
    for (AnimationGroupPart& part : Parts())
        if (part.animation != nullptr)
            part.animation->SetClock(clock);
}

void AnimationGroup::SetSpeed(float speed)
{
    speedMultiplier = speed;
    // Uses the list directly, so setting a speed does not trigger the name lookup. Parts not yet
    // resolved receive the stored multiplier in Play.
    for (AnimationGroupPart& part : animationParts)
        if (part.animation != nullptr)
            part.animation->SetSpeed(Data()->speed * speedMultiplier);
}

AnimationSyncPoint* AnimationGroup::GetSyncPoint(AnimationSyncPoint::Type type, const char* parameter) const
{
    for (AnimationGroupPart& part : Parts())
        if (part.animation != nullptr)
            if (AnimationSyncPoint* point = part.animation->GetSyncPoint(type, parameter))
                return point;
    Error("Couldn't find sync point with parameter <%s>!", parameter != nullptr ? parameter : "");
    return nullptr;
}

float AnimationGroup::GetTimeUntilSyncPoint(AnimationSyncPoint::Type type, const char* parameter) const
{
    // The part is asked for the point first because its time query answers 0 both for a missing
    // point and for a part without one, so 0 could not tell the search to go on.
    for (AnimationGroupPart& part : Parts())
        if (part.animation != nullptr && part.animation->GetSyncPoint(type, parameter) != nullptr)
            return part.animation->GetTimeUntilSyncPoint(type, parameter);
    Error("Couldn't find sync point with parameter <%s>!", parameter != nullptr ? parameter : "");
    return 0.0f;
}

float AnimationGroup::GetRemainingTime() const
{
    std::vector<AnimationGroupPart>& parts = Parts();
    // The first part stands for the whole group, even when other parts are longer. An empty group
    // or an unresolved first part gives 0.
    return !parts.empty() && parts[0].animation != nullptr ? parts[0].animation->GetRemainingTime() : 0.0f;
}

unsigned AnimationGroup::GetSyncPointCount() const
{
    unsigned count = 0;
    for (AnimationGroupPart& part : Parts())
        if (part.animation != nullptr)
            count += part.animation->GetSyncPointCount();
    return count;
}

// Treats the parts' sync points as one list laid end to end. If the first two parts have 2 and 3
// points, index 3 becomes 3 - 2 = 1 in the second part. An index past the total gives null.
AnimationSyncPoint* AnimationGroup::GetSyncPoint(unsigned index) const
{
    for (AnimationGroupPart& part : Parts())
    {
        if (part.animation == nullptr)
            continue;
        const unsigned count = part.animation->GetSyncPointCount();
        if (index < count)
            return part.animation->GetSyncPoint(index);
        index -= count;
    }
    return nullptr;
}
