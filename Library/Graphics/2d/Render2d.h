#pragma once
// 2D drawing in screen pixels: nestable sections and filled or textured
// quads. Least form until the rendering core is built: it counts the nesting
// and, while a recording runs, keeps every quad asked for (tests read them).

#include "Library/Math/Vector2.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/IRect.h"

#include <vector>

class Technique;
class Texture;

class Render2d
{
public:
    struct Quad
    {
        FRect rect;
        const Texture* texture = nullptr;
        Color color;
    };
    // Told of every quad (host addition for tests); null for none.
    using QuadObserver = void (*)(const Quad& quad, void* user);

    static void Init();
    static void Exit();
    static void Begin(bool useBilinearFiltering);
    static void End();
    static void SetMatrices() {}
    static void ResetMatrices() {}

    static void RenderQuad(const FRect& rect, Color color);
    static void RenderQuad(const FRect& rect, Texture* texture, Color color, Vector2* uvs, bool flag);
    static void RenderQuad(const IRect& rect, Texture* texture, Color color, Vector2* uvs, bool flag);
    static void RenderQuad(const FRect& rect, Texture* texture, Color color, const FRect& uvRect, bool flag);
    static void RenderQuad(const Vector2* corners, Texture* texture, const Color* colors, Vector2* uvs,
                           bool flag, Technique* technique);

    static int GetNesting();

    // Host additions: recording of quads for tests.
    static void StartRecording();
    static void StopRecording();
    static std::vector<Quad> GetRecordedQuads();
    static void SetQuadObserver(QuadObserver observer, void* user);
};
