/*
 * Chooses one of three blend techniques from the parameters and sets the render states around it.
 * Begin makes the choice and stores it in usedTechnique, on which PreRender and End depend, so it
 * has to come first. For lightmapped geometry PreRender then looks at the textures active for the
 * batch, sets their samplers and, when one is split over two device textures, has its halves
 * joined again.
 */
#include "Game/VisualFx/DefaultTechnique.h"

#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/StandardTechniques.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/FactoryRegister.h"

namespace
{

using R = RenderStates;

// A blend weight from here up counts as opaque: 0.9995 turns blending off, 0.5 turns it on.
constexpr float DEFAULT_FADED_BELOW = 0.999f;

FactoryRegister<Technique, DefaultTechnique> registerDefaultTechnique("DefaultTechnique");

// The caller owns the result; the destructor below deletes all three.
BlendTechnique* NewBlendTechnique(bool useTexture, bool useColor, bool useLightMap)
{
    BlendTechnique* technique = new BlendTechnique();
    technique->useTexture = useTexture;
    technique->useColor = useColor;
    technique->useLightMap = useLightMap;
    return technique;
}

// (buffer, map, address mode)
void LinearSampler(RenderStatesBuffer* buffer, unsigned char map, R::Address address)
{
    buffer->Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_LINEAR), map);
    buffer->Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_LINEAR), map);
    buffer->Set(R::SAMPLER_ADDRESSU, static_cast<int>(address), map);
    buffer->Set(R::SAMPLER_ADDRESSV, static_cast<int>(address), map);
}

} // namespace

float DefaultTechnique::lightMapFactor = 2.0f;

DefaultTechnique::DefaultTechnique()
    : lightmapTechnique(NewBlendTechnique(true, false, true)),
      vertexColorTechnique(NewBlendTechnique(false, true, false)),
      textureOnlyTechnique(NewBlendTechnique(true, false, false))
{
    // The last argument is the id that GetBool takes later. With these defaults the lightmap
    // technique is the one chosen.
    parameters.AddParameter("VertexColorLighting", false, VERTEX_COLOR_LIGHTING);
    parameters.AddParameter("Lightmaps", true, LIGHTMAPS);
    parameters.AddParameter("AlphaTest", false, ALPHA_TEST);
    parameters.AddParameter("SingleTexClamp", true, SINGLE_TEX_CLAMP);
    parameters.AddParameter("BackfaceCull", true, BACKFACE_CULL);
}

DefaultTechnique::~DefaultTechnique()
{
    delete lightmapTechnique;
    delete vertexColorTechnique;
    delete textureOnlyTechnique;
}

BlendTechnique* DefaultTechnique::Chosen() const
{
    // The default also covers a value outside the enum, so the result is one of the three
    // techniques.
    switch (usedTechnique)
    {
    case USED_LIGHTMAP:
        return lightmapTechnique;
    case USED_VERTEX_COLOR:
        return vertexColorTechnique;
    default:
        return textureOnlyTechnique;
    }
}

