/*
 * Builds small in-memory contents for a three-bone rig, its clips, a one-bone camera rig and
 * renamed figures. Each function fills a fresh Content and returns it by value, so a caller can
 * alter its copy freely. Meshes, materials, textures and skeletons refer to each other by position
 * in the content's vectors, while clips are tied to a rig by name: a track group carries the
 * model's name and a track the bone's. Figure starts from RigModel and edits the result, so a
 * change to the rig reaches the figures too.
 */
#include "tools/Builders/AnimationFixtures.h"

#include <cmath>

namespace AnimationFixtures {

using namespace AnimationFile;

namespace {

// Positions are relative to the parent, so the head rests at (0, 2, 0). Figure hangs its extra
// bones on index 1 and counts on the spine staying there.
Skeleton HeroSkeleton()
{
    Skeleton s;
    s.name = "HeroSkeleton";
    Bone root{"root", -1, {}};
    Bone spine{"spine", 0, {}};
    spine.local.position = {0, 1, 0};
    Bone head{"head", 1, {}};
    head.local.position = {0, 1, 0};
    s.bones = {root, spine, head};
    return s;
}

Material Mapped(const std::string& name, std::vector<MaterialMap> maps)
{
    Material m;
    m.name = name;
    m.maps = std::move(maps);
    return m;
}

Material Textured(const std::string& name, int texture)
{
    Material m;
    m.name = name;
    m.texture = texture;
    return m;
}

} // namespace

Content RigModel()
{
    Content c;
    c.sourceName = "hero.max";
    c.textures = {{"skin.tga", 4, 4, 0}, {"cloth_light.tga", 4, 4, 0}, {"cloth.tga", 4, 4, 0}, {"cloth_bump.tga", 4, 4, 0}};
    Material rockMap;
    rockMap.name = "RockMap";
    rockMap.extendedStrings = {{"fileTextureName", "rock.tga"}};
    // The numbers in the maps point further down this same list: 3 to 7 are the entries after
    // "Cloth". Inserting a material before them shifts these numbers and the ones in the meshes'
    // material lists.
    c.materials = {Mapped("Skin", {{"diffuse", 3}}),
                   Mapped("Rock_DOUBLE_01", {{"texture", 4}}),
                   Mapped("Cloth", {{"lightmap", 5}, {"diffuse", 6}, {"bump", 7}}),
                   Textured("SkinMap", 0),
                   rockMap,
                   Textured("ClothLight", 1),
                   Textured("ClothDiffuse", 2),
                   Textured("ClothBump", 3)};
    c.skeletons = {HeroSkeleton()};

    Mesh body;
    body.name = "Body";
    body.deformable = true;
    body.vertexType = {{REAL32, "Position", 3, 0},
                       {REAL32, "Normal", 3, 0},
                       {UINT8, "BoneIndices", 4, 0},
                       {UINT8, "BoneWeights", 4, 0},
                       {REAL32, "TextureCoordinates0", 2, 0}};
    // Sixteen numbers a vertex, 3 + 3 + 4 + 4 + 2, in the order of the vertex type. Bone indices
    // pick entries of boneBindings below, and the four weights of a vertex add up to 255.
    body.vertices = {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0},
                     {1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 255, 0, 0, 0, 1, 0},
                     {0, 2, 0, 0, 0, 1, 2, 1, 0, 0, 128, 127, 0, 0, 0, 1},
                     {1, 2, 0, 0, 0, 1, 2, 0, 0, 0, 255, 0, 0, 0, 1, 1}};
    body.materials = {0, 1};
    body.boneBindings = {{"root", {-0.5f, -0.5f, -0.5f}, {1, 0.5f, 0.5f}},
                         {"spine", {-0.5f, -0.5f, -0.5f}, {1, 0.5f, 0.5f}},
                         {"head", {-0.5f, -0.5f, -0.5f}, {1, 0.5f, 0.5f}}};
    body.indices = {0, 1, 2, 1, 3, 2};
    body.groups = {{0, 0, 1}, {1, 1, 1}};

    Mesh hat;
    hat.name = "Hat";
    hat.vertexType = {{REAL32, "Position", 3, 0}, {REAL32, "Normal", 3, 0}, {REAL32, "TextureCoordinates0", 2, 0}};
    hat.vertices = {{0, 0, 0, 0, 1, 0, 0, 0}, {0.5f, 0, 0, 0, 1, 0, 1, 0}, {0, 0, 0.5f, 0, 1, 0, 0, 1}};
    hat.materials = {2};
    hat.boneBindings = {{"head", {0, 0, 0}, {0.5f, 0.25f, 0.5f}}};
    hat.indices = {0, 1, 2};
    // The leading 0 is a place in the mesh's own material list, which leads on to material 2 of
    // the content.
    hat.groups = {{0, 0, 1}};
    c.meshes = {body, hat};

