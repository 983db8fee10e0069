/*
 * Checks what the character table answers for its 31 types and the models it builds from those
 * answers. The plain tests ask the one CharacterManager for names, files, bones and drawing rules
 * and compare them with rows written out here. The model tests first put small Granny files and a
 * texture on an AnimationDisc, then let the table load them. All tests share the manager's state:
 * playerCharacter, which decides what type 0 answers, and the material sets kept per type. The
 * fixtures restore both, so nothing a test sets or loads carries over to the next.
 */
#include "Game/Character/CharacterManager.h"
#include "Game/Assets/AssetManager.h"
#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyMaterial.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Math/Math.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationFixtures.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Just enough of an attributes object to receive a technique and give its hash key. The distance
// plays no part in these tests.
class TestAttributes : public BaseAttributes
{
public:
    float GetDistanceToPointSqr(const Vector3&) const override { return 0.0f; }
};

class CharacterManagerTest : public ::testing::Test
{
protected:
    // Type 0 answers through the outfit, so it has to be known before each test.
    CharacterManagerTest() { table.playerCharacter = CHARACTER_DRAVIN; }
    ~CharacterManagerTest() override
    {
        // The manager outlives the fixture, so the material sets and the outfit are put back even
        // when a test stopped at a failed ASSERT.
        table.Reset();
        table.playerCharacter = CHARACTER_DRAVIN;
    }
    CharacterManager& table = CharacterManager::Instance();
};

// What the table answers per type, the outfit at its default (25).
struct TypeRow
{
    int type;
    const char* name;
    const char* mesh; // file name only
    bool alphaPass;
    bool shadows;
    // Also the expected answer for the eye blink, which just the player types have.
    bool player;
    // Null where the type has no such bone, as with the vulture; EXPECT_STREQ takes two null
    // pointers as equal.
    const char* head;
    const char* hand;
    // True where the head bone needs half a turn, pi, around Z; false expects 0.
    bool headTurned;
    // True where the table hands out a delegate that changes texture names.
    bool renamesTextures;
};

