// Smashable props: which props a swing smashes and where, how the pieces fly
// and what stays, the saved state, and the colour variation.
#include "Game/GameElements/SmashableProp.h"
#include "Library/Debug/RunAccount.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Technique.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Ray.h"
#include "tests/Game/GameElements/PropModels.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

// The broken jug with its flying piece on the skeleton's first bone.
AnimationFile::Content RootedJug()
{
    // Only the bone list differs from the ordinary broken jug. The shard's bone takes index 0 with
    // parent -1, the root hangs below it at index 1 and the bottom below that, so a piece that
    // must fly sits on the index where a skeleton's root would usually be.
    AnimationFile::Content content = PropModels::BrokenJug();
    content.skeletons[0].bones = {PropModels::PropBone("Jug_Shard", -1), PropModels::PropBone("Jug_Root", 0),
                                  PropModels::PropBone("Jug_BOTTOM", 1)};
    return content;
}

// A model that records its draws and the tint the technique carries.
class DrawnJug : public GrannyModel
{
public:
    void Update(float) override {}
    // A draw without a technique is recorded with a default colour, so a test can tell it from a
    // lit draw by the flag alone.
    void Render() override { draws.push_back({false, Color()}); }
    void Render(Technique* technique) override
    {
        // The tint is read during the call, as it stands at the moment of drawing. A negative slot
        // means the technique has no such parameter, and GetColor must not be asked for it.
        const int slot = technique->parameters.FindParameterByName("SecondColor");
        draws.push_back({true, slot >= 0 ? technique->parameters.GetColor(slot) : Color()});
    }
    struct Draw
    {
        bool withTechnique;
        Color tint;
    };
    std::vector<Draw> draws;
};

// Runs real props against the physics singleton and a disc filled with three jug models. Tests
// make props through Jug(), which the fixture keeps alive, and send a ray through
// SmashableProp::CheckCollision, which walks the static list of props. That list and the physics
// outlive a single prop, so setup and teardown have to stay in step.
class SmashablePropTest : public PlayerFigureTest
{
protected:
    // The flag is taken in the initialiser list, before the body calls Init(). Read any later it
    // would be false each time, and the fixture would never shut down the physics it had started.
    SmashablePropTest() : ownsPhysics(!Physics::Instance().IsInitialized())
    {
        Physics::Instance().Init();
        SmashableProp::OneTimeInit();
        // The props name these files with "<CP>/Props/Meshes/", which leads to this folder. They
        // have to be on the disc before Jug() calls Create().
        disc.Put("Data/Common/Props/Meshes/jug_broken.gr2", PropModels::BrokenJug());
        disc.Put("Data/Common/Props/Meshes/jug.gr2", PropModels::IntactJug());
        disc.Put("Data/Common/Props/Meshes/jug_rooted.gr2", RootedJug());
    }
    ~SmashablePropTest() override
    {
        // The props go first, while the prop class and the physics are still up. Left to the
        // member's own destruction, they would die after this body, when both may already be shut
        // down.
        props.clear();
        SmashableProp::OneTimeExit();
        // Physics that was running before the fixture came is left running for whoever started it.
        if (ownsPhysics)
            Physics::Instance().Exit();
    }
    // A jug at the position, read in as the level would; null: no broken model.
    SmashableProp& Jug(const Vector3& at, const char* broken = "jug_broken.gr2")
    {
        // Each prop has its own heap block, so the references handed out by earlier calls stay
        // valid when the vector grows.
        props.push_back(std::make_unique<SmashableProp>());
        SmashableProp& prop = *props.back();
        prop.SetPosition(at);
        // With null the broken slot keeps its empty file name, and the prop ends up with an intact
        // model only.
        if (broken != nullptr)
            prop.modelFileNames[SmashableProp::MODEL_BROKEN] = String("<CP>/Props/Meshes/") + broken;
        prop.modelFileNames[SmashableProp::MODEL_INTACT] = "<CP>/Props/Meshes/jug.gr2";
        prop.Create();
        return prop;
    }
    // A swing along +X at the height of the jugs.
    static Ray Swing() { return Ray(Vector3(-2.0f, 0.2f, 0.0f), Vector3::X_AXIS, 10.0f, false); }

