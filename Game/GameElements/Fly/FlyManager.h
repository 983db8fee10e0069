#pragma once
// Swarms of small flies around the places the level marks with fly spaces.
// The manager keeps the spaces near the camera active, keeps as many flies
// alive as those spaces call for, moves them and draws them all in one pass
// of camera-facing quads. Each level's settings tune it (cast
// "LevelSettings", member "FlyManager").

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <vector>

class Fly;
class FlySpace;
class Texture;

class FlyManager : public Singleton<FlyManager>, public Object
{
public:
    struct FlyProperties
    {
        float size = 0.02f; // half the side of a fly's quad
        float avoidPlayerDistance = 0.6f;
        float maxSpeed = 0.6f;
        float fleeSpeedFactor = 2.0f;
        float smoothness = 0.5f;
        float randomizeFactor = 0.6f;
        float targetReachedDistance = 0.03f;
        float fliesPerCubicMeter = 20.0f;
        float maxActiveSpaceDistance = 10.0f;
        float fadeInTime = 1.0f;
        float fadeOutTime = 1.0f;
        int alphaTest = 80;
        bool zWrite = true;
        bool zTest = true;
    };

    // Seconds between two recomputations of the active spaces and the count.
    static constexpr float ACTIVE_SPACE_PERIOD = 2.0f;
    // Spaces closer than this to each other are neighbours.
    static constexpr float NEIGHBOUR_DISTANCE = 0.1f;
    // Flies drawn per batch of quads.
    static constexpr int FLIES_PER_BATCH = 300;
    // A large sphere would ask for millions of flies.
    static constexpr int MAX_FLIES = 4096;

    FlyManager();
    ~FlyManager() override;

    const char* GetClassName() const override { return "FlyManager"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Init();
    void Exit();
    void OnLevelInit();
    void OnLevelExit();
    void Update(float dt);
    void Render();

    int GetNumActiveFlies() const;
    void RegisterSpace(FlySpace* space);
    void UnregisterSpace(FlySpace* space);

    // A start position in the active spaces ((0, 0, 0) without one).
    Vector3 CalcInitPosition() const;
    // A random target for the fly (its colour set from the space used).
    Vector3 CalcRandomFlyTarget(Fly* fly) const;

    void SetToDefaultProperties() { properties = FlyProperties(); }
    const FlyProperties& GetProperties() const { return properties; }
    const std::vector<FlySpace*>& GetActiveSpaces() const { return activeSpaces; }
    const std::vector<Fly*>& GetFlies() const { return flies; }
    // The active spaces within the neighbour distance of the space (itself
    // included); null for a space that is not active.
    const std::vector<FlySpace*>* GetNeighbours(FlySpace* space) const;
    Texture* GetTexture() const { return flyTexture; }
    bool IsInit() const { return isInit; }

    FlyProperties properties;
    float timeToUpdateActiveSpaces = -1.0f;

private:
    void UpdateActiveSpaces(float dt);
    void FreeData();
    void ReleaseTexture();
    // By volume x density; with a reference point, far spaces weigh less.
    static FlySpace* RandomSelectSpace(const std::vector<FlySpace*>& list, const Vector3* reference);
    static uint32_t PackColor(const Fly& fly);
    // The pipe side (wii/FlyManagerWii.cpp).
    static void BeginQuads(int flyCount);
    static void WriteVertex(const Vector3& position, uint32_t rgba, float u, float v);
    static void EndQuads();

    bool isInit = false;
    Texture* flyTexture = nullptr;
    String textureFilename;
    std::vector<FlySpace*> spaces;
    std::vector<FlySpace*> activeSpaces;
    // Entry i lists the neighbours of active space i. The lists are kept
    // (emptied, never freed) between recomputations, so that an update
    // after the swarm has grown allocates nothing.
    std::vector<std::vector<FlySpace*>> spaceToNeighbours;
    std::vector<Fly*> flies;
    // The fly count was capped (reported once a level).
    bool capReported = false;
};