// One row per type, in the order of the type numbers. Several types share a mesh: 9 and 28 use
// those of 4 and 5 and differ by their renamed textures, 24 uses that of 10 and 30 that of 3. Row
// 0 equals row 25 apart from the name, because 25 is the outfit set by the fixture.
const TypeRow TYPES[] = {
    {0, "Player", "dravin_mesh.gr2", true, true, true, "jHead", "jRightHand", false, false},
    {1, "Monk 1", "ENMY_M01_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", false, false},
    {2, "Monk 2", "ENMY_M02_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", false, false},
    {3, "Monk 3", "ENMY_M03_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", false, false},
    {4, "Farmer 1", "ENMY_F01_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", true, false},
    {5, "Farmer 1 v2", "ENMY_F01_V2_mesh.gr2", false, false, false, "bjHead", "bjRightHand", true, false},
    {6, "Farmer 2", "ENMY_F02_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", true, false},
    {7, "Climber 1", "ENMY_C01_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", false, false},
    {8, "Climber 2", "ENMY_C02_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", false, false},
    {9, "Farmer 1 v3", "ENMY_F01_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", true, true},
    {10, "Wallboss", "WallBoss_mesh.gr2", true, true, false, "bjHead", "bjRightHand", false, false},
    {11, "PassBoss", "PassBoss_mesh.gr2", true, true, false, "bjHead", "bjRightHand", false, false},
    {12, "ShadowBoss", "SHADOWBOSS_V1_mesh.gr2", true, true, false, "bjHead", "bjRightHandMid", false, false},
    {13, "CampBoss", "CAMPBOSS_V1_mesh.gr2", true, true, false, "bjHead", "bjRightHand", false, false},
    {14, "SummitBoss", "SUMMITBOSS_V1_mesh.gr2", false, true, false, "bjHead", "bjRightHand", false, false},
    {15, "Tamsek", "Tamsek_mesh.gr2", false, true, false, "jHead", "jRightHand", false, false},
    {16, "Vulture", "vulture_mesh.gr2", false, true, false, nullptr, nullptr, false, false},
    {17, "Corvad", "corvad_mesh.gr2", false, true, false, "jHead", "jRightHand", false, false},
    {18, "Sarvik", "sarvik_mesh.gr2", false, true, false, "jHead", "jRightHand", false, false},
    {19, "Welbo Pa", "welbo_mesh.gr2", false, true, false, "jHead", "jRightHand", false, false},
    {20, "Pelia", "pelia_mesh.gr2", false, true, false, "jHead", "jRightHand", false, false},
    {21, "Zuneth", "Zuneth_mesh.gr2", false, true, false, "jHead", "jRightHand", false, false},
    {22, "Ornak", "ornak_mountaingear_mesh.gr2", false, true, false, "jHead", "jRightHand", false, false},
    {23, "Tamsek Mountain", "tamsek_mountaingear_mesh.gr2", false, true, false, "jHead", "jRightHand", false,
     false},
    {24, "Wallboss v2", "WallBoss_mesh.gr2", true, true, false, "bjHead", "bjRightHand", false, false},
    {25, "Dravin", "dravin_mesh.gr2", true, true, true, "jHead", "jRightHand", false, false},
    {26, "Dravin Mountain", "dravin_mountaingear_mesh.gr2", true, true, true, "jHead", "jRightHand", false,
     false},
    {27, "Dravin High Alt", "dravin_high_altitude_mesh.gr2", true, true, true, "jHead", "jRightHand", false,
     false},
    {28, "Farmer 1 v4", "ENMY_F01_V2_mesh.gr2", false, false, false, "bjHead", "bjRightHand", true, true},
    {29, "Monk1 A", "ENMY_M01a_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", false, false},
    {30, "Sexton", "ENMY_M03_V1_mesh.gr2", false, false, false, "bjHead", "bjRightHand", false, false},
};

// Takes both kinds of slash. Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so
// the whole text comes back. The path must not be null.
std::string FileName(const char* path)
{
    const std::string text = path;
    return text.substr(text.find_last_of("/\\") + 1);
}

TEST_F(CharacterManagerTest, EveryTypeAnswersItsRow)
{
    // A type added to the enum without a row here stops the test at once.
    ASSERT_EQ(std::size(TYPES), static_cast<size_t>(NUM_CHARACTERS));
    for (const TypeRow& row : TYPES)
    {
        SCOPED_TRACE(row.type);
        const unsigned type = static_cast<unsigned>(row.type);
        EXPECT_STREQ(table.GetCharacterName(type), row.name);
        // Must hold before going on, because FileName builds a string from the pointer.
        ASSERT_NE(table.GetCharacterMesh(type), nullptr);
        EXPECT_EQ(FileName(table.GetCharacterMesh(type)), row.mesh);
        const std::string model = table.GetCharacterModel(type);
        // With 0 as the last position rfind looks at the start only, so this tests the prefix.
        EXPECT_EQ(model.rfind("<CP>/Characters/", 0), 0u);
        // "_model.gr2" has ten characters.
        EXPECT_EQ(model.substr(model.size() - 10), "_model.gr2");
        EXPECT_EQ(table.NeedsSeparateAlphaRendering(row.type), row.alphaPass);
        EXPECT_EQ(CharacterManager::NeedsShadows(row.type), row.shadows);
        EXPECT_EQ(CharacterManager::IsPlayerCharacter(row.type), row.player);
        EXPECT_EQ(CharacterManager::NeedsEyeBlink(row.type), row.player);
        EXPECT_STREQ(table.GetHeadBoneName(type), row.head);
        EXPECT_STREQ(table.GetHandBoneName(type), row.hand);
        EXPECT_FLOAT_EQ(table.HeadBoneZOffsetRotation(type), row.headTurned ? Math::PI : 0.0f);
        // The caller owns the delegate and deletes it; for types without one this deletes a null
        // pointer, which does nothing.
        CharacterManager::TextureLookUpDelegate* rename = table.GetTextureLookUpDelegate(type);
        EXPECT_EQ(rename != nullptr, row.renamesTextures);
        delete rename;
    }
    // One full path for each of the three folders, since the rows hold the mesh's file name only.
    EXPECT_STREQ(table.GetCharacterModel(0), "<CP>/Characters/PC/Meshes/dravin_model.gr2");
    EXPECT_STREQ(table.GetCharacterModel(16), "<CP>/Characters/Enemies/Meshes/vulture_model.gr2");
    EXPECT_STREQ(table.GetCharacterMesh(21), "<CP>/Characters/NPC/Meshes/Zuneth_mesh.gr2");
}

