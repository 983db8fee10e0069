#pragma once
// Kit models of the props in code: a jug broken into pieces on bones of
// their own (one of them "Jug_BOTTOM"), and a door leaf on a hinge bone with
// clips that turn it a quarter either way.

#include "tools/Builders/AnimationFileWriter.h"

#include <cmath>
#include <string>
#include <vector>

namespace PropModels
{

// A flat triangle of one material spanning the box, bound rigidly to the bone.
inline AnimationFile::Mesh Piece(const std::string& name, const std::string& bone, AnimationFile::Vec3 low,
                                 AnimationFile::Vec3 high)
{
    AnimationFile::Mesh mesh;
    mesh.name = name;
    mesh.vertexType = {{AnimationFile::REAL32, "Position", 3, 0},
                       {AnimationFile::REAL32, "Normal", 3, 0},
                       {AnimationFile::REAL32, "TextureCoordinates0", 2, 0}};
    mesh.vertices = {{low[0], low[1], low[2], 0, 1, 0, 0, 0},
                     {high[0], low[1], high[2], 0, 1, 0, 1, 0},
                     {low[0], high[1], high[2], 0, 1, 0, 0, 1}};
    mesh.materials = {0};
    mesh.boneBindings = {{bone, low, high}};
    mesh.indices = {0, 1, 2};
    mesh.groups = {{0, 0, 1}};
    return mesh;
}

inline AnimationFile::Bone PropBone(const char* name, int parent)
{
    AnimationFile::Bone bone;
    bone.name = name;
    bone.parent = parent;
    return bone;
}

// Pieces: "Shard" on "Jug_Shard" (x 0.1 to 0.3) and "Bottom" on "Jug_BOTTOM".
inline AnimationFile::Content BrokenJug()
{
    AnimationFile::Content content;
    content.sourceName = "jug_broken.max";
    AnimationFile::Material clay;
    clay.name = "Clay";
    content.materials = {clay};
    AnimationFile::Skeleton skeleton;
    skeleton.name = "JugSkeleton";
    skeleton.bones = {PropBone("Jug_Root", -1), PropBone("Jug_Shard", 0), PropBone("Jug_BOTTOM", 0)};
    content.skeletons = {skeleton};
    content.meshes = {Piece("Shard", "Jug_Shard", {0.1f, 0.2f, -0.1f}, {0.3f, 0.4f, 0.1f}),
                      Piece("Bottom", "Jug_BOTTOM", {-0.2f, 0.0f, -0.2f}, {0.2f, 0.1f, 0.2f})};
    AnimationFile::Model model;
    model.name = "JugBroken";
    model.meshes = {0, 1};
    content.models = {model};
    return content;
}

inline AnimationFile::Content IntactJug()
{
    AnimationFile::Content content = BrokenJug();
    content.sourceName = "jug.max";
    content.meshes = {Piece("Jug", "Jug_Root", {-0.2f, 0.0f, -0.2f}, {0.2f, 0.4f, 0.2f})};
    content.models[0].name = "Jug";
    content.models[0].meshes = {0};
    return content;
}

// A leaf 1 wide, 2 high and 0.1 thick on the hinge at the origin.
inline AnimationFile::Content DoorLeaf()
{
    AnimationFile::Content content;
    content.sourceName = "door.max";
    AnimationFile::Material wood;
    wood.name = "Wood";
    content.materials = {wood};
    AnimationFile::Skeleton skeleton;
    skeleton.name = "DoorSkeleton";
    // The root stays put (its motion would be the model's); the leaf turns on "hinge" below it.
    skeleton.bones = {PropBone("Door_Root", -1), PropBone("hinge", 0)};
    content.skeletons = {skeleton};
    content.meshes = {Piece("Leaf", "hinge", {0.0f, 0.0f, -0.05f}, {1.0f, 2.0f, 0.05f})};
    AnimationFile::Model model;
    model.name = "Door";
    model.meshes = {0};
    content.models = {model};
    return content;
}

// The hinge turning a quarter about Y in a second (sign 1 or -1).
inline AnimationFile::Content DoorSwing(const std::string& name, float sign)
{
    AnimationFile::Content content;
    content.sourceName = name + ".max";
    AnimationFile::Animation animation;
    animation.name = name;
    animation.duration = 1.0f;
    const float half = std::sqrt(0.5f);
    animation.groups = {{"Door", {{"hinge", {}, {{0, {0, 0, 0, 1}}, {1, {0, sign * half, 0, half}}}, {}}}}};
    content.animations = {animation};
    return content;
}

} // namespace PropModels
