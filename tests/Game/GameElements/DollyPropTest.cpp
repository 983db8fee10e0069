// The dolly prop as level data builds it: its character type counted from
// one, its animations (at least one, at most 256, a missing one reported),
// the old character names, the shadow of the player's figure, the fade that
// frees its vertices, the ice picks in the player's hands, the footsteps it
// borrows, and its save data.
#include "Game/Player/PlayerFootstep.h"
#include "Game/VisualFx/Shaders/GhostShader.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/Matrix4.h"
#include "tests/Game/GameElements/DollyFixture.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Reads level text and keeps the editor hints it is given.
class HintingReader : public AsciiSerializer
{
public:
    using AsciiSerializer::AsciiSerializer;
    // Both strings are copied, so a hint can still be checked after Serialize has returned and the
    // reader's own buffers have changed.
    void Hint(const char* name, const char* hint) override { hints.emplace_back(name, hint); }
    // Looks for one entry with exactly this name and this hint. A hint given twice counts like
    // one, and an empty list gives false.
    bool Hinted(const std::string& name, const std::string& hint) const
    {
        for (const auto& [n, h] : hints)
            if (n == name && h == hint)
                return true;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> hints;
};

// A figure that records its draws and the freeing of its vertex units.
class DrawnFigure : public GrannyModel
{
public:
    // Left empty, so that a dolly's Update can run on this figure without a skeleton or animations
    // behind it.
    void Update(float) override {}
    void Render() override { Record(false); }
    void Render(Technique*) override { Record(true); }
    void FreeVertexUnit() override { ++freed; }
    // Samples the shared render state and the ghost factors while the draw is running. The dolly
    // puts both back after drawing, so reading them once Render has returned would show the
    // restored values instead.
    void Record(bool withTechnique)
    {
        // The braces fill only the first two members. The three ghost values start from their
        // defaults and are then written by GetGlobalFactors through its reference parameters.
        Draw draw{withTechnique, RenderStatesCache::Get(RenderStates::COMBINER_CONSTANT, 0)};
        GhostShader::GetGlobalFactors(draw.ghostColor, draw.ghostAlpha, draw.ghostDistort);
        draws.push_back(draw);
    }
    struct Draw
    {
        // Tells which Render overload was called. The fade test uses it to tell the shadow pass,
        // drawn without a technique, from the ordinary passes.
        bool withTechnique;
        RsValue constant;
        float ghostColor = 0.0f;
        float ghostAlpha = 0.0f;
        float ghostDistort = 0.0f;
    };
    std::vector<Draw> draws;
    // Counts the calls and frees nothing, so a test compares the count before and after a Render.
    int freed = 0;
};

// Takes the CHARACTER_ value itself, not the number counted from one that level text carries.
void SetCharacter(DollyProp& dolly, int type)
{
    dolly.characterType = type;
}

TEST_F(DollyTest, CharacterTypeInLevelDataCountsFromOneAndZeroIsNone)
{
    struct Row
    {
        const char* value;
        int type;
        const char* head;
    };
    // The rows cover none, the first type, one in the middle, one past the end and the smallest
    // 32-bit int. For that last one, taking one off to get from the level's count to the type
    // would overflow, so it has to be rejected before any subtraction.
    for (const Row& row : {Row{"0", CHARACTER_INVALID, nullptr}, Row{"1", CHARACTER_PLAYER, "jHead"},
                           Row{"5", CHARACTER_ENEMY_FARMER1, "bjHead"}, Row{"99", CHARACTER_INVALID, nullptr},
                           Row{"-2147483648", CHARACTER_INVALID, nullptr}})
    {
        SCOPED_TRACE(row.value);
        DollyProp* dolly = Read([](DollyProp&) {}, {{"Character Type", row.value}});
        EXPECT_EQ(dolly->characterType, row.type);
        // Without a character there is no model. The row ends here because the skeleton checks
        // below would dereference null.
        if (row.head == nullptr)
        {
            EXPECT_EQ(dolly->GetModel(), nullptr);
            EXPECT_EQ(dolly->headBoneIndex, -1);
            continue;
        }
        ASSERT_NE(dolly->GetModel(), nullptr);
        // The expected index is looked up by name in the same skeleton. The next check is needed
        // because a bone missing on both sides would compare equal as -1.
        EXPECT_EQ(dolly->headBoneIndex, dolly->GetModel()->GetSkeleton()->FindBone(row.head));
        EXPECT_GE(dolly->headBoneIndex, 0);
        EXPECT_TRUE(dolly->GetModel()->IsVdaEnabled());
    }
}

TEST_F(DollyTest, AnimationsCountIsAtLeastOneAndAtMost256AndTheEditorIsToldOfAChange)
{
    struct Row
    {
        const char* value;
        int count;
        bool changed;
        bool reported;
    };
    // Values below one are raised to 1 without a report, while one above the limit is cut to
    // MAX_ANIMATIONS and reported as an error. "0" ends with the same count as "1" yet expects the
    // hint, because the number in the text was not the one kept.
    for (const Row& row : {Row{"0", 1, true, false}, Row{"-7", 1, true, false}, Row{"1", 1, false, false},
                           Row{"3", 3, true, false}, Row{"100000", DollyProp::MAX_ANIMATIONS, true, true}})
    {
        SCOPED_TRACE(row.value);
        DollyProp written;
        std::string text = Write(written);
        const size_t at = text.find("\"Animations Count\"");
        ASSERT_NE(at, std::string::npos);
        // Replaces everything from the key to the end of its line, so the rest of the text stays
        // as a default dolly writes it and only the count differs.
        text.replace(at, text.find('\n', at) - at, std::string("\"Animations Count\" ") + row.value);
        DollyProp dolly;
        // Opened after the text was written, so the reports it holds cannot come from the writing.
        ScopedReportCapture reports;
        SerializationTest::StringFile in(text);
        HintingReader reader(&in, false);
        dolly.Serialize(&reader, "Dolly");
        EXPECT_EQ(dolly.animationsCount, row.count);
        EXPECT_EQ(dolly.animation.size(), static_cast<size_t>(row.count));
        EXPECT_EQ(reader.Hinted("Animations Count", "changed"), row.changed);
        EXPECT_EQ(reports.Contains(ReportLevel::Error, "\"Animations Count\""), row.reported);
        // Entries made by reading the count alone must be blank: a null name and a loop count of
        // zero.
        for (const DollyProp::AnimInfo& info : dolly.animation)
        {
            EXPECT_EQ(info.name, nullptr);
            EXPECT_EQ(info.loopCount, 0);
        }
    }
}

// The editor is told of a movement mode or a reference-point switch that
// differs from the dolly's own, and of nothing else; the count written is the
// animations'.
TEST_F(DollyTest, TheEditorIsToldOnlyOfAModeOrReferenceSwitchThatDiffersFromTheDollys)
{
    struct Row
    {
        const char* key;
        const char* value;
        bool changed;
    };
    // Each key is tried once with the value a new dolly already has and once with another, so the
    // hint is shown to depend on the difference and not on the key being present.
    for (const Row& row : {Row{"Movement Mode", "0", false}, Row{"Movement Mode", "2", true},
                           Row{"Use Reference Point", "0", false}, Row{"Use Reference Point", "1", true}})
    {
        SCOPED_TRACE(testing::Message() << row.key << " " << row.value);
        DollyProp written;
        std::string text = Write(written);
        const size_t at = text.find(std::string("\"") + row.key + "\"");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find('\n', at) - at, std::string("\"") + row.key + "\" " + row.value);
        DollyProp dolly; // no character, standing, without a reference point
        SerializationTest::StringFile in(text);
        HintingReader reader(&in, false);
        dolly.Serialize(&reader, "Dolly");
        EXPECT_EQ(reader.Hinted(row.key, "changed"), row.changed);
    }