    // True if this fixture was the one to initialise the physics, and so has to end it.
    bool ownsPhysics;
    // Owns the props of the test; erasing an entry deletes the prop as its sector would.
    std::vector<std::unique_ptr<SmashableProp>> props;
};

// The swing runs from x -2 to x 8, through both jugs. A hit must not end the walk over the props,
// and the hit point handed back is the one of the last prop smashed.
TEST_F(SmashablePropTest, OneSwingSmashesEveryIntactPropOnItsWayAndReportsTheLastHit)
{
    SmashableProp& first = Jug(Vector3::ZERO);
    SmashableProp& second = Jug(Vector3(3, 0, 0));
    Vector3 hit;
    EXPECT_TRUE(SmashableProp::CheckCollision(Swing(), hit));
    EXPECT_EQ(first.GetState(), SmashableProp::STATE_BREAKING);
    EXPECT_EQ(second.GetState(), SmashableProp::STATE_BREAKING);
    // The jug at x 3 begins at 3 - 0.2 = 2.8, the one at the origin at -0.2, so a limit of 2 tells
    // the two hits apart.
    EXPECT_GT(hit.x, 2.0f) << "the later prop's hit";
    EXPECT_EQ(second.GetModel(), second.models[SmashableProp::MODEL_BROKEN]);
    // A smashed jug no longer blocks the way: its collision leaves the physics as soon as it
    // starts breaking.
    EXPECT_FALSE(second.isCollisionAdded);
}

// The pieces span y 0 to 0.4 (x -0.2 to 0.3, z -0.2 to 0.2); the smash box
// and the collision box are raised to twice that height, reaching upward.
TEST_F(SmashablePropTest, TheSmashBoxIsTwiceAsTallAsThePiecesReachingUpward)
{
    SmashableProp& jug = Jug(Vector3(1, 0, 0));
    // The centre is relative to the prop. In x it is (-0.2 + 0.3) / 2 = 0.05; in y the height of
    // 0.4 is doubled to 0.8 with the foot kept at 0, which puts the middle at 0.4.
    EXPECT_LT((jug.collisionCenter - Vector3(0.05f, 0.4f, 0.0f)).Length(), 1e-5f);
    // Extents are half sizes: 0.5 / 2 in x, 0.8 / 2 in y and 0.4 / 2 in z.
    EXPECT_LT((jug.box.extent - Vector3(0.25f, 0.4f, 0.2f)).Length(), 1e-5f);
    // The collision box stands in the world, so the prop's x of 1 is added to the local centre.
    EXPECT_LT((jug.collisionBox->GetPosition() - Vector3(1.05f, 0.4f, 0.0f)).Length(), 1e-5f);
    EXPECT_FLOAT_EQ(jug.GetBoundingSphere().radius, 20.0f);
    // The swing is a segment: one that ends short of the jug misses it.
    const struct
    {
        float height;
        float length;
        bool smashed;
    } swings[] = {{0.6f, 10, true}, {0.78f, 10, true}, {0.85f, 10, false}, {-0.05f, 10, false},
                  {0.2f, 2.5f, false}, {0.2f, 3.0f, true}};
    // The box covers x 0.8 to 1.3 and y 0 to 0.8. Heights 0.6 and 0.78 pass through it, 0.85 goes
    // over and -0.05 under. From x -2 a length of 2.5 ends at 0.5, short of the box, while 3.0
    // ends at 1.0, inside it.
    for (const auto& s : swings)
    {
        // A swing that hit leaves the jug breaking, and a breaking jug cannot be hit, so each case
        // has to start from an intact one.
        jug.SetState(SmashableProp::STATE_INTACT);
        EXPECT_TRUE(jug.isCollisionAdded) << "intact again: the collision is back";
        Vector3 hit;
        const Ray swing(Vector3(-2.0f, s.height, 0.0f), Vector3::X_AXIS, s.length, false);
        EXPECT_EQ(SmashableProp::CheckCollision(swing, hit), s.smashed) << s.height << " " << s.length;
    }
}

