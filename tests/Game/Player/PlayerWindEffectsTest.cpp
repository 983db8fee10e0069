// The player's "Wind Effects": a member of the player's settings, applied to
// its figure on each update while the wind is above 0.1 (each listed bone
// shivers by a random multiple of its effect), and its skeleton cache
// dropped when the player leaves a level.
#include "Game/GameElements/BoneEffects.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// Loads three bone effects from text into the player's settings and starts the idle. Each frame
// then poses the figure and, in enough wind, shifts the listed bones on top of the pose. The test
// measures bone places in a calm first and compares later frames with them.
class PlayerWindEffectsTest : public PlayerFigureTest
{
protected:
    PlayerWindEffectsTest()
    {
        // The shivers are random. A fixed seed makes each run draw the same offsets.
        Random::Seed(77);
        // The root gets by far the largest effect, so a root that moved in spite of the rule would
        // stand out clearly.
        SerializationTest::StringFile file(
            "[BoneEffects] \"Wind Effects\"\n{\n\"EffectCount\" 3\n"
            "\"Bone Name 0\" \"jHead\"\n\"Effect Params 0\" 0.02 0 0.01\n"
            "\"Bone Name 1\" \"jLeftHand\"\n\"Effect Params 1\" 0 0.03 0\n"
            "\"Bone Name 2\" \"jRoot\"\n\"Effect Params 2\" 1 1 1\n}\n\n");
        AsciiSerializer reader(&file, false);
        player->windEffects->Serialize(&reader, "Wind Effects");
        player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, true);
    }
    // The strength belongs to the wind system, which outlives the test, so the calm has to be put
    // back.
    ~PlayerWindEffectsTest() override { WindSystem::Instance().currentWindStrength = 0.0f; }

    Vector3 BonePlace(const char* bone) const
    {
        GrannyModel* model = player->GetModel();
        Matrix4 posed;
        model->GetPosedBoneMatrix(model->GetSkeleton()->FindBone(bone), posed);
        return posed.GetTranslation();
    }
};

TEST_F(PlayerWindEffectsTest, AboveAWindOfOneTenthTheListedBonesShiverOnTopOfThePose)
{
    ASSERT_NE(player->GetModel(), nullptr);
    // Exactly 0.1 still counts as calm. The frame also poses the figure, which gives the places
    // that later offsets are measured from.
    WindSystem::Instance().currentWindStrength = 0.1f;
    Frame(1.0f / 30.0f);
    ASSERT_TRUE(player->GetModel()->WasAnimated()) << "the figure is posed by its idle";
    EXPECT_TRUE(player->windEffects->bonesMoved.empty()) << "a wind of 0.1 moves nothing";
    const Vector3 head = BonePlace("jHead");
    const Vector3 hand = BonePlace("jLeftHand");
    const Vector3 root = BonePlace("jRoot");

    WindSystem::Instance().currentWindStrength = 0.5f;
    // The second frame shows that offsets don't pile up: each one is added to a fresh pose, so the
    // distance from the calm place still equals that frame's own offset.
    for (int frame = 0; frame < 2; ++frame)
    {
        Frame(1.0f / 30.0f);
        const std::vector<BoneEffects::BoneMoved>& moved = player->windEffects->bonesMoved;
        ASSERT_EQ(moved.size(), 2u) << "the head and the hand; the root never";
        const Vector3 headOffset = BonePlace("jHead") - head;
        const Vector3 handOffset = BonePlace("jLeftHand") - hand;
        EXPECT_NEAR((headOffset - moved[0].offset).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((handOffset - moved[1].offset).Length(), 0.0f, 1e-5f);
        EXPECT_GT(handOffset.Length(), 0.0f);
        // At strength 0.5 and effect 0.03 the limit is 0.015, with a little room for rounding. The
        // hand's effect is 0 in x, so nothing may move there.
        EXPECT_LE(std::fabs(handOffset.y), 0.5f * 0.03f + 1e-6f) << "at most the strength times the effect";
        EXPECT_FLOAT_EQ(handOffset.x, 0.0f);
        EXPECT_EQ(BonePlace("jRoot"), root);
    }
    // Two windy frames on the same skeleton share one cache entry.
    EXPECT_EQ(player->windEffects->skeletonCache.size(), 1u);

    WindSystem::Instance().currentWindStrength = 0.05f;
    Frame(1.0f / 30.0f);
    EXPECT_TRUE(player->windEffects->bonesMoved.empty());
    EXPECT_NEAR((BonePlace("jLeftHand") - hand).Length(), 0.0f, 1e-6f) << "the calm pose comes back";

    player->OnLevelExit();
    EXPECT_TRUE(player->windEffects->skeletonCache.empty()) << "leaving a level drops the cache";
}

} // namespace
