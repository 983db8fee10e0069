#pragma once
// Sequences that lead a model from one sequence of its library to another:
// a crossfade timed by a fade start, a duration and optional sync points,
// and a chain of crossfades through intermediate sequences. Both keep the
// trackers of what they blend running; once the end has fully blended in
// (ReachedTarget) the animation system hands over to the end sequence.

#include "Library/AnimationSystem/AnimationSequence.h"

#include <vector>

class String;
class XmlNode;

class AnimationTransition : public AnimationSequence
{
public:
    struct StaticData : AnimationSequence::StaticData
    {
        ~StaticData() override;
        void SetStartSequenceName(const char* text);
        void SetEndSequenceName(const char* text);
        void SetSyncPoint(const char* text);
        void SetDestinationSyncPoint(const char* text);

        const char* startSequenceName = nullptr;    // interned; "*" for a fallback
        const char* endSequenceName = nullptr;      // interned
        const char* syncPoint = nullptr;            // interned
        const char* destinationSyncPoint = nullptr; // interned
    };

    AnimationTransition(AnimationLibrary* library, StaticData* staticData);

    void SetWeight(float) override {}
    void SetSpeed(float value) override { speed = value; }
    float GetSpeed() const override { return speed; }
    AnimationSequence* GetStartSequence() override { return startSequence; }
    AnimationSequence* GetEndSequence() override { return endSequence; }
    virtual bool IsFallback() const;

    const StaticData* GetTransitionData() const { return static_cast<const StaticData*>(staticData); }

    // The start name that means "whatever plays".
    static const char* const FALLBACK_NAME;
    // The special sync point name: the start's remaining time.
    static const char* const END_SYNC_POINT;

protected:
    // The shared start of a crossfade: start at weight 1, end at 0, the fade
    // start extended by the start's sync point, the end set to its
    // destination sync point and paused.
    void StartCrossfade(GrannyModel* model, float& fadeStart, const char* syncPointName,
                        const char* destinationSyncPointName);
    // The shared frame of a crossfade; returns the new weight.
    float UpdateCrossfade(float deltaTime, float& elapsedTime, float fadeStart, float duration);
    // Start until the end has fully blended in, then the end.
    AnimationSequence* Current(float weight) const { return weight >= 1.0f ? endSequence : startSequence; }

    AnimationSequence* startSequence = nullptr;
    AnimationSequence* endSequence = nullptr;
    float speed = 1.0f;
};

// One crossfade between two named sequences; the steps of a chain.
class SimpleAnimationCrossfade : public AnimationTransition
{
public:
    SimpleAnimationCrossfade(AnimationLibrary* library, StaticData* staticData);
    ~SimpleAnimationCrossfade() override;

    // (start name, end name, fade start, duration, sync point, destination sync point)
    void Create(const char* startName, const char* endName, float fadeStart, float duration, const char* syncPoint,
                const char* destinationSyncPoint);
    bool CanStartNextChain() const;
    // Releases the two sync point names.
    void Clear();
    bool HoldsBothSequences() const { return startSequence != nullptr && endSequence != nullptr; }

    void Play(GrannyModel* model) override;
    void Pause() override;
    void Resume() override;
    void Stop(const char* keepName, const char* keepName2) override;
    void Update(float deltaTime) override;
    void UpdateSyncPoints(float deltaTime) override;
    const char* GetPlayingSequenceName() const override;
    void SetSpeed(float value) override;
    float GetWeight() const { return weight; }

private:
    const char* syncPoint = nullptr;            // interned
    const char* destinationSyncPoint = nullptr; // interned
    float duration = 0.0f;
    float fadeStart = 0.0f;
    float elapsedTime = 0.0f;
    float weight = 0.0f;
};

class AnimationTransitionCrossfade : public AnimationTransition
{
public:
    struct SyncPath
    {
        const char* syncPoint = nullptr;            // interned
        const char* destinationSyncPoint = nullptr; // interned
        float fadeStart = 0.0f;
        float duration = 0.0f;
    };

    struct StaticData : AnimationTransition::StaticData
    {
        ~StaticData() override;
        // One record of the element for one of its start names.
        static StaticData* Create(const XmlNode* node, const char* startName);
        void Save(File* file) const override;
        // The path whose sync point the start reaches soonest (the first on equal times).
        const SyncPath* GetNextSyncPath(AnimationSequence* start) const;

        float fadeStart = 0.0f;
        float duration = 0.0f;
        std::vector<SyncPath> syncPaths;
    };

    AnimationTransitionCrossfade(AnimationLibrary* library, StaticData* staticData);

    void Play(GrannyModel* model) override;
    void Pause() override;
    void Resume() override;
    void Stop(const char* keepName, const char* keepName2) override;
    void Update(float deltaTime) override;
    void UpdateSyncPoints(float deltaTime) override;
    const char* GetPlayingSequenceName() const override;
    Type GetType() const override { return AST_TRANSITION_CROSSFADE; }
    void ResolveReferences() override;
    void ResolveSequencePointers(GrannyModel* model);

    bool ShouldStartCrossfade() const { return elapsedTime >= fadeStart; }
    bool HasSyncPaths() const { return !Data()->syncPaths.empty(); }
    float GetWeight() const { return weight; }
    const SyncPath* GetCurrentSyncPath() const { return currentSyncPath; }

private:
    const StaticData* Data() const { return static_cast<const StaticData*>(staticData); }

    float fadeStart = 0.0f;
    float elapsedTime = 0.0f;
    float weight = 0.0f;
    const SyncPath* currentSyncPath = nullptr;
    float startOriginalSpeed = 1.0f;
    float endOriginalSpeed = 1.0f;
};

class AnimationTransitionChain : public AnimationTransition
{
public:
    struct AnimationChainPart
    {
        const char* sequenceName = nullptr;         // interned
        const char* syncPoint = nullptr;            // interned
        const char* destinationSyncPoint = nullptr; // interned
        float fadeStart = 0.0f;
        float duration = 0.0f;
        float delay = 0.0f; // kept, no effect on playback
    };

    struct StaticData : AnimationTransition::StaticData
    {
        ~StaticData() override;
        static StaticData* Create(const XmlNode* node);
        void Save(File* file) const override;

        std::vector<AnimationChainPart> chainParts;
        float fadeStart = 0.0f;
        float duration = 0.0f;
    };

    AnimationTransitionChain(AnimationLibrary* library, StaticData* staticData);
    // Stops a playing chain first.
    ~AnimationTransitionChain() override;

    void Play(GrannyModel* model) override;
    void Pause() override;
    void Resume() override;
    void Stop(const char* keepName, const char* keepName2) override;
    void Update(float deltaTime) override;
    void UpdateSyncPoints(float deltaTime) override;
    const char* GetPlayingSequenceName() const override;
    Type GetType() const override { return AST_TRANSITION_CHAIN; }
    void ResolveReferences() override;

    void ResolveSequencePointers(GrannyModel* model);
    void DoStop(const char* keepName, const char* keepName2);
    int GetCurrentPart() const { return currentPart; }
    SimpleAnimationCrossfade& GetCurrentTransition() { return currentTransition; }

private:
    const StaticData* Data() const { return static_cast<const StaticData*>(staticData); }
    int PartCount() const { return static_cast<int>(Data()->chainParts.size()); }

    SimpleAnimationCrossfade currentTransition;
    int currentPart = 0;
    GrannyModel* model = nullptr;
};
