#pragma once
// Start positions and velocities of particles: a point, a box, a sphere
// surface, a circle or ring, the vertices of a model, or points along splines.

#include "Library/Base/Object.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Math/Vector3.h"

#include <vector>

class ElementSpline;
class GameElement;
class GrannyModel;
class SplineEmitter;

class VectorEmitter : public Object
{
public:
    enum Type : int
    {
        VECTOR_EMITTER_CUSTOM = -1,
        VECTOR_EMITTER_POINT = 0,
        VECTOR_EMITTER_BOX = 1,
        VECTOR_EMITTER_SPHERE = 2,
        VECTOR_EMITTER_CIRCLE = 3,
        VECTOR_EMITTER_MESH = 4,
        VECTOR_EMITTER_SPLINE = 5,
    };

    virtual Vector3 Create() = 0;
    virtual bool CanEmit() { return true; }
    virtual void SetPosition(const Vector3&) {}
    virtual Vector3 GetPosition() const { return Vector3::ZERO; }
    // Copies identifier and settings of a source of the same class (another
    // class is left alone).
    virtual void Refresh(VectorEmitter* source) { identifier = source->identifier; }
    // The settings (not identifier) into a target of the same class.
    virtual void CopySettings(VectorEmitter*) {}

    // This emitter as a spline emitter, or null: what a dynamic_cast gives,
    // without its search of the class tree (particle systems ask every frame).
    virtual SplineEmitter* AsSpline() { return nullptr; }

    // By class; VECTOR_EMITTER_CUSTOM for any other class.
    static Type GetType(VectorEmitter* emitter);

    // Lets a holder find a cloned emitter again (the object it emits at).
    void* identifier = nullptr;
};

class PointEmitter : public VectorEmitter
{
public:
    explicit PointEmitter(const Vector3& position_) : position(position_) {}
    const char* GetClassName() const override { return "PointEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;
    Vector3 Create() override { return position; }
    void SetPosition(const Vector3& p) override { position = p; }
    Vector3 GetPosition() const override { return position; }
    void Refresh(VectorEmitter* source) override;
    void CopySettings(VectorEmitter* target) override;

    Vector3 position;
};

class BoxEmitter : public VectorEmitter
{
public:
    BoxEmitter(const Vector3& position_, const Vector3& size_) : position(position_), size(size_) {}
    const char* GetClassName() const override { return "BoxEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;
    Vector3 Create() override;
    void SetPosition(const Vector3& p) override { position = p; }
    Vector3 GetPosition() const override { return position; }
    void Refresh(VectorEmitter* source) override;
    void CopySettings(VectorEmitter* target) override;

    Vector3 position;
    // Half extents.
    Vector3 size;
};

class SphereEmitter : public VectorEmitter
{
public:
    SphereEmitter(const Vector3& position_, float radius_) : position(position_), radius(radius_) {}
    const char* GetClassName() const override { return "SphereEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // On the surface; the polar angle is uniform, so points crowd at the poles.
    Vector3 Create() override;
    void SetPosition(const Vector3& p) override { position = p; }
    Vector3 GetPosition() const override { return position; }
    void Refresh(VectorEmitter* source) override;
    void CopySettings(VectorEmitter* target) override;

    Vector3 position;
    float radius;
};

class CircleEmitter : public VectorEmitter
{
public:
    CircleEmitter(const Vector3& position_, float radius_) : position(position_), radius(radius_) {}
    const char* GetClassName() const override { return "CircleEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;
    Vector3 Create() override;
    void SetPosition(const Vector3& p) override { position = p; }
    Vector3 GetPosition() const override { return position; }
    void Refresh(VectorEmitter* source) override;
    void CopySettings(VectorEmitter* target) override;
    void SetRadius(float r) { radius = r; }

    Vector3 position;
    float radius;
    // The plane's normal axis: 0 x, 1 y, 2 z.
    int plane = 1;
    // Filled points crowd towards the centre.
    bool filled = false;
    float ringWidth = 0.0f;
    // Spread along the plane's normal.
    float height = 0.0f;
};

class MeshEmitter : public VectorEmitter
{
public:
    explicit MeshEmitter(GrannyModel* model_) : model(model_) {}
    const char* GetClassName() const override { return "MeshEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // A vertex of a random mesh in the world; the origin without a model or
    // meshes, the model's position for a mesh without vertices.
    Vector3 Create() override;
    void Refresh(VectorEmitter* source) override;

    GrannyModel* model; // not owned
};

class SplineEmitter : public VectorEmitter
{
public:
    explicit SplineEmitter(const Vector3& position_);
    const char* GetClassName() const override { return "SplineEmitter"; }
    void Serialize(Serializer* serializer, const char* name) override;
    Vector3 Create() override;
    bool CanEmit() override { return totalSplineLength > 0.0f; }
    SplineEmitter* AsSpline() override { return this; }
    void SetPosition(const Vector3& p) override { position = p; }
    Vector3 GetPosition() const override { return position; }
    void Refresh(VectorEmitter* source) override;
    void CopySettings(VectorEmitter* target) override;

    void AddSpline(ElementSpline* spline);
    void RemoveSpline(ElementSpline* spline);

    // The spline a level element holds; the game installs it (none: element
    // pointers give no splines).
    static inline ElementSpline* (*splineOfElement)(GameElement* element) = nullptr;

    std::vector<GameElementPointer> splineElements;
    Vector3 position;
    Vector3 offset = Vector3::ZERO;
    // -1: not yet computed.
    float totalSplineLength = -1.0f;
    std::vector<ElementSpline*> splines; // not owned

private:
    // The splines the element pointers resolve to, in order.
    std::vector<ElementSpline*> ElementSplines() const;
};
