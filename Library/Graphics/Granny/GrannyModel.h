#pragma once
// The engine's animated model: one instance of a model template. Each
// update samples its trackers and layers into a pose, turns it into per-bone
// matrices and extracts root motion; drawing skins the meshes on the CPU
// (only when the pose changed) and rigid meshes follow their bone.

#include "Library/Base/Uncopyable.h"
#include "Library/Graphics/3d/Model.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Sphere.h"
#include "Library/Math/Vector3.h"

#include <vector>

struct granny_local_pose;
struct granny_model_instance;
struct granny_world_pose;
class AnimationLayer;
class AnimationTracker;
class GrannyAnimation;
class GrannyFile;
class GrannyMesh;
class GrannyMeshTemplate;
class GrannyModelTemplate;
class GrannySkeleton;
class Matrix4;
class Technique;

class GrannyModel : public Model, public Uncopyable
{
public:
    enum ModelType
    {
        TYPE_UNKNOWN = 0,  // rigidness from each mesh template
        TYPE_STATIC = 1,   // every mesh rigid
        TYPE_ANIMATED = 2, // every mesh skinned
    };

    // Made by GrannyModelTemplate::InstantiateModel; takes over the instance.
    GrannyModel(granny_model_instance* instance, GrannyModelTemplate* modelTemplate);
    ~GrannyModel() override;

    void Update(float deltaTime) override;
    void Render() override;
    void Render(Technique* technique) override;
    void UpdateWorldPose();

    // Model space; the rest pose before the first animated update; the
    // identity for a bone outside the skeleton.
    void GetPosedBoneMatrix(int bone, Matrix4& matrix) const;
    void PoseBone(int bone, const Matrix4& matrix);
    void CopySkeletonMatricesToWorldPose();
    granny_local_pose* GetLocalPose() const;
    float GetClock() const { return currentTime; }

    AnimationTracker* AddAnimationTracker(GrannyAnimation* animation);
    unsigned GetAnimationTrackerCount() const { return static_cast<unsigned>(animationTrackers.size()); }
    AnimationTracker* GetAnimationTracker(unsigned index) const;
    // Names compare without regard to case; the flag has no effect.
    AnimationTracker* GetAnimationTracker(const char* name, bool unused) const;
    AnimationTracker* GetAnimationTracker(GrannyAnimation* animation) const;
    bool HasAnimationTracker(const char* name, unsigned* index) const;

    AnimationLayer* AddAnimationLayer(float weightNone, float weightAll);
    int GetAnimationLayerCount() const { return static_cast<int>(animationLayers.size()); }
    AnimationLayer* GetAnimationLayer(unsigned index) const;
    bool AreAnimationsActive() const;
    // Counting only trackers on layer `layer` or above.
    bool AreAnimationsActive(int layer) const;

    void EnableVda(bool enable);
    bool IsVdaEnabled() const { return isVdaEnabled; }
    const Vector3& GetVdaMotion() const { return vdaMotion; }
    const Matrix3& GetVdaRotation() const { return vdaRotation; }

    void DeformMeshes();
    void ComputeBoundingSphere();
    const Sphere& GetBoundingSphere() const { return boundingSphere; }
    void SetMeshTemplates(GrannyFile* file, bool createMeshes);
    void ChangeMeshAt(int index, GrannyMesh* mesh, bool rigid);
    int FindGrannyMesh(const char* name) const;
    GrannyMesh* GetGrannyMesh(int index) const;
    GrannyMeshTemplate* GetMeshTemplate(unsigned index) const;
    void ClearMeshes(bool releaseStorage);
    void UpdateRenderOrder();
    const std::vector<int>& GetRenderOrder() const { return renderOrder; }
    // Gives the meshes' vertex memory back (the model stays usable). Virtual
    // so that test doubles of elements can see it.
    virtual void FreeVertexUnit();
    void CheckVertexUnit();

    void OnTemplateAnimationAdded(GrannyAnimation* animation);
    void OnAnimationDestroyed(GrannyAnimation* animation);
    // The meshes go too: their display lists, shared vertices and kit data
    // went with the template's scene.
    void OnTemplateDestroyed();

    GrannyModelTemplate* GetModelTemplate() const { return modelTemplate; }
    GrannySkeleton* GetSkeleton() const { return skeleton; }
    granny_model_instance* GetModelInstance() const { return mainModelInstance; }
    bool IsDeformed() const { return isDeformed; }
    bool WasAnimated() const { return wasAnimated; }

protected:
    // A model without kit instance or template: for test doubles.
    GrannyModel() : GrannyModel(nullptr, nullptr) {}

public:
    // A caller that edits the local pose itself clears it before the update
    // and calls UpdateWorldPose afterwards.
    bool updateWorldPose = true;

private:
    void InitMeshTemplates();
    void BindMeshes();
    void BindMeshSetToGrannyModel(ModelType type);
    void BindToSkeleton(GrannySkeleton* newSkeleton);
    void BindGrannyMeshToSkeleton(MeshBinding& binding);
    const float* UpdateCompositeBuffer();
    void SampleLayers();

    granny_model_instance* mainModelInstance;
    std::vector<AnimationLayer*> animationLayers;
    std::vector<int> renderOrder;
    std::vector<AnimationTracker*> animationTrackers;
    GrannySkeleton* skeleton = nullptr;
    granny_world_pose* worldPose = nullptr;
    float currentTime = 0.0f;
    bool isVdaEnabled = false;
    bool isDeformed = true;
    bool wasAnimated = false;
    Vector3 vdaMotion;
    Matrix3 vdaRotation;
    Sphere boundingSphere;
    std::vector<GrannyMeshTemplate*> meshTemplates;
    GrannyModelTemplate* modelTemplate;
};
