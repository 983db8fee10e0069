/*
 * Draws flat shapes in pixel space by building a few vertices on the stack and submitting them at
 * once. Begin and End count nesting; only the outer pair pushes the matrices and sets the shared
 * 2D states. Quads, triangles and lines end in Draw, which adds texture states in a local buffer,
 * flushes, submits and undoes them, opening a section if none is open. Blur and RenderNoise submit
 * their passes directly under one set of states. Quads are also recorded under a lock that does
 * not cover the nesting counters.
 */
#include "Library/Graphics/2d/Render2d.h"

#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/IRect.h"

#include <algorithm>
#include <cmath>

namespace
{

using R = RenderStates;

constexpr float TWO_PI = 6.28318530717958647692f;

} // namespace

void Render2d::Init()
{
    numBegin = 0;
    numPushedMatrices = 0;
    inBegin = false;
    isInitialised = true;
}

void Render2d::Exit()
{
    while (numBegin > 0)
        End();
    isInitialised = false;
}

void Render2d::Begin(bool filter)
{
    // The count rises for nested calls too, so that each End has its partner. A nested call
    // returns here and its filter is ignored: the outermost section's sampler states stay.
    if (numBegin++ > 0)
        return;
    SetMatrices();
    SetRenderStates(filter);
    inBegin = true;
}

void Render2d::End()
{
    // An unmatched End is ignored. A count of -1 would make the next two Begin calls both set up
    // as the outermost one.
    if (numBegin <= 0)
        return;
    if (--numBegin > 0)
        return;
    ResetMatrices();
    renderStatesBuffer.Reset();
    inBegin = false;
}

void Render2d::SetMatrices()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    const float w = static_cast<float>(graphics.GetFramebufferRenderTarget()->GetWidth());
    const float h = static_cast<float>(graphics.GetFramebufferRenderTarget()->GetHeight());
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    // Flips y and moves the origin to the top left corner. On a 640 x 480 target pixel (0, 0) goes
    // to (-320, 240) and (640, 480) to (320, -240), opposite corners of the centred projection.
    Matrix4 view = Matrix4::CreateScale(1.0f, -1.0f, 1.0f);
    view.SetTranslation(-0.5f * w, 0.5f * h, 0.0f);
    graphics.PushMatrix(MATRIXSTACK_VIEW);
    graphics.SetMatrix(view, MATRIXSTACK_VIEW);
    Matrix4 projection;
    projection.BuildOrthogonal(w, h, 0.0f, 1.0f);
    graphics.PushMatrix(MATRIXSTACK_PROJECTION);
    graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
    graphics.ApplyMatrices();
    // One count stands for all three stacks, so they must be pushed and popped together.
    ++numPushedMatrices;
}

void Render2d::ResetMatrices()
{
    if (numPushedMatrices <= 0)
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    graphics.PopMatrix(MATRIXSTACK_VIEW);
    graphics.PopMatrix(MATRIXSTACK_PROJECTION);
    --numPushedMatrices;
}

void Render2d::SetRenderStates(bool filter)
{
    RenderStatesBuffer& b = renderStatesBuffer;
    b.Set(R::CULLING, 0);
    b.Set(R::LIGHTING, 0);
    b.Set(R::FOG, 0);
    b.Set(R::ZTEST, 0);
    b.Set(R::ZWRITE, 0);
    b.Set(R::ALPHA_TEST, 0);
    b.Set(R::ALPHA_BLENDING, 1);
    b.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
    b.Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
    b.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    b.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
    b.Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    b.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    b.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
    b.Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    b.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    b.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    b.Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_POINT));
    b.Set(R::SAMPLER_ADDRESSU, static_cast<int>(R::ADDRESS_CLAMP));
    b.Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_CLAMP));
    const int sampler = filter ? R::FILTER_LINEAR : R::FILTER_POINT;
    b.Set(R::SAMPLER_MINFILTER, sampler);
    b.Set(R::SAMPLER_MAGFILTER, sampler);
}

// Call it after the last state is set and before the first Submit, since later changes would miss
// the flush.
void Render2d::PrepareImmediateRendering(ImmediateRenderFormat format)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.ApplyMatrices();
    RenderImmediate::SetVertexFormat(format);
    graphics.FlushRenderStates();
}

