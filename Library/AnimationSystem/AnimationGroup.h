#pragma once
// Several animations of one library played at once, each at its own weight;
// an inactive part plays eased out to nothing. Parts are found by name the
// first time they are needed.

#include "Library/AnimationSystem/AnimationSequence.h"

#include <vector>

class Animation;
class XmlNode;

struct AnimationGroupPart
{
    Animation* animation = nullptr;
    float weight = 0.0f;
    bool isActive = false;
};

class AnimationGroup : public AnimationSequence
{
public:
    struct StaticData : AnimationSequence::StaticData
    {
        struct PartData
        {
            const char* sequenceName = nullptr; // interned
            float easeInTime = 0.0f;
            float easeOutTime = 0.0f;
            float defaultWeight = 0.0f;
            bool defaultIsActive = false;
        };

        ~StaticData() override;
        static StaticData* Create(const XmlNode* node);
        void Save(File* file) const override;

        float speed = 1.0f;
        std::vector<PartData> animationParts;
    };

    AnimationGroup(AnimationLibrary* library, StaticData* staticData);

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
    Type GetType() const override { return AST_ANIMATION_GROUP; }
    void ResolveReferences() override;
    // The parts get static speed x multiplier, at play and after a change.
    void SetSpeed(float speed) override;
    float GetSpeed() const override { return speedMultiplier; }
    // The multiplier, as the speed: the static speed reaches the parts through
    // Play and SetSpeed, so a transition must not hand it over once more.
    float GetOriginalSpeed() const override;

    const std::vector<AnimationGroupPart>& GetParts() const { return animationParts; }

private:
    const StaticData* Data() const { return static_cast<const StaticData*>(staticData); }
    // Resolves the parts on first use.
    std::vector<AnimationGroupPart>& Parts() const;

    float speedMultiplier = 1.0f;
    mutable std::vector<AnimationGroupPart> animationParts;
    mutable bool partsResolved = false;
};
