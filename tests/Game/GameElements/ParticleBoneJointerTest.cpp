// The particle bone jointer: it stands on its character's bone (bone pose
// times the model's place, turn and scale) and turns with the character, is
// its particle system's parent only while enabled, sets the object-space
// flag as told, reports a missing bone on every update without moving, and
// leaves no parent behind when it is deleted.
#include "Game/GameElements/ParticleBoneJointer.h"

#include "Game/Character/Character.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/GameElements/BoneRig.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

using SerializationTest::StringFile;

// The facing angle stays at 0 even when the figure is rotated. The jointer still ends up with the
// figure's turn, so that turn must come from the figure's rotation and not from this angle.
class JointedFigure : public Character
{
public:
    float GetOrientationAngleY() const override { return 0.0f; }
    void OnParametersChanged() override {}
};

// The rig as a character at (5, 0, 2), a quarter turn about y, scale 2;
// the jointer carries "JointerSparks" on its left hand (-1, 1, 0).
class ParticleBoneJointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        figure.SetName("JointerFigure");
        figure.SetModel(BoneRig::LoadPosed(disc, "Jointed"), true);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // figure that has no model.
        ASSERT_NE(figure.GetModel(), nullptr);
        figure.GetModel()->SetScale(Vector3(2, 2, 2));
        figure.SetPosition(Vector3(5, 0, 2));
        figure.SetRotation(turn);
        sparks.SetName("JointerSparks");
        // The jointer knows its system and its character only by name, so these strings must match
        // the names given to the two elements above.
        jointer.particleSystemElement = String("JointerSparks");
        jointer.characterElement = String("JointerFigure");
        jointer.boneName = "jLeftHand";
    }
    void TearDown() override { figure.SetModel(nullptr, true); }

    FastParticleSystem& System() { return *sparks.GetParticleSystem(); }

    const Quaternion turn{Vector3::Y_AXIS, Math::HALF_PI};
    // Members are destroyed in reverse order: the jointer goes first, while the system it may be
    // the parent of still exists, and the disc goes last, after the figure.
    AnimationDisc disc;
    JointedFigure figure;
    GeParticleSystem sparks;
    ParticleBoneJointer jointer;
};

TEST_F(ParticleBoneJointerTest, ItStandsOnTheBoneInTheWorldAndTurnsWithTheCharacter)
{
    // The first update does all the work: it finds both elements by name, looks up the bone's
    // index and places the jointer.
    jointer.Update(0.1f);
    EXPECT_EQ(jointer.boneIndex, BoneRig::LEFT_HAND);
    // The bone's (-1, 1, 0) is scaled by 2 to (-2, 2, 0), then turned, then moved by the figure's
    // place. Scaling or moving in another order would give a different point.
    const Vector3 expected = Vector3(5, 0, 2) + turn.Rotate(Vector3(-2, 2, 0));
    EXPECT_NEAR(jointer.GetPosition().x, expected.x, 1e-4f);
    EXPECT_NEAR(jointer.GetPosition().y, expected.y, 1e-4f);
    EXPECT_NEAR(jointer.GetPosition().z, expected.z, 1e-4f);
    // A quaternion and its negative stand for the same turn, so only the size of the dot product
    // counts.
    EXPECT_NEAR(std::fabs(jointer.GetRotation().DotProduct(turn)), 1.0f, 1e-5f);
    EXPECT_EQ(jointer.GetCharacterElement(), &figure);
    EXPECT_EQ(jointer.GetParticleSystemElement(), &sparks);

    // The figure moves on: the jointer follows at its next update.
    figure.SetPosition(Vector3(0, 3, 0));
    jointer.Update(0.1f);
    // The turn is about y and leaves the height alone: 3 from the figure plus 2 from the scaled
    // bone gives 5.
    EXPECT_NEAR(jointer.GetPosition().y, 5.0f, 1e-4f);
}

