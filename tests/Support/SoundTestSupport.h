#pragma once
// Sound fixtures: the demo's event project in miniature, written to a test
// disc, and a sound engine started afresh for a test and stopped after it.

#include "tools/Builders/SoundProjectWriter.h"

class Fader;
class TempFolder;

// Categories music, ambience, sfx, vo, GUI and level_sfx under master;
// reverbs "none" and "big_cave"; groups ZAV_01/Sfx/GUI and ZAV_01/music;
// events ZAV_01/music/MUS_FRONTEND01 (id 1, 2D, loops) and
// ZAV_01/Sfx/GUI/GUI_CLICK01 (id 2, 2D, 0.2 s).
SoundProjectDesc TestSoundProject();
// As wii/Sfx/projects/ZAV_01.fev of the disc folder.
void WriteTestSoundProject(const TempFolder& disc, const SoundProjectDesc& desc = TestSoundProject());

// The engine exited and back to its first values, its memory block
// allocated and, when asked, started (no project).
class ScopedSoundEngine
{
public:
    explicit ScopedSoundEngine(bool start = true);
    ~ScopedSoundEngine();
    ScopedSoundEngine(const ScopedSoundEngine&) = delete;
    ScopedSoundEngine& operator=(const ScopedSoundEngine&) = delete;
};

// Seconds the running fade still takes; 0 when it stands.
float FadeSeconds(const Fader& fader);