    DollyProp source;
    // The count and the vector are separate members, so a dolly filled by hand has to set both to
    // the same number.
    source.animationsCount = 3;
    source.animation.resize(3);
    source.movementMode = DollyProp::MOVEMENT_FOLLOW_POSITION;
    DollyProp read;
    ReadText(read, Write(source));
    EXPECT_EQ(read.animationsCount, 3);
    EXPECT_EQ(read.movementMode, DollyProp::MOVEMENT_FOLLOW_POSITION);
}

TEST_F(DollyTest, EachMovementModeReadsItsOwnKeysBackFromBinaryLevelData)
{
    // Walks the modes by number, so MOVEMENT_FIX has to stay the first and MOVEMENT_SPLINE_LOOKAT
    // the last for a mode in between to be covered.
    for (int mode = DollyProp::MOVEMENT_FIX; mode <= DollyProp::MOVEMENT_SPLINE_LOOKAT; ++mode)
    {
        SCOPED_TRACE(mode);
        DollyProp written;
        // Every field below is filled whatever the mode is. A value that turns up in a mode it
        // does not belong to then shows as a difference from the new dolly's default.
        written.movementMode = mode;
        written.targetOffset = Vector3(1.0f, 2.0f, 3.0f);
        written.targetPosition = Vector3(4.0f, 5.0f, 6.0f);
        written.orientateWithPath = true;
        written.pathModelFilename = "<CP>/Props/path.gr2";
        written.pathAnimationFilename = "<CP>/Props/path_anim.gr2";
        written.parameters.SetValue(DollyProp::PARAM_SNAP_TO_GROUND, true);
        written.useReferencePoint = true;
        written.referencePoint = Vector3(7.0f, 8.0f, 9.0f);
        written.easeSpeed = 3.5f;
        written.showIcePicks = true;
        LaySpline(written, {Vector3::ZERO, Vector3(2.0f, 0.0f, 0.0f), Vector3(4.0f, 0.0f, 1.0f)});
        const TriggerTest::BinarySave save = TriggerTest::BinarySave::Make(
            [&](BinarySerializer& writer) { written.Serialize(&writer, "Dolly"); });
        DollyProp read;
        EXPECT_TRUE(save.Load([&](BinarySerializer& reader) { read.Serialize(&reader, "Dolly"); }));
        // These four flags are the expected table of modes against keys. The player offset belongs
        // to two modes, the path keys to three, and the spline and the animation file to two each.
        // A new mode or a key moved to another mode has to be entered here.
        const bool playerOffset = mode == DollyProp::MOVEMENT_FOLLOW_PLAYER_POSITION ||
                                  mode == DollyProp::MOVEMENT_FOLLOW_PLAYER_POSITION_AND_ANGLE;
        const bool spline = mode == DollyProp::MOVEMENT_SPLINE || mode == DollyProp::MOVEMENT_SPLINE_LOOKAT;
        const bool path = mode == DollyProp::MOVEMENT_FOLLOW_POSITION || spline;
        const bool animation =
            mode == DollyProp::MOVEMENT_ANIMATION || mode == DollyProp::MOVEMENT_ANIMATION_LOOKAT;
        EXPECT_EQ(read.movementMode, mode);
        // In a mode without this key the field must stay at zero although the source held (1, 2,
        // 3).
        EXPECT_EQ(read.targetOffset, playerOffset ? written.targetOffset : Vector3::ZERO);
        EXPECT_EQ(read.targetPosition,
                  mode == DollyProp::MOVEMENT_FOLLOW_POSITION ? written.targetPosition : Vector3::ZERO);
        EXPECT_EQ(read.orientateWithPath, path);
        EXPECT_EQ(read.parameters.GetBool(DollyProp::PARAM_SNAP_TO_GROUND), path)
            << "the table comes with a path";
        EXPECT_EQ(read.spline.GetNodeCount(), spline ? 3u : 0u);
        EXPECT_STREQ(read.pathAnimationFilename.c_str(), animation ? "<CP>/Props/path_anim.gr2" : "");
        // Reading the animation's file name is not enough: the tracker that plays it must exist
        // too, and in the other modes it must not.
        EXPECT_EQ(read.pathAnimationTracker != nullptr, animation);
        // The reference point, the ease speed and the ice picks are expected back in every mode,
        // so they do not depend on the flags above.
        EXPECT_EQ(read.referencePoint, written.referencePoint);
        EXPECT_EQ(read.easeSpeed, 3.5f);
        EXPECT_TRUE(read.showIcePicks);
    }
}

