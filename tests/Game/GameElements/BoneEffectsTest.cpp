// Bone effects: their level data (count kept in 0..256, the cache emptied
// by a reading), and Apply on a posed figure: listed bones moved by strength
// times their effect or a seeded random multiple of it, the root and missing
// bones left alone, one cache entry per skeleton, stale indices unused.
#include "Game/GameElements/BoneEffects.h"

#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Random.h"
#include "tests/Game/GameElements/BoneRig.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using SerializationTest::StringFile;

// A text reader that keeps the editor hints it is given.
class HintedReader : public AsciiSerializer
{
public:
    // Passing false opens the serializer for reading; the writers further down pass true.
    explicit HintedReader(File* file) : AsciiSerializer(file, false) {}
    // Each hint is kept as one string, name first, so that a test can look for an exact text such
    // as "EffectCount: changed".
    void Hint(const char* name, const char* hint) override { hints.push_back(std::string(name) + ": " + hint); }
    std::vector<std::string> hints;
};

// Reads the section's keys into the effects; the hints given.
std::vector<std::string> ReadEffects(BoneEffects& effects, const std::string& keys)
{
    // The section name here and the one given to Serialize must both be "Wind". The closing brace
    // is appended straight after the keys, so the caller ends its last key with a newline.
    StringFile file("[BoneEffects] \"Wind\"\n{\n" + keys + "}\n\n");
    HintedReader reader(&file);
    effects.Serialize(&reader, "Wind");
    return reader.hints;
}

// The translation of the posed matrix can be compared directly with a bone's local position in the
// rig, because the bones hang directly below a root at the origin.
Vector3 PosedBonePlace(const GrannyModel& model, int bone)
{
    Matrix4 posed;
    model.GetPosedBoneMatrix(bone, posed);
    return posed.GetTranslation();
}

void ExpectBoneAt(const Vector3& actual, const Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// The same places as in BoneRig::Figure, repeated as vectors. The hold clip keeps them too, so an
// update of the model returns each bone to its place here before any effect is applied.
const Vector3 HAIR_AT(0, 2, 0);
const Vector3 LEFT_AT(-1, 1, 0);
const Vector3 RIGHT_AT(1, 1, 0);

// The rig posed, and effects on the hair, the left hand, the root and a
// bone the rig lacks.
class BoneEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.reset(BoneRig::LoadPosed(disc, "Windy"));
        ASSERT_NE(model, nullptr);
        // Apply moves nothing on a model that was never posed, so without this check a figure
        // whose clip failed to start would show up only as puzzling offsets further on.
        ASSERT_TRUE(model->WasAnimated());
        // The order matters: bonesMoved refers to an effect by its index in this list, and the
        // cached bone indices stand in the same order, here hair 1, left hand 2, root 0 and -1 for
        // the missing jTail.
        effects.effects = {{String("jHair"), BoneEffects::TYPE_TRANSLATION, Vector3(0.1f, 0, 0)},
                           {String("jLeftHand"), BoneEffects::TYPE_TRANSLATION, Vector3(0, 0.2f, -0.4f)},
                           {String("root"), BoneEffects::TYPE_TRANSLATION, Vector3(1, 1, 1)},
                           {String("jTail"), BoneEffects::TYPE_TRANSLATION, Vector3(1, 1, 1)}};
    }
    // Declared before the model so that it is destroyed after it, members being destroyed in
    // reverse order.
    AnimationDisc disc;
    std::unique_ptr<GrannyModel> model;
    BoneEffects effects;
};

TEST(BoneEffectsData, TheCountReadsWithinZeroTo256AndAChangeSendsTheHint)
{
    // A negative count becomes 0 without a report, while one above 256 is cut to 256 and reported
    // with the number as written: 257 gives 256 effects and a warning, 256 gives the same effects
    // and none. The hint depends on the resulting count, so -3, which leaves the list at 0, sends
    // no hint.
    const struct
    {
        int written;
        size_t effects;
        bool changedHint;
        bool reported;
    } cases[] = {{-3, 0, false, false},    {2, 2, true, false},     {0, 0, false, false},
                 {100000, 256, true, true}, {256, 256, true, false}, {257, 256, true, true}};
    for (const auto& c : cases)
    {
        // A fresh object for each case starts with no effects, so any count that ends above zero
        // is a change.
        BoneEffects effects;
        ScopedReportCapture reports;
        const std::vector<std::string> hints = ReadEffects(effects, "\"EffectCount\" " + std::to_string(c.written) + "\n");
        EXPECT_EQ(effects.effects.size(), c.effects) << c.written;
        EXPECT_EQ(std::count(hints.begin(), hints.end(), "EffectCount: changed"), c.changedHint ? 1 : 0) << c.written;
        EXPECT_EQ(reports.Contains(ReportLevel::Warning, "\"EffectCount\""), c.reported) << c.written;
        if (c.reported)
        {
            EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                         "\"EffectCount\" " + std::to_string(c.written) + " above 256"));
        }
        for (const BoneEffects::EffectInfo& info : effects.effects)
        {
            EXPECT_TRUE(info.boneName.IsEmpty());
            EXPECT_EQ(info.type, BoneEffects::TYPE_TRANSLATION);
            EXPECT_EQ(info.effect, Vector3::ZERO);
        }
    }
}

