/*
 * Owns one level and one sky dome and passes the stages of a level's life on to them. LoadLevel
 * creates the level and offers it to a cast, OnLevelSettingsLoaded prepares it once its settings
 * are in, LoadStartSectors brings in the first sectors, and Update and Render then run per frame.
 * On the way out RemoveCastMembers has to come before UnloadLevel, because it needs the level
 * pointer and the level id that UnloadLevel clears. Steps that find no level or no sky dome skip
 * that part.
 */
#include "Game/World/World.h"

#include "Library/Graphics/3d/LodName.h"

#include "Game/GameElements/ModelElement.h"
#include "Game/GameElements/SkyDome.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/World/Level.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/3d/ModelAttributesManager.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Text/TextManager.h"

#include <cctype>
#include <cstring>

namespace
{
Cast* FindCast(const char* name)
{
    return CastManager::Instance().GetCast(String(name));
}
} // namespace

void World::Init()
{
    StreamingModelManager::Instance().Init();
    renderQueue = &RenderQueue::Instance();
    if (skyDome == nullptr)
    {
        skyDome = new SkyDome();
        skyDome->SetName("Sky dome");
    }
}

void World::Exit()
{
    delete skyDome;
    skyDome = nullptr;
    StreamingModelManager::Instance().Exit();
}

void World::LoadLevel(unsigned levelId)
{
    currentLevelId = levelId;
    currentLevelName = String::Create("Level%s", ConvertLevelNr(levelId).c_str());
    // The pointer is overwritten without a delete, so UnloadLevel must have run before another
    // level is loaded.
    activeLevel = new Level();
    if (Cast* cast = FindCast("Level"))
        cast->AddMember(activeLevel, "Level Settings", false, false);
    else
        activeLevel->SetName("Level Settings");
    if (skyDome != nullptr)
        if (Cast* cast = FindCast("LevelSettings"))
            cast->AddMember(skyDome, "Sky dome", false, false);
}

void World::OnLevelSettingsLoaded()
{
    if (activeLevel == nullptr)
        return;
    // The sector count reported next is read after this call, and the data loading and LOD choice
    // follow on the parsed level, so parsing stays first.
    activeLevel->ParseChildren();
    RunAccount::Instance().LevelBuilt(currentLevelId, currentLevelName.c_str(),
                                      static_cast<unsigned>(activeLevel->sectors.size()));
    activeLevel->LoadData();
    activeLevel->DetermineSector0Lods();
    ModelAttributesManager::Instance().AdjustBoundingBoxes();
}

void World::LoadStartSectors(bool ignoreStartPosition)
{
    ModelElement::OnLevelLoaded();
    if (activeLevel != nullptr)
        activeLevel->LoadStartSector(ignoreStartPosition);
}

void World::Update(float deltaTime)
{
    if (skyDome != nullptr)
        skyDome->Update(deltaTime);
    if (activeLevel == nullptr)
        return;
    // Without an active camera the level keeps the position it was given last.
    if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
        activeLevel->SetCameraPosition(camera->position);
    activeLevel->Update(deltaTime);
}

void World::Render()
{
    RenderQueue& queue = RenderQueue::Instance();
    queue.ResetPolyCounter();
    if (skyDome != nullptr)
    {
        skyDome->Render();
        VisualFxImageSpace::Instance().OnBackgroundRendered();
    }
    if (activeLevel != nullptr)
        activeLevel->Render();
    // The transparent part is flushed separately with 2 in RenderTransparent, after this pass has
    // filled the queue.
    queue.Flush(1);
}

void World::RenderTransparent()
{
    RenderQueue::Instance().Flush(2);
}

void World::UnloadLevel()
{
    delete activeLevel;
    activeLevel = nullptr;
    if (skyDome != nullptr)
        skyDome->OnLevelExit();
    currentLevelId = emptyLevelId;
    currentLevelName.Free();
}

void World::RemoveCastMembers()
{
    // The level's props are still there: the account lists them with their streaming.
    if (activeLevel != nullptr)
        ModelElement::ReportLevel(currentLevelId);
    if (activeLevel != nullptr)
        if (Cast* cast = FindCast("Level"))
            cast->RemoveMember(activeLevel);
    if (skyDome != nullptr)
        if (Cast* cast = FindCast("LevelSettings"))
            cast->RemoveMember(skyDome);
}

void World::OnStreamingAllocFailed()
{
    if (activeLevel != nullptr)
        activeLevel->OnStreamingAllocFailed();
}

String World::ConvertLevelNr(unsigned n) const
{
    // Each condition adds one zero: 7 gives "0" + "0" + "7", 42 gives "0" + "" + "42", and 1234 is
    // printed unchanged.
    return String::Create("%s%s%u", n < 100 ? "0" : "", n < 10 ? "0" : "", n);
}

String World::GetLevelText(unsigned n) const
{
    // Level 999 still maps to text 60999; emptyLevelId also lands here and gives an empty string.
    if (n >= LEVEL_TEXT_COUNT)
        return String();
    return String(TextManager::Instance().GetText(LEVEL_TEXT_BASE + static_cast<int>(n), 0));
}

bool World::IsLodName(const char* name)
{
    return LodName::IsLodName(name);
}

String World::GetLodId(const char* name, bool& isLodName)
{
    return LodName::GetLodId(name, isLodName);
}
