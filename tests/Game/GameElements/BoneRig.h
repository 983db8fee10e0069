#pragma once
// A kit figure for bone effects and jointers, loaded on the test's disc: a
// model without meshes on a skeleton with a root at the origin and three
// named bones below it, "jHair" at (0, 2, 0), "jLeftHand" at (-1, 1, 0) and
// "jRightHand" at (1, 1, 0); and a 1-s looping clip "hold" (its tracker
// named after its file, NAME_hold) that keeps that pose, so that an update
// poses the model.

#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "tests/Support/AnimationDisc.h"

#include <string>

namespace BoneRig
{

constexpr int ROOT = 0;
constexpr int HAIR = 1;
constexpr int LEFT_HAND = 2;
constexpr int RIGHT_HAND = 3;

// The figure as model `name` on skeleton `name` + "Skeleton".
inline AnimationFile::Content Figure(const std::string& name)
{
    using namespace AnimationFile;
    Content c;
    c.sourceName = name + ".max";
    Skeleton s;
    s.name = name + "Skeleton";
    Bone root{"root", -1, {}};
    Bone hair{"jHair", 0, {}};
    hair.local.position = {0, 2, 0};
    Bone left{"jLeftHand", 0, {}};
    left.local.position = {-1, 1, 0};
    Bone right{"jRightHand", 0, {}};
    right.local.position = {1, 1, 0};
    s.bones = {root, hair, left, right};
    c.skeletons = {s};
    AnimationFile::Model model;
    model.name = name;
    c.models = {model};
    return c;
}

// The clip "hold" of the figure `name`.
inline AnimationFile::Content Hold(const std::string& name)
{
    using namespace AnimationFile;
    Content c;
    c.sourceName = name + "_hold.max";
    Animation hold;
    hold.name = "hold";
    hold.duration = 1.0f;
    hold.groups = {{name, {{"jHair", {{0, {0, 2, 0}}, {1, {0, 2, 0}}}, {}, {}}}}};
    c.animations = {hold};
    return c;
}

// Puts the figure on the disc, loads it into the level scene and returns a
// new instance (the caller owns it), posed once by its clip.
inline GrannyModel* LoadPosed(AnimationDisc& disc, const std::string& name)
{
    Granny& granny = Granny::Instance();
    if (granny.GetModelTemplate(name.c_str()) == nullptr)
    {
        disc.Put("Data/Common/" + name + ".gr2", Figure(name));
        disc.Put("Data/Common/" + name + "_hold.gr2", Hold(name));
        granny.Load(("<CP>/" + name + ".gr2").c_str(), nullptr, GrannyScene::LOADFLAG_DEFAULT);
        granny.LoadAnimation(("<CP>/" + name + "_hold.gr2").c_str(), GrannyScene::LOADFLAG_DEFAULT);
    }
    GrannyModelTemplate* figure = granny.GetModelTemplate(name.c_str());
    if (figure == nullptr)
        return nullptr;
    GrannyModel* model = figure->InstantiateModel();
    // The tracker takes the clip's file name.
    if (AnimationTracker* hold = model->GetAnimationTracker((name + "_hold").c_str(), false))
    {
        hold->SetLoopCount(0);
        hold->StartForward();
    }
    model->Update(0.1f);
    return model;
}

} // namespace BoneRig
