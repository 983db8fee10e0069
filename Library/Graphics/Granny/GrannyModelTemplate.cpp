/*
 * Keeps a list of animations and a list of live instances and pairs them whichever comes first: a
 * new instance is told of the animations already listed, a new animation is passed to the
 * instances already made. Removal runs the same way, from template to instances. Mesh templates
 * are only referred to here, while the skeleton is created and deleted with the template.
 */
#include "Library/Graphics/Granny/GrannyModelTemplate.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"

#include <algorithm>

GrannyModelTemplate::GrannyModelTemplate(granny_model* model, GrannyScene* scene_)
    : grannyModel(model), skeleton(new GrannySkeleton(GrannyGetModelSkeleton(model))), scene(scene_)
{
    SetName(GrannyGetModelName(model));
    GrannyGetModelInitialPlacement4x4(model, matrix.entry);
    animations.reserve(256);
    instances.reserve(64);
}

GrannyModelTemplate::~GrannyModelTemplate()
{
    delete skeleton;
    for (GrannyModel* instance : instances)
        instance->OnTemplateDestroyed();
}

GrannyModel* GrannyModelTemplate::InstantiateModel()
{
    granny_model_instance* kitInstance = GrannyInstantiateModel(grannyModel);
    if (kitInstance == nullptr)
        return nullptr;
    auto* model = new GrannyModel(kitInstance, this);
    // Listed before the animations are replayed, so an animation added later through AddAnimation
    // reaches this instance as well.
    instances.push_back(model);
    for (GrannyAnimation* animation : animations)
        model->OnTemplateAnimationAdded(animation);
    return model;
}

void GrannyModelTemplate::AddAnimation(GrannyAnimation* animation)
{
    animations.push_back(animation);
    for (GrannyModel* instance : instances)
        instance->OnTemplateAnimationAdded(animation);
    animation->SetMatchedWithTemplates(true);
}

unsigned GrannyModelTemplate::FindAnimation(const GrannyAnimation* animation) const
{
    // Returns the first index when the animation is listed twice.
    for (size_t i = 0; i < animations.size(); ++i)
        if (animations[i] == animation)
            return static_cast<unsigned>(i);
    return static_cast<unsigned>(-1);
}

void GrannyModelTemplate::OnAnimationDestroyed(GrannyAnimation* animation)
{
    // Walks backwards because erasing shifts only the entries behind i, which are already visited.
    // With [A, B, A] and A going, index 2 is erased, then index 0, leaving [B].
    for (size_t i = animations.size(); i-- > 0;)
    {
        if (animations[i] != animation)
            continue;
        for (GrannyModel* instance : instances)
            instance->OnAnimationDestroyed(animation);
        animations.erase(animations.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void GrannyModelTemplate::OnInstanceDestroyed(GrannyModel* model)
{
    // Does nothing for a model that is not listed.
    instances.erase(std::remove(instances.begin(), instances.end(), model), instances.end());
}

int GrannyModelTemplate::GetMeshBindingsCount() const { return GrannyGetModelMeshBindingCount(grannyModel); }

GrannyMeshTemplate* GrannyModelTemplate::GetBoundMeshTemplate(int index) const
{
    return index >= 0 && index < static_cast<int>(meshTemplates.size()) ? meshTemplates[static_cast<size_t>(index)]
                                                                         : nullptr;
}