TEST(BoneEffectsData, EffectsReadTheirKeysAndComeBackThroughTextAndBinary)
{
    BoneEffects effects;
    const std::vector<std::string> hints =
        ReadEffects(effects, "\"EffectCount\" 2\n\"Bone Name 0\" \"jHair\"\n\"Effect Type 0\" 0\n"
                             "\"Effect Params 0\" 0.1 0.2 0.3\n\"Bone Name 1\" \"jLeftHand\"\n"
                             "\"Effect Params 1\" 0 0 -1\n");
    ASSERT_EQ(effects.effects.size(), 2u);
    EXPECT_STREQ(effects.effects[0].boneName.c_str(), "jHair");
    EXPECT_EQ(effects.effects[0].effect, Vector3(0.1f, 0.2f, 0.3f));
    EXPECT_STREQ(effects.effects[1].boneName.c_str(), "jLeftHand");
    EXPECT_EQ(effects.effects[1].effect, Vector3(0, 0, -1));
    // The text has no "Effect Type 1" key, yet the hint for it is expected: hints are sent for
    // each effect, whether or not its key was written.
    EXPECT_NE(std::find(hints.begin(), hints.end(), "Effect Type 1: combobox [TRANSLATION]"), hints.end());

    // The inner scope ends the writer before its text is copied into the file that is read back.
    StringFile text;
    {
        AsciiSerializer writer(&text, true);
        effects.Serialize(&writer, "Wind");
    }
    const TriggerTest::BinarySave binary =
        TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { effects.Serialize(&writer, "Wind"); });
    BoneEffects fromText;
    StringFile textIn(text.text);
    AsciiSerializer textReader(&textIn, false);
    fromText.Serialize(&textReader, "Wind");
    BoneEffects fromBinary;
    EXPECT_TRUE(binary.Load([&](BinarySerializer& reader) { fromBinary.Serialize(&reader, "Wind"); }));
    for (const BoneEffects* copy : {&fromText, &fromBinary})
    {
        ASSERT_EQ(copy->effects.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_STREQ(copy->effects[i].boneName.c_str(), effects.effects[i].boneName.c_str());
            EXPECT_EQ(copy->effects[i].effect, effects.effects[i].effect);
        }
    }
}

TEST(BoneEffectsData, TheFactoryMakesOneThatTheContainerSkips)
{
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("BoneEffects", true));
    ASSERT_NE(dynamic_cast<BoneEffects*>(made.get()), nullptr);
    EXPECT_TRUE(made->HasStatus(GameElement::STATUS_SKIP_CONTAINER));
    EXPECT_TRUE(made->HasStartStatus(GameElement::STATUS_SKIP_CONTAINER));
}

TEST_F(BoneEffectsTest, UnrandomizedEachListedBoneMovesByStrengthTimesItsEffectAndTheRootStays)
{
    ScopedReportCapture reports;
    effects.Apply(model.get(), 0.5f, false);
    // At strength 0.5 the hair's 0.1 becomes 0.05, and the left hand's (0, 0.2, -0.4) becomes (0,
    // 0.1, -0.2). The root's effect would put it at (0.5, 0.5, 0.5) if it were applied.
    ExpectBoneAt(PosedBonePlace(*model, BoneRig::HAIR), HAIR_AT + Vector3(0.05f, 0, 0), "hair");
    ExpectBoneAt(PosedBonePlace(*model, BoneRig::LEFT_HAND), LEFT_AT + Vector3(0, 0.1f, -0.2f), "left hand");
    ExpectBoneAt(PosedBonePlace(*model, BoneRig::ROOT), Vector3::ZERO, "the root, though listed");
    ExpectBoneAt(PosedBonePlace(*model, BoneRig::RIGHT_HAND), RIGHT_AT, "an unlisted bone");
    EXPECT_EQ(reports.Count(), 0) << "a bone the skeleton lacks is skipped silently";
    // Of the four listed effects only two moved a bone. Each entry names its effect by index, so
    // entry 1 is the left hand's, followed by the offset after the strength was applied.
    ASSERT_EQ(effects.bonesMoved.size(), 2u);
    EXPECT_EQ(effects.bonesMoved[1].effect, 1);
    ExpectBoneAt(effects.bonesMoved[1].offset, Vector3(0, 0.1f, -0.2f), "the account's offset");
    EXPECT_EQ(effects.DescribeMoved(), "jHair by (0.050, 0.000, 0.000); jLeftHand by (0.000, 0.100, -0.200)");

    // Posed again by its clip, the figure takes the effects afresh.
    model->Update(0.1f);
    effects.Apply(model.get(), 0.5f, false);
    ExpectBoneAt(PosedBonePlace(*model, BoneRig::HAIR), HAIR_AT + Vector3(0.05f, 0, 0), "hair, next update");
}

