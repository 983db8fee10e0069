/*
 * Drives the program from boot to teardown: a table of steps brings the systems up in order,
 * Update, Render and Present carry a frame, and Exit takes the systems down again. A change of
 * game state has two stages: Switch records the name and parameters, and a later Update carries
 * them out through SwitchImmediately once nextGameTimer has run out. An error state can lie over
 * the game; while it is set it receives the updates in the game's place, though the game is still
 * drawn beneath it. The home menu takes over drawing in a similar way through isHbmActive, while
 * backupMasterVolume remembers that sound and video have to be resumed.
 */
#include "Library/Main/MainProgram.h"

#include "Library/CommonSettings.h"
#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/DebugDisplay.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/FileBuffer.h"
#include "Library/File/FileSystem.h"
#include "Library/File/wii/NandFileSystem.h"
#include "Library/File/wii/StdFile.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/PaletteManager.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/InputController.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/GameInterface.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/LogoScreen.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Main/wii/FileErrorScreen.h"
#include "Library/Main/wii/HBMIcon.h"
#include "Library/Main/wii/HomeButton.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Math/Random.h"
#include "Library/Math/Vector2.h"
#include "Library/Memory/Heap.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Message/MessageServer.h"
#include "Library/Platform/MemoryTracker.h"
#include "Library/Platform/Platform.h"
#include "Library/PopupMessage/SystemPopupMessage.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Text/Font.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/FRect.h"
#include "Library/Util/MersenneTwister.h"
#include "Library/Util/Parameters.h"
#include "Library/Util/SystemTime.h"
#include "Library/Util/TimeInfo.h"

#include <cstring>
#include <vector>

namespace
{

const char* const MAIN_ARCHIVE = "data\\ZAV_wii.dat";
const char* const ONE_TIME_ARCHIVE = "data\\OneTimeInit.dat";
const char* const ERROR_STATE = "SystemMessageState";
const char* const IN_GAME_STATE = "GameZavState";

// 512 KB.
constexpr unsigned PRELOAD_CACHE_SIZE = 0x80000;
constexpr unsigned RESOURCE_HEAP_0_SIZE = 29884416; // 28.5 MB
constexpr unsigned RESOURCE_HEAP_1_SIZE = 0x100000;
constexpr float MAX_RESOURCE_INIT_TIME = 0.001f;
constexpr int MENU_CLOSE_FLAGS = 5;

// Debug switches read by the update and the controller check.
constexpr int CHEAT_ON_SCREEN_DISPLAY = 48;
constexpr int CHEAT_UNUSED_49 = 49;
constexpr int CHEAT_NO_CONTROLLER_CHECK = 78;

// Gives null both for a null heap and for a heap of another type, so callers test the result and
// leave such heaps alone.
SmartHeap* AsSmartHeap(Heap* heap)
{
    return dynamic_cast<SmartHeap*>(heap);
}

// GetHeaps reports two heaps; only the first is wanted here, and the second variable just
// satisfies the call.
SmartHeap* MainMemoryHeap()
{
    Heap* heap1 = nullptr;
    Heap* heap2 = nullptr;
    GetHeaps(heap1, heap2);
    return AsSmartHeap(heap1);
}

} // namespace

// ---- Construction and memory ---------------------------------------------------------

MainProgram::MainProgram() : main(&GameInterface::Get())
{
    // Registered in the constructor, so the presenter is in place before InitKernel starts the
    // file system.
    FileErrorPresenter::Set(&FileErrorScreen::Instance());
    nextGame.Reserve(32);
}

MainProgram::~MainProgram() = default;

// Takes one snapshot of three heaps: index 0 is MEM1, 1 is MEM2 and 2 is the string heap. The
// tracker's tick is stored with it to show when the numbers were read.
void MainProgram::MemoryInfo::ReadInfo()
{
    GetMemoryStatistics(HEAPHINT_MEM1, numAllocs[0], totalFree[0], biggestFree[0]);
    GetMemoryStatistics(HEAPHINT_MEM2, numAllocs[1], totalFree[1], biggestFree[1]);
    String::GetHeap()->GetStatistics(numAllocs[2], totalFree[2], biggestFree[2]);
    timeStamp = MemoryTracker::memoryTick;
}

