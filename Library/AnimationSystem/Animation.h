#pragma once
// One kit animation played on a model through the model's tracker of the
// animation file's name. An animation not kept loaded holds its unpacked
// kit data only while it plays.

#include "Library/AnimationSystem/AnimationSequence.h"

#include <vector>

class AnimationTracker;
class GrannyAnimation;
class GrannyModelTemplate;
class XmlNode;

class Animation : public AnimationSequence
{
public:
    enum Mode
    {
        MODE_ONCE_FORWARD = 0,
        MODE_ONCE_BACKWARD = 1,
        MODE_LOOP = 2,
    };

    struct StaticData : AnimationSequence::StaticData
    {
        StaticData() : mode(0), isDeltaAnimation(0), keepCreated(0) {}
        ~StaticData() override;
        // An "Animation" element: attributes, sync points, the kit animation
        // (added to the template when it lacks it).
        static StaticData* Create(const XmlNode* node, GrannyModelTemplate* modelTemplate);

        float speed = 0.0f;
        float duration = 0.0f;
        unsigned mode : 3;
        unsigned isDeltaAnimation : 1;
        unsigned keepCreated : 1;
        std::vector<AnimationSyncPoint*> syncPoints; // owned, file order
        GrannyAnimation* grannyAnimation = nullptr;
        const char* trackerName = nullptr; // interned
    };

    Animation(AnimationLibrary* library, StaticData* staticData);
    // Stops a playing animation first.
    ~Animation() override;

    void Play(GrannyModel* model) override;
    void Pause() override;
    void Resume() override;
    void Stop(const char* keepName, const char* keepName2) override;
    void Update(float deltaTime) override;
    void UpdateSyncPoints(float deltaTime) override;
    void SetWeight(float weight) override;
    void SetClock(float clock) override;
    using AnimationSequence::GetSyncPoint;
    AnimationSyncPoint* GetSyncPoint(AnimationSyncPoint::Type type, const char* parameter) const override;
    float GetTimeUntilSyncPoint(AnimationSyncPoint::Type type, const char* parameter) const override;
    float GetRemainingTime() const override;
    unsigned GetSyncPointCount() const override;
    AnimationSyncPoint* GetSyncPoint(unsigned index) const override;
    Type GetType() const override { return AST_ANIMATION; }
    // Sets the multiplier of the static speed.
    void SetSpeed(float speed) override { speedMultiplier = speed; }
    float GetSpeed() const override;
    float GetOriginalSpeed() const override;

    float GetClock() const;
    // The clock while playing, else where the last pause left it.
    float GetPlayTime() const;
    float GetScaledTotalTime() const;
    void EaseOut(float duration, float startWeight);
    void ClearEase();
    bool KeepCreated() const;
    // The next play fetches the tracker again.
    void ForgetTracker() { tracker = nullptr; }
    AnimationTracker* GetTracker() const { return tracker; }
    const StaticData* GetAnimationData() const { return static_cast<const StaticData*>(staticData); }

private:
    StaticData* Data() const { return static_cast<StaticData*>(staticData); }
    // Scaled time: divided by the static speed unless it is 0.
    float Scaled(float time) const;
    void LoadKitData();
    void UnloadKitData();

    AnimationTracker* tracker = nullptr;
    float pausedClock = 0.0f;
    float speedMultiplier = 1.0f;
    AnimationSyncPointInfo syncPointInfo;
    float lastClock = 0.0f;
};
