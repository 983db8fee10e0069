/*
 * Runs a playable level from loading to exit. Init opens the level's archive, builds the world,
 * applies save data and then loads the start sectors from a second archive, which stays open until
 * Exit; SameLevelInit restarts the level without rebuilding it. Update moves the game systems in a
 * fixed order and stops early when the game is paused, a full-screen menu is open or the level was
 * refused. Render draws the 3D scene, and Render2d draws overlays, texts and HUD above it. The
 * active level of World and the Player singleton may be null, so the steps that use them check
 * first.
 */
#include "Game/GameStates/GameZavState.h"

#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Enemy/Shield.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/GameSettings.h"
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/EnergyTransfer.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/Recorder.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/GameStates/LevelHostCommands.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/Text/GameText.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/VisualFx/VisualFxSpells.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Game/ZavMain.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/FileSystem.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Input/InputController.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/MainProgram.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Util/TimeInfo.h"

static FactoryRegister<GameState, GameZavState> registerGameZavState("GameZavState");
void LinkGameZavState() {}

namespace
{
// A video cutscene owns the screen.
bool IsVideoCutsceneRunning()
{
    return CutscenePlayer::Instance().state == CutscenePlayer::STATE_PLAY_VIDEO;
}

// The archives are optional (their files may lie loose on the disc), but one
// that is missing is named; an unreadable one the archive registry names.
// False when the archive is not there at all.
bool OpenLevelArchive(const String& name, DataFileSystem::OpenMode mode, DataFileSystem::MemoryHint hint)
{
    if (DataFileSystem::Instance().Open(name.c_str(), mode, hint) ||
        FileSystem::Instance().FileExists(name.c_str(), false))
        return true;
    Warning("GameZavState: the archive '%s' is missing; its files are looked for loose on the disc\n",
            name.c_str());
    return false;
}
} // namespace

// Pads the level to two digits: prefix "L" gives data\L03.dat for level 3 and data\L12.dat for
// level 12.
String GameZavState::GetDataFileName(const char* prefix, unsigned level)
{
    if (level < 10)
        return String::Create("%s%s0%u.dat", "data\\", prefix, level);
    return String::Create("%s%s%u.dat", "data\\", prefix, level);
}

// The first matching parameter counts; without one the level is 0.
unsigned GameZavState::GetLevel() const
{
    for (const ParamEntry& entry : initParams)
        if (entry.name == PARAM_LEVEL)
            return static_cast<unsigned>(entry.value);
    return 0;
}

// Both starts of a level call this, so that loading is neither seen nor heard.
void GameZavState::BlankForStart()
{
    ScreenFader::Instance().SetAlpha(1.0f);
    ScriptableScreenFader::Instance().SetAlpha(1.0f);
    SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
}

// The result tells Init whether the start sectors come from the saved indicator or from the
// level's own start.
bool GameZavState::ApplySaveData()
{
    SaveGameManager& saves = SaveGameManager::Instance();
    if (!saves.isLoadingFromSaveData)
        return false;
    saves.SerializeFromSaveData();
    return true;
}

