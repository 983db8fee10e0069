/*
 * Draws a translucent object by mixing it with a copy of the frame instead of blending. Begin
 * latches the static factors into members and takes the copy, PreRender turns them and the
 * material's parameters into a constant and a stage setup for the base class, and End puts
 * defaults back into the latched factors. A change to the static factors therefore has no effect
 * on drawing until the next Begin.
 */
#include "Game/VisualFx/Shaders/GhostShader.h"

#include "Game/VisualFx/VisualFxParameters.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Main/FactoryRegister.h"

#include <algorithm>

namespace
{

using R = RenderStates;

FactoryRegister<Technique, GhostShader> registerGhostShader("GhostShader");

constexpr float GHOST_BASE_COLOR_FACTOR = 0.25f;

} // namespace

float GhostShader::ghostColorFactor = 1.0f;
float GhostShader::ghostAlphaFactor = 1.0f;
float GhostShader::ghostDistortFactor = 1.0f;

GhostShader::GhostShader()
{
    parameters.AddParameter("Color", Color(255, 255, 255, 128), COLOR);
    parameters.AddParameter("DistortFactor", 1.0f, DISTORT_FACTOR);
    parameters.AddParameter("MaxOpacity", 1.0f, MAX_OPACITY);
}

void GhostShader::SetGlobalFactors(float color, float alpha, float distort)
{
    ghostColorFactor = color;
    ghostAlphaFactor = alpha;
    ghostDistortFactor = distort;
}

void GhostShader::GetGlobalFactors(float& color, float& alpha, float& distort)
{
    color = ghostColorFactor;
    alpha = ghostAlphaFactor;
    distort = ghostDistortFactor;
}

void GhostShader::ComputeFactors(float fade, float& alpha, float& second)
{
    const float sensing = VisualFxSensing::Instance().GetFadeAmount();
    alpha = std::min(1.0f, 0.4f * sensing * (1.0f - fade) + 0.9f * fade);
    second = 0.6f * alpha;
}

bool GhostShader::Begin(RenderStatesBuffer* buffer)
{
    const VisualFxParameters::GlobalParameters* global = VisualFxParameters::Instance().globalParameters;
    distortionTexture = global != nullptr ? global->ghostDistortionTexture : nullptr;
    colorFactor = GHOST_BASE_COLOR_FACTOR * ghostColorFactor;
    alphaFactor = ghostAlphaFactor;
    distortFactor = ghostDistortFactor;
    buffer->Set(R::LIGHTING, 1);
    CopyScreen();
    return true;
}

void GhostShader::End()
{
    // A material drawn next without a Begin of its own inherits nothing.
    colorFactor = GHOST_BASE_COLOR_FACTOR;
    alphaFactor = 1.0f;
    distortFactor = 1.0f;
}

void GhostShader::PreRender(RenderStatesBuffer* buffer)
{
    // Blending stays off because the mix with the screen copy supplies the translucency; with
    // both, the background would show through twice.
    buffer->Set(R::ALPHA_BLENDING, 0);
    buffer->Set(R::ALPHA_TEST, 1);
    buffer->Set(R::ALPHA_COMPARE, static_cast<int>(R::COMPARE_GREATEREQUAL));
    const VisualFxParameters::LocalParameters* level = VisualFxParameters::Instance().localParameters;
    // Without level parameters the colour keeps its saturation. SetConstant also sets the
    // reference for the alpha test above.
    SetConstant(buffer, parameters.GetColor(COLOR), level != nullptr ? level->ghostDesaturation : 0.0f, colorFactor,
                alphaFactor, parameters.GetFloat(MAX_OPACITY));
    StageSetup setup;
    setup.stage0ColorOp = combinerOp;
    setup.stage0Argument = R::COMBINERARG_COLOR;
    setup.stage0AlphaArgument = R::COMBINERARG_CONSTANT;
    setup.stage1ColorOp = R::COMBINEROP_MODULATE;
    setup.distortion = parameters.GetFloat(DISTORT_FACTOR) * distortFactor;
    setup.distortionTexture = distortionTexture;
    setup.scaleS = 0.01f;
    setup.scaleT = 0.02f;
    SetupStages(buffer, setup);
}
