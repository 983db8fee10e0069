#pragma once
// Host configuration of a run: where the disc and the flash live, how many
// frames to run and how. Read from the game's command line in one place and
// consulted by the console stand-ins.

#include <string>

struct HostOptions
{
    std::string discRoot = ".";      // folder that stands for the game disc
    std::string flashRoot = "flash"; // folder that stands for internal flash
    std::string inputScript;         // controller input script; empty: no input
    std::string shotsDir;            // where requested frames are written as PNG
    std::string language;            // console language code override; empty: default
    int frames = 0;                  // frames to run; 0: until the program ends itself
    int startLevel = -1;             // >= 0: the level a new game starts in; else the settings' own
    double fixedDt = 0.0;            // > 0: virtual clock advancing this much per frame
    int drawThreads = 0;             // > 0: host threads the software pipe draws with; 0: its own choice
    bool widescreen = false;         // console set to 16:9
    bool screenMessages = false;     // the debug screen's lines printed to stderr
    bool help = false;
};

// Parses argv into `out`. Returns false with a message in `error` on bad input.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error);

// The options text printed by --help.
const char* HostOptionsUsage();

// The options of this run, as parsed at start-up (defaults until then).
HostOptions& GetHostOptions();