// The order matters: the level archive is opened before the world is built from it, and save data
// is applied once the level exists but before the start sectors are chosen. False means that the
// level was refused and the switch to the menus has been requested.
bool GameZavState::Init()
{
    const unsigned level = GetLevel();
    noControllerCheckFrames = NO_CONTROLLER_CHECK_FRAMES;

    // The archives are optional: without them the files are read loose.
    DataFileSystem& archives = DataFileSystem::Instance();
    const String levelData = GetDataFileName("L", level);
    const bool archiveFound = OpenLevelArchive(levelData, DataFileSystem::OM_ASYNC, DataFileSystem::MH_STREAMING);

    LoadingScreen& loading = LoadingScreen::Instance();
    // Building the level takes 0.3 of the loading bar and the start sectors the other 0.7. Within
    // the first part OnLevelInit covers 0.8 from 0.1 on, hence the 0.9 that follows. Each pushed
    // section must be popped, also on the early return.
    loading.PushSection(0.3f);
    loading.SetProgress(0.0f, false);
    BlankForStart();
    BaseState::Init();

    loading.SetProgress(0.1f, false);
    loading.PushSection(0.8f);
    ZavMain::Instance().OnLevelInit(level);
    loading.PopSection();
    // A level without a sector has no ground: the player would fall for good.
    const Level* built = World::Instance().activeLevel;
    isRefused = built == nullptr || built->sectors.empty();
    if (isRefused)
    {
        Warning("GameZavState: level %u cannot be built: %s; back to the title screen\n", level,
                archiveFound ? "its settings give it no sector"
                             : String::Create("its archive '%s' is missing", levelData.c_str()).c_str());
        // Leaving early has to undo what was begun above: the loading section, the open archive
        // and the temporary memory.
        loading.PopSection();
        if (archives.IsOpen(levelData.c_str()))
            archives.Close(levelData.c_str());
        SetTempMemSize(0);
        // Update does nothing from here on, as isRefused stays set while the switch is pending.
        MainProgram::Instance().Switch(MENU_STATE, GameState::ParamList(), false);
        return false;
    }
    loading.SetProgress(0.9f, false);
    GameElementContainer::Instance().DetermineSectorIds();
    loading.SetProgress(0.95f, false);
    const bool fromSave = ApplySaveData();
    loading.SetProgress(1.0f, false);
    loading.PopSection();

    // The level archive has served its purpose once the world is built and the save applied; it
    // closes before the streaming archive is opened.
    if (archives.IsOpen(levelData.c_str()))
        archives.Close(levelData.c_str());
    SetTempMemSize(0);

    // The name is kept because Exit closes this archive. The result of opening is ignored, since
    // loose files can take its place.
    streamingDataFile = GetDataFileName("S", level);
    OpenLevelArchive(streamingDataFile, DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT);

    loading.PushSection(0.7f);
    World& world = World::Instance();
    Level* active = world.activeLevel;
    // The saved position must be in place before LoadStartSectors, which is told that the start
    // comes from a save.
    if (fromSave && active)
        active->SetSectorIndicator(active->saveGameSectorIndicator);
    world.LoadStartSectors(fromSave);
    // Blocks until the start sectors are loaded, so the level does not begin without them.
    if (active)
        active->WaitForStartSectorLoading();
    loading.PopSection();

    Cursor::Instance().HideCursor(0.0f);
    WiiInput::Instance().EnableDPD(0, true);
    return true;
}

// Restarts the level that is already built: no archive is opened and OnLevelInit is not called.
// The player is reset first and the save data applied after it, so that the restored values are
// not wiped by the reset.
void GameZavState::SameLevelInit()
{
    if (Player* player = Player::singletonPointer)
        player->Reset();
    LoadingScreen& loading = LoadingScreen::Instance();
    loading.PushSection(0.3f);
    loading.SetProgress(0.0f, false);
    BlankForStart();
    loading.SetProgress(0.1f, false);
    ApplySaveData();
    loading.SetProgress(1.0f, false);
    loading.PopSection();

    loading.PushSection(0.7f);
    if (Level* active = World::Instance().activeLevel)
    {
        // The level may have been left in another sector, so the indicator goes back to the saved
        // place before the visible set is reloaded.
        active->SetSectorIndicator(active->saveGameSectorIndicator);
        active->ForcePVSReload();
    }
    loading.PopSection();
    Cursor::Instance().HideCursor(0.0f);
}

// Menus and level systems shut down before the streaming archive closes, and the base state goes
// last.
bool GameZavState::Exit()
{
    LevelHostCommands::Instance().Clear();
    MenuManager::Instance().CloseAllMenus(CLOSE_ALL_MENUS_FLAGS);
    Oxygen::Instance().OnLevelExit();
    ZavMain::Instance().OnLevelExit();
    DataFileSystem& archives = DataFileSystem::Instance();
    // After a refused Init the name is still empty, because it is set only past that check and
    // freed on each Exit.
    if (!streamingDataFile.IsEmpty() && archives.IsOpen(streamingDataFile.c_str()))
        archives.Close(streamingDataFile.c_str());
    streamingDataFile.Free();
    return BaseState::Exit();
}

bool GameZavState::SystemMessage(const char* name, void* a, void* b)
{
    BaseState::SystemMessage(name, a, b);
    // The base state's answer is dropped; callers get false for every message.
    return false;
}

// The inventory opens only in normal play: no cutscene running or requested, no menu in front, no
// cinematic bars, and a player in the movement state who has a weapon. The null test must stay
// ahead of the state machine access.
bool GameZavState::ShouldOpenInventory() const
{
    const Player* player = Player::singletonPointer;
    return !CutscenePlayer::Instance().IsCutsceneRequestedOrPlaying() &&
           MenuManager::Instance().GetFrontMenu() == nullptr && !Hud::Instance().areCinematicBarsVisible &&
           player != nullptr && player->stateMachine->currentState == PlayerStateMachine::STATE_MOVEMENT &&
           InputController::Instance().ReadInput(ACTION_INVENTORY, 0) != 0.0f &&
           PlayerInventory::Instance().HasWeapon();
}

