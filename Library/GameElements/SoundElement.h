#pragma once
// Level elements that play one event of the level's sound project: a
// waterfall, wind in a gap, a humming shrine. SoundElement2D plays it without
// position; SoundElement3D places it with a rolloff shape and distances,
// optionally following another element. Both create the event from its name,
// apply user parameters and loop counts, fade it in and out on request, follow
// the listener's indoor/outdoor area and keep their play state in the save data.

#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Util/Fader.h"
#include "Library/Util/String.h"

#include <vector>

class SoundElement : public GameElement
{
public:
    struct ParameterPair
    {
        String parameterName;
        float parameterValue = 0.0f;
    };

    // Seconds the area factor takes to follow a change of the listener's area.
    static constexpr float AREA_FADE_TIME = 1.5f;

    SoundElement() = default;
    ~SoundElement() override;
    const char* GetClassName() const override { return "SoundElement"; }

    virtual void Create();
    virtual void Destroy();
    void Reset() override;
    void Update(float dt) override;
    void Render() override {}

    void FadeIn(float time);
    void FadeOut(float time);
    void SetVolume(float value, float time) { volumeFader.FadeTo(value, time); }
    void SetPitch(float value, float time) { pitchFader.FadeTo(value, time); }
    bool KeyOff();
    void Stop(bool immediate);
    void SetLoopCount(int minimum, int maximum);
    virtual void SetArea(LevelArea area);

    void Serialize(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;

    // The element as a sound element, or null.
    static SoundElement* FromElement(GameElement* element) { return dynamic_cast<SoundElement*>(element); }
    SoundEvent* GetSoundEvent() const { return soundEvent; }

    SoundEvent* soundEvent = nullptr;
    int eventIndex = 0;
    String eventName;
    bool shouldPlay = true;
    bool shouldPlayOnStart = true;
    float volume = 1.0f;
    float pitch = 0.0f;
    bool playing = false;
    Fader volumeFader{1.0f};
    Fader typeVolumeFader{1.0f};
    Fader pitchFader{0.0f};
    int numParameters = 0;
    std::vector<ParameterPair> parameters;
    bool overRideTemplateSettings = false;
    String groupName;
    int minLoopCount = 1;
    int maxLoopCount = 1;
    float fadeTime = 0.0f;
    bool hasPlayed = false;
    LevelArea type = AREA_BOTH;

protected:
    // The keys of the section "EventElement"; reading re-creates the event.
    void SerializeEventElement(Serializer* serializer, const char* name);
    // The keys of the section "SoundElement" of the save data.
    void SerializePlayState(Serializer* serializer, const char* name);
};

class SoundElement2D : public SoundElement
{
public:
    const char* GetClassName() const override { return "SoundElement2D"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
};

class SoundElement3D : public SoundElement
{
public:
    // The distance within which the event is active, relative to its maximum distance.
    static constexpr float ACTIVATE_DISTANCE_FACTOR = 1.3f;

    const char* GetClassName() const override { return "SoundElement3D"; }
    void Reset() override;
    void Update(float dt) override;
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void SetMinMaxDistance(float minimum, float maximum);
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;

    SoundEvent::Rolloff rolloff = SoundEvent::ROLOFF_LINEAR;
    float minDistance = 5.0f;
    float maxDistance = 10.0f;
    float activateDistance = 15.0f;
    int shape = SoundEvent::SHAPE_SPHERE;
    float cylinderHeight = 2.0f;
    float rectangleDepth = 1.0f;
    float fullPercentageDepth = 0.8f;
    bool manualPanning = false;
    GameElementPointer targetSoundPosition;

private:
    // Without override the event's own rolloff and distances win.
    void TakeTemplateSettings();
    void Apply3dSettings(bool fromSerialize);
};