TEST_F(DollyTest, OldCharacterNamesBecomeTheCurrentFilesBeforeTheLookUpKeepingTheirFolder)
{
    DollyProp dolly;
    // One old name yields both a model and a mesh name. The folder stays in front, and as the old
    // name has no extension none is added.
    dolly.modelName = "Chars/HOLVAR_ALL";
    dolly.ApplyLegacyModelNames();
    EXPECT_STREQ(dolly.modelName.c_str(), "Chars/dravin_model");
    EXPECT_STREQ(dolly.meshName.c_str(), "Chars/dravin_mesh");
    EXPECT_EQ(dolly.characterType, CHARACTER_INVALID) << "no character has files without extension";

    // The same dolly is used again, so its type has to change from invalid to the farmer's. Here
    // the new name brings a subfolder that goes after the kept "x/", and ".gr2" stays at the end.
    dolly.modelName = "x/Farmer01_All.gr2";
    dolly.ApplyLegacyModelNames();
    EXPECT_STREQ(dolly.modelName.c_str(), "x/newFarmer/ENMY_F01_V1_model.gr2");
    EXPECT_STREQ(dolly.meshName.c_str(), "x/newFarmer/ENMY_F01_V1_mesh.gr2");
    EXPECT_EQ(dolly.characterType, CHARACTER_ENEMY_FARMER1);

    // Read from level text, the player's files are found: the dolly is the player's figure.
    DollyProp* read = Read([](DollyProp& d) { d.modelName = "Chars/holvar_model.gr2"; });
    EXPECT_EQ(read->characterType, CHARACTER_PLAYER);
    ASSERT_NE(read->GetModel(), nullptr);
    EXPECT_TRUE(read->modelName.IsEmpty());
    EXPECT_TRUE(read->meshName.IsEmpty());
}

