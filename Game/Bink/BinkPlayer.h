#pragma once
// Full-screen videos through the video kit: each open video is a BinkHandle
// with its texture set over the image-space effects' full-screen target
// (which is not drawn while a video plays). The main program updates the
// player after the sound players and pauses or mutes it with the game; the
// main class draws it in its 2D pass.

#include "Library/Base/Singleton.h"
#include "Library/Util/FRect.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <vector>

struct BINK;
struct BINKTEXTURESET;
struct DVDFileInfo;

class BinkHandle
{
public:
    BinkHandle(BINK* video, BINKTEXTURESET* textures, const char* path);

    void SetAlpha(float value) { alpha = value; }
    int GetCurrentFrameNumber() const;
    float GetFrameRate() const;
    bool HasEnded() const;
    int GetFrameCount() const;
    // Pixels of a frame; 0 x 0 without a video.
    int GetWidth() const;
    int GetHeight() const;

    BINK* binkHandle = nullptr;
    BINKTEXTURESET* texture_set = nullptr; // owned by the player
    String filePath;                        // decoded
    FRect area{0.0f, 0.0f, 640.0f, 480.0f}; // in the frame buffer, where the last frame shown went
    float alpha = 1.0f;
    bool ready = false; // a decoded frame waits to be shown
};

class BinkPlayer : public Singleton<BinkPlayer>
{
public:
    BinkPlayer();
    ~BinkPlayer();

    void Init();
    void Exit();
    static void* MemAlloc(unsigned int bytes);
    static void MemFree(void* block);

    // Null only when the file is absent or not a video (a disc that does not
    // read is retried through the file system's disc checks until it does).
    BinkHandle* OpenBinkFile(const char* path);
    bool ReleaseBinkFile(BinkHandle*& handle);
    // Why the last open that gave null failed, as the kit said it ("" when
    // it gave no reason).
    const char* GetOpenError() const { return openError; }

    void Update(float dt);
    void Render();
    void Pause(bool pause);
    void MuteAllAudio(bool mute);

    static int GetTrackIdForLanguage();
    void SetVolume();
    void DoSetVolume(BINK* video);

    bool isInitialised = false;
    bool isMuted = false;
    std::vector<BinkHandle*> activeHandles; // in opening order
    bool asyncSeek = false;
    DVDFileInfo* asyncFileInfo = nullptr;
    BinkHandle* asyncBinkHandle = nullptr;
    uint8_t* asyncSeekBuffer = nullptr; // 32 bytes, 32-aligned
    bool backgroundThreadRunning = false;
    float timings[7] = {};
    int numRealtimeValues = 0;
    bool hasRendered = false; // a frame was drawn this display frame
    bool isPlaying = false;   // at least one video is open

private:
    BINK* OpenBinkFileInternal(const char* decodedPath);

    // A fixed buffer, not a String: the player is a singleton that outlives
    // the string heap at the program's exit.
    char openError[128] = {};
    void DecompressFrame(BinkHandle* handle);
    void HandleBinkDvdErrors(BinkHandle* handle);
    bool ShowNextFrame(BinkHandle* handle);
};
