/*
 * Reads a library of animations, groups and transitions from XML into records, and builds the
 * playable objects from them. AnimationLibraryData owns the records. AnimationLibrary::Init has it
 * construct the objects in one memory block per kind, fills a map by name and a transition list
 * that point into those blocks, and then resolves references by name. Exit stops everything and
 * destroys the blocks, taking the object counts from the record lists. The data must therefore
 * outlive an initialised library, and its lists must not change between Init and Exit.
 */
#include "Library/AnimationSystem/AnimationLibrary.h"

#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/StringTokenizer.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"

#include <memory>
#include <new>

namespace {

// Ties the group to a C++ scope, so that early returns also close it. Copying is disabled because
// a copy would close the group a second time.
struct AllocGroupScope
{
    AllocGroupScope() { BeginAllocGroup(ALLOCGROUP_ANIMATION_SYSTEM); }
    ~AllocGroupScope() { EndAllocGroup(); }
    AllocGroupScope(const AllocGroupScope&) = delete;
    AllocGroupScope& operator=(const AllocGroupScope&) = delete;
};

template <class T> void DeleteAll(std::vector<T*>& records)
{
    for (T* record : records)
        delete record;
    records.clear();
}

// One block holding `records.size()` objects of T, each built in place on its record.
template <class T, class Record> char* BuildBlock(AnimationLibrary* library, const std::vector<Record*>& records)
{
    if (records.empty())
        return nullptr;
    // Only raw memory is allocated here, and the constructors run in the loop. DestroyBlock must
    // undo both steps by hand, with the same T and the same count.
    char* block = static_cast<char*>(::operator new(records.size() * sizeof(T)));
    for (size_t i = 0; i < records.size(); ++i)
        new (block + i * sizeof(T)) T(library, records[i]);
    return block;
}

// Objects lie sizeof(T) bytes apart, in record order. launder is needed to get a valid object
// pointer from the char pointer that the storage was allocated as.
template <class T> T* At(char* block, size_t index) { return std::launder(reinterpret_cast<T*>(block + index * sizeof(T))); }

template <class T> void DestroyBlock(char*& block, size_t count)
{
    // A null block is what BuildBlock returns for no records. Resetting the pointer at the end
    // makes a second call harmless.
    if (block == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        At<T>(block, i)->~T();
    ::operator delete(block);
    block = nullptr;
}

} // namespace

// ---- AnimationLibraryData --------------------------------------------------------------------

AnimationLibraryData::AnimationLibraryData(const char* fileName) : name(fileName) {}

// Objects built from these records keep pointers to them, so every library using this data must
// have exited before this runs.
AnimationLibraryData::~AnimationLibraryData()
{
    DeleteAll(animations);
    DeleteAll(animationGroups);
    DeleteAll(crossFades);
    DeleteAll(transitionChains);
}

void AnimationLibraryData::Load(const char* fileName)
{
    AllocGroupScope group;
    // The hint covers only the parse, so the XML tree and the records made from it are allocated
    // under different hints. The tree is freed when this function returns, after the records have
    // been built.
    PushHint(HEAPHINT_MEM1_TEMP);
    XmlParser parser;
    std::unique_ptr<XmlNode> root(parser.ParseFile(fileName));
    PopHint();
    if (root == nullptr)
    {
        Error("Couldn't read animation library <%s>!", fileName != nullptr ? fileName : "");
        // A file that cannot be read leaves the record lists as they were, so a library made from
        // fresh data is simply empty.
        return;
    }
    Load(root.get());
}

void AnimationLibraryData::Load(const XmlNode* root)
{
    AllocGroupScope group;
    // A wrong root name only draws a warning, and the children are still read.
    if (!root->HasName("AnimationLibrary"))
        Warning("RootNode is not named 'AnimationLibrary'. File type might be wrong.");
    modelTemplateName = root->GetAttributeValue("model", "");
    PrepareVectors(root);

    // Found before the children are read because each animation is added to it. The kit's own
    // templates take precedence over those of the global scene. If neither has the name, the
    // pointer stays null and Animation's Create skips that step.
    GrannyModelTemplate* modelTemplate = nullptr;
    Granny& kit = Granny::Instance();
    if (kit.HasModelTemplate(modelTemplateName.c_str()))
        modelTemplate = kit.GetModelTemplate(modelTemplateName.c_str());
    else if (kit.globalScene != nullptr && kit.globalScene->HasModelTemplate(modelTemplateName.c_str()))
        modelTemplate = kit.globalScene->GetModelTemplate(modelTemplateName.c_str());

    for (const XmlNode* child : root->GetChildren())
    {
        if (child->HasName("Animation"))
            animations.push_back(Animation::StaticData::Create(child, modelTemplate));
        else if (child->HasName("AnimationGroup"))
            animationGroups.push_back(AnimationGroup::StaticData::Create(child));
        else if (child->HasName("AnimationTransitionCrossfade"))
        {
            StringTokenizer starts(child->GetAttributeValue("startSequenceName", ""), ";");
            // One element can list several start sequences. "walk;run" makes two records from the
            // same element, differing in the start name passed to Create.
            while (starts.TokensLeft() > 0)
                crossFades.push_back(AnimationTransitionCrossfade::StaticData::Create(child, starts.GetString().c_str()));
        }
        else if (child->HasName("AnimationTransitionChain"))
            transitionChains.push_back(AnimationTransitionChain::StaticData::Create(child));
        else
            Warning("Unknown XML node '%s'.", child->GetName().c_str());
    }
}

// Counts one record for each element, so the lists are normally filled without regrowing. A
// crossfade with several start names yields more records than were counted, and that vector then
// grows as needed. The element names must match those tested in Load.
void AnimationLibraryData::PrepareVectors(const XmlNode* root)
{
    size_t counts[4] = {};
    for (const XmlNode* child : root->GetChildren())
    {
        if (child->HasName("Animation"))
            ++counts[0];
        else if (child->HasName("AnimationGroup"))
            ++counts[1];
        else if (child->HasName("AnimationTransitionCrossfade"))
            ++counts[2];
        else if (child->HasName("AnimationTransitionChain"))
            ++counts[3];
    }
    animations.reserve(counts[0]);
    animationGroups.reserve(counts[1]);
    crossFades.reserve(counts[2]);
    transitionChains.reserve(counts[3]);
}

void AnimationLibraryData::CreateSequences(AnimationLibrary* library, AnimationSequenceMap& sequences,
                                           char*& animationsMemory, char*& animationGroupsMemory) const
{
    AllocGroupScope group;
    animationsMemory = BuildBlock<Animation>(library, animations);
    animationGroupsMemory = BuildBlock<AnimationGroup>(library, animationGroups);
    // A later record of a name already in the map takes its place there.
    for (size_t i = 0; i < animations.size(); ++i)
        if (animations[i]->name != nullptr)
            sequences[animations[i]->name] = At<Animation>(animationsMemory, i);
    for (size_t i = 0; i < animationGroups.size(); ++i)
        if (animationGroups[i]->name != nullptr)
            sequences[animationGroups[i]->name] = At<AnimationGroup>(animationGroupsMemory, i);
}

void AnimationLibraryData::CreateTransitions(AnimationLibrary* library, std::vector<AnimationTransition*>& transitions,
                                             char*& crossFadesMemory, char*& transitionChainsMemory) const
{
    AllocGroupScope group;
    crossFadesMemory = BuildBlock<AnimationTransitionCrossfade>(library, crossFades);
    transitionChainsMemory = BuildBlock<AnimationTransitionChain>(library, transitionChains);
    transitions.reserve(crossFades.size() + transitionChains.size());
    // Crossfades go in ahead of chains. GetTransition returns the first match, so a crossfade wins
    // over a chain joining the same two sequences.
    for (size_t i = 0; i < crossFades.size(); ++i)
        transitions.push_back(At<AnimationTransitionCrossfade>(crossFadesMemory, i));
    for (size_t i = 0; i < transitionChains.size(); ++i)
        transitions.push_back(At<AnimationTransitionChain>(transitionChainsMemory, i));
}

// Records are written grouped by kind, not in the order of the file they came from. A crossfade
// with several start names was split on loading and is written as separate records.
void AnimationLibraryData::Save(File* file) const
{
    for (const Animation::StaticData* record : animations)
        record->Save(file);
    for (const AnimationGroup::StaticData* record : animationGroups)
        record->Save(file);
    for (const AnimationTransitionCrossfade::StaticData* record : crossFades)
        record->Save(file);
    for (const AnimationTransitionChain::StaticData* record : transitionChains)
        record->Save(file);
}

// ---- AnimationLibrary ------------------------------------------------------------------------

AnimationLibrary::AnimationLibrary(const char* name_, AnimationLibraryData* data_) : data(data_), name(name_) {}

AnimationLibrary::~AnimationLibrary()
{
    if (isInit)
        Exit();
}

// May be called again, which tears down the old objects first. With resolve false, references are
// left alone, and groups then look up their parts on first use.
void AnimationLibrary::Init(bool resolve)
{
    if (isInit)
        Exit();
    isInit = true;
    // Both kinds of object are built before any reference is resolved, because lookups go through
    // the finished map. A group may thus name an animation that comes later in the file.
    data->CreateSequences(this, sequences, animationsMemory, animationGroupsMemory);
    data->CreateTransitions(this, transitions, crossFadesMemory, transitionChainsMemory);
    if (!resolve)
        return;
    for (auto& entry : sequences)
        entry.second->ResolveReferences();
    for (AnimationTransition* transition : transitions)
        transition->ResolveReferences();
}

void AnimationLibrary::Exit()
{
    if (!isInit)
        return;
    // Must come first, since stopping calls into the sequences and transitions that are destroyed
    // next.
    StopAll(nullptr);
    // Destroyed in the reverse order of creation, so groups go before the animations they point
    // to. Each count must equal the one used in building the block.
    DestroyBlock<AnimationTransitionChain>(transitionChainsMemory, data->transitionChains.size());
    DestroyBlock<AnimationTransitionCrossfade>(crossFadesMemory, data->crossFades.size());
    DestroyBlock<AnimationGroup>(animationGroupsMemory, data->animationGroups.size());
    DestroyBlock<Animation>(animationsMemory, data->animations.size());
    // The map and the list hold plain pointers into the freed blocks and own nothing, so clearing
    // them runs no destructors.
    sequences.clear();
    transitions.clear();
    isInit = false;
}

// Stops the model's active sequence through the animation system, then whatever sequences and
// transitions of this library still play. With a null model only the second part happens, as in
// Exit.
void AnimationLibrary::StopAll(GrannyModel* model)
{
    AnimationSystem& system = AnimationSystem::Instance();
    if (model != nullptr && system.GetActiveSequence(model) != nullptr)
        system.StopSequence(model, nullptr, nullptr);
    for (auto& entry : sequences)
    {
        if (entry.second->IsPlaying())
            entry.second->Stop(nullptr, nullptr);
    }
    // Every animation object, also those a later record of its name hides.
    for (size_t i = 0; animationsMemory != nullptr && i < data->animations.size(); ++i)
        At<Animation>(animationsMemory, i)->ForgetTracker();
    for (AnimationTransition* transition : transitions)
        if (transition->IsPlaying())
            transition->Stop(nullptr, nullptr);
}

AnimationTransition* AnimationLibrary::GetTransition(const char* from, const char* to) const
{
    // Going to no sequence, or to the one already playing, needs no transition.
    if (to == nullptr || AnimationNamesEqual(from, to))
        return nullptr;
    // A record without a start name leads from nothing: it never matches,
    // not even a model that plays nothing named.
    for (AnimationTransition* transition : transitions)
    {
        const AnimationTransition::StaticData* record = transition->GetTransitionData();
        if (from != nullptr && AnimationNamesEqual(record->startSequenceName, from) &&
            AnimationNamesEqual(record->endSequenceName, to))
            return transition;
    }
    // Fallbacks are tried only after every exact pair has failed, and they match on the end name
    // alone. A null start name can therefore still get a fallback.
    for (AnimationTransition* transition : transitions)
        if (transition->IsFallback() && AnimationNamesEqual(transition->GetTransitionData()->endSequenceName, to))
            return transition;
    return nullptr;
}

// A null or unknown name is logged as an error and gives null, so callers must be ready for a
// missing sequence.
AnimationSequence* AnimationLibrary::Find(const char* sequenceName) const
{
    if (sequenceName != nullptr)
    {
        const auto found = sequences.find(sequenceName);
        if (found != sequences.end())
            return found->second;
    }
    Error("Couldn't find sequence <%s> in library <%s>!", sequenceName != nullptr ? sequenceName : "",
          data != nullptr ? data->name.c_str() : "");
    return nullptr;
}

void AnimationLibrary::OutputDebugInformation() const
{
    for (const auto& entry : sequences)
        entry.second->OutputDebugInformation();
    for (const AnimationTransition* transition : transitions)
        transition->OutputDebugInformation();
}
