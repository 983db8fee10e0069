/*
 * Adds two moving texture layers to the frame. Begin puts a matrix for the game time and each
 * direction into texture matrices 0 and 1, multiplies the layers' colours and sums their alphas;
 * End resets both matrices. The two calls must stay paired, since the matrices are held by the
 * graphics manager and would otherwise carry over to the next material.
 */
#include "Game/VisualFx/Shaders/ShieldShader.h"

#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/TimeInfo.h"

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, ShieldShader> registerShieldShader("ShieldShader");

} // namespace

ShieldShader::ShieldShader()
{
    parameters.AddParameter("Dir0", Vector2(1.0f, 0.0f), DIR0);
    parameters.AddParameter("Dir1", Vector2(0.0f, 1.0f), DIR1);
    parameters.AddParameter("Fog", true, FOG);
    parameters.AddParameter("Color", Color::WHITE, COLOR);
}

bool ShieldShader::Begin(RenderStatesBuffer* buffer)
{
    const float t = TimeInfo::Instance().gameTime;
    GraphicsManager& graphics = GraphicsManager::Instance();
    Matrix4 layer;
    WaterShader::CalcMatrix(t, parameters.GetVector2(DIR0), layer);
    graphics.SetTextureMatrix(layer, 0);
    WaterShader::CalcMatrix(t, parameters.GetVector2(DIR1), layer);
    graphics.SetTextureMatrix(layer, 1);
    // The constant belongs to stage 2, where the alpha chain below reads it; its red, green and
    // blue are not used.
    buffer->Set(R::COMBINER_CONSTANT, parameters.GetColor(COLOR), 2);
    TS::UnlitSurface(buffer, false);
    // With a destination factor of one the layers can brighten the frame but not darken it.
    TS::Blend(buffer, R::BLEND_SOURCEALPHA, R::BLEND_ONE);
    TS::ColorOp(buffer, 0, R::COMBINEROP_SELECTARG1, R::COMBINERARG_TEXTURE);
    TS::ColorOp(buffer, 1, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE, R::COMBINERARG_CURRENT);
    buffer->Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 2);
    TS::AlphaOp(buffer, 0, R::COMBINEROP_SELECTARG1, R::COMBINERARG_TEXTURE);
    // Layer alphas of 0.3 and 0.5 add up to 0.8, which a constant alpha of 0.5 then brings to 0.4.
    TS::AlphaOp(buffer, 1, R::COMBINEROP_ADD, R::COMBINERARG_CURRENT, R::COMBINERARG_TEXTURE);
    TS::AlphaOp(buffer, 2, R::COMBINEROP_MODULATE, R::COMBINERARG_CURRENT, R::COMBINERARG_CONSTANT);
    buffer->Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 3);
    for (unsigned char stage = 0; stage < 2; ++stage)
    {
        // Scrolled coordinates can leave 0..1, so the textures have to repeat.
        TS::Address(buffer, stage, R::ADDRESS_WRAP, R::ADDRESS_WRAP);
        TS::TexCoords(buffer, stage, stage, 1);
    }
    return true;
}

void ShieldShader::End()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetTextureMatrix(Matrix4::IDENTITY, 0);
    graphics.SetTextureMatrix(Matrix4::IDENTITY, 1);
}
