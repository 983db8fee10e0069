/*
 * Runs one animated instance of a model template: it advances the clock, samples the animations
 * into a pose, carries the pose over to the meshes and draws them. Update writes the skeleton's
 * local pose, lets the layers modify it, builds the world pose and clears isDeformed. Render then
 * calls DeformMeshes, which does its work only while that flag is clear: skinned meshes get new
 * vertices, rigid ones a bone matrix. The lists meshes and meshTemplates run in parallel, and
 * renderOrder holds indices into meshes. Trackers decide whether there is anything to sample, and
 * layers hold the extra poses laid over the base.
 */
#include "Library/Graphics/Granny/GrannyModel.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyFile.h"
#include "Library/Graphics/Granny/GrannyMesh.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Matrix4.h"
#include "Library/Platform/Platform.h"

#include <cstring>
#include <strings.h>

// The order matters: the templates decide how many bindings there are, and the meshes must exist
// before they can be bound and measured. BindMeshes runs while there is no skeleton yet, so bone
// indices are found only in the BindToSkeleton call after it.
GrannyModel::GrannyModel(granny_model_instance* instance, GrannyModelTemplate* modelTemplate_)
    : mainModelInstance(instance), modelTemplate(modelTemplate_)
{
    if (modelTemplate != nullptr)
        matrix = modelTemplate->GetMatrix();
    InitMeshTemplates();
    BindMeshes();
    BindToSkeleton(modelTemplate != nullptr ? modelTemplate->GetSkeleton() : nullptr);
    ComputeBoundingSphere();
    animationTrackers.reserve(256);
}

// The template is told first, while this object is still whole. Layers, trackers and meshes are
// owned and deleted; mesh templates are only referenced.
GrannyModel::~GrannyModel()
{
    if (modelTemplate != nullptr)
        modelTemplate->OnInstanceDestroyed(this);
    modelTemplate = nullptr;
    GrannyFreeWorldPose(worldPose);
    GrannyFreeModelInstance(mainModelInstance);
    for (AnimationLayer* layer : animationLayers)
        delete layer;
    for (AnimationTracker* tracker : animationTrackers)
        delete tracker;
    ClearMeshes(true);
}

void GrannyModel::InitMeshTemplates()
{
    if (modelTemplate == nullptr)
        return;
    // Bindings whose mesh the file lacks are left out.
    const int count = modelTemplate->GetBoundMeshTemplateCount();
    for (int i = 0; i < count; ++i)
        meshTemplates.push_back(modelTemplate->GetBoundMeshTemplate(i));
}

void GrannyModel::BindMeshes()
{
    meshes.assign(meshTemplates.size(), MeshBinding{});
    BindMeshSetToGrannyModel(TYPE_UNKNOWN);
    UpdateRenderOrder();
}

// Fills just the bindings that have no mesh, so it can run again after templates were appended.
// TYPE_UNKNOWN lets each template say whether it is rigid, TYPE_ANIMATED forces skinning, and
// another type forces rigid. The null material set selects the template's default one.
void GrannyModel::BindMeshSetToGrannyModel(ModelType type)
{
    for (size_t i = 0; i < meshes.size() && i < meshTemplates.size(); ++i)
    {
        MeshBinding& binding = meshes[i];
        if (binding.mesh != nullptr)
            continue;
        binding.mesh = meshTemplates[i]->CreateGrannyMesh(nullptr);
        binding.rigidBinding = type == TYPE_UNKNOWN ? meshTemplates[i]->IsRigid() : type != TYPE_ANIMATED;
        BindGrannyMeshToSkeleton(binding);
    }
}

// Meshes are rebound even when the skeleton stays the same, which gives newly made ones their
// bones.
void GrannyModel::BindToSkeleton(GrannySkeleton* newSkeleton)
{
    if (newSkeleton != skeleton)
    {
        // The world pose no longer fits the new skeleton, so GetPosedBoneMatrix has to answer with
        // rest matrices until something is sampled again.
        wasAnimated = false;
        const int oldCount = skeleton != nullptr ? skeleton->GetBoneCount() : -1;
        const int newCount = newSkeleton != nullptr ? newSkeleton->GetBoneCount() : 0;
        // The world pose is sized by bone count, so changing between two skeletons of 40 bones
        // keeps the buffer, while going from 40 to 41 makes a new one.
        if (skeleton == nullptr || oldCount != newCount)
        {
            GrannyFreeWorldPose(worldPose);
            worldPose = GrannyNewWorldPoseNoComposite(newCount);
        }
        skeleton = newSkeleton;
    }
    for (MeshBinding& binding : meshes)
        BindGrannyMeshToSkeleton(binding);
}

