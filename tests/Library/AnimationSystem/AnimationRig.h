#pragma once
// A disc with the writer's rig "Hero" and animations of known length that
// fit it, the asset manager started on it, the animation system emptied
// around each test, and a library written as text.
//
// Animations (all move the rig's root): idle 1 s, walk 2 s, run 1 s,
// death 1 s, lean 1 s, step 1 s; swing 1 s packed (".grz").

#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "tests/Support/AnimationDisc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class AnimationLibrary;
class GrannyModel;

// Hears every sync point: "<parameter>" per point, with the model.
struct RecordingListener : AnimationSyncListener
{
    void Notify(AnimationSyncPoint* point, AnimationSyncPointInfo* info) override
    {
        heard.push_back(point->GetParameter() != nullptr ? point->GetParameter() : "");
        models.push_back(info->model);
    }
    std::vector<std::string> heard;
    std::vector<GrannyModel*> models;
};

class AnimationRigTest : public ::testing::Test
{
protected:
    AnimationRigTest();
    ~AnimationRigTest() override;

    // The library file "<CP>/Libs/<file>.xml" with the given children of
    // the root element "AnimationLibrary" model="Hero".
    void WriteLibrary(const std::string& file, const std::string& children);
    // Writes and adds a library ("hero.xml" under the name "hero0").
    AnimationLibrary* AddLibrary(const std::string& children, const char* name = "hero0");
    // A new instance of the rig (owned by the fixture).
    GrannyModel* NewModel();
    // One frame: the models' clocks, then the animation system.
    void Step(float deltaTime, int frames = 1);

    AnimationDisc disc;
    GrannyModel* model = nullptr;
    std::vector<GrannyModel*> models;
};