// Returns to the idle state between tests. It deletes the error state directly instead of retiring
// it, so it must not be called from inside that state's own update.
void MainProgram::ResetForTests()
{
    delete errorState;
    errorState = nullptr;
    delete retiredErrorState;
    retiredErrorState = nullptr;
    isUpdatingErrorState = false;
    nextGame.Clear();
    nextParams.clear();
    // A negative value means that no delay is running here, and that no paused sound is waiting to
    // be resumed in the next line.
    nextGameTimer = -1.0f;
    backupMasterVolume = -1.0f;
    frameRandomSeed = 0;
    mainFlags[MAIN_FLAG_NO_CONTROLLERS] = false;
    mainFlags[MAIN_FLAG_NUNCHUK_UNPLUGGED] = false;
    isHbmActive = false;
    controllerErrorFlag = MAIN_FLAG_NOTHING;
    controllerErrorTimer = 0.0f;
    returnToMenuRequested = false;
}

// ---- Boot --------------------------------------------------------------------------------

std::span<const MainProgram::BootStep> MainProgram::GetBootSteps()
{
    // The logos draw on their own thread from BeginLogos to EndLogos, while
    // the systems load.
    static constexpr BootStep steps[] = {
        {"MainProgram::InitKernel", [](MainProgram& p, LogoScreen&) { p.InitKernel(); }},
        {"MainProgram::InitCore", [](MainProgram& p, LogoScreen&) { p.InitCore(); }},
        {"MainProgram::InitGraphics", [](MainProgram& p, LogoScreen&) { p.InitGraphics(); }},
        {"MainProgram::OpenMainArchive",
         [](MainProgram&, LogoScreen&)
         { DataFileSystem::Instance().Open(MAIN_ARCHIVE, DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT); }},
        {"MainProgram::StrapReminder", [](MainProgram& p, LogoScreen&) { p.main->DoStrapReminder(); }},
        {"MainProgram::OpenOneTimeArchive",
         [](MainProgram&, LogoScreen&)
         {
             // The check before opening matches the one in CloseOneTimeArchive. Between those two
             // steps the archive stays open, which covers OneTimeInit.
             DataFileSystem& archives = DataFileSystem::Instance();
             if (!archives.IsOpen(ONE_TIME_ARCHIVE))
                 archives.Open(ONE_TIME_ARCHIVE, DataFileSystem::OM_ASYNC, DataFileSystem::MH_STREAMING);
         }},
        {"MainProgram::InitHomeButtonIcon", [](MainProgram&, LogoScreen&) { HBMIcon::Instance().Init(); }},
        {"MainProgram::BeginLogos", [](MainProgram&, LogoScreen& logos) { logos.Begin(); }},
        {"MainProgram::InitSound", [](MainProgram& p, LogoScreen&) { p.InitSound(); }},
        {"MainProgram::InitText", [](MainProgram& p, LogoScreen&) { p.InitText(); }},
        {"MainProgram::InitMisc", [](MainProgram& p, LogoScreen&) { p.InitMisc(); }},
        {"MainProgram::OneTimeInit",
         [](MainProgram& p, LogoScreen&)
         {
             // The flag is set only after OneTimeInit has returned. Exit reads it to decide
             // whether the one-time work, the text and the sound have to be undone.
             p.main->OneTimeInit();
             p.otiCalled = true;
         }},
        {"MainProgram::InitHomeButton", [](MainProgram&, LogoScreen&) { HomeButton::Instance().Init(); }},
        {"MainProgram::CloseOneTimeArchive",
         [](MainProgram&, LogoScreen&)
         {
             DataFileSystem& archives = DataFileSystem::Instance();
             if (archives.IsOpen(ONE_TIME_ARCHIVE))
                 archives.Close(ONE_TIME_ARCHIVE);
         }},
        {"MainProgram::EndLogos", [](MainProgram&, LogoScreen& logos) { logos.End(); }},
        {"MainProgram::ReleaseTempHeap", [](MainProgram&, LogoScreen&) { SetTempMemSize(0); }},
        {"MainProgram::PackHeaps", [](MainProgram& p, LogoScreen&) { p.PackHeaps(); }},
        {"MainProgram::EnterStartState", [](MainProgram& p, LogoScreen&) { p.EnterStartState(); }},
    };
    // The table has static storage, so the returned span stays valid after the call.
    return steps;
}

