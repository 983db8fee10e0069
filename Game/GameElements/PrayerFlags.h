#pragma once
// A line of small cloth flags strung on a pole model and fluttering in the
// wind. The element draws its model, then one flag per bone whose name holds
// "flag", each a key frame (or a blend of two) of a separate file of flag
// meshes, tinted from a five-colour table, with a random period, phase, yaw
// and stretch drawn every frame from the element's own seed. Near flags
// blend key frames, farther ones step through prebuilt display lists, and
// beyond the animation distance the flags hang still on key frame 0. The
// key-frame sets are shared per file through a class cache that lives from
// first use to the level's end.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <vector>

class AnimationTracker;
class BaseMaterial;
class GrannyFile;
class GrannyModel;
class Mesh;
class PropAttributes;
class Technique;

// The vertex layout every flag mesh has: 28 bytes.
struct FlagVertex
{
    float positionX;
    float positionY;
    float positionZ;
    float normalX;
    float normalY;
    float normalZ;
    struct
    {
        int16_t x;
        int16_t y;
    } uv;
};
static_assert(sizeof(FlagVertex) == 28, "the flag vertex layout is 28 bytes");

// The key frames of one flag-mesh file.
class FlagMeshes
{
public:
    FlagMeshes() = default;
    ~FlagMeshes();
    FlagMeshes(const FlagMeshes&) = delete;
    FlagMeshes& operator=(const FlagMeshes&) = delete;

    // Every mesh of the file a key frame; false (the set gives no flags) for
    // a file without meshes, with a key frame of fewer vertices than the
    // first or with indices beyond its vertices.
    bool Create(GrannyFile* file, const char* name);
    bool IsUsable() const { return usable; }
    uint32_t GetKeyFrameCount() const { return static_cast<uint32_t>(meshes.size()); }
    // transformBuffer := key frame k x (1 - f) + the next key frame x f
    // (positions and normals; the texture coordinates stay).
    void Blend(uint32_t k, float f);

    GrannyFile* grannyFile = nullptr;
    std::vector<Mesh*> meshes;
    FlagVertex* transformBuffer = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint16_t* indices = nullptr;
    BaseMaterial* material = nullptr;
    // Host addition: each key frame's positions and normals (six floats a
    // vertex), decoded once from the meshes' vertex data.
    std::vector<std::vector<float>> keyFrames;

private:
    bool usable = false;
};

class PrayerFlags : public GameElement
{
public:
    static constexpr int COLOR_TABLE_SIZE = 5;
    // A, R, G, B from the top.
    static const uint32_t COLOR_TABLE[COLOR_TABLE_SIZE];
    // The same colours as R, G, B, A.
    static uint32_t COLOR_TABLE_INV[COLOR_TABLE_SIZE];
    static bool isColorTableInv;
    static std::vector<FlagMeshes*> flagMeshCache;

    PrayerFlags();
    ~PrayerFlags() override;

    const char* GetClassName() const override { return "PrayerFlags"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void Update(float dt) override;
    void Render() override;
    GrannyModel* GetModel() override { return model; }

    void Create();
    void Destroy();
    void RenderFlag(Technique* technique, float t);

    static void OnLevelInit();
    static void OnLevelExit();

    // What the last Render drew of each flag (host addition, for tests):
    // its colour-table entry, its world matrix and its key-frame position.
    struct DrawnFlag
    {
        int colorIndex = 0;
        Matrix4 world;
        float keyFrame = 0.0f;
    };
    const std::vector<DrawnFlag>& GetDrawnFlags() const { return drawnFlags; }
    const std::vector<int>& GetFlagBones() const { return flagBones; }
    FlagMeshes* GetFlagMeshes() const { return flagMeshes; }
    bool IsBlending() const { return doAnimationSmooth; }
    bool IsAnimating() const { return doAnimation; }

    float currentTime = 0.0f;
    float minAnimationTime = 0.3f;
    float maxAnimationTime = 0.5f;
    float animationTimeVariation = 0.1f;
    float smoothAnimationDistance = -1.0f;
    float animationDistance = 30.0f;
    bool doAnimationSmooth = false;
    bool doAnimation = false;
    bool flipX = false;
    bool flipZ = false;
    bool useColors = true;
    bool rotateY = false;
    bool isAnimated = true;
    float rotationYBase = 0.0f;
    float rotationYVariation = 0.0f;
    String modelName;
    int randomSeed = 0;
    String meshName;
    String animationName;
    Color color = Color::WHITE;

private:
    // The pipe side (wii/PrayerFlagsWii.cpp).
    void SendBlendedFlag();
    static void WriteConstantColor(uint32_t rgba);

    GrannyModel* model = nullptr;
    std::vector<int> flagBones;
    FlagMeshes* flagMeshes = nullptr;
    AnimationTracker* tracker = nullptr;
    PropAttributes* propAttributes;
    std::vector<DrawnFlag> drawnFlags;
    // A flutter period at or below zero was reported.
    bool periodReported = false;
};
