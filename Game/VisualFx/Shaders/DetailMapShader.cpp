/*
 * Multiplies a base texture by a finer, repeating one in two stages. Begin sets both stages, binds
 * the level's detail texture and loads its scale into the texture matrix of stage 1. PreRender
 * binds the texture again, and End must run to undo the scale. Both the texture and the scale come
 * from the current level's parameters, with a fallback when there are none.
 */
#include "Game/VisualFx/Shaders/DetailMapShader.h"

#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Game/VisualFx/VisualFxParameters.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Math/Matrix4.h"

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, DetailMapShader> registerDetailMapShader("DetailMapShader");

// Null when no level parameters are set, so callers check the result. It is fetched at each use
// rather than stored, and so follows a change of level.
const VisualFxParameters::LocalParameters* DetailLevel()
{
    return VisualFxParameters::Instance().localParameters;
}

// Without a level detail texture stage 1 keeps what the material bound.
void BindDetail(RenderStatesBuffer* buffer)
{
    const VisualFxParameters::LocalParameters* level = DetailLevel();
    if (level != nullptr && level->detailTexture != nullptr)
        buffer->Set(R::TEXTURE, level->detailTexture, 1);
}

} // namespace

bool DetailMapShader::Begin(RenderStatesBuffer* buffer)
{
    buffer->Set(R::ALPHA_BLENDING, 0);
    buffer->Set(R::ALPHA_TEST, 0);
    TS::BothOps(buffer, 0, R::COMBINEROP_SELECTARG1, R::COMBINERARG_TEXTURE);
    TS::Address(buffer, 0, R::ADDRESS_CLAMP, R::ADDRESS_CLAMP);
    TS::ColorOp(buffer, 1, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE, R::COMBINERARG_CURRENT);
    buffer->Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    // The scaled coordinates run past 1, and only wrapping turns that into repetition.
    TS::Address(buffer, 1, R::ADDRESS_WRAP, R::ADDRESS_WRAP);
    TS::TexCoords(buffer, 1, 0, 1);
    TS::DisableStage(buffer, 2);
    TS::LinearFilters(buffer, 0);
    TS::LinearFilters(buffer, 1);
    BindDetail(buffer);
    const VisualFxParameters::LocalParameters* level = DetailLevel();
    const float scale = level != nullptr ? level->detailScale : 1.0f;
    // A scale of 8 stretches coordinates 0 to 1 into 0 to 8, which repeats the detail eight times.
    GraphicsManager::Instance().SetTextureMatrix(Matrix4::CreateScale(scale, scale, 0.0f), 1);
    return true;
}

void DetailMapShader::End()
{
    // Otherwise the next technique to transform stage 1 coordinates would inherit the scale.
    GraphicsManager::Instance().SetTextureMatrix(Matrix4::IDENTITY, 1);
}

void DetailMapShader::PreRender(RenderStatesBuffer* buffer)
{
    // Binding again makes the level's texture win over one put into stage 1 since Begin.
    BindDetail(buffer);
}