// Runs the steps strictly in table order; none of them reports a result, so the return value is
// always true. The argv pointer is stored, not the strings, so the caller's array has to outlive
// its use.
bool MainProgram::Init(unsigned int argc_, const char** argv_)
{
    argc = argc_;
    argv = argv_;
    nextParams.reserve(64);

    // One object serves all steps, because BeginLogos and EndLogos must work on the same sequence.
    // Should the steps be left before EndLogos, its destructor still ends the draw thread.
    LogoScreen logoScreen;
    for (const BootStep& step : GetBootSteps())
        step.run(*this, logoScreen);
    return true;
}

// Marks the end of the one-time initialisation for the main heap and the string heap. It has to
// come after the last boot step that makes lasting one-time allocations.
void MainProgram::PackHeaps()
{
    if (SmartHeap* heap = MainMemoryHeap())
        heap->PrepareAfterOTI();
    if (SmartHeap* heap = AsSmartHeap(String::GetHeap()))
        heap->PrepareAfterOTI();

    // Read after both heaps have been prepared, so the snapshot describes the memory the game
    // starts with and not the state during loading.
    memoryAfterOTI.ReadInfo();
    isInOTI = false;
    String::isInOTI = false;
    MemoryTracker::OnOTIFinished();
}

// Enters the first state directly instead of leaving the request for Update. InitCore has filled
// nextGame and nextParams from the settings, so that step must have run before.
void MainProgram::EnterStartState()
{
    // The name and parameters are copied, since the switch empties them.
    const String startState(nextGame);
    const GameState::ParamList startParams(nextParams);
    SwitchImmediately(startState.c_str(), startParams);
}

void MainProgram::InitKernel()
{
    FileSystem::Instance().Init();
    FileBuffer::Instance().Init(PRELOAD_CACHE_SIZE);

    // Both resource heaps lie in MEM2 and together take 29.5 MB (28.5 + 1). Each id equals the
    // heap's index in the vector.
    std::vector<ResourceManager::ResourceHeap> heaps(2);
    heaps[0].size = RESOURCE_HEAP_0_SIZE;
    heaps[0].hint = HEAPHINT_MEM2;
    heaps[0].defragment = true;
    heaps[0].id = 0;
    heaps[1].size = RESOURCE_HEAP_1_SIZE;
    heaps[1].hint = HEAPHINT_MEM2;
    heaps[1].defragment = true;
    heaps[1].id = 1;
    ResourceManager::Instance().Init(heaps, MAX_RESOURCE_INIT_TIME);
}

void MainProgram::InitCore()
{
    mainFlags[MAIN_FLAG_NO_CONTROLLERS] = false;
    mainFlags[MAIN_FLAG_NUNCHUK_UNPLUGGED] = false;

    const CommonSettings& settings = CommonSettings::Instance();
    // Only noted here: EnterStartState, the last boot step, uses the name and parameters once all
    // systems are up.
    nextGame = settings.startState;
    nextParams = settings.startStateParams;

    // The logo paths begin with <PP>, so the shortcuts must be set before the BeginLogos step
    // looks for its files.
    FileSystem& fileSystem = FileSystem::Instance();
    fileSystem.SetShortcut("<PP>", settings.projectPath.c_str());
    fileSystem.SetShortcut("<TP>", "Textures");
    fileSystem.SetShortcut("<CP>", settings.commonPath.c_str());

    NandFileSystem::Instance().Init();

    // The mask keeps the low 28 bits of the clock, so the seed is at most 268435455 and never
    // negative as an int. The Mersenne Twister below gets a constant instead and therefore starts
    // from the same seed in every run.
    Random::Seed(static_cast<int>(static_cast<uint32_t>(SystemTime::Instance().GetTimeRaw()) & 0x0FFFFFFFu));
    MersenneTwister::Seed(19650218);

    // Claims the string heap's working block at start-up.
    if (GetTempMemSize() > 0)
    {
        // The hint has to surround the allocation, and the inner block ends the string's life
        // before the hint is popped.
        PushHint(HEAPHINT_MEM1_TEMP, false);
        {
            String claim;
            claim.Alloc(512);
            // Fills indices 0 to 510; index 511 takes the terminator, which uses up the 512
            // characters exactly.
            std::memset(&claim[0], 'X', 511);
            claim[511] = '\0';
        }
        PopHint();
    }
}