bool DefaultTechnique::Begin(RenderStatesBuffer* buffer)
{
    // Lightmaps win when both lighting parameters are on.
    if (parameters.GetBool(LIGHTMAPS))
        usedTechnique = USED_LIGHTMAP;
    else if (parameters.GetBool(VERTEX_COLOR_LIGHTING))
        usedTechnique = USED_VERTEX_COLOR;
    else
    {
        usedTechnique = USED_TEXTURE_ONLY;
        // Only the texture-only case sets its address mode here; the lightmap samplers depend on
        // the batch's textures and are set in PreRender.
        const R::Address address = parameters.GetBool(SINGLE_TEX_CLAMP) ? R::ADDRESS_CLAMP : R::ADDRESS_WRAP;
        buffer->Set(R::SAMPLER_ADDRESSU, static_cast<int>(address), 0);
        buffer->Set(R::SAMPLER_ADDRESSV, static_cast<int>(address), 0);
    }
    BlendTechnique* chosen = Chosen();
    // Handed over before the technique's own Begin, so that it starts with the current weight.
    chosen->blendWeight = blendWeight;

    if (blendWeight < DEFAULT_FADED_BELOW)
    {
        buffer->Set(R::ALPHA_BLENDING, 1);
        buffer->Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
        buffer->Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
    }
    else
        buffer->Set(R::ALPHA_BLENDING, 0);
    // Depth is written even while the geometry is faded and blended.
    buffer->Set(R::ZWRITE, 1);
    buffer->Set(R::ZTEST, 1);
    buffer->Set(R::CULLING, parameters.GetBool(BACKFACE_CULL) ? 2 : 0);
    buffer->Set(R::LIGHTING, 0);
    chosen->Begin(buffer);

    // Set after the chosen technique's Begin, so these alpha test states have the last word.
    if (parameters.GetBool(ALPHA_TEST))
    {
        buffer->Set(R::ALPHA_TEST, 1);
        buffer->Set(R::ALPHA_COMPARE, static_cast<int>(R::COMPARE_GREATEREQUAL));
        // With the comparison above, an alpha of 128 passes and 127 is rejected.
        buffer->Set(R::ALPHA_REFERENCE, 128);
    }
    else
        buffer->Set(R::ALPHA_TEST, 0);
    return true;
}

void DefaultTechnique::End()
{
    // Ends the technique Begin started, so usedTechnique must not change in between.
    Chosen()->End();
}

void DefaultTechnique::PreRender(RenderStatesBuffer* buffer)
{
    // Cleared for each batch, so one without a split texture doesn't inherit the state of the
    // batch before.
    current32BitPalette = false;
    numStagesToReset = 0;
    if (usedTechnique != USED_LIGHTMAP)
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    const Texture* texture0 = graphics.GetActiveTexture(0);
    const Texture* texture1 = graphics.GetActiveTexture(1);
    const bool split0 = texture0 != nullptr && texture0->additionalHandle != nullptr;
    const bool split1 = texture1 != nullptr && texture1->additionalHandle != nullptr;
    // The render device binds a split texture's second half to the map after
    // the last one in use: with both split, texture 0's second half is on map
    // 2 (map 1 is texture 1's first half), and the lightmap shows through its
    // first half alone.
    int rgMap, baMap, numTextures;
    // Also covers a texture 1 that is whole: it still takes map 1 and pushes the second half of
    // texture 0 to map 2. Both halves get the same address mode, as they must be sampled at the
    // same place.
    if (split0 && texture1 != nullptr)
    {
        LinearSampler(buffer, 0, R::ADDRESS_CLAMP);
        LinearSampler(buffer, 1, R::ADDRESS_WRAP);
        LinearSampler(buffer, 2, R::ADDRESS_CLAMP);
        rgMap = 0, baMap = 2, numTextures = 2;
    }
    else if (split0)
    {
        // With no texture 1, map 1 is free and takes the second half.
        LinearSampler(buffer, 0, R::ADDRESS_CLAMP);
        LinearSampler(buffer, 1, R::ADDRESS_CLAMP);
        rgMap = 0, baMap = 1, numTextures = 1;
    }
    else if (split1)
    {
        // Texture 0 is whole on map 0, so the halves of texture 1 follow on maps 1 and 2.
        LinearSampler(buffer, 0, R::ADDRESS_WRAP);
        LinearSampler(buffer, 1, R::ADDRESS_CLAMP);
        LinearSampler(buffer, 2, R::ADDRESS_CLAMP);
        rgMap = 1, baMap = 2, numTextures = 2;
    }
    else
    {
        LinearSampler(buffer, 0, R::ADDRESS_WRAP);
        LinearSampler(buffer, 1, R::ADDRESS_CLAMP);
        return;
    }
    // Sends out the pending states first, because the setup below programs the texture environment
    // directly.
    graphics.FlushRenderStates();
    Setup32bitPalette(rgMap, baMap, numTextures);
    current32BitPalette = true;
    currentRGStage = rgMap;
    currentBAStage = baMap;
    currentNumTextures = numTextures;
}
