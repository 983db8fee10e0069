// The demo's play-through (the demo's boot script: title screen, save
// slots, new game, level 1 walked, saved at the save point, paused, back to
// the title), or the restart on the flash it left (the restart script: the
// saved game continued, back to the title), timed frame by frame for the
// benchmark that starts this program: every frame from the first frame of
// the title screen to the title screen again, loading included, on one
// pipe, no pictures written. The frames are also summed by phase: the menus
// (any state but the level, no loading screen), loading (the loading screen
// shows) and the level (the level's state, loading done). The play-through
// also gives the frame in which the save point's save began (the profile
// built and compressed, the flash write started); the restart times the
// restore of the save (`SerializeFromSaveData`) again in the level it
// restored, a few times over. A run that has not come back to the title
// screen some seconds after the script's last line has failed.
//
// A program of its own because the game boots once a process and is never
// torn down, and because it runs the way the game does: every allocation
// routed into the console heaps.
//
// The level-2 run (its script: the title's level select, level 2 played to
// its end and back to the title) is timed the same way, on the demo's
// starting flash, the software pipe drawing on one thread.
//
// Usage: zav_demo_play RESULT_FILE software|recording FLASH_DIR
// boot|restart|level2. Writes "frames seconds menuFrames menuSeconds
// loadingFrames loadingSeconds levelFrames levelSeconds saveFrameSeconds
// restoreSeconds" (the save frame 0 on a restart, the restore 0 on a
// play-through), or the reason it measured nothing. The play-through and the
// level-2 run empty FLASH_DIR first (the level-2 run then copies the demo's
// flash into it); the restart runs on what the play-through left there. The
// software pipe draws on its own number of threads but in the level-2 run.

#include "Console/GX/GX.h"
#include "Console/Host/HostOptions.h"
#include "Console/SC/SC.h"
#include "Console/WPAD/InputScript.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/wii/HostRun.h"
#include "Library/CommonSettings.h"
#include "Library/Main/GameState.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/wii/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr double FRAME_SECONDS = 1.0 / 30.0;
// Frames the run may take past the script's last line before it counts as
// lost: the level's commands may hold the script for a while.
constexpr double SCRIPT_MARGIN_SECONDS = 20.0;
constexpr const char* TITLE_STATE = "MainMenuState";
constexpr const char* LEVEL_STATE = "GameZavState";

enum Phase
{
    MENU,
    LOADING,
    LEVEL,
    PHASES,
};

// The restore timed this many times; the median counts.
constexpr int RESTORE_REPEATS = 5;

