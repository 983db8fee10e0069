/*
 * Prepares surfaces made of three tiling textures and a lightmap, which may be split over two
 * stages. Begin sets blending, alpha comparison and samplers. PreRender then inspects the lightmap
 * that is bound, flushes the cached states and passes the findings to SetupStages, so the textures
 * must be in place before it runs.
 */
#include "Game/VisualFx/Shaders/EnvironmentBlendShader.h"

#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/FactoryRegister.h"

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, EnvironmentBlendShader> registerEnvironmentBlendShader("EnvironmentBlendShader");

constexpr float ENVIRONMENT_FULL_WEIGHT = 0.999f;
constexpr unsigned char LIGHTMAP_STAGE = 3;
// Where the device binds the second half of a split lightmap.
constexpr unsigned char LIGHTMAP_SECOND_HALF = 5;

} // namespace

bool EnvironmentBlendShader::Begin(RenderStatesBuffer* buffer)
{
    // Blending is used only while cross-fading; a weight of 0.9995 already counts as full and
    // draws opaque. PreRender compares with the same limit, so that blend state and stages agree.
    if (blendWeight <= ENVIRONMENT_FULL_WEIGHT)
        TS::Blend(buffer, R::BLEND_SOURCEALPHA, R::BLEND_INVSOURCEALPHA);
    else
        buffer->Set(R::ALPHA_BLENDING, 0);
    TS::UnlitSurface(buffer, true);
    buffer->Set(R::ALPHA_COMPARE, static_cast<int>(R::COMPARE_GREATEREQUAL));
    // With the comparison above, alpha 128 passes the test and 127 fails.
    buffer->Set(R::ALPHA_REFERENCE, 128);
    for (unsigned char stage = 0; stage <= LIGHTMAP_SECOND_HALF; ++stage)
    {
        // Stage 4 takes no part here, so its sampler states stay untouched.
        if (stage == 4)
            continue;
        const bool surface = stage < LIGHTMAP_STAGE;
        // Surface textures repeat, while a lightmap covers its surface once; wrapping would let
        // filtering mix in texels from the opposite edge.
        const R::Address address = surface ? R::ADDRESS_WRAP : R::ADDRESS_CLAMP;
        TS::Address(buffer, stage, address, address);
        buffer->Set(R::SAMPLER_MAXANISOTROPY, surface ? 4 : 1, stage);
        TS::LinearFilters(buffer, stage);
    }
    // The cache's view of the stages: four textures and the vertex colour,
    // so that the device binds them and feeds the colour channel.
    for (unsigned char stage = 0; stage <= LIGHTMAP_STAGE; ++stage)
        TS::BothOps(buffer, stage, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE,
                    stage == 0 ? R::COMBINERARG_COLOR : R::COMBINERARG_CURRENT);
    return true;
}

void EnvironmentBlendShader::PreRender(RenderStatesBuffer* buffer)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    const Texture* lightmap = graphics.GetActiveTexture(LIGHTMAP_STAGE);
    // A second handle on the texture marks a split lightmap. The answer is worked out anew at each
    // call, as the bound lightmap can differ between draws.
    current32BitPalette = lightmap != nullptr && lightmap->additionalHandle != nullptr;
    if (current32BitPalette)
        for (unsigned char stage : {LIGHTMAP_STAGE, LIGHTMAP_SECOND_HALF})
        {
            // Both halves get the same filtering and clamping, set ahead of the flush so that it
            // reaches the device along with the other cached states.
            TS::LinearFilters(buffer, stage);
            TS::Address(buffer, stage, R::ADDRESS_CLAMP, R::ADDRESS_CLAMP);
        }
    graphics.FlushRenderStates();
    // Runs after the flush, so that the general stage states from Begin do not replace the ones
    // set here.
    SetupStages(current32BitPalette, blendWeight <= ENVIRONMENT_FULL_WEIGHT, TS::RegisterByte(blendWeight));
}