// A prop deleted with its sector leaves the list a swing walks; the run's
// account notes where the one left was broken and into how many pieces.
TEST_F(SmashablePropTest, ADeletedPropIsNoLongerWalkedByASwingTheAccountNotesTheOneBroken)
{
    Jug(Vector3::ZERO);
    SmashableProp& kept = Jug(Vector3(3, 0, 0));
    kept.SetName("KeptJug");
    // The erase runs the prop's destructor, which has to take it off the static list; otherwise
    // the next swing would follow a dangling pointer.
    props.erase(props.begin());
    // Asserted, as the next line indexes the list.
    ASSERT_EQ(SmashableProp::smashableProps.size(), 1u);
    EXPECT_EQ(SmashableProp::smashableProps[0], &kept);
    // The account is a singleton, so it is emptied before use, then switched off and emptied again
    // afterwards to keep this test's events out of others.
    RunAccount::Instance().Reset();
    RunAccount::Instance().Enable(true);
    Vector3 hit;
    EXPECT_TRUE(SmashableProp::CheckCollision(Swing(), hit));
    EXPECT_EQ(kept.GetState(), SmashableProp::STATE_BREAKING);
    std::string note;
    // Other events may be in the account too. The prefix "smashable " is ten characters long, and
    // the last match is copied out before the account is emptied.
    for (const RunAccount::Event& event : RunAccount::Instance().GetEvents())
        if (event.what.compare(0, 10, "smashable ") == 0)
            note = event.what;
    RunAccount::Instance().Enable(false);
    RunAccount::Instance().Reset();
    // The box reaches from x 2.8; the swing runs at height 0.2 on z 0.
    EXPECT_EQ(note, "smashable KeptJug broken at (2.80, 0.20, 0.00): " + std::to_string(kept.physicsData.size()) +
                        " pieces");
}

// Four props stand in the swing's path, each ruled out for a different reason: disabled, already
// breaking, already broken, and without a broken model to change to.
TEST_F(SmashablePropTest, DisabledBreakingBrokenOrModelessPropsAreNeverHit)
{
    SmashableProp& disabled = Jug(Vector3::ZERO);
    disabled.SetEnabled(false);
    Jug(Vector3(1, 0, 0)).SetState(SmashableProp::STATE_BREAKING);
    Jug(Vector3(2, 0, 0)).SetState(SmashableProp::STATE_BROKEN);
    SmashableProp& modeless = Jug(Vector3(3, 0, 0), nullptr);
    // A value no hit could give: if it is still there afterwards, a miss leaves the caller's
    // vector alone.
    Vector3 hit(7, 7, 7);
    EXPECT_FALSE(SmashableProp::CheckCollision(Swing(), hit));
    EXPECT_EQ(hit, Vector3(7, 7, 7));
    EXPECT_EQ(disabled.GetState(), SmashableProp::STATE_INTACT);
    EXPECT_EQ(modeless.GetState(), SmashableProp::STATE_INTACT);
}

