// The shadow manager: registration, the settings casters blend from the
// level's boxes, pooled maps from frame to frame, who casts and receives,
// and the level shadow file.
#include "Library/Graphics/Lighting/ShadowManager.h"

#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Lighting/ProjectiveShadow.h"
#include "Library/Graphics/Lighting/ShadowBox.h"
#include "Library/Math/Plane.h"
#include "Library/Util/Fader.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/ShadowWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// An element that records what the shadow manager asks of it.
class ShadowElement : public GameElement
{
public:
    explicit ShadowElement(const Vector3& position = Vector3::ZERO) { SetPosition(position); }
    const char* GetClassName() const override { return "ShadowElement"; }
    void Render() override
    {
        ++renders;
        // Once false this stays false, so one check after many frames covers each render. Both the
        // current and the start status must carry the bit while the element draws.
        renderedWithShadowBit = renderedWithShadowBit && HasStatus(STATUS_RENDERING_SHADOW) &&
                                HasStartStatus(STATUS_RENDERING_SHADOW);
    }
    void Update(float) override {}
    Fader* GetFader() override { return fader; }
    void GetShadowTriangles(const Box&, const Vector3&, bool useClipPlane, Plane*) override
    {
        // Nothing is drawn; the count tells how many shadows were projected onto this element.
        ++triangleRequests;
        lastUseClipPlane = useClipPlane;
    }
    void OverrideShadowColor(Color& color) const override
    {
        // An alpha of 0 makes the shadow clear; otherwise the blended colour stays as it is.
        if (overrideAlphaToZero)
            color.alpha = 0.0f;
    }
    void SetInterval(int interval)
    {
        // The data is made on first use, so an element that never calls this adds none of its own.
        if (shadowData == nullptr)
            shadowData = new ShadowData();
        shadowData->shadowUpdateRate = interval;
    }

    int renders = 0;
    bool renderedWithShadowBit = true;
    int triangleRequests = 0;
    bool lastUseClipPlane = false;
    bool overrideAlphaToZero = false;
    Fader* fader = nullptr;
};

