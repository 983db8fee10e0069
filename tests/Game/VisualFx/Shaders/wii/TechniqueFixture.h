#pragma once
// Material techniques on the software pipe: a camera that maps the screen
// rectangle one to one (x right, y down, depth 0..1), the image space's
// targets, quads with colours and two coordinate sets, textures of the
// test's own, and materials' parameter texts.

#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Util/Parameters.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace techniques
{

struct QuadVertex
{
    float x, y, z;
    uint32_t rgba;
    float u, v;
    float u1, v1;
};

// A quad over the screen rectangle at a depth, both coordinate sets
// spanning 0..1, one colour per corner (top left, top right, bottom right,
// bottom left).
inline std::unique_ptr<Mesh> BuildQuad(float x0, float y0, float x1, float y1, float z,
                                       const std::array<uint32_t, 4>& rgba)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 1, 0);
    const std::vector<QuadVertex> vertices = {{x0, y0, z, rgba[0], 0, 0, 0, 0},
                                              {x1, y0, z, rgba[1], 1, 0, 1, 0},
                                              {x1, y1, z, rgba[2], 1, 1, 1, 1},
                                              {x0, y1, z, rgba[3], 0, 1, 0, 1}};
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    VertexUnit* unit = graphics.CreateVertexUnit(descriptor, 4);
    unit->Fill(vertices.data(), descriptor, 0, 4, LOCKFLAG_SAFE);
    AttributeStream* stream = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, 6);
    stream->Fill(indices.data(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), 0, 6,
                 LOCKFLAG_SAFE);
    auto mesh = std::make_unique<Mesh>(unit, stream);
    mesh->AddBatch(0, 0, 4, 0, 2, nullptr, false, nullptr, PRIMITIVETYPE_TRIANGLELIST, true);
    return mesh;
}

inline std::unique_ptr<Mesh> BuildQuad(float x0, float y0, float x1, float y1, float z, uint32_t rgba)
{
    return BuildQuad(x0, y0, x1, y1, z, {rgba, rgba, rgba, rgba});
}

// An 8 x 8 RGBA8 texture of the test's own, each texel from the function.
struct TestTexture
{
    explicit TestTexture(const std::function<GXColor(int, int)>& texel)
        : handle(8, 8, FORMAT_A8R8G8B8, 1, true), texture("test", 8, 8)
    {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const GXColor c = texel(x, y);
                rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
            }
        EXPECT_TRUE(
            GXHostEncodeTexture(rgba.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes()));
        texture.handle = &handle;
    }
    explicit TestTexture(GXColor colour) : TestTexture([colour](int, int) { return colour; }) {}
    ~TestTexture() { texture.handle = nullptr; }
    TextureHandle handle;
    Texture texture;
};

// A material's parameter text into the technique's values in use.
inline void Configure(Technique& technique, const char* text)
{
    std::vector<Parameters::Parameter> parsed;
    technique.parameters.ParseParameters(text, parsed);
    for (const Parameters::Parameter& one : parsed)
        technique.parameters.SetParameter(&one, Parameters::FORCE_VALUE_IN_USE);
    Parameters::DestroyParameters(parsed);
}

template <class T> T* GetTechnique(const char* name)
{
    T* technique = dynamic_cast<T*>(Technique::GetTechnique(name));
    EXPECT_NE(technique, nullptr) << name << " registered by its class name";
    return technique;
}

} // namespace techniques

class TechniqueFixture : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        // The graphics manager's matrices map the screen, not a camera's.
        CameraManager::Instance().Reset();
        Matrix4 view = Matrix4::CreateScale(1.0f, -1.0f, 1.0f);
        view.SetTranslation(-pixels::WIDTH / 2.0f, pixels::HEIGHT / 2.0f, 0.0f);
        Matrix4 projection;
        projection.BuildOrthogonal(static_cast<float>(pixels::WIDTH), static_cast<float>(pixels::HEIGHT),
                                   0.0f, 1.0f);
        SetCamera(Matrix4::IDENTITY, view, projection);
        VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
        imageSpace.CreateRenderTargets();
        if (imageSpace.waterRefractionTarget == nullptr)
        {
            refraction.Create(pixels::WIDTH / 2, pixels::HEIGHT / 2, FORMAT_R5G6B5);
            imageSpace.waterRefractionTarget = &refraction;
        }
    }
    void TearDown() override
    {
        VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
        if (imageSpace.waterRefractionTarget == &refraction)
            imageSpace.waterRefractionTarget = nullptr;
        imageSpace.DestroyRenderTargets();
        refraction.Destroy();
        Technique::DestroyAllTechniques();
        PixelFixture::TearDown();
    }

    // A material's batch: Begin, its textures, the draw, End.
    static void Draw(Technique& technique, Mesh& mesh, std::initializer_list<Texture*> textures)
    {
        RenderStatesBuffer buffer;
        ASSERT_TRUE(technique.Begin(&buffer));
        unsigned char stage = 0;
        for (Texture* texture : textures)
            buffer.Set(RenderStates::TEXTURE, texture, stage++);
        mesh.Render(&technique);
        technique.End();
        buffer.Reset();
    }

    // The refraction copy, when the image space makes none.
    RenderTarget refraction;
};