// A rigid mesh follows a single bone, the one named by its first bone binding; a skinned mesh
// keeps index -1 because its vertices take in all its bones. A null or plain Mesh has no kit
// bindings and counts as rigid without a bone.
void GrannyModel::BindGrannyMeshToSkeleton(MeshBinding& binding)
{
    auto* mesh = dynamic_cast<GrannyMesh*>(binding.mesh);
    if (mesh == nullptr)
    {
        binding.boneIndex = -1;
        binding.rigidBinding = true;
        return;
    }
    mesh->BindToSkeleton(skeleton);
    binding.boneIndex = -1;
    // The old matrix belongs to the former bone; DeformMeshes makes a new one when there is a bone
    // to follow.
    delete binding.matrix;
    binding.matrix = nullptr;
    GrannyMeshTemplate* meshTemplate = mesh->GetMeshTemplate();
    if (skeleton != nullptr && binding.rigidBinding && meshTemplate->GetBoneBindingCount() > 0)
        binding.boneIndex = skeleton->FindBone(meshTemplate->GetBoneBindingBoneName(0));
}

void GrannyModel::Update(float deltaTime)
{
    if (!IsEnabled())
        return;
    // The local pose lives in the skeleton and not in the model, so another model on the same
    // skeleton samples over it. The owner field names the last one updated.
    if (skeleton != nullptr)
        skeleton->localPoseOwner = this;
    // Time runs on even with no trackers, so the clock never jumps when the first one is added.
    currentTime += deltaTime;
    if (!animationTrackers.empty() && skeleton != nullptr)
    {
        GrannySetModelClock(mainModelInstance, currentTime);
        if (AreAnimationsActive())
        {
            if (isVdaEnabled)
            {
                float identity[16], result[16];
                std::memcpy(identity, Matrix4::IDENTITY.entry, sizeof identity);
                // Starting from identity makes the result the motion of this step alone, not a
                // running total. The translation is in elements 12 to 14 and is scaled like the
                // drawn model; a kit motion of 2 at scale 1.5 is reported as 3.
                GrannyUpdateModelMatrix(mainModelInstance, deltaTime, identity, result, false);
                vdaMotion = Vector3(result[12] * scale.x, result[13] * scale.y, result[14] * scale.z);
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        vdaRotation(r, c) = result[4 * r + c];
            }
            wasAnimated = true;
            const int bones = skeleton->GetBoneCount();
            // The accelerated call makes the local and world poses in one go, which works only
            // when nothing changes the local pose in between. With layers, the world pose has to
            // wait until SampleLayers is done.
            if (updateWorldPose && animationLayers.empty())
                GrannySampleModelAnimationsAccelerated(mainModelInstance, bones, nullptr, skeleton->GetLocalPose(),
                                                       worldPose);
            else
            {
                GrannySampleModelAnimations(mainModelInstance, 0, bones, skeleton->GetLocalPose());
                SampleLayers();
                if (updateWorldPose)
                    UpdateWorldPose();
            }
            isDeformed = false;
        }
    }
    // Runs after sampling so attached models get this step's bones, and also when nothing was
    // sampled, as they still need a valid matrix.
    for (AttachedModel* attached : attachedModels)
        GetPosedBoneMatrix(attached->boneIndex, attached->boneMatrix);
    Model::Update(deltaTime);
}

