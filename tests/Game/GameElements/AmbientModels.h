#pragma once
// Kit models of the ambient elements in code: a sky dome file of three
// meshes ("Sky_Outer", "Sky_Middle", "Sky_Inner"), the vulture with its wing
// flap, a pole with four flag bones and a file of flag key frames.

#include "tests/Game/GameElements/PropModels.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationFixtures.h"

#include <string>

namespace AmbientModels
{

inline AnimationFile::Content SkyDome()
{
    AnimationFile::Content content;
    content.sourceName = "skydome.max";
    AnimationFile::Material sky;
    sky.name = "Sky";
    content.materials = {sky};
    AnimationFile::Skeleton skeleton;
    skeleton.name = "SkySkeleton";
    skeleton.bones = {PropModels::PropBone("sky_root", -1)};
    content.skeletons = {skeleton};
    content.meshes = {PropModels::Piece("Sky_Outer", "sky_root", {-100, 0, -100}, {100, 50, 100}),
                      PropModels::Piece("Sky_Middle", "sky_root", {-90, 0, -90}, {90, 45, 90}),
                      PropModels::Piece("Sky_Inner", "sky_root", {-80, 0, -80}, {80, 40, 80})};
    AnimationFile::Model model;
    model.name = "SkyDome";
    model.meshes = {0, 1, 2};
    content.models = {model};
    return content;
}

} // namespace AmbientModels

namespace AmbientModels
{

// The vulture of the bird swarms (character type 16) and its wing flap: the
// kit rig under the vulture's file names.
inline void PutVulture(AnimationDisc& disc)
{
    AnimationFile::Content rig = AnimationFixtures::RigModel();
    rig.models[0].meshes.clear();
    disc.Put("Data/Common/Characters/Enemies/Meshes/vulture_model.gr2", rig);
    disc.Put("Data/Common/Characters/Enemies/Meshes/vulture_mesh.gr2", AnimationFixtures::RigModel());
    disc.Put("Data/Common/Characters/Enemies/Animations/vulture/vulture_flap.gr2", AnimationFixtures::RigWave());
}

} // namespace AmbientModels

namespace AmbientModels
{

// A pole 5 high with four flags: bones "flag_1" to "flag_4" at heights 1 to
// 4, half a unit to the side (without flags: the pole's bone only).
inline AnimationFile::Content FlagPole(bool withFlags = true)
{
    AnimationFile::Content content;
    content.sourceName = "pole.max";
    AnimationFile::Material wood;
    wood.name = "Wood";
    content.materials = {wood};
    AnimationFile::Skeleton skeleton;
    skeleton.name = "PoleSkeleton";
    skeleton.bones = {PropModels::PropBone("pole", -1)};
    if (withFlags)
        for (int i = 1; i <= 4; ++i)
        {
            AnimationFile::Bone bone = PropModels::PropBone(("flag_" + std::to_string(i)).c_str(), 0);
            bone.local.position = {0.5f, static_cast<float>(i), 0.0f};
            skeleton.bones.push_back(bone);
        }
    content.skeletons = {skeleton};
    content.meshes = {PropModels::Piece("Pole", "pole", {-0.05f, 0.0f, -0.05f}, {0.05f, 5.0f, 0.05f})};
    AnimationFile::Model model;
    model.name = "Pole";
    model.meshes = {0};
    content.models = {model};
    return content;
}

// The flutter of one flag: `frames` key frames of one triangle in the flag
// layout (positions and normals as floats, texture coordinates as 16-bit
// integers, 28 bytes a vertex); key frame k lies k tenths further along x.
inline AnimationFile::Content FlagKeyFrames(int frames = 3)
{
    AnimationFile::Content content;
    content.sourceName = "flag.max";
    AnimationFile::Material cloth;
    cloth.name = "Cloth";
    content.materials = {cloth};
    AnimationFile::Skeleton skeleton;
    skeleton.name = "FlagSkeleton";
    skeleton.bones = {PropModels::PropBone("flag_root", -1)};
    content.skeletons = {skeleton};
    AnimationFile::Model model;
    model.name = "Flag";
    for (int k = 0; k < frames; ++k)
    {
        AnimationFile::Mesh mesh;
        mesh.name = "Flag" + std::to_string(k);
        mesh.vertexType = {{AnimationFile::REAL32, "Position", 3, 0},
                           {AnimationFile::REAL32, "Normal", 3, 0},
                           {AnimationFile::INT16, "TextureCoordinates0", 2, 0}};
        const float x = 0.1f * static_cast<float>(k);
        mesh.vertices = {{x, 0, 0, 0, 0, 1, 0, 0}, {x + 1, 0, 0, 0, 0, 1, 256, 0}, {x, -1, 0, 0, 0, 1, 0, 256}};
        mesh.materials = {0};
        mesh.boneBindings = {{"flag_root", {0, -1, 0}, {1, 0, 0}}};
        mesh.indices = {0, 1, 2};
        mesh.groups = {{0, 0, 1}};
        content.meshes.push_back(mesh);
        model.meshes.push_back(k);
    }
    content.models = {model};
    return content;
}

} // namespace AmbientModels
