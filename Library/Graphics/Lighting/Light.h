#pragma once
// A directional, point or spot light with colours, range, cone and
// attenuation. The graphics manager puts lights into the device's eight
// slots; the render-state setter sends them to the pipe.

#include "Library/Base/Object.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

class Light : public Object
{
public:
    enum LightType
    {
        LIGHTTYPE_DIRECTIONAL = 0,
        LIGHTTYPE_POINT = 1,
        LIGHTTYPE_SPOT = 2,
        LIGHTTYPE_COUNT = 3,
        LIGHTTYPE_NONE = 4,
    };

    Light();
    ~Light() override = default;

    // Section "Light"; a key missing when reading leaves the member as it is.
    void Serialize(Serializer* serializer, const char* name) override;
    const char* GetClassName() const override { return "Light"; }
    virtual void Render() {}
    virtual void Update(float) {}

    void Enable(bool on) { enabled = on; }
    void SetType(LightType lightType) { type = lightType; }
    void SetDiffuse(const Color& color) { diffuse = color; }
    void SetAmbient(const Color& color) { ambient = color; }

    bool enabled = false;
    LightType type = LIGHTTYPE_DIRECTIONAL;
    Vector3 position;
    Vector3 direction;
    Vector3 attenuation; // constant, linear and quadratic factors
    float maxRange = 100.0f;
    float outerAngle;
    float innerAngle = 0.0f;
    float fallOff = 1.0f;
    Color ambient;
    Color diffuse;
    Color specular;
};
