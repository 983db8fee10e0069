/*
 * Draws a translucent material by mixing its colour with a copy of the frame inside the texture
 * stages. Begin takes the copy; PreRender then combines the material's parameters with the public
 * factors, which code outside can change between draws without touching the material.
 */
#include "Game/VisualFx/Shaders/BlendShader.h"

#include "Library/Main/FactoryRegister.h"

namespace
{

using R = RenderStates;

FactoryRegister<Technique, BlendShader> registerBlendShader("BlendShader");

} // namespace

BlendShader::BlendShader()
{
    parameters.AddParameter("Color", Color(255, 255, 255, 128), COLOR);
    parameters.AddParameter("DistortFactor", 1.0f, DISTORT_FACTOR);
    parameters.AddParameter("MaxOpacity", 1.0f, MAX_OPACITY);
    parameters.AddParameter("ZTest", true, Z_TEST);
    parameters.AddParameter("ZWrite", true, Z_WRITE);
    parameters.AddParameter("Desaturation", 0.0f, DESATURATION);
    parameters.AddParameter("Alpha Test", true, ALPHA_TEST);
}

bool BlendShader::Begin(RenderStatesBuffer*)
{
    CopyScreen();
    return true;
}

void BlendShader::PreRender(RenderStatesBuffer* buffer)
{
    // Device blending stays off because the copy already brings in the background; blending as
    // well would add it a second time.
    buffer->Set(R::ALPHA_BLENDING, 0);
    if (parameters.GetBool(ALPHA_TEST))
    {
        buffer->Set(R::ALPHA_TEST, 1);
        buffer->Set(R::ALPHA_COMPARE, static_cast<int>(R::COMPARE_GREATEREQUAL));
    }
    else
        buffer->Set(R::ALPHA_TEST, 0);
    buffer->Set(R::ZTEST, parameters.GetBool(Z_TEST) ? 1 : 0);
    buffer->Set(R::ZWRITE, parameters.GetBool(Z_WRITE) ? 1 : 0);
    // The material colour travels as the combiner constant, which both stage 0 arguments below
    // read in place of a vertex colour.
    SetConstant(buffer, parameters.GetColor(COLOR), parameters.GetFloat(DESATURATION), colorFactor, alphaFactor,
                parameters.GetFloat(MAX_OPACITY));
    StageSetup setup;
    setup.stage0ColorOp = combinerOp;
    setup.stage0Argument = R::COMBINERARG_CONSTANT;
    setup.stage0AlphaArgument = R::COMBINERARG_CONSTANT;
    setup.stage1ColorOp = combinerOp;
    // The material's factor and the member multiply: 0.5 and 2 give 1. At the member's default of
    // 1 the material alone decides.
    setup.distortion = parameters.GetFloat(DISTORT_FACTOR) * distortFactor;
    setup.distortionTexture = distortionTexture;
    SetupStages(buffer, setup);
}
