#pragma once
// Host side of the video kit stand-in: what tests and the run account see of
// it, and the faults tests inject. Main thread only.

#include "Console/Kits/Video/VideoKit.h"

#include <cstdint>
#include <string>
#include <vector>

struct VideoKitSettings
{
    bool memoryGiven = false;
    uint32_t ioSize = 0;
    bool soundSystemGiven = false;
    uint32_t lastOpenFlags = 0;
    uint32_t lastOpenIoSize = 0;
};

namespace VideoKitHost
{
// Forgets settings, faults, counts and the decode log.
void Reset();
const VideoKitSettings& Settings();

// The next `count` opens fail as a disc that does not read (the file exists).
void FailNextOpens(int count);
// The next video to reach `frame` through BinkNextFrame reports a read error
// there (once).
void SetReadErrorAtFrame(uint32_t frame);

int OpenCount();  // BinkOpen calls that gave a video
int OpenVideos(); // videos open now
// The track the video plays (-1: the file has no such track).
int32_t Track(const BINK* bink);
// The volume last set for a track of the video (-1: never set).
int32_t Volume(const BINK* bink, uint32_t trackId);
bool IsPaused(const BINK* bink);
// The frame last painted into the video's buffer (-1: none yet).
int32_t FrameShown(const BINK* bink);
// Every frame BinkDoFrame decoded since Reset, in order.
const std::vector<uint32_t>& DecodedFrames();

// Lines of what the kit did that a run account shows ("video Videos/x.bik
// opened: 640 x 360, 60 frames at 30/1"). Null stops them.
using Observer = void (*)(const char* line);
void SetObserver(Observer observer);
} // namespace VideoKitHost
