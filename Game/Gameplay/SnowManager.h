#pragma once
// Falling snow around the camera: groups of flakes in boxes that travel with
// the camera, each group split into size layers ("buckets") and rotated copies
// ("twist layers") so that the flakes seem to swirl. Flakes fall, drift with
// the wind, move against the camera's own motion (so that they stay put in
// the world), respawn at random when they leave their box and fade in and out
// through a small alpha table. The sensing view blends them toward dark,
// rising shadow flakes. Written straight into the pipe as point sprites.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

#include <cstdint>
#include <vector>

class Matrix4;
class Texture;

extern const char* const snowManagerName;

class SnowManager : public Singleton<SnowManager>, public Object
{
public:
    static constexpr int NUM_TEXTURES = 10;
    static constexpr int LUT_SIZE = 257;
    // Ours: the particle array is sized from the settings, which are outside input.
    static constexpr int MAX_POINTS = 65536;
    static constexpr int SWITCH_OFF_FRAMES = 30;

    struct Particle
    {
        Vector3 pos;
        // Red, green, blue, alpha bytes from the top; the alpha indexes the table.
        uint32_t color = 0;
    };

    struct Twister
    {
        Matrix3 rotation;
        Matrix3 inverseRotation;
    };

    struct Group
    {
        Vector3 serExtentMin = Vector3::ZERO;
        Vector3 serExtentMax = Vector3::ZERO;
        Vector3 currentExtendMin = Vector3::ZERO;
        Vector3 currentExtendMax = Vector3::ZERO;
        float windFactor = 1.0f;
        float pointSize = 1.0f;
        float sizeDecrease = 0.0f;
        float bucketScale = 0.0f;
        int numBuckets = 1;
        int numTwistLayers = 1;
        int numPoints = 0;
        std::vector<Twister> twisters;

        // Counts below 1 would divide by zero: such a group draws nothing.
        bool IsDrawable() const { return numBuckets >= 1 && numTwistLayers >= 1 && numPoints >= 1; }
        // The points of each bucket and layer.
        int PointsPerLayer() const { return IsDrawable() ? numPoints / numBuckets / numTwistLayers : 0; }
    };

    SnowManager();
    ~SnowManager() override;

    const char* GetClassName() const override { return "SnowManager"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    void Init();
    void Exit();
    void OnLevelInit();
    void OnLevelExit();
    void Create();
    void Destroy();
    void UpdateAndRender(float dt);

    // The alpha of a table entry.
    uint8_t LutAlpha(int index) const { return static_cast<uint8_t>(colorLut[index] & 0xFF); }
    const Particle* GetParticles() const { return particles; }
    // Points written to the pipe by the last UpdateAndRender.
    int GetPointsDrawn() const { return pointsDrawn; }
    // The point size of a bucket in sixths of a pixel, limited to a byte.
    static uint8_t PointSizeSixths(float scale, float pointSize, float sizeDecrease, int bucket);

    Particle* particles = nullptr;
    Texture* textures[NUM_TEXTURES] = {};
    bool isActive = false;
    bool isActiveAtStart = false;
    float deltaMovementX = 0.0f;
    float deltaMovementY = 0.0f;
    float deltaMovementZ = 0.0f;
    Vector3 oldCameraPos = Vector3::ZERO;
    uint32_t colorLut[LUT_SIZE] = {};
    int totalNumPoints = 0;
    Vector3 direction = Vector3(0.0f, -1.0f, 0.0f);
    float windStrength = 1.0f;
    float windAffectedDownMovement = 0.7f;
    Vector2 depthCue = Vector2(0.0f, 20.0f);
    Color depthCueColor = Color::BLACK;
    int numGroups = 0;
    std::vector<Group> groups;
    bool isInSenseMode = false;
    float shadowIntensity = 0.0f;
    float shadowGravity = 0.2f;
    float shadowScale = 1.0f;
    float normalScale = 1.0f;
    int deactivateFrames = 0;
    int deactivateShadowFrames = 0;

private:
    void PrecalculateColorLut();
    void PrecalculateTwisters();
    void SpawnPoint(const Group& group, Vector3& position) const;
    void UpdateAndRenderGroup(float dt, const Group& group, int& cursor, Matrix4& m, const Vector3& v, float scale);
    // Limits the counts read from the settings (reported).
    void CheckCounts();
    void ReleaseTextures();

    // The pipe's side (console folder).
    static void BeginPipe();
    static void SetPointSize(uint8_t sixths);
    static void UpdateSampler();
    static void BeginPoints(int count);
    static void WritePoint(const Vector3& position, uint32_t color);
    static void EndPoints();
    static void EndPipe();

    bool isInitialized = false;
    int pointsDrawn = 0;
};

// The editor's snow marker in a level: does nothing; its section asks for its removal.
class SnowDummy : public GameElement
{
public:
    const char* GetClassName() const override { return "SnowDummy"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float) override {}
    void Render() override {}
};
