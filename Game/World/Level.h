#pragma once
// The one loaded level: its sectors of static geometry, the portals between
// them, the visibility sets, the collision mesh, the start position, and its
// fog, shadow and water settings. The level is a game element that the
// element container skips: the world updates and draws it once per frame.
//
// Each frame the level follows the sector under the sector indicator; when
// that sector changes it asks its sector loader to switch, and the loader
// hands the new visible and preloaded sets back under the level's lock. From
// those sets, the portals and the camera frustum it computes the sectors it
// draws, which also answer the geometry queries for shadows and rays.
//
// Loading runs in this order: construction (the visibility file), the
// settings files (Serialize; the collision mesh on the first non-empty
// collision file), ParseChildren, LoadData, DetermineSector0Lods,
// LoadStartSector, WaitForStartSectorLoading.

#include "Library/Util/Fader.h"
#include "Game/World/SectorLoader.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Vector3.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <map>
#include <set>
#include <vector>

class AABB;
class FogProfileHandler;
class GhostEntity;
class ModelAttributes;
class Plane;
class Portal;
class PVS;
class Ray;
class Sector;
class SectorObject;
class StartPosition;
class StaticTriangleMesh;
class TriangleAABBCollector;

struct WaterParameters
{
    int maxAlpha = 200;
    int calcInterval = 4;
    float fresnelScale = 0.9796f;
    float fresnelBias = 0.0204f;
    String waterRefractTexture = "<CP>\\Misc\\<TP>\\water_indirect.tga";
    bool skydomeAvailable = true;
};

class Level : public GameElement
{
public:
    // Bits of TestSegmentForIntersection's flags and results.
    enum SegmentTest
    {
        SEGMENT_ENEMIES = 1,
        SEGMENT_STATIC_PROPS = 2,
        SEGMENT_LEVEL_GEOMETRY = 4,
        SEGMENT_HURTING_OBJECTS = 8,
    };

    struct LodItem
    {
        Sector* sector;
        float minDist;
        float maxDist;
    };

    static constexpr const char* PVS_FILE = "<PLP>\\Settings\\level.pvs";
    static constexpr int MIB = 1048576;
    // The ray that finds the sector under a point.
    static constexpr float SECTOR_RAY_RAISE = 0.1f;
    static constexpr float SECTOR_RAY_LENGTH = 50.0f;
    // One frame of the loader while the start sectors are awaited.
    static constexpr float START_WAIT_STEP = 1.0f / 30.0f;
    static constexpr int CHEAT_FREEZE_SECTOR_FOLLOWING = 82;

    Level();
    ~Level() override;

    const char* GetClassName() const override { return "Level"; }

    // ---- Settings, save data and collision file (LevelSettings.cpp) ----
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void OnCollisionFileChanged();
    // The first existing of the colbin, platform and common paths ("" if none).
    String GetCollisionFile(bool& isColBin) const;
    void LoadCollision();
    void UnloadCollision();
    void GetCollisionModels(std::vector<String>& list) const;

    // ---- Loading (Level.cpp) ----
    void ParseChildren();
    void LoadData();
    void DetermineSector0Lods();
    String GetLodId(Sector* sector) const;
    void GetLodGroup(Sector* sector, std::vector<LodItem>& items) const;
    void LoadStartSector(bool ignoreStartPosition);
    void WaitForStartSectorLoading();
    // Drops every streamed sector and reloads around the active one.
    void ForcePVSReload();
    void OnStreamingAllocFailed() { ForcePVSReload(); }
    void FadeToFogProfile(int profile, float fadeTime);
    void OnStartPositionChanged();
    Vector3 GetLevelStartPosition() const;
    float GetLevelStartRotation() const;
    void RemoveSector(Sector* sector);
    Sector* GetSector(const char* name) const;
    Portal* GetPortal(const String& name) const;

    // ---- Per frame (LevelFrame.cpp) ----
    void Update(float deltaTime) override;
    void Render() override;
    void SetCameraPosition(const Vector3& cameraPos);
    void SetSectorIndicator(const Vector3& p);
    Sector* FindActiveSector();
    Sector* GetSectorFromPosition(const Vector3& p) const;
    // The nearest hit on the collision mesh and the sector of the hit model
    // (sector left unchanged when none matches); false without a mesh.
    bool Intersect(const Ray& ray, Vector3& intersection, Sector*& sector) const;
    void HandlePVS();
    void CheckStartLoading(float deltaTime);
    // Loader thread: the hand-over of a switch's sets.
    void OnLoadingFinished(const SectorLoadResult& result);
    // Main thread: asks the loader for a switch and counts it pending until its hand-over.
    void QueueSectorLoad(Sector* sector, Sector* oldSector, const Vector3& indicator);
    bool IsPortalVisible(Portal* portal) const;
    bool IsSectorVisible(Sector* sector) const;
    // The two counters are passed and not filled.
    void CalculateRenderSectors(std::vector<Sector*>& out, unsigned long& sectorCount,
                                unsigned long& polyCount, bool renderPortals);
    void GetShadowTriangles(const Box& shadowBox, const Vector3& lightDirection, bool useClipPlane,
                            Plane* clipPlane) override;
    virtual void GetTrianglesIntersectingRay(std::vector<Vector3>& intersections, const Ray& ray);
    virtual void GetTrianglesInAABB(const AABB& aabb, TriangleAABBCollector& collector);
    // The nearest hit of a segment among the tests the flags select; 0 when
    // nothing qualifies (intersection is then left alone).
    int TestSegmentForIntersection(const Vector3& startPosition, const Vector3& endPosition,
                                   GhostEntity*& ghostEntity, int testFlags, Vector3* intersection);
    bool GetCollisionAttributeBytes(unsigned long triangle, unsigned char& a, unsigned char& b,
                                    unsigned char& c) const;

