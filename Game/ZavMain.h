#pragma once
// The game's main class. The main program calls it once for the game's
// one-time initialisation and hands it every frame's update, render and 2D
// pass and every game-state switch. It owns the current game state, the
// settings casts that live for the whole run, the game's fixed cameras and
// their controllers, and the game's input mapper; it loads settings files
// (binary form preferred) and creates the objects those files name.

#include "Library/Base/Singleton.h"
#include "Library/Main/Cast.h"
#include "Library/Main/DynamicObjectCreator.h"
#include "Library/Main/GameInterface.h"
#include "Library/Main/GameState.h"
#include "Library/Util/String.h"

#include <span>

class Camera;
class GameElement;
class ChaseCameraController;
class ClimbCameraController;
class InputMapper;
class Object;
class PerspectiveController;
class SensingCameraController;
class ThirdPersonCameraController;

class ZavMain : public Singleton<ZavMain>, public DynamicObjectCreator, public GameInterface
{
public:
    // The sound project every state runs with.
    static constexpr const char* SOUND_PROJECT = "ZAV_01.fev";
    static constexpr unsigned SOUND_MEMORY = 0x500000;
    // Files the boot reads, as paths below the disc's root: a disc folder
    // with none of them is not this game's disc.
    static constexpr const char* BOOT_FILES[] = {
        "common/Settings/global.txt",  "data/ZAV_wii.dat",        "data/OneTimeInit.dat",
        "wii/Sfx/projects/ZAV_01.fev", "wii/homebutton/home.csv",
    };
    // The fixed step of the two settling updates after a switch.
    static constexpr float SETTLING_STEP = 1.0f / 30.0f;

    ZavMain();
    ~ZavMain() override;

    // A step of the one-time set-up or of a level's start or teardown, named
    // after what it runs; the functions below walk their tables in order.
    struct Step
    {
        const char* name;
        void (*run)(ZavMain& main, unsigned level);
    };
    static std::span<const Step> GetOneTimeInitSteps();
    static std::span<const Step> GetLevelInitSteps();
    static std::span<const Step> GetLevelExitSteps();

    void OneTimeInit() override;
    void OneTimeExit() override;
    // What the shadow manager asks: enemies cast shadows only while active.
    static bool IsEnemyElement(const GameElement* element);
    void InitGlobalCasts();
    void ExitGlobalCasts();
    Cast* CreateCast(const char* name, const char* path, Cast::Group group);
    void LoadAllSettings(Cast::Group group);
    // The binary form "<PP>...bns" when it exists (a parse failure is fatal),
    // else the text file at the cast's path; nothing for a cast without one.
    void LoadSettings(Cast* cast);
    // The run account's line on the enemy settings read: the values that differ
    // from each type's own.
    static void NoteEnemySettings();

    // Brings every system into level `level` and loads it; OnLevelExit
    // releases it again (streaming stopped before level data goes).
    void OnLevelInit(unsigned level);
    void OnLevelExit();
    // The level casts, in load order; ExitLevelCasts destroys every cast of
    // the game-state group, also those created by others.
    void InitLevelCasts();
    void ExitLevelCasts();
    // "Level" followed by the number with at least three digits.
    static String GetLevelFolder(unsigned level);

    Object* CreateDynamicObject(Cast* cast, const char* className, const char* objectName) override;
    Object* CreateGameElement(Cast* cast, const char* className, const char* objectName, const char* prefix,
                              bool reportFailure);
    Object* CreateObject(Cast* cast, const char* className, const char* objectName, const char* prefix,
                         bool reportFailure);

    void Update(float dt) override;
    void Render() override;
    void Render2d() override;
    void RenderLetterBox();

    void SwitchImmediately(const char* name, const GameState::ParamList& params) override;
    // The next switch to the level being played builds it anew from its
    // start instead of restarting it in place (there is no save to apply).
    void RequestLevelRebuild() { isLevelRebuildRequested = true; }
    void ExitGameState();
    int OnMessage(int id, void* data) override;
    bool HasGameState() const override { return game != nullptr; }

    // The game's systems at their places in the main program's boot and
    // frame (ZavMainSystems.cpp).
    void CheckGraphicsFiles() override;
    void CreateRenderTargets() override;
    void DestroyRenderTargets() override;
    void DoStrapReminder() override;
    void InitSound() override;
    void ExitSound() override;
    void InitSystems() override;
    void ExitSystems() override;
    void CreateStaticMembers() override;
    void DestroyStaticMembers() override;
    RenderTarget* GetScreenPicture() const override;
    void UpdateGameSpeed(float dt) override;
    void ResetGameSpeed() override;
    void UpdateSystems(float dt) override;

    // What the engine's lower layers ask of the game.
    bool IsGameTimePaused() const override;
    bool IsPausedForSystemMessage() const override;
    bool IsCutsceneRunning() const override;
    bool IsSaving() const override;
    bool IsVideoPlaying() const override;
    void PauseVideo(bool pause) override;
    void MuteVideo(bool mute) override;
    bool IsRumbleEnabled() const override;
    void EnableRumble(bool enable) override;
    void PlaySingularRumble(const char* name, int controller, bool looped) override;
    void DisableRumbleUntilUpdate() override;
    void RestoreGamma() override;
    void SetSubtitles(bool show) override;
    bool DoControllerCheck() const override;
    bool DoNunchukCheck() const override;

    bool ShouldRenderWorld() const { return true; }
    bool IsInFlyCam() const { return false; }
    // The resource manager's allocation-failure callback.
    bool OnStreamingAllocFailed();

    void InitCameras();
    void InitPlayerCameras();
    void ExitCameras();
    void ExitPlayer();

    GameState* game = nullptr;
    bool isLevelRebuildRequested = false;
    Camera* thirdPersonCamera = nullptr;
    Camera* combatCamera = nullptr;
    Camera* sensingCamera = nullptr;
    Camera* enemyGrabbedCamera = nullptr;
    Camera* freeCamera = nullptr;
    Camera* climbUpCamera = nullptr;
    Camera* climbDownCamera = nullptr;
    ChaseCameraController* thirdPersonController = nullptr;
    ThirdPersonCameraController* combatController = nullptr;
    ClimbCameraController* climbUpController = nullptr;
    ClimbCameraController* climbDownController = nullptr;
    SensingCameraController* sensingController = nullptr;
    SensingCameraController* freeCameraController = nullptr;
    PerspectiveController* perspectiveController = nullptr;
    SensingCameraController* enemyGrabbedController = nullptr;
    InputMapper* inputMapper = nullptr;

private:
    Object* CreateFromFactory(Cast* cast, const char* className, const char* objectName, const char* prefix,
                              bool reportFailure, bool gameElement);
};