// Returns false while the level is refused, game time is paused or the base state declines, and
// true otherwise, even behind a full-screen menu. Systems placed before the pause test keep
// running during a pause; those after it stand still.
bool GameZavState::Update(float dt)
{
    if (isRefused)
        return false; // the switch back to the menus is pending
    // Counts calls of Update, not seconds, and goes on during a pause. Until it reaches 0 the main
    // flags are not checked; a save in progress or a cutscene holds the check back as well.
    if (noControllerCheckFrames > 0)
        --noControllerCheckFrames;
    if (SaveGameManager::Instance().status != SaveGameManager::STATUS_SAVING &&
        noControllerCheckFrames == 0 && !CutscenePlayer::Instance().IsCutsceneRequestedOrPlaying())
        MainProgram::Instance().CheckMainFlags(dt);

    SoundListenerController::Instance().Update(dt);
    InnerMonologue::Instance().Update(dt);
    Recorder::Instance().Update(dt);
    // The HUD is given the system's time step instead of dt, and it updates during a pause too.
    Hud::Instance().Update(TimeInfo::Instance().systemDeltaTime);

    World& world = World::Instance();
    // The input script's level lines stand in for level scripts and picture
    // requests: they run paused and behind a full-screen menu too, or a
    // picture of the pause screen would hold the script for good.
    LevelHostCommands& hostCommands = LevelHostCommands::Instance();
    // The world is still updated here, while the camera, wind, oxygen and effects below are not. A
    // pause by system message alone does not take this branch, as IsGameTimePaused leaves it out.
    if (GameSettings::Instance().IsGameTimePaused())
    {
        hostCommands.Update(world.activeLevel);
        world.Update(dt);
        return false;
    }
    if (!BaseState::Update(dt))
    {
        hostCommands.Update(world.activeLevel);
        return false;
    }

    if (ShouldOpenInventory())
    {
        GameSettings& settings = GameSettings::Instance();
        // Sound is not paused; the two inventory factors are set for it instead. The pause flag is
        // tested above, so it takes effect on the next Update, while this one goes on to the
        // full-screen test.
        settings.SetGamePaused(true, false);
        settings.inventoryVolumeFactor = INVENTORY_VOLUME_FACTOR;
        settings.inventoryVolumeSFXFactor = INVENTORY_VOLUME_SFX_FACTOR;
        MenuManager::Instance().ShowMenu("Inventory");
    }
    if (MenuManager::Instance().IsFullScreen())
    {
        hostCommands.Update(world.activeLevel);
        return true;
    }

    // The player's surroundings and the level commands move before the camera, so the camera works
    // with this frame's values.
    Oxygen::Instance().Update(dt);
    WindSystem::Instance().Update(dt);
    NegativePlace::Instance().Update(dt);
    FlyManager::Instance().Update(dt);
    Shield::Instance().Update(dt);
    hostCommands.Update(world.activeLevel);
    CameraManager::Instance().Update(dt);

    // The frustum and then the sector indicator are taken from the camera just updated;
    // world.Update must come after both, or it would work with the view of the frame before.
    if (Level* active = world.activeLevel)
        if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
            active->currentCameraFrustum = camera->CalcFrustum();
    SetSectorIndicator();
    world.Update(dt);

    // Animation and effects follow the world, so they start from the positions elements have
    // reached in this frame.
    AnimationSystem::Instance().Update(dt);
    VisualFxSpells::Instance().Update(dt);
    VisualFxSensing::Instance().Update(dt);
    MultiParticleSystemEffects::Instance().Update(dt);
    VisualFxImageSpace::Instance().Update(dt);
    EnemyUtil::UpdateMovementOffsets();
    return true;
}

// Picks the point from which the level judges its current sector; the first matching case wins.
// Free flight and the player's own cameras use the camera position, and other cameras use an
// indicator of their own if they have one. A camera without one counts by its position if that
// lies in a sector, or else the player's position is used. For example, a camera placed outside
// the level's sectors keeps the player's sector current. If no case fits, the old value stays.
void GameZavState::SetSectorIndicator()
{
    Level* level = World::Instance().activeLevel;
    Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (level == nullptr || camera == nullptr)
        return;
    const Vector3 position = camera->position;
    const Player* player = Player::singletonPointer;

    if (ZavMain::Instance().IsInFlyCam())
        level->SetSectorIndicator(position);
    else if (player && player->IsCameraActive(Player::CAMERA_SENSING))
        return; // the indicator keeps its value while sensing
    else if (player && player->IsRegisteredCamera(camera))
        level->SetSectorIndicator(position);
    else if (CameraElement::IsSectorIndicatorAvailable(camera))
        level->SetSectorIndicator(CameraElement::GetSectorIndicator(camera));
    else if (level->GetSectorFromPosition(position) != nullptr)
        level->SetSectorIndicator(position);
    else if (player)
        level->SetSectorIndicator(player->GetPosition());
}