// Layers are applied in list order, each to the result of those before it, and the outcome stays
// in the skeleton's local pose. Needs a skeleton whose base pose was sampled just before.
void GrannyModel::SampleLayers()
{
    granny_local_pose* base = skeleton->GetLocalPose();
    const int bones = skeleton->GetBoneCount();
    for (size_t g = 0; g < animationLayers.size(); ++g)
    {
        AnimationLayer* layer = animationLayers[g];
        granny_model_instance* instance = layer->GetModelInstance();
        // Each layer has its own model instance, so its clock is set apart from the main one, even
        // if the layer is then skipped.
        GrannySetModelClock(instance, currentTime);
        // Number 0 is the base, so list position g is layer g + 1.
        if (!AreAnimationsActive(static_cast<int>(g) + 1))
            continue;
        granny_local_pose* pose = layer->GetLocalPose();
        GrannySampleModelAnimations(instance, 0, bones, pose);
        if (layer->IsDelta() && layer->GetReferencePose() != nullptr)
        {
            // The layer adds its change since clock 0 to the base pose.
            granny_local_pose* reference = layer->GetReferencePose();
            // The same instance serves for both samples; its clock goes to 0 for the reference and
            // is put back after the loop.
            GrannySetModelClock(instance, 0.0f);
            GrannySampleModelAnimations(instance, 0, bones, reference);
            for (int b = 0; b < bones; ++b)
            {
                granny_transform* referenceBone = GrannyGetLocalPoseTransform(reference, b);
                granny_transform* layerBone = GrannyGetLocalPoseTransform(pose, b);
                granny_transform* baseBone = GrannyGetLocalPoseTransform(base, b);
                if (referenceBone == nullptr || layerBone == nullptr || baseBone == nullptr)
                    continue;
                granny_transform inverse;
                GrannyBuildInverse(&inverse, referenceBone);
                // The reference pose doubles as scratch: first it takes the change,
                // inverse(reference) * layer, then the layer pose takes base * change. For plain
                // shifts with base 5, reference 2 and layer 3, the change is 1 and the result 6.
                // An unmoved layer yields the base itself. As the reference is overwritten, it
                // must be sampled anew each time.
                GrannyMultiply(referenceBone, &inverse, layerBone);
                GrannyMultiply(layerBone, baseBone, referenceBone);
            }
            GrannySetModelClock(instance, currentTime);
        }
        // Blends the finished layer pose into the base by the two weights and the track mask; the
        // next layer starts from this result.
        GrannyModulationCompositeLocalPose(base, layer->GetLayeringWeightNone(), layer->GetLayeringWeightAll(),
                                           layer->GetTrackMask(), pose);
    }
}

// Bones stay in model space, since no offset is passed and Render applies the model's matrix.
// Composite matrices are left to UpdateCompositeBuffer, which runs only when meshes must be
// deformed.
void GrannyModel::UpdateWorldPose()
{
    if (!wasAnimated || skeleton == nullptr)
        return;
    GrannyBuildWorldPoseNoComposite(skeleton->GetGrannySkeleton(), 0, skeleton->GetBoneCount(),
                                    skeleton->GetLocalPose(), nullptr, worldPose);
}

void GrannyModel::Render() { Render(nullptr); }

void GrannyModel::Render(Technique* technique)
{
    if (!IsEnabled())
        return;
    // This must precede the loop, as it skins the vertices and sets the bone matrices drawn below.
    DeformMeshes();
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    graphics.MultMatrix(matrix, MATRIXSTACK_WORLD);
    Matrix4 scaling = Matrix4::IDENTITY;
    scaling.entry[0] = scale.x;
    scaling.entry[5] = scale.y;
    scaling.entry[10] = scale.z;
    // Scale is multiplied in after the model matrix, so it acts along the model's own axes and
    // leaves its position alone.
    graphics.MultMatrix(scaling, MATRIXSTACK_WORLD);
    for (size_t i = 0; i < renderOrder.size() && i < meshes.size(); ++i)
    {
        const MeshBinding& binding = meshes[static_cast<size_t>(renderOrder[i])];
        Mesh* mesh = binding.mesh;
        if (!binding.visible || mesh == nullptr)
            continue;
        // A rigid mesh keeps its vertices at rest, so its bone's matrix goes on the stack for this
        // draw alone.
        if (binding.matrix != nullptr)
        {
            graphics.PushMatrix(MATRIXSTACK_WORLD);
            graphics.MultMatrix(*binding.matrix, MATRIXSTACK_WORLD);
            mesh->Render(technique);
            graphics.PopMatrix(MATRIXSTACK_WORLD);
        }
        else
            mesh->Render(technique);
    }
    graphics.PopMatrix(MATRIXSTACK_WORLD);
}

// An invalid bone or a missing skeleton gives identity, so callers need not test first. Before the
// first sampling the rest matrix stands in for the world pose.
void GrannyModel::GetPosedBoneMatrix(int bone, Matrix4& out) const
{
    if (skeleton == nullptr || bone < 0 || bone >= skeleton->GetBoneCount())
    {
        out = Matrix4::IDENTITY;
        return;
    }
    if (wasAnimated)
        std::memcpy(out.entry, GrannyGetWorldPose4x4(worldPose, bone), sizeof out.entry);
    else
        skeleton->GetBoneMatrix(bone, out);
}

