#include "Game/GameStates/GameZavState.h"

#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/Recorder.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Game/ZavMain.h"
#include "Library/File/DataFileSystem.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/MainProgram.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"

String GameZavState::GetDataFileName(const char* prefix, unsigned level)
{
    if (level < 10)
        return String::Create("%s%s0%u.dat", "data\\", prefix, level);
    return String::Create("%s%s%u.dat", "data\\", prefix, level);
}

bool GameZavState::Init()
{
    unsigned level = 0;
    for (const ParamEntry& entry : initParams)
        if (entry.name == PARAM_LEVEL)
        {
            level = static_cast<unsigned>(entry.value);
            break;
        }
    noControllerCheckFrames = NO_CONTROLLER_CHECK_FRAMES;

    // The archives are optional: without them the files are read loose.
    DataFileSystem& archives = DataFileSystem::Instance();
    const String levelData = GetDataFileName("L", level);
    archives.Open(levelData.c_str(), DataFileSystem::OM_ASYNC, DataFileSystem::MH_STREAMING);

    LoadingScreen& loading = LoadingScreen::Instance();
    loading.PushSection(0.3f);
    loading.SetProgress(0.0f, false);
    ScreenFader::Instance().SetAlpha(1.0f);
    ScriptableScreenFader::Instance().SetAlpha(1.0f);
    SoundEngine::Instance().SetMasterVolume(0.0f, 0.0f);
    BaseState::Init();

    loading.SetProgress(0.1f, false);
    loading.PushSection(0.8f);
    ZavMain::Instance().OnLevelInit(level);
    loading.PopSection();
    loading.SetProgress(0.9f, false);
    loading.SetProgress(0.95f, false);
    loading.SetProgress(1.0f, false);
    loading.PopSection();

    if (archives.IsOpen(levelData.c_str()))
        archives.Close(levelData.c_str());
    SetTempMemSize(0);

    streamingDataFile = GetDataFileName("S", level);
    archives.Open(streamingDataFile.c_str(), DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT);

    loading.PushSection(0.7f);
    World::Instance().LoadStartSectors(false);
    if (Level* active = World::Instance().activeLevel)
        active->WaitForStartSectorLoading();
    loading.PopSection();
    return true;
}

bool GameZavState::Exit()
{
    ZavMain::Instance().OnLevelExit();
    DataFileSystem& archives = DataFileSystem::Instance();
    if (!streamingDataFile.IsEmpty() && archives.IsOpen(streamingDataFile.c_str()))
        archives.Close(streamingDataFile.c_str());
    streamingDataFile.Free();
    return BaseState::Exit();
}

bool GameZavState::Update(float dt)
{
    if (noControllerCheckFrames > 0)
        --noControllerCheckFrames;
    // Not while a cutscene is asked for or runs (the save-game manager has no
    // writing state yet).
    if (noControllerCheckFrames == 0 && !CutscenePlayer::Instance().IsCutsceneRequestedOrPlaying())
        MainProgram::Instance().CheckMainFlags(dt);

    SoundListenerController::Instance().Update(dt);
    InnerMonologue::Instance().Update(dt);
    Recorder::Instance().Update(dt);
    Hud::Instance().Update(dt);

    if (GameSettings::Instance().IsGameTimePaused())
    {
        World::Instance().Update(dt);
        return false;
    }
    if (!BaseState::Update(dt))
        return false;
    World::Instance().Update(dt);
    return true;
}
