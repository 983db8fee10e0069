/*
 * Plays gesture hints as a timed sequence of steps cut from one texture. GestureConfig reads the
 * steps and the texture from settings and works out the size the steps span; HudGesture walks
 * through the steps of one gesture type. It keeps just an index and asks the Hud for the step at
 * each use, and a null answer means that nothing is shown. Init has to run before anything can be
 * drawn, as it supplies the texture and picks the first step.
 */
#include "Game/HUD/HudGesture.h"

#include "Game/HUD/Hud.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/Serializer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* const HudGesture::GESTURE_NAMES[GESTURETYPE_COUNT] = {
    "LeftSlash", "LeftPunch", "RightSlash", "RightPunch", "Wiggle",
    "RotatingRemote", "Balance", "Balance2", "Rescue", "Rip"};

namespace
{
bool FiniteGestureRect(const FRect& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
} // namespace

void GestureConfig::CleanUp()
{
    filename = String();
    steps.clear();
    ReleaseHudTexture(texture);
}

void GestureConfig::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Gesture", name);
    serializer->Hint("Texture", "filename");
    serializer->Update("Texture", filename);
    serializer->Section("Steps", "Unknown");
    int count = static_cast<int>(steps.size());
    serializer->Update("Count", &count);
    // The clamp comes before the resize, so a negative or huge count in the settings cannot reach
    // the vector.
    count = std::clamp(count, 0, MAX_STEPS);
    if (serializer->IsReading() && count != static_cast<int>(steps.size()))
    {
        steps.resize(static_cast<size_t>(count));
        serializer->Hint("Count", "changed");
    }
    char key[32];
    for (int n = 1; n <= count; ++n)
    {
        GestureStep& step = steps[static_cast<size_t>(n - 1)];
        std::snprintf(key, sizeof(key), "Type %i", n);
        serializer->Hint(key, "combobox [Image][Blank][Dummy]");
        // The type decides which keys follow: an image has Rect, Offset and Time, a blank only
        // Time, a dummy none. A value outside the enum becomes a dummy, which playback skips.
        const int oldType = step.type;
        serializer->Update(key, &step.type);
        if (step.type < GestureStep::TYPE_IMAGE || step.type > GestureStep::TYPE_DUMMY)
            step.type = GestureStep::TYPE_DUMMY;
        if (step.type != oldType)
            serializer->Hint(key, "changed");
        if (step.type == GestureStep::TYPE_IMAGE)
        {
            std::snprintf(key, sizeof(key), "Rect %i", n);
            // Values are read into a copy and taken over only when finite, so a NaN or infinity
            // leaves the former value in place.
            FRect rect = step.textureRect;
            serializer->Update(key, &rect);
            if (FiniteGestureRect(rect))
                step.textureRect = rect;
            std::snprintf(key, sizeof(key), "Offset %i", n);
            Vector2 offset = step.offset;
            serializer->Update(key, &offset);
            if (std::isfinite(offset.x) && std::isfinite(offset.y))
                step.offset = offset;
        }
        if (step.type != GestureStep::TYPE_DUMMY)
        {
            std::snprintf(key, sizeof(key), "Time %i", n);
            float time = step.time;
            serializer->Update(key, &time);
            if (std::isfinite(time))
                step.time = time;
        }
    }
    serializer->SectionEnd();
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    ReleaseHudTexture(texture);
    if (!filename.IsEmpty())
        texture = LoadHudTexture(filename.c_str());
    filename = String();
    const float width = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
    const float height = texture ? static_cast<float>(texture->GetHeight()) : 0.0f;
    for (const GestureStep& step : steps)
    {
        // The rectangle is in texture coordinates, so it is scaled by the texture's size and
        // doubled: 0.25 of a 256 wide texture with an offset of 10 gives 2 * 64 + 10 = 138.
        // Without a texture only the offsets count.
        overallSize.x = std::max(overallSize.x, 2.0f * step.textureRect.width * width + step.offset.x);
        overallSize.y = std::max(overallSize.y, 2.0f * step.textureRect.height * height + step.offset.y);
    }
}

HudGesture::~HudGesture()
{
    ReleaseHudTexture(gestureTexture);
}

void HudGesture::Init(Texture* texture, GestureTypes gesture)
{
    Exit();
    type = gesture;
    gestureTexture = texture;
    if (gestureTexture != nullptr)
        gestureTexture->AddReference();
    // NextStep advances before it looks, so starting at -1 makes step 0 the first candidate. Exit
    // has hidden the item, so a fade in must follow before it is seen.
    currentStep = -1;
    NextStep();
}

void HudGesture::Exit()
{
    // A fade out of 0 seconds takes effect only in the next Update; alpha and visibility are set
    // directly to hide the item now.
    Fade(false, 0.0f);
    itemAlpha = 0.0f;
    isVisible = false;
    ReleaseHudTexture(gestureTexture);
}

void HudGesture::NextStep()
{
    const int count = Hud::Instance().GetGestureStepCount(type);
    if (count <= 0)
        return;
    // Dummies are passed over; after one whole cycle of them nothing is shown.
    for (int tries = 0; tries < count; ++tries)
    {
        // With three steps the index runs 0, 1, 2, 0. An index left beyond a shorter list also
        // returns to 0.
        currentStep = currentStep + 1 >= count || currentStep < -1 ? 0 : currentStep + 1;
        const GestureStep* step = Hud::Instance().GetGestureStep(type, currentStep);
        if (step != nullptr && step->type != GestureStep::TYPE_DUMMY)
        {
            timer = 0.0f;
            return;
        }
    }
    currentStep = -1;
}

const GestureStep* HudGesture::GetCurrentStep() const
{
    const GestureStep* step = currentStep >= 0 ? Hud::Instance().GetGestureStep(type, currentStep) : nullptr;
    return step != nullptr && step->type != GestureStep::TYPE_DUMMY ? step : nullptr;
}

void HudGesture::Update(float deltaTime)
{
    HudItem::Update(deltaTime);
    const GestureStep* step = GetCurrentStep();
    if (step == nullptr)
        return;
    timer += deltaTime;
    // The timer runs while the item is hidden too. At most one step is passed per Update, and
    // NextStep restarts the timer at 0, dropping any excess time.
    if (timer >= step->time)
        NextStep();
}

void HudGesture::Render(MenuRectStack* stack)
{
    const GestureStep* step = GetCurrentStep();
    if (!isVisible || step == nullptr || step->type != GestureStep::TYPE_IMAGE || gestureTexture == nullptr)
        return;
    const Vector2* overall = Hud::Instance().GetGestureSize(type);
    const Vector2 size = overall ? *overall : Vector2(0.0f, 0.0f);
    const float width = 2.0f * step->textureRect.width * static_cast<float>(gestureTexture->GetWidth());
    const float height = 2.0f * step->textureRect.height * static_cast<float>(gestureTexture->GetHeight());
    // The box of the overall size sits in the bottom right corner of displayRect. With x 100,
    // width 300, overall width 138 and offset 10, a 128 wide step starts at 272 and ends at 400,
    // the right edge.
    const FRect quad(displayRect.x + step->offset.x + displayRect.width - size.x,
                     displayRect.y + step->offset.y + displayRect.height - size.y, width, height);
    DrawRect(stack, quad, gestureTexture, Color(1.0f, 1.0f, 1.0f, itemAlpha), step->textureRect);
}

void HudGesture::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("HudGesture", name);
    serializer->Update("Display Rect", &displayRect);
    serializer->SectionEnd();
    HudItem::Serialize(serializer, name);
}