TEST_F(DollyTest, APlayerFigureCastsItsShadowAtThePlayersResolutionAndAShadowlessTypeNever)
{
    ShadowManager& shadows = ShadowManager::Instance();
    // Has to be read before the player is added as a caster below. The shadow manager is shared,
    // and its state when a dolly is read decides whether that dolly casts.
    DollyProp* unasked = Read([](DollyProp& d) { SetCharacter(d, CHARACTER_PLAYER); });
    EXPECT_FALSE(unasked->HasStatus(GameElement::STATUS_CAST_SHADOW)) << "the player casts no shadow yet";

    shadows.AddCaster(&player, 128);
    DollyProp* player0 = Read([](DollyProp& d) { SetCharacter(d, CHARACTER_PLAYER); });
    EXPECT_TRUE(player0->HasStatus(GameElement::STATUS_CAST_SHADOW));
    // The start status is checked along with the current one, because a later return to the start
    // values would otherwise lose the shadow.
    EXPECT_TRUE(player0->HasStartStatus(GameElement::STATUS_CAST_SHADOW));
    EXPECT_EQ(shadows.GetShadowResolution(player0), 128u);

    // The level asks for 32, yet the player's 128 wins for a player figure.
    DollyProp* asked = Read([](DollyProp& d) { SetCharacter(d, CHARACTER_DRAVIN_MOUNTAIN); },
                            {{"Cast Shadow", "true"}, {"Shadow Resolution", "32"}});
    EXPECT_EQ(shadows.GetShadowResolution(asked), 128u);

    // Asking for a shadow does not help a type that has none: the flag is taken out of both the
    // current and the start status, and no caster is registered.
    DollyProp* ghost =
        Read([](DollyProp& d) { SetCharacter(d, CHARACTER_ENEMY_FARMER1); }, {{"Cast Shadow", "true"}});
    EXPECT_FALSE(ghost->HasStatus(GameElement::STATUS_CAST_SHADOW));
    EXPECT_FALSE(ghost->HasStartStatus(GameElement::STATUS_CAST_SHADOW));
    EXPECT_EQ(shadows.FindCaster(ghost), nullptr);

    DollyProp* prop = Read([](DollyProp&) {});
    EXPECT_EQ(shadows.FindCaster(prop), nullptr) << "not a player character";
}