void MainProgram::InitGraphics()
{
    TextureManager::Instance().Init();
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.OneTimeInit();
    Granny::Instance().Init();
    main->CheckGraphicsFiles();
    main->CreateRenderTargets();
    // The picture is asked for only after CreateRenderTargets. CloseGraphics takes the pointer
    // away again before the targets are destroyed.
    LoadingScreen::Instance().SetScreenshotTarget(main->GetScreenPicture());
    RenderImmediate::Init();
    Render2d::Instance().Init();
    Render3d::Instance().Init();
    PaletteManager::Instance();
    graphics.SetClearFlags(true, true);

    // Both display buffers black.
    const RenderTarget& frame = graphics.framebufferRenderTarget;
    // Each pass clears the current buffer and presents it, which brings the other one up for the
    // second pass.
    for (int i = 0; i < 2; ++i)
    {
        graphics.BeginRender();
        graphics.ColorRegion(IRect(0, 0, frame.GetWidth(), frame.GetHeight()), Color::BLACK);
        graphics.EndRender();
        graphics.Present();
    }
}

// The memory block comes first, before anything that plays sound is set up. CloseSound goes the
// opposite way and frees it last.
void MainProgram::InitSound()
{
    SoundEngine::Instance().AllocMemoryBlockForFmod();
    MusicPlayer::Instance().Init();
    main->InitSound();
}

