#pragma once
// The named sequences and transitions one kind of character can play. The
// file is read once into shared static data (AnimationLibraryData); every
// character instance gets its own AnimationLibrary over it, whose sequence
// objects hold that instance's play state, one block per kind.

#include "Library/AnimationSystem/Animation.h"
#include "Library/AnimationSystem/AnimationGroup.h"
#include "Library/AnimationSystem/AnimationTransition.h"
#include "Library/Base/Uncopyable.h"
#include "Library/Util/String.h"

#include <cstring>
#include <map>
#include <vector>

class AnimationLibrary;
class XmlNode;

struct AnimationNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using AnimationSequenceMap = std::map<const char*, AnimationSequence*, AnimationNameLess>;

class AnimationLibraryData : public Uncopyable
{
public:
    AnimationLibraryData(const char* fileName);
    // Deletes every static record.
    ~AnimationLibraryData() override;

    // Reads the file; a file that cannot be read leaves the data empty.
    void Load(const char* fileName);
    // Reads a parsed library (the root element); `sourceName` names it in reports.
    void Load(const XmlNode* root);
    void PrepareVectors(const XmlNode* root);
    void CreateSequences(AnimationLibrary* library, AnimationSequenceMap& sequences, char*& animationsMemory,
                         char*& animationGroupsMemory) const;
    void CreateTransitions(AnimationLibrary* library, std::vector<AnimationTransition*>& transitions,
                           char*& crossFadesMemory, char*& transitionChainsMemory) const;
    // Every record in the library's text form (the root element is the caller's).
    void Save(File* file) const;

    int refCount = 1;
    String name;
    String modelTemplateName;
    std::vector<Animation::StaticData*> animations;
    std::vector<AnimationGroup::StaticData*> animationGroups;
    std::vector<AnimationTransitionCrossfade::StaticData*> crossFades;
    std::vector<AnimationTransitionChain::StaticData*> transitionChains;
};

class AnimationLibrary : public Uncopyable
{
public:
    AnimationLibrary(const char* name, AnimationLibraryData* data);
    ~AnimationLibrary() override;

    const char* GetName() const { return name.c_str(); }
    AnimationLibraryData* GetData() const { return data; }
    bool IsInit() const { return isInit; }

    // Builds the sequence objects; with `resolve` every reference is resolved now.
    void Init(bool resolve);
    void Exit();
    // Ends everything of the library (on the model, when given).
    void StopAll(GrannyModel* model);
    // The transition from one name to another: an exact pair, else a
    // fallback to the end; never from a name to itself.
    AnimationTransition* GetTransition(const char* from, const char* to) const;

    // The sequence of that name if it is a T; an unknown name is reported.
    template <class T> T* GetSequence(const char* sequenceName) const
    {
        AnimationSequence* sequence = Find(sequenceName);
        return sequence != nullptr && IsKind(sequence, static_cast<T*>(nullptr)) ? static_cast<T*>(sequence) : nullptr;
    }
    // The i-th sequence in name order, if it is a T.
    template <class T> T* GetSequence(unsigned index) const
    {
        if (index >= sequences.size())
            return nullptr;
        AnimationSequence* sequence = std::next(sequences.begin(), index)->second;
        return IsKind(sequence, static_cast<T*>(nullptr)) ? static_cast<T*>(sequence) : nullptr;
    }
    unsigned GetSequenceCount() const { return static_cast<unsigned>(sequences.size()); }
    const std::vector<AnimationTransition*>& GetTransitions() const { return transitions; }

    void OutputDebugInformation() const;

private:
    AnimationSequence* Find(const char* sequenceName) const;
    static bool IsKind(AnimationSequence*, AnimationSequence*) { return true; }
    static bool IsKind(AnimationSequence* s, Animation*) { return s->GetType() == AnimationSequence::AST_ANIMATION; }
    static bool IsKind(AnimationSequence* s, AnimationGroup*)
    {
        return s->GetType() == AnimationSequence::AST_ANIMATION_GROUP;
    }
    static bool IsKind(AnimationSequence* s, AnimationTransitionCrossfade*)
    {
        return s->GetType() == AnimationSequence::AST_TRANSITION_CROSSFADE;
    }
    static bool IsKind(AnimationSequence* s, AnimationTransitionChain*)
    {
        return s->GetType() == AnimationSequence::AST_TRANSITION_CHAIN;
    }

    bool isInit = false;
    AnimationLibraryData* data;
    String name;
    AnimationSequenceMap sequences;
    std::vector<AnimationTransition*> transitions;
    char* animationsMemory = nullptr;
    char* animationGroupsMemory = nullptr;
    char* crossFadesMemory = nullptr;
    char* transitionChainsMemory = nullptr;
};