TEST_F(DollyTest, AFadedOutDollyFreesItsVertexUnitsAndDrawsNothing)
{
    DollyProp* dolly = Read([](DollyProp& d) { SetCharacter(d, CHARACTER_PLAYER); });
    // Comes before the model pointer is replaced. Called afterwards, it would act on the recording
    // figure that the checks below read.
    dolly->Destroy();
    auto* figure = new DrawnFigure();
    dolly->model = figure; // the dolly's from here on
    // Zero and tiny values on both sides of it have to count as faded out, so the fade cannot be
    // compared with exactly zero.
    for (float fade : {0.0f, 1e-7f, -1e-7f})
    {
        SCOPED_TRACE(fade);
        dolly->fader.SetFade(fade);
        const int before = figure->freed;
        dolly->Render();
        EXPECT_EQ(figure->freed, before + 1);
        EXPECT_TRUE(figure->draws.empty());
    }

    // From here on the dolly is half visible, so each Render must draw and none may free the
    // vertex units.
    dolly->fader.SetFade(0.5f);
    // Kept to show that the dolly puts the constant back after its draw.
    const RsValue constantBefore = RenderStatesCache::Get(RenderStates::COMBINER_CONSTANT, 0);
    dolly->SetStatus(GameElement::STATUS_RENDERING_SHADOW, false);
    dolly->Render();
    ASSERT_EQ(figure->draws.size(), 1u);
    EXPECT_FALSE(figure->draws[0].withTechnique);
    // The fade scales all four channels, alpha included: white times 0.5 gives 0.5 in each.
    EXPECT_EQ(figure->draws[0].constant, RenderStates::PackColor(Color(0.5f, 0.5f, 0.5f, 0.5f)))
        << "white times the fade in the shadow pass";
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::COMBINER_CONSTANT, 0), constantBefore);
    // Drawn with the ghost's opacity and distortion for its fade, the
    // shared factors given back afterwards.
    float alpha = 1.0f;
    float distort = 0.0f;
    GhostShader::ComputeFactors(0.5f, alpha, distort);
    // Makes sure the ghost's opacity at half fade really differs from full opacity, since a factor
    // of 1 would pass the checks below without showing anything.
    ASSERT_LT(alpha, 1.0f);
    EXPECT_FLOAT_EQ(figure->draws[0].ghostColor, 1.0f);
    EXPECT_FLOAT_EQ(figure->draws[0].ghostAlpha, alpha);
    EXPECT_FLOAT_EQ(figure->draws[0].ghostDistort, distort);
    float color = 0.0f;
    // Overwrites alpha with the shared factor as it stands after the draw. Until here alpha held
    // the computed value, so the comparisons with it have to come first.
    GhostShader::GetGlobalFactors(color, alpha, distort);
    EXPECT_NE(figure->draws[0].ghostAlpha, alpha) << "given back";
    dolly->ClearStatus(GameElement::STATUS_RENDERING_SHADOW, false);
    dolly->Render();
    // One draw from the shadow pass plus two from this frame make three.
    ASSERT_EQ(figure->draws.size(), 3u) << "the player's figure draws opaque, then its alpha";
    EXPECT_TRUE(figure->draws[1].withTechnique);
    EXPECT_TRUE(figure->draws[2].withTechnique);
    // Still the three from the faded frames: the visible ones added none.
    EXPECT_EQ(figure->freed, 3);
}

TEST_F(DollyTest, AnAnimationThatCannotBeAddedIsReportedAndTheOthersPlay)
{
    // Opened before the dolly is read, because the missing file is reported while the model is
    // being created.
    ScopedReportCapture reports;
    DollyProp* dolly = Read(
        [](DollyProp& d)
        {
            d.modelName = "<CP>/Props/prop_model.gr2";
            d.meshName = "<CP>/Props/prop_mesh.gr2";
            SetAnimation(d, 0, "<CP>/Anims/missing.gr2", 1);
            SetAnimation(d, 1, DollyModels::Anim(DollyModels::PROP_MODEL, "walk").c_str(), 2);
            SetAnimation(d, 2, DollyModels::Anim(DollyModels::PROP_MODEL, "idle").c_str(), 0);
        },
        {}, "Stager");
    EXPECT_TRUE(
        reports.Contains(ReportLevel::Error, "Could not add animation to model at dollyprop: Stager\n"));
    ASSERT_NE(dolly->GetModel(), nullptr);
    // Three entries but only two trackers: the entry that failed takes no tracker. A tracker's
    // number is therefore not the entry's index, while the entries themselves keep their places,
    // as the check of animation[1] below shows.
    ASSERT_EQ(dolly->GetTrackerCount(), 2u);
    EXPECT_EQ(dolly->GetPrimaryTracker(), 0);
    ASSERT_NE(dolly->GetTracker(0), nullptr);
    EXPECT_TRUE(dolly->GetTracker(0)->IsActive());
    EXPECT_STREQ(dolly->animation[1].name, DollyModels::Anim(DollyModels::PROP_MODEL, "walk").c_str());
    EXPECT_EQ(dolly->animation[1].loopCount, 2);
    EXPECT_TRUE(dolly->modelName.IsEmpty()) << "the names serve the creation only";
}

