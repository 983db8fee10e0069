/*
 * Sets up a surface that combines three level textures with the sky dome's. The constructor
 * prepares the clip-to-texture matrix, Begin derives the projector and shift matrices from the
 * current view and projection, and PreRender loads them with the textures before handing the
 * material's amounts to the direct stage setup. The matrices are static, so the latest Begin
 * decides them for all instances, and the camera's matrices must be in place before it runs.
 */
#include "Game/VisualFx/Shaders/IceShader.h"

#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxParameters.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Main/FactoryRegister.h"

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, IceShader> registerIceShader("IceShader");

bool iceTexMatrixBuilt = false;

} // namespace

Matrix4 IceShader::texMatrix;
Matrix4 IceShader::projectorMatrix;
Vector3 IceShader::viewShift = Vector3::ZERO;
Matrix4 IceShader::offsetMatrix;

IceShader::IceShader()
{
    parameters.AddParameter("Reflection_Amount", 0.3f, REFLECTION_AMOUNT);
    parameters.AddParameter("Bumpiness", 0.3f, BUMPINESS);
    parameters.AddParameter("Refraction_Amount", 0.6f, REFRACTION_AMOUNT);
    if (!iceTexMatrixBuilt)
    {
        // With row vectors the translation is scaled by w, so after the divide x goes from 0 at -1
        // to 1 at +1, and y, negated, from 0 at the top to 1 at the bottom.
        texMatrix = Matrix4::CreateScale(0.5f, -0.5f, 0.0f);
        texMatrix.SetTranslation(0.5f, 0.5f, 0.0f);
        iceTexMatrixBuilt = true;
    }
}

void IceShader::CalculateProjectorMatrix()
{
    const GraphicsManager& graphics = GraphicsManager::Instance();
    projectorMatrix =
        graphics.GetMatrix(MATRIXSTACK_VIEW) * graphics.GetMatrix(MATRIXSTACK_PROJECTION) * texMatrix;
}

void IceShader::CalculateViewShift()
{
    const Matrix4& view = GraphicsManager::Instance().GetMatrix(MATRIXSTACK_VIEW);
    // These entries of the view matrix change when the camera turns, not when it moves: an
    // unrotated view gives a shift of (0.378, 0, 0).
    viewShift = Vector3(VIEW_SHIFT * view[0][0], VIEW_SHIFT * view[0][2], 0.0f);
    offsetMatrix = Matrix4::CreateTranslation(viewShift);
}

bool IceShader::Begin(RenderStatesBuffer* buffer)
{
    TS::UnlitSurface(buffer, true);
    // Greater-or-equal against reference 0 lets every pixel through the alpha test.
    buffer->Set(R::ALPHA_COMPARE, static_cast<int>(R::COMPARE_GREATEREQUAL));
    buffer->Set(R::ALPHA_REFERENCE, 0);
    buffer->Set(R::ALPHA_BLENDING, 0);
    buffer->Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
    buffer->Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
    for (unsigned char stage = 0; stage < 4; ++stage)
    {
        const R::Address address = TS::ClampOrWrap(stage == 3);
        TS::Address(buffer, stage, address, address);
        TS::LinearFilters(buffer, stage);
        TS::BothOps(buffer, stage, R::COMBINEROP_SELECTARG1, R::COMBINERARG_TEXTURE);
    }
    CalculateProjectorMatrix();
    CalculateViewShift();
    return true;
}

void IceShader::PreRender(RenderStatesBuffer* buffer)
{
    const VisualFxParameters::LocalParameters* level = VisualFxParameters::Instance().localParameters;
    // Without level parameters the slots are set to null, so no texture of an earlier material
    // stays bound in them.
    buffer->Set(R::TEXTURE, level != nullptr ? level->iceTexture1 : nullptr, 0);
    buffer->Set(R::TEXTURE, level != nullptr ? level->iceTexture2 : nullptr, 1);
    buffer->Set(R::TEXTURE, level != nullptr ? level->iceTexture3 : nullptr, 2);
    const RenderTarget* sky = VisualFxImageSpace::Instance().skydomeTarget;
    buffer->Set(R::TEXTURE, sky != nullptr ? sky->GetTexture() : nullptr, 4);
    // The screen mapping is of world positions: the device puts the
    // object's world matrix in front.
    TS::TexCoords(buffer, 3, 8, 2);
    TS::TexCoords(buffer, 4, 1, 1);
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetTextureMatrix(projectorMatrix, 3);
    graphics.SetTextureMatrix(offsetMatrix, 4);
    // The buffered states go out before SetupStages programs the stages directly; flushed later,
    // they could overwrite its settings.
    graphics.FlushRenderStates();
    SetupStages(TS::ClampFinite(parameters.GetFloat(BUMPINESS), -1.0e6f, 1.0e6f),
                TS::ClampFinite(parameters.GetFloat(REFRACTION_AMOUNT), -1.0e6f, 1.0e6f),
                TS::RegisterByte(parameters.GetFloat(REFLECTION_AMOUNT)));
}