TEST_F(BoneEffectsTest, AFigureNotPosedAnewTakesTheEffectsOnceNotPiledUp)
{
    // The same bone listed twice comes back step by step too.
    effects.effects.push_back({String("jHair"), BoneEffects::TYPE_TRANSLATION, Vector3(0, 0, 0.3f)});
    // Both hair effects add up at strength 0.5: 0.1 gives 0.05 along x and 0.3 gives 0.15 along z.
    const Vector3 hair = HAIR_AT + Vector3(0.05f, 0, 0.15f);
    const Vector3 left = LEFT_AT + Vector3(0, 0.1f, -0.2f);
    effects.Apply(model.get(), 0.5f, false);
    ExpectBoneAt(PosedBonePlace(*model, BoneRig::HAIR), hair, "first update");
    // Its clip stopped, the figure's update no longer poses it.
    model->GetAnimationTracker("Windy_hold", false)->Stop();
    // The earlier displacement has to be taken back before a new one is added. If it were not, the
    // left hand would rise by 0.1 with each Apply and stand 0.4 too high after the first call and
    // these three.
    for (int update = 0; update < 3; ++update)
    {
        model->Update(0.1f);
        effects.Apply(model.get(), 0.5f, false);
        ExpectBoneAt(PosedBonePlace(*model, BoneRig::HAIR), hair, "hair, not posed anew");
        ExpectBoneAt(PosedBonePlace(*model, BoneRig::LEFT_HAND), left, "left hand, not posed anew");
    }
    // A weaker wind displaces by less, from the same pose.
    effects.Apply(model.get(), 0.25f, false);
    ExpectBoneAt(PosedBonePlace(*model, BoneRig::LEFT_HAND), LEFT_AT + Vector3(0, 0.05f, -0.1f), "weaker");
}

TEST_F(BoneEffectsTest, RandomizedEachBoneTakesASeededMultipleDrawnAnewPerBoneAndUpdate)
{
    // Seeding twice with the same number lets the test draw the expected multiples first and Apply
    // draw the same ones afterwards. Each is a unit random number mapped from 0..1 to -1..1, so
    // 0.75 gives 0.5.
    Random::Seed(4242);
    std::vector<float> multiples;
    for (int i = 0; i < 4; ++i)
        multiples.push_back(2.0f * (Random::Unit() - 0.5f));
    Random::Seed(4242);
    // Two updates use up the four numbers, two each, hair before left hand. The root and the
    // missing bone must draw nothing, and neither may the model's update, or the numbers after
    // them would shift and the second round would fail.
    for (int update = 0; update < 2; ++update)
    {
        model->Update(0.1f);
        effects.Apply(model.get(), 0.5f, true);
        const float hair = multiples[static_cast<size_t>(2 * update)];
        const float left = multiples[static_cast<size_t>(2 * update + 1)];
        ExpectBoneAt(PosedBonePlace(*model, BoneRig::HAIR), HAIR_AT + Vector3(0.1f, 0, 0) * (0.5f * hair), "hair");
        ExpectBoneAt(PosedBonePlace(*model, BoneRig::LEFT_HAND), LEFT_AT + Vector3(0, 0.2f, -0.4f) * (0.5f * left),
                   "left hand");
        ExpectBoneAt(PosedBonePlace(*model, BoneRig::ROOT), Vector3::ZERO, "root");
    }
    for (float multiple : multiples)
    {
        EXPECT_GE(multiple, -1.0f);
        EXPECT_LE(multiple, 1.0f);
    }
    EXPECT_NE(multiples[0], multiples[1]) << "per bone";
    EXPECT_NE(multiples[0], multiples[2]) << "per update";
}

