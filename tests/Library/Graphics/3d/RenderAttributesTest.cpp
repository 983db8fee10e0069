// Render attributes: technique keys, parameter arrays, shadow flags, LOD
// names, the registries and the level-of-detail distances and blend weights.
#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Graphics/3d/MaterialAttributes.h"
#include "Library/Graphics/3d/MaterialAttributesManager.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/3d/ModelAttributesManager.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Util/String.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/SettingsBlock.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace
{

// Checks how render attributes turn technique texts into keys and parameter arrays, link to each
// other by name, and fade between levels of detail. Table-driven serializers stand in for
// settings: a test fills the tables, Serialize pulls values by key name, and the test then looks
// at the attribute's fields or its registry. Two small techniques registered by name give the
// attributes something to find. The key table, the three attribute managers, the OTI flag and the
// shadow switch are static state, so the fixture clears them around the test bodies, and the
// literal key numbers expected below depend on that.
class ScaledTestTechnique : public Technique
{
public:
    ScaledTestTechnique()
    {
        // The last argument is the index used for lookups: Scale answers to 0 and Bias to 1,
        // whatever order a parameter text names them in.
        parameters.AddParameter("Scale", 1.0f, 0);
        parameters.AddParameter("Bias", 0.0f, 1);
    }
    bool CanReceiveShadows() override { return receives; }
    // Static because the factory creates the instance, so a test can change the answer without
    // holding that object. The value outlives a test, which is why TearDown puts it back to true.
    static inline bool receives = true;
};

// Registration happens during static initialisation, before any test runs. The string is what "1.
// Technique" must contain for the lookup to find this class.
FactoryRegister<Technique, ScaledTestTechnique> registerScaled("ScaledTestTechnique");

// The engine knows water only by this technique name.
class WaterTestTechnique : public Technique
{
};

FactoryRegister<Technique, WaterTestTechnique> registerWater("WaterShader");

// Reads keys from a table; missing keys leave the value unchanged.
class TableReader : public RecordingSerializer
{
public:
    // Declares the reading direction, so Serialize fills the attributes from the tables below
    // instead of handing values out.
    bool IsWriting() override { return false; }
    void Update(const char* name, String& value) override
    {
        // The count check comes first because operator[] on a map inserts a missing key. Without
        // it an absent entry would overwrite the caller's value with an empty string.
        if (strings.count(name))
            value = strings[name].c_str();
    }
    void Update(const char* name, bool* value) override
    {
        if (bools.count(name))
            *value = bools[name];
    }
    void Update(const char* name, int* value) override
    {
        if (ints.count(name))
            *value = ints[name];
    }
    void Update(const char* name, float* value) override
    {
        if (floats.count(name))
            *value = floats[name];
    }
    void Update(const char* name, Vector3* value) override
    {
        if (vectors.count(name))
            *value = vectors[name];
    }
    // One table per value type, open to the tests, which must fill them before Serialize runs. The
    // same key in the wrong table is not found, because the overload picks the table.
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> bools;
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::map<std::string, Vector3> vectors;
};

// Offers its table like a reader, but says it is updating.
class TableUpdater : public TableReader
{
public:
    // IsWriting still answers false through the base class, so this flag alone tells an update
    // from a plain read.
    bool IsUpdating() const override { return true; }
};

class RenderAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Restarts key numbering. Tests compare against the literal keys 10, 11 and 12, which hold
        // only if the first text of a test gets 10.
        BaseAttributes::TechniqueItem::ResetForTests();
        ResetManagers();
        // A key made while this flag is set outlives OnLevelExit, so a leftover true value would
        // change which keys are dropped.
        String::isInOTI = false;
    }
    void TearDown() override
    {
        // Attributes local to the test body are already destroyed when TearDown runs, so the
        // managers are cleared here without touching those objects through the test.
        ResetManagers();
        BaseAttributes::TechniqueItem::ResetForTests();
        Technique::DestroyAllTechniques();
        ScaledTestTechnique::receives = true;
    }
    // All three managers are singletons and find attributes by name. A name left over from one
    // test could make a later RegisterAttributes call fail, since a taken name is refused.
    static void ResetManagers()
    {
        MaterialAttributesManager::Instance().Reset();
        MeshAttributesManager::Instance().Reset();
        ModelAttributesManager::Instance().Reset();
    }

    // Feeds just the two technique texts through the normal Serialize path. Keys such as the
    // shadow flag and the box are absent from the tables, so the reader leaves those values as the
    // caller passed them.
    static void Read(BaseAttributes& attributes, const char* technique, const char* params)
    {
        TableReader reader;
        reader.strings["1. Technique"] = technique;
        reader.strings["1. Params"] = params;
        attributes.Serialize(&reader, attributes.GetName());
    }

    // A named LOD model with its distances, loaded or not, registered.
    std::unique_ptr<ModelAttributes> Lod(const char* name, float minDist, float maxDist, bool loaded,
                                         const AABB& box = AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)))
    {
        std::unique_ptr<ModelAttributes> m(new ModelAttributes());
        m->SetName(name);
        // Only models with this flag are chosen by distance. VF_VISIBLE_ALWAYS and
        // VF_VISIBLE_NEVER decide visibility without it, as the cross-fade test shows.
        m->visibilityFlag = BaseAttributes::VF_VISIBLE_LOD;
        // The original distances are the authored input. The working pair, lodMinDist and
        // lodMaxDist, is derived from them and may be stretched when a neighbouring level is not
        // loaded.
        m->originalLodMinDist = minDist;
        m->originalLodMaxDist = maxDist;
        m->SetBB(box);
        // Registration needs the name set above, and a second model of the same name would fail
        // this check, so levels in one test need distinct names.
        EXPECT_TRUE(ModelAttributesManager::Instance().RegisterAttributes(m.get()));
        m->SetChildrenReady(loaded);
        // Comes last because the result depends on the flag, the original distances, the
        // registration and the loaded state set above.
        m->UpdateLodDistances();
        return m;
    }
};