TEST_F(DollyTest, IcePicksOnAnotherCharacterAreReportedEachDrawnFrame)
{
    DollyProp* farmer = Read(
        [](DollyProp& d)
        {
            SetCharacter(d, CHARACTER_ENEMY_FARMER1);
            d.showIcePicks = true;
        },
        {}, "Farmer");
    // Opened after the read, so only what the two Render calls report is in the list.
    ScopedReportCapture reports;
    farmer->Render();
    farmer->Render();
    // The whole list is compared, which also rules out any other error: two frames, two identical
    // lines.
    EXPECT_EQ(reports.Texts(ReportLevel::Error),
              (std::vector<std::string>{"Farmer : Show Ice Picks activated, but invalid character",
                                        "Farmer : Show Ice Picks activated, but invalid character"}));
    EXPECT_EQ(farmer->leftIcePick, nullptr);
}

TEST_F(DollyTest, TheLeftIcePickSitsInTheLeftHandTurnedAQuarterTwice)
{
    DollyProp* dolly = Read(
        [](DollyProp& d)
        {
            SetCharacter(d, CHARACTER_PLAYER);
            d.showIcePicks = true;
            SetAnimation(d, 0, DollyModels::Anim(DollyModels::PLAYER_MODEL, "idle").c_str(), 0);
        });
    dolly->SetPosition(Vector3(1.0f, 0.5f, 2.0f));
    dolly->SetRotation(Quaternion(Vector3::Y_AXIS, 0.7f));
    // The hand's place comes from the posed skeleton, so the animation has to be advanced before
    // the picks are placed.
    dolly->Update(0.1f);
    dolly->UpdateIcePicks();
    ASSERT_NE(dolly->leftIcePick, nullptr);
    ASSERT_NE(dolly->rightIcePick, nullptr);
    ASSERT_GE(dolly->playerLeftHandIndex, 0);
    Matrix4 hand;
    // The bone's matrix is relative to the model. The dolly's turn and position are therefore
    // applied by hand below to get the place in the world.
    dolly->GetModel()->GetPosedBoneMatrix(dolly->playerLeftHandIndex, hand);
    const Quaternion r(Vector3::Y_AXIS, 0.7f);
    const Quaternion handTurn = r * Quaternion(hand.GetRotation());
    // Position, then the bone's place turned with the dolly, then the pick's small offset turned
    // with the hand. The offset is in the hand's own axes, so it must use handTurn and not r.
    const Vector3 expected =
        Vector3(1.0f, 0.5f, 2.0f) + r * hand.GetTranslation() + handTurn * Vector3(-0.1f, -0.03f, -0.12f);
    const Matrix4& placed = dolly->leftIcePick->GetMatrix();
    EXPECT_LT((placed.GetTranslation() - expected).Length(), 1e-5f);
    // Compares a turned axis rather than the quaternions themselves, as q and -q describe the same
    // turn.
    const Vector3 pickUp = Quaternion(placed.GetRotation()) * Vector3::Y_AXIS;
    const Vector3 turnedUp =
        (handTurn * Quaternion(Vector3::X_AXIS, Math::HALF_PI) * Quaternion(Vector3::Y_AXIS, Math::HALF_PI)) *
        Vector3::Y_AXIS;
    EXPECT_LT((pickUp - turnedUp).Length(), 1e-5f);

    dolly->SetEnabled(false);
    EXPECT_EQ(dolly->leftIcePick, nullptr) << "disabling puts the picks away";
    EXPECT_EQ(dolly->rightIcePick, nullptr);
}

TEST_F(DollyTest, AnEnabledPlayerDollyLendsTheFootstepsItsModelAndDisablingGivesThemBack)
{
    GrannyModel* own = CharacterManager::Instance().CreateModel(CHARACTER_PLAYER);
    ASSERT_NE(own, nullptr);
    player.SetModel(own, true);
    ASSERT_NE(player.footsteps, nullptr);
    player.footsteps->SetModel(own);
    DollyProp* dolly = Read([](DollyProp& d) { SetCharacter(d, CHARACTER_PLAYER); });
    // Turned off first so that the next call is a real change; enabling a dolly that is already
    // enabled does nothing.
    dolly->SetEnabled(false);
    EXPECT_EQ(player.footsteps->playerModel, own);
    dolly->SetEnabled(true);
    EXPECT_EQ(player.footsteps->playerModel, dolly->GetModel());
    dolly->SetEnabled(true); // no change: nothing happens
    EXPECT_EQ(player.footsteps->playerModel, dolly->GetModel());
    dolly->SetEnabled(false);
    EXPECT_EQ(player.footsteps->playerModel, own);

    // Goes through the same off and on as the player's dolly, so the character type is what makes
    // the difference.
    DollyProp* farmer = Read([](DollyProp& d) { SetCharacter(d, CHARACTER_ENEMY_FARMER1); });
    farmer->SetEnabled(false);
    farmer->SetEnabled(true);
    EXPECT_EQ(player.footsteps->playerModel, own) << "only the player's figure takes the footsteps";
}

