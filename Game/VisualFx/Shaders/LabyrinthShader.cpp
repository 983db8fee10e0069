/*
 * Draws unlit textured objects whose opacity is one energy value shared by all instances. Begin
 * refreshes the energy, puts it in the constant's alpha and chooses blending and depth writing by
 * it. PreRender replaces the constant for an object with a blend weight below 1, and relies on the
 * energy Begin has computed.
 */
#include "Game/VisualFx/Shaders/LabyrinthShader.h"

#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Util/TimeInfo.h"

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, LabyrinthShader> registerLabyrinthShader("LabyrinthShader");

constexpr float LABYRINTH_OPAQUE = 1.0f - 1.1920929e-7f;
// Below this opacity the objects stop writing depth.
constexpr float LABYRINTH_DEPTH_ALPHA = 0.1f;

} // namespace

float LabyrinthShader::energy = 0.0f;
float LabyrinthShader::maxEnergy = 0.0f;
float LabyrinthShader::raiseTime = 0.0f;

LabyrinthShader::LabyrinthShader()
{
    parameters.AddParameter("Color", Color::WHITE, COLOR);
    parameters.AddParameter("FadeOutTime", 7.0f, FADE_OUT_TIME);
}

void LabyrinthShader::UpdateEnergy()
{
    const float sensing = TS::ClampFinite(VisualFxSensing::Instance().GetFadeAmount(), 0.0f, 1.0f);
    const float now = TimeInfo::Instance().gameTime;
    const float fadeOut = parameters.GetFloat(FADE_OUT_TIME);
    // Equality counts as a rise, so raiseTime moves on while the view holds steady and the fall
    // starts when it drops.
    if (sensing >= energy)
    {
        energy = maxEnergy = sensing;
        raiseTime = now;
    }
    else if (fadeOut > 0.0f)
        energy = maxEnergy - (now - raiseTime) / fadeOut;
    else
        energy = sensing; // no fade-out time: the energy follows the view at once
    energy = TS::ClampFinite(energy, sensing, 1.0f);
}

bool LabyrinthShader::Begin(RenderStatesBuffer* buffer)
{
    buffer->Set(R::LIGHTING, 0);
    TS::ColorOp(buffer, 0, R::COMBINEROP_MODULATE_2X, R::COMBINERARG_CONSTANT, R::COMBINERARG_TEXTURE);
    TS::AlphaOp(buffer, 0, R::COMBINEROP_MODULATE, R::COMBINERARG_CONSTANT, R::COMBINERARG_TEXTURE);
    TS::DisableStage(buffer, 1);
    TS::LinearFilters(buffer, 0);
    UpdateEnergy();
    Color constant = parameters.GetColor(COLOR);
    constant.alpha = energy;
    buffer->Set(R::COMBINER_CONSTANT, constant, 0);
    buffer->Set(R::ALPHA_TEST, 0);
    if (energy < LABYRINTH_OPAQUE)
        TS::Blend(buffer, R::BLEND_SOURCEALPHA, R::BLEND_INVSOURCEALPHA);
    else
        buffer->Set(R::ALPHA_BLENDING, 0);
    // A nearly invisible object must not hide what is drawn behind it later.
    if (energy < LABYRINTH_DEPTH_ALPHA)
        buffer->Set(R::ZWRITE, 0);
    return true;
}

void LabyrinthShader::PreRender(RenderStatesBuffer* buffer)
{
    if (!(blendWeight < LABYRINTH_OPAQUE))
        return;
    Color constant = parameters.GetColor(COLOR);
    constant.alpha = blendWeight * energy;
    buffer->Set(R::COMBINER_CONSTANT, constant, 0);
    // Begin turns blending off at full energy, so a weight below 1 has to turn it on again.
    buffer->Set(R::ALPHA_BLENDING, 1);
}