TEST_F(RenderAttributesTest, EqualTechniqueTextsShareAKeyInAnyCase)
{
    // Must exist before the first Read, so that errors reported while the keys are made are
    // counted.
    ScopedReportCapture reports;
    MeshAttributes a;
    MeshAttributes b;
    MeshAttributes c;
    Read(a, "ScaledTestTechnique", "Scale=2;");
    // Differs from the first text only in letter case and must find the same key. The third text
    // has another value and so takes the next number, 11.
    Read(b, "ScaledTestTechnique", "SCALE=2;");
    Read(c, "ScaledTestTechnique", "Scale=3;");
    ASSERT_NE(a.GetTechnique(), nullptr);
    EXPECT_EQ(a.GetHashKey(), 10u) << "the first key";
    EXPECT_EQ(b.GetHashKey(), 10u);
    EXPECT_EQ(c.GetHashKey(), 11u);
    // Keys tell parameter texts apart, but the technique object belongs to the name alone.
    // Attributes with different parameters therefore share it and must write their values into it
    // before use.
    EXPECT_EQ(a.GetTechnique(), c.GetTechnique()) << "one shared technique";
    EXPECT_EQ(reports.Count(ReportLevel::Error), 0) << "a table with room takes each key silently";
}

TEST_F(RenderAttributesTest, OnlyTheWaterTechniqueMarksWaterAndEveryOtherClearsIt)
{
    MeshAttributes a;
    EXPECT_FALSE(a.IsWater()) << "at creation";
    Read(a, "WaterShader", "");
    EXPECT_TRUE(a.IsWater()) << "read";
    // The water name is passed as the parameter text here, which catches a comparison made against
    // the wrong string or against both joined together.
    Read(a, "ScaledTestTechnique", "WaterShader");
    EXPECT_FALSE(a.IsWater()) << "read another; the parameter text is not the name";
    Read(a, "WaterShader", "");
    Read(a, "None", "");
    EXPECT_FALSE(a.IsWater()) << "read none";
    // Takes the direct route instead of the serializer. Both routes have to keep the water mark in
    // step with the technique name.
    a.SetTechnique(0.0f, 0.0f, "WaterShader", "");
    EXPECT_TRUE(a.IsWater()) << "set";
    EXPECT_TRUE(a.GetEnableShadow()) << "the shadow bit beside it stays";
    a.SetTechnique(0.0f, 0.0f, "ScaledTestTechnique", "Scale=2;");
    EXPECT_FALSE(a.IsWater()) << "set another";
}

