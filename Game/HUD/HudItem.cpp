/*
 * Keeps the fade state shared by the HUD elements and draws their rectangles. Fade only records a
 * direction and a duration, apart from an immediate fade in; Update then moves itemAlpha and
 * clears isVisible once a fade out reaches 0. With autoFadeMode on, BarValueChanged fades the item
 * in and restarts a timer, and Update fades it out when that timer runs over. A subclass that
 * overrides Update without calling this one loses all of that.
 */
#include "Game/HUD/HudItem.h"

#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

void HudItem::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("HudItem", name);
    alignment.Serialize(serializer, "Alignment");
    serializer->SectionEnd();
}

void HudItem::SetRenderLayer(int layer)
{
    renderLayer = std::max(layer, 1);
}

void HudItem::Fade(bool in, float time)
{
    // A repeated call in the running direction is ignored, so calling Fade every frame neither
    // restarts the fade nor changes its duration.
    if ((in && shouldFadeIn) || (!in && shouldFadeOut))
        return;
    if (in)
    {
        shouldFadeIn = true;
        shouldFadeOut = false;
        isVisible = true;
        if (time <= -1.0f)
            fadeTime = DEFAULT_FADE_TIME;
        else if (std::fabs(time) <= FLT_EPSILON)
        {
            shouldFadeIn = false;
            itemAlpha = 1.0f;
        }
        else
            fadeTime = time;
        return;
    }
    fadeTime = time == -1.0f ? DEFAULT_FADE_TIME : time;
    shouldFadeOut = true;
    shouldFadeIn = false;
}

void HudItem::Update(float deltaTime)
{
    if (autoFadeMode)
    {
        lastBarUpdateTimer += deltaTime;
        if (lastBarUpdateTimer > autoFadeOutTime)
            Fade(false, -1.0f);
    }
    if (shouldFadeIn)
    {
        // The step is a share of the full range: 0.03 s of a 0.3 s fade adds 0.1. A fade that
        // starts at half opacity therefore takes half the time. The test for 0 avoids the division
        // and ends the fade at once.
        itemAlpha = fadeTime <= 0.0f ? 1.0f : std::min(1.0f, itemAlpha + deltaTime / fadeTime);
        if (itemAlpha >= 1.0f)
            shouldFadeIn = false;
    }
    else if (shouldFadeOut)
    {
        itemAlpha = fadeTime <= 0.0f ? 0.0f : std::max(0.0f, itemAlpha - deltaTime / fadeTime);
        if (itemAlpha <= 0.0f)
        {
            shouldFadeOut = false;
            isVisible = false;
        }
    }
}

void HudItem::BarValueChanged(float, bool)
{
    if (!autoFadeMode)
        return;
    lastBarUpdateTimer = 0.0f;
    Fade(true, -1.0f);
}

void HudItem::SetAlignment(Align2d::CoordAlign left, Align2d::CoordAlign top, Align2d::SizeAlign width,
                           Align2d::SizeAlign height)
{
    alignment = Align2d::Specifier(left, top, width, height);
}

FRect HudItem::ScreenRect(MenuRectStack* stack, const FRect& rect) const
{
    const FRect converted = Align2d::ConvertRect(rect, alignment);
    Vector2 corners[4];
    stack->Transform(converted, corners);
    // Only two opposite corners are used, so the result matches the transformed shape only while
    // the stack does not rotate or skew it.
    return FRect(corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
}

void HudItem::DrawRect(MenuRectStack* stack, const FRect& rect, Texture* texture, const Color& color,
                       const FRect& uvRect) const
{
    Vector2 corners[4] = {Vector2(rect.x, rect.y), Vector2(rect.x + rect.width, rect.y),
                          Vector2(rect.x + rect.width, rect.y + rect.height), Vector2(rect.x, rect.y + rect.height)};
    if (stack != nullptr)
        stack->Transform(Align2d::ConvertRect(rect, alignment), corners);
    // The correction works on final screen corners, so it has to come after the alignment and the
    // stack.
    Align2d::CorrectRatio(corners, 4);
    const Color colors[4] = {color, color, color, color};
    Vector2 uvs[4] = {Vector2(uvRect.x, uvRect.y), Vector2(uvRect.x + uvRect.width, uvRect.y),
                      Vector2(uvRect.x + uvRect.width, uvRect.y + uvRect.height),
                      Vector2(uvRect.x, uvRect.y + uvRect.height)};
    Render2d::Instance().RenderQuad(corners, texture, colors, texture ? uvs : nullptr, true, nullptr);
}

Texture* LoadHudTexture(const char* name)
{
    BeginAllocGroup(ALLOCGROUP_HUD);
    Texture* texture =
        TextureManager::Instance().Load(name, 1, false, true, true, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    EndAllocGroup();
    return texture;
}

void ReleaseHudTexture(Texture*& texture)
{
    if (texture != nullptr)
        texture->RemoveReference();
    // The caller's own pointer is cleared through the reference, which makes a second release do
    // nothing.
    texture = nullptr;
}