// The expected numbers follow from a step of 0.01 s. A piece leaves along the unit direction from
// the hit to its mesh's centre, at 10 m/s in x and z but 3 m/s in y. Gravity changes the speed
// before the move, so the first step already falls 9.81 * 0.01 * 0.01 = 0.000981 m.
TEST_F(SmashablePropTest, PiecesStepAwayFromTheHitUnderGravityInFixedSteps)
{
    SmashableProp& jug = Jug(Vector3::ZERO);
    // Asserted before the two references below are taken into the vector.
    ASSERT_EQ(jug.physicsData.size(), 2u);
    const SmashableProp::PhysicsData& shard = jug.physicsData[0];
    const SmashableProp::PhysicsData& bottom = jug.physicsData[1];
    EXPECT_TRUE(shard.simulate);
    // The piece on the "_BOTTOM" bone is the part that stays standing, so it is left out of the
    // simulation.
    EXPECT_FALSE(bottom.simulate) << "\"_bottom\" in any case";
    const Vector3 localHit(-1.0f, 0.0f, 0.0f);
    jug.ResetSimulation(localHit);
    // Mesh 0 belongs to physicsData[0], the shard; its box centre gives the direction of flight.
    const AABB& box = jug.models[SmashableProp::MODEL_BROKEN]->GetMesh(0)->GetAABoundingBox();
    Vector3 d = (box.minVertex + box.maxVertex) * 0.5f - localHit;
    d.Normalize();
    // Kept as a copy, since shard refers to live data that Simulate changes.
    const Vector3 start = shard.matrix.GetTranslation();
    // 0.015 s holds one whole step; the 0.005 s left over are carried to the next call.
    jug.Simulate(0.015f);
    const Vector3 moved = shard.matrix.GetTranslation() - start;
    EXPECT_NEAR(moved.x, 0.1f * d.x, 1e-5f);
    EXPECT_NEAR(moved.y, 0.03f * d.y - 0.000981f, 1e-5f);
    EXPECT_NEAR(moved.z, 0.1f * d.z, 1e-5f);
    EXPECT_NEAR(jug.deltaTimeRest, 0.005f, 1e-6f);
    const Vector3 bottomStart = bottom.matrix.GetTranslation();
    // 0.005 + 0.007 = 0.012 s gives one more step and leaves 0.002. Without the carried rest,
    // 0.007 s alone would move nothing.
    jug.Simulate(0.007f);
    EXPECT_NEAR(jug.deltaTimeRest, 0.002f, 1e-6f) << "the carried rest made a second step";
    const Vector3 total = shard.matrix.GetTranslation() - start;
    // The second step falls twice as far as the first, so the two together make three times
    // 0.000981, while the launch speed adds the same 0.03 * d.y in each.
    EXPECT_NEAR(total.y, 2.0f * 0.03f * d.y - 3.0f * 0.000981f, 1e-5f) << "falling faster";
    EXPECT_EQ(bottom.matrix.GetTranslation(), bottomStart);
}

TEST_F(SmashablePropTest, TenSecondsAfterTheSmashOnlyTheBottomStays)
{
    SmashableProp& jug = Jug(Vector3::ZERO);
    Vector3 hit;
    ASSERT_TRUE(SmashableProp::CheckCollision(Swing(), hit));
    // Two updates of 5 add up to exactly 10 in floating point, so the limit itself is tested: the
    // time must be greater than 10 s, not equal to it.
    jug.Update(5.0f);
    jug.Update(5.0f);
    EXPECT_EQ(jug.GetState(), SmashableProp::STATE_BREAKING) << "10 s are not yet past 10 s";
    jug.Update(0.01f);
    EXPECT_EQ(jug.GetState(), SmashableProp::STATE_BROKEN);
    const GrannyModel* broken = jug.models[SmashableProp::MODEL_BROKEN];
    // Mesh 0 is the shard and mesh 1 the bottom; the pieces that flew are hidden, the part left
    // standing stays in view.
    EXPECT_FALSE(broken->IsMeshVisible(0));
    EXPECT_TRUE(broken->IsMeshVisible(1));
}

// A reset mends a broken jug: intact model, pieces back at rest and shown,
// the collision back in the world, and it can be smashed again.
TEST_F(SmashablePropTest, AResetPutsTheJugBackTogetherWithItsPiecesAtRest)
{
    SmashableProp& jug = Jug(Vector3::ZERO);
    // Taken before the swing, as the reset has to bring back this very position.
    const Vector3 rest = jug.physicsData[0].matrix.GetTranslation();
    Vector3 hit;
    ASSERT_TRUE(SmashableProp::CheckCollision(Swing(), hit));
    // One long update both moves the pieces and runs past the 10 s, so the jug is broken with its
    // shard away from its place.
    jug.Update(10.5f);
    ASSERT_EQ(jug.GetState(), SmashableProp::STATE_BROKEN);
    // Makes sure there is something to put back; otherwise the comparison after the reset would
    // prove nothing.
    ASSERT_NE(jug.physicsData[0].matrix.GetTranslation(), rest);
    jug.Reset();
    EXPECT_EQ(jug.GetState(), SmashableProp::STATE_INTACT);
    EXPECT_EQ(jug.GetModel(), jug.models[SmashableProp::MODEL_INTACT]);
    EXPECT_EQ(jug.physicsData[0].matrix.GetTranslation(), rest);
    EXPECT_TRUE(jug.models[SmashableProp::MODEL_BROKEN]->IsMeshVisible(0));
    EXPECT_TRUE(jug.isCollisionAdded);
    EXPECT_TRUE(SmashableProp::CheckCollision(Swing(), hit));
}