// Loads a font from the settings' font folder and registers it under the given name. The
// allocation group covers only the font's own memory. The caller keeps the returned pointer, and
// CloseText deletes it.
Font* MainProgram::AddFont(const char* file, const char* name)
{
    BeginAllocGroup(ALLOCGROUP_FONTS);
    Font* font = new Font();
    const String path = CommonSettings::Instance().fontTexturePath + String(file);
    font->Create(path.c_str(), Font::CHARSET_EUROPE);
    EndAllocGroup();
    TextDisplay::Instance().AddFont(name, font);
    if (RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Note(String::Create("font %s: %s, %u glyphs, page %d x %d", name,
                                                   font->IsPrebuilt() ? "prebuilt" : "from its glyph sheet",
                                                   font->characterTable.GetSize(), font->textureWidth,
                                                   font->textureHeight)
                                        .c_str());
    return font;
}

void MainProgram::InitText()
{
    TextDisplay& text = TextDisplay::Instance();
    text.Init();
    debugFont = AddFont("debug.tga", "debug");
    normalFont = AddFont("normal.tga", "normal");
    // The same font object answers to three names: normal, default and vizirid. It is therefore
    // created once and must be deleted only once.
    text.AddFont("default", normalFont);
    text.AddFont("vizirid", normalFont);
    symbolsFont = AddFont("symbols.tga", "symbols");
    text.Reset();
    TextManager& texts = TextManager::Instance();
    const CommonSettings& settings = CommonSettings::Instance();
    // A missing text table does not stop the boot; the result is used only for the note in the run
    // account.
    const bool read = texts.Init(settings.language);
    if (RunAccount::Instance().IsEnabled())
        RunAccount::Instance().Note(String::Create("text table text_%s.csv %s: %u texts",
                                                   settings.GetLanguageStringDSV(settings.language),
                                                   read ? "read" : "missing",
                                                   static_cast<unsigned>(texts.text.size()))
                                        .c_str());
}

void MainProgram::InitMisc()
{
    LoadingScreen::Instance().Init();
    MessageServer::Instance().Init();
    DebugDisplay::Instance();
    BeginAllocGroup(ALLOCGROUP_MENU);
    MenuManager::Instance().Init();
    Cursor::Instance().Init();
    EndAllocGroup();
    // The game's own systems come after the loading screen, messages, menus and cursor, so they
    // can rely on those being initialised. The static members follow last.
    main->InitSystems();
    main->CreateStaticMembers();
}

// ---- Teardown ------------------------------------------------------------------------------

bool MainProgram::Exit()
{
    // Both heaps are told before anything is released, as the counterpart to PrepareAfterOTI in
    // PackHeaps. Besides a normal end, SetErrorState also comes here when it is given an unknown
    // state name.
    if (SmartHeap* heap = AsSmartHeap(String::GetHeap()))
        heap->BeforeOTIExit();
    if (SmartHeap* heap = MainMemoryHeap())
        heap->BeforeOTIExit();
    HomeButton::Instance().Exit();
    if (otiCalled)
        main->OneTimeExit();
    main->DestroyStaticMembers();
    // Misc, text and sound are closed only when OneTimeInit had returned; the graphics, core and
    // kernel parts below are closed in either case.
    if (otiCalled)
    {
        CloseMisc();
        CloseText();
        CloseSound();
    }
    HBMIcon::Instance().Exit();
    // The logo list is static, so a temporary object is enough to release it. After a completed
    // End the list is already empty and only exitCalled is set.
    LogoScreen().OnExit();
    CloseGraphics();
    CloseCore();
    CloseKernel();
    CommonSettings::Instance().Exit();
    return true;
}

void MainProgram::CloseMisc()
{
    main->ExitSystems();
    Cursor::Instance().Exit();
    MessageServer::Instance().Exit();
}

// The pointers are cleared after the deletes, so a second call deletes null, which does nothing.
// The names default and vizirid need no delete of their own, since they share normalFont.
void MainProgram::CloseText()
{
    TextManager::Instance().Exit();
    delete symbolsFont;
    delete normalFont;
    delete debugFont;
    symbolsFont = nullptr;
    normalFont = nullptr;
    debugFont = nullptr;
    TextDisplay::Instance().Exit();
}

void MainProgram::CloseSound()
{
    MusicPlayer::Instance().Exit();
    main->ExitSound();
    SoundEngine& sound = SoundEngine::Instance();
    // The engine has to be shut down before its memory block is given back.
    sound.Exit(true);
    sound.FreeMemoryBlockForFmod();
}

void MainProgram::CloseGraphics()
{
    Render3d::Instance().Exit();
    Render2d::Instance().Exit();
    RenderImmediate::Exit();
    // Detached first, so that the loading screen does not hold a pointer to a target that the next
    // call destroys.
    LoadingScreen::Instance().SetScreenshotTarget(nullptr);
    main->DestroyRenderTargets();
    LoadingScreen::Instance().Exit();
    Granny::Instance().Exit();
    TextureManager::Instance().Exit();
}

void MainProgram::CloseCore()
{
    Parameters::DestroyStringDatabase();
    NandFileSystem::Instance().Exit();
}

void MainProgram::CloseKernel()
{
    // The reverse of InitKernel: the buffer goes before the file system it was set up after.
    FileBuffer::Instance().Exit();
    FileSystem::Instance().Exit();
}

// ---- Messages and flags ----------------------------------------------------------------

int MainProgram::OnMessage(int id, void* data)
{
    return main->OnMessage(id, data);
}

// A flag outside 0 to MAIN_FLAG_COUNT - 1 is ignored here and reads as false in GetMainFlag, so
// neither method indexes past the array.
void MainProgram::SetMainFlag(MainFlag flag, bool value)
{
    if (flag >= 0 && flag < MAIN_FLAG_COUNT)
        mainFlags[flag] = value;
}

bool MainProgram::GetMainFlag(MainFlag flag) const
{
    return flag >= 0 && flag < MAIN_FLAG_COUNT && mainFlags[flag];
}

// ---- Per frame -------------------------------------------------------------------------------

bool MainProgram::Update(float dt)
{
    // Game speed and TimeInfo receive the raw frame time.
    main->UpdateGameSpeed(dt);
    TimeInfo::Instance().Update(dt, main->IsGameTimePaused());
    // The rest of the update runs on this scaled time: with a factor of 0.5, a frame of 0.04 s
    // counts as 0.02 s. The switch delay is therefore stretched or shortened with it.
    const float step = dt * CommonSettings::Instance().gameSpeedFactor;

    // Every frame starts the shared generator from a seed of its own; a
    // paused frame repeats the sequence of the frame before.
    if (!main->IsGameTimePaused())
        frameRandomSeed = Random::Int();
    // The new seed is drawn from wherever the last frame left the generator, so the number of
    // draws in one frame influences all later ones. While paused the seed stays as it is.
    Random::Seed(frameRandomSeed);

    Cheats& cheats = Cheats::Instance();
    cheats.Update(step);
    // Written in every frame from the cheat's state, so a value set elsewhere lasts only until the
    // next update.
    CommonSettings::Instance().onScreenDisplayEnabled = cheats.CheckCheat(CHEAT_ON_SCREEN_DISPLAY);
    cheats.CheckCheat(CHEAT_UNUSED_49);

    // A system message holds back sound, music and the game's systems only. Input, the home menu,
    // pending switches and the state update below go on.
    if (!main->IsPausedForSystemMessage())
    {
        SoundEngine::Instance().Update(step);
        MusicPlayer::Instance().Update(step);
        main->UpdateSystems(step);
    }

    // Stays true even when the menu is refused, for example during loading or saving; the
    // controller flags then keep their values from the frame before.
    bool homeRead = false;
    if (InputController::Instance().ReadInput(ACTION_HOME, -1) != 0.0f)
    {
        homeRead = true;
        if (main->HasGameState() && !LoadingScreen::Instance().IsActive() && !main->IsSaving() &&
            !FatalErrorScreen::Instance().wasError)
        {
            // Only the sign matters: a value of 0 or more tells a later update that sound and
            // video are paused for the menu. The early return also skips the switch timer and the
            // state update for this frame.
            backupMasterVolume = 1.0f;
            SoundEngine::Instance().PauseAll(true);
            HomeButton::Instance().Show();
            main->PauseVideo(true);
            return true;
        }
    }

    if (!homeRead)
    {
        WiiInput& input = WiiInput::Instance();
        mainFlags[MAIN_FLAG_NO_CONTROLLERS] = input.GetActiveControllerCount() <= 0;
        // A controller still connecting counts as having its Nunchuk.
        const unsigned deviceType = input.IsPadConnectionDone(0) ? input.GetDeviceType(0) : 1u;
        // Device type 1 passes as a Nunchuk being attached; every other value sets the flag. A pad
        // that is still connecting was given 1 above, so it raises no message.
        mainFlags[MAIN_FLAG_NUNCHUK_UNPLUGGED] = deviceType != 1u;
    }

    // Runs once, in the first update that gets here after the menu has closed; setting the value
    // back to -1 keeps it from resuming again in every frame.
    if (!HomeButton::Instance().IsShown() && backupMasterVolume >= 0.0f)
    {
        backupMasterVolume = -1.0f;
        SoundEngine::Instance().PauseAll(false);
        main->PauseVideo(false);
    }

    // Switch leaves -1 for an ordinary state, which passes the test below at the next update. For
    // the in-game state the delay is counted down first, and the old state goes on being updated
    // meanwhile.
    if (nextGameTimer > 0.0f)
        nextGameTimer -= step;

    if (IsSwitchPending() && nextGameTimer <= 0.0f)
    {
        if (nextGame == IN_GAME_STATE)
        {
            // Switch faded the loading-screen factor to 0 over the delay. It is put back to 1 at
            // once, while the master volume set to 0 keeps the sound silent.
            SoundEngine& sound = SoundEngine::Instance();
            sound.SetLoadingScreenFactor(1.0f, 0.0f);
            sound.SetMasterVolume(0.0f, 0.0f);
        }
        const String target(nextGame);
        const GameState::ParamList params(nextParams);
        SwitchImmediately(target.c_str(), params);
    }
    else
    {
        UpdateStates(step);
    }
    return true;
}

// Gives the frame to the error state if there is one, so the game beneath stands still until it is
// removed.
void MainProgram::UpdateStates(float dt)
{
    if (errorState)
    {
        // While this is set, SetErrorState only retires the state instead of deleting it, since
        // the state's Update is still on the call stack.
        isUpdatingErrorState = true;
        errorState->Update(dt);
        isUpdatingErrorState = false;
        // Update has returned, so the retired state can go. The member errorState may have become
        // null or changed by now, which is why it is not touched again here.
        delete retiredErrorState;
        retiredErrorState = nullptr;
        return;
    }
    main->Update(dt);
}

// Returns false when a switch is pending, the loading screen is active or rendering cannot begin,
// and also when a switch was asked for while the frame was being drawn.
bool MainProgram::Render()
{
    if (IsSwitchPending())
        return false;
    LoadingScreen& loading = LoadingScreen::Instance();
    if (loading.IsActive())
    {
        loading.RenderFading();
        return false;
    }
    GraphicsManager& graphics = GraphicsManager::Instance();
    if (!graphics.BeginRender())
        return false;

    if (isHbmActive)
    {
        // RenderHomeButtonMenu ends the rendering begun above, so EndRender must not be called
        // again on this path.
        RenderHomeButtonMenu();
        return true;
    }

    main->Render();
    main->Render2d();
    SoundEngine::Instance().Render();
    // Drawn after the game, so it lies on top of the picture of the halted game.
    if (errorState)
        errorState->Render();
    graphics.EndRender();

    // Reached in the one frame where the menu is shown but does not draw yet. The copy is taken
    // after EndRender, from the finished picture; from the next frame on the menu is drawn over
    // it.
    HomeButton& menu = HomeButton::Instance();
    if (menu.IsShown() && !isHbmActive)
    {
        // Opened by this frame's update: keep the picture as the menu's
        // background (black during a cutscene).
        RenderTarget* target = main->GetScreenPicture();
        if (main->IsCutsceneRunning() || !target)
        {
            menu.backFlag = 1;
        }
        else
        {
            graphics.CopyToRenderTarget(target, IRect(0, 0, target->GetWidth(), target->GetHeight()),
                                        Vector2::ZERO, false, false, Color::WHITE);
            menu.backFlag = 0;
        }
        isHbmActive = true;
    }
    return !IsSwitchPending();
}

// Draws the background, then the menu, and ends the rendering that Render has begun.
void MainProgram::RenderHomeButtonMenu()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    HomeButton& menu = HomeButton::Instance();
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(false);
    const RenderTarget* target = graphics.GetRenderTarget();
    const FRect whole(0.0f, 0.0f, static_cast<float>(target->GetWidth()),
                      static_cast<float>(target->GetHeight()));
    const RenderTarget* picture = main->GetScreenPicture();
    // A backFlag of 1 asks for black; a missing picture gives black as well, so the texture is
    // never fetched through a null pointer.
    if (menu.backFlag == 1 || !picture)
        render2d.RenderQuad(whole, Color::BLACK);
    else
        render2d.RenderQuad(whole, picture->GetTexture(), Color::WHITE, nullptr, false);
    render2d.End();
    graphics.Sync();
    menu.Render();
    graphics.Sync();
    // The menu library drew with its own graphics state.
    if (RenderDevice* device = graphics.renderDevice)
    {
        device->SyncTextureStates(8, true, true);
        device->SetLost(true);
    }
    graphics.EndRender();
    // Cleared only after the menu has been drawn, so the game's own picture returns with the next
    // Render.
    if (!menu.IsShown())
        isHbmActive = false;
}

