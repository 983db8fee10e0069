// Host entry point: reads the host options, hands them to the console
// stand-ins, then runs the console program: the platform start-up, the main
// program's boot and the frame loop. With --frames N the run ends with exit
// code 0 after N frames; otherwise it ends the way the program asks (system
// menu 1, power off 3). A reset (SIGINT or SIGTERM, or the home-button
// menu's) is how a host run is stopped: it ends with 0 after its summary and
// teardown. A wrong option ends it with 64, a --disc folder that is not the
// game's with 66.
#include "Console/GX/GX.h"
#include "Console/Host/HostOptions.h"
#include "Console/Kits/Sound/SoundKitHost.h"
#include "Console/OS/OS.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Game/Enemy/EnemyAccount.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/World.h"
#include "Game/wii/HostRun.h"
#include "Game/ZavMain.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/DebugScreen.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/Main/wii/FrameLoop.h"
#include "Library/Main/wii/HomeButton.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Platform/Platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace
{

// A --disc folder that is missing or holds none of the boot's files is a
// wrong host option, not a console disc error: the run stops at once.
bool IsGameDisc(const std::string& root)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec))
    {
        const bool exists = std::filesystem::exists(root, ec);
        std::fprintf(stderr, "game: the disc folder '%s' %s\n", root.c_str(),
                     exists ? "is not a folder" : "does not exist");
        return false;
    }
    for (const char* file : ZavMain::BOOT_FILES)
        if (std::filesystem::is_regular_file(std::filesystem::path(root) / file, ec))
            return true;
    std::fprintf(stderr, "game: the disc folder '%s' holds none of the files the game boots from (%s, ...)\n",
                 root.c_str(), ZavMain::BOOT_FILES[0]);
    return false;
}

// What the run did, frame by frame when something changed.
class RunReport
{
public:
    void Frame(int frame)
    {
        const MainProgram& program = MainProgram::Instance();
        const std::string state = HostRun::CurrentStateName();
        if (state != lastState)
        {
            std::printf("game: frame %d: state %s; temporary heap %d bytes\n", frame, state.c_str(), GetTempMemSize());
            lastState = state;
        }
        const bool error = program.errorState != nullptr;
        if (error != lastError)
        {
            std::printf("game: frame %d: %s\n", frame,
                        error ? "controller message shown (SystemMessageState)" : "controller message gone");
            lastError = error;
        }
        const Menu* front = MenuManager::Instance().GetFrontMenu();
        const std::string frontName = front && front->GetName() ? front->GetName() : "";
        if (frontName != lastFront)
        {
            if (!frontName.empty())
                std::printf("game: frame %d: menu %s shown\n", frame, frontName.c_str());
            lastFront = frontName;
        }
        const bool menu = HomeButton::Instance().IsShown();
        if (menu != lastMenu)
        {
            std::printf("game: frame %d: home-button menu %s\n", frame, menu ? "opened" : "closed");
            lastMenu = menu;
        }
        Streaming();
        PlayerSector();
        PlayerLife();
        EnemyAccount::Frame();
        Pictures();
    }
    void Summary(int frames, const char* how)
    {
        std::printf("game: %d frames, %.2f s on the clock; final state %s; %s\n", frames, HostRun::SecondsSinceStart(),
                    HostRun::CurrentStateName(), how);
        std::printf("game: account of the run (seconds on the program clock):\n%s",
                    RunAccount::Instance().Format("game: account: ").c_str());
        for (const std::string& picture : VIHostShotsWritten())
            std::printf("game: account: picture %s\n", picture.c_str());
        for (const char* missing : NOT_SHOWN)
            std::printf("game: account: not shown: %s\n", missing);
        std::fflush(stdout);
    }

private:
    // What the demo's runs do not show of the game, so that the account says so.
    static constexpr const char* NOT_SHOWN[] = {
        "system notices over a level: no level shows one",
        "fights: no enemy a demo level places drops an incense stick",
        "enemies: levels 1, 2, 3, 4, 7, 8 and 9 place the farmer, the five bosses, the monk and the climber; "
        "the other enemies are in no level",
        "mini-games: levels 5 and 6 play the beam, the ledge, the rockfall, the wind's shelter, the ghost hands, the "
        "sky burial, the truck run and the shadow ritual; the ghost birds only fly past, their game is in no level",
    };