    Model model;
    model.name = "Hero";
    model.skeleton = 0;
    model.meshes = {0, 1};
    c.models = {model};
    return c;
}

Content RigWalk()
{
    Content c;
    c.sourceName = "walk.max";
    Animation a;
    a.name = "walk";
    a.duration = 2.0f;
    // A quaternion holds half the angle: a quarter turn takes sin 45° and cos 45°, both sqrt(0.5).
    const float half = std::sqrt(0.5f);
    Track root{"root", {{0, {0, 0, 0}}, {2, {0, 0, 4}}}, {}, {}};
    Track spine{"spine", {}, {{0, {0, 0, 0, 1}}, {2, {0, half, 0, half}}}, {}};
    a.groups = {{"Hero", {root, spine}}};
    c.animations = {a};
    return c;
}

Content RigWave()
{
    Content c;
    c.sourceName = "wave.max";
    Animation a;
    a.name = "wave";
    a.duration = 1.0f;
    Track head{"head", {{0, {0, 1, 0}}, {0.5f, {0, 3, 0}}, {1, {0, 3, 0}}}, {}, {}};
    a.groups = {{"Hero", {head}}};
    c.animations = {a};
    return c;
}

Content CameraRigModel()
{
    Content c;
    c.sourceName = "camera.max";
    Skeleton s;
    s.name = "CameraSkeleton";
    Bone camera{"camera", -1, {}};
    camera.local.position = {1, 2, 3};
    s.bones = {camera};
    c.skeletons = {s};
    Model model;
    model.name = "CameraRig";
    c.models = {model};
    return c;
}

Content CameraPath()
{
    Content c;
    c.sourceName = "path.max";
    Animation a;
    a.name = "path";
    a.duration = 4.0f;
    a.groups = {{"CameraRig", {{"camera", {{0, {1, 2, 3}}, {4, {5, 2, 3}}}, {}, {}}}}};
    c.animations = {a};
    return c;
}

Content Figure(const std::string& model, const std::string& prefix, bool withMeshes)
{
    Content c = RigModel();
    c.sourceName = model + ".max";
    // Turns every name but "root" and "spine" into Head, so it has to run before the two extra
    // bones are added.
    const auto rename = [&](std::string& bone) {
        bone = prefix + (bone == "root" ? "Root" : bone == "spine" ? "Spine" : "Head");
    };
    for (Bone& bone : c.skeletons[0].bones)
        rename(bone.name);
    // Bindings name their bones, so they must follow the renaming or they would match no bone.
    for (Mesh& mesh : c.meshes)
        for (BoneBinding& binding : mesh.boneBindings)
            rename(binding.boneName);
    Bone left{prefix + "LeftHand", 1, {}};
    left.local.position = {-0.3f, -0.4f, 0.2f};
    left.local.orientation = {0, std::sin(0.25f), 0, std::cos(0.25f)};
    Bone weapon{prefix + "RightWeaponBone", 1, {}};
    weapon.local.position = {0.3f, -0.5f, 0.3f};
    c.skeletons[0].bones.push_back(left);
    c.skeletons[0].bones.push_back(weapon);
    c.models[0].name = model;
    // Only the model's list is emptied; the meshes and materials themselves stay in the content.
    if (!withMeshes)
        c.models[0].meshes.clear();
    return c;
}

Content FigureClip(const std::string& model, const std::string& root, const std::string& name, float duration,
                   float turnRadians, float travel)
{
    Content c;
    c.sourceName = name + ".max";
    Animation a;
    a.name = name;
    a.duration = duration;
    // The quaternion at half time needs half of the turn, so a turn of pi gives (0, 1, 0, 0).
    const float half = 0.5f * turnRadians;
    Track track{root,
                {{0, {0, 0, 0}}, {duration, {0, 0, travel}}},
                {{0, {0, 0, 0, 1}}, {0.5f * duration, {0, std::sin(half), 0, std::cos(half)}}, {duration, {0, 0, 0, 1}}},
                {}};
    a.groups = {{model, {track}}};
    c.animations = {a};
    return c;
}

} // namespace AnimationFixtures