TEST_F(ParticleBoneJointerTest, EnabledItIsTheSystemsParentDisabledNoneAndObjectSpaceSetsTheFlag)
{
    jointer.objectSpace = true;
    jointer.Update(0.1f);
    EXPECT_EQ(System().parent, &jointer);
    EXPECT_TRUE(System().HasFlag(0x20));
    // A disabled jointer still does work in its update: it clears the parent and carries the new
    // object-space setting to the system.
    jointer.SetEnabled(false);
    jointer.objectSpace = false;
    jointer.Update(0.1f);
    EXPECT_EQ(System().parent, nullptr);
    EXPECT_FALSE(System().HasFlag(0x20));
    jointer.SetEnabled(true);
    jointer.Update(0.1f);
    EXPECT_EQ(System().parent, &jointer);
}

TEST_F(ParticleBoneJointerTest, AMissingBoneIsReportedOnEveryUpdateAndTheJointerStays)
{
    jointer.boneName = "jTail";
    jointer.SetPosition(Vector3(7, 7, 7));
    ScopedReportCapture reports;
    for (int update = 1; update <= 3; ++update)
    {
        // The lookup is tried again on each update, so the error count rises by one every time and
        // equals the number of updates so far.
        jointer.Update(0.1f);
        EXPECT_EQ(reports.Count(ReportLevel::Error), update);
    }
    EXPECT_TRUE(
        reports.Contains(ReportLevel::Error, "ParticleBoneJointer: Bone <jTail> is not a valid bone in this model!"));
    EXPECT_EQ(jointer.GetPosition(), Vector3(7, 7, 7));
    EXPECT_EQ(System().parent, &jointer) << "the particle system is still carried";

    // The root is a bone like any other; a character without a model has none.
    const struct
    {
        const char* bone;
        bool withModel;
        int index;
        bool reported;
    } cases[] = {{"root", true, BoneRig::ROOT, false}, {"jLeftHand", false, -1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bone);
        ScopedReportCapture once;
        JointedFigure bare;
        bare.SetName("BareFigure");
        bare.SetPosition(Vector3(1, 2, 3));
        ParticleBoneJointer on;
        // The first case uses the fixture's figure, which has a model. The second uses the bare
        // one, where even a bone name that is valid in the rig finds nothing.
        on.characterElement = String(c.withModel ? "JointerFigure" : "BareFigure");
        on.boneName = c.bone;
        on.SetPosition(Vector3(7, 7, 7));
        on.Update(0.1f);
        EXPECT_EQ(on.boneIndex, c.index);
        EXPECT_EQ(once.Contains(ReportLevel::Error, "is not a valid bone"), c.reported);
        // The root sits at the model's origin, so the jointer lands on the figure's own place.
        // Without a bone it keeps the position it was given and does not fall back to the
        // character's.
        EXPECT_EQ(on.GetPosition(), c.withModel ? Vector3(5, 0, 2) : Vector3(7, 7, 7));
    }
}

TEST_F(ParticleBoneJointerTest, WithoutACharacterOrASystemItDoesThePartsItHas)
{
    jointer.characterElement = String("NobodyHere");
    ScopedReportCapture reports;
    jointer.Update(0.1f);
    EXPECT_EQ(System().parent, &jointer);
    EXPECT_EQ(jointer.GetPosition(), Vector3::ZERO);
    // With no character there is nothing to look a bone up in, so this is not treated as a missing
    // bone, and the system still gets its parent.
    EXPECT_FALSE(reports.Contains(ReportLevel::Error, "is not a valid bone"));

    ParticleBoneJointer bare;
    bare.characterElement = String("JointerFigure");
    bare.boneName = "jHair";
    bare.Update(0.1f);
    // The height is the hair bone's 2 times the scale of 2, with the figure standing at y = 0. The
    // placement needs no particle system.
    EXPECT_NEAR(bare.GetPosition().y, 4.0f, 1e-4f);
    EXPECT_EQ(bare.GetParticleSystemElement(), nullptr);
}

