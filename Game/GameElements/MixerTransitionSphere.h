#pragma once
// A sphere with an inner and an outer sound: walking in from the outer
// radius crossfades slot 0's ambience toward the inner one by the distance,
// and crossing the inner radius applies the inner reverb, stinger, music and
// volumes; walking back out past the inner radius and leaving applies the
// outer ones. Two preload modules keep the inner groups loaded near the
// centre and the outer ones beyond the inner radius.

#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Library/Sound/SoundPreloadModule.h"
#include "Library/Util/String.h"

class MixerTransitionSphere : public TriggerShape
{
public:
    // Sphere only.
    static constexpr int ALLOWED_TYPES = 2;

    MixerTransitionSphere();

    const char* GetClassName() const override { return "MixerTransitionSphere"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render() override { TriggerShape::Render(); }
    void Update(float deltaTime) override;
    void OnEvent(const GameEvent& event) override;

    // The length of the trigger's scale.
    float GetOuterRadius() const;
    // 0 beyond the outer radius, 1 inside the inner one, linear between.
    float CrossValue() const;

    String reverbOutside = String("none");
    float amountReverbOutside = 0.0f;
    String reverbInside = String("none");
    float amountReverbInside = 0.0f;
    String innerMusicName;
    float innerMusicVolume = 1.0f;
    String outerMusicName;
    float outerMusicVolume = 1.0f;
    String stingerName;
    float innerAmbienceVolume = 1.0f;
    float outerAmbienceVolume = 1.0f;
    String innerAmbienceName;
    String outerAmbienceName;
    float innerRadius = 1.0f;
    SoundPreloadModule preloadInnerModule;
    SoundPreloadModule preloadOuterModule;
    bool enterFromOutside = false;
    float distance = 999.0f;
    float lastDistance = 999.0f;

private:
    void ApplySettings(const String& reverb, float amount, float musicVolume, const String& music,
                       float ambienceVolume);
    void LeaveToInside();
    void LeaveToOutside();
    void CrossfadeTo(const String& ambience);
    void PlaceModules();
    void ReportSphere(const char* what) const;
};
