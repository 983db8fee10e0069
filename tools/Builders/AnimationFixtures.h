#pragma once
// Small animation-kit contents for tests and the demo disc.
//
// The rig: model "Hero" on skeleton "HeroSkeleton" with bones root (at the
// origin), spine (root + (0, 1, 0)) and head (spine + (0, 1, 0)).
//  - mesh "Body", skinned (deformable sections): 4 vertices {Position,
//    Normal, BoneIndices, BoneWeights, TextureCoordinates0}; vertex 0 on
//    root, 1 on spine, 2 half head half spine (128/127), 3 on head; two
//    triangles, one per triangle group, materials "Skin" and "Rock_DOUBLE_01".
//  - mesh "Hat", rigid on head: 3 vertices {Position, Normal,
//    TextureCoordinates0}, one triangle, material "Cloth".
//  - materials: "Skin" maps diffuse to a material with texture "skin.tga";
//    "Rock_DOUBLE_01" maps "texture" to a material without texture whose
//    extended data names "rock.tga" in "fileTextureName"; "Cloth" maps
//    lightmap, diffuse and bump ("cloth_light.tga", "cloth.tga",
//    "cloth_bump.tga").
//  - animation "walk" (2 s): root moves from (0, 0, 0) to (0, 0, 4), spine
//    turns a quarter about Y.
//  - animation "wave" (1 s), a delta: head from (0, 1, 0) at 0 to (0, 3, 0)
//    at 0.5 and after.
// The camera rig: model "CameraRig", one bone "camera" at (1, 2, 3);
// animation "path" (4 s) moves it to (5, 2, 3).
//
// A figure: the rig as a model of another name, its bones renamed to
// <prefix>Root, <prefix>Spine and <prefix>Head, with two more on the spine,
// <prefix>LeftHand at (-0.3, -0.4, 0.2) turned 0.5 rad about Y and
// <prefix>RightWeaponBone at (0.3, -0.5, 0.3); without meshes it is the
// model file of a model and mesh pair. A figure clip turns the figure's root
// about Y by the angle at half time and back, and moves it the distance
// along +z.

#include "tools/Builders/AnimationFileWriter.h"

#include <string>

namespace AnimationFixtures {

AnimationFile::Content RigModel();
AnimationFile::Content RigWalk();
AnimationFile::Content RigWave();
AnimationFile::Content CameraRigModel();
AnimationFile::Content CameraPath();
AnimationFile::Content Figure(const std::string& model, const std::string& prefix, bool withMeshes);
AnimationFile::Content FigureClip(const std::string& model, const std::string& root, const std::string& name,
                                  float duration, float turnRadians, float travel);

} // namespace AnimationFixtures