void Render2d::SetColor(Vertex& vertex, const Color& color)
{
    // The product is truncated, then clamped as an int before narrowing: 0.5 gives 127, and 1.2
    // gives 306, held at 255. Without the clamp 306 would wrap to 50.
    const auto channel = [](float c) { return static_cast<uint8_t>(std::clamp(static_cast<int>(255.0f * c), 0, 255)); };
    vertex.rgba[0] = channel(color.red);
    vertex.rgba[1] = channel(color.green);
    vertex.rgba[2] = channel(color.blue);
    vertex.rgba[3] = channel(color.alpha);
}

void Render2d::Draw(PrimitiveType type, Vertex* vertices, int count, Texture* texture, bool filter, Technique* technique)
{
    // Noted before Begin changes the count, so that Draw closes only a section it opened itself.
    // Inside an open section filter has no effect, as the sampler states are already chosen.
    const bool opened = numBegin == 0;
    if (opened)
        Begin(filter);
    RenderStatesBuffer local;
    local.Set(R::TEXTURE, texture, 0);
    // Without a texture the stage passes on argument 1, which SetRenderStates made the vertex
    // colour, instead of multiplying it by a missing texture.
    const int operation = texture ? R::COMBINEROP_MODULATE : R::COMBINEROP_SELECTARG1;
    local.Set(R::COMBINER_COLOROP, operation, 0);
    local.Set(R::COMBINER_ALPHAOP, operation, 0);
    // Runs before the flush, so states the technique puts into local reach this draw and are
    // undone with the rest by local.Reset.
    if (technique)
        technique->PreRender(&local);
    const ImmediateRenderFormat format = texture ? Vertex3f_ColorRGBA8_TexCoord2f : Vertex3f_ColorRGBA8;
    PrepareImmediateRendering(format);
    Submit(type, vertices, count, format);
    if (technique)
        technique->PostRender();
    // Undone before End, the reverse of the order of setting, so that End has the last word on the
    // states left behind.
    local.Reset();
    if (opened)
        End();
}

void Render2d::Record(const Quad& quad)
{
    std::lock_guard<std::mutex> guard(recordLock);
    // A full list drops its oldest 2048 records in one go, so the remaining ones are shifted once
    // per 2048 calls and not at each call.
    if (quads.size() >= MAX_RECORDED)
        quads.erase(quads.begin(), quads.begin() + MAX_RECORDED / 2);
    quads.push_back(quad);
    // Callers record before Draw can open its own section, so a quad drawn outside one gets 0.
    quads.back().nesting = numBegin;
}

std::vector<Render2d::Quad> Render2d::TakeQuads()
{
    std::lock_guard<std::mutex> guard(recordLock);
    std::vector<Quad> taken(quads.begin(), quads.end());
    quads.clear();
    return taken;
}

void Render2d::RenderQuad(const FRect& rect, Texture* texture, Color color, Vector2* uvs, float depth, bool filter)
{
    Quad quad;
    quad.rect = rect;
    quad.texture = texture;
    quad.color = color;
    Record(quad);

    static const float defaultUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float corners[4][2] = {
        {rect.x, rect.y}, {rect.x + rect.width, rect.y}, {rect.x + rect.width, rect.y + rect.height}, {rect.x, rect.y + rect.height}};
    // Strip order: corners 0, 1, 3, 2.
    static const int order[4] = {0, 1, 3, 2};
    Vertex vertices[4];
    for (int i = 0; i < 4; ++i)
    {
        // Here i is the place in the strip and c the corner. Position and coordinates both use c,
        // so they stay paired: vertex 2 takes corner 3, the bottom left, with default coordinates
        // (0, 1).
        const int c = order[i];
        vertices[i].x = corners[c][0];
        vertices[i].y = corners[c][1];
        vertices[i].z = depth;
        SetColor(vertices[i], color);
        vertices[i].u = uvs ? uvs[c].x : defaultUv[c][0];
        vertices[i].v = uvs ? uvs[c].y : defaultUv[c][1];
    }
    Draw(PRIMITIVETYPE_TRIANGLESTRIP, vertices, 4, texture, filter, nullptr);
}

