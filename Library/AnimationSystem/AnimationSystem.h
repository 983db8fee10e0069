#pragma once
// Plays named sequences of animation libraries on models: takes the
// library's transition from what a model plays to what it is asked for,
// hands over to the end sequence once the transition has blended in, fades
// overlay sequences in and out on top, and reports every sync point the
// animations pass to every registered listener. Names are interned here.

#include "Library/AnimationSystem/AnimationSequence.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/StringDatabase.h"

#include <utility>
#include <vector>

class AnimationLibrary;
class AnimationLibraryData;
class GrannyModel;

class AnimationSystem : public Singleton<AnimationSystem>
{
public:
    struct OverlaySequence
    {
        AnimationSequence* sequence = nullptr;
        float easeInTime = 0.0f; // remaining seconds
        float easeOutTime = 0.0f;
        float easeInTotalTime = 0.0f;
        float easeOutTotalTime = 0.0f;
        // A stop was asked for; the overlay ends when its fade-out has run out.
        bool stopping = false;
    };
    using ActiveSequence = std::pair<GrannyModel*, AnimationSequence*>;
    using ActiveOverlay = std::pair<GrannyModel*, OverlaySequence>;

    AnimationSystem();
    ~AnimationSystem() override;

    void Init();
    void Exit();
    void OnLevelExit();

    // (file, library name, initialise)
    AnimationLibrary* AddLibrary(const char* fileName, const char* libraryName, bool init);
    void RemoveLibrary(AnimationLibrary* library);
    void RemoveLibrary(unsigned index);
    AnimationLibrary* GetLibrary(const char* libraryName) const;
    bool ContainsLibrary(const char* libraryName) const;

    AnimationSequence* PlaySequence(const AnimationLibrary* library, const char* sequenceName, GrannyModel* model);
    AnimationSequence* ForceSequence(const AnimationLibrary* library, const char* sequenceName, GrannyModel* model);
    AnimationSequence* StartSequence(const AnimationLibrary* library, const char* sequenceName, GrannyModel* model);
    void StopSequence(GrannyModel* model, const char* keepName, const char* keepName2);
    AnimationSequence* GetActiveSequence(GrannyModel* model) const;
    void RemoveActiveSequence(GrannyModel* model);
    const char* GetCurrentStartSequence(GrannyModel* model) const;
    const char* GetCurrentEndSequence(GrannyModel* model) const;

    void StartOverlayAnimation(const AnimationLibrary* library, const char* sequenceName, GrannyModel* model,
                               float fadeTime);
    void StopOverlayAnimation(const char* sequenceName, GrannyModel* model, float fadeTime);
    OverlaySequence* GetActiveOverlay(GrannyModel* model, const char* sequenceName);
    void RemoveActiveOverlay(GrannyModel* model, const char* sequenceName);

    void Update(float deltaTime);

    void RegisterSyncListener(AnimationSyncListener* listener);
    void UnregisterSyncListener(AnimationSyncListener* listener);
    void NotifySyncListeners(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info);

    // The shared copy of a name (one more holder), null for null or empty text.
    static const char* GetName(const char* text);
    static void ReleaseName(const char* name);

    void OutputDebugInformation() const;

    const std::vector<AnimationLibrary*>& GetLibraries() const { return registry; }
    const std::vector<AnimationLibraryData*>& GetLibraryData() const { return libData; }
    const std::vector<ActiveSequence>& GetActiveSequences() const { return activeSequences; }
    const std::vector<ActiveOverlay>& GetActiveOverlays() const { return activeOverlays; }

private:
    void ClearLibraries(bool warn);

    std::vector<AnimationLibrary*> registry;
    std::vector<AnimationLibraryData*> libData;
    std::vector<ActiveSequence> activeSequences;
    std::vector<ActiveOverlay> activeOverlays;
    std::vector<AnimationSyncListener*> syncListeners;
    StringDatabase nameDB;
    // Listeners unregistered during a walk leave a null until it ends.
    int notifyDepth = 0;
};
