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

#include "tools/Builders/AnimationFileWriter.h"

namespace AnimationFixtures {

AnimationFile::Content RigModel();
AnimationFile::Content RigWalk();
AnimationFile::Content RigWave();
AnimationFile::Content CameraRigModel();
AnimationFile::Content CameraPath();

} // namespace AnimationFixtures
