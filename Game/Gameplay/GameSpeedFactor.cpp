/*
 * Drives the engine's game speed through one fader. Update compares the fader's target with the
 * slow-motion flag and the last requested factor, starts a fade where they disagree, and copies
 * the moving value into the engine settings. Acceleration bypasses fading and sets the speed
 * directly in both directions.
 */
#include "Game/Gameplay/GameSpeedFactor.h"

#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"

#include <algorithm>

namespace
{
float& EngineSpeed()
{
    return CommonSettings::Instance().gameSpeedFactor;
}

constexpr float DEFAULT_FADE_TIME = 1.0f;
} // namespace

void GameSpeedFactor::Init()
{
    Cast* cast = CastManager::Instance().GetCast("Global");
    if (cast == nullptr)
    {
        Error("GameSpeedFactor: there is no cast \"Global\" to join\n");
        return;
    }
    cast->AddMember(this, "GameSpeedFactor", false, false);
}

void GameSpeedFactor::Exit()
{
    if (Cast* cast = CastManager::Instance().GetCast("Global"))
        cast->RemoveMember(this);
}

void GameSpeedFactor::Update(float deltaTime)
{
    // Sampled before the fader advances, because afterwards a fade that ends in this frame would
    // no longer count as running and its final value would be lost.
    const bool wasFading = fader.IsFading();
    if (slowMotionEnabled && !accelerationMode)
    {
        // Slow motion only lowers the target. With the factor at 0.75, a target of 1.0 is
        // replaced, while a fade towards 0.5 carries on.
        if (fader.GetRequestedValue() > slowMotionFactor)
        {
            fader.SetFade(EngineSpeed());
            fader.FadeTo(slowMotionFactor, DEFAULT_FADE_TIME);
        }
    }
    else if (!accelerationMode && factorRequested != fader.GetRequestedValue())
    {
        // This also ends slow motion: once the flag is off, the request of 1.0 differs from the
        // fader's 0.75 and the speed fades back.
        FadeTo(factorRequested, DEFAULT_FADE_TIME);
    }
    fader.Update(deltaTime);
    // Written while a fade runs and once more in the frame it ends.
    if (wasFading)
        EngineSpeed() = fader.GetValue();
}

void GameSpeedFactor::FadeTo(float factor, float time)
{
    // Starting from the speed in force avoids a jump if the engine setting and the fader differ.
    fader.SetFade(EngineSpeed());
    factorRequested = factor;
    fader.FadeTo(slowMotionEnabled ? std::min(factor, slowMotionFactor) : factor, time);
    // An instant change runs no fade, so Update would never write it: write it now.
    if (!fader.IsFading())
        EngineSpeed() = fader.GetValue();
}

void GameSpeedFactor::SetAccelerationMode(bool on)
{
    // Without this, switching on twice would store 10 as the factor to return to.
    if (on == accelerationMode)
        return;
    if (on)
    {
        factorBeforeAcceleration = fader.GetValue();
        fader.SetFade(ACCELERATION_FACTOR);
        EngineSpeed() = ACCELERATION_FACTOR;
    }
    else
    {
        fader.SetFade(factorBeforeAcceleration);
        EngineSpeed() = factorBeforeAcceleration;
    }
    accelerationMode = on;
}

void GameSpeedFactor::Reset()
{
    slowMotionEnabled = false;
    // The flag has to be cleared first, or FadeTo would cap the 1.0 at the slow-motion factor.
    FadeTo(1.0f, 0.0f);
    EngineSpeed() = 1.0f;
}

void GameSpeedFactor::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("GameSpeedFactor", name);
    serializer->SectionEnd();
}

void GameSpeedFactor::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("GameSpeedFactor", name);
    serializer->Update("Slow Motion Enabled", &slowMotionEnabled);
    if (serializer->IsReading())
    {
        const float factor = slowMotionEnabled ? slowMotionFactor : 1.0f;
        fader.SetFade(factor);
        EngineSpeed() = factor;
    }
    serializer->SectionEnd();
}
