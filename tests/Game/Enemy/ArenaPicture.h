#pragma once
// A frame of the enemy arena drawn on the software pipe: the pipe started
// only for the tests that take pictures and given back afterwards, the
// camera the picture was taken with, and the frame's pixels with helpers to
// find where a point or a sphere falls and where two pictures differ.

#include "Console/VI/VI.h"
#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector4.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Arena
{

// The clean pipe for the pictures of one test, the graphics manager, the 2D
// drawing and the debug spheres ready; all given back when it goes.
class Pipe : private CleanPixels
{
public:
    Pipe()
    {
        StartPixels();
        if (Render3d::Instance().GetSphereMesh() == nullptr)
        {
            Render3d::Instance().Init();
            ownSpheres = true;
        }
    }
    ~Pipe()
    {
        if (ownSpheres)
            Render3d::Instance().Exit();
        StopPixels();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int Width() const { return static_cast<int>(GraphicsManager::Instance().GetFramebufferRenderTarget()->GetWidth()); }
    int Height() const
    {
        return static_cast<int>(GraphicsManager::Instance().GetFramebufferRenderTarget()->GetHeight());
    }

private:
    bool ownSpheres = false;
};

// A rectangle of pixels, edges included.
struct Rect
{
    int left = 0, top = 0, right = -1, bottom = -1;

    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool IsEmpty() const { return right < left || bottom < top; }
};

class Picture
{
public:
    explicit Picture(const Matrix4& viewProjection_)
        : width(pixels::WIDTH), height(pixels::HEIGHT), viewProjection(viewProjection_), frame(pixels::Frame())
    {
    }

    GXColor At(int x, int y) const { return frame[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    static bool Near(GXColor a, GXColor b, int tolerance) { return pixels::Near(a, b, tolerance); }
    // Where the point falls on the frame (y down); false behind the camera.
    bool Project(const Vector3& point, float& x, float& y) const
    {
        const Vector4 clip = viewProjection * Vector4(point.x, point.y, point.z, 1.0f);
        if (clip.w <= 1e-4f)
            return false;
        x = 0.5f * (clip.x / clip.w + 1.0f) * static_cast<float>(width);
        y = 0.5f * (1.0f - clip.y / clip.w) * static_cast<float>(height);
        return true;
    }
    // The pixels the box from `low` to `high` covers, clamped to the frame;
    // the whole frame when a corner lies behind the camera.
    Rect AroundBox(const Vector3& low, const Vector3& high) const
    {
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3 p((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                            (corner & 4) ? high.z : low.z);
            float x = 0.0f, y = 0.0f;
            if (!Project(p, x, y))
                return Rect{0, 0, width - 1, height - 1};
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        Rect r;
        r.left = std::max(0, static_cast<int>(std::floor(left)) - 1);
        r.top = std::max(0, static_cast<int>(std::floor(top)) - 1);
        r.right = std::min(width - 1, static_cast<int>(std::ceil(right)) + 1);
        r.bottom = std::min(height - 1, static_cast<int>(std::ceil(bottom)) + 1);
        return r;
    }
    Rect AroundSphere(const Vector3& centre, float radius) const
    {
        const Vector3 extent(radius, radius, radius);
        return AroundBox(centre - extent, centre + extent);
    }
    // The rectangle between two points, widened by `radius` in the world.
    Rect Between(const Vector3& a, const Vector3& b, float radius) const
    {
        const Vector3 low(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
        const Vector3 high(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
        const Vector3 extent(radius, radius, radius);
        return AroundBox(low - extent, high + extent);
    }
    // Pixels inside (or outside) the rectangle that differ from the other picture's.
    int Differing(const Picture& other, const Rect& r, bool inside, int tolerance = 0) const
    {
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (r.Contains(x, y) == inside && !Near(At(x, y), other.At(x, y), tolerance))
                    ++count;
        return count;
    }
    // Pixels of the rectangle near the colour.
    int CountNear(const Rect& r, GXColor colour, int tolerance) const
    {
        int count = 0;
        for (int y = std::max(0, r.top); y <= std::min(height - 1, r.bottom); ++y)
            for (int x = std::max(0, r.left); x <= std::min(width - 1, r.right); ++x)
                count += Near(At(x, y), colour, tolerance) ? 1 : 0;
        return count;
    }
    // Written as <folder>/<name>.png; false when it could not be.
    bool Write(const std::filesystem::path& folder, const std::string& name) const
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::vector<uint8_t> rgba;
        rgba.reserve(frame.size() * 4);
        for (const GXColor& c : frame)
            rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
        const std::string path = (folder / (name + ".png")).string();
        return VIWriteFrameToPNG(path.c_str(), rgba.data(), width, height);
    }

    int width;
    int height;
    Matrix4 viewProjection;
    std::vector<GXColor> frame;
};

// The colour a material of the kit text's colour (0 to 1) is drawn with, unlit.
inline GXColor ColourOf(float r, float g, float b)
{
    return GXColor{static_cast<uint8_t>(r * 255.0f + 0.5f), static_cast<uint8_t>(g * 255.0f + 0.5f),
                   static_cast<uint8_t>(b * 255.0f + 0.5f), 255};
}

} // namespace Arena
