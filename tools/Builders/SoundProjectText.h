#pragma once
// The text form of an event project, from which the demo data build its
// ".fev" files (`datatool soundproject IN.txt OUT.fev`). One statement a
// line; '#' starts a comment that runs to the end of the line:
//
//   project NAME                        first statement; the name starts every path
//   category NAME [PARENT]              PARENT defaults to "master", which always exists
//   reverb NAME [KEY VALUE]...          room, roomhf, reflections, reverb (integers),
//                                       decaytime, decayhfratio, reflectionsdelay,
//                                       reverbdelay, diffusion, density
//   group PATH [samples BYTES]          PATH = NAME/GROUP/...; missing parents are made
//   event PATH [KEY VALUE]...           PATH = NAME/GROUP/.../EVENT; keys: id N (required),
//                                       category NAME, mode 2d|3d, rolloff linear|log,
//                                       min D, max D, wiiremote 0|1, duration SECONDS,
//                                       loop 0|1, limit N, volume V, pitch P,
//                                       param NAME MIN MAX (repeatable)
//
//   project ZAV_01
//   category music
//   group ZAV_01/Sfx/GUI samples 4096
//   event ZAV_01/music/MUS_FRONTEND01 id 1 category music mode 2d loop 1 duration 0

#include <string>
#include <string_view>
#include <vector>

struct SoundProjectDesc;

// Parses `text` into `out`. False, with one "<fileName>:<line>: <what is
// wrong>" for each bad line in `errors`, when any line is bad.
bool ParseSoundProjectText(std::string_view text, const std::string& fileName, SoundProjectDesc& out,
                           std::vector<std::string>& errors);