TEST_F(SmashablePropTest, APieceOnTheSkeletonsFirstBoneFliesAndVanishesLikeTheOthers)
{
    SmashableProp& jug = Jug(Vector3::ZERO, "jug_rooted.gr2");
    // The case under test: index 0 is a valid bone and must not be taken for "no bone" or for a
    // root that stays put.
    ASSERT_EQ(jug.physicsData[0].boneIndex, 0);
    EXPECT_TRUE(jug.physicsData[0].simulate);
    Vector3 hit;
    ASSERT_TRUE(SmashableProp::CheckCollision(Swing(), hit));
    const Vector3 start = jug.physicsData[0].matrix.GetTranslation();
    jug.Update(10.01f);
    EXPECT_NE(jug.physicsData[0].matrix.GetTranslation(), start);
    EXPECT_EQ(jug.GetState(), SmashableProp::STATE_BROKEN);
    const GrannyModel* broken = jug.models[SmashableProp::MODEL_BROKEN];
    EXPECT_FALSE(broken->IsMeshVisible(0));
    EXPECT_TRUE(broken->IsMeshVisible(1));
}

TEST_F(SmashablePropTest, APropSavedWhileBreakingComesBackBroken)
{
    SmashableProp& jug = Jug(Vector3::ZERO);
    Vector3 hit;
    ASSERT_TRUE(SmashableProp::CheckCollision(Swing(), hit));
    // The save is made while the pieces are in the air. Their flight does not come back, so a prop
    // read in this state goes straight to its end.
    const TriggerTest::BinarySave save =
        TriggerTest::BinarySave::Make([&](BinarySerializer& writer) { jug.SerializeSaveData(&writer, "Jug"); });
    // Placed elsewhere on purpose, so that the position at the origin can only come from the save.
    SmashableProp& restored = Jug(Vector3(5, 0, 0));
    EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { restored.SerializeSaveData(&reader, "Jug"); }));
    EXPECT_EQ(restored.GetState(), SmashableProp::STATE_BROKEN);
    EXPECT_EQ(restored.GetPosition(), Vector3::ZERO);
    EXPECT_FALSE(restored.models[SmashableProp::MODEL_BROKEN]->IsMeshVisible(0)) << "no pieces flying";
    // The mark stays up after reading until the prop receives its init event, which clears it.
    EXPECT_TRUE(restored.isSerializingFromSaveGame);
    restored.OnEvent(GameEvent(GameEvent::TYPE_INIT));
    EXPECT_FALSE(restored.isSerializingFromSaveGame);
}

TEST_F(SmashablePropTest, AColourVariationInsideTheTableTintsTheSecondColour)
{
    struct Case
    {
        int variation;
        bool tinted;
        float r, g, b; // 0..255
    };
    const Color untouched(0.1f, 0.2f, 0.3f, 1.0f);
    // The table holds five colours, 0 to 4. The values 5 and -1 lie just outside on either side
    // and must leave the parameter as it was.
    for (const Case c : {Case{0, true, 134, 122, 97}, Case{1, true, 186, 159, 118}, Case{2, true, 255, 214, 156},
                         Case{3, true, 235, 179, 139}, Case{4, true, 104, 93, 70}, Case{5, false, 0, 0, 0},
                         Case{-1, false, 0, 0, 0}})
    {
        // A new technique per case, so a tint from the case before cannot pass for this one's.
        Technique technique;
        const int slot = technique.parameters.AddParameter("SecondColor", untouched, -1);
        SmashableProp::ApplySecondColor(&technique, c.variation);
        const Color now = technique.parameters.GetColor(slot);
        // The table's colours count to 255 and the parameter to 1: variation 0 has a red of 134 /
        // 255, about 0.525.
        const Color expected = c.tinted ? Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f) : untouched;
        EXPECT_NEAR(now.red, expected.red, 1e-6f) << c.variation;
        EXPECT_NEAR(now.green, expected.green, 1e-6f) << c.variation;
        EXPECT_NEAR(now.blue, expected.blue, 1e-6f) << c.variation;
    }
}

