#pragma once
// The sky of every level: up to three dome layers (outer, middle, inner)
// taken by name from one kit file, drawn first in every frame around the
// camera with a projection of their own, without depth test or writes, so
// that everything drawn later covers them. Each layer turns about the
// vertical axis at its own speed; the middle and inner layers blend over the
// outer one. The world owns the one dome of the run; the level's settings
// configure it (section "SkyDome"). It is not a game element: neither the
// element container nor the element factory knows it.

#include "Library/Math/Vector3.h"
#include "Library/Render/RenderObject.h"
#include "Library/Util/String.h"

class Mesh;
class Serializer;

class SkyDome : public RenderObject
{
public:
    // The layers in drawing order.
    enum Layer
    {
        LAYER_OUTER = 0,
        LAYER_MIDDLE = 1,
        LAYER_INNER = 2,
        LAYER_COUNT = 3,
    };

    SkyDome() = default;
    ~SkyDome() override;
    SkyDome(const SkyDome&) = delete;
    SkyDome& operator=(const SkyDome&) = delete;

    const char* GetClassName() const override { return "SkyDome"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // rotation += rotationSpeed * dt, one component per layer.
    void Update(float deltaTime) override;
    void Render() override;

    // Builds the layers named in the file (nothing without a file name).
    void Create();
    void Destroy();
    // Destroy, then the names go.
    void OnLevelExit();

    Mesh* GetLayerMesh(Layer layer) const { return LayerMesh(layer); }
    // The layer's yaw in radians: its starting component plus the turn so far.
    float GetLayerYaw(Layer layer) const;

    String filename;
    String middleMeshName;
    String innerMeshName;
    String outerMeshName;
    Mesh* outerSkydome = nullptr;
    Mesh* middleSkydome = nullptr;
    Mesh* innerSkydome = nullptr;
    bool fogOuterSkydome = true;
    bool fogMiddleSkydome = true;
    bool fogInnerSkydome = true;
    Vector3 translation = Vector3::ZERO;
    Vector3 beginningRotation = Vector3::ZERO;
    Vector3 rotationSpeed = Vector3::ZERO;
    Vector3 rotation = Vector3::ZERO;
    Vector3 scaling = Vector3(1.0f, 1.0f, 1.0f);
    float nearClip = 2.0f;
    float farClip = 15000.0f;

private:
    Mesh* LayerMesh(Layer layer) const;
    void RenderLayer(Layer layer);

    bool sensingSky = false; // the frame's layers are drawn in the sensing view
};
