/*
 * Shows a texture for a short time after HOME is triggered on a controller, fading it in and out.
 * Update works in two states: hidden, it polls the controllers; visible, it measures the time
 * since the press and hides the icon once that time is up. Render only reads what Update left,
 * turning frameTime into an opacity. Init must come first, as it loads the texture and takes the
 * icon's area from it.
 */
#include "Library/Main/wii/HBMIcon.h"

#include "Console/OS/OS.h"
#include "Console/WPAD/WPAD.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Platform/Platform.h"

#include <algorithm>

void HBMIcon::Init()
{
    BeginAllocGroup(ALLOCGROUP_MENU);
    texture =
        TextureManager::Instance().Load("<CP>\\Menu\\Textures\\wii_homebutton_unavailable.tga", 1, false,
                                        false, true, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    EndAllocGroup();
    const RenderDevice* device = GraphicsManager::Instance().renderDevice;
    // A wide picture stretches its contents sideways by 4/3, so the width is cut to 0.75 to keep
    // the icon's shape: 64 becomes 48.
    const bool wide = device && device->IsWideScreen();
    const float width = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
    const float height = texture ? static_cast<float>(texture->GetHeight()) : 0.0f;
    area = FRect(20.0f, 20.0f, wide ? width * 0.75f : width, height);
}

void HBMIcon::Exit()
{
    if (texture)
        texture->RemoveReference();
    texture = nullptr;
}

void HBMIcon::Update()
{
    ++updateCount;
    if (isVisible)
    {
        const float seconds = static_cast<float>(OSTicksToSeconds(OSGetTime() - timer));
        frameTime = seconds;
        if (seconds >= SHOW_TIME)
            Reset();
        return;
    }
    WiiInput& input = WiiInput::Instance();
    input.Update(1.0f / 60.0f);
    for (int i = 0; i < WiiInput::MAX_CONTROLLERS; ++i)
    {
        if (input.GetButtonsTriggered(i) & WPAD_BUTTON_HOME)
        {
            // The time is set before isVisible, so a draw thread that sees the icon as visible
            // does not use the time of the previous showing.
            timer = OSGetTime();
            frameTime = 0.0f;
            isVisible = true;
            return;
        }
    }
}

// The opacity rises over the first 0.25 s, stays at 1 until 1.25 s and falls to 0 at 1.5 s. Both
// 0.125 s and 1.375 s give 0.5, and times outside the range are clamped to 0.
float HBMIcon::AlphaAt(float t)
{
    float alpha;
    if (t < FADE_TIME)
        alpha = t / FADE_TIME;
    else if (t <= SHOW_TIME - FADE_TIME)
        alpha = 1.0f;
    else
        alpha = (SHOW_TIME - t) / FADE_TIME;
    return std::min(1.0f, std::max(0.0f, alpha));
}

// With a 640 x 480 screen and a 16:9 picture, the picture is 360 high, each bar is 60, and the
// icon moves from y 20 to y 80.
FRect HBMIcon::GetDrawRect() const
{
    FRect rect = area;
    const float width = Align2d::currentSize.x;
    const float height = Align2d::currentSize.y;
    const float aspect = CommonSettings::Instance().letterBoxAspect;
    // A screen narrower than the picture's aspect has bars above and below.
    if (height > 0.0f && aspect > 0.0f && width / height < aspect)
        rect.y += (height - width / aspect) * 0.5f;
    return rect;
}

void HBMIcon::Render()
{
    ++renderCount;
    if (!isVisible)
        return;
    const Color color(1.0f, 1.0f, 1.0f, AlphaAt(frameTime));
    Render2d::Instance().RenderQuad(GetDrawRect(), texture, color, nullptr, false);
}
