#pragma once
// Writes the files of the animation kit stand-in in its three forms: the
// memory image (".grr"), the packed image (".grz") and the sectioned file
// (".gr2"). The layout is described with the kit; in short: big-endian
// records that refer to each other by 32-bit offsets from the image start,
// the file info at 0; the sectioned form splits the same content into
// sections (0 records, 1/3 rigid/deformable vertices, 2/4 their indices,
// 5 texture data, 6 member types) whose references are written by 12-byte
// fix-ups {field offset, target section, target offset}.
//
// The writer writes what it is given, also bad values (parents after their
// bones, counts that do not match, ...), so tests can build damaged files;
// the kit checks everything.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace AnimationFile {

using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>; // x, y, z, w

// Member types as the kit numbers them.
enum MemberType : uint32_t
{
    END = 0,
    STRING = 1,
    REAL32 = 2,
    INT8 = 3,
    UINT8 = 4,
    NORMAL_UINT8 = 5,
    INT16 = 6,
    UINT16 = 7,
    NORMAL_UINT16 = 8,
    INT32 = 9,
    UINT32 = 10,
};

struct Member
{
    uint32_t type = REAL32;
    std::string name;
    int32_t width = 1;
    int32_t extra0 = 0; // fraction bits of fixed-point members
};

struct Transform
{
    Vec3 position{0, 0, 0};
    Quat orientation{0, 0, 0, 1};
    Vec3 scale{1, 1, 1};
    uint32_t flags = 7; // position, orientation, scale
};

struct Texture
{
    std::string fileName;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t imageCount = 0;
};

struct MaterialMap
{
    std::string usage;
    int material = -1; // index into the content's materials
};

struct Material
{
    std::string name;
    std::vector<MaterialMap> maps;
    int texture = -1;
    // Extended data: string members (name, text), e.g. "fileTextureName".
    std::vector<std::pair<std::string, std::string>> extendedStrings;
};

struct Bone
{
    std::string name;
    int32_t parent = -1;
    Transform local;
};

struct Skeleton
{
    std::string name;
    std::vector<Bone> bones;
};

struct BoneBinding
{
    std::string boneName;
    Vec3 boxMin{0, 0, 0};
    Vec3 boxMax{0, 0, 0};
};

struct TriangleGroup
{
    int32_t materialIndex = 0;
    int32_t firstTriangle = 0;
    int32_t triangleCount = 0;
};

struct Mesh
{
    std::string name;
    std::vector<Member> vertexType;
    // One entry per vertex: the components of every member in order, as
    // numbers (fixed-point members are scaled by their fraction bits).
    std::vector<std::vector<float>> vertices;
    bool deformable = false; // sections 3/4 instead of 1/2
    std::vector<int> materials; // indices into the content's materials
    std::vector<BoneBinding> boneBindings;
    uint32_t bytesPerIndex = 2;
    std::vector<uint32_t> indices;
    std::vector<TriangleGroup> groups;
};

struct Model
{
    std::string name;
    int skeleton = 0;
    Transform placement;
    std::vector<int> meshes;
};

struct PositionKey
{
    float time;
    Vec3 value;
};
struct OrientationKey
{
    float time;
    Quat value;
};

struct Track
{
    std::string boneName;
    std::vector<PositionKey> positions;
    std::vector<OrientationKey> orientations;
    std::vector<PositionKey> scales;
};

struct TrackGroup
{
    std::string name; // the model it fits
    std::vector<Track> tracks;
};

struct Animation
{
    std::string name;
    float duration = 1.0f;
    float timeStep = 1.0f / 30.0f;
    std::vector<TrackGroup> groups;
};

struct Content
{
    std::string sourceName;
    std::vector<Texture> textures;
    std::vector<Material> materials;
    std::vector<Skeleton> skeletons;
    std::vector<Mesh> meshes;
    std::vector<Model> models;
    std::vector<Animation> animations;
    std::vector<uint8_t> textureData; // section 5 of the sectioned form
};

struct SectionedOptions
{
    uint32_t sectionCount = 8; // more than 8 adds empty sections
    uint32_t magic = 0x5A473242u;
};

std::vector<uint8_t> WriteImage(const Content& content);    // ".grr"
std::vector<uint8_t> WritePacked(const Content& content);   // ".grz"
std::vector<uint8_t> WriteSectioned(const Content& content, const SectionedOptions& options = {}); // ".gr2"

// A bone's rest transform relative to the skeleton root, as a 4x4 row-vector
// matrix (translation in row 3), and its inverse, as the writer stores it.
std::array<float, 16> RestWorldMatrix(const Skeleton& skeleton, int bone);

} // namespace AnimationFile
