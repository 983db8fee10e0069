#include "Library/Graphics/2d/Render2d.h"

#include "Library/Debug/CallTrace.h"

#include <algorithm>

namespace
{

int g_nesting = 0;
bool g_recording = false;
std::vector<Render2d::Quad> g_quads;
Render2d::QuadObserver g_observer = nullptr;
void* g_observerUser = nullptr;

void Add(const FRect& rect, const Texture* texture, Color color)
{
    Render2d::Quad quad{rect, texture, color};
    if (g_recording)
        g_quads.push_back(quad);
    if (g_observer)
        g_observer(quad, g_observerUser);
}

} // namespace

void Render2d::Init()
{
    CallTrace::Record("Render2d::Init");
}

void Render2d::Exit()
{
    CallTrace::Record("Render2d::Exit");
}

void Render2d::Begin(bool)
{
    ++g_nesting;
}

void Render2d::End()
{
    if (g_nesting > 0)
        --g_nesting;
}

int Render2d::GetNesting()
{
    return g_nesting;
}

void Render2d::RenderQuad(const FRect& rect, Color color)
{
    Add(rect, nullptr, color);
}

void Render2d::RenderQuad(const FRect& rect, Texture* texture, Color color, Vector2*, bool)
{
    Add(rect, texture, color);
}

void Render2d::RenderQuad(const IRect& rect, Texture* texture, Color color, Vector2*, bool)
{
    Add(FRect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
              static_cast<float>(rect.height)),
        texture, color);
}

void Render2d::RenderQuad(const FRect& rect, Texture* texture, Color color, const FRect&, bool)
{
    Add(rect, texture, color);
}

void Render2d::RenderQuad(const Vector2* corners, Texture* texture, const Color* colors, Vector2*, bool,
                          Technique*)
{
    // The bounding rectangle of the four corners stands for the quad.
    float left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (int i = 1; i < 4; ++i)
    {
        left = std::min(left, corners[i].x);
        right = std::max(right, corners[i].x);
        top = std::min(top, corners[i].y);
        bottom = std::max(bottom, corners[i].y);
    }
    Add(FRect(left, top, right - left, bottom - top), texture, colors ? colors[0] : Color::WHITE);
}

void Render2d::StartRecording()
{
    g_quads.clear();
    g_recording = true;
}

void Render2d::StopRecording()
{
    g_recording = false;
}

std::vector<Render2d::Quad> Render2d::GetRecordedQuads()
{
    return g_quads;
}

void Render2d::SetQuadObserver(QuadObserver observer, void* user)
{
    g_observer = observer;
    g_observerUser = user;
}