// Overwrites one bone of the world pose, in model space, without moving its children. It lasts
// until the next world pose is built. Clearing isDeformed makes the next Render carry it to the
// meshes.
void GrannyModel::PoseBone(int bone, const Matrix4& pose)
{
    if (skeleton == nullptr || bone < 0 || bone >= GrannyGetWorldPoseBoneCount(worldPose))
        return;
    std::memcpy(GrannyGetWorldPose4x4(worldPose, bone), pose.entry, sizeof pose.entry);
    isDeformed = false;
}

void GrannyModel::CopySkeletonMatricesToWorldPose()
{
    if (skeleton == nullptr)
        return;
    // The count comes from the world pose itself, so the copy cannot run past its end.
    const int bones = GrannyGetWorldPoseBoneCount(worldPose);
    for (int b = 0; b < bones; ++b)
    {
        Matrix4 rest;
        skeleton->GetBoneMatrix(b, rest);
        std::memcpy(GrannyGetWorldPose4x4(worldPose, b), rest.entry, sizeof rest.entry);
    }
}

granny_local_pose* GrannyModel::GetLocalPose() const { return skeleton != nullptr ? skeleton->GetLocalPose() : nullptr; }

AnimationTracker* GrannyModel::AddAnimationTracker(GrannyAnimation* animation)
{
    BeginAllocGroup(ALLOCGROUP_ANIMATION_TRACKERS);
    auto* tracker = new AnimationTracker(this, animation, true);
    animationTrackers.push_back(tracker);
    EndAllocGroup();
    // A delta animation needs a layer above the base. If there is none, a delta layer with both
    // weights 1 is made; an existing first layer is used as it stands. Layer 1 is list position 0.
    if (tracker->IsDeltaAnimation())
    {
        if (animationLayers.empty())
            AddAnimationLayer(1.0f, 1.0f)->SetDelta(true);
        if (!tracker->IsDeltaPrepared())
        {
            tracker->SetLayer(1);
            tracker->PrepareDelta(0.0f);
        }
    }
    if (animation != nullptr && !animation->IsCreatedAtRuntime())
        tracker->EnsureGrannyControl();
    return tracker;
}

AnimationTracker* GrannyModel::GetAnimationTracker(unsigned index) const
{
    return index < animationTrackers.size() ? animationTrackers[index] : nullptr;
}

// Names match without regard to case and the first match wins. A null name finds nothing, and on a
// miss `index` is left untouched.
bool GrannyModel::HasAnimationTracker(const char* name, unsigned* index) const
{
    for (unsigned i = 0; name != nullptr && i < animationTrackers.size(); ++i)
    {
        const char* own = animationTrackers[i]->GetName();
        if (own != nullptr && strcasecmp(own, name) == 0)
        {
            if (index != nullptr)
                *index = i;
            return true;
        }
    }
    return false;
}

AnimationTracker* GrannyModel::GetAnimationTracker(const char* name, bool) const
{
    unsigned index = 0;
    return HasAnimationTracker(name, &index) ? animationTrackers[index] : nullptr;
}

AnimationTracker* GrannyModel::GetAnimationTracker(GrannyAnimation* animation) const
{
    for (AnimationTracker* tracker : animationTrackers)
        if (tracker->GetAnimation() == animation)
            return tracker;
    return nullptr;
}

// Each layer gets a fresh instance of the same kit model, so its animations can be sampled apart
// from the base. Without a template, the kit model is taken from the main instance.
AnimationLayer* GrannyModel::AddAnimationLayer(float weightNone, float weightAll)
{
    granny_model_instance* instance =
        GrannyInstantiateModel(modelTemplate != nullptr ? modelTemplate->GetGrannyModel()
                                                        : GrannyGetSourceModel(mainModelInstance));
    auto* layer = new AnimationLayer(this, instance);
    layer->SetLayeringWeights(weightNone, weightAll);
    animationLayers.push_back(layer);
    return layer;
}

AnimationLayer* GrannyModel::GetAnimationLayer(unsigned index) const
{
    return index < animationLayers.size() ? animationLayers[index] : nullptr;
}

bool GrannyModel::AreAnimationsActive() const
{
    for (const AnimationTracker* tracker : animationTrackers)
        if (tracker->IsActive() && tracker->GetWeight() > 0.0f)
            return true;
    return false;
}