void Render2d::RenderQuad(const FRect& rect, Texture* texture, Color color, Vector2* uvs, bool filter)
{
    RenderQuad(rect, texture, color, uvs, 0.0f, filter);
}

void Render2d::RenderQuad(const IRect& rect, Texture* texture, Color color, Vector2* uvs, bool filter)
{
    RenderQuad(FRect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                     static_cast<float>(rect.height)),
               texture, color, uvs, filter);
}

void Render2d::RenderQuad(const FRect& rect, Texture* texture, Color color, const FRect& uvRect, bool filter)
{
    // Expands the rectangle into the corner order the other overload expects. With uvRect (0.5, 0,
    // 0.5, 1) u runs from 0.5 to 1, which shows the right half of the texture.
    Vector2 uvs[4] = {Vector2(uvRect.x, uvRect.y), Vector2(uvRect.x + uvRect.width, uvRect.y),
                      Vector2(uvRect.x + uvRect.width, uvRect.y + uvRect.height), Vector2(uvRect.x, uvRect.y + uvRect.height)};
    RenderQuad(rect, texture, color, uvs, filter);
}

void Render2d::RenderQuad(const FRect& rect, Color color) { RenderQuad(rect, nullptr, color, nullptr, true); }

void Render2d::RenderQuad(const FRect& rect, float angle, Texture* texture, Color color, Vector2* uvs, bool filter,
                          Technique* technique)
{
    const Vector2 centre(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
    const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
    const Vector2 offsets[4] = {Vector2(-hw, -hh), Vector2(hw, -hh), Vector2(hw, hh), Vector2(-hw, hh)};
    Vector2 corners[4];
    Color colors[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector2 turned = offsets[i].Rotate(angle);
        corners[i] = Vector2(centre.x + turned.x, centre.y + turned.y);
        colors[i] = color;
    }
    // The corner overload drops the texture when uvs is null, so the whole texture is chosen here.
    Vector2 defaultUvs[4] = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
    RenderQuad(corners, texture, colors, uvs ? uvs : defaultUvs, filter, technique);
}

void Render2d::RenderQuad(const Vector2* corners, Texture* texture, const Color* colors, Vector2* uvs, bool filter,
                          Technique* technique)
{
    if (!corners)
        return;
    Quad quad;
    quad.texture = texture;
    quad.freeQuad = true;
    if (colors)
        quad.color = colors[0];
    // The bounding box serves only the record; the draw uses the corners themselves. A 10 x 10
    // square turned by 45 degrees is recorded about 14.1 wide and high.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    quad.rect = FRect(minX, minY, maxX - minX, maxY - minY);
    Record(quad);

    static const int order[4] = {0, 1, 3, 2};
    Vertex vertices[4];
    for (int i = 0; i < 4; ++i)
    {
        const int c = order[i];
        vertices[i] = Vertex{corners[c].x, corners[c].y, 0.0f, {}, uvs ? uvs[c].x : 0.0f, uvs ? uvs[c].y : 0.0f};
        SetColor(vertices[i], colors ? colors[c] : Color::WHITE);
    }
    // Without coordinates a texture cannot be sampled: draw the colours alone.
    Draw(PRIMITIVETYPE_TRIANGLESTRIP, vertices, 4, uvs ? texture : nullptr, filter, technique);
}

// The corners go out as a list in the given order. Triangles are not recorded, so TakeQuads does
// not return them.
void Render2d::RenderTriangle(const Vector2* corners, Texture* texture, const Color* colors, Vector2* uvs, bool filter)
{
    if (!corners)
        return;
    Vertex vertices[3];
    for (int i = 0; i < 3; ++i)
    {
        vertices[i] = Vertex{corners[i].x, corners[i].y, 0.0f, {}, uvs ? uvs[i].x : 0.0f, uvs ? uvs[i].y : 0.0f};
        SetColor(vertices[i], colors ? colors[i] : Color::WHITE);
    }
    Draw(PRIMITIVETYPE_TRIANGLELIST, vertices, 3, uvs ? texture : nullptr, filter, nullptr);
}

void Render2d::RenderLine(const Vector2& a, const Vector2& b, const Color& color, float width)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A zero length skips the division and leaves dx and dy at 0; all six points then coincide and
    // cover nothing.
    if (length > 0.0f)
        dx /= length, dy /= length;
    dx *= 0.5f * width;
    dy *= 0.5f * width;
    // The direction, scaled to half the width and turned by 90 degrees, is the offset to each
    // side. From (0, 0) to (10, 0) with width 2 it is (0, 1), so the line covers y from -1 to 1
    // and ends exactly at a and b.
    const float nx = -dy, ny = dx;
    const float points[6][2] = {{a.x + nx, a.y + ny}, {a.x - nx, a.y - ny}, {b.x - nx, b.y - ny},
                                {a.x + nx, a.y + ny}, {b.x - nx, b.y - ny}, {b.x + nx, b.y + ny}};
    Vertex vertices[6];
    for (int i = 0; i < 6; ++i)
    {
        vertices[i] = Vertex{points[i][0], points[i][1], 0.0f, {}, 0.0f, 0.0f};
        SetColor(vertices[i], color);
    }
    Draw(PRIMITIVETYPE_TRIANGLELIST, vertices, 6, nullptr, true, nullptr);
}

