#pragma once
// The world lives for the whole run and holds the one loaded level and the
// sky dome. It creates the level when the in-game state loads one and
// deletes it when the level is left; once per frame it updates and draws the
// level (the element container does not). It also names levels and tells
// level-of-detail variants by their names.

#include "Library/Base/Singleton.h"
#include "Library/GameElements/SectorLocator.h"
#include "Library/Util/String.h"

class Level;
class RenderQueue;
class SkyDome;

class World : public Singleton<World>, public SectorLocator
{
public:
    // The level id that stands for no loaded level.
    static constexpr unsigned emptyLevelId = 0xFFFFFFFFu;
    // Text id of level 0's display name.
    static constexpr int LEVEL_TEXT_BASE = 60000;
    static constexpr unsigned LEVEL_TEXT_COUNT = 1000;

    void Init();
    void Exit();
    void LoadLevel(unsigned levelId);
    void OnLevelSettingsLoaded();
    void LoadStartSectors(bool ignoreStartPosition);
    void Update(float deltaTime);
    void Render();
    void RenderTransparent();
    void UnloadLevel();
    // Takes the level and the sky dome out of their casts, so that clearing
    // the casts does not delete them.
    void RemoveCastMembers();
    void OnStreamingAllocFailed();

    // The number with at least three digits (7 gives "007").
    String ConvertLevelNr(unsigned n) const;
    // The level's display name (text 60000 + its number); "" from 1000 on.
    String GetLevelText(unsigned n) const;
    // A name whose last character is a digit preceded by L (either case) or
    // by _LOD (either case), at least 6 characters long.
    static bool IsLodName(const char* name);
    // The group id of a LOD name (the name without its final digit, see the
    // rules for names with '|'); "" when the name is not one.
    static String GetLodId(const char* name, bool& isLodName);

    SkyDome* GetSkyDome() const { return skyDome; }

    // The elements' sector and culling frustum (WorldSectorLocator.cpp): the
    // nearest sector whose box the element's sphere touches, else the sector of
    // the level geometry under, else over, the element.
    bool FindSectorId(const Sphere& worldSphere, const Vector3& position, unsigned& sectorId) const override;
    const Frustum* GetCameraFrustum() const override;

    // The loaded level, null when none.
    Level* activeLevel = nullptr;
    unsigned currentLevelId = emptyLevelId;
    String currentLevelName;

private:
    SkyDome* skyDome = nullptr;
    RenderQueue* renderQueue = nullptr;
};