// The manager is a singleton that outlives each test, so its state is put back both before and
// after every one.
class ShadowManagerTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        Reset();
    }
    void TearDown() override
    {
        // The pooled maps are given up while the graphics are still running, hence before the base
        // class shuts down.
        Reset();
        GraphicsFixture::TearDown();
    }
    void Reset()
    {
        // Drops casters, receivers, boxes and maps. The defaults, the counter and the enemy hook
        // are assigned one by one below, so that no test depends on values left by the one before.
        manager.OnLevelExit();
        manager.defaultLightDirection = Vector3(0.0f, -1.0f, 0.0f);
        manager.defaultShadowColor = Color::BLACK;
        manager.defaultFilterSamples = 3;
        manager.defaultBlurFactor = 1.0f;
        manager.internalCounter = 0;
        ShadowManager::isEnemy = nullptr;
    }
    // One frame in the order the manager needs: casters are first drawn into their maps, then
    // those maps are projected onto the receivers.
    void Frame()
    {
        manager.UpdateShadowMaps();
        manager.RenderShadow();
    }
    // Boxes as a level file would give them.
    void LoadBoxes(const ShadowWriter& writer)
    {
        // The buffer lives only until this function returns, and the tests read the boxes after
        // that, so no box may point into it.
        std::vector<uint8_t> bytes = writer.Build();
        manager.OnDataLoaded(bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    // The element must be registered, because the result of the search is used without a check.
    ProjectiveShadow* MapOf(const GameElement* element) { return manager.FindCaster(element)->shadow; }

    ShadowManager& manager = ShadowManager::Instance();
};

// Resolutions are held between 8 and 256: 4 becomes 8 and 1000 becomes 256.
TEST_F(ShadowManagerTest, ResolutionsAreClampedAndTheFirstRegistrationHolds)
{
    ShadowElement small;
    ShadowElement large;
    manager.AddCaster(&small, 4);
    manager.AddCaster(&large, 1000);
    EXPECT_EQ(manager.GetShadowResolution(&small), 8u);
    EXPECT_EQ(manager.GetShadowResolution(&large), 256u);
    // Adding a known caster again changes neither its resolution nor the number of casters; only
    // ChangeShadowResolution does the former, within the same limits.
    manager.AddCaster(&small, 64);
    EXPECT_EQ(manager.GetShadowResolution(&small), 8u);
    EXPECT_EQ(manager.GetCasters().size(), 2u);
    manager.ChangeShadowResolution(&small, 2000);
    EXPECT_EQ(manager.GetShadowResolution(&small), 256u);
    ShadowElement stranger;
    // Changing an unknown element does not register it. Its resolution reads as 0, which no
    // registered caster can have.
    manager.ChangeShadowResolution(&stranger, 64);
    EXPECT_EQ(manager.GetShadowResolution(&stranger), 0u);
}

// The box's inner half is 2 and its border reaches 3, so x = 2.5 gives a fade of (3 - 2.5) / 1 =
// 0.5. The defaults fill the other half.
TEST_F(ShadowManagerTest, ACasterHalfWayThroughABorderGetsHalfTheBoxAndHalfTheDefaults)
{
    ShadowWriter writer;
    ShadowWriter::Box& box = writer.Add("Hall");
    box.scale = {2.0f, 2.0f, 2.0f};
    box.border = 0.5f; // border zone of 1 unit
    box.samples = 5.0f;
    box.blurFactor = 3.0f;
    box.color = {1.0f, 0.0f, 0.0f, 1.0f};
    box.direction = {1.0f, 0.0f, 0.0f};
    LoadBoxes(writer);
    manager.defaultLightDirection = Vector3(0.0f, -1.0f, 0.0f);
    manager.defaultFilterSamples = 3;
    ShadowElement element(Vector3(2.5f, 0.0f, 0.0f));
    manager.AddCaster(&element, 64);
    // The blended settings are ready after this step alone; no map has to be drawn for them.
    manager.UpdateCasterData();
    const ShadowCasterItem& caster = *manager.FindCaster(&element);
    // s = 0.5 x 5 + 0.5 x 3 = 4: 2 x trunc(1.5) + 1.
    EXPECT_EQ(caster.samples, 3u);
    // 0.5 x 3 from the box and 0.5 x 1 from the default make 2.
    EXPECT_FLOAT_EQ(caster.blurFactor, 2.0f);
    // Red is 0.5 x 1 + 0.5 x 0. Both alphas are 1, so their mix stays 1.
    EXPECT_FLOAT_EQ(caster.shadowColor.red, 0.5f);
    EXPECT_FLOAT_EQ(caster.shadowColor.alpha, 1.0f);
    // The blend (0.5, -0.5, 0) has length sqrt(0.5), and dividing 0.5 by that gives sqrt(0.5)
    // again.
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(caster.lightDirection.x, half, 1e-5f);
    EXPECT_NEAR(caster.lightDirection.y, -half, 1e-5f);
}

// Weights are not shared out between boxes: each box adds its values times its own fade, so two
// full fades give twice the amount. Only the direction is brought back to length 1.
TEST_F(ShadowManagerTest, OverlappingBoxesAddUpAndTheDirectionIsNormalised)
{
    ShadowWriter writer;
    writer.Add("A").direction = {0.0f, -1.0f, 0.0f};
    writer.Add("B").direction = {0.0f, 0.0f, 1.0f};
    writer.Boxes();
    LoadBoxes(writer);
    ASSERT_EQ(manager.GetShadowBoxes().size(), 2u);
    EXPECT_STREQ(manager.GetShadowBoxes()[0]->name.c_str(), "A");
    ShadowElement element;
    manager.AddCaster(&element, 64);
    manager.UpdateCasterData();
    const ShadowCasterItem& caster = *manager.FindCaster(&element);
    // Both fades are 1; the defaults add nothing.
    EXPECT_FLOAT_EQ(caster.shadowColor.alpha, 2.0f);
    // 1 + 1, with no upper limit applied; the alpha of 2 above comes about in the same way.
    EXPECT_FLOAT_EQ(caster.blurFactor, 2.0f);
    // Both boxes bring 3 samples, and 2 x trunc(2.5) + 1 = 5 keeps the count odd.
    EXPECT_EQ(caster.samples, 5u); // s = 6
    EXPECT_NEAR(caster.lightDirection.Length(), 1.0f, 1e-5f);
    // The sum (0, -1, 1) weighs both directions alike, so y and z differ only in sign.
    EXPECT_NEAR(caster.lightDirection.y, -caster.lightDirection.z, 1e-5f);
}

TEST_F(ShadowManagerTest, TheLightStandsBehindTheShadowBoxAndProjectsOrthogonally)
{
    ShadowElement element(Vector3(1.0f, 2.0f, 3.0f));
    manager.AddCaster(&element, 32);
    // A whole frame is run because the map and its matrices are read below.
    Frame();
    const ShadowCasterItem& caster = *manager.FindCaster(&element);
    ASSERT_NE(caster.shadow, nullptr);
    const Box& box = caster.shadowBox;
    // One unit behind the box's back face, along the box's own z axis.
    const Vector3 light = box.matrix * Vector3(0.0f, 0.0f, -box.extent.z - 1.0f);
    // The light is the view's origin.
    const Vector3 eye = caster.shadow->GetViewMatrix() * light;
    EXPECT_NEAR(eye.Length(), 0.0f, 1e-3f);
    Matrix4 projection;
    // The extents are half sizes, so width, height and far distance take them twice.
    projection.BuildOrthogonal(2.0f * box.extent.x, 2.0f * box.extent.y, 0.1f, 2.0f * box.extent.z);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(caster.shadow->GetProjectionMatrix().entry[i], projection.entry[i]) << i;
    EXPECT_EQ(caster.shadow->GetWidth(), 32);
}

// A map belongs to its caster for as long as that caster keeps casting. One that is no longer
// needed goes to a new caster of the same resolution before another is made.
TEST_F(ShadowManagerTest, CastersKeepTheirOwnMapsAndAVanishedCastersMapIsFreedOrTakenOver)
{
    ShadowElement a;
    ShadowElement b;
    manager.AddCaster(&a, 64);
    manager.AddCaster(&b, 64);
    Frame();
    ProjectiveShadow* mapA = MapOf(&a);
    ProjectiveShadow* mapB = MapOf(&b);
    ASSERT_NE(mapA, mapB);
    // A second frame shows that the maps are not dealt out afresh and that the pool does not grow.
    Frame();
    EXPECT_EQ(MapOf(&a), mapA);
    EXPECT_EQ(MapOf(&b), mapB);
    EXPECT_EQ(manager.GetPool().size(), 2u);

    // b goes; a new caster of that resolution takes its map in the same frame.
    b.SetVisible(false);
    ShadowElement c;
    manager.AddCaster(&c, 64);
    Frame();
    EXPECT_EQ(MapOf(&a), mapA);
    EXPECT_EQ(MapOf(&c), mapB);
    EXPECT_EQ(manager.GetPool().size(), 2u);

    // c goes and nobody takes its map: freed at the end of the update.
    c.SetVisible(false);
    Frame();
    ASSERT_EQ(manager.GetPool().size(), 1u);
    EXPECT_EQ(manager.GetPool()[0].shadow, mapA);
}

// The map is redrawn when the manager's counter is a multiple of the element's interval. It is one
// counter for all, not a count since the last redraw, which is why frame 8 follows straight after
// 7.
TEST_F(ShadowManagerTest, AnIntervalRedrawsOnMultiplesAndWhenTheCasterJustBecameVisible)
{
    ShadowElement element;
    element.SetInterval(4);
    manager.AddCaster(&element, 64);
    std::vector<int> drawn;
    for (int frame = 0; frame < 9; ++frame)
    {
        // Comparing the count before and after the frame tells whether the map was redrawn in it.
        const int before = element.renders;
        if (frame == 6)
            element.SetVisible(false);
        if (frame == 7)
            element.SetVisible(true);
        Frame();
        if (element.renders > before)
            drawn.push_back(frame);
    }
    // Counter 0 and 4 and 8; 7 follows a frame without projection.
    EXPECT_EQ(drawn, (std::vector<int>{0, 4, 7, 8}));
    EXPECT_TRUE(element.renderedWithShadowBit);
    // The bit may be set only while the map is drawn; left on, later renders would pass for shadow
    // passes.
    EXPECT_FALSE(element.HasStatus(GameElement::STATUS_RENDERING_SHADOW));
    EXPECT_FALSE(element.HasStartStatus(GameElement::STATUS_RENDERING_SHADOW));
}

// Zero cannot serve as a divisor, so it needs a path of its own, and that path means every frame.
// Starting at 3, the frames see 3, 4 and 5.
TEST_F(ShadowManagerTest, AnIntervalOfZeroRedrawsEveryFrame)
{
    ShadowElement element;
    element.SetInterval(0);
    manager.AddCaster(&element, 64);
    manager.internalCounter = 3;
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(element.renders, 3);
}

// An update from 0x7FFFFFFF, the last value allowed, ends at 1 and not at 0x80000000.
TEST_F(ShadowManagerTest, TheCounterStaysBelowTwoToTheThirtyFirst)
{
    manager.internalCounter = 0x7FFFFFFFu;
    manager.UpdateShadowMaps();
    EXPECT_EQ(manager.internalCounter, 1u);
}

// Each row changes a fresh element in one respect and expects three things to agree: IsRendered,
// the drawing into the map, and the request to the receiver.
TEST_F(ShadowManagerTest, HiddenDisabledCulledInactiveEnemiesAndFadedOutCastersCastNothing)
{
    // The manager learns who is an enemy only through this hook. Here a start status bit decides
    // it, and the last two enemy rows differ only in STATUS_ACTIVE.
    ShadowManager::isEnemy = [](const GameElement* element) {
        return element->HasStartStatus(GameElement::STATUS_FLAG_100);
    };
    // Declared outside the loop because the elements only point to them.
    Fader faded(0.0f);
    Fader shown(0.5f);
    struct Case
    {
        const char* name;
        unsigned set;
        unsigned clear;
        Fader* fader;
        bool rendered;
    };
    const Case cases[] = {
        {"plain", 0, 0, nullptr, true},
        {"culled", GameElement::STATUS_CULLED, 0, nullptr, false},
        {"hidden", 0, GameElement::STATUS_VISIBLE, nullptr, false},
        {"disabled", 0, GameElement::STATUS_ENABLED, nullptr, false},
        {"inactive enemy", GameElement::STATUS_FLAG_100, 0, nullptr, false},
        {"active enemy", GameElement::STATUS_FLAG_100 | GameElement::STATUS_ACTIVE, 0, nullptr, true},
        {"faded out", 0, 0, &faded, false},
        {"faded half", 0, 0, &shown, true},
    };
    for (const Case& c : cases)
    {
        ShadowElement element;
        // The second argument matters: the hook above reads the start status, so the bits have to
        // reach that as well.
        element.SetStatus(c.set, true);
        element.ClearStatus(c.clear, true);
        element.fader = c.fader;
        ShadowElement receiver;
        manager.AddCaster(&element, 64);
        manager.AddReceiver(&receiver);
        Frame();
        EXPECT_EQ(manager.IsRendered(&element), c.rendered) << c.name;
        EXPECT_EQ(element.renders, c.rendered ? 1 : 0) << c.name;
        EXPECT_EQ(receiver.triangleRequests, c.rendered ? 1 : 0) << c.name;
        // The elements end with this pass of the loop, so the manager must forget their addresses
        // first.
        manager.OnLevelExit();
    }
}

// prop both casts and receives, so it can show that its own shadow is left out, while level
// receives from both casters.
TEST_F(ShadowManagerTest, NoReceiverGetsItsOwnShadowAndAClearShadowIsSkipped)
{
    ShadowElement player;
    ShadowElement prop;
    ShadowElement level;
    manager.AddCaster(&player, 64);
    manager.AddCaster(&prop, 64);
    manager.AddReceiver(&prop);
    manager.AddReceiver(&level);
    // The second registration must have no effect; otherwise level would be asked 4 times in the
    // first frame and not 2.
    manager.AddReceiver(&level);
    Frame();
    EXPECT_EQ(prop.triangleRequests, 1);  // the player's shadow only
    EXPECT_EQ(level.triangleRequests, 2); // both
    // Without the player's shadow nothing is left for prop, which stays at 1, and level gets only
    // prop's, 2 + 1 = 3.
    player.overrideAlphaToZero = true;
    Frame();
    EXPECT_EQ(prop.triangleRequests, 1);
    EXPECT_EQ(level.triangleRequests, 3);
    // A receiver taken off gets no more shadows; the other keeps its own.
    player.overrideAlphaToZero = false;
    // Level stays at 3 from here on, while prop receives the player's shadow again and goes to 2.
    manager.RemoveReceiver(&level);
    EXPECT_FALSE(manager.IsReceiver(&level));
    EXPECT_TRUE(manager.IsReceiver(&prop));
    Frame();
    EXPECT_EQ(level.triangleRequests, 3);
    EXPECT_EQ(prop.triangleRequests, 2);
}

TEST_F(ShadowManagerTest, LevelExitFreesThePoolAndForgetsEverything)
{
    ShadowWriter writer;
    writer.Add("A");
    LoadBoxes(writer);
    ShadowElement element;
    manager.AddCaster(&element, 64);
    manager.AddReceiver(&element);
    // The pool is filled by drawing, so without a frame the check for an empty pool would prove
    // nothing.
    Frame();
    ASSERT_EQ(manager.GetPool().size(), 1u);
    manager.OnLevelExit();
    EXPECT_TRUE(manager.GetPool().empty());
    EXPECT_TRUE(manager.GetCasters().empty());
    EXPECT_TRUE(manager.GetReceivers().empty());
    EXPECT_TRUE(manager.GetShadowBoxes().empty());
}

// ---- The level shadow file ----

class ShadowFileTest : public FileLayerTest
{
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        // The manager finds the level's file through this shortcut; Put below writes into the same
        // folder, spelled with forward slashes.
        FileSystem::Instance().SetShortcut("<PLP>", "data\\level1");
        manager.OnLevelExit();
    }
    void TearDown() override
    {
        manager.OnLevelExit();
        FileLayerTest::TearDown();
    }
    void Put(const std::vector<uint8_t>& bytes)
    {
        PutOnDisc("data/level1/Settings/level.shadow", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }

    ShadowManager& manager = ShadowManager::Instance();
};

// A level without shadow boxes is a normal case, so not even a warning may be reported.
TEST_F(ShadowFileTest, NoFileMeansNoBoxes)
{
    ScopedReportCapture reports;
    manager.OnLevelInit();
    EXPECT_TRUE(manager.GetShadowBoxes().empty());
    EXPECT_EQ(reports.Count(), 0);
}

TEST_F(ShadowFileTest, TheLevelStartReadsTheBoxesInFileOrder)
{
    ShadowWriter writer;
    writer.Add("First").samples = 5.0f;
    writer.Add("Cave mouth").border = 0.5f;
    // An empty name is just its terminator. It must count as a box and not end the list.
    writer.Add("");
    Put(writer.Build());
    manager.OnLevelInit();
    ASSERT_EQ(manager.GetShadowBoxes().size(), 3u);
    EXPECT_STREQ(manager.GetShadowBoxes()[0]->name.c_str(), "First");
    EXPECT_EQ(manager.GetShadowBoxes()[0]->samples, 5u);
    EXPECT_STREQ(manager.GetShadowBoxes()[1]->name.c_str(), "Cave mouth");
    EXPECT_EQ(manager.GetShadowBoxes()[1]->border, 0.5f);
    EXPECT_STREQ(manager.GetShadowBoxes()[2]->name.c_str(), "");
}

// Loading is all or nothing: in some of these files the first box is whole, yet none may be kept.
TEST_F(ShadowFileTest, ABadFileIsReportedByNameAndGivesNoBoxes)
{
    ShadowWriter writer;
    writer.Add("First");
    writer.Add("Second");
    // Bytes 4 to 7 hold the count, highest byte first; the damaged copies below depend on that
    // layout.
    const std::vector<uint8_t> good = writer.Build();
    std::vector<uint8_t> tooMany = good;
    tooMany[7] = 3; // three boxes, room for two
    std::vector<uint8_t> huge = good;
    // The two boxes become a count of 0xFF000002, which has to be refused before it is used for a
    // size.
    huge[4] = 0xFF; // a count no file could hold
    std::vector<uint8_t> unterminated = good;
    // Takes off the last record's floats and the terminator of "Second". The bytes put back
    // restore the old length, so only the missing zero can give the fault away.
    unterminated.resize(good.size() - 4 * ShadowBox::RECORD_FLOATS - 1);
    unterminated.push_back('x'); // the second name runs to the end
    for (size_t i = 0; i < 4 * ShadowBox::RECORD_FLOATS; ++i)
        unterminated.push_back('y');
    // The last float keeps one of its four bytes.
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);
    // Six bytes end in the middle of the count.
    std::vector<uint8_t> header(good.begin(), good.begin() + 6);
    for (const std::vector<uint8_t>* bytes : {&tooMany, &huge, &unterminated, &cut, &header})
    {
        Put(*bytes);
        // A new capture for each file, so a report on one cannot satisfy the check for the next.
        ScopedReportCapture reports;
        manager.OnLevelInit();
        EXPECT_TRUE(manager.GetShadowBoxes().empty()) << bytes->size();
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "level.shadow")) << bytes->size();
        manager.OnLevelExit();
    }
}

} // namespace