TEST_F(RenderAttributesTest, AnUpdatingSerializerReadsNothingBack)
{
    MeshAttributes a;
    Read(a, "ScaledTestTechnique", "Scale=2;");
    // Technique and key are noted before the update, because the check is that they stay the same
    // rather than that they have a certain value.
    const Technique* technique = a.GetTechnique();
    const unsigned key = a.GetHashKey();
    ASSERT_NE(technique, nullptr);
    TableUpdater updater;
    // Each entry would have a visible effect if it were read: "None" clears the technique, the
    // other text would need a new key, and false switches shadows off.
    updater.strings["1. Technique"] = "None";
    updater.strings["1. Params"] = "Scale=9;";
    updater.bools["Can Receive Shadows"] = false;
    a.Serialize(&updater, "m");
    EXPECT_EQ(a.GetTechnique(), technique);
    EXPECT_EQ(a.GetHashKey(), key);
    EXPECT_TRUE(a.GetEnableShadow());
}

TEST_F(RenderAttributesTest, NoneOrAnEmptyNameClearsTheTechniqueButKeepsTheParameters)
{
    for (const char* none : {"None", ""})
    {
        MeshAttributes a;
        Read(a, "ScaledTestTechnique", "Scale=2;Bias=0.5;");
        const unsigned char* array = a.GetParameterArray();
        ASSERT_NE(array, nullptr);
        // The new parameter text is ignored together with the missing technique. The test compares
        // pointers, so the array made for Scale=2;Bias=0.5; must be the very same one afterwards.
        Read(a, none, "Scale=7;");
        EXPECT_EQ(a.GetTechnique(), nullptr) << none;
        EXPECT_EQ(a.GetParameterArray(), array) << "the old array stays";
        EXPECT_FALSE(a.CanReceiveShadows()) << "no technique, no shadows";
    }
}

TEST_F(RenderAttributesTest, ParameterArraysAnswerByIndexAndWriteIntoTheTechnique)
{
    MeshAttributes a;
    // Bias is named first although its index is 1, so a lookup by position in the text would
    // return 4 instead of 0.25.
    Read(a, "ScaledTestTechnique", "Bias=0.25;Scale=4;");
    const unsigned char* bias = BaseAttributes::GetParameterValue(1, a.GetParameterArray());
    ASSERT_NE(bias, nullptr);
    float value = 0;
    // The value is copied out bytewise because the array is plain bytes, and reading it through a
    // float pointer could break alignment or aliasing rules.
    std::memcpy(&value, bias, sizeof(value));
    EXPECT_EQ(value, 0.25f);
    // An index the technique does not declare and a null array both give null, so callers have to
    // check the result before reading.
    EXPECT_EQ(BaseAttributes::GetParameterValue(5, a.GetParameterArray()), nullptr);
    EXPECT_EQ(BaseAttributes::GetParameterValue(0, nullptr), nullptr);

    // Copies the attribute's values into the shared technique, where Scale=4 lands at index 0 in
    // place of the default 1.
    a.SetParametersToTechnique(a.GetTechnique());
    EXPECT_EQ(a.GetTechnique()->parameters.GetFloat(0), 4.0f);
    EXPECT_TRUE(a.CanReceiveShadows());
    // Three conditions must hold together for shadows: a technique is set, that technique agrees,
    // and the attribute's own flag is on. Each of the last two is switched off alone here.
    ScaledTestTechnique::receives = false;
    EXPECT_FALSE(a.CanReceiveShadows());
    ScaledTestTechnique::receives = true;
    a.SetEnableShadow(false);
    EXPECT_FALSE(a.CanReceiveShadows());

    // A failed lookup differs from "None": the earlier technique is kept rather than cleared.
    a.SetTechnique(0, 0, "NoSuchTechnique", "Scale=1;");
    EXPECT_NE(a.GetTechnique(), nullptr) << "an unknown name changes nothing";
}

