#pragma once
// Render settings attached by name to a streamed mesh, material or model.
// Least form until the rendering core is built: the optional transform that
// shared geometry gives its attributes.

#include "Library/Base/Object.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"

struct TransformData
{
    Vector3 scale = Vector3::ZERO;
    Matrix4 matrix = Matrix4::IDENTITY;
};

class BaseAttributes : public Object
{
public:
    enum VisibilityFlag
    {
        VF_VISIBLE_ALWAYS = 0,
        VF_VISIBLE_NEVER = 1,
        VF_VISIBLE_LOD = 2,
    };

    BaseAttributes() = default;
    ~BaseAttributes() override { delete transform; }
    BaseAttributes(const BaseAttributes&) = delete;
    BaseAttributes& operator=(const BaseAttributes&) = delete;

    const char* GetClassName() const override { return "BaseAttributes"; }
    virtual void SetScale(const Vector3& s) { scale = s; }
    // Drops the class-wide state of the level's attributes.
    static void OnLevelExit() { CallTrace::Record("BaseAttributes::OnLevelExit"); }

    // Owned; null until shared geometry gives the attribute a transform.
    TransformData* transform = nullptr;
    Vector3 scale = Vector3::ONE;
};
