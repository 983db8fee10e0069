#pragma once
// A value that fades linearly toward a requested value at a speed in units
// per second.

class Serializer;

class Fader
{
public:
    explicit Fader(float value = 0.0f) : currentValue(value) {}

    // Current and requested become the value; the fade stops.
    void SetFade(float value);
    // Fades to the target over time seconds; a time of at most the float
    // epsilon sets it at once. Asking again for the target of a running fade
    // keeps its speed.
    void FadeTo(float target, float time);
    void Update(float deltaTime);
    // Current 1.0, requested 0.0, no fade.
    void Reset();

    float GetValue() const { return currentValue; }
    float GetRequestedValue() const { return requestedValue; }
    float GetDeltaFade() const { return deltaFade; }
    bool IsFading() const { return deltaFade != 0.0f; }

    void Serialize(Serializer* serializer, const char* name);

private:
    float currentValue;
    float requestedValue = 0.0f;
    // Change per second; 0 when no fade runs.
    float deltaFade = 0.0f;
};
