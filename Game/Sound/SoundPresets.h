#pragma once
// Reusable sets of character sound settings. A SoundSetting lists sound
// events (a category number and an event path, used by id) and event groups
// to preload within a radius; a SoundSettingPreset is a named one. The
// manager (the member "Sound Presets" of the cast "Sound") holds all presets;
// a SoundPresetObject owns a preset of its own and may name a manager preset
// instead, whose values are then copied into its own.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

#include <vector>

class SoundSetting
{
public:
    struct CategoryNamePair
    {
        int category = 0;
        String eventName = "none";
        int eventId = -1;
    };

    SoundSetting() = default;
    SoundSetting(const SoundSetting& other) = default;
    SoundSetting& operator=(const SoundSetting& other) = default;
    virtual ~SoundSetting() = default;

    // Out of range: 0, -1 and an empty name.
    int GetEventCategory(unsigned i) const;
    int GetEventID(unsigned i) const;
    String& GetGroupName(unsigned i);
    // Copies this setting into the other one (toOther) or the other one into this.
    void CopySettings(SoundSetting& other, bool toOther);
    virtual void Serialize(Serializer* serializer, const char* name);

    int numEvents = 0;
    std::vector<CategoryNamePair> events;
    bool usePreloadRadius = true;
    float loadRadius = 15.0f;
    float unloadRadius = 20.0f;
    int numGroups = 0;
    std::vector<String> groups;
};

class SoundSettingPreset : public SoundSetting
{
public:
    SoundSettingPreset() = default;
    SoundSettingPreset(const String& name, SoundSettingPreset& source);
    // This takes the other's name and settings (takeOther), or the other this preset's.
    void CopyPreset(SoundSettingPreset& other, bool takeOther);
    void Serialize(Serializer* serializer, const char* name) override;

    String presetName = "not set";
    bool presetNameHasChanged = false;
};

class SoundPresetObject
{
public:
    SoundPresetObject();
    virtual ~SoundPresetObject();
    SoundPresetObject(const SoundPresetObject&) = delete;
    SoundPresetObject& operator=(const SoundPresetObject&) = delete;

    // The owner applies the preset's events and groups.
    virtual void ApplySoundPreset(SoundSettingPreset* preset) = 0;
    virtual void Serialize(Serializer* serializer, const char* name);

    String usedPresetName;
    SoundSettingPreset* preset = nullptr;

private:
    // Copies the manager's preset into the own one and applies it; false when the manager has none of that name.
    bool TakeManagerPreset(const String& name);
};

class SoundPresetManager : public Singleton<SoundPresetManager>, public Object
{
public:
    static constexpr unsigned REGISTERED_OBJECTS_RESERVE = 128;

    SoundPresetManager();
    ~SoundPresetManager() override;
    const char* GetClassName() const override { return "SoundPresetManager"; }

    int GetPresetsCount() const { return static_cast<int>(presets.size()); }
    // Null out of range.
    SoundSettingPreset* GetPresets(int i) const;
    SoundSettingPreset* GetPresets(const String& name) const;
    void AddSoundPresetObject(SoundPresetObject* object);
    bool RemoveSoundPresetObject(SoundPresetObject* object);
    void UpdatePresetInstances(SoundSettingPreset* preset, const String& oldName);
    void DeletePresets();
    // The editor button "Create New Set".
    static bool OnCreateNewSet(Object* target, int);
    void Serialize(Serializer* serializer, const char* name) override;

    std::vector<SoundSettingPreset*> presets;
    String currentPresets;
    std::vector<SoundPresetObject*> registeredSoundPresetObjects;
};