struct Measured
{
    int frames[PHASES] = {};
    double seconds[PHASES] = {};
    double saveFrameSeconds = 0.0;
    double restoreSeconds = 0.0;
};

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The save restored again, in the level it was restored into (its file is
// still in the manager's buffer): the median of a few runs.
double TimeRestore()
{
    SaveGameManager& saves = SaveGameManager::Instance();
    const int slot = saves.currentProfile;
    std::vector<double> runs;
    for (int i = 0; i < RESTORE_REPEATS; ++i)
    {
        saves.profileToUse = slot;
        const auto start = std::chrono::steady_clock::now();
        if (!saves.SerializeFromSaveData())
            return -1.0;
        runs.push_back(Since(start));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// How many frames the script's run may take: up to its last line and the
// margin after it; 0 with the reason in `error` when the script does not load.
int FrameLimit(const char* script, std::string& error)
{
    InputScript lines;
    if (!lines.Load(script))
    {
        error = "the input script did not load: " + lines.ErrorText();
        return 0;
    }
    double last = 0.0;
    for (const InputEvent& event : lines.Events())
        last = std::max(last, event.time);
    return static_cast<int>(std::ceil((last + SCRIPT_MARGIN_SECONDS) / FRAME_SECONDS));
}

Phase CurrentPhase()
{
    if (LoadingScreen::Instance().IsActive())
        return LOADING;
    return std::strcmp(HostRun::CurrentStateName(), LEVEL_STATE) == 0 ? LEVEL : MENU;
}

bool OnTitle() { return std::strcmp(HostRun::CurrentStateName(), TITLE_STATE) == 0; }

enum Run
{
    RUN_BOOT,
    RUN_RESTART,
    RUN_LEVEL_TWO,
};

std::string RunPlay(const std::string& flash, Run run, Measured& measured)
{
    const bool restart = run == RUN_RESTART;
    const char* script = restart ? ZAV_RESTART_SCRIPT : run == RUN_LEVEL_TWO ? ZAV_LEVEL_TWO_SCRIPT : ZAV_PLAY_SCRIPT;
    const char* argv[] = {"game",      "--disc",  ZAV_DEMO_DISC, "--flash", flash.c_str(), "--fixed-dt",
                          "0.0333333", "--input", script};
    const int argc = static_cast<int>(std::size(argv));
    HostOptions& options = GetHostOptions();
    std::string error;
    const int maxFrames = FrameLimit(script, error);
    if (maxFrames == 0)
        return error;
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
        if (!loop.RunFrame() || ++frames > maxFrames)
            return "the title screen did not show";
    SaveGameManager& saves = SaveGameManager::Instance();
    bool leftTitle = false;
    while (!leftTitle || !OnTitle())
    {
        const Phase phase = CurrentPhase();
        const int stamp = saves.virtualTimeStamp;
        const auto start = std::chrono::steady_clock::now();
        const bool running = loop.RunFrame();
        const double spent = Since(start);
        measured.seconds[phase] += spent;
        ++measured.frames[phase];
        // A save in the level: the save point's.
        if (phase == LEVEL && saves.virtualTimeStamp != stamp)
            measured.saveFrameSeconds = std::max(measured.saveFrameSeconds, spent);
        if (restart && phase == LEVEL && measured.restoreSeconds == 0.0)
        {
            measured.restoreSeconds = TimeRestore();
            if (measured.restoreSeconds < 0.0)
                return "the save did not restore";
        }
        leftTitle = leftTitle || !OnTitle();
        if (!running || ++frames > maxFrames)
            return "the play-through did not come back to the title screen";
    }
    if (measured.frames[LEVEL] == 0)
        return "the play-through never reached the level";
    if (!restart && measured.saveFrameSeconds == 0.0)
        return "the play-through did not save at the save point";
    if (restart && measured.restoreSeconds == 0.0)
        return "the restart restored nothing";
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    const bool software = argc == 5 && std::strcmp(argv[2], "software") == 0;
    const char* const runs[] = {"boot", "restart", "level2"};
    int run = -1;
    for (int i = 0; argc == 5 && i < static_cast<int>(std::size(runs)); ++i)
        run = std::strcmp(argv[4], runs[i]) == 0 ? i : run;
    if (argc != 5 || (!software && std::strcmp(argv[2], "recording") != 0) || run < 0)
    {
        std::fprintf(stderr, "usage: zav_demo_play RESULT_FILE software|recording FLASH_DIR boot|restart|level2\n");
        return 64;
    }
    GXHostSetPixels(software);
    const std::string flash = argv[3];
    std::string error;
    if (run != RUN_RESTART)
    {
        std::error_code failed;
        std::filesystem::remove_all(flash, failed);
        if (run == RUN_LEVEL_TWO)
        {
            GXHostSetThreads(1);
            std::filesystem::copy(ZAV_DEMO_FLASH, flash, std::filesystem::copy_options::recursive, failed);
            if (failed)
                error = "the demo's flash did not copy: " + failed.message();
        }
    }
    Measured measured;
    if (error.empty())
        error = RunPlay(flash, static_cast<Run>(run), measured);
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
        out << ' ' << measured.saveFrameSeconds << ' ' << measured.restoreSeconds << '\n';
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