TEST_F(BoneEffectsTest, EachSkeletonGetsOneCacheEntryThatItsModelsReuse)
{
    // "Gusty" is a new figure with a skeleton of its own, while the second "Windy" is another
    // instance of the template already loaded in SetUp and so shares its skeleton.
    std::unique_ptr<GrannyModel> other(BoneRig::LoadPosed(disc, "Gusty"));
    std::unique_ptr<GrannyModel> twin(BoneRig::LoadPosed(disc, "Windy"));
    ASSERT_NE(other->GetSkeleton(), model->GetSkeleton());
    ASSERT_EQ(twin->GetSkeleton(), model->GetSkeleton());
    effects.Apply(model.get(), 1.0f, false);
    effects.Apply(other.get(), 1.0f, false);
    ASSERT_EQ(effects.skeletonCache.size(), 2u);
    EXPECT_EQ(effects.skeletonCache[0].skeleton, model->GetSkeleton());
    EXPECT_EQ(effects.skeletonCache[1].skeleton, other->GetSkeleton());
    // The root is found and cached as 0 although Apply leaves it alone; the bone that the skeleton
    // lacks is cached as -1, which keeps the list parallel to the effects.
    EXPECT_EQ(effects.skeletonCache[1].boneIndices, (std::vector<int>{BoneRig::HAIR, BoneRig::LEFT_HAND, 0, -1}));

    // The twin finds its skeleton's entry: an index changed there is the one used.
    effects.skeletonCache[0].boneIndices[0] = BoneRig::RIGHT_HAND;
    effects.Apply(twin.get(), 1.0f, false);
    EXPECT_EQ(effects.skeletonCache.size(), 2u);
    ExpectBoneAt(PosedBonePlace(*twin, BoneRig::RIGHT_HAND), RIGHT_AT + Vector3(0.1f, 0, 0), "the cached index");
    ExpectBoneAt(PosedBonePlace(*twin, BoneRig::HAIR), HAIR_AT, "not the name looked up anew");

    effects.DestroySkeletonCache();
    EXPECT_TRUE(effects.skeletonCache.empty());
    effects.Apply(model.get(), 1.0f, false);
    effects.Apply(model.get(), 1.0f, false);
    EXPECT_EQ(effects.skeletonCache.size(), 1u);
    // The list already holds four effects, so the count does not change here, and the cache must
    // be emptied all the same: the names may differ after a reading.
    ReadEffects(effects, "\"EffectCount\" 4\n");
    EXPECT_TRUE(effects.skeletonCache.empty()) << "reading empties the cache";
}

TEST_F(BoneEffectsTest, AStaleIndexBeyondTheSkeletonsBonesIsNotUsed)
{
    effects.Apply(model.get(), 1.0f, false);
    model->Update(0.1f);
    // As if the entry belonged to a bigger skeleton once freed at this address.
    effects.skeletonCache[0].boneIndices = {40, 4, 0, -1};
    effects.Apply(model.get(), 1.0f, false);
    EXPECT_TRUE(effects.bonesMoved.empty());
    // Ordered by the BoneRig numbers, so that the bone index of the loop picks the matching place.
    const Vector3 rest[] = {Vector3::ZERO, HAIR_AT, LEFT_AT, RIGHT_AT};
    for (int bone = BoneRig::ROOT; bone <= BoneRig::RIGHT_HAND; ++bone)
        ExpectBoneAt(PosedBonePlace(*model, bone), rest[bone], "unmoved");
}

TEST_F(BoneEffectsTest, NoEffectsOrAModelNeverPosedMoveNothing)
{
    BoneEffects none;
    // The count of -3 is read as 0, and with nothing to apply no cache entry is made for the
    // skeleton either.
    ReadEffects(none, "\"EffectCount\" -3\n");
    none.Apply(model.get(), 1.0f, false);
    EXPECT_TRUE(none.skeletonCache.empty());
    ExpectBoneAt(PosedBonePlace(*model, BoneRig::HAIR), HAIR_AT, "no effects");

    // Instantiated straight from the template that SetUp loaded, without the update that LoadPosed
    // runs, so its bones still stand at rest.
    std::unique_ptr<GrannyModel> still(Granny::Instance().GetModelTemplate("Windy")->InstantiateModel());
    ASSERT_FALSE(still->WasAnimated());
    effects.Apply(still.get(), 1.0f, false);
    EXPECT_TRUE(effects.bonesMoved.empty());
    ExpectBoneAt(PosedBonePlace(*still, BoneRig::HAIR), HAIR_AT, "never posed");
}

} // namespace
