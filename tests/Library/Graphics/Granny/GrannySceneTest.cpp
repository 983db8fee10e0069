/*
 * These tests put small model, animation and texture images on a simulated disc, load them through
 * the Granny scenes, and check which templates, animations, materials and reports come out. A file
 * has to be on the disc before the load that asks for it, and the loads ask by "<CP>" path, which
 * resolves to a real path under "Data/Common" or "Data/Wii". Two long-lived scenes take part, the
 * level scene from Granny::Instance() and the disc's global scene, and animations can pass from
 * the first to models of the second. The last two tests load no files: they check the vertex
 * layout translation and the kit's allocator directly.
 */
#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyFile.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/AnimationFixtures.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using AnimationFile::Content;

// gtest builds a new fixture object for each test, so every test starts with its own disc and must
// put its own files on it.
class GrannySceneTest : public ::testing::Test
{
protected:
    GrannyScene& Level() { return Granny::Instance(); }

    // Counts by filling a fresh vector, so the result covers just the templates the scene reports
    // for this one file.
    static int ModelTemplateCount(GrannyScene& scene, GrannyFile* file)
    {
        std::vector<GrannyModelTemplate*> templates;
        scene.GetModelTemplates(file, templates);
        return static_cast<int>(templates.size());
    }
    static int MeshTemplateCount(GrannyScene& scene, GrannyFile* file)
    {
        std::vector<GrannyMeshTemplate*> templates;
        scene.GetMeshTemplates(file, templates);
        return static_cast<int>(templates.size());
    }
    static std::vector<GrannyAnimation*> Animations(GrannyScene& scene, GrannyFile* file)
    {
        std::vector<GrannyAnimation*> animations;
        scene.GetAnimations(file, animations);
        return animations;
    }

    // As a fixture member it outlives the locals of a test body, so models, trackers and scenes
    // made there are destroyed before the disc.
    AnimationDisc disc;
};

TEST_F(GrannySceneTest, TheDataPathPrefersThePackedThenTheRawImageUnderThePlatformPath)
{
    // One model image is stored under every name, so the path and type show which candidate was
    // picked while the template counts stay the same. Packed has a .gr2 and a .grz, Raw has a .gr2
    // and a .grr, and Plain has just the .gr2.
    const Content hero = AnimationFixtures::RigModel();
    disc.Put("Data/Common/Packed/a.gr2", hero);
    disc.Put("Data/Wii/Packed/a.grz", hero);
    disc.Put("Data/Common/Raw/a.gr2", hero);
    disc.Put("Data/Wii/Raw/a.grr", hero);
    disc.Put("Data/Common/Plain/a.gr2", hero);
    struct Case
    {
        const char* asked;
        Granny::FileType type;
        const char* path;
    };
    const Case cases[] = {
        {"<CP>/Packed/a.gr2", Granny::FT_COMPRESSED, "Data/Wii/Packed/a.grz"},
        {"<CP>/Raw/a.gr2", Granny::FT_RAW, "Data/Wii/Raw/a.grr"},
        {"<CP>/Plain/a.gr2", Granny::FT_NORMAL, "Data/Common/Plain/a.gr2"},
        {"<CP>/Packed/a", Granny::FT_COMPRESSED, "Data/Wii/Packed/a.grz"}, // the extension is added
    };
    for (const Case& test : cases)
    {
        Granny::FileType type = Granny::FT_NORMAL;
        EXPECT_EQ(Granny::Instance().GetDataPath(test.asked, &type), test.path) << test.asked;
        EXPECT_EQ(type, test.type) << test.asked;
        // The load must accept each of the three forms, not just resolve its path. The fourth case
        // resolves to the image the first one already loaded, and the counts must still be 1 and
        // 2.
        GrannyFile* file = Level().Load(test.asked, nullptr, GrannyScene::LOADFLAG_DEFAULT);
        ASSERT_NE(file, nullptr) << test.asked;
        EXPECT_EQ(ModelTemplateCount(Level(), file), 1) << test.asked;
        EXPECT_EQ(MeshTemplateCount(Level(), file), 2) << test.asked;
    }
}

