#pragma once
// One kit model of a loaded file: its skeleton, the mesh templates bound to
// it and the animations that fit it. It makes model instances and gives
// them a tracker for every animation it learns.

#include "Library/Base/Object.h"
#include "Library/Base/Uncopyable.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/String.h"

#include <vector>

struct granny_model;
class GrannyAnimation;
class GrannyMeshTemplate;
class GrannyModel;
class GrannyScene;
class GrannySkeleton;

class GrannyModelTemplate : public Object, public Uncopyable
{
public:
    GrannyModelTemplate(granny_model* model, GrannyScene* scene);
    // Instances stay alive without their template.
    ~GrannyModelTemplate() override;

    GrannyModel* InstantiateModel();
    void AddAnimation(GrannyAnimation* animation);
    // Index in the animation list, or -1 (as unsigned).
    unsigned FindAnimation(const GrannyAnimation* animation) const;
    // Forgets the animation (every occurrence) and the instances' trackers of it.
    void OnAnimationDestroyed(GrannyAnimation* animation);
    void OnInstanceDestroyed(GrannyModel* model);

    void AddMeshTemplate(GrannyMeshTemplate* meshTemplate) { meshTemplates.push_back(meshTemplate); }
    int GetMeshBindingsCount() const;
    int GetBoundMeshTemplateCount() const { return static_cast<int>(meshTemplates.size()); }
    GrannyMeshTemplate* GetBoundMeshTemplate(int index) const;

    granny_model* GetGrannyModel() const { return grannyModel; }
    GrannySkeleton* GetSkeleton() const { return skeleton; }
    GrannyScene* GetScene() const { return scene; }
    const Matrix4& GetMatrix() const { return matrix; }
    const std::vector<GrannyAnimation*>& GetAnimations() const { return animations; }
    const std::vector<GrannyModel*>& GetInstances() const { return instances; }

    String originalFileName;

private:
    granny_model* grannyModel;
    GrannySkeleton* skeleton;
    std::vector<GrannyAnimation*> animations;
    std::vector<GrannyMeshTemplate*> meshTemplates;
    std::vector<GrannyModel*> instances;
    Matrix4 matrix;
    GrannyScene* scene;
};