TEST_F(CharacterManagerTest, EveryTypeLoadsItsOwnModelFile)
{
    // The index is the type. Models are shared more widely than meshes: types 1, 2, 3, 29 and 30
    // all use the first monk's, and types 15, 22 and 23 use Dravin's although they are not player
    // types.
    const char* const models[] = {
        "<CP>/Characters/PC/Meshes/dravin_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_M01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_M01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_M01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_F01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_F01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_F01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_C01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_C01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_F01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/WallBoss_model.gr2",
        "<CP>/Characters/Enemies/Meshes/PassBoss_model.gr2",
        "<CP>/Characters/Enemies/Meshes/SHADOWBOSS_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/CAMPBOSS_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/SUMMITBOSS_V1_model.gr2",
        "<CP>/Characters/PC/Meshes/dravin_model.gr2",
        "<CP>/Characters/Enemies/Meshes/vulture_model.gr2",
        "<CP>/Characters/NPC/Meshes/corvad_model.gr2",
        "<CP>/Characters/NPC/Meshes/sarvik_model.gr2",
        "<CP>/Characters/NPC/Meshes/welbo_model.gr2",
        "<CP>/Characters/NPC/Meshes/pelia_model.gr2",
        "<CP>/Characters/NPC/Meshes/Zuneth_model.gr2",
        "<CP>/Characters/PC/Meshes/dravin_model.gr2",
        "<CP>/Characters/PC/Meshes/dravin_model.gr2",
        "<CP>/Characters/Enemies/Meshes/WallBoss_model.gr2",
        "<CP>/Characters/PC/Meshes/dravin_model.gr2",
        "<CP>/Characters/PC/Meshes/dravin_model.gr2",
        "<CP>/Characters/PC/Meshes/dravin_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_F01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_M01_V1_model.gr2",
        "<CP>/Characters/Enemies/Meshes/ENMY_M01_V1_model.gr2",
    };
    // Fails the build, not the test, when the list and the enum differ in length.
    static_assert(std::size(models) == static_cast<size_t>(NUM_CHARACTERS));
    for (unsigned type = 0; type < std::size(models); ++type)
        EXPECT_STREQ(table.GetCharacterModel(type), models[type]) << type;
}