TEST_F(GrannySceneTest, AFileIsEitherAModelFileOrAnAnimationFile)
{
    // The image holds a rig and an animation at once, so the load flag alone decides what becomes
    // of it. By default the animations win and no model or mesh template is made.
    Content both = AnimationFixtures::RigModel();
    both.animations = AnimationFixtures::RigWalk().animations;
    disc.Put("Data/Common/both.gr2", both);
    GrannyFile* asAnimations = Level().Load("<CP>/both.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT);
    ASSERT_NE(asAnimations, nullptr);
    EXPECT_EQ(ModelTemplateCount(Level(), asAnimations), 0);
    EXPECT_EQ(MeshTemplateCount(Level(), asAnimations), 0);
    ASSERT_EQ(Animations(Level(), asAnimations).size(), 1u);
    // The expected animation name is the file name without folder and extension.
    EXPECT_STREQ(Animations(Level(), asAnimations)[0]->GetName(), "both");

    // The same path is asked for again with another flag. The answer must now have the model and
    // no animations, so the contents of the first load can't simply be handed back.
    GrannyFile* asModel = Level().Load("<CP>/both.gr2", nullptr, GrannyScene::LOADFLAG_IGNORE_ANIMATIONS);
    ASSERT_NE(asModel, nullptr);
    EXPECT_EQ(ModelTemplateCount(Level(), asModel), 1);
    EXPECT_EQ(MeshTemplateCount(Level(), asModel), 2);
    EXPECT_TRUE(Animations(Level(), asModel).empty());
    // The model file's template has its meshes in binding order.
    GrannyModelTemplate* hero = Level().GetModelTemplate("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->GetBoundMeshTemplate(0)->GetName(), "Body");
    EXPECT_STREQ(hero->GetBoundMeshTemplate(1)->GetName(), "Hat");
}

TEST_F(GrannySceneTest, AnAnimationLoadedBeforeOrAfterItsModelReachesIt)
{
    disc.Put("Data/Common/hero.gr2", AnimationFixtures::RigModel());
    disc.Put("Data/Common/walk.gr2", AnimationFixtures::RigWalk());
    // Each order gets a scene of its own, so nothing from the first pass can satisfy the second.
    for (bool animationFirst : {true, false})
    {
        GrannyScene scene;
        if (animationFirst)
        {
            ASSERT_NE(scene.LoadAnimation("<CP>/walk.gr2", GrannyScene::LOADFLAG_DEFAULT), nullptr);
        }
        ASSERT_NE(scene.Load("<CP>/hero.gr2", nullptr, GrannyScene::LOADFLAG_IGNORE_ANIMATIONS), nullptr);
        // In the second pass the model exists before the animation is loaded, so the animation has
        // to reach live models as well as their template.
        GrannyModel* model = scene.GetModelTemplate("Hero")->InstantiateModel();
        if (!animationFirst)
        {
            ASSERT_NE(scene.LoadAnimation("<CP>/walk.gr2", GrannyScene::LOADFLAG_DEFAULT), nullptr);
        }
        EXPECT_EQ(scene.GetModelTemplate("Hero")->GetAnimations().size(), 1u) << animationFirst;
        // The file is walk.gr2, so finding "WALK" shows that tracker names are matched without
        // regard to case.
        ASSERT_NE(model->GetAnimationTracker("WALK", false), nullptr) << animationFirst;
        EXPECT_TRUE(model->GetAnimationTracker("walk", false)->HasControl());
        // The caller owns an instantiated model. It is deleted here, while the scene that holds
        // its template is still alive.
        delete model;
    }
}

TEST_F(GrannySceneTest, AnAnimationOfTheLevelSceneReachesGlobalModelsButNotTheReverse)
{
    disc.Put("Data/Common/hero.gr2", AnimationFixtures::RigModel());
    disc.Put("Data/Common/walk.gr2", AnimationFixtures::RigWalk());
    disc.Put("Data/Common/wave.gr2", AnimationFixtures::RigWave());
    GrannyScene* global = disc.globalScene;
    // Both scenes load the same file, so each has its own template named "Hero" and the animation
    // counts can be compared.
    ASSERT_NE(global->Load("<CP>/hero.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
    ASSERT_NE(Level().Load("<CP>/hero.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
    ASSERT_NE(Level().LoadAnimation("<CP>/walk.gr2", GrannyScene::LOADFLAG_DEFAULT), nullptr);
    ASSERT_NE(global->LoadAnimation("<CP>/wave.gr2", GrannyScene::LOADFLAG_DEFAULT), nullptr);
    // The global template gets "walk" from the level and "wave" from its own scene, which makes 2.
    // The level template gets just "walk", which makes 1.
    EXPECT_EQ(global->GetModelTemplate("Hero")->GetAnimations().size(), 2u);
    EXPECT_EQ(Level().GetModelTemplate("Hero")->GetAnimations().size(), 1u);
    // The level ends: its animation leaves the global template too.
    Level().UnloadAll();
    ASSERT_EQ(global->GetModelTemplate("Hero")->GetAnimations().size(), 1u);
    EXPECT_STREQ(global->GetModelTemplate("Hero")->GetAnimations()[0]->GetName(), "wave");
}

TEST_F(GrannySceneTest, AnOnDemandAnimationIsUnpackedOnceForTwoTrackersAndFreedAfterTheSecondStops)
{
    disc.Put("Data/Common/hero.gr2", AnimationFixtures::RigModel());
    disc.Put("Data/Wii/walk.grz", AnimationFixtures::RigWalk());
    // The request names a .gr2, but the disc has only the packed .grz. With this flag the packed
    // bytes are kept and the file stays closed until a tracker needs it.
    GrannyFile* file = Level().LoadAnimation("<CP>/walk.gr2", GrannyScene::LOADFLAG_LEAVE_COMPRESSED);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->IsOpen());
    EXPECT_TRUE(file->HasCompressedData());
    GrannyAnimation* walk = Animations(Level(), file).at(0);
    EXPECT_TRUE(walk->IsCreatedAtRuntime());
    // There is no kit animation while the data is packed, yet the name is already known.
    EXPECT_EQ(walk->GetGrannyAnimation(), nullptr);
    EXPECT_STREQ(walk->GetName(), "walk");

    ASSERT_NE(Level().Load("<CP>/hero.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
    GrannyModelTemplate* hero = Level().GetModelTemplate("Hero");
    // The animation is attached by hand, before the models are made, and both models then give a
    // tracker for it.
    hero->AddAnimation(walk);
    std::unique_ptr<GrannyModel> a(hero->InstantiateModel());
    std::unique_ptr<GrannyModel> b(hero->InstantiateModel());
    AnimationTracker* first = a->GetAnimationTracker(walk);
    AnimationTracker* second = b->GetAnimationTracker(walk);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_FALSE(first->HasControl()); // made when first needed

    // The baseline is read after the model file is loaded, so that later changes in the count come
    // from the animation alone.
    const int imagesBefore = GrannyGetKitStats().images;
    first->StartForward();
    second->StartForward();
    EXPECT_TRUE(file->IsOpen());
    EXPECT_EQ(GrannyGetKitStats().images, imagesBefore + 1); // unpacked once
    // Each running tracker holds one reference. The count goes from 2 to 1 at the first Stop,
    // which must keep the image because the other tracker still plays from it, and the second Stop
    // drops the last reference and frees it.
    EXPECT_EQ(walk->GetRuntimeRefCount(), 2u);
    first->Stop();
    EXPECT_TRUE(file->IsOpen());
    EXPECT_NE(walk->GetGrannyAnimation(), nullptr);
    second->Stop();
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(walk->GetGrannyAnimation(), nullptr);
    // The control is built on the unpacked animation, so it must go when that data is freed.
    EXPECT_FALSE(second->HasControl());
    EXPECT_EQ(GrannyGetKitStats().images, imagesBefore);
    // A new start makes both again.
    second->Start(0.5f);
    EXPECT_TRUE(second->HasControl());
    EXPECT_TRUE(file->IsOpen());
    // The argument of Start is the local clock to begin at. The tracker is still running when the
    // test ends, so its model is destroyed with the animation unpacked.
    EXPECT_FLOAT_EQ(second->GetLocalClock(), 0.5f);
}

TEST_F(GrannySceneTest, UnusualFilesWarnAndLoad)
{
    // The capture has to exist before the loads whose reports it is asked about.
    ScopedReportCapture reports;
    disc.Put("Data/Common/nine.gr2", AnimationFile::WriteSectioned(AnimationFixtures::RigModel(), {9, 0x5A473242u}));
    Content textured = AnimationFixtures::RigModel();
    textured.textureData = {1, 2, 3, 4};
    disc.Put("Data/Common/textured.gr2", textured);
    EXPECT_NE(Level().Load("<CP>/nine.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Granny file '<CP>/nine.gr2' does not have standard sections!"));
    EXPECT_NE(Level().Load("<CP>/textured.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
    // This warning quotes the resolved path, while the one about sections quotes the path as it
    // was asked for.
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "'Data/Common/textured.gr2' contains texture data!\n"));
    // A warning does not keep a file out of the scene: both are counted.
    EXPECT_EQ(Level().GetFileCount(), 2);
}

TEST_F(GrannySceneTest, BadFilesAreRefusedNamingThem)
{
    // Written as a raw .grr image, so changing one byte reaches the loader directly, with no
    // unpacking in between.
    std::vector<uint8_t> outside = AnimationFile::WriteImage(AnimationFixtures::RigModel());
    outside[28] = 0x7F; // the skeleton list points past the image
    disc.Put("Data/Wii/outside.grr", outside);
    Content giant = AnimationFixtures::RigModel();
    // resize keeps the rig's own bones and appends copies of "b" until there are 257.
    giant.skeletons[0].bones.resize(257, AnimationFile::Bone{"b", -1, {}});
    disc.Put("Data/Common/giant.gr2", giant);
    std::vector<uint8_t> cut = AnimationFile::WriteSectioned(AnimationFixtures::RigModel());
    // Only the first third of the image is left, so it starts like a valid file and then ends
    // early.
    cut.resize(cut.size() / 3);
    disc.Put("Data/Common/cut.gr2", cut);
    // The .grz extension selects the packed path, although these 40 equal bytes are no packed
    // image.
    disc.Put("Data/Wii/notpacked.grz", std::vector<uint8_t>(40, 7));
    disc.Put("Data/Wii/raw.grr", AnimationFixtures::RigWalk());
    // A pack header that claims 2.7 GB (found by the fuzz target).
    std::vector<uint8_t> claims = AnimationFile::WritePacked(AnimationFixtures::RigWalk());
    // As the top byte of a 32-bit size, 0xA1 gives 161 * 16777216, about 2.7 billion bytes. The
    // claim must be turned down by the loader with an error.
    claims[8] = 0xA1;
    disc.Put("Data/Wii/claims.grz", claims);

    ScopedReportCapture reports;
    EXPECT_EQ(Level().Load("<CP>/outside.gr2", nullptr, 0), nullptr);
    // The errors name the resolved path, which tells the reader which of the possible images was
    // the bad one.
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Granny file 'Data/Wii/outside.grr' is damaged"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "outside the buffer"));
    EXPECT_EQ(Level().Load("<CP>/cut.gr2", nullptr, 0), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Data/Common/cut.gr2"));
    EXPECT_EQ(Level().Load("<CP>/notpacked.gr2", nullptr, 0), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Data/Wii/notpacked.grz"));
    // For a file that is not on the disc just the null result is checked, not a report.
    EXPECT_EQ(Level().Load("<CP>/missing.gr2", nullptr, 0), nullptr);
    EXPECT_EQ(Level().Load("<CP>/claims.gr2", nullptr, 0), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Granny file 'Data/Wii/claims.grz' claims"));
    // More bones than the skinning buffer holds: the file loads, the model does not.
    GrannyFile* file = Level().Load("<CP>/giant.gr2", nullptr, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ModelTemplateCount(Level(), file), 0);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Granny file 'Data/Common/giant.gr2': model 'Hero' has 257 bones"));
    // The refused files leave no entry behind, so the giant one is the only file counted.
    EXPECT_EQ(Level().GetFileCount(), 1);

    // A file object is made directly to call OpenAndLeaveCompressed without the scene's Load. The
    // path resolves to raw.grr, which has no packed data to keep, so the call must fail.
    GrannyFile raw(&Level());
    EXPECT_FALSE(raw.OpenAndLeaveCompressed("<CP>/raw.gr2"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                 "Can't use OpenAndLeaveCompressed for uncompressed file 'Data/Wii/raw.grr'"));
}

TEST_F(GrannySceneTest, LoadedFilesAreFoundByPathInAnyFormOrByTheirCommonName)
{
    disc.Put("Data/Common/Models/hero.gr2", AnimationFixtures::RigModel());
    GrannyFile* file = Level().Load("<CP>/Models/hero.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT);
    ASSERT_NE(file, nullptr);
    // The file was loaded by its "<CP>" path. The resolved path finds it, and so does the original
    // form with backslashes and other letter case.
    EXPECT_EQ(Level().GetLoadedGrannyFile("Data/Common/Models/hero.gr2", false), file);
    EXPECT_EQ(Level().GetLoadedGrannyFile("<CP>\\Models\\HERO.gr2", false), file);
    EXPECT_EQ(Level().GetLoadedGrannyFile("<CP>/Models/other.gr2", false), nullptr);
    file->SetCommonName("Models/Hero.GR2");
    // With true the lookup goes by the common name, again without regard to case.
    EXPECT_EQ(Level().GetLoadedGrannyFile("models/hero.gr2", true), file);
    // Folders and extension are cut off, and a name that has neither comes back unchanged.
    EXPECT_EQ(GrannyScene::CreateTrackerName("<CP>/Anims/walk01.gr2"), "walk01");
    EXPECT_EQ(GrannyScene::CreateTrackerName("walk01"), "walk01");
}

TEST_F(GrannySceneTest, MaterialsFindTheirTexturesInTheSearchPathInStageOrder)
{
    disc.Put("Data/Common/hero.gr2", AnimationFixtures::RigModel());
    TgaDesc picture;
    picture.width = picture.height = 4;
    // 4 * 4 pixels of 4 bytes each make 64 bytes.
    picture.pixels.assign(4 * 4 * 4, 200);
    const std::vector<uint8_t> tga = BuildTga(picture);
    // skin.tga is in both folders and rock.tga only in B, so one shows which folder wins and the
    // other that the search goes on past the first.
    disc.Put("Data/Common/A/skin.tga", tga);
    disc.Put("Data/Common/B/skin.tga", tga);
    disc.Put("Data/Common/B/rock.tga", tga);
    // The second argument is the texture search path, a list of folders separated by semicolons
    // and tried in order.
    GrannyFile* file = Level().Load("<CP>/hero.gr2", "<CP>/A;<CP>/B", GrannyScene::LOADFLAG_DEFAULT);
    ASSERT_NE(file, nullptr);
    const GrannyMaterialSet* body = Level().GetMeshTemplate("Body", file)->GetDefaultMaterialSet();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->GetMaterialCount(), 2);
    ASSERT_EQ(body->GetMaterial(0)->GetMaterialMapCount(), 1);
    ASSERT_NE(body->GetMaterial(0)->GetMaterialMap(0).texture, nullptr);
    EXPECT_STREQ(body->GetMaterial(0)->GetMaterialMap(0).texture->GetName(), "data/common/a/skin.tga"); // the first folder
    EXPECT_STREQ(body->GetMaterial(1)->GetName(), "Rock_DOUBLE_01");
    // Through "fileTextureName", from the second folder.
    ASSERT_EQ(body->GetMaterial(1)->GetMaterialMapCount(), 1);
    const GrannyMaterial::MaterialMap& rock = body->GetMaterial(1)->GetMaterialMap(0);
    EXPECT_EQ(rock.usage, "texture");
    ASSERT_NE(rock.texture, nullptr);
    EXPECT_STREQ(rock.texture->GetName(), "data/common/b/rock.tga");
    const GrannyMaterialSet* hat = Level().GetMeshTemplate("Hat", file)->GetDefaultMaterialSet();
    const GrannyMaterial* cloth = hat->GetMaterial(0);
    // The maps must come out as bump, diffuse, lightmap, since code that uses them by index relies
    // on this order.
    ASSERT_EQ(cloth->GetMaterialMapCount(), 3);
    EXPECT_EQ(cloth->GetMaterialMap(0).usage, "bump");
    EXPECT_EQ(cloth->GetMaterialMap(1).usage, "diffuse");
    EXPECT_EQ(cloth->GetMaterialMap(2).usage, "lightmap");
    // In neither folder: the placeholder.
    ASSERT_NE(cloth->GetMaterialMap(0).texture, nullptr);
    // The null check before this is needed: if both pointers were null, they would compare equal
    // too.
    EXPECT_EQ(cloth->GetMaterialMap(0).texture, TextureManager::Instance().missingTexture);
}

TEST_F(GrannySceneTest, MaterialMapsStopAtARepeatedUsageAndAtALoop)
{
    Content content = AnimationFixtures::RigModel();
    // Cloth: lightmap, lightmap again, bump; SkinMap's map leads back to Skin.
    content.materials[2].maps = {{"lightmap", 5}, {"lightmap", 6}, {"bump", 7}};
    content.materials[3].maps = {{"diffuse", 0}};
    disc.Put("Data/Common/hero.gr2", content);
    // Textures are ignored because only the number of maps matters, so no search path or image is
    // needed.
    GrannyFile* file = Level().Load("<CP>/hero.gr2", nullptr, GrannyScene::LOADFLAG_IGNORE_TEXTURES);
    ASSERT_NE(file, nullptr);
    // The first lightmap is taken and the second ends the walk, so the bump map after it is never
    // reached. Skipping only the repeat would give 2.
    EXPECT_EQ(Level().GetMeshTemplate("Hat", file)->GetDefaultMaterialSet()->GetMaterial(0)->GetMaterialMapCount(), 1);
    // The walk goes from Skin to SkinMap and would then return to Skin. It has to stop there, with
    // the one map counted once.
    EXPECT_EQ(Level().GetMeshTemplate("Body", file)->GetDefaultMaterialSet()->GetMaterial(0)->GetMaterialMapCount(), 1);
}

TEST_F(GrannySceneTest, VertexLayoutsTranslateBothWays)
{
    // Four members and an end marker. The array carries no length, so readers stop at the marker.
    granny_data_type_definition type[5];
    GrannySetMember(&type[0], GrannyReal32Member, "Position", 3);
    GrannySetMember(&type[1], GrannyInt16Member, "Normal~f8", 3);
    GrannySetMember(&type[2], GrannyUInt8Member, "DiffuseColor0", 4);
    GrannySetMember(&type[3], GrannyInt16Member, "TextureCoordinates0~fx", 2);
    GrannySetMember(&type[4], GrannyEndMember, nullptr, 0);
    ScopedReportCapture reports;
    VertexDescriptor descriptor;
    Granny::GetVertexDescriptor(type, descriptor);
    const std::vector<AttributeDescription>& a = descriptor.GetDescriptions();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].usage, ATTRIBUTEUSAGE_POSITION);
    EXPECT_EQ(a[1].usage, ATTRIBUTEUSAGE_NONE); // "Normal~f8" is not the whole name
    // The "~f8" suffix gives the number of fraction bits. With 8 bits a stored 256 stands for 1.0.
    EXPECT_EQ(a[1].frac, 8);
    EXPECT_EQ(GrannyGetMemberExtra(&type[1], 0), 8);
    EXPECT_EQ(a[2].usage, ATTRIBUTEUSAGE_COLOR);
    EXPECT_EQ(a[3].usage, ATTRIBUTEUSAGE_TEXTURE);
    // "~fx" has no number after the f, so the fraction falls back to 0 with a warning, while the
    // usage is still recognised.
    EXPECT_EQ(a[3].frac, 0);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Error parsing fraction info from 'TextureCoordinates0~fx'!\n"));

    VertexDescriptor stripped;
    GrannyMeshTemplate::StripVertexDescriptor(descriptor, stripped, false);
    // The member without a usage, the normal, is dropped, which leaves position, colour and
    // texture coordinates.
    ASSERT_EQ(stripped.GetDescriptions().size(), 3u);
    // The four 8-bit colour components have become one 32-bit value of the same 4 bytes.
    EXPECT_EQ(stripped.GetDescriptions()[1].type, ATTRIBUTETYPE_U32);
    EXPECT_EQ(stripped.GetDescriptions()[1].components, 1);
    // The returned array belongs to the caller and is released with delete[], hence the array form
    // of unique_ptr.
    std::unique_ptr<granny_data_type_definition[]> back(Granny::CreateGrannyDataTypeDefinition(stripped));
    EXPECT_STREQ(GrannyGetMemberName(&back[0]), "Position");
    EXPECT_STREQ(GrannyGetMemberName(&back[1]), "DiffuseColor0");
    EXPECT_EQ(GrannyGetMemberType(&back[1]), GrannyUInt32Member);
    // The name comes back without its "~fx" suffix.
    EXPECT_STREQ(GrannyGetMemberName(&back[2]), "TextureCoordinates0");
    EXPECT_EQ(GrannyGetMemberType(&back[3]), GrannyEndMember);
}

TEST_F(GrannySceneTest, TheKitAllocatorKeepsTheDistanceBackToTheBlock)
{
    granny_allocate_callback* allocate = nullptr;
    granny_deallocate_callback* deallocate = nullptr;
    GrannyGetAllocator(&allocate, &deallocate);
    // The start of an allocation need not have the alignment asked for, so the block handed out
    // may lie some way into it.
    for (intptr_t alignment : {4, 16, 32, 64})
    {
        void* block = allocate(__FILE__, __LINE__, alignment, 100);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % static_cast<uintptr_t>(alignment), 0u);
        uint32_t back = 0;
        std::memcpy(&back, static_cast<unsigned char*>(block) - 4, 4);
        // The 4 bytes just before the block hold its distance from the start of the allocation. It
        // is at least 4, to make room for the field itself, and less than alignment + 4. For
        // alignment 16 and a start at 0x1008, the field could end at 0x100C, the next aligned
        // address is 0x1010, and the distance is 8.
        EXPECT_GE(back, 4u);
        EXPECT_LT(back, static_cast<uint32_t>(alignment) + 4);
        // Only the aligned address is passed back, so the stored distance is what leads to the
        // real start.
        deallocate(__FILE__, __LINE__, block);
    }
    // Deallocating null must be accepted, and there are no bytes before it to read a distance
    // from.
    deallocate(__FILE__, __LINE__, nullptr);
}

} // namespace
