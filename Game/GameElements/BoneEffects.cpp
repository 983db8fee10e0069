/*
 * Shifts listed bones of an animated model and remembers each shift, so that it can be undone if
 * the model is not posed again before the next call. Apply first takes back old shifts on the same
 * model, then finds the bone indices for its skeleton, writes the moved matrices back and records
 * them in bonesMoved. That record feeds both the next take-back and DescribeMoved.
 */
#include "Game/GameElements/BoneEffects.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"

#include <cstdio>

static FactoryRegister<GameElement, BoneEffects> registerBoneEffects("BoneEffects");

BoneEffects::BoneEffects()
{
    SetStatus(STATUS_SKIP_CONTAINER, true);
}

BoneEffects::~BoneEffects()
{
    DestroySkeletonCache();
}

void BoneEffects::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("BoneEffects", name);
    const int before = static_cast<int>(effects.size());
    int count = before;
    serializer->Update("EffectCount", &count);
    if (serializer->IsReading())
    {
        if (count < 0)
            count = 0;
        if (count > MAX_EFFECTS)
        {
            Warning("BoneEffects '%s': \"EffectCount\" %d above %d, capped\n", GetName() != nullptr ? GetName() : "",
                    count, MAX_EFFECTS);
            count = MAX_EFFECTS;
        }
        if (count != before)
            serializer->Hint("EffectCount", "changed");
        effects.resize(static_cast<size_t>(count));
        // New names may come in the same number as the old, which the size test in
        // FindOrCacheSkeleton cannot notice, so the cache is dropped on each read.
        DestroySkeletonCache();
    }
    // Large enough for the longest key: "Effect Params 255" has 17 characters.
    char key[32];
    for (size_t i = 0; i < effects.size(); ++i)
    {
        EffectInfo& info = effects[i];
        std::snprintf(key, sizeof key, "Bone Name %d", static_cast<int>(i));
        serializer->Update(key, info.boneName);
        std::snprintf(key, sizeof key, "Effect Type %d", static_cast<int>(i));
        serializer->Hint(key, "combobox [TRANSLATION]");
        // Read through a plain int. A number other than TYPE_TRANSLATION is kept and written back,
        // but Apply displaces nothing for it.
        int type = info.type;
        serializer->Update(key, &type);
        info.type = static_cast<EffectType>(type);
        std::snprintf(key, sizeof key, "Effect Params %d", static_cast<int>(i));
        serializer->Update(key, &info.effect);
    }
    serializer->SectionEnd();
}

void BoneEffects::DestroySkeletonCache()
{
    skeletonCache.clear();
    // clear() alone would keep the capacity allocated.
    skeletonCache.shrink_to_fit();
}

// The returned reference points into skeletonCache and holds only until the next entry is added or
// the cache is destroyed.
BoneEffects::SkeletonCacheEntry& BoneEffects::FindOrCacheSkeleton(const GrannySkeleton& skeleton)
{
    SkeletonCacheEntry* entry = nullptr;
    for (SkeletonCacheEntry& cached : skeletonCache)
        if (cached.skeleton == &skeleton)
            entry = &cached;
    // Effects changed in place since the look-up are looked up again.
    if (entry != nullptr && entry->boneIndices.size() == effects.size())
        return *entry;
    if (entry == nullptr)
    {
        skeletonCache.push_back(SkeletonCacheEntry{&skeleton, {}});
        entry = &skeletonCache.back();
    }
    entry->boneIndices.resize(effects.size());
    for (size_t i = 0; i < effects.size(); ++i)
        entry->boneIndices[i] = skeleton.FindBone(effects[i].boneName.c_str());
    return *entry;
}

// A bone still where the last Apply placed it was not posed since: the
// pose under it is that place less the offset. Newest first, so that a bone
// listed twice comes back step by step.
void BoneEffects::TakeBackUnposed(GrannyModel& model) const
{
    for (auto it = bonesMoved.rbegin(); it != bonesMoved.rend(); ++it)
    {
        const BoneMoved& moved = *it;
        Matrix4 posed;
        model.GetPosedBoneMatrix(moved.bone, posed);
        const Vector3 at = posed.GetTranslation();
        // The comparison is exact, so the slightest change counts as a new pose. A bone shifted by
        // 0.25 from x = 1.0 and still at 1.25 goes back to 1.0; one now at 1.1 is left alone.
        if (at.x != moved.placed.x || at.y != moved.placed.y || at.z != moved.placed.z)
            continue;
        const Vector3 before = at - moved.offset;
        posed.SetTranslation(before.x, before.y, before.z);
        model.PoseBone(moved.bone, posed);
    }
}

void BoneEffects::Apply(GrannyModel* model, float strength, bool randomize)
{
    // Has to run before bonesMoved is cleared, as it reads the old shifts. They belong to one
    // model, so another model does not get them subtracted.
    if (model != nullptr && model == movedModel && model->GetSkeleton() != nullptr && model->WasAnimated())
        TakeBackUnposed(*model);
    bonesMoved.clear();
    movedModel = model;
    if (effects.empty() || model == nullptr || model->GetSkeleton() == nullptr || !model->WasAnimated())
        return;
    const GrannySkeleton& skeleton = *model->GetSkeleton();
    const SkeletonCacheEntry& entry = FindOrCacheSkeleton(skeleton);
    // The cache is keyed by address: a skeleton made where a freed one was
    // finds the old indices, so none is trusted beyond this one's bones.
    const int boneCount = skeleton.GetBoneCount();
    for (size_t i = 0; i < effects.size(); ++i)
    {
        const int bone = entry.boneIndices[i];
        // Drops both the root bone, index 0, and names not found, index -1.
        if (bone <= 0 || bone >= boneCount)
            continue;
        // One factor scales the whole vector, so a random shift stays on the line of the effect.
        // Strength 2 and a draw of 0.75 give 2 * 2 * 0.25 = 1.
        const float scale = randomize ? strength * 2.0f * (Random::Unit() - 0.5f) : strength;
        Matrix4 posed;
        model->GetPosedBoneMatrix(bone, posed);
        const EffectInfo& info = effects[i];
        if (info.type == TYPE_TRANSLATION)
        {
            const Vector3 offset = info.effect * scale;
            const Vector3 moved = posed.GetTranslation() + offset;
            posed.SetTranslation(moved.x, moved.y, moved.z);
            // placed is read back from the matrix after the shift, to be compared with the bone's
            // translation on the next call.
            bonesMoved.push_back(BoneMoved{static_cast<int>(i), offset, bone, posed.GetTranslation()});
        }
        model->PoseBone(bone, posed);
    }
}

std::string BoneEffects::DescribeMoved() const
{
    std::string text;
    char line[160];
    for (const BoneMoved& bone : bonesMoved)
    {
        // effects may have been resized since the last Apply, so the stored index is checked
        // before use.
        const char* boneName = bone.effect >= 0 && static_cast<size_t>(bone.effect) < effects.size()
                                   ? effects[static_cast<size_t>(bone.effect)].boneName.c_str()
                                   : "?";
        // A long bone name is cut off at the size of line instead of running past it.
        std::snprintf(line, sizeof line, "%s%s by (%.3f, %.3f, %.3f)", text.empty() ? "" : "; ", boneName,
                      static_cast<double>(bone.offset.x), static_cast<double>(bone.offset.y),
                      static_cast<double>(bone.offset.z));
        text += line;
    }
    return text.empty() ? "none" : text;
}
