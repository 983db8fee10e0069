#pragma once
// The level's background atmosphere: looping events in two slots (the main
// ambience and an additional one), each blending from its current to its next
// event with a crossfader, over a time or set by hand. The slot volumes are
// scaled by global factors other systems fade and by the distance from the
// listener to the player. A separate stream plays the negative-place effect.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/Fader.h"

class SoundEvent;

class AmbiencePlayer : public Singleton<AmbiencePlayer>, public Object
{
public:
    enum AmbienceSlot
    {
        AMBIENCE_SLOT_0 = 0,
        AMBIENCE_SLOT_1 = 1,
        AMBIENCE_SLOT_COUNT = 2,
    };

    struct SlotSettings
    {
        SoundEvent* event = nullptr;
        SoundEvent* nextEvent = nullptr;
        float volume = 1.0f;
        float nextVolume = 1.0f;
        float pitch = 0.0f;
        float nextPitch = 0.0f;
        float currentVolume = 0.0f;
        Fader crossFader{0.0f};
        bool crossFadeInProgress = false;
        // Blend factor from volume (0) to nextVolume (1); it stands at 1
        // after the defaults, so a first SetVolume acts at the next update.
        Fader volumeFader{1.0f};
        Fader pitchFader{0.0f};
        bool manualCrossFadeInProgress = false;
    };

    static constexpr const char* NEGATIVE_PLACE_STREAM = "ZAV_01/streams/negative_place_ambience";
    static constexpr float NEGATIVE_PLACE_FADE_OUT = 1.0f;
    static constexpr int CHEAT_DEBUG_OUTPUT = 108;
    static constexpr int CHEAT_MUTE_AMBIENCE = 121;
    // A volume change the run account lists: smaller steps (a blend by hand) go unlisted.
    static constexpr float VOLUME_REPORT_STEP = 0.05f;

    ~AmbiencePlayer() override;
    const char* GetClassName() const override { return "AmbiencePlayer"; }

    void Init();
    void Exit();
    void OnLevelExit();
    void Update(float dt);

    bool SetAmbience(AmbienceSlot slot, const char* path);
    bool SetAndCrossfadeAmbience(AmbienceSlot slot, const char* path, float time, bool manual);
    bool SetAndCrossfadeAmbience(AmbienceSlot slot, int id, float time, bool manual);
    // The slot takes the event over and the caller's pointer is cleared.
    bool SetAndCrossfadeAmbience(AmbienceSlot slot, SoundEvent*& event, float time, bool manual);
    bool LeaveManualCrossFade(AmbienceSlot slot, float target, float time);
    bool SetManualCrossFadeValue(AmbienceSlot slot, float value);
    void SetVolume(AmbienceSlot slot, float volume, float time);
    void SetPitch(AmbienceSlot slot, float pitch, float time);
    bool StopAmbience(AmbienceSlot slot, float time);
    bool IsFree(AmbienceSlot slot) const { return Slot(slot).event == nullptr; }
    float CalculateCurrentVolume(AmbienceSlot slot, bool next) const;

    void Serialize(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;

    SlotSettings ambienceSlots[AMBIENCE_SLOT_COUNT];
    float distanceVolumeFactor = 1.0f;
    float maxDistance = 40.0f;
    float minDistance = 0.0f;
    float maxDistanceVolume = 0.5f;
    float minDistanceVolume = 1.0f;
    Fader combatVolumeFactor{1.0f};
    Fader negativePlaceVolumeFader{0.0f};
    SoundEvent* negativePlaceEvent = nullptr;
    Fader redeemedVolumeFactor{1.0f};
    Fader negativePlaceFactor{1.0f};
    Fader combatNegativePlaceFactor{1.0f};
    Fader cutsceneVolumeFactor{1.0f};
    Fader windVolumeFactor{1.0f};

private:
    SlotSettings& Slot(AmbienceSlot slot) { return ambienceSlots[slot == AMBIENCE_SLOT_1 ? 1 : 0]; }
    const SlotSettings& Slot(AmbienceSlot slot) const { return ambienceSlots[slot == AMBIENCE_SLOT_1 ? 1 : 0]; }
    // The event and next event released, the slot back to its defaults.
    void ClearSlot(SlotSettings& slot);
    // Takes the new next event (or none) and starts the crossfade to it.
    void BeginCrossfade(SlotSettings& slot, SoundEvent* next, float time, bool manual);
    void UpdateDistanceFactor();
    void UpdateNegativePlace(float dt);
    void DebugOutput();
};