    // ---- Thread-safe views of the sets (under the lock) ----
    bool IsStartSectorLoadingFinished() const;
    // A switch asked of the loader has not handed its sets over yet.
    bool IsSectorLoadPending() const;
    std::vector<Sector*> GetVisibleSectors() const;
    std::vector<Sector*> GetPreloadedSectors() const;
    std::multimap<Sector*, Portal*> GetSectorToPortal() const;

    // Sector objects loaded with the level.
    std::vector<SectorObject*> objectsToLoad;
    // Every sector and portal, in cast order (owned by the cast).
    std::vector<Sector*> sectors;
    std::vector<Portal*> portals;
    // The level's visibility sets (one reference held, see pvsReference).
    PVS* pvs = nullptr;
    Vector3 sectorIndicator = Vector3::ZERO;
    bool positionChanged = true;
    Sector* activeSector = nullptr;
    Sector* lastActiveSector = nullptr;
    unsigned activeSectorId = 0;
    bool activeSectorChanged = true;
    Color preloadColor = Color::YELLOW;
    bool pvsFrozen = false;
    // The active camera's frustum, copied in by the in-game state each frame.
    Frustum currentCameraFrustum;
    Vector3 currentCameraPosition = Vector3::ZERO;
    bool frustumCullingEnabled = true;
    bool portalCullingEnabled = true;
    bool pvsCullingEnabled = true;
    bool portalRenderingEnabled = false;
    std::set<Portal*> visiblePortals;
    StartPosition* startPosition = nullptr;
    bool startPositionRenderingEnabled = false;
    bool useFog = false;
    int fogModeWii = RenderStates::FOGMODE_LINEAR;
    float fogStartWii = 50.0f;
    float fogEndWii = 30000.0f;
    Color fogColorWii = Color::WHITE;
    int fogModePc = RenderStates::FOGMODE_LINEAR;
    float fogStartPc = 50.0f;
    float fogEndPc = 30000.0f;
    float fogDensityPc = 0.5f;
    Color fogColorPc = Color::WHITE;
    float nearPlane = 1.0f;
    float farPlane = 3000.0f;
    Fader fogStartFader{1.0f};
    Fader fogEndFader{1.0f};
    Fader fogDensityFader{1.0f};
    // Stored and written back only: streaming enforces no budget.
    int pvsMemoryLimitPC = 100 * MIB;
    int pvsMemoryLimitWii = 20 * MIB;
    int polyLimitPC = 200000;
    int polyLimitWii = 200000;
    SectorLoader* loader = nullptr;
    // Switches queued and not handed over (under the lock).
    unsigned sectorLoadsPending = 0;
    String commonFile;
    String platformFile;
    String colbinFile;
    StaticTriangleMesh* collisionMesh = nullptr;
    Color backgroundColor = Color::BLACK;
    Color defaultShadowColor = Color::BLACK;
    Vector3 defaultLightDirection = Vector3(0.0f, -1.0f, 0.0f);
    int defaultFilterSamples = 3;
    float defaultBlurFactor = 1.0f;
    bool allowFog = true;
    String defaultTexturePath;
    std::map<Sector*, String> sectorLodId;
    std::map<Sector*, std::vector<ModelAttributes*>> sectorToModels;
    std::vector<Sector*> renderSectors;
    WaterParameters waterParameters;
    float fadingTimeLoadingScreen = 1.0f;
    bool forcePVSReload = false;
    FogProfileHandler* fogProfileHandler = nullptr;
    Vector3 saveGameSectorIndicator = Vector3::ZERO;
    float defaultDepthBiasFactor = 1.0f;
    // The start sectors and start elements are ready; the game states offer
    // the pause menu only then. Written under the lock, on the main thread or
    // by a forced reload inside the global safe state, so the main thread may
    // read it as it is.
    bool startSectorLoadingFinished = false;

private:
    // The start loading is over: full volume, TYPE_FINISHED_LOADING to every
    // element, and the game unpaused while the loading screen is up.
    void FinishStartLoading();
    // Queues the first sector and counts the start loading as finished (a
    // start sector that cannot be found).
    void StartWithoutStartSector();
    bool SectorIsQualifying(Sector* sector, const AABB& box) const;

    // Guards the three sets below, startSectorLoadingFinished and the
    // render-set walks.
    mutable CriticalSection lock;
    std::vector<Sector*> visibleSectors;
    std::vector<Sector*> preloadedSectors;
    std::multimap<Sector*, Portal*> sectorToPortal;
    // The reference this level holds on the visibility sets it created.
    PVS* pvsReference = nullptr;
};