// The model shown is drawn once with the lit technique, tinted by its colour
// variation; nothing goes into a shadow map.
TEST_F(SmashablePropTest, TheShownModelIsDrawnOnceTintedAndNeverIntoAShadowMap)
{
    SmashableProp& jug = Jug(Vector3::ZERO);
    jug.secondColor = 3;
    auto* drawn = new DrawnJug();
    // The prop's own model is deleted before its slot is overwritten, as nothing else would free
    // it. currentModel still points at the deleted model then and has to be moved along, or Render
    // would use freed memory.
    delete jug.models[SmashableProp::MODEL_INTACT];
    jug.models[SmashableProp::MODEL_INTACT] = drawn; // the prop's from here on
    jug.currentModel = drawn;
    // While this status is set Render returns without a draw of either kind; the same call after
    // clearing it gives the single lit draw.
    jug.SetStatus(GameElement::STATUS_RENDERING_SHADOW, false);
    jug.Render();
    EXPECT_TRUE(drawn->draws.empty()) << "no shadow";
    jug.ClearStatus(GameElement::STATUS_RENDERING_SHADOW, false);
    jug.Render();
    ASSERT_EQ(drawn->draws.size(), 1u);
    EXPECT_TRUE(drawn->draws[0].withTechnique);
    EXPECT_NEAR(drawn->draws[0].tint.red, 235.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(drawn->draws[0].tint.green, 179.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(drawn->draws[0].tint.blue, 139.0f / 255.0f, 1e-6f);
}

// The level keys sit under the shrine's heading and come back in their own
// fields: the broken jug (two pieces) from "Model L0", the intact one shown.
TEST_F(SmashablePropTest, TheLevelKeysUnderTheShrinesHeadingFillTheirOwnFields)
{
    SerializationTest::StringFile file;
    {
        // The source is only given its values and never created: writing needs the file names, not
        // the loaded models.
        SmashableProp source;
        source.color = Color(0.4f, 0.3f, 0.2f, 1.0f);
        source.secondColor = 3;
        source.modelFileNames[SmashableProp::MODEL_BROKEN] = "<CP>/Props/Meshes/jug_broken.gr2";
        source.modelFileNames[SmashableProp::MODEL_INTACT] = "<CP>/Props/Meshes/jug.gr2";
        source.SetPosition(Vector3(1, 0, 2));
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Jug");
    }
    for (const char* key : {"[HealthShrine]", "\"Model L0\"", "\"Model L1\"", "\"Color Variation\"", "\"Script\""})
        EXPECT_NE(file.text.find(key), std::string::npos) << key << "\n" << file.text;
    SmashableProp read;
    SerializationTest::StringFile input(file.text);
    AsciiSerializer reader(&input, false);
    // No Create() follows here, so reading alone has to load both models and set up the pieces.
    read.Serialize(&reader, "Jug");
    EXPECT_EQ(read.color, Color(0.4f, 0.3f, 0.2f, 1.0f));
    EXPECT_EQ(read.secondColor, 3);
    EXPECT_EQ(read.GetPosition(), Vector3(1, 0, 2));
    ASSERT_NE(read.models[SmashableProp::MODEL_BROKEN], nullptr);
    ASSERT_NE(read.models[SmashableProp::MODEL_INTACT], nullptr);
    EXPECT_EQ(read.physicsData.size(), 2u) << "the pieces of the broken jug";
    EXPECT_EQ(read.GetModel(), read.models[SmashableProp::MODEL_INTACT]);
}

} // namespace