TEST_F(CharacterManagerTest, LookUpsOutsideTheTableAnswerNothing)
{
    // 31 is the first number past the table, and 0xFFFFFFFF is what -1 becomes as unsigned.
    for (unsigned type : {31u, 40u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(table.GetCharacterName(type), nullptr);
        EXPECT_EQ(table.GetCharacterModel(type), nullptr);
        EXPECT_EQ(table.GetCharacterMesh(type), nullptr);
        EXPECT_EQ(table.GetHeadBoneName(type), nullptr);
        EXPECT_EQ(table.GetHandBoneName(type), nullptr);
        EXPECT_EQ(table.HeadBoneZOffsetRotation(type), 0.0f);
        EXPECT_EQ(table.CreateModel(type), nullptr);
        // Has to return before it touches the model, which is null here.
        table.CreateMeshes(type, nullptr);
    }
    EXPECT_FALSE(table.NeedsSeparateAlphaRendering(-1));
    // Unlike the other look-ups, this one says yes for a number outside the table.
    EXPECT_TRUE(CharacterManager::NeedsShadows(31));
    EXPECT_TRUE(table.GetMaterialSets(-1).empty());
    // An outfit outside the table makes type 0 answer nothing either.
    table.playerCharacter = CHARACTER_INVALID;
    // Mesh and bones go through the outfit and find nothing, while the name below comes from row 0
    // itself and stays "Player".
    EXPECT_EQ(table.GetCharacterMesh(0), nullptr);
    EXPECT_EQ(table.GetHeadBoneName(0), nullptr);
    EXPECT_STREQ(table.GetCharacterName(0), "Player");
}

TEST_F(CharacterManagerTest, TypeZeroIsTheCurrentOutfit)
{
    table.playerCharacter = CHARACTER_DRAVIN_MOUNTAIN;
    EXPECT_STREQ(table.GetCharacterMesh(0), "<CP>/Characters/PC/Meshes/dravin_mountaingear_mesh.gr2");
    EXPECT_STREQ(table.GetHeadBoneName(0), "jHead");
    EXPECT_TRUE(table.NeedsSeparateAlphaRendering(0));
    EXPECT_STREQ(table.GetCharacterName(0), "Player");
    // Changing the outfit changes the mesh but not the model: both outfits use the same model
    // file.
    EXPECT_STREQ(table.GetCharacterModel(0), "<CP>/Characters/PC/Meshes/dravin_model.gr2");

    // The outfit's pair gives 0, tried first; folders and case do not matter.
    EXPECT_EQ(table.FindMatchingCharacter("C:\\Art\\DRAVIN_MOUNTAINGEAR_MESH.GR2", "dravin_model.gr2"), 0);
    // The outfit is now the mountain one, so the plain pair no longer matches type 0 and is found
    // in its own row, 25.
    EXPECT_EQ(table.FindMatchingCharacter("dravin_mesh.gr2", "x/dravin_model.gr2"), CHARACTER_DRAVIN);
    // Both files exist in the table but in different rows; a match needs mesh and model from one
    // row.
    EXPECT_EQ(table.FindMatchingCharacter("dravin_mesh.gr2", "corvad_model.gr2"), -1);
    EXPECT_EQ(table.FindMatchingCharacter(nullptr, nullptr), -1);
    // Types whose files repeat an earlier type's are never found.
    for (int type : {9, 24, 28, 30})
    {
        SCOPED_TRACE(type);
        // The first row with the same pair wins: 9 finds 4, 24 finds 10, 28 finds 5 and 30 finds
        // 3.
        const int found = table.FindMatchingCharacter(table.GetCharacterMesh(static_cast<unsigned>(type)),
                                                      table.GetCharacterModel(static_cast<unsigned>(type)));
        EXPECT_LT(found, type);
        // Rules out -1 for no match as well as 0 for the outfit.
        EXPECT_GE(found, 1);
    }
    // Shares its model with the monks, so the mesh name alone tells it apart.
    EXPECT_EQ(table.FindMatchingCharacter("ENMY_M01a_V1_mesh.gr2", "ENMY_M01_V1_model.gr2"), 29);
}

TEST_F(CharacterManagerTest, TechniquesFollowTheDrawingRules)
{
    // Gives the hash key that a technique with these parameters leads to, so the table's choice
    // can be compared without reading single parameters back.
    auto keyOf = [](const char* parameters)
    {
        TestAttributes reference;
        reference.SetTechnique(0.0f, 0.0f, "LitVertexColorsTechnique", parameters);
        return reference.GetHashKey();
    };
    const unsigned blendAlways = keyOf("SetBlending=true;BlendAlways=true;AlphaTest=true");
    const unsigned summit = keyOf("SetBlending=true;BlendAlways=false;AlphaTest=false");
    const unsigned vulture = keyOf("SetBlending=true;AlphaTest=true");
    Technique* lit = Technique::GetTechnique("LitVertexColorsTechnique");
    ASSERT_NE(lit, nullptr);
    for (int type = 0; type < NUM_CHARACTERS; ++type)
    {
        SCOPED_TRACE(type);
        TestAttributes attributes;
        table.ConfigurePropAttributes(type, attributes);
        // The monks, farmers and climbers, the variants from 28 on and Sarvik, 18, are drawn with
        // another technique. For these just the difference is checked, not which technique it is.
        const bool ghost = (type >= 1 && type <= 9) || type >= 28 || type == 18;
        if (ghost)
        {
            EXPECT_NE(attributes.GetTechnique(), lit);
            continue;
        }
        EXPECT_EQ(attributes.GetTechnique(), lit);
        // The summit boss and the vulture have settings of their own; the remaining types share
        // one set.
        EXPECT_EQ(attributes.GetHashKey(), type == 14 ? summit : type == 16 ? vulture : blendAlways);
    }
    TestAttributes untouched;
    // Numbers on either side of the table leave the attributes as they were, here without a
    // technique.
    table.ConfigurePropAttributes(31, untouched);
    table.ConfigurePropAttributes(-1, untouched);
    EXPECT_EQ(untouched.GetTechnique(), nullptr);
    // Comes last because lit points to one of these techniques.
    Technique::DestroyAllTechniques();
}

TEST_F(CharacterManagerTest, TheFarmerVariantsRenameTheirTexturesOnce)
{
    // The first "_v1" is replaced whatever its case, and the second one further on stays: one
    // rename per name.
    String name = "Data/Textures/ENMY_F01_v1_Skin_V1.tga";
    table.TextureLookUpFarmer1V3(name);
    EXPECT_STREQ(name.c_str(), "Data/Textures/ENMY_F01_V3_Skin_V1.tga");
    String start = "_V1_face_V2.tga";
    // The search starts at the second character.
    table.TextureLookUpFarmer1V3(start);
    EXPECT_STREQ(start.c_str(), "_V1_face_V2.tga");
    // This variant looks for "_V2" instead, which fits the V2 mesh of its row, so the leading
    // "_V1" is not touched.
    table.TextureLookUpFarmer1V4(start);
    EXPECT_STREQ(start.c_str(), "_V1_face_V4.tga");
}

// Adds the files of one farmer to the plain fixture, so that CreateModel can load it from the
// disc.
class CharacterModelTest : public CharacterManagerTest
{
protected:
    CharacterModelTest()
    {
        AssetManager::Instance().Init();
        AnimationFile::Content rig = AnimationFixtures::RigModel();
        // The model file keeps its skeleton but no meshes; any mesh a test counts must come from
        // the mesh file.
        rig.models[0].meshes.clear();
        disc.Put("Data/Common/Characters/Enemies/Meshes/ENMY_F01_V1_model.gr2", rig);
        AnimationFile::Content skin = AnimationFixtures::RigModel();
        // The mesh asks for the V1 texture, but the disc holds only the V3 one, so the texture
        // loads only if the name was changed on the way.
        skin.textures[0].fileName = "ENMY_F01_V1_skin.tga";
        disc.Put("Data/Common/Characters/Enemies/Meshes/ENMY_F01_V1_mesh.gr2", skin);
        TgaDesc picture;
        picture.width = picture.height = 4;
        // Four bytes for each of the 4 * 4 pixels.
        picture.pixels.assign(4 * 4 * 4, 200);
        disc.Put("Data/Common/Characters/Enemies/Textures/ENMY_F01_V3_skin.tga", BuildTga(picture));
    }
    ~CharacterModelTest() override
    {
        // The material sets go first, while Granny and the asset manager are still up. The base
        // destructor calls Reset once more after Exit and then finds nothing left to release.
        table.Reset();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }

    // As a member it exists before the constructor's body fills it and until the destructor's body
    // is done.
    AnimationDisc disc;
};

TEST_F(CharacterModelTest, ModelsOfOneTypeShareMaterialSetsUntilTheReset)
{
    GrannyModel* first = table.CreateModel(CHARACTER_ENEMY_FARMER1_V3);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetMeshCount(), 2);
    // A copy, kept to compare with the table's sets after the second model.
    const std::vector<GrannyMaterialSet*> sets = table.GetMaterialSets(CHARACTER_ENEMY_FARMER1_V3);
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_NE(sets[0], nullptr);
    EXPECT_NE(first->GetGrannyMesh(0), nullptr);
    EXPECT_GT(first->GetBoundingSphere().radius, 0.0f);

    // The skin's texture was looked up under its "_V3" name.
    const GrannyMaterial* skin = sets[0]->GetMaterial(0);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->GetMaterialMapCount(), 1);
    ASSERT_NE(skin->GetMaterialMap(0).texture, nullptr);
    // The name comes back in lower case with its folder: the textures lie beside the Meshes
    // folder, not in it.
    EXPECT_STREQ(skin->GetMaterialMap(0).texture->GetName(),
                 "data/common/characters/enemies/textures/enmy_f01_v3_skin.tga");

    GrannyModel* second = table.CreateModel(CHARACTER_ENEMY_FARMER1_V3);
    ASSERT_NE(second, nullptr);
    // Comparing the pointers shows that the second model took over the existing sets and made
    // none.
    EXPECT_EQ(table.GetMaterialSets(CHARACTER_ENEMY_FARMER1_V3), sets);
    // Farmer 1 has the same mesh file, but sets are kept per type, as the two types need different
    // textures.
    EXPECT_TRUE(table.GetMaterialSets(CHARACTER_ENEMY_FARMER1).empty());
    // The models belong to the caller, the sets to the table; the models go before Reset takes the
    // sets they use.
    delete first;
    delete second;

    table.Reset();
    EXPECT_TRUE(table.GetMaterialSets(CHARACTER_ENEMY_FARMER1_V3).empty());
    // After a reset the sets are made anew, so the type can be loaded again.
    GrannyModel* third = table.CreateModel(CHARACTER_ENEMY_FARMER1_V3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(table.GetMaterialSets(CHARACTER_ENEMY_FARMER1_V3).size(), 2u);
    delete third;
}

