#pragma once
// Keeps a list of sound groups loaded only while the listener is near its
// owner: loads their event data when the listener comes within the load
// radius of `position`, frees it beyond the unload radius (the other way
// round when the unload radius is the smaller). A plain member of elements
// that need sound nearby (mini-game triggers, crossfade zones, character
// sound controllers).

#include "Library/Base/Object.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

#include <vector>

class SoundPreloadModule : public Object
{
public:
    SoundPreloadModule() = default;
    ~SoundPreloadModule() override;
    SoundPreloadModule(const SoundPreloadModule&) = delete;
    SoundPreloadModule& operator=(const SoundPreloadModule&) = delete;

    // Group counts read beyond this are taken as corrupt.
    static constexpr int MAX_GROUPS = 64;

    const char* GetClassName() const override { return "SoundPreloadModule"; }

    void SetPosition(const Vector3& value) { position = value; }
    void Update(float dt);
    void Deactivate(bool unloadNow);
    void ForceLoad();
    void Reset();
    void AddPreloadGroup(const String& path) { preloadGroups.push_back(path); }
    void ClearAllPreloadGroups();
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    Vector3 position = Vector3::ZERO;
    int numPreloadGroups = 0;
    std::vector<String> preloadGroups;
    float preloadRadius = 20.0f;
    float unloadRadius = 30.0f;
    bool groupsLoaded = false;
    bool active = true;
    bool unloadImmediately = false;

private:
    void LoadGroups();
    void FreeGroups(bool reportMissing);
};