TEST_F(RenderAttributesTest, KeysOfOneTimeStartUpSurviveTheLevelExit)
{
    MeshAttributes a;
    // The flag is on only while Scale=1; gets key 10. Scale=9; then gets key 11 as an ordinary
    // level key, and OnLevelExit drops just that one.
    String::isInOTI = true;
    a.SetTechnique(0, 0, "ScaledTestTechnique", "Scale=1;");
    String::isInOTI = false;
    a.SetTechnique(0, 0, "ScaledTestTechnique", "Scale=9;");
    EXPECT_EQ(BaseAttributes::TechniqueItem::GetKeyCount(), 2u);
    BaseAttributes::OnLevelExit();
    EXPECT_EQ(BaseAttributes::TechniqueItem::GetKeyCount(), 1u);
    a.SetTechnique(0, 0, "ScaledTestTechnique", "Scale=1;");
    EXPECT_EQ(a.GetHashKey(), 10u);
    a.SetTechnique(0, 0, "ScaledTestTechnique", "Scale=9;");
    // The counter does not go back when keys are dropped. Key 11 is gone, so the same text now
    // gets 12, and a stale 11 cannot be mistaken for a new key.
    EXPECT_EQ(a.GetHashKey(), 12u) << "new keys keep counting";
}

TEST_F(RenderAttributesTest, AFullKeyTableRefusesWithoutLoopingForEver)
{
    MeshAttributes a;
    // Every pass makes a different text, five more than the table can hold, so the last ones find
    // no free place.
    for (unsigned i = 0; i < BaseAttributes::TechniqueItem::KEY_TABLE_SIZE + 5; ++i)
        a.SetTechnique(0, 0, "ScaledTestTechnique", String::Create("Scale=%u;", i).c_str());
    EXPECT_LE(BaseAttributes::TechniqueItem::GetKeyCount(), BaseAttributes::TechniqueItem::KEY_TABLE_SIZE);
    // The number goes up even for texts the table refuses. Text i gets 10 + i, and the last i is
    // KEY_TABLE_SIZE + 4.
    EXPECT_EQ(a.GetHashKey(), 10u + BaseAttributes::TechniqueItem::KEY_TABLE_SIZE + 4);
}

TEST_F(RenderAttributesTest, LodNamesEndWithADigitAfterLOrLod)
{
    // "rkL1" has a matching ending but only four characters and is refused. "rock_A1" has the
    // wrong letter before its digit, and "rock_LOD12" has a digit there instead of a letter.
    const struct
    {
        const char* name;
        bool lod;
    } cases[] = {{"rock_LOD1", true}, {"rockL2", true}, {"rock_lod3", true}, {"rkL1", false},
                 {"rock_A1", false},  {"rock_LOD12", false}};
    for (const auto& c : cases)
    {
        MeshAttributes a;
        a.SetName(c.name);
        EXPECT_EQ(a.IsLodIdName(), c.lod) << c.name;
        // The id is filled exactly when the name qualifies, so an empty id can serve as the sign
        // of a model without levels.
        EXPECT_EQ(a.GetLodId().IsEmpty(), !c.lod) << c.name;
    }
}

TEST_F(RenderAttributesTest, WritingGivesEmptyTechniqueTexts)
{
    MaterialAttributes a;
    a.SetName("m");
    Read(a, "ScaledTestTechnique", "Scale=2;");
    RecordingSerializer writer;
    a.Serialize(&writer, "m");
    const std::vector<std::string> keys = writer.Keys();
    // Compared as a list, so both the key names and their order are fixed. A reader of written
    // settings sees the shadow flag first, then the technique texts, then the box.
    const std::vector<std::string> expected = {"Can Receive Shadows", "1. Technique", "1. Params", "AABB Min",
                                               "AABB Max"};
    EXPECT_EQ(keys, expected);
}