bool MainProgram::Present()
{
    // A switch requested in this frame: the loading screen fades from this picture.
    if (IsSwitchPending())
        LoadingScreen::Instance().MakeScreenshot(false, false);
    GraphicsManager::Instance().Present();
    ResourceManager::Instance().Update();
    return true;
}

// ---- Switching ---------------------------------------------------------------------------------

void MainProgram::Switch(const char* name, const GameState::ParamList& params, bool)
{
    // Only records the request; the current state lives on until Update carries the switch out. A
    // second call before then replaces the first one's name, parameters and delay. The unnamed
    // bool has no effect.
    RunAccount::Instance().SwitchAsked(name);
    nextGame = name;
    // The caller may pass nextParams itself, and copying the list onto itself is then skipped.
    if (&params != &nextParams)
        nextParams = params;
    nextGameTimer = -1.0f;
    if (nextGame == IN_GAME_STATE)
    {
        nextGameTimer = GAME_SWITCH_DELAY;
        SoundEngine::Instance().SetLoadingScreenFactor(0.0f, GAME_SWITCH_DELAY);
    }
    // Turned off at the request and not at the switch, because the old state is still updated
    // during the delay.
    InputController::Instance().enabled = false;
}

// Clears away what belongs to the old state before handing over to the game: error state, game
// speed, menus, controller message and queued messages.
void MainProgram::SwitchImmediately(const char* name, const GameState::ParamList& params)
{
    SetErrorState(nullptr, GameState::ParamList());
    main->ResetGameSpeed();
    MenuManager::Instance().CloseAllMenus(MENU_CLOSE_FLAGS);
    // Goes together with removing the error state above: if a controller is still missing,
    // CheckMainFlags sees no message as shown and can bring it up again in the new state.
    controllerErrorFlag = MAIN_FLAG_NOTHING;
    MessageServer::Instance().Reset();
    // Cleared first: a switch the new state asks for while it initialises
    // (a level that cannot be built sends the game back to the title) is
    // carried out next, not forgotten. Callers pass copies, never these.
    nextParams.clear();
    nextGame.Clear();
    main->SwitchImmediately(name, params);
}