TEST_F(CharacterModelTest, ThePlayersMeshesAreThoseOfTheCurrentOutfit)
{
    AnimationFile::Content rig = AnimationFixtures::RigModel();
    rig.models[0].meshes.clear();
    disc.Put("Data/Common/Characters/PC/Meshes/dravin_model.gr2", rig);
    // Only the mountain outfit's mesh is put on the disc. Using the plain mesh of row 0 would find
    // no file.
    disc.Put("Data/Common/Characters/PC/Meshes/dravin_mountaingear_mesh.gr2", AnimationFixtures::RigModel());
    table.playerCharacter = CHARACTER_DRAVIN_MOUNTAIN;
    // Loaded past the table, so the model starts with no meshes and CreateMeshes alone accounts
    // for those it has later.
    GrannyModel* model = AssetManager::Instance().CreateGrannyModel("<CP>/Characters/PC/Meshes/dravin_model.gr2",
                                                                    nullptr, GrannyScene::LOADFLAG_DEFAULT);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetMeshCount(), 0);
    table.CreateMeshes(CHARACTER_PLAYER, model);
    EXPECT_EQ(model->GetMeshCount(), 2) << "the mountain gear, not the plain outfit of the player's row";
    // The sets are kept under the outfit's own type and not under 0, so another outfit does not
    // get the wrong ones.
    EXPECT_FALSE(table.GetMaterialSets(CHARACTER_DRAVIN_MOUNTAIN).empty());
    EXPECT_TRUE(table.GetMaterialSets(CHARACTER_PLAYER).empty());
    delete model;
}

} // namespace
