#pragma once
// The technique of ordinary textured geometry: lightmapped, lit by vertex
// colours or texture only, through the engine's blend techniques. In the
// lightmap case it also reassembles textures whose 32-bit palette is split
// over two device textures (red and green in one, blue and alpha in the
// other) in the texture environment, which it programs directly
// (wii/DefaultTechniqueWii.cpp) and puts back after each batch.

#include "Library/Graphics/Technique.h"

class BlendTechnique;

class DefaultTechnique : public Technique
{
public:
    enum Parameter
    {
        VERTEX_COLOR_LIGHTING = 0,
        LIGHTMAPS = 1,
        ALPHA_TEST = 2,
        SINGLE_TEX_CLAMP = 3,
        BACKFACE_CULL = 4,
    };
    enum UsedTechnique
    {
        USED_LIGHTMAP = 0,
        USED_VERTEX_COLOR = 1,
        USED_TEXTURE_ONLY = 2,
    };

    DefaultTechnique();
    ~DefaultTechnique() override;

    bool Begin(RenderStatesBuffer* buffer) override;
    void End() override;
    void PreRender(RenderStatesBuffer* buffer) override;
    void PostRender() override;
    bool NeedsAlphaSorting() const override { return false; }

    // Lightmapped colour is texture x lightmap x this.
    static float lightMapFactor;

    BlendTechnique* lightmapTechnique;
    BlendTechnique* vertexColorTechnique;
    BlendTechnique* textureOnlyTechnique;
    int usedTechnique = USED_LIGHTMAP;
    bool current32BitPalette = false;
    int currentRGStage = 0;
    int currentBAStage = 0;
    int currentNumTextures = 0;
    int numStagesToReset = 0;

private:
    BlendTechnique* Chosen() const;
    // The stages that put a split texture back together (the rg half read
    // from one map, the ba half from another, and with two textures the
    // other texture over them).
    void Setup32bitPalette(int rgMap, int baMap, int numTextures);
};
