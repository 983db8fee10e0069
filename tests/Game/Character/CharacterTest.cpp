/*
 * Exercises a character through a minimal subclass, first without a model and then with a Granny
 * model that has to follow its position, rotation and bounds. The fixture puts one built rig on a
 * test disc and brings up the asset manager, and the models made from it are instances of one
 * shared template. The template's instance list shows whether swapping models deleted the held one
 * or merely let it go. A held model has to be gone before the Granny data is unloaded and the
 * asset manager shut down.
 */
#include "Game/Character/Character.h"
#include "Game/Assets/AssetManager.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/RecordingSerializer.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

namespace
{

// The overrides do nothing of note, so what the tests observe comes from the base class.
class Figure : public Character
{
public:
    float GetOrientationAngleY() const override { return 0.0f; }
    void OnParametersChanged() override {}
};

class CharacterTest : public ::testing::Test
{
protected:
    CharacterTest()
    {
        AssetManager::Instance().Init();
        disc.Put("Data/Common/Models/hero.gr2", AnimationFixtures::RigModel());
    }
    ~CharacterTest() override
    {
        // The figure is a member and outlives this body, so its model is deleted here by hand,
        // while the template and the asset manager still exist.
        figure.SetModel(nullptr, true);
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }
    GrannyModel* MakeModel()
    {
        return AssetManager::Instance().CreateGrannyModel("<CP>/Models/hero.gr2", nullptr, 0);
    }

    AnimationDisc disc;
    Figure figure;
};

TEST_F(CharacterTest, WithoutAModelOnlyTheElementMoves)
{
    const Quaternion turn(Vector3::Y_AXIS, 0.5f);
    figure.SetPosition(Vector3(1, 2, 3));
    figure.SetRotation(turn);
    figure.Update(0.1f);
    figure.Render();
    figure.ComputeBoundingVolumes();
    EXPECT_TRUE(figure.GetPosition().Equals(Vector3(1, 2, 3), 0.0f));
    EXPECT_FLOAT_EQ(figure.GetRotation().w, turn.w);
    EXPECT_FLOAT_EQ(figure.GetBoundingSphere().radius, 1.0f);
    EXPECT_EQ(figure.GetModel(), nullptr);

    RecordingSerializer keys;
    figure.Serialize(&keys, "Monk");
    // Guarantees that the second entry and the one before the last exist before they are indexed
    // below.
    ASSERT_GE(keys.calls.size(), 3u);
    EXPECT_EQ(keys.calls.front(), "section Character Monk");
    EXPECT_EQ(keys.calls[1], "section GameElement Monk");
    EXPECT_EQ(keys.calls.back(), "end");
    // Only the element's keys, with the element's own section closed before the character's.
    EXPECT_EQ(keys.calls[keys.calls.size() - 2], "end");
}

TEST_F(CharacterTest, TheModelFollowsTheElementAndOrientMatchesSetRotation)
{
    GrannyModel* model = MakeModel();
    ASSERT_NE(model, nullptr);
    figure.SetModel(model, true);
    EXPECT_EQ(figure.GetModel(), model);
    figure.SetPosition(Vector3(4, 0, -2));
    EXPECT_TRUE(model->GetPosition().Equals(Vector3(4, 0, -2), 0.0f));

    const Quaternion turn(Vector3::Y_AXIS, Math::HALF_PI);
    figure.Orient(turn.BuildMatrix());
    Figure other;
    other.SetRotation(turn);
    const Quaternion a = figure.GetRotation();
    const Quaternion b = other.GetRotation();
    const Quaternion m = model->GetRotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1 instead of the components.
    EXPECT_NEAR(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(a.x * m.x + a.y * m.y + a.z * m.z + a.w * m.w), 1.0f, 1e-5f);

    figure.ComputeBoundingVolumes();
    EXPECT_FLOAT_EQ(figure.GetBoundingSphere().radius, model->GetBoundingSphere().radius);
    EXPECT_TRUE(figure.GetBoundingSphere().position.Equals(model->GetBoundingSphere().position, 0.0f));
    EXPECT_GT(figure.GetBoundingSphere().radius, 0.5f);
}

TEST_F(CharacterTest, SetModelLetsGoOrDeletesTheHeldModel)
{
    GrannyModel* first = MakeModel();
    GrannyModel* second = MakeModel();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GrannyModelTemplate* rig = first->GetModelTemplate();
    ASSERT_EQ(rig->GetInstances().size(), 2u);

    figure.SetModel(first, true);
    // Serves as a mark on the first model: if letting it go reset its state, the check after the
    // swap would see it.
    first->EnableVda(true);
    // Without the flag the held model goes back unchanged.
    figure.SetModel(second, false);
    EXPECT_EQ(figure.GetModel(), second);
    EXPECT_TRUE(first->IsVdaEnabled());
    EXPECT_EQ(rig->GetInstances().size(), 2u);

    // The held model handed in again with the flag stays alive.
    figure.SetModel(second, true);
    EXPECT_EQ(figure.GetModel(), second);
    EXPECT_EQ(rig->GetInstances().size(), 2u);

    figure.SetModel(first, true);
    // The flag deletes the model held until now, here the second, which leaves one instance.
    // Passing null with the flag then deletes the first and empties the list.
    EXPECT_EQ(rig->GetInstances().size(), 1u);
    figure.SetModel(nullptr, true);
    EXPECT_EQ(figure.GetModel(), nullptr);
    EXPECT_TRUE(rig->GetInstances().empty());
}

} // namespace
