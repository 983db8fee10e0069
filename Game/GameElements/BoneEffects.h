#pragma once
// Displacements given to listed bones of a model after it was posed: the
// player's "Wind Effects" make bones shiver while the wind blows. The bone
// indices are looked up once per skeleton and kept until the cache is
// destroyed (on leaving a level, or when the names are read anew). The
// container neither updates nor draws it; its owner applies it.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

#include <string>
#include <vector>

class GrannyModel;
class GrannySkeleton;

class BoneEffects : public GameElement
{
public:
    // A fixed underlying type: any number read from a file is a valid value.
    enum EffectType : int
    {
        TYPE_TRANSLATION = 0,
        TYPE_COUNT = 1,
    };

    struct EffectInfo
    {
        String boneName;
        EffectType type = TYPE_TRANSLATION;
        // For a translation: the displacement at full strength, in the space
        // of the posed bone matrices.
        Vector3 effect = Vector3::ZERO;
    };

    struct SkeletonCacheEntry
    {
        const GrannySkeleton* skeleton = nullptr;
        // One per effect: the bone's index in that skeleton, -1 when it has none.
        std::vector<int> boneIndices;
    };

    // A bone the last Apply moved, and by how much (for the run account).
    struct BoneMoved
    {
        int effect = 0; // index into effects
        Vector3 offset;
        int bone = -1;
        // The bone's translation as Apply left it.
        Vector3 placed;
    };

    // "EffectCount" above this is taken as corrupt and capped.
    static constexpr int MAX_EFFECTS = 256;

    BoneEffects();
    ~BoneEffects() override;

    const char* GetClassName() const override { return "BoneEffects"; }
    // Section "BoneEffects": "EffectCount", then per effect "Bone Name %d",
    // "Effect Type %d" and "Effect Params %d". Reading empties the cache.
    void Serialize(Serializer* serializer, const char* name) override;
    void Render() override {}
    void Update(float) override {}

    // Displaces the listed bones of a posed model by strength times their
    // effect, with randomize by a fresh multiple in [-strength, strength]
    // per bone. The root bone is never moved; nor is a model never posed
    // by an animation (its world pose holds no pose to displace). A model
    // not posed anew since the last Apply (its animations stopped) first
    // takes back what that Apply added, so displacements never pile up.
    void Apply(GrannyModel* model, float strength, bool randomize);
    void DestroySkeletonCache();
    // "NAME by (x, y, z); ..." for the bones the last Apply moved, "none" for none.
    std::string DescribeMoved() const;

    std::vector<EffectInfo> effects;
    std::vector<SkeletonCacheEntry> skeletonCache;
    // What the last Apply did; its owner empties it when it applies nothing.
    std::vector<BoneMoved> bonesMoved;

private:
    SkeletonCacheEntry& FindOrCacheSkeleton(const GrannySkeleton& skeleton);
    void TakeBackUnposed(GrannyModel& model) const;

    // The model the last Apply moved bones of; only compared, never used.
    const GrannyModel* movedModel = nullptr;
};
