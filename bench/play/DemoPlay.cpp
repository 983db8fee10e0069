// The demo's play-through (the demo's boot script: title screen, save
// slots, new game, level 1 walked, paused, back to the title), timed frame
// by frame for the benchmark that starts this program: every frame from the
// first frame of the title screen to the title screen again, loading
// included, on one pipe, no pictures written. The frames are also summed by
// phase: the menus (any state but the level, no loading screen), loading
// (the loading screen shows) and the level (the level's state, loading
// done).
//
// A program of its own because the game boots once a process and is never
// torn down, and because it runs the way the game does: every allocation
// routed into the console heaps.
//
// Usage: zav_demo_play RESULT_FILE software|recording. Writes "frames
// seconds menuFrames menuSeconds loadingFrames loadingSeconds levelFrames
// levelSeconds", or the reason it measured nothing. The software pipe draws
// on its own number of threads.

#include "Console/GX/GX.h"
#include "Console/Host/HostOptions.h"
#include "Console/SC/SC.h"
#include "Game/wii/HostRun.h"
#include "Library/CommonSettings.h"
#include "Library/Main/GameState.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/wii/FrameLoop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

// The play-through lasts about half a minute of game time.
constexpr int MAX_FRAMES = 3000;
constexpr const char* TITLE_STATE = "MainMenuState";
constexpr const char* LEVEL_STATE = "GameZavState";

enum Phase
{
    MENU,
    LOADING,
    LEVEL,
    PHASES,
};

struct Measured
{
    int frames[PHASES] = {};
    double seconds[PHASES] = {};
};

Phase CurrentPhase()
{
    if (LoadingScreen::Instance().IsActive())
        return LOADING;
    return std::strcmp(HostRun::CurrentStateName(), LEVEL_STATE) == 0 ? LEVEL : MENU;
}

bool OnTitle() { return std::strcmp(HostRun::CurrentStateName(), TITLE_STATE) == 0; }

std::string RunPlay(const std::filesystem::path& work, Measured& measured)
{
    const std::string flash = (work / "flash").string();
    const char* argv[] = {"game",      "--disc",  ZAV_DEMO_DISC,   "--flash", flash.c_str(), "--fixed-dt",
                          "0.0333333", "--input", ZAV_PLAY_SCRIPT};
    const int argc = static_cast<int>(std::size(argv));
    HostOptions& options = GetHostOptions();
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error) || !SCApplyHostOptions(options) ||
        !HostRun::Configure(options, error))
        return "host options: " + error;
    HostRun::Start();
    FrameLoop loop;
    loop.Start(static_cast<unsigned>(argc), argv);
    // As `make run` starts it: the menu's new game is level 1.
    CommonSettings::Instance().startStateParams = GameState::ParamEntry::CreateLevelStart(1);
    int frames = 0;
    while (!OnTitle())
        if (!loop.RunFrame() || ++frames > MAX_FRAMES)
            return "the title screen did not show";
    bool leftTitle = false;
    while (!leftTitle || !OnTitle())
    {
        const Phase phase = CurrentPhase();
        const auto start = std::chrono::steady_clock::now();
        const bool running = loop.RunFrame();
        measured.seconds[phase] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++measured.frames[phase];
        leftTitle = leftTitle || !OnTitle();
        if (!running || ++frames > MAX_FRAMES)
            return "the play-through did not come back to the title screen";
    }
    if (measured.frames[LEVEL] == 0)
        return "the play-through never reached the level";
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    const bool software = argc == 3 && std::strcmp(argv[2], "software") == 0;
    if (argc != 3 || (!software && std::strcmp(argv[2], "recording") != 0))
    {
        std::fprintf(stderr, "usage: zav_demo_play RESULT_FILE software|recording\n");
        return 64;
    }
    GXHostSetPixels(software);
    Measured measured;
    const std::string error = RunPlay(std::filesystem::path(argv[1]).parent_path(), measured);
    std::ofstream out(argv[1]);
    if (error.empty())
    {
        int frames = 0;
        double seconds = 0.0;
        for (int phase = 0; phase < PHASES; ++phase)
        {
            frames += measured.frames[phase];
            seconds += measured.seconds[phase];
        }
        out << frames << ' ' << seconds;
        for (int phase = 0; phase < PHASES; ++phase)
            out << ' ' << measured.frames[phase] << ' ' << measured.seconds[phase];
        out << '\n';
    }
    else
    {
        out << error << '\n';
    }
    out.close();
    std::fflush(nullptr);
    // The game is never torn down.
    std::_Exit(0);
}