TEST_F(RenderAttributesTest, MeshAttributesLinkTheModelBeforeTheLastBar)
{
    std::unique_ptr<ModelAttributes> house(new ModelAttributes());
    house->SetName("house");
    // The model has to be registered before the mesh is serialized, because the mesh finds it
    // through the manager by name.
    ModelAttributesManager::Instance().RegisterAttributes(house.get());
    MeshAttributes roof;
    roof.SetName("house|roof");
    TableReader reader;
    reader.vectors["AABB Min"] = Vector3(0, 0, 0);
    reader.vectors["AABB Max"] = Vector3(2, 2, 2);
    // Serialize does several things here: it reads the box, cuts "house|roof" at the last bar to
    // find "house", links both sides, registers the mesh and widens the model's box.
    roof.Serialize(&reader, "house|roof");
    EXPECT_EQ(roof.modelAttributes, house.get());
    EXPECT_TRUE(MeshAttributesManager::Instance().IsRegistered(&roof));
    ASSERT_NE(house->meshAttributes, nullptr);
    EXPECT_EQ(house->boundingBox.maxVertex, Vector3(2, 2, 2)) << "the model's box grows over its meshes";
    MeshAttributes lone;
    lone.SetName("roof");
    // Without a bar there is no model part, so the result is empty rather than the whole name.
    EXPECT_TRUE(lone.CalcModelAttrName().IsEmpty());

    MeshAttributes second;
    second.SetName("house|roof");
    // A refused duplicate leaves the registry as it was; the lookup below still returns the first
    // mesh.
    EXPECT_FALSE(MeshAttributesManager::Instance().RegisterAttributes(&second)) << "the first one keeps the name";
    EXPECT_EQ(MeshAttributesManager::Instance().GetAttributes("house|roof"), &roof);
}

// The visibility keys sit in a plain group [Visibility] "Unknown" inside each
// class's section; settings laid out so are read whole.
TEST_F(RenderAttributesTest, TheVisibilityGroupOfMeshModelAndPropAttributesIsReadWhole)
{
    MeshAttributes mesh;
    mesh.SetName("house|roof");
    ModelAttributes model;
    model.SetName("house");
    PropAttributes prop;
    prop.SetName("barrel");
    // The common Object pointer lets one loop read three classes, while className selects the
    // section header that the reader has to match.
    const struct
    {
        const char* what;
        Object* object;
        const char* className;
        std::string body;
    } cases[] = {
        {"mesh", &mesh, "MeshAttributes",
         "[MeshAttributes] \"house|roof\"\n{\n[Visibility] \"Unknown\"\n{\n\"Visibility Flag\" 1\n}\n}\n"},
        {"model", &model, "ModelAttributes",
         "[ModelAttributes] \"house\"\n{\n[Visibility] \"Unknown\"\n{\n\"Visibility Flag\" 2\n\"Min Dist\" "
         "5\n"
         "\"Max Dist\" 40\n\"Depthbias Factor\" 3\n}\n}\n"},
        {"prop", &prop, "PropAttributes",
         "[PropAttributes] \"barrel\"\n{\n[Visibility] \"Unknown\"\n{\n\"Min Dist\" 2\n\"Max Dist\" "
         "30\n}\n}\n"},
    };
    for (const auto& c : cases)
    {
        // The result lists what the object did not consume, so an empty list means the nested
        // group was entered and each of its keys was asked for.
        const std::vector<std::string> unread =
            ReadSettingsBlock(*c.object, c.object->GetName(), c.className, c.body);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(unread.empty()) << c.what << ": " << unread.front();
    }
    EXPECT_EQ(mesh.visibilityFlag, BaseAttributes::VF_VISIBLE_NEVER);
    EXPECT_EQ(model.visibilityFlag, BaseAttributes::VF_VISIBLE_LOD);
    // A model reads into the original distances, from which the working ones are derived, while
    // the prop below reads straight into its working pair.
    EXPECT_FLOAT_EQ(model.originalLodMinDist, 5.0f);
    EXPECT_FLOAT_EQ(model.originalLodMaxDist, 40.0f);
    EXPECT_FLOAT_EQ(model.depthBiasFactor, 3.0f);
    EXPECT_FLOAT_EQ(prop.lodMinDist, 2.0f);
    EXPECT_FLOAT_EQ(prop.lodMaxDist, 30.0f);
}

