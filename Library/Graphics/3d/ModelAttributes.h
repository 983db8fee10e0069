#pragma once
// The render attributes of a model: its level-of-detail distances (the data's
// and those in force, which close the gaps of unloaded levels), when it is
// drawn, its depth-bias factor and its box.

#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Math/AABB.h"

#include <vector>

class MeshAttributes;

class ModelAttributes : public BaseAttributes
{
public:
    ModelAttributes();
    // Unregisters from its manager.
    ~ModelAttributes() override;

    const char* GetClassName() const override { return "ModelAttributes"; }
    void Serialize(Serializer* serializer, const char* name) override;
    float GetDistanceToPointSqr(const Vector3& point) const override;

    void SetBB(const AABB& box);
    // The union of the mesh attributes' boxes (and of the LOD group's).
    void UpdateChildren();
    bool IsLoaded() const { return areChildsReady != 0; }
    // A change recomputes the group's distances.
    void SetChildrenReady(bool ready);
    bool IsCameraInLodRange(const Vector3& cameraPosition) const;
    // Flag 0: visible, outputs untouched. Otherwise in range: visible, with
    // the cross-fade share, the side (0 finer, 1 coarser) and the finer
    // model of the pair as partner (null without a loaded partner).
    bool IsModelVisible(const Vector3& cameraPosition, float& weight, unsigned& side,
                        ModelAttributes*& partner) const;
    static void CalcBlendWeight(const Vector3& cameraPosition, const ModelAttributes* m1,
                                const ModelAttributes* m2, float& weight, unsigned& side,
                                ModelAttributes*& partner);
    void UpdateLodDistances();
    // A negative maximum means none.
    void GetVisibilityData(VisibilityFlag& flag, float& minDist, float& maxDist) const;
    // A number of its own, for the render queue's cross-fade pairs.
    unsigned GetBlendId() const { return blendId; }

    float originalLodMinDist = 0.0f;
    float originalLodMaxDist = -1.0f;
    float lodMinDist = 0.0f;
    float lodMaxDist = -1.0f;
    int16_t visibilityFlag = VF_VISIBLE_ALWAYS;
    int16_t areChildsReady = 0;
    AABB boundingBox;
    Vector3 boundingBoxCenter = Vector3::ZERO;
    // The registry's set of this model's mesh attributes (may be null).
    std::vector<MeshAttributes*>* meshAttributes = nullptr;
    float depthBiasFactor = 1.0f;

private:
    unsigned blendId;
};
