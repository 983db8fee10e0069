#pragma once
// A named object with a place in the world: the base of game elements and of
// everything else that is drawn. Derived classes supply Render and Update.

#include "Library/Base/Object.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

class Matrix4;

class RenderObject : public Object
{
public:
    RenderObject() = default;
    ~RenderObject() override = default;

    virtual void SetPosition(const Vector3& position);
    virtual Vector3 GetPosition() const;
    virtual void SetRotation(const Quaternion& rotation);
    virtual Quaternion GetRotation() const;
    // Render objects are unscaled: (1, 1, 1).
    virtual Vector3 GetScale() const;
    // Ignored.
    virtual void SetScale(const Vector3& scale);
    virtual Matrix4 GetMatrix() const;

    virtual void Render() = 0;
    virtual void Update(float deltaTime) = 0;

    Vector3 roPosition = Vector3::ZERO;
    Quaternion roRotation = Quaternion::IDENTITY;
};
