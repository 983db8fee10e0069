#pragma once
// Kit models of the ambient elements in code: a sky dome file of three
// meshes ("Sky_Outer", "Sky_Middle", "Sky_Inner") and the vulture with its
// wing flap.

#include "tests/Game/GameElements/PropModels.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationFixtures.h"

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
