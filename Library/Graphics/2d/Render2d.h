#pragma once
// 2D drawing in screen pixels: filled and textured quads inside nestable
// Begin/End sections. Least form until the rendering core is built: every
// quad is recorded (thread-safe: the loading and logo screens draw from their
// own threads) so that tests can see what a frame drew.

#include "Library/Base/Singleton.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"

#include <mutex>
#include <vector>

class Texture;
class Technique;
class Vector2;
struct IRect;

class Render2d : public Singleton<Render2d>
{
public:
    struct Quad
    {
        FRect rect; // the bounding rectangle (of the corners for a free quad)
        const Texture* texture = nullptr;
        Color color;           // the first corner's colour for a free quad
        bool freeQuad = false; // drawn from four corners
        int nesting = 0;       // Begin sections open while it was drawn
    };

    void Init() {}
    void Exit() {}
    void Begin(bool useBilinearFiltering);
    void End();

    void RenderQuad(const FRect& rect, Color color);
    // A textured rectangle (null coordinates: the whole texture; a null
    // texture fills the rectangle with the colour).
    void RenderQuad(const FRect& rect, Texture* texture, Color color, Vector2* uvs, bool filter);
    void RenderQuad(const IRect& rect, Texture* texture, Color color, Vector2* uvs, bool filter);
    void RenderQuad(const FRect& rect, Texture* texture, Color color, const FRect& uvRect, bool filter);
    // A quad from four points with per-corner colours and texture coordinates.
    void RenderQuad(const Vector2* corners, Texture* texture, const Color* colors, Vector2* uvs, bool filter,
                    Technique* technique);

    // Host additions for tests.
    int GetNesting() const;
    // The quads recorded since the last call, which clears them. Only the
    // last MAX_RECORDED are kept: nothing takes them in a run of the game.
    std::vector<Quad> TakeQuads();
    static constexpr size_t MAX_RECORDED = 4096;

private:
    void Record(const Quad& quad);

    mutable std::mutex lock;
    int nesting = 0;
    std::vector<Quad> quads;
};