// A null name removes the current error state; any other name creates one. The returned pointer
// still belongs to MainProgram and must not be deleted by the caller.
GameState* MainProgram::SetErrorState(const char* name, const GameState::ParamList& params)
{
    if (!name)
    {
        if (errorState)
        {
            GameState* state = errorState;
            // Cleared before Exit is called, so a nested removal from within Exit finds nothing
            // and does not delete the state twice.
            errorState = nullptr;
            state->Exit();
            // Removed from inside its own update: deleted once that has returned.
            if (isUpdatingErrorState)
            {
                delete retiredErrorState;
                retiredErrorState = state;
            }
            else
            {
                delete state;
            }
        }
        return nullptr;
    }
    GameState* state = GenericFactory<GameState>::Instance()->Create(name, true);
    if (!state)
    {
        // An unknown name ends the program's systems through Exit, and null is returned.
        Message("MainProgram::SetErrorState Unknown Error GameState <%s>", name);
        Exit();
        return nullptr;
    }
    state->SetInitParameters(params);
    state->Init();
    // Set only after Init has returned, so the state is neither updated nor drawn before it is
    // ready.
    errorState = state;
    return state;
}

// ---- Controller check --------------------------------------------------------------------------

void MainProgram::ShowControllerMessage(MainFlag flag, int textId)
{
    // Stays off as long as a controller message is shown; CheckMainFlags turns it on again when it
    // takes the message away.
    MenuManager::Instance().isInputEnabled = false;
    SystemPopupMessage::DisplaySystemMessage(String(TextManager::Instance().GetText(textId, 0)));
    // The error state is created for the first message only. When one controller message follows
    // another, the state stays and just the text changes. The test needs the old flag, so the new
    // one is stored afterwards.
    if (controllerErrorFlag == MAIN_FLAG_NOTHING)
        SetErrorState(ERROR_STATE, GameState::ParamList());
    controllerErrorFlag = flag;
}