void Render2d::RenderBox(const FRect& rect, const Color& color, bool filled)
{
    // Only the filled form is recorded as a quad. The outline is four separate lines centred on
    // the edges, so half of each line's width lies outside the rectangle.
    if (filled)
    {
        RenderQuad(rect, color);
        return;
    }
    const Vector2 topLeft(rect.x, rect.y), topRight(rect.x + rect.width, rect.y),
        bottomLeft(rect.x, rect.y + rect.height), bottomRight(rect.x + rect.width, rect.y + rect.height);
    RenderLine(topLeft, topRight, color, 1.0f);
    RenderLine(topRight, bottomRight, color, 1.0f);
    RenderLine(bottomLeft, bottomRight, color, 1.0f);
    RenderLine(topLeft, bottomLeft, color, 1.0f);
}

void Render2d::Blur(Texture* texture, unsigned width, unsigned height, bool horizontal, unsigned taps, float spread,
                    float base, float falloff)
{
    // At least 1, so that the divisions below stay finite without a texture.
    const float textureWidth = texture ? static_cast<float>(std::max(texture->GetWidth(), 1)) : 1.0f;
    const float textureHeight = texture ? static_cast<float>(std::max(texture->GetHeight(), 1)) : 1.0f;
    const float hx = 0.5f / textureWidth, hy = 0.5f / textureHeight;
    const float step = horizontal ? 2.0f * hx : 2.0f * hy;
    Begin(true);
    RenderStatesBuffer pushed;
    // Each tap adds texture colour x constant alpha to the target, so the alpha is the tap's
    // weight and the taps sum up. Vertex colour plays no part, hence the format without it.
    pushed.Set(R::ALPHA_BLENDING, 1);
    pushed.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
    pushed.Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_ONE));
    pushed.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_SELECTARG1), 0);
    pushed.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    pushed.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_SELECTARG1), 0);
    pushed.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
    pushed.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    pushed.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    pushed.Set(R::TEXTURE, texture, 0);
    pushed.Set(R::COMBINER_CONSTANT, Color::WHITE, 0);
    PrepareImmediateRendering(Vertex3f_TexCoord2f);
    lastBlur.clear();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (unsigned i = 0; i < taps; ++i)
    {
        // Taps go outwards in pairs: i = 0, 1, 2, 3, 4 gives k = 0, 1, -1, 2, -2. An odd count is
        // symmetric; an even one above 0 has an extra tap on the positive side.
        const int k = static_cast<int>((i + 1) / 2) * (i % 2 ? 1 : -1);
        const float r = spread * static_cast<float>(k) * step;
        // The centre has full weight whatever base is; the others fall with the square of the
        // distance. With base 0.75 and falloff 0.25, k = 1 weighs 0.5, alpha 127, and k = 2 gives
        // -0.25, held at 0. A base above 1 is capped at alpha 255 below.
        const float weight = i == 0 ? 1.0f : std::max(0.0f, base - falloff * static_cast<float>(k * k));
        const uint8_t alpha = static_cast<uint8_t>(std::min(255.0f, 255.0f * weight));
        SetConstantAlpha(alpha);
        lastBlur.push_back(BlurTap{alpha, r});
        const float du = horizontal ? r : 0.0f, dv = horizontal ? 0.0f : r;
        // The rectangle is the same for each tap and only the coordinates shift, by a multiple of
        // whole texels when spread is whole.
        const Vertex vertices[4] = {{0, 0, 0, {}, hx + du, hy + dv},
                                    {w, 0, 0, {}, 1 + hx + du, hy + dv},
                                    {0, h, 0, {}, hx + du, 1 + hy + dv},
                                    {w, h, 0, {}, 1 + hx + du, 1 + hy + dv}};
        Submit(PRIMITIVETYPE_TRIANGLESTRIP, vertices, 4, Vertex3f_TexCoord2f);
    }
    // The taps changed this alpha outside pushed, so it is set back to full by hand.
    SetConstantAlpha(255);
    pushed.Reset();
    End();
}

