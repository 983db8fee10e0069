#pragma once
// Ice: the sky dome reflected and a level ice texture looked up as if
// refracted, both shifted per pixel by a bump texture, with an embossed
// bump that moves with the camera's right axis. Three indirect stages and
// five texture-environment stages are programmed directly
// (wii/IceShaderWii.cpp) and given back after each batch.

#include "Library/Graphics/Technique.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"

class IceShader : public Technique
{
public:
    enum Parameter
    {
        REFLECTION_AMOUNT = 0,
        BUMPINESS = 1,
        REFRACTION_AMOUNT = 2,
    };

    IceShader();

    bool Begin(RenderStatesBuffer* buffer) override;
    void PreRender(RenderStatesBuffer* buffer) override;
    void PostRender() override;

    // From the graphics manager's view and projection.
    static void CalculateProjectorMatrix();
    static void CalculateViewShift();

    // Clip space to 0..1 screen coordinates (built by the first instance).
    static Matrix4 texMatrix;
    static Matrix4 projectorMatrix;
    static Vector3 viewShift;
    static Matrix4 offsetMatrix;
    // The shift per unit of the camera's right axis.
    static constexpr float VIEW_SHIFT = 0.378f;

private:
    // Console side.
    void SetupStages(float bumpiness, float refraction, uint8_t reflection);
};