// A higher layer keeps the lower ones active: a running tracker on layer 2 gives true for layers 1
// and 2, but false for 3. Trackers of weight 0 do not count.
bool GrannyModel::AreAnimationsActive(int layer) const
{
    for (const AnimationTracker* tracker : animationTrackers)
        if (static_cast<int>(tracker->GetLayer()) >= layer && tracker->IsActive() && tracker->GetWeight() > 0.0f)
            return true;
    return false;
}

void GrannyModel::EnableVda(bool enable)
{
    isVdaEnabled = enable;
    // Update writes these only while enabled, so they are reset here, or readers would keep seeing
    // the last step's motion.
    if (!enable)
    {
        vdaMotion = Vector3::ZERO;
        vdaRotation = Matrix3::IDENTITY;
    }
}

// The buffer is obtained from the Granny singleton and not held by the model, so use the result at
// once, before another model fills it.
const float* GrannyModel::UpdateCompositeBuffer()
{
    float* buffer = Granny::Instance().GetCompositeBuffer();
    if (buffer != nullptr && skeleton != nullptr)
        GrannyBuildCompositeBuffer(skeleton->GetGrannySkeleton(), 0, skeleton->GetBoneCount(), worldPose, buffer);
    return buffer;
}

// Does nothing until the pose changes, so several renders in one step skin once. The flag stays
// clear when there is no buffer or skeleton, and the next call tries again.
void GrannyModel::DeformMeshes()
{
    if (isDeformed)
        return;
    const float* buffer = UpdateCompositeBuffer();
    if (buffer == nullptr || skeleton == nullptr)
        return;
    const int bones = skeleton->GetBoneCount();
    for (MeshBinding& binding : meshes)
    {
        if (!binding.visible)
            continue;
        if (!binding.rigidBinding)
        {
            // Skinned vertices come out in model space already; a matrix left from a rigid phase
            // would move them twice.
            delete binding.matrix;
            binding.matrix = nullptr;
            if (auto* mesh = dynamic_cast<GrannyMesh*>(binding.mesh))
                mesh->DeformVertices(buffer);
        }
        else if (binding.boneIndex >= 0 && binding.boneIndex < bones)
        {
            if (binding.matrix == nullptr)
                binding.matrix = new Matrix4();
            // Each bone takes 16 floats, so bone 5 starts at float 80. The values are copied
            // because the buffer is reused.
            std::memcpy(binding.matrix->entry, buffer + 16 * binding.boneIndex, sizeof binding.matrix->entry);
        }
    }
    isDeformed = true;
}

// The first visible mesh sets the sphere and the others grow it; starting from the old sphere
// would keep space no longer used. With no visible mesh it is reset.
void GrannyModel::ComputeBoundingSphere()
{
    bool first = true;
    for (size_t i = 0; i < renderOrder.size() && i < meshes.size(); ++i)
    {
        const MeshBinding& binding = meshes[static_cast<size_t>(renderOrder[i])];
        Mesh* mesh = binding.mesh;
        if (!binding.visible || mesh == nullptr)
            continue;
        if (auto* grannyMesh = dynamic_cast<GrannyMesh*>(mesh))
            grannyMesh->ComputeBoundingVolumes(this);
        else
            mesh->ComputeBoundingVolumes();
        Sphere sphere = mesh->GetBoundingSphere();
        if (binding.matrix != nullptr)
            sphere.position = *binding.matrix * sphere.position;
        if (first)
            boundingSphere = sphere;
        else
            boundingSphere.Grow(sphere);
        first = false;
    }
    if (first)
        boundingSphere.Reset();
}

// Appends to the lists and does not replace them. The model's own scene is asked first, and the
// file's scene only when that finds nothing.
void GrannyModel::SetMeshTemplates(GrannyFile* file, bool createMeshes)
{
    std::vector<GrannyMeshTemplate*> found;
    if (modelTemplate != nullptr && modelTemplate->GetScene() != nullptr)
        modelTemplate->GetScene()->GetMeshTemplates(file, found);
    if (found.empty() && file != nullptr && file->GetScene() != nullptr)
        file->GetScene()->GetMeshTemplates(file, found);
    for (GrannyMeshTemplate* meshTemplate : found)
    {
        meshTemplates.push_back(meshTemplate);
        // An empty binding goes in with each template, so that index i means the same mesh in both
        // lists.
        meshes.push_back(MeshBinding{});
    }
    if (createMeshes)
        BindMeshSetToGrannyModel(TYPE_UNKNOWN);
}

