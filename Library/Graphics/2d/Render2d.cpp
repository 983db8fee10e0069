#include "Library/Graphics/2d/Render2d.h"

#include "Library/Math/Vector2.h"
#include "Library/Util/IRect.h"

#include <algorithm>

void Render2d::Begin(bool)
{
    std::lock_guard<std::mutex> guard(lock);
    ++nesting;
}

void Render2d::End()
{
    std::lock_guard<std::mutex> guard(lock);
    if (nesting > 0)
        --nesting;
}

int Render2d::GetNesting() const
{
    std::lock_guard<std::mutex> guard(lock);
    return nesting;
}

void Render2d::Record(const Quad& quad)
{
    std::lock_guard<std::mutex> guard(lock);
    if (quads.size() >= MAX_RECORDED)
        quads.erase(quads.begin(), quads.begin() + MAX_RECORDED / 2);
    quads.push_back(quad);
    quads.back().nesting = nesting;
}

std::vector<Render2d::Quad> Render2d::TakeQuads()
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<Quad> taken;
    taken.swap(quads);
    return taken;
}

void Render2d::RenderQuad(const FRect& rect, Color color)
{
    Quad quad;
    quad.rect = rect;
    quad.color = color;
    Record(quad);
}

void Render2d::RenderQuad(const FRect& rect, Texture* texture, Color color, Vector2*, bool)
{
    Quad quad;
    quad.rect = rect;
    quad.texture = texture;
    quad.color = color;
    Record(quad);
}

void Render2d::RenderQuad(const IRect& rect, Texture* texture, Color color, Vector2* uvs, bool filter)
{
    RenderQuad(FRect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                     static_cast<float>(rect.height)),
               texture, color, uvs, filter);
}

void Render2d::RenderQuad(const FRect& rect, Texture* texture, Color color, const FRect&, bool)
{
    RenderQuad(rect, texture, color, static_cast<Vector2*>(nullptr), false);
}

void Render2d::RenderQuad(const Vector2* corners, Texture* texture, const Color* colors, Vector2*, bool,
                          Technique*)
{
    Quad quad;
    quad.texture = texture;
    quad.freeQuad = true;
    if (colors)
        quad.color = colors[0];
    if (corners)
    {
        float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (int i = 1; i < 4; ++i)
        {
            minX = std::min(minX, corners[i].x);
            maxX = std::max(maxX, corners[i].x);
            minY = std::min(minY, corners[i].y);
            maxY = std::max(maxY, corners[i].y);
        }
        quad.rect = FRect(minX, minY, maxX - minX, maxY - minY);
    }
    Record(quad);
}
