/*
 * Draws particles mixed with a copy of the frame. Begin takes the copy and PreRender describes the
 * texture stages that use it, so Begin has to come first. The stage work itself is left to
 * SetupStages of the base class.
 */
#include "Game/VisualFx/Shaders/AuraShader.h"

#include "Library/Main/FactoryRegister.h"

namespace
{

using R = RenderStates;

FactoryRegister<Technique, AuraShader> registerAuraShader("AuraShader");

} // namespace

AuraShader::AuraShader()
{
    parameters.AddParameter("DistortFactor", 1.0f, DISTORT_FACTOR);
    parameters.AddParameter("Opacity", 1.0f, OPACITY);
}

bool AuraShader::Begin(RenderStatesBuffer*)
{
    CopyScreen();
    return true;
}

void AuraShader::PreRender(RenderStatesBuffer* buffer)
{
    buffer->Set(R::ALPHA_BLENDING, 1);
    buffer->Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
    buffer->Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
    buffer->Set(R::ALPHA_TEST, 0);
    StageSetup setup;
    setup.stage0ColorOp = R::COMBINEROP_MODULATE;
    // Colour and alpha both come from the vertex colour, so each particle brings its own tint and
    // fade.
    setup.stage0Argument = R::COMBINERARG_COLOR;
    setup.stage0AlphaArgument = R::COMBINERARG_COLOR;
    setup.stage1ColorOp = R::COMBINEROP_MODULATE;
    setup.distortion = parameters.GetFloat(DISTORT_FACTOR);
    setup.distortionTexture = distortionTexture;
    setup.mixByRegister = true;
    // The opacity goes to the stages as a register byte, which mixByRegister selects as the mixing
    // share.
    setup.registerAlpha = ScreenCopyRegisterByte(parameters.GetFloat(OPACITY));
    SetupStages(buffer, setup);
}