    // In a level, the sector the player stands in as it changes.
    void PlayerSector()
    {
        const Level* level = World::Instance().activeLevel;
        const Player* player = Player::singletonPointer;
        if (level == nullptr || player == nullptr)
        {
            lastPlayerSector.clear();
            return;
        }
        const Vector3 at = player->GetPosition();
        const Sector* sector = level->GetSectorFromPosition(at);
        const std::string name = sector != nullptr ? sector->GetName() : "none";
        if (name == lastPlayerSector)
            return;
        char line[128];
        std::snprintf(line, sizeof line, "player in sector %s at (%.2f, %.2f, %.2f)", name.c_str(),
                      static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
        RunAccount::Instance().Note(line);
        lastPlayerSector = name;
    }

    // In a level, the player's state and life as they change.
    void PlayerLife()
    {
        const Player* player = Player::singletonPointer;
        if (World::Instance().activeLevel == nullptr || player == nullptr)
        {
            lastLife = -1.0f;
            lastPlayerState = PlayerStateMachine::STATE_MOVEMENT;
            return;
        }
        const PlayerStateMachine::State state =
            player->stateMachine != nullptr ? player->stateMachine->currentState : PlayerStateMachine::STATE_MOVEMENT;
        if (state != lastPlayerState)
        {
            RunAccount::Instance().Note(
                (std::string("player state ") + PlayerStateMachine::GetStateName(state)).c_str());
            lastPlayerState = state;
        }
        if (player->currentLife == lastLife)
            return;
        if (lastLife >= 0.0f)
        {
            char line[160];
            std::snprintf(line, sizeof line, "player life %.3f -> %.3f of %.3f", static_cast<double>(lastLife),
                          static_cast<double>(player->currentLife), static_cast<double>(player->currentMaximumLife));
            RunAccount::Instance().Note(line);
        }
        lastLife = player->currentLife;
    }

    // In a level, the streamed models and the listed textures as they change:
    // the account's sector course shows what came in and went out with them.
    void Streaming()
    {
        if (World::Instance().activeLevel == nullptr)
        {
            lastModels = lastTextures = -1;
            return;
        }
        const int models = static_cast<int>(StreamingModelManager::Instance().GetModelCount());
        const int textures = TextureManager::Instance().Count();
        if (models == lastModels && textures == lastTextures)
            return;
        char line[128];
        std::snprintf(line, sizeof line, "streamed models %d, textures listed %d", models, textures);
        RunAccount::Instance().Note(line);
        lastModels = models;
        lastTextures = textures;
    }

    // A picture taken this frame: the particle systems drawn in it and, in a
    // level, the flies.
    void Pictures()
    {
        const size_t pictures = VIHostShotsWritten().size();
        if (pictures == lastPictures)
            return;
        lastPictures = pictures;
        const std::string name = std::filesystem::path(VIHostShotsWritten().back()).stem().string();
        std::string line = "picture " + name + ": particle systems drawn (live particles):";
        const std::vector<std::string> drawn = RunAccount::Instance().GetParticlesDrawn();
        for (const std::string& system : drawn)
            line += " " + system + ";";
        if (drawn.empty())
            line += " none";
        RunAccount::Instance().Note(line.c_str());
        if (World::Instance().activeLevel != nullptr)
        {
            const FlyManager& flies = FlyManager::Instance();
            char fliesLine[160];
            std::snprintf(fliesLine, sizeof fliesLine, "picture %s: flies %d active in %d fly spaces near the camera",
                          name.c_str(), flies.GetNumActiveFlies(), static_cast<int>(flies.GetActiveSpaces().size()));
            RunAccount::Instance().Note(fliesLine);
        }
    }

    std::string lastState = "none";
    std::string lastPlayerSector;
    float lastLife = -1.0f;
    PlayerStateMachine::State lastPlayerState = PlayerStateMachine::STATE_MOVEMENT;
    size_t lastPictures = 0;
    int lastModels = -1;
    int lastTextures = -1;
    std::string lastFront;
    bool lastError = false;
    bool lastMenu = false;
};

// Every way the program ends goes past the run's summary, once: the frame
// limit, the loop's own end, and the ways out that leave from inside a frame
// (the flash-error screen's way to the console's data management).
RunReport* g_report = nullptr;
int g_frames = 0;

void SummariseOnce(const char* how)
{
    if (RunReport* report = std::exchange(g_report, nullptr))
        report->Summary(g_frames, how);
}

void ExitWithSummary(OSExitKind kind, int code)
{
    switch (kind)
    {
    case OSExitKind::Restart:
        SummariseOnce("the console was reset");
        break;
    case OSExitKind::Shutdown:
        SummariseOnce("the console was switched off");
        break;
    case OSExitKind::ReturnToDataManager:
        SummariseOnce("the program left for the console's data management");
        break;
    case OSExitKind::ReturnToMenu:
        SummariseOnce("the program left for the system menu");
        break;
    }
    // Other threads may still run: leave without static destructors racing
    // them. A reset is how a host run is stopped from outside: it ends as a
    // finished run does.
    std::fflush(nullptr);
    std::_Exit(kind == OSExitKind::Restart ? 0 : code);
}

} // namespace

