#pragma once
// Something a model can be asked to play by name: one animation, a group of
// animations, or a transition between two of them. A sequence belongs to
// one library instance and holds that instance's play state; what it plays
// is described by a static record shared by every instance of the library.

#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Base/Uncopyable.h"

class AnimationLibrary;
class File;
class GrannyModel;

class AnimationSequence : public Uncopyable
{
public:
    enum Type
    {
        AST_ANIMATION = 0,
        AST_ANIMATION_GROUP = 1,
        AST_TRANSITION_CHAIN = 2,
        AST_TRANSITION_CROSSFADE = 3,
        AST_UNKNOWN = 4,
    };

    struct StaticData
    {
        StaticData() = default;
        StaticData(const StaticData&) = delete;
        StaticData& operator=(const StaticData&) = delete;
        virtual ~StaticData();
        // Writes the record back in the library's text form.
        virtual void Save(File* file) const;
        // Releases the old name, interns the new one.
        void SetName(const char* text);

        const char* name = nullptr; // interned
    };

    AnimationSequence(AnimationLibrary* library, StaticData* staticData);
    ~AnimationSequence() override;

    virtual void Play(GrannyModel* model);
    virtual void Pause();
    virtual void Resume();
    // Stops all but what either keep name names (null names nothing).
    virtual void Stop(const char* keepName, const char* keepName2);
    virtual void Update(float deltaTime) = 0;
    virtual void UpdateSyncPoints(float deltaTime) = 0;
    virtual void SetWeight(float weight) = 0;
    virtual void SetClock(float clock);
    virtual AnimationSyncPoint* GetSyncPoint(AnimationSyncPoint::Type type, const char* parameter) const;
    virtual float GetTimeUntilSyncPoint(AnimationSyncPoint::Type type, const char* parameter) const;
    virtual float GetRemainingTime() const;
    virtual unsigned GetSyncPointCount() const { return 0; }
    virtual AnimationSyncPoint* GetSyncPoint(unsigned index) const;
    virtual const char* GetPlayingSequenceName() const { return GetName(); }
    virtual AnimationSequence* GetStartSequence() { return this; }
    virtual AnimationSequence* GetEndSequence() { return this; }
    virtual Type GetType() const { return AST_UNKNOWN; }
    virtual void ResolveReferences() {}
    virtual void SetSpeed(float speed) = 0;
    virtual float GetSpeed() const = 0;
    virtual float GetOriginalSpeed() const { return GetSpeed(); }

    bool IsPlaying() const { return isPlaying; }
    bool IsFinished() const { return isFinished; }
    bool ReachedTarget() const { return reachedTarget; }
    AnimationLibrary* GetLibrary() const { return library; }
    const StaticData* GetStaticData() const { return staticData; }
    // The static name (interned).
    const char* GetName() const { return staticData != nullptr ? staticData->name : nullptr; }
    void OutputDebugInformation() const;

protected:
    AnimationLibrary* library;
    StaticData* staticData;
    bool isPlaying = false;
    bool isFinished = false;
    bool reachedTarget = false;
};

// Exact comparison of two names, either of which may be null (null equals only null).
bool AnimationNamesEqual(const char* a, const char* b);