// Takes ownership of the mesh and deletes the one in the slot, so the new mesh must be a different
// object. The template list is unchanged: GetMeshTemplate still gives the original for this index.
// A null mesh becomes a rigid binding without a bone, whatever `rigid` says.
void GrannyModel::ChangeMeshAt(int index, GrannyMesh* mesh, bool rigid)
{
    if (index < 0 || static_cast<size_t>(index) >= meshes.size())
        return;
    MeshBinding& binding = meshes[static_cast<size_t>(index)];
    delete binding.mesh;
    binding.mesh = mesh;
    binding.rigidBinding = rigid;
    BindGrannyMeshToSkeleton(binding);
}

int GrannyModel::FindGrannyMesh(const char* name) const
{
    for (size_t i = 0; i < meshes.size(); ++i)
        if (auto* mesh = dynamic_cast<GrannyMesh*>(meshes[i].mesh))
            if (mesh->GetMeshTemplate() != nullptr && mesh->GetMeshTemplate()->HasName(name))
                return static_cast<int>(i);
    return -1;
}

GrannyMesh* GrannyModel::GetGrannyMesh(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < meshes.size()
               ? dynamic_cast<GrannyMesh*>(meshes[static_cast<size_t>(index)].mesh)
               : nullptr;
}

GrannyMeshTemplate* GrannyModel::GetMeshTemplate(unsigned index) const
{
    return index < meshTemplates.size() ? meshTemplates[index] : nullptr;
}

// Clears the three lists together, as they index each other. With `releaseStorage` their memory is
// given back too; without it the capacity stays.
void GrannyModel::ClearMeshes(bool releaseStorage)
{
    for (MeshBinding& binding : meshes)
    {
        delete binding.mesh;
        delete binding.matrix;
    }
    meshes.clear();
    meshTemplates.clear();
    renderOrder.clear();
    if (releaseStorage)
    {
        FreeVector(meshes);
        FreeVector(renderOrder);
        FreeVector(meshTemplates);
    }
}

// Clearing the pointer keeps the destructor from reporting back to a template that is gone.
void GrannyModel::OnTemplateDestroyed()
{
    modelTemplate = nullptr;
    ClearMeshes(false);
}

void GrannyModel::UpdateRenderOrder()
{
    // Opaque meshes in binding order, then those that use alpha, the last first.
    renderOrder.resize(meshes.size());
    // The two ends meet exactly, since each mesh takes one slot. With four meshes of which 1 and 2
    // use alpha, the order becomes 0, 3, 2, 1. Empty bindings are placed in front and skipped when
    // drawing.
    size_t front = 0;
    size_t back = meshes.size();
    for (size_t i = 0; i < meshes.size(); ++i)
    {
        Mesh* mesh = meshes[i].mesh;
        if (mesh != nullptr)
            mesh->UpdateRenderOrder();
        if (mesh != nullptr && mesh->GetUseAlpha())
            renderOrder[--back] = static_cast<int>(i);
        else
            renderOrder[front++] = static_cast<int>(i);
    }
}

void GrannyModel::FreeVertexUnit()
{
    for (MeshBinding& binding : meshes)
        if (binding.mesh != nullptr)
            binding.mesh->FreeVertexUnit();
}

void GrannyModel::CheckVertexUnit()
{
    for (MeshBinding& binding : meshes)
    {
        if (binding.mesh != nullptr)
            binding.mesh->CheckVertexUnit(true);
        if (binding.rigidBinding && binding.matrix == nullptr)
            binding.matrix = new Matrix4();
    }
}

// An animation that already has a tracker is ignored, so telling the model twice does not play it
// twice.
void GrannyModel::OnTemplateAnimationAdded(GrannyAnimation* animation)
{
    if (GetAnimationTracker(animation) == nullptr)
        AddAnimationTracker(animation);
}

void GrannyModel::OnAnimationDestroyed(GrannyAnimation* animation)
{
    // Walks backwards because erasing shifts the later entries down; no tracker is passed over,
    // even when two neighbours use the same animation.
    for (size_t i = animationTrackers.size(); i-- > 0;)
    {
        if (animationTrackers[i]->GetAnimation() != animation)
            continue;
        delete animationTrackers[i];
        animationTrackers.erase(animationTrackers.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