TEST_F(ParticleBoneJointerTest, ADeletedJointerLeavesItsSystemAndItsClonesWithoutAParent)
{
    std::unique_ptr<GeParticleSystem> clone(sparks.Clone());
    // Made with new because the moment of deletion is what the test examines.
    auto* carried = new ParticleBoneJointer();
    carried->particleSystemElement = String("JointerSparks");
    carried->Update(0.1f);
    sparks.UpdateClones(); // the clones take their source's settings, its parent too
    ASSERT_EQ(System().parent, carried);
    ASSERT_EQ(clone->GetParticleSystem()->parent, carried);
    // Another jointer on the same system, not its parent, leaves it alone.
    auto* other = new ParticleBoneJointer();
    other->particleSystemElement = String("JointerSparks");
    other->Update(0.1f);
    // The jointer that updates last becomes the parent, so this update takes the system back from
    // the other one before that one is deleted.
    carried->Update(0.1f);
    sparks.UpdateClones();
    delete other;
    EXPECT_EQ(System().parent, carried);
    EXPECT_EQ(clone->GetParticleSystem()->parent, carried);
    // No clone update follows, so the deletion itself must clear the parent in the clone as well
    // as in the source; either pointer would otherwise refer to freed memory.
    delete carried;
    EXPECT_EQ(System().parent, nullptr);
    EXPECT_EQ(clone->GetParticleSystem()->parent, nullptr);
    // The clone is taken off its source's list before its owning pointer destroys it at the end of
    // the test.
    sparks.RemoveFromList(clone.get());
}

TEST_F(ParticleBoneJointerTest, ReadingTakesItsKeysAndLooksTheBoneUpAgain)
{
    jointer.objectSpace = true;
    jointer.Update(0.1f);
    ASSERT_EQ(jointer.boneIndex, BoneRig::LEFT_HAND);
    jointer.ClearStatus(GameElement::STATUS_ENABLED, true); // the element's own keys come first
    StringFile text;
    {
        AsciiSerializer writer(&text, true);
        jointer.Serialize(&writer, "Jointer");
    }
    const TriggerTest::BinarySave binary =
        TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { jointer.Serialize(&writer, "Jointer"); });
    ParticleBoneJointer fromText;
    // A stale index is planted in both readers. Reading must reset it to -1, or the next update
    // could use a bone that belongs to an earlier name.
    fromText.boneIndex = 3;
    StringFile textIn(text.text);
    AsciiSerializer textReader(&textIn, false);
    fromText.Serialize(&textReader, "Jointer");
    ParticleBoneJointer fromBinary;
    fromBinary.boneIndex = 3;
    EXPECT_TRUE(binary.Load([&](BinarySerializer& reader) { fromBinary.Serialize(&reader, "Jointer"); }));
    for (ParticleBoneJointer* copy : {&fromText, &fromBinary})
    {
        EXPECT_EQ(copy->boneIndex, -1);
        EXPECT_FALSE(copy->HasStartStatus(GameElement::STATUS_ENABLED));
        EXPECT_STREQ(copy->boneName.c_str(), "jLeftHand");
        EXPECT_TRUE(copy->objectSpace);
        // The names alone are saved, and the elements are found through them after the read,
        // without an update in between.
        EXPECT_EQ(copy->GetCharacterElement(), &figure);
        EXPECT_EQ(copy->GetParticleSystemElement(), &sparks);
    }
    // The bone is looked up even though this copy was read as disabled; being disabled only keeps
    // it from becoming the system's parent.
    fromText.Update(0.1f);
    EXPECT_EQ(fromText.boneIndex, BoneRig::LEFT_HAND);
    EXPECT_EQ(System().parent, nullptr) << "read disabled";
    // Enabled, the last reader to update is the system's parent.
    fromText.SetEnabled(true);
    fromText.Update(0.1f);
    EXPECT_EQ(System().parent, &fromText);
}

TEST(ParticleBoneJointerFactory, TheFactoryMakesAJointer)
{
    std::unique_ptr<GameElement> made(GenericFactory<GameElement>::Instance()->Create("ParticleBoneJointer", true));
    // The cast gives null both when the factory makes nothing and when it makes another type, so
    // this one check covers both.
    EXPECT_NE(dynamic_cast<ParticleBoneJointer*>(made.get()), nullptr);
}

} // namespace