// Draws shadow maps first, then the scene from opaque to transparent, then texts and image
// effects. During a video cutscene the scene and its effects are left out, but clearing, fog
// states and texts still run.
bool GameZavState::Render()
{
    ShadowManager::Instance().UpdateShadowMaps();
    VisualFxSensing& sensing = VisualFxSensing::Instance();
    sensing.OnRenderingStarted();
    const bool video = IsVideoCutsceneRunning();
    World& world = World::Instance();
    Level* level = world.activeLevel;

    RenderStatesBuffer states;
    // Sensing may set its own fog; only if it declines do the level's values apply.
    if (!sensing.HandleFog(&states) && level)
    {
        // Fog needs both level flags, and a debug switch can still turn it off.
        const bool fog =
            level->useFog && level->allowFog && !Cheats::Instance().CheckCheat(DEBUG_SWITCH_NO_FOG);
        states.Set(RenderStates::FOG, fog ? 1 : 0);
        states.Set(RenderStates::FOG_MODE, level->fogModeWii);
        states.Set(RenderStates::FOG_COLOR, level->fogColorWii);
        states.Set(RenderStates::FOG_START, level->fogStartFader.GetValue());
        states.Set(RenderStates::FOG_END, level->fogEndFader.GetValue());
    }

    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetClearFlags(true, true);
    if (level)
    {
        RenderTarget* frame = graphics.GetFramebufferRenderTarget();
        // Fills the whole frame with the level's colour, which shows wherever the scene draws
        // nothing.
        graphics.ColorRegion(IRect(0, 0, frame->GetWidth(), frame->GetHeight()), level->backgroundColor);
    }

    if (!video)
    {
        GameElementContainer& elements = GameElementContainer::Instance();
        if (ZavMain::Instance().ShouldRenderWorld())
            world.Render();
        elements.RenderOpaque();
        // Queued opaque work must be out before the footsteps and transparent parts are drawn, as
        // these blend with what is already in the frame.
        RenderQueue::Instance().Flush(1);
        if (Player* player = Player::singletonPointer)
            player->RenderFootsteps();
        world.RenderTransparent();
        elements.RenderTransparent();
        // The second flush brings out the queued transparent work, ahead of the shadows and flies.
        RenderQueue::Instance().Flush(2);
        ShadowManager::Instance().RenderShadow();
        FlyManager::Instance().Render();
    }
    GameText::Instance().Render();
    if (!video)
        VisualFxImageSpace::Instance().Render();
    // The fog states end here, before sensing draws its own pass.
    states.Reset();
    if (!video)
        sensing.Render();
    return true;
}

// Draws from back to front: image effects, 3D overlays, then the flat layers. Inside this method
// the plain name Render2d means the method itself, so the renderer class needs its leading colons.
bool GameZavState::Render2d()
{
    Player* player = Player::singletonPointer;
    // Placed before the early return, so the unlock check also runs during videos and while
    // sectors load.
    if (player)
        player->CheckUnlock();
    const Level* level = World::Instance().activeLevel;
    // Nothing is drawn over a video, nor before the start sectors have finished loading.
    if (IsVideoCutsceneRunning() || level == nullptr || !level->IsStartSectorLoadingFinished())
        return true;

    VisualFxImageSpace::Instance().Render2d();
    // The 3D overlays of the effects are drawn outside the 2D pass.
    ::Render2d& render2d = ::Render2d::Instance();
    // Closes the 2D pass for the overlays; the Begin below must match it, or the layers after it
    // would be drawn outside a pass.
    render2d.End();
    EnemyRendering::RenderQueuedParticles(GeParticleSystem::RENDER_AFTER_DESATURATION);
    Shield::Instance().Render();
    Lightning::FlushQueue();
    VisualFxSensing& sensing = VisualFxSensing::Instance();
    if (sensing.energyTransfer)
        sensing.energyTransfer->Render();
    if (sensing.enemyEnergyTransfer)
        sensing.enemyEnergyTransfer->Render();
    if (player)
        player->hitEffect->RenderBillboard();
    // This method receives no time step, so the snow's is worked out here: at a game speed factor
    // of 0.5 it moves half as far per frame.
    SnowManager::Instance().UpdateAndRender(TimeInfo::Instance().deltaTime *
                                            CommonSettings::Instance().gameSpeedFactor);

    render2d.Begin(true);
    sensing.Render2d();
    WindSystem::Instance().Render2d();
    for (Enemy* enemy : EnemyManager::Instance().allEnemies)
        enemy->Render2d();
    GameText::Instance().Render2d();
    // The order decides what a fade hides: it covers the enemies' 2D parts and the game text drawn
    // before it, while the HUD and the inner monologue come after it and stay readable on a black
    // screen.
    ScriptableScreenFader::Instance().Render2d();
    Hud::Instance().Render();
    InnerMonologue::Instance().Render2d();
    EnemyRendering::Reset();
    return true;
}