void MainProgram::CheckMainFlags(float dt)
{
    // Any of these conditions skips the whole check: no message appears, but one already shown
    // also stays, and its timer stands still.
    if (!main->DoControllerCheck() || CommonSettings::Instance().autoWalk || IsShutDownRequested() ||
        IsResetRequested() || Cheats::Instance().CheckCheat(CHEAT_NO_CONTROLLER_CHECK))
        return;

    if (mainFlags[MAIN_FLAG_NO_CONTROLLERS])
    {
        // Refilled in every frame without controllers, so the hold time counts from the moment one
        // is found again and not from the first message.
        controllerErrorTimer = CONTROLLER_MESSAGE_HOLD;
        if (controllerErrorFlag != MAIN_FLAG_NO_CONTROLLERS)
            ShowControllerMessage(MAIN_FLAG_NO_CONTROLLERS, TEXT_NO_CONTROLLER);
        return;
    }

    if (mainFlags[MAIN_FLAG_NUNCHUK_UNPLUGGED] && main->DoNunchukCheck())
    {
        controllerErrorTimer -= dt;
        // Keeps the earlier message up until its hold has passed, then lets the Nunchuk text
        // replace it. With a hold of 1 s and steps of 0.25 s the timer reads 0.75, 0.5, 0.25 and
        // 0, which all wait; the fifth step gives -0.25 and changes the text.
        if ((controllerErrorFlag == MAIN_FLAG_NO_CONTROLLERS && controllerErrorTimer >= 0.0f) ||
            controllerErrorFlag == MAIN_FLAG_NUNCHUK_UNPLUGGED)
            return;
        // The timer is not refilled for this message. It goes on falling while the Nunchuk is
        // missing, so that time counts towards the hold checked below.
        ShowControllerMessage(MAIN_FLAG_NUNCHUK_UNPLUGGED, TEXT_NUNCHUK_UNPLUGGED);
        return;
    }

    if (controllerErrorFlag == MAIN_FLAG_NOTHING)
        return;
    // Reached when the fault is gone but its message is still up. The message closes once the
    // timer drops below 0, which keeps a brief reconnection from making it flicker.
    controllerErrorTimer -= dt;
    if (controllerErrorTimer < 0.0f)
    {
        StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, false, true);
        SystemPopupMessage::HideSystemMessage();
        // Without a name this removes the error state, so the game receives updates again.
        // Clearing the flag afterwards lets the next fault create a new state.
        SetErrorState(nullptr, GameState::ParamList());
        controllerErrorFlag = MAIN_FLAG_NOTHING;
        MenuManager::Instance().isInputEnabled = true;
    }
}