TEST_F(DollyTest, SaveDataRestoresTheWalkAndSetsTheLookAtWeightAtOnce)
{
    // Stands for the level data and is applied to both dollies. What the second one has beyond
    // this must come from the save.
    const auto setup = [](DollyProp& d)
    {
        d.modelName = "<CP>/Props/prop_model.gr2";
        d.meshName = "<CP>/Props/prop_mesh.gr2";
        d.movementMode = DollyProp::MOVEMENT_SPLINE;
        d.easeInTime = 4.0f;
        LaySpline(d, {Vector3::ZERO, Vector3(30.0f, 0.0f, 0.0f)});
        SetAnimation(d, 0, DollyModels::Anim(DollyModels::PROP_MODEL, "idle").c_str(), 0);
    };
    for (bool lookAt : {true, false})
    {
        SCOPED_TRACE(lookAt);
        DollyProp* walked = Read(setup);
        // Set on the walked dolly only, so the 3.0 found on the restored one below has travelled
        // through the save data.
        walked->parameters.SetValue(DollyProp::PARAM_MOVING_SPEED, 3.0f);
        // Eight steps of 0.25 make 2 s, half of the ease-in time of 4.
        Run(*walked, 0.25f, 8);
        walked->SetUseLookatObject(lookAt, 5.0f);
        walked->lookAtOffset = Vector3(0.0f, 1.5f, 0.0f);
        ASSERT_GT(walked->coveredDistance, 0.0f);
        ASSERT_GT(walked->GetCurrentMovingSpeed(), 0.0f);
        SerializationTest::StringFile saved;
        {
            AsciiSerializer writer(&saved, true);
            walked->SerializeSaveData(&writer, "Dolly");
        }
        DollyProp* restored = Read(setup);
        // Set to the opposite of what the save holds, so the value checked below can only come
        // from the restore.
        restored->lookAtFader.SetFade(lookAt ? 0.0f : 1.0f);
        SerializationTest::StringFile in(saved.text);
        AsciiSerializer reader(&in, false);
        restored->SerializeSaveData(&reader, "Dolly");
        EXPECT_EQ(restored->coveredDistance, walked->coveredDistance);
        EXPECT_EQ(restored->GetCurrentMovingSpeed(), walked->GetCurrentMovingSpeed());
        EXPECT_LT((restored->GetPosition() - walked->GetPosition()).Length(), 1e-5f);
        EXPECT_EQ(restored->GetMovingSpeed(), 3.0f);
        EXPECT_EQ(restored->lookAtOffset, Vector3(0.0f, 1.5f, 0.0f));
        EXPECT_EQ(restored->useLookAtObject, lookAt);
        EXPECT_EQ(restored->lookAtFader.GetValue(), lookAt ? 1.0f : 0.0f) << "at once, not faded";
        EXPECT_FALSE(restored->lookAtFader.IsFading());
        const float before = restored->coveredDistance;
        restored->Update(0.25f);
        EXPECT_GT(restored->coveredDistance, before) << "the walk goes on from where it was";
    }
}

// The placement read from the level: position and turn on every axis.
TEST_F(DollyTest, TheLevelPlacementReadsBackPositionAndTurn)
{
    // Turns about two axes are combined, so a placement that kept only the heading would not pass.
    const Quaternion turn = Quaternion(Vector3::Y_AXIS, 0.6f) * Quaternion(Vector3::X_AXIS, 0.2f);
    DollyProp* dolly = Read(
        [&](DollyProp& d)
        {
            d.SetPosition(Vector3(1.5f, -0.5f, 2.5f));
            d.SetRotation(turn);
        });
    EXPECT_EQ(dolly->GetPosition(), Vector3(1.5f, -0.5f, 2.5f));
    // The dot product of two equal turns is 1 or -1, because q and -q are the same turn; hence the
    // absolute value.
    EXPECT_NEAR(std::fabs(dolly->GetRotation().DotProduct(turn)), 1.0f, 1e-5f);
}

} // namespace
