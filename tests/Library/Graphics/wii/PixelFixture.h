#pragma once
// The graphics manager started on a clean software pipe (the 640 x 456
// frame), 2D drawing ready, and the frame's pixels for the tests to read.
// The matrix stacks and lights are put back afterwards.

#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace pixels
{

constexpr int WIDTH = 640;
constexpr int HEIGHT = 456;
constexpr GXColor BLACK{0, 0, 0, 255};
constexpr GXColor WHITE{255, 255, 255, 255};

inline GXColor Pixel(int x, int y)
{
    GXColor c{};
    GXHostReadEfb(static_cast<uint32_t>(x), static_cast<uint32_t>(y), &c, nullptr);
    return c;
}

inline uint32_t Depth(int x, int y)
{
    uint32_t z = 0;
    GXHostReadEfb(static_cast<uint32_t>(x), static_cast<uint32_t>(y), nullptr, &z);
    return z;
}

inline bool Near(GXColor a, GXColor b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string Describe(GXColor c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Every pixel of the frame, row by row.
inline std::vector<GXColor> Frame()
{
    std::vector<GXColor> frame;
    frame.reserve(WIDTH * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            frame.push_back(Pixel(x, y));
    return frame;
}

} // namespace pixels

// The clean pipe with the graphics manager started on it and 2D drawing
// ready; the matrix stacks and lights are put back when it stops.
class CleanPixels : public CleanPipe
{
public:
    void StartPixels()
    {
        StartPipe();
        GraphicsManager& graphics = GraphicsManager::Instance();
        for (int stack = 0; stack < MATRIXSTACK_COUNT; ++stack)
            stackDepth[stack] = graphics.GetStack(static_cast<MatrixStack>(stack)).size();
        graphics.Init(nullptr);
        VertexUnit::OneTimeInit();
        Render2d::Instance().Init();
    }
    void StopPixels()
    {
        Render2d::Instance().Exit();
        GraphicsManager& graphics = GraphicsManager::Instance();
        for (int slot = 0; slot < RenderDevice::LIGHT_COUNT; ++slot)
            graphics.SetActiveLight(slot, nullptr);
        for (int stack = 0; stack < MATRIXSTACK_COUNT; ++stack)
        {
            const auto s = static_cast<MatrixStack>(stack);
            while (graphics.GetStack(s).size() > stackDepth[stack])
                graphics.PopMatrix(s);
            graphics.SetMatrix(Matrix4::IDENTITY, s);
        }
        StopPipe();
    }

    size_t stackDepth[MATRIXSTACK_COUNT] = {};
};

class PixelFixture : public ::testing::Test, protected CleanPixels
{
protected:
    void SetUp() override
    {
        StartPixels();
        GraphicsManager& graphics = GraphicsManager::Instance();
        ASSERT_EQ(graphics.GetFramebufferRenderTarget()->GetWidth(), pixels::WIDTH);
        ASSERT_EQ(graphics.GetFramebufferRenderTarget()->GetHeight(), pixels::HEIGHT);
    }
    void TearDown() override { StopPixels(); }

    static void SetCamera(const Matrix4& world, const Matrix4& view, const Matrix4& projection)
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.SetMatrix(world, MATRIXSTACK_WORLD);
        graphics.SetMatrix(view, MATRIXSTACK_VIEW);
        graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
    }
};
