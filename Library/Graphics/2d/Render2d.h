#pragma once
// Immediate 2D drawing in frame-buffer pixels (origin top left, y down):
// rectangles, quads, triangles, lines, boxes, a separable blur pass and an
// animated noise overlay. Sections nest: only the outermost Begin pushes
// the pixel-space matrices and the 2D states, only the matching End
// restores them. A call outside a section opens one itself (with its
// filtering flag, or linear filtering where it has none) and closes it.
// Every call leaves the states it changed as it found them.
//
// Callers hold the global render lock (the loading and logo screens draw
// from their own threads); the singleton takes no lock of its own except
// around its host record of quads.

#include "Console/OS/HostAllocator.h"
#include "Library/Base/Singleton.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"

#include <cstdint>
#include <mutex>
#include <vector>

class Texture;
class Technique;
class Vector2;
struct IRect;

class Render2d : public Singleton<Render2d>
{
public:
    using ImmediateRenderFormat = ::ImmediateRenderFormat;

    void Init();
    // Closes an open section.
    void Exit();
    void Begin(bool filter);
    void End();
    // Push (and pop) the three pixel-space matrices without render states.
    void SetMatrices();
    void ResetMatrices();
    // Matrices, vertex format and states to the pipe, before immediate vertices.
    void PrepareImmediateRendering(ImmediateRenderFormat format);

    void RenderQuad(const FRect& rect, Texture* texture, Color color, Vector2* uvs, float depth, bool filter);
    void RenderQuad(const FRect& rect, Texture* texture, Color color, Vector2* uvs, bool filter);
    void RenderQuad(const IRect& rect, Texture* texture, Color color, Vector2* uvs, bool filter);
    void RenderQuad(const FRect& rect, Texture* texture, Color color, const FRect& uvRect, bool filter);
    void RenderQuad(const FRect& rect, Color color);
    // Rotated by angle (radians) about its centre.
    void RenderQuad(const FRect& rect, float angle, Texture* texture, Color color, Vector2* uvs, bool filter,
                    Technique* technique);
    // Corners top-left, top-right, bottom-right, bottom-left, a colour each;
    // with a texture the four coordinates are required. A technique gets
    // PreRender before and PostRender after the draw.
    void RenderQuad(const Vector2* corners, Texture* texture, const Color* colors, Vector2* uvs, bool filter,
                    Technique* technique);
    void RenderTriangle(const Vector2* corners, Texture* texture, const Color* colors, Vector2* uvs, bool filter);
    void RenderLine(const Vector2& a, const Vector2& b, const Color& color, float width);
    void RenderBox(const FRect& rect, const Color& color, bool filled);
    // One direction of a separable blur, added into the current target.
    void Blur(Texture* texture, unsigned width, unsigned height, bool horizontal, unsigned taps, float spread, float base,
              float falloff);
    // Darkens what is drawn by `layers` scrolling layers of the noise texture.
    void RenderNoise(Texture* noise, const FRect& rect, float intensity, float scale, unsigned layers, bool filter,
                     float time, float speed);

    bool isInitialised = false;
    bool inBegin = false;
    int numPushedMatrices = 0;
    int numBegin = 0;
    RenderStatesBuffer renderStatesBuffer;

    // ---- Host additions for tests ----
    struct Quad
    {
        FRect rect; // the bounding rectangle (of the corners for a free quad)
        const Texture* texture = nullptr;
        Color color;           // the first corner's colour for a free quad
        bool freeQuad = false; // drawn from four corners
        int nesting = 0;       // sections open around the call (0: it opened its own)
    };
    struct BlurTap
    {
        uint8_t alpha; // the constant colour's alpha
        float offset;  // the texture-coordinate shift
    };
    int GetNesting() const { return numBegin; }
    // The quads recorded since the last call, which clears them. Only the
    // last MAX_RECORDED are kept: nothing takes them in a run of the game.
    std::vector<Quad> TakeQuads();
    static constexpr size_t MAX_RECORDED = 4096;
    // The taps of the last Blur.
    std::vector<BlurTap> lastBlur;

private:
    struct Vertex
    {
        float x, y, z;
        uint8_t rgba[4];
        float u, v;
    };

    void SetRenderStates(bool filter);
    void Record(const Quad& quad);
    // Draws a free quad or a triangle with the local states of a textured or plain draw.
    void Draw(PrimitiveType type, Vertex* vertices, int count, Texture* texture, bool filter, Technique* technique);
    static void SetColor(Vertex& vertex, const Color& color);
    // The pipe side (wii/Render2dWii.cpp).
    static void Submit(PrimitiveType type, const Vertex* vertices, int count, ImmediateRenderFormat format);
    static void SetConstantAlpha(uint8_t alpha);
    static void SetNoiseCombiner(bool noise);

    std::mutex recordLock;
    // In host memory: a record that grows in play must not take or free
    // blocks of the game's heaps.
    std::vector<Quad, HostAllocator<Quad>> quads;
};