void Render2d::RenderNoise(Texture* noise, const FRect& rect, float intensity, float scale, unsigned layers, bool filter,
                           float time, float speed)
{
    Begin(true);
    RenderStatesBuffer pushed;
    pushed.Set(R::ALPHA_BLENDING, 1);
    // The result is target x source colour, so a layer can only darken, and each further layer
    // works on what the earlier ones left.
    pushed.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_ZERO));
    pushed.Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_SOURCECOLOR));
    // The scrolling coordinates leave the 0 to 1 range, so the texture has to repeat; the
    // section's clamping would stretch its edge texels.
    pushed.Set(R::SAMPLER_ADDRESSU, static_cast<int>(R::ADDRESS_WRAP));
    pushed.Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_WRAP));
    const int sampler = filter ? R::FILTER_LINEAR : R::FILTER_POINT;
    pushed.Set(R::SAMPLER_MINFILTER, sampler);
    pushed.Set(R::SAMPLER_MAGFILTER, sampler);
    pushed.Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_NONE));
    pushed.Set(R::TEXTURE, noise, 0);
    pushed.Set(R::CULLING, 0);
    pushed.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
    pushed.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    pushed.Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_COLOR), 0);
    pushed.Set(R::COMBINER_CONSTANT, Color(intensity, intensity, intensity, 1.0f), 0);
    pushed.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 0);
    pushed.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
    PrepareImmediateRendering(Vertex3f_ColorRGBA8_TexCoord2f);
    // Each layer multiplies the frame by 1 - a + a x noise.
    SetNoiseCombiner(true);
    // Carries the 1 - a part as vertex colour. With intensity 0.25 it is 0.75, stored as 191:
    // black noise leaves about 0.75 of the frame after one layer and 0.56 after two.
    Vertex corner{};
    SetColor(corner, Color(1.0f - intensity, 1.0f - intensity, 1.0f - intensity, 1.0f));
    // Keeps the scale equal in both directions: on a 400 x 200 rectangle with scale 2, u spans 2
    // and v spans 1. A zero width falls back to scale instead of dividing by zero.
    const float vExtent = rect.width != 0.0f ? scale * rect.height / rect.width : scale;
    const float offset = 10.23f * time * speed;
    for (unsigned i = 0; i < layers; ++i)
    {
        // Spreads the layers evenly in u so that they do not coincide: four layers lie about 1.57
        // apart. As v follows at 0.3 of u, the noise scrolls along a slant.
        const float u = offset + static_cast<float>(i) * TWO_PI / static_cast<float>(layers);
        const float v = 0.3f * u;
        Vertex vertices[4] = {corner, corner, corner, corner};
        const float positions[4][4] = {{rect.x, rect.y, u, v},
                                       {rect.x + rect.width, rect.y, u + scale, v},
                                       {rect.x, rect.y + rect.height, u, v + vExtent},
                                       {rect.x + rect.width, rect.y + rect.height, u + scale, v + vExtent}};
        for (int k = 0; k < 4; ++k)
        {
            vertices[k].x = positions[k][0];
            vertices[k].y = positions[k][1];
            vertices[k].u = positions[k][2];
            vertices[k].v = positions[k][3];
        }
        Submit(PRIMITIVETYPE_TRIANGLESTRIP, vertices, 4, Vertex3f_ColorRGBA8_TexCoord2f);
    }
    SetNoiseCombiner(false);
    pushed.Reset();
    End();
}
