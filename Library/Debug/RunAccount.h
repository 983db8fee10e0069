#pragma once
// A short account of what a run of the game did: the states it entered, the
// level it built and streamed, the loading screen's course and the element
// events that must reach each element once. The game executable switches it
// on and prints it at the end of a run; off, every call is one test of a flag.
// Any thread may report (sectors load on the loader thread).

#include "Console/OS/HostAllocator.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

class RunAccount
{
public:
    static RunAccount& Instance();

    void Enable(bool on);
    bool IsEnabled() const { return enabled; }
    void Reset();

    // ---- Reports ----
    void SwitchAsked(const char* state);
    void StateEntered(const char* state, unsigned levelCasts);
    void LoadingBegun();
    void LoadingEnded();
    void LoadingIdle();
    void LevelBuilt(unsigned id, const char* name, unsigned sectors);
    void StartSector(const char* name, bool found);
    // The start loading ended and the level tells every element so.
    void StartLoadingFinished();
    void InitSent(const void* element);
    void ElementGone(const void* element);
    void SectorLoaded(const char* name);
    void SectorUnloaded(const char* name);
    // The level's active sector changed: "active sector B found by the ray at (...)".
    void ActiveSector(const char* name, const char* how);
    // A switch that reloads the whole set (the loading screen comes up).
    void ForcedSectorReload(const char* name);
    // A camera became the active one, cut or blended.
    void CameraActivated(const char* id, bool blended);
    // What the sound kit did: "sound project ZAV_01 loaded", "sound event
    // ZAV_01/music/MUS_FRONTEND01 started", "... stopped".
    void Sound(const char* line);
    // Any other line worth a place in the account ("shadow boxes read: 2 ...").
    void Note(const char* line);
    // The 3D listener's distance to a sound element this frame; the account
    // keeps the nearest and the element's minimum distance.
    void ListenerDistance(const char* element, float distance, float minDistance);
    // A particle system drawn this frame: its live particles, their mean
    // place and how far that lies sideways (x, z) from the emitter, where
    // the wind carried them.
    void ParticlesDrawn(const char* name, unsigned live, const float mean[3], const float drift[2]);
    void Frame();
    // The particle systems drawn in the frame that Frame() closed last, as
    // "NAME LIVE at (X, Y, Z) drift (DX, DZ)" ("NAME 0" when none lives), in
    // drawing order.
    std::vector<std::string> GetParticlesDrawn() const;
    // Frames counted so far.
    int GetFrames() const;

    // ---- What was seen (for the printout and tests) ----
    struct Event
    {
        std::string what; // "state MainMenuState", "switch GameZavState", "loading begun", ...
        double seconds;   // on the program clock since Enable
        unsigned value;   // level casts for states, sectors for a level, else 0
    };
    std::vector<Event> GetEvents() const;
    // The seconds of the first event whose text equals what, at or after `from`; -1 if none.
    double FirstTime(const std::string& what, double from = 0.0) const;

    // The account as lines of text, each starting with the prefix.
    std::string Format(const char* prefix) const;

private:
    void Add(const std::string& what, unsigned value = 0);
    double Now() const;

    bool enabled = false;
    mutable std::mutex lock;
    long long startTicks = 0;
    // In host memory: the account grows all run and must not free blocks
    // the game's heaps gave it during one-time initialisation.
    std::vector<Event, HostAllocator<Event>> events;
    int frames = 0;
    int finishedLoadingSent = 0;
    int initsSent = 0;
    int elementsInitedTwice = 0;
    std::map<const void*, int> initsPerElement;
    std::vector<std::string> sectorsLoaded;
    struct Nearest
    {
        float distance;
        float minDistance;
    };
    std::map<std::string, Nearest> listenerNearest;
    int sectorsUnloaded = 0;
    std::vector<std::string> particlesThisFrame;
    std::vector<std::string> particlesLastFrame;
};