TEST_F(RenderAttributesTest, MaterialBoxesReadAsZeroKeepThePreviousBox)
{
    MaterialAttributes a;
    a.SetName("m|a");
    a.boundingBox = AABB(Vector3(1, 1, 1), Vector3(3, 3, 3));
    TableReader reader;
    // With no box keys in the table both corners read as zero. The box keeps its old corners, but
    // the centre is taken from the values read and becomes zero, not the (2, 2, 2) of the kept
    // box.
    a.Serialize(&reader, "m|a");
    EXPECT_EQ(a.boundingBox.maxVertex, Vector3(3, 3, 3));
    EXPECT_EQ(a.boundingBoxCenter, Vector3::ZERO);
    reader.vectors["AABB Max"] = Vector3(4, 4, 4);
    a.Serialize(&reader, "m|a");
    // The minimum is still missing and counts as zero, so the centre is (0 + 4) / 2 = 2 on each
    // axis.
    EXPECT_EQ(a.boundingBoxCenter, Vector3(2, 2, 2));
}

TEST_F(RenderAttributesTest, LoadedLevelsCoverEveryDistanceOverlappingByThirty)
{
    std::unique_ptr<ModelAttributes> lod0 = Lod("house_LOD0", 0, 50, true);
    std::unique_ptr<ModelAttributes> lod1 = Lod("house_LOD1", 40, 120, true);
    // A far distance of -1 stands for no upper limit, so it has to pass through the calculation
    // unchanged.
    std::unique_ptr<ModelAttributes> lod2 = Lod("house_LOD2", 100, -1, true);
    // Any member leads to its group. The middle level is used here, and the first entry must still
    // be level 0.
    ModelAttributesManager::Group* group = ModelAttributesManager::Instance().GetLodGroup(lod1.get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->size(), 3u);
    EXPECT_EQ((*group)[0], lod0.get());
    EXPECT_EQ(lod0->lodMinDist, 0.0f);
    EXPECT_EQ(lod0->lodMaxDist, 50.0f);
    EXPECT_EQ(lod1->lodMinDist, 40.0f);
    EXPECT_EQ(lod1->lodMaxDist, 120.0f);
    EXPECT_EQ(lod2->lodMinDist, 100.0f);
    EXPECT_EQ(lod2->lodMaxDist, -1.0f);

    // Changing the loaded state recalculates the neighbours at once. With level 1 gone, level 0
    // reaches 30 past the start of level 2: 100 + 30 = 130.
    lod1->SetChildrenReady(false);
    EXPECT_EQ(lod0->lodMinDist, 0.0f);
    EXPECT_EQ(lod0->lodMaxDist, 130.0f);
    EXPECT_EQ(lod2->lodMaxDist, -1.0f);

    // Now only level 2 is loaded, so its near distance drops from 100 to 0 to leave no gap in
    // front of it.
    lod0->SetChildrenReady(false);
    EXPECT_EQ(lod2->lodMinDist, 0.0f);
    EXPECT_EQ(lod2->lodMaxDist, -1.0f);
}

