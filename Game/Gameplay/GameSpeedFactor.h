#pragma once
// Fades the global game-speed factor (slow motion, acceleration, cutscene and
// death slow-downs) and writes it into the engine settings, which the frame
// clock applies to the game time.

#include "Library/Util/Fader.h"
#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"

class GameSpeedFactor : public Singleton<GameSpeedFactor>, public Object
{
public:
    static constexpr float ACCELERATION_FACTOR = 10.0f;
    static constexpr float DEFAULT_SLOW_MOTION_FACTOR = 0.75f;

    GameSpeedFactor() : fader(1.0f) {}

    const char* GetClassName() const override { return "GameSpeedFactor"; }
    // An empty section.
    void Serialize(Serializer* serializer, const char* name) override;
    // "Slow Motion Enabled"; after reading the speed is set at once.
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // Joins and leaves the cast "Global" as "GameSpeedFactor".
    void Init();
    void Exit();

    // Once per frame.
    void Update(float deltaTime);
    // Fades to the factor over time seconds; with slow motion on, to at most
    // the slow-motion factor.
    void FadeTo(float factor, float time);
    // The x10 fast-forward: on and off returns exactly to the factor that
    // was current when it was switched on.
    void SetAccelerationMode(bool on);
    // Slow motion off, speed 1.0 at once.
    void Reset();
    void OnLevelInit() { Reset(); }
    void OnLevelExit() { Reset(); }

    float GetFactor() const { return fader.GetValue(); }
    bool IsAccelerationMode() const { return accelerationMode; }

    // Set by game code.
    bool slowMotionEnabled = false;
    // The speed of slow motion and the cap of every fade while it is on.
    float slowMotionFactor = DEFAULT_SLOW_MOTION_FACTOR;

private:
    Fader fader;
    bool accelerationMode = false;
    float factorBeforeAcceleration = 1.0f;
    float factorRequested = 1.0f;
};