// The program's panic routine replaces the system's for the whole program.
void OSPanic(const char* file, int line, const char* format, ...)
{
    char message[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    ShowPanicScreen(file, line, message);
}

int main(int argc, char** argv)
{
    HostOptions& options = GetHostOptions();
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "game: %s\n%s", error.c_str(), HostOptionsUsage());
        return 64;
    }
    if (options.help)
    {
        std::fputs(HostOptionsUsage(), stdout);
        return 0;
    }
    if (!IsGameDisc(options.discRoot))
        return 66;
    if (!SCApplyHostOptions(options))
    {
        std::fprintf(stderr, "game: unknown language '%s'\n%s", options.language.c_str(), HostOptionsUsage());
        return 64;
    }
    GXHostSetThreads(options.drawThreads);
    ShowOnScreenMessages(options.screenMessages);
    if (!options.shotsDir.empty())
    {
        std::error_code ec;
        std::filesystem::create_directories(options.shotsDir, ec);
        if (ec)
        {
            std::fprintf(stderr, "game: cannot make the pictures folder '%s': %s\n", options.shotsDir.c_str(),
                         ec.message().c_str());
            return 64;
        }
        VIHostSetShotsFolder(options.shotsDir.c_str());
    }
    OSInstallHostSignalHandlers();
    OSSetExitHook(ExitWithSummary);
    if (!HostRun::Configure(options, error))
    {
        std::fprintf(stderr, "game: bad input script\n%s", error.c_str());
        return 64;
    }
    const bool hasScript = !options.inputScript.empty();
    std::printf("game: disc '%s', flash '%s', %d frames%s%s\n", options.discRoot.c_str(),
                options.flashRoot.c_str(), options.frames, hasScript ? ", input " : "",
                hasScript ? options.inputScript.c_str() : "");
    std::fflush(stdout);

    HostRun::Start();
    RunAccount::Instance().Enable(true);
    SoundKitHost::SetObserver([](const char* line) { RunAccount::Instance().Sound(line); });

    RunReport report;
    g_report = &report;
    FrameLoop loop;
    loop.Start(static_cast<unsigned>(argc), const_cast<const char**>(argv));
    // The engine settings name no level for a new game; the host run does.
    // Written into the settings' own list, which one-time initialisation made.
    if (options.startLevel >= 0)
    {
        const std::vector<GameState::ParamEntry> levelStart =
            GameState::ParamEntry::CreateLevelStart(options.startLevel);
        CommonSettings::Instance().startStateParams.assign(levelStart.begin(), levelStart.end());
    }
    std::printf("game: boot done at %.2f s (strap reminder, logos, one-time initialisation); temporary heap %d bytes\n",
                HostRun::SecondsSinceStart(), GetTempMemSize());
    int& frames = g_frames;
    while (loop.RunFrame())
    {
        ++frames;
        RunAccount::Instance().Frame();
        report.Frame(frames);
        if (options.frames > 0 && frames >= options.frames)
        {
            SummariseOnce("frame limit reached");
            // As on the console, nothing is torn down: the process ends here
            // (the systems' threads are still running).
            std::fflush(stderr);
            std::_Exit(0);
        }
    }
    // The reset or power request, or the home-button menu's choice.
    if (IsResetRequested() || loop.GetExitCode() == 2)
        SummariseOnce("the console was reset");
    else if (IsShutDownRequested() || loop.GetExitCode() == 3)
        SummariseOnce("the console was switched off");
    else if (loop.GetExitCode() == 1)
        SummariseOnce("the program left for the system menu");
    else
        SummariseOnce("the program ended itself");
    return loop.Finish();
}