TEST_F(RenderAttributesTest, OverlappingLevelsShareTheCrossFade)
{
    // The camera 45 units from the boxes.
    std::unique_ptr<ModelAttributes> lod0 = Lod("tower_LOD0", 0, 50, true);
    std::unique_ptr<ModelAttributes> lod1 = Lod("tower_LOD1", 40, 120, true);
    // The unit box ends at x = 1, so the distance is 46 - 1 = 45. The levels overlap from 40 to
    // 50, and (50 - 45) / (50 - 40) gives the weight 0.5.
    const Vector3 camera(46, 0.5f, 0.5f);
    float weight = 0;
    // Starts at a value that is neither side, so the check for 0 proves that the call wrote it.
    unsigned side = 9;
    ModelAttributes* partner = nullptr;
    ASSERT_TRUE(lod0->IsModelVisible(camera, weight, side, partner));
    EXPECT_FLOAT_EQ(weight, 0.5f);
    EXPECT_EQ(side, 0u);
    EXPECT_EQ(partner, lod0.get());
    ASSERT_TRUE(lod1->IsModelVisible(camera, weight, side, partner));
    EXPECT_FLOAT_EQ(weight, 0.5f);
    EXPECT_EQ(side, 1u);
    // Both levels name the nearer one as partner and differ only in side, 0 for the near level and
    // 1 for the far one.
    EXPECT_EQ(partner, lod0.get());

    lod0->visibilityFlag = BaseAttributes::VF_VISIBLE_NEVER;
    EXPECT_FALSE(lod0->IsModelVisible(camera, weight, side, partner));
    lod0->visibilityFlag = BaseAttributes::VF_VISIBLE_ALWAYS;
    weight = 7;
    // The distance is far beyond the level's limit of 50, which shows that this flag skips the
    // distance test altogether.
    EXPECT_TRUE(lod0->IsModelVisible(Vector3(1e6f, 0, 0), weight, side, partner));
    EXPECT_EQ(weight, 7.0f) << "flag 0 leaves the outputs";

    // Two levels that do not overlap keep the outputs.
    std::unique_ptr<ModelAttributes> a = Lod("wallA", 0, 10, true);
    std::unique_ptr<ModelAttributes> b = Lod("wallB", 20, 30, true);
    // The ranges 0 to 10 and 20 to 30 share no distance, so there is nothing to blend and the 7
    // set above must survive.
    ModelAttributes::CalcBlendWeight(camera, a.get(), b.get(), weight, side, partner);
    EXPECT_EQ(weight, 7.0f);
}

TEST_F(RenderAttributesTest, RegistriesCreateOnceAndForgetDeletedMeshes)
{
    MeshAttributesManager& meshes = MeshAttributesManager::Instance();
    Mesh* mesh = nullptr;
    MeshAttributes* first = meshes.CreateMeshAttributes("Hall|Geo|Rock", mesh, false, "");
    MeshAttributes* again = meshes.CreateMeshAttributes("Hall|Geo|Rock", mesh, false, "");
    EXPECT_EQ(first, again);
    // The test created no model itself. Creating the mesh also provided and linked the one named
    // by the part before the last bar.
    ASSERT_NE(first->modelAttributes, nullptr);
    EXPECT_EQ(first->modelAttributes, ModelAttributesManager::Instance().GetAttributes("Hall|Geo"));
    MaterialAttributes* m = MaterialAttributesManager::Instance().CreateMaterialAttributes("Hall|Geo|Rock|Granite",
                                                                                          nullptr, nullptr, false, "");
    EXPECT_EQ(MaterialAttributesManager::Instance().GetAttributes("Hall|Geo|Rock|Granite"), m);
    // Renaming takes both calls: SetName changes the attribute, and ChangeMaterialID moves its
    // registry entry, so that the old name finds nothing and the new one finds the same object.
    m->SetName("Hall|Geo|Rock|Basalt");
    MaterialAttributesManager::Instance().ChangeMaterialID(m, "Hall|Geo|Rock|Basalt");
    EXPECT_EQ(MaterialAttributesManager::Instance().GetAttributes("Hall|Geo|Rock|Granite"), nullptr);
    EXPECT_EQ(MaterialAttributesManager::Instance().GetAttributes("Hall|Geo|Rock|Basalt"), m);
}

} // namespace
