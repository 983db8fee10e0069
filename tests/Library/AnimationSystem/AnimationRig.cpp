/*
 * Sets up the disc, the two singletons and the models that the animation tests run on, and takes
 * them down again. The constructor starts the asset manager and the animation system, writes the
 * files and only then creates the first model, which is read from that disc. Tests then add a
 * library as text and move time on with Step.
 */
#include "tests/Library/AnimationSystem/AnimationRig.h"

#include "Game/Assets/AssetManager.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "tools/Builders/AnimationFixtures.h"

namespace {

// The track's end key has duration as its third coordinate, so the root covers one unit a second
// whatever the length: a 2 s walk ends at 2.
AnimationFile::Content RootMove(const char* name, float duration)
{
    AnimationFile::Content content;
    content.sourceName = std::string(name) + ".max";
    AnimationFile::Animation animation;
    animation.name = name;
    animation.duration = duration;
    AnimationFile::Track root{"root", {{0, {0, 0, 0}}, {duration, {0, 0, duration}}}, {}, {}};
    animation.groups = {{"Hero", {root}}};
    content.animations = {animation};
    return content;
}

} // namespace

AnimationRigTest::AnimationRigTest()
{
    AssetManager::Instance().Init();
    AnimationSystem::Instance().Init();
    disc.Put("Data/Common/Models/hero.gr2", AnimationFixtures::RigModel());
    for (const char* name : {"idle", "run", "death", "lean", "step"})
        disc.Put(std::string("Data/Common/Anims/") + name + ".gr2", RootMove(name, 1.0f));
    disc.Put("Data/Common/Anims/walk.gr2", RootMove("walk", 2.0f));
    disc.Put("Data/Wii/Anims/swing.grz", RootMove("swing", 1.0f));
    model = NewModel();
}

AnimationRigTest::~AnimationRigTest()
{
    // The animation system goes down while the models and the Granny data still exist, and the
    // asset manager that created the models goes last.
    ExitAnimationSystem();
    for (GrannyModel* each : models)
        delete each;
    Granny::Instance().UnloadAll();
    AssetManager::Instance().Exit();
}

GrannyModel* AnimationRigTest::NewModel()
{
    GrannyModel* created = AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0);
    EXPECT_NE(created, nullptr);
    // EXPECT_NE does not end the function, so a null has to be kept out of the list that Step
    // walks through.
    if (created != nullptr)
        models.push_back(created);
    return created;
}

void AnimationRigTest::WriteLibrary(const std::string& file, const std::string& children)
{
    const std::string text = "<AnimationLibrary model=\"Hero\">\n" + children + "</AnimationLibrary>\n";
    disc.Put("Data/Common/Libs/" + file, std::vector<uint8_t>(text.begin(), text.end()));
}

AnimationLibrary* AnimationRigTest::AddLibrary(const std::string& children, const char* name)
{
    WriteLibrary("hero.xml", children);
    return AnimationSystem::Instance().AddLibrary("<CP>/Libs/hero.xml", name, true);
}

void AnimationRigTest::Step(float deltaTime, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        for (GrannyModel* each : models)
            each->Update(deltaTime);
        AnimationSystem::Instance().Update(deltaTime);
    }
}
