// Items on a shown menu: pointer events, commands, alignment, borders, and
// the image, button, text and slider items.
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/GameInterface.h"
#include "Library/Math/Math.h"
#include "Library/Menu/Effects/MenuEffects.h"
#include "Library/Menu/Items/MenuButton.h"
#include "Library/Menu/Items/MenuImage.h"
#include "Library/Menu/Items/MenuSlider.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Menu/MenuTraversalState.h"
#include "tests/Library/Menu/wii/MenuFixture.h"
#include "tests/Support/RecordingSerializer.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace MenuTest
{
namespace
{

using Calls = std::vector<std::string>;

// TestRumbles and SavedGame are registered as plain functions, which cannot carry a pointer to the
// fixture, so the objects they return are reached through these two globals. MenuItemsTest::SetUp
// fills both, and neither function checks for null, so neither may be called before that.
RumbleQueries* g_rumbles = nullptr;
GameInterface* g_game = nullptr;
GameQueries& TestRumbles()
{
    return *g_rumbles;
}
GameInterface& SavedGame()
{
    return *g_game;
}

// Base of the tests that need a shown menu. A test writes its items as XML through Show, sets the
// pointer with PointerAt, runs frames, and then reads LogicRecord::calls for the commands that
// ran, or the recorded primitives for what was drawn.
class MenuItemsTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The interface in force is taken down before TestRumbles is registered, so that TearDown
        // can hand back the one that stood before the test.
        g_game = &GameInterface::Get();
        g_rumbles = &rumbles;
        GameQueries::Register(&TestRumbles);
        // ActionMapper answers 0 for an action it does not hold, which would put the pointer at
        // (0, 0), inside items that start at the corner of the screen. A place outside the screen
        // keeps the pointer off the items until a test moves it.
        PointerAt(-100.0f, -100.0f); // off every item
    }
    void TearDown() override
    {
        // The saved interface is registered again before g_rumbles is cleared: TestRumbles
        // dereferences that pointer, so it must not be cleared while the function may still be
        // asked for.
        GameInterface::Register(&SavedGame);
        g_rumbles = nullptr;
        MenuFixture::TearDown();
    }
    void PointerAt(float x, float y)
    {
        // The mapper hands out whatever its map holds, so a position stays in force over later
        // frames until the next call. The menus notice it at the next Frame, not here.
        mapper.actions[121] = x;
        mapper.actions[122] = y;
    }
    // Writes the body as the screen "Items" and shows it. The default attributes attach
    // TestLogicA, which is why the recorded commands read "TestLogicA:...". A test that passes its
    // own attributes must name the logic again if it wants commands recorded.
    Menu* Show(const std::string& body, const std::string& attributes = "MenuLogics=\"TestLogicA\"")
    {
        Screen("Items", attributes, body);
        Menu* menu = manager.ShowMenu("Items");
        // Whatever was drawn or sent while the menu loaded and opened is thrown away, so that a
        // test sees just what its own steps cause. A test that wants to look at the opening itself
        // cannot do so through Show.
        GXHostTakePrimitives();
        LogicRecord::calls.clear();
        return menu;
    }
    // Draws the menus and gives the quads drawn.
    std::vector<GXPrimitiveRecord> Drawn()
    {
        // Primitives left over from earlier drawing are dropped first, otherwise they would be
        // counted with those of this render. No update runs here: a test that has moved or changed
        // something calls Frame before.
        GXHostTakePrimitives();
        manager.Render();
        return Quads();
    }

    // g_rumbles points at this member, so it has to outlive the registration; as a member it lasts
    // until the fixture is destroyed, after TearDown.
    RumbleQueries rumbles;
};

// ---- Item base ------------------------------------------------------------------------------

TEST_F(MenuItemsTest, ADisabledItemIsDrawnButTakesNoPointerAndUpdatesNoChildren)
{
    // Three commands could reach the logic here: Enter from the pointer, Hello from the item's own
    // update and Other from the child's. An empty record therefore shows that the disabled item
    // reacts to neither pointer nor update and that the update does not get through to its child.
    Show("<MenuButton name=\"off\" dynamic=\"true\" Enabled=\"false\" Size=\"0,0,100,100\" "
         "OnCursorEnter=\"Enter\" OnUpdate=\"Hello\">"
         "<MenuButton name=\"child\" dynamic=\"true\" Size=\"10,10,20,20\" OnUpdate=\"Other\"/></MenuButton>");
    PointerAt(50.0f, 50.0f);
    Frame();
    EXPECT_TRUE(LogicRecord::calls.empty());
    EXPECT_EQ(Drawn().size(), 2u) << "the item and its child are drawn";
}

TEST_F(MenuItemsTest, ThePointerMovingOntoAnInteractiveChildLeavesTheItemAndEntersTheChildInOneUpdate)
{
    // The inner button covers (50, 50) to (100, 100) of the outer one. So (10, 10) hits the outer
    // button alone, while (60, 60) lies in both and has to go to the child.
    Menu* menu = Show("<MenuButton name=\"outer\" dynamic=\"true\" Size=\"0,0,200,200\" OnCursorEnter=\"Enter\" "
                      "OnCursorLeave=\"Leave\">"
                      "<MenuButton name=\"inner\" dynamic=\"true\" Size=\"50,50,50,50\" OnCursorEnter=\"Go\"/>"
                      "</MenuButton>");
    PointerAt(10.0f, 10.0f);
    Frame();
    EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicA:Enter"}));
    EXPECT_TRUE(menu->GetSelectedItem()->HasName("Items|outer")) << "hovering selects";
    EXPECT_EQ(rumbles.rumbles, (std::vector<std::string>{"MenuHover"}));
    LogicRecord::calls.clear();
    PointerAt(60.0f, 60.0f);
    Frame();
    // The order counts as much as the calls: the outer item is left before the inner one is
    // entered, and both happen within a single frame, so no frame passes with neither or both of
    // them hovered.
    EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicA:Leave", "TestLogicA:Go"}));
    EXPECT_TRUE(menu->GetSelectedItem()->HasName("Items|outer|inner"));

    // With the cursor hidden nothing reacts.
    LogicRecord::calls.clear();
    Cursor::Instance().HideCursor(0.0f);
    PointerAt(300.0f, 300.0f);
    Frame();
    EXPECT_TRUE(LogicRecord::calls.empty());
}

TEST_F(MenuItemsTest, AFullScreenAlignedItemInAMovedParentStaysPut)
{
    // Start and target offset of the move are equal, so the effect yields (40, 30) from its first
    // frame on and the expected places do not depend on the frame time.
    Menu* menu = Show(
        "<MenuMoveEffect name=\"move\" dynamic=\"true\" StartOffset=\"40,30\" TargetOffset=\"40,30\"/>"
        "<MenuGroup name=\"group\" dynamic=\"true\" Size=\"100,100,300,300\">"
        "<MenuImage name=\"pinned\" dynamic=\"true\" Size=\"5,5,10,10\" Left=\"5\" Top=\"5\"/>"
        "<MenuImage name=\"moved\" dynamic=\"true\" Size=\"5,5,10,10\"/></MenuGroup>");
    bool forward = false;
    menu->GetItem("group")->ApplyEffect(menu->GetEffect("Start move", forward), true);
    Frame();
    const auto quads = Drawn();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[0].vertices[0].position[0], 0.0f, 0.01f) << "at the screen's origin";
    EXPECT_NEAR(quads[0].vertices[0].position[1], 0.0f, 0.01f);
    // The group's 100 plus the item's own 5 plus the effect's 40 make 145, and 100 + 5 + 30 make
    // 135. The pinned item sits in the same group and takes none of these three, not even its own
    // offset of 5.
    EXPECT_NEAR(quads[1].vertices[0].position[0], 145.0f, 0.01f) << "in the moved parent";
    EXPECT_NEAR(quads[1].vertices[0].position[1], 135.0f, 0.01f);
}

TEST_F(MenuItemsTest, TheBorderOfASelectedItemFollowsItsTurn)
{
    Menu* menu =
        Show("<MenuButton name=\"turned\" dynamic=\"true\" Size=\"100,100,200,20\" Angle=\"1.5707964\" "
             "BorderOnSelected=\"true\" BorderColor=\"255,0,0,255\"/>");
    // The border is asked for with BorderOnSelected, so without this selection there would be no
    // lines to find.
    menu->Select("turned");
    Frame();
    GXHostTakePrimitives();
    manager.Render();
    int lines = 0;
    for (const GXPrimitiveRecord& primitive : GXHostTakePrimitives())
    {
        // A side of the border arrives as a triangle list of six vertices, two triangles. The
        // other primitives of the render, such as the button's own quad, are passed over here, so
        // that the count below is the number of sides.
        if (primitive.type != GX_TRIANGLES || primitive.count != 6)
            continue;
        ++lines;
        // Unturned, the rectangle spans x 100 to 300 and y 100 to 120. Turned, it spans x 190 to
        // 210 and y 10 to 210, that is 10 and 100 to each side of the centre. The tolerances add 2
        // pixels for the thickness of the lines. An unturned border would fail in x, where it
        // reaches 100 away.
        for (const GXVertexRecord& v : primitive.vertices)
        {
            // Turned a quarter about (200, 110): 20 wide, 200 high.
            EXPECT_NEAR(v.position[0], 200.0f, 12.0f);
            EXPECT_NEAR(v.position[1], 110.0f, 102.0f);
        }
    }
    EXPECT_EQ(lines, 4);
}

// ---- Image and button -------------------------------------------------------------------------

TEST_F(MenuItemsTest, TheTextureRectPicksTexelsOfTheTexture)
{
    Menu* menu = Show("<MenuImage name=\"part\" dynamic=\"true\" TextureRect=\"0,0,64,32\"/>"
                      "<MenuImage name=\"whole\" dynamic=\"true\"/>");
    // The sides differ so that a mix-up of width and height would show: 64 of 256 texels and 32 of
    // 128 both come to 0.25, whereas 64 / 128 would give 0.5. The image without a TextureRect runs
    // to 1.0 in both directions.
    Texture* texture = new Texture("sheet", 256, 128);
    for (const char* name : {"part", "whole"})
        dynamic_cast<MenuImage*>(menu->GetItem(name))->ChangeTexture(texture);
    // The creator's reference is given up only after both images have been handed the texture;
    // from here on the images hold it. Given up earlier, it could have been the last one.
    texture->RemoveReference();
    Frame();
    const auto quads = Drawn();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].vertices[0].texCoord[0][0], 0.0f);
    EXPECT_FLOAT_EQ(quads[0].vertices[3].texCoord[0][0], 0.25f) << "strip order: the far corner is last";
    EXPECT_FLOAT_EQ(quads[0].vertices[3].texCoord[0][1], 0.25f);
    EXPECT_FLOAT_EQ(quads[1].vertices[3].texCoord[0][0], 1.0f);
    EXPECT_FLOAT_EQ(quads[1].vertices[3].texCoord[0][1], 1.0f);
}

TEST_F(MenuItemsTest, TheHighlightRunsWithSelectionAndPointerAndSurvivesAHideAndShow)
{
    // The highlight may be named with or without a prefix: "glow" and "Start both" are both
    // resolved. The fade takes 0.1 s, three frames of 1/30 s, so the runs of five frames below are
    // enough to reach either end.
    Menu* menu = Show(
        "<MenuFadeEffect name=\"glow\" dynamic=\"true\" FadeStart=\"255,255,255,255\" FadeTarget=\"0,0,0,255\" "
        "FadeTime=\"0.1\"/>"
        "<MenuEffectGroup name=\"both\" dynamic=\"true\"><MenuFadeEffect name=\"a\" dynamic=\"true\"/>"
        "<MenuMoveEffect name=\"b\" dynamic=\"true\"/></MenuEffectGroup>"
        "<MenuButton name=\"button\" dynamic=\"true\" Size=\"0,0,100,100\" HighlightEffect=\"glow\"/>"
        "<MenuButton name=\"grouped\" dynamic=\"true\" Size=\"300,0,100,100\" HighlightEffect=\"Start both\"/>");
    auto* button = dynamic_cast<MenuButton*>(menu->GetItem("button"));
    ASSERT_NE(button, nullptr);
    auto* glow = dynamic_cast<MenuFadeEffect*>(button->GetHighlightEffect());
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->IsFinished()) << "idle at its start";
    // The highlight of a group has to be a MenuEffectGroup itself, with children of its own: an
    // empty group would look right by type but have nothing to run.
    auto* grouped = dynamic_cast<MenuEffectGroup*>(
        dynamic_cast<MenuButton*>(menu->GetItem("grouped"))->GetHighlightEffect());
    ASSERT_NE(grouped, nullptr);
    EXPECT_EQ(grouped->effects.size(), 2u) << "copies of the group's children";

    // The pointer is parked away from both buttons, so that the highlight is started by Select and
    // not by hovering.
    PointerAt(900.0f, 500.0f);
    menu->Select("button");
    for (int i = 0; i < 5; ++i)
        Frame();
    // The fade goes from white to black, which makes red a gauge of its progress: 1 at the start,
    // 0 at the target.
    EXPECT_FLOAT_EQ(glow->currentValue.red, 0.0f) << "forward on selection";
    PointerAt(50.0f, 50.0f);
    Frame();
    EXPECT_FLOAT_EQ(glow->currentValue.red, 0.0f) << "forward on enter";
    // Leaving runs the fade back from black to white. The item stays selected meanwhile, so the
    // test tells the pointer's leaving apart from a deselection.
    PointerAt(900.0f, 500.0f);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(button->GetBoolState(MenuItem::STATE_SELECTED));
    EXPECT_FLOAT_EQ(glow->currentValue.red, 1.0f) << "back on leave although selected";

    // CLOSE_KEEP_LOADED keeps the Menu object, and the next ShowMenu has to give back the same
    // one. This is asserted because button and glow point into that menu and are used again right
    // after.
    manager.CloseMenu("Items", MenuManager::CLOSE_NOW | MenuManager::CLOSE_KEEP_LOADED);
    ASSERT_EQ(manager.ShowMenu("Items"), menu);
    EXPECT_NE(std::find(button->effects.begin(), button->effects.end(), glow), button->effects.end())
        << "still applied after the show";
}

// ---- Text ----------------------------------------------------------------------------------------

size_t GlyphCount(const std::vector<GXPrimitiveRecord>& lists)
{
    // A glyph is two triangles, so six vertices: "Paused" gives 36 vertices in all and counts as
    // 6, whether they come in one list or several.
    size_t count = 0;
    for (const GXPrimitiveRecord& list : lists)
        count += list.count / 6;
    return count;
}

TEST_F(MenuItemsTest, TextComesFromTheItemOrTheTableAndNothingIsDrawnWithoutEither)
{
    // One row of the text table: the id, the text and the line end. The id 5 used below has no
    // row, which makes it the case of an unknown text.
    const std::string table = "90100;Paused;\r\n";
    TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
    Menu* menu = Show("<MenuText name=\"none\" dynamic=\"true\"/>"
                      "<MenuText name=\"missing\" dynamic=\"true\" TextID=\"5\"/>"
                      "<MenuText name=\"both\" dynamic=\"true\" TextID=\"90100\" Text=\"ab\"/>"
                      "<MenuText name=\"id\" dynamic=\"true\" TextID=\"90100\"/>");
    auto text = [&](const char* name) { return dynamic_cast<MenuText*>(menu->GetItem(name)); };
    // The glyph counts tell the sources apart: 2 is the item's own "ab", 6 is the table's
    // "Paused". The item "both" has the two sources and must give 2, since its own text goes
    // before the table's.
    const struct
    {
        const char* name;
        size_t glyphs;
    } cases[] = {{"none", 0}, {"missing", 0}, {"both", 2}, {"id", 6}};
    for (const auto& c : cases)
    {
        // One item is visible at a time, so the glyphs drawn belong to it. The names are compared
        // as pointers, which is enough here because both come from the same array.
        for (const auto& other : cases)
            text(other.name)->SetBoolState(MenuItem::STATE_VISIBLE, other.name == c.name, false);
        GXHostTakePrimitives();
        manager.Render();
        EXPECT_EQ(GlyphCount(Glyphs()), c.glyphs) << c.name;
    }
    // This item was the last one drawn in the loop, so its pages have been counted. Setting the id
    // it already has must keep that count, while another id drops it to -1 until the next drawing.
    MenuText* id = text("id");
    EXPECT_EQ(id->GetPageCount(), 1);
    id->SetTextId(90100);
    EXPECT_EQ(id->GetPageCount(), 1) << "the same id";
    id->SetTextId(5);
    EXPECT_EQ(id->GetPageCount(), -1) << "until drawn";
    // A text given anew starts counting again, its own buffer given back does
    // not; a null text leaves the table's.
    MenuText* both = text("both");
    EXPECT_EQ(both->GetPageCount(), 1);
    // Here the argument points into the string that is to be assigned. SetText has to notice that,
    // both to keep the page count and so as not to overwrite the text while reading from it.
    both->SetText(both->text.c_str());
    EXPECT_EQ(both->GetPageCount(), 1) << "the same buffer";
    both->SetText("cd");
    EXPECT_EQ(both->GetPageCount(), -1);
    EXPECT_STREQ(both->text.c_str(), "cd");
    both->SetText(nullptr);
    EXPECT_EQ(both->text.Length(), 0);
    // The loop above left "id" as the visible item, so the visibility is set anew for "both". The
    // name is compared as a string this time, since the literal need not share its address with
    // the one in the array.
    for (const auto& other : cases)
        text(other.name)->SetBoolState(MenuItem::STATE_VISIBLE, std::string(other.name) == "both", false);
    GXHostTakePrimitives();
    manager.Render();
    EXPECT_EQ(GlyphCount(Glyphs()), 6u) << "the table's text";
}

// A text in a group shown between the menus' update and their drawing is
// drawn once before it is aligned, in a box of no size: that frame must not
// count a page per word, which a page counter would show. Once aligned, its
// box of one unit splits it.
TEST_F(MenuItemsTest, ATextDrawnBeforeItIsAlignedIsOnOnePageAndItsBoxSplitsItOnceAligned)
{
    Menu* menu = Show("<MenuGroup name=\"view\" dynamic=\"true\" Size=\"0,0,400,400\" Visible=\"false\">"
                      "<MenuText name=\"words\" dynamic=\"true\" Size=\"0,0,1,1\" Text=\"one two three\"/>"
                      "</MenuGroup>");
    MenuText* words = dynamic_cast<MenuText*>(menu->GetItem("words"));
    MenuItem* view = menu->GetItem("view");
    ASSERT_NE(words, nullptr);
    ASSERT_NE(view, nullptr);
    // The group becomes visible after the menu was shown, and Render follows with no Update
    // between. That is the one order in which the text is drawn without having been aligned.
    view->SetBoolState(MenuItem::STATE_VISIBLE, true, false);
    manager.Render();
    EXPECT_EQ(words->GetPageCount(), 1) << "not yet aligned";
    // A step of no time is enough: the alignment belongs to the update itself and does not wait
    // for time to pass.
    manager.Update(0.0f);
    manager.Render();
    EXPECT_GT(words->GetPageCount(), 1) << "aligned in its small box";
}

TEST_F(MenuItemsTest, ADisabledCaptionTakesItsDisabledColourAlsoUnderAFade)
{
    // The fade starts and ends at the same grey, so the tint is constant and a single frame is
    // enough to see it.
    Menu* menu = Show("<MenuFadeEffect name=\"dim\" dynamic=\"true\" FadeStart=\"128,128,128,255\" "
                      "FadeTarget=\"128,128,128,255\"/>"
                      "<MenuButton name=\"b\" dynamic=\"true\" Text=\"ok\" Enabled=\"false\" "
                      "DisabledTextColor=\"10,20,30,255\"/>");
    bool forward = false;
    menu->GetItem("b")->ApplyEffect(menu->GetEffect("Start dim", forward), true);
    Frame();
    GXHostTakePrimitives();
    manager.Render();
    const auto lists = Glyphs();
    ASSERT_FALSE(lists.empty());
    // The recorded colour holds red in its top byte, then green, blue and alpha. The exact
    // DisabledTextColor shows that the grey of 128 did not touch it; tinted, red would have come
    // out near 5 instead of 10.
    EXPECT_EQ(lists[0].vertices[0].color[0], (10u << 24) | (20u << 16) | (30u << 8) | 255u);
    // The same item with the same effect still applied: just the enabled state changes, so the
    // difference in the caption's colour comes from that state alone.
    menu->GetItem("b")->SetBoolState(MenuItem::STATE_ENABLED, true, false);
    Frame();
    GXHostTakePrimitives();
    manager.Render();
    const auto enabled = Glyphs();
    ASSERT_FALSE(enabled.empty());
    EXPECT_EQ(enabled[0].vertices[0].color[0] >> 24, 128u) << "an enabled caption is tinted";
}

TEST_F(MenuItemsTest, DynamicScaleDoublesTheGlyphsUnderAScaleEffectOfTwo)
{
    // Start and target scale are both 2, so the effect has its full strength from the first frame.
    // Both texts get the same effect and differ in DynamicScale only.
    Menu* menu = Show("<MenuScaleEffect name=\"big\" dynamic=\"true\" ScaleStart=\"2\" ScaleTarget=\"2\"/>"
                      "<MenuText name=\"dynamic\" dynamic=\"true\" Text=\"A\" Size=\"100,100,100,40\"/>"
                      "<MenuText name=\"fixed\" dynamic=\"true\" Text=\"A\" Size=\"400,100,100,40\" "
                      "DynamicScale=\"false\"/>");
    // Gives the width of the first glyph of each text in drawing order: "dynamic" first, "fixed"
    // second. Vertices 0 and 5 of a glyph's six lie at its left and right side, so the difference
    // of their x is its width.
    auto glyphWidth = [&]()
    {
        GXHostTakePrimitives();
        manager.Render();
        std::vector<float> widths;
        for (const GXPrimitiveRecord& list : Glyphs())
            widths.push_back(list.vertices[5].position[0] - list.vertices[0].position[0]);
        return widths;
    };
    // The widths are measured before the effect and compared as ratios, so the test does not
    // depend on the size the font gives the letter.
    const std::vector<float> before = glyphWidth();
    ASSERT_EQ(before.size(), 2u);
    bool forward = false;
    MenuEffect* big = menu->GetEffect("Start big", forward);
    menu->GetItem("dynamic")->ApplyEffect(big, true);
    menu->GetItem("fixed")->ApplyEffect(big, true);
    Frame();
    const std::vector<float> after = glyphWidth();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0], 2.0f * before[0], 1e-3f);
    EXPECT_NEAR(after[1], before[1], 1e-3f);
}

// A text is laid out in its rectangle by its own alignments and turns with
// the rectangle about the rectangle's centre: one 8 x 12 glyph.
TEST_F(MenuItemsTest, ATextSitsByItsAlignmentsAndTurnsAboutTheRectanglesCentre)
{
    const std::string size = " dynamic=\"true\" Text=\"A\" Size=\"100,100,200,40\"";
    Menu* menu = Show("<MenuText name=\"centred\"" + size + "/>" + "<MenuText name=\"turned\" Angle=\"1.5707964\"" +
                      size + "/>" + "<MenuText name=\"corner\" TextHAlign=\"0\" TextVAlign=\"3\"" + size + "/>" +
                      "<MenuText name=\"far\" TextHAlign=\"1\" TextVAlign=\"4\"" + size + "/>");
    // The rectangle spans (100, 100) to (300, 140) with its centre at (200, 120). Centred, the
    // glyph starts at 200 - 4 and 120 - 6. Turned a quarter, it is 12 wide and 8 high and starts
    // at 200 - 6 and 120 - 4. In the far corner it starts at 300 - 8 and 140 - 12.
    const struct
    {
        const char* name;
        FRect bounds;
    } cases[] = {{"centred", FRect(196, 114, 8, 12)},
                 {"turned", FRect(194, 116, 12, 8)},
                 {"corner", FRect(100, 100, 8, 12)},
                 {"far", FRect(292, 128, 8, 12)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& other : cases)
            menu->GetItem(other.name)->SetBoolState(MenuItem::STATE_VISIBLE, other.name == c.name, false);
        // An item that has just become visible is aligned by the update, so a frame has to run
        // before the drawing is measured.
        Frame();
        GXHostTakePrimitives();
        manager.Render();
        const auto lists = Glyphs();
        ASSERT_EQ(lists.size(), 1u);
        // The extremes start inverted, so that the first vertex sets all four. Taking the bounds
        // over all vertices makes the check independent of which corner a turned glyph lists
        // first.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const GXVertexRecord& v : lists[0].vertices)
        {
            left = std::min(left, v.position[0]);
            right = std::max(right, v.position[0]);
            top = std::min(top, v.position[1]);
            bottom = std::max(bottom, v.position[1]);
        }
        EXPECT_NEAR(left, c.bounds.x, 0.01f);
        EXPECT_NEAR(top, c.bounds.y, 0.01f);
        EXPECT_NEAR(right - left, c.bounds.width, 0.01f);
        EXPECT_NEAR(bottom - top, c.bounds.height, 0.01f);
    }
}

// A turn read from a screen stands finished at its start angle; started, it
// ramps towards its target over its time and the item turns with it.
TEST_F(MenuItemsTest, ATurnReadFromAScreenStandsAtItsStartAndRampsToItsTarget)
{
    Menu* menu = Show("<MenuRotationEffect name=\"turn\" dynamic=\"true\" AngleStart=\"0.5\" AngleTarget=\"2.5\" "
                      "RotationTime=\"0.5\"/>"
                      "<MenuImage name=\"card\" dynamic=\"true\" Size=\"100,100,200,40\"/>");
    bool forward = false;
    auto* turn = dynamic_cast<MenuRotationEffect*>(menu->GetEffect("Start turn", forward));
    ASSERT_NE(turn, nullptr);
    // The prefix "Start" is reported through forward; GetEffect itself starts nothing, as the
    // effect still stands finished at its start angle below.
    EXPECT_TRUE(forward);
    EXPECT_FLOAT_EQ(turn->rotStart, 0.5f);
    EXPECT_FLOAT_EQ(turn->rotTarget, 2.5f);
    EXPECT_FLOAT_EQ(turn->rotTime, 0.5f);
    EXPECT_FLOAT_EQ(turn->currentValue, 0.5f);
    EXPECT_TRUE(turn->IsFinished());
    Texture* texture = new Texture("card", 64, 64);
    dynamic_cast<MenuImage*>(menu->GetItem("card"))->ChangeTexture(texture);
    texture->RemoveReference();
    // The turn is applied as it is, not as a copy: the values of the pointer fetched above move
    // with the frames from here on.
    menu->GetItem("card")->ApplyEffect(turn, true);
    // From 0.5 to 2.5 in 0.5 s is 4 radians a second, so 0.125 s adds 0.5 and the turn stands at
    // 1.0.
    Frame(0.125f);
    EXPECT_NEAR(turn->currentValue, 1.0f, 1e-4f) << "two radians in half a second: a quarter of it";
    EXPECT_FALSE(turn->IsFinished());
    Render2d::Instance().TakeQuads();
    manager.Render();
    const std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 1u);
    // 200 x 40 turned by 1 radian about (200, 120).
    const float halfWidth = 100.0f * std::cos(1.0f) + 20.0f * std::sin(1.0f);
    const float halfHeight = 100.0f * std::sin(1.0f) + 20.0f * std::cos(1.0f);
    EXPECT_NEAR(quads[0].rect.x, 200.0f - halfWidth, 0.01f);
    EXPECT_NEAR(quads[0].rect.y, 120.0f - halfHeight, 0.01f);
    EXPECT_NEAR(quads[0].rect.width, 2.0f * halfWidth, 0.01f);
    EXPECT_NEAR(quads[0].rect.height, 2.0f * halfHeight, 0.01f);
    // Four more frames bring the total to 0.625 s, past the 0.5 s of the turn, so the angle must
    // stop at the target and not run on to 3.0.
    for (int i = 0; i < 4; ++i)
        Frame(0.125f);
    EXPECT_FLOAT_EQ(turn->currentValue, 2.5f);
    EXPECT_TRUE(turn->IsFinished());
}

// Each effect key of an item is kept in its event's slot and, when that
// event comes, the effect it names runs the way its prefix says; a name the
// menu does not have does nothing.
TEST_F(MenuItemsTest, EachEventEffectKeyRunsItsEffectWhenItsEventComes)
{
    // There is one effect for each key, so that an effect found running names the key it was
    // started by. With a shared effect, two keys in swapped slots would go unnoticed.
    std::string effects;
    for (int i = 1; i <= 8; ++i)
        effects += "<MenuFadeEffect name=\"e" + std::to_string(i) + "\" dynamic=\"true\"/>";
    Menu* menu = Show(effects + "<MenuImage name=\"x\" dynamic=\"true\" Size=\"100,100,50,50\" "
                                "OnConfirmedEffect=\"Start e1\" OnSelectedEffect=\"Start e2\" "
                                "OnDeselectedEffect=\"Stop e3\" OnCursorEnterEffect=\"Start e4\" "
                                "OnCursorLeaveEffect=\"Stop e5\" OnCursorClickEffect=\"Start e6\" "
                                "OnCursorDownEffect=\"Start e7\" OnCursorUpEffect=\"Stop e8\"/>"
                                "<MenuImage name=\"y\" dynamic=\"true\" OnSelectedEffect=\"Start nowhere\"/>");
    MenuItem* item = menu->GetItem("x");
    ASSERT_NE(item, nullptr);
    const struct
    {
        MenuItem::EventType event;
        const char* effect;
    } slots[] = {{MenuItem::ET_CONFIRMED, "Start e1"},    {MenuItem::ET_SELECTED, "Start e2"},
                 {MenuItem::ET_DESELECTED, "Stop e3"},    {MenuItem::ET_CURSOR_ENTER, "Start e4"},
                 {MenuItem::ET_CURSOR_LEAVE, "Stop e5"},  {MenuItem::ET_CURSOR_CLICK, "Start e6"},
                 {MenuItem::ET_CURSOR_DOWN, "Start e7"},  {MenuItem::ET_CURSOR_UP, "Stop e8"}};
    for (const auto& slot : slots)
        EXPECT_STREQ(item->eventEffects[slot.event].c_str(), slot.effect) << slot.event;
    // Update and cursor move have no effect key in the screen above, so their slots must have
    // stayed empty; a key stored one slot off would show here.
    EXPECT_EQ(item->eventEffects[MenuItem::ET_UPDATE].Length(), 0);
    EXPECT_EQ(item->eventEffects[MenuItem::ET_CURSOR_MOVE].Length(), 0);

    // Looks an effect up by its bare name. The prefix is put on just to form a valid command; the
    // direction it reports is dropped, because the test reads the direction from the effect
    // itself.
    auto effect = [&](const char* name)
    {
        bool forward = false;
        return dynamic_cast<MenuFadeEffect*>(menu->GetEffect((std::string("Start ") + name).c_str(), forward));
    };
    // The events are raised by calling the item directly, with no pointer or frame involved. The
    // cases share one item and run in order: it has to be selected before the deselection can be
    // an event.
    const struct
    {
        const char* event;
        std::function<void()> raise;
        const char* effect;
        float direction;
    } events[] = {
        {"selected", [&] { item->SetBoolState(MenuItem::STATE_SELECTED, true, false); }, "e2", 1.0f},
        {"deselected", [&] { item->SetBoolState(MenuItem::STATE_SELECTED, false, false); }, "e3", -1.0f},
        {"cursor enter", [&] { item->OnCursorEnter(Vector2(5, 5)); }, "e4", 1.0f},
        {"cursor leave", [&] { item->OnCursorLeave(Vector2(80, 5)); }, "e5", -1.0f},
        {"cursor click", [&] { item->OnCursorClicked(Vector2(5, 5)); }, "e6", 1.0f},
        {"confirmed", [&] { item->OnConfirmed(); }, "e1", 1.0f},
    };
    for (const auto& e : events)
    {
        SCOPED_TRACE(e.event);
        // All eight effects are put back and the item's queue is emptied before each event, so
        // that a running or queued effect can only come from the event just raised.
        for (int i = 1; i <= 8; ++i)
            effect(("e" + std::to_string(i)).c_str())->Reset();
        item->queuedEffects.clear();
        e.raise();
        MenuFadeEffect* ran = effect(e.effect);
        ASSERT_NE(ran, nullptr);
        EXPECT_FALSE(ran->IsFinished());
        // "Start" must run the effect forward, 1, and "Stop" backward, -1. The stopped effects
        // stood at their start, and yet they count as running right after the event.
        EXPECT_EQ(ran->currentDirection, e.direction);
        EXPECT_NE(std::find(item->queuedEffects.begin(), item->queuedEffects.end(), ran), item->queuedEffects.end());
    }
    // The command names an effect the menu lacks. The selection itself must go through, with
    // nothing queued for it.
    MenuItem* other = menu->GetItem("y");
    other->SetBoolState(MenuItem::STATE_SELECTED, true, false);
    EXPECT_TRUE(other->queuedEffects.empty()) << "no effect of that name";
}

// Each event key of an item is kept in its event's slot and its command runs
// when that event comes; a pointer entering selects the item first.
TEST_F(MenuItemsTest, EachEventCommandKeyRunsItsCommandWhenItsEventComes)
{
    Menu* menu = Show("<MenuImage name=\"x\" dynamic=\"true\" Size=\"100,100,50,50\" Selectable=\"true\" "
                      "OnUpdate=\"Other\" OnConfirmed=\"Confirmed\" OnSelected=\"Selected\" "
                      "OnDeselected=\"Deselected\" OnCursorEnter=\"Enter\" OnCursorLeave=\"Leave\" OnCursorMove=\"Hello\" "
                      "OnCursorClick=\"Click\" OnCursorDown=\"Go\" OnCursorUp=\"Stop\"/>");
    MenuItem* item = menu->GetItem("x");
    ASSERT_NE(item, nullptr);
    // The commands are listed in the order of MenuItem::EventType, from update to cursor up,
    // because the loop below uses the index as the event. A new event type needs its entry here,
    // otherwise its slot is compared with a null pointer.
    const char* const slots[MenuItem::ET_COUNT] = {"Other", "Confirmed", "Selected", "Deselected", "Enter",
                                                   "Leave", "Hello",     "Click",    "Go",         "Stop"};
    for (int i = 0; i < MenuItem::ET_COUNT; ++i)
        EXPECT_STREQ(item->eventMessages[i].c_str(), slots[i]) << i;
    // Each case starts from the state the one before it left. After "deselected" the item is
    // unselected, which is why the entering pointer gives two calls, Selected and then Enter; were
    // the item still selected, a second Selected would not be due.
    const struct
    {
        const char* event;
        std::function<void()> raise;
        Calls calls;
    } events[] = {
        {"selected", [&] { item->SetBoolState(MenuItem::STATE_SELECTED, true, false); }, {"TestLogicA:Selected"}},
        {"deselected", [&] { item->SetBoolState(MenuItem::STATE_SELECTED, false, false); },
         {"TestLogicA:Deselected"}},
        {"cursor enter", [&] { item->OnCursorEnter(Vector2(5, 5)); }, {"TestLogicA:Selected", "TestLogicA:Enter"}},
        {"cursor move", [&] { item->OnCursorMove(Vector2(6, 5)); }, {"TestLogicA:Hello"}},
        {"cursor leave", [&] { item->OnCursorLeave(Vector2(80, 5)); }, {"TestLogicA:Leave"}},
        {"cursor click", [&] { item->OnCursorClicked(Vector2(5, 5)); }, {"TestLogicA:Click"}},
        {"confirmed", [&] { item->OnConfirmed(); }, {"TestLogicA:Confirmed"}},
    };
    for (const auto& e : events)
    {
        // Cleared for each event, so the comparison covers everything the event sent, an
        // unexpected extra command included.
        LogicRecord::calls.clear();
        e.raise();
        EXPECT_EQ(LogicRecord::calls, e.calls) << e.event;
    }
}

// While a menu's show effect runs its inputs are off: the pointer over a
// button neither selects it nor runs its command until the effect ends.
TEST_F(MenuItemsTest, ThePointerActsOnNoItemWhileTheShowEffectRuns)
{
    // The pointer is put over the button, which spans (100, 100) to (200, 140), before the menu is
    // shown. So the pointer does not have to move for the button to react once the inputs come on.
    PointerAt(150.0f, 120.0f);
    Menu* menu = Show("<MenuFadeEffect name=\"fade\" dynamic=\"true\" FadeStart=\"255,255,255,0\" "
                      "FadeTarget=\"255,255,255,255\" FadeTime=\"0.3\"/>"
                      "<MenuButton name=\"b\" dynamic=\"true\" Size=\"100,100,100,40\" OnCursorEnter=\"Enter\"/>",
                      "MenuLogics=\"TestLogicA\" Show=\"Start fade\"");
    // 0.05 s of the 0.3 s fade have passed, so the show effect is still running.
    Frame(0.05f);
    EXPECT_FALSE(menu->AreInputsEnabled());
    EXPECT_EQ(menu->GetSelectedItem(), nullptr);
    EXPECT_EQ(LogicRecord::calls, Calls{});
    // Eight more frames make 0.45 s in all, well past the end of the fade. Enter is then expected
    // exactly once, although the pointer rested on the button all the time.
    for (int i = 0; i < 8; ++i)
        Frame(0.05f);
    ASSERT_TRUE(menu->AreInputsEnabled());
    ASSERT_NE(menu->GetSelectedItem(), nullptr);
    EXPECT_TRUE(menu->GetSelectedItem()->HasName("Items|b"));
    EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicA:Enter"}));
}

// The keys of each effect read from a screen land in their own members; a
// shown menu stands every effect at its start.
TEST_F(MenuItemsTest, EffectKeysFromAScreenLandInTheirMembers)
{
    // Apart from the alphas and such, no two keys share a value, so a key that lands in a
    // neighbouring member, or start and target exchanged, cannot pass by chance.
    Menu* menu = Show("<MenuFadeEffect name=\"fade\" dynamic=\"true\" FadeStart=\"10,20,30,40\" "
                      "FadeTarget=\"50,60,70,80\" FadeTime=\"0.7\"/>"
                      "<MenuColorPulseEffect name=\"pulse\" dynamic=\"true\" FadeStart=\"90,100,110,120\" "
                      "FadeTarget=\"130,140,150,160\" Speed=\"3.5\" ReplaceColor=\"true\"/>"
                      "<MenuMoveEffect name=\"move\" dynamic=\"true\" StartOffset=\"3,4\" TargetOffset=\"-5,6\" "
                      "MoveTime=\"0.9\"/>"
                      "<MenuScaleEffect name=\"scale\" dynamic=\"true\" ScaleStart=\"0.5\" ScaleTarget=\"1.5\" "
                      "ScaleTime=\"0.4\"/>");
    // The names are looked up without a prefix, as the effects are only inspected here. GetEffect
    // asks for forward in any case; its value is not used.
    bool forward = false;
    auto* fade = dynamic_cast<MenuFadeEffect*>(menu->GetEffect("fade", forward));
    auto* pulse = dynamic_cast<MenuColorPulseEffect*>(menu->GetEffect("pulse", forward));
    auto* move = dynamic_cast<MenuMoveEffect*>(menu->GetEffect("move", forward));
    auto* scale = dynamic_cast<MenuScaleEffect*>(menu->GetEffect("scale", forward));
    ASSERT_TRUE(fade && pulse && move && scale);
    EXPECT_EQ(fade->fadeStart, Color(10, 20, 30, 40));
    EXPECT_EQ(fade->fadeTarget, Color(50, 60, 70, 80));
    EXPECT_FLOAT_EQ(fade->fadeTime, 0.7f);
    // No effect is applied in this test, so the current value shows where the loading left it: at
    // the start read from the screen and not at a default from before the keys were read.
    EXPECT_EQ(fade->currentValue, fade->fadeStart);
    EXPECT_EQ(pulse->fadeStart, Color(90, 100, 110, 120));
    EXPECT_EQ(pulse->fadeTarget, Color(130, 140, 150, 160));
    EXPECT_FLOAT_EQ(pulse->effectSpeed, 3.5f);
    EXPECT_TRUE(pulse->replaceColor);
    EXPECT_EQ(move->offsetStart, Vector2(3, 4));
    EXPECT_EQ(move->offsetTarget, Vector2(-5, 6));
    EXPECT_FLOAT_EQ(move->moveTime, 0.9f);
    EXPECT_EQ(move->currentValue, move->offsetStart);
    EXPECT_FLOAT_EQ(scale->scaleStart, 0.5f);
    EXPECT_FLOAT_EQ(scale->scaleTarget, 1.5f);
    EXPECT_FLOAT_EQ(scale->scaleTime, 0.4f);
    EXPECT_FLOAT_EQ(scale->currentValue, 0.5f);
}

// A menu marked not interactive clears the Interactive state of all its
// items when it loads: the pointer acts on none of them.
TEST_F(MenuItemsTest, AMenuThatIsNotInteractiveLetsThePointerActOnNoItem)
{
    // The pointer rests on the button from the beginning, so the missing Enter cannot be put down
    // to a pointer that never reached it.
    PointerAt(150.0f, 120.0f);
    Menu* menu = Show("<MenuGroup name=\"g\" dynamic=\"true\" Size=\"0,0,400,400\">"
                      "<MenuButton name=\"b\" dynamic=\"true\" Size=\"100,100,100,40\" OnCursorEnter=\"Enter\"/>"
                      "</MenuGroup>",
                      "MenuLogics=\"TestLogicA\" Interactive=\"false\"");
    MenuItem* button = menu->GetItem("b");
    ASSERT_NE(button, nullptr);
    // The state is checked on the group as well as on the button inside it, as the menu's setting
    // has to reach nested items too, not just those directly on the menu.
    EXPECT_FALSE(button->GetBoolState(MenuItem::STATE_INTERACTIVE));
    EXPECT_FALSE(menu->GetItem("g")->GetBoolState(MenuItem::STATE_INTERACTIVE));
    Frame();
    Frame();
    EXPECT_EQ(menu->GetSelectedItem(), nullptr);
    EXPECT_EQ(LogicRecord::calls, Calls{});
}

// An image writes its keys in its own section, the texture's marked for a
// file chooser, before the item's section.
TEST(MenuImageKeysTest, TheImageKeysComeFirstInTheirSectionTheTextureAFile)
{
    MenuImage image;
    RecordingSerializer writer;
    image.Serialize(&writer, "pic");
    // Besides checking the number of calls, this keeps the iterator begin() + 7 below within the
    // vector.
    ASSERT_GE(writer.calls.size(), 7u);
    const std::vector<std::string> first(writer.calls.begin(), writer.calls.begin() + 7);
    // The hint has to come right before the key it belongs to, and the item's section opens only
    // after the image's last own key.
    EXPECT_EQ(first, (std::vector<std::string>{"section MenuImage pic", "hint Texture", "key Texture",
                                               "key TextureRect", "key Color", "key BilinearFiltering",
                                               "section MenuItem pic"}));
    EXPECT_EQ(writer.calls.back(), "end");
}

// A button writes its highlight key and its caption's keys in its own
// section, then its image's section with the item's inside.
TEST(MenuImageKeysTest, AButtonWritesItsKeysThenItsImagesSection)
{
    MenuButton button;
    RecordingSerializer writer;
    button.Serialize(&writer, "ok");
    // The checks below step back five entries from the end and to both sides of a found one, so a
    // short record has to stop the test here.
    ASSERT_GE(writer.calls.size(), 20u);
    EXPECT_EQ(writer.calls[0], "section MenuButton ok");
    EXPECT_EQ(writer.calls[1], "key HighlightEffect");
    EXPECT_EQ(writer.calls[2], "key TextID");
    // The entry before this section is the last of the button's own keys, the one after it the
    // first of the image's. Both neighbours together show that the caption's keys are not mixed
    // into the image's section.
    const auto image = std::find(writer.calls.begin(), writer.calls.end(), "section MenuImage ok");
    ASSERT_NE(image, writer.calls.end());
    EXPECT_EQ(*(image - 1), "key DropShadow") << "the caption's keys come before the image's section";
    EXPECT_EQ(*(image + 1), "hint Texture");
    // After the last key of the item nothing but closings may follow: the sections are nested, so
    // a key written after the inner section had closed would stand between these ends.
    const std::vector<std::string> tail(writer.calls.end() - 5, writer.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"key OnCursorUpEffect", "end", "end", "end", "end"}));
}

// A button loads its image's texture, draws its caption centred in its own
// rectangle, and keeps a copy of its highlight effect standing at its start.
TEST_F(MenuItemsTest, AButtonLoadsItsTextureCentresItsCaptionAndIdlesItsHighlightAtItsStart)
{
    // The picture has four bytes a pixel and must be on the disc before Show, since the texture is
    // loaded along with the screen. Its width of 32 is what tells it from the placeholder later.
    TgaDesc picture;
    picture.width = 32;
    picture.height = 16;
    picture.pixels.assign(32 * 16 * 4, 60);
    const std::vector<uint8_t> tga = BuildTga(picture);
    disc.Write("common/Menu/button.tga", std::string(tga.begin(), tga.end()));
    Menu* menu = Show("<MenuFadeEffect name=\"glow\" dynamic=\"true\" FadeStart=\"255,255,255,40\" "
                      "FadeTarget=\"255,255,255,255\"/>"
                      "<MenuButton name=\"b\" dynamic=\"true\" Size=\"300,200,100,40\" Text=\"A\" "
                      "Texture=\"common/Menu/button.tga\" HighlightEffect=\"glow\"/>");
    auto* button = dynamic_cast<MenuButton*>(menu->GetItem("b"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->GetTexture(), nullptr);
    EXPECT_EQ(button->GetTexture()->GetWidth(), 32);
    auto* highlight = dynamic_cast<MenuFadeEffect*>(button->GetHighlightEffect());
    ASSERT_NE(highlight, nullptr);
    bool forward = false;
    // The highlight must be another object than the menu's "glow": two buttons naming the same
    // effect would otherwise drive one state between them.
    EXPECT_NE(highlight, menu->GetEffect("glow", forward)) << "a copy of its own";
    EXPECT_TRUE(highlight->IsFinished());
    // The start colour differs from the target in alpha alone, 40 against 255, so this also shows
    // that the copy took over the keys and not just the type.
    EXPECT_EQ(highlight->currentValue, Color(255, 255, 255, 40));
    Frame();
    GXHostTakePrimitives();
    manager.Render();
    const auto lists = Glyphs();
    ASSERT_EQ(lists.size(), 1u);
    float left = 1e9f, top = 1e9f;
    for (const GXVertexRecord& v : lists[0].vertices)
    {
        left = std::min(left, v.position[0]);
        top = std::min(top, v.position[1]);
    }
    // The button's centre is (350, 220), and the 8 x 12 glyph starts half its size before it: 350
    // - 4 and 220 - 6.
    EXPECT_NEAR(left, 346.0f, 0.01f);
    EXPECT_NEAR(top, 214.0f, 0.01f);
}

// An image loads its texture by name as every menu texture is loaded
// (synchronously, by the platform's file where there is one, the placeholder
// where there is none), draws it in its colour with its filtering, and its
// corners are corrected for the screen's aspect ratio.
TEST_F(MenuItemsTest, AnImageLoadsItsTextureAsMenusDoAndDrawsItWithItsColourAndFiltering)
{
    TgaDesc picture;
    picture.width = 64;
    picture.height = 32;
    picture.pixels.assign(64 * 32 * 4, 120);
    const std::vector<uint8_t> tga = BuildTga(picture);
    disc.Write("common/Menu/pic.tga", std::string(tga.begin(), tga.end()));
    Menu* menu = Show("<MenuImage name=\"coloured\" dynamic=\"true\" Size=\"100,100,100,40\" "
                      "Texture=\"common/Menu/pic.tga\" Color=\"10,20,30,255\"/>"
                      "<MenuImage name=\"missing\" dynamic=\"true\" Size=\"100,100,100,40\" "
                      "Texture=\"common/Menu/none.tga\" BilinearFiltering=\"false\"/>");
    // The manager keeps the requests it was given, so the way the image asked for its texture can
    // be read afterwards. The request is searched for by name, because other textures are asked
    // for as well.
    const auto& asked = TextureManager::Instance().requests;
    const auto request = std::find_if(asked.begin(), asked.end(), [](const TextureManager::LoadRequest& r)
                                      { return std::string(r.fileName.c_str()) == "common/Menu/pic.tga"; });
    ASSERT_NE(request, asked.end());
    EXPECT_FALSE(request->asynchron);
    EXPECT_TRUE(request->tryDifferentLocations);
    EXPECT_TRUE(request->loadMissing);
    EXPECT_EQ(request->hint, HEAPHINT_MEM2);
    using R = RenderStates;
    // The first image sets a colour and leaves the filtering at its default, the second does the
    // reverse, so the two together cover both keys and both defaults. A width of 4 is the
    // placeholder's, against 64 for the real picture.
    const struct
    {
        const char* name;
        int textureWidth;
        Color colour;
        R::SamplerFilter filter;
    } cases[] = {{"coloured", 64, Color(10, 20, 30, 255), R::FILTER_LINEAR},
                 {"missing", 4, Color::WHITE, R::FILTER_POINT}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both images have the same rectangle, and the filter is read from the render states after
        // drawing, where the last drawn item decides. So one image at a time is shown.
        for (const auto& other : cases)
            menu->GetItem(other.name)->SetBoolState(MenuItem::STATE_VISIBLE, other.name == c.name, false);
        Frame();
        Render2d::Instance().TakeQuads();
        manager.Render();
        const std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
        ASSERT_EQ(quads.size(), 1u);
        ASSERT_NE(quads[0].texture, nullptr);
        EXPECT_EQ(quads[0].texture->GetWidth(), c.textureWidth);
        EXPECT_EQ(quads[0].color, c.colour);
        EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::SAMPLER_MINFILTER), RsValue(c.filter));
        EXPECT_EQ(RenderStatesCache::GetHardwareValue(R::SAMPLER_MAGFILTER), RsValue(c.filter));
    }
    // The width alone would not prove it: the image of the absent file has to hold the manager's
    // own placeholder, which is shared and not a texture made for it.
    EXPECT_EQ(dynamic_cast<MenuImage*>(menu->GetItem("missing"))->GetTexture(),
              TextureManager::Instance().missingTexture);
    // A narrower screen squeezes x about the frame buffer's middle (512).
    Align2d::correctionRatio = Vector2(0.75f, 1.0f);
    // No Frame runs after the ratio is changed: the correction belongs to the drawing, not to the
    // alignment, and must show at once. The image left visible by the loop is "missing".
    Render2d::Instance().TakeQuads();
    manager.Render();
    const std::vector<Render2d::Quad> squeezed = Render2d::Instance().TakeQuads();
    ASSERT_EQ(squeezed.size(), 1u);
    // The left edge at 100 lies 412 before the middle, which shrinks to 309 and gives 203; the
    // width goes from 100 to 75. The ratio for y is 1, so the top stays at 100.
    EXPECT_NEAR(squeezed[0].rect.x, 512.0f - 412.0f * 0.75f, 1e-3f);
    EXPECT_NEAR(squeezed[0].rect.width, 75.0f, 1e-3f);
    EXPECT_NEAR(squeezed[0].rect.y, 100.0f, 1e-3f);
}

// The shadow is an outline of four copies two pixels off each corner, in
// the shadow colour with the alpha the fade gives the text; the text itself
// comes last.
TEST_F(MenuItemsTest, ADropShadowOutlinesTheTextInItsColourWithTheTextsFadedAlpha)
{
    // The fade is white with an alpha of 100, so it leaves the colours alone and changes the alpha
    // only. ShadowColor asks for 255, which makes it visible whether the shadow follows the fade
    // or its own key.
    Menu* menu = Show("<MenuFadeEffect name=\"dim\" dynamic=\"true\" FadeStart=\"255,255,255,100\" "
                      "FadeTarget=\"255,255,255,100\"/>"
                      "<MenuText name=\"t\" dynamic=\"true\" Text=\"A\" Size=\"100,100,100,40\" DropShadow=\"true\" "
                      "ShadowColor=\"10,20,30,255\" TextColor=\"200,210,220,255\"/>");
    MenuText* text = dynamic_cast<MenuText*>(menu->GetItem("t"));
    ASSERT_NE(text, nullptr);
    bool forward = false;
    text->ApplyEffect(menu->GetEffect("Start dim", forward), true);
    Frame();
    GXHostTakePrimitives();
    manager.Render();
    const auto lists = Glyphs();
    // Four copies and the text itself; the index 4 below relies on the text being the last.
    ASSERT_EQ(lists.size(), 5u);
    const GXVertexRecord& own = lists[4].vertices[0];
    // The alpha is taken from the text as drawn, so that the copies can be compared with it
    // exactly, while its own value may be off by one from the rounding on the way from 100.
    const uint32_t alpha = own.color[0] & 0xFF;
    EXPECT_EQ(own.color[0] >> 8, (200u << 16) | (210u << 8) | 220u);
    EXPECT_NEAR(static_cast<double>(alpha), 100.0, 1.0);
    const float offsets[4][2] = {{2, 2}, {-2, 2}, {2, -2}, {-2, -2}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const GXVertexRecord& copy = lists[static_cast<size_t>(i)].vertices[0];
        EXPECT_EQ(copy.color[0], (10u << 24) | (20u << 16) | (30u << 8) | alpha);
        EXPECT_FLOAT_EQ(copy.position[0] - own.position[0], offsets[i][0]);
        EXPECT_FLOAT_EQ(copy.position[1] - own.position[1], offsets[i][1]);
    }
    // The faded alpha is written back to shadowColor: the member was read as 255 and stands near
    // 100 / 255 after drawing. Code that reads it after a render does not get the value from the
    // screen.
    EXPECT_NEAR(text->shadowColor.alpha * 255.0f, static_cast<float>(alpha), 1.0f) << "the member keeps the alpha";
}

// The bar across a text starts at the rectangle's left edge, is as long as
// the text is wide and 10 high, centred on the rectangle's height, in the
// tinted crossing-out colour; it turns by the item's angle plus its own.
TEST_F(MenuItemsTest, TheStrikeThroughBarSpansTheTextAndTurnsByBothAngles)
{
    const float quarter = Math::PI * 0.5f;
    // "abc" is 3 x 8 = 24 wide, and the middle of the rectangle's height is 220, so the flat bar
    // runs from (100, 215) to (124, 225) with its centre at (112, 220). Turned a quarter about
    // that centre it starts at (107, 208). In "turned" the item's 0.5 and the bar's remainder add
    // up to the same quarter.
    const struct
    {
        const char* name;
        float barAngle;
        FRect bounds;
    } cases[] = {{"flat", 0.0f, FRect(100, 215, 24, 10)},
                 {"up", quarter, FRect(107, 208, 10, 24)},
                 {"turned", quarter - 0.5f, FRect(107, 208, 10, 24)}};
    // Glyphs of their own size: a turned rectangle measures a hair short.
    const std::string keys = "dynamic=\"true\" Text=\"abc\" Size=\"100,200,300,40\" DynamicScale=\"false\"";
    Menu* menu = Show("<MenuText name=\"flat\" " + keys + "/><MenuText name=\"up\" " + keys +
                      "/><MenuText name=\"turned\" Angle=\"0.5\" " + keys + "/>");
    for (const auto& c : cases)
    {
        MenuText* text = dynamic_cast<MenuText*>(menu->GetItem(c.name));
        ASSERT_NE(text, nullptr);
        // The bar is switched on through the members, after the menu was shown; the drawing has to
        // pick it up without the text being set again.
        text->strikeThrough = true;
        text->strikeThroughColor = Color(40, 50, 60, 255);
        text->strikeThroughAngle = c.barAngle;
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& other : cases)
            menu->GetItem(other.name)->SetBoolState(MenuItem::STATE_VISIBLE, other.name == c.name, false);
        Frame();
        // The render is recorded twice: Render2d keeps the quad with its rectangle, colour and
        // texture, the pipe keeps the vertices with their texture coordinates. Both are emptied
        // first so that they describe the same drawing.
        Render2d::Instance().TakeQuads();
        GXHostTakePrimitives();
        manager.Render();
        const std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
        const std::vector<GXPrimitiveRecord> strips = Quads();
        ASSERT_EQ(quads.size(), 1u);
        ASSERT_EQ(strips.size(), 1u);
        const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}}; // strip order
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(strips[0].vertices[static_cast<size_t>(i)].texCoord[0][0], uvs[i][0]) << i;
            EXPECT_FLOAT_EQ(strips[0].vertices[static_cast<size_t>(i)].texCoord[0][1], uvs[i][1]) << i;
        }
        const Render2d::Quad& bar = quads[0];
        // Checked first, as otherwise the comparison below could hold with both textures null.
        ASSERT_NE(manager.GetStrikeThroughTexture(), nullptr);
        EXPECT_EQ(bar.texture, manager.GetStrikeThroughTexture());
        EXPECT_TRUE(bar.freeQuad);
        EXPECT_EQ(bar.color, Color(40, 50, 60, 255));
        EXPECT_NEAR(bar.rect.x, c.bounds.x, 0.01f);
        EXPECT_NEAR(bar.rect.y, c.bounds.y, 0.01f);
        EXPECT_NEAR(bar.rect.width, c.bounds.width, 0.01f);
        EXPECT_NEAR(bar.rect.height, c.bounds.height, 0.01f);
    }
}

// ---- Slider ------------------------------------------------------------------------------------

class MenuSliderTest : public MenuItemsTest
{
protected:
    // Shows a slider of 200 x 20 at (100, 100) and selects it. The keys are appended to the same
    // element, so they must not repeat those given here. The result is null if the item is not a
    // slider, which the callers may assert.
    MenuSlider* ShowSlider(const std::string& keys)
    {
        Menu* menu = Show("<MenuSlider name=\"s\" dynamic=\"true\" Size=\"100,100,200,20\" ItemsTexture=\"\" " +
                          keys + "/>");
        menu->Select("s");
        return dynamic_cast<MenuSlider*>(menu->GetItem("s"));
    }
};

TEST_F(MenuSliderTest, ValuesAreClampedSnappedAndPulledToTheEnds)
{
    MenuSlider* slider = ShowSlider("OnValueChanged=\"Changed\"");
    ASSERT_NE(slider, nullptr);
    // The range here is 0 to 100. 33 and 46 go to the nearest step, 30 and 50; 4 and 96 lie within
    // 5 of an end and go there; values outside are clamped.
    const float cases[][2] = {{4.0f, 0.0f}, {96.0f, 100.0f}, {33.0f, 30.0f}, {-50.0f, 0.0f}, {250.0f, 100.0f},
                              {46.0f, 50.0f}};
    for (const auto& c : cases)
    {
        LogicRecord::calls.clear();
        // With true as the second argument the shown value does not glide but takes the new value
        // at once, which is why displayValue can be checked without a frame. Each call sends
        // Changed exactly once.
        slider->SetValue(c[0], true);
        EXPECT_FLOAT_EQ(slider->currentValue, c[1]) << c[0];
        EXPECT_FLOAT_EQ(slider->displayValue, c[1]) << c[0];
        EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicA:Changed"})) << c[0];
    }
}

// A range away from zero: shares, steps and the handle count from the
// minimum; within 5 % of either end (inclusive) the value goes to that end.
TEST_F(MenuSliderTest, ARangeAwayFromZeroSnapsFromItsMinimumAndPullsAtFivePercent)
{
    MenuSlider* slider = ShowSlider("MinValue=\"20\" MaxValue=\"220\" SlideInterval=\"5\"");
    ASSERT_NE(slider, nullptr);
    // The range is 200 long, so the pull reaches 10 from either end: 30 goes to 20 and 210 to 220,
    // while 31 and 209 are past it and take the nearest step of 5. Steps count from 20: 82 is 12.4
    // steps and goes to 80, 83 is 12.6 and goes to 85.
    const float cases[][2] = {{30.0f, 20.0f},   {31.0f, 30.0f},   {209.0f, 210.0f}, {210.0f, 220.0f}, {82.0f, 80.0f},
                              {83.0f, 85.0f},   {-5.0f, 20.0f},   {300.0f, 220.0f}, {120.0f, 120.0f}};
    for (const auto& c : cases)
    {
        slider->SetValue(c[0], true);
        // No frame runs between SetValue and these checks, so the handle's rectangle must have
        // been moved by SetValue itself. For 120, half of the range, it stands at 116 + 76 = 192.
        EXPECT_FLOAT_EQ(slider->currentValue, c[1]) << c[0];
        // The track from 116 holds the handle's 16 and 152 more.
        EXPECT_NEAR(slider->itemRects[MenuSlider::ITEM_HANDLE].rect.x, 116.0f + 152.0f * (c[1] - 20.0f) / 200.0f,
                    1e-3f)
            << c[0];
    }
}

TEST_F(MenuSliderTest, MenuLeftStepsDownGlidesAndAnswersOneAlsoAtTheEnd)
{
    MenuSlider* slider = ShowSlider("");
    slider->SetValue(30.0f, true);
    MessageServer& server = MessageServer::Instance();
    // One step to the left takes 20 off, from 30 to 10. The value changes at once, while the shown
    // value stays at 30 and glides there during the next frames.
    EXPECT_EQ(server.SendMessage(slider, server.GetMessageId("menu left"), nullptr), 1);
    EXPECT_FLOAT_EQ(slider->currentValue, 10.0f);
    EXPECT_FLOAT_EQ(slider->displayValue, 30.0f);
    for (int i = 0; i < 5; ++i)
        Frame(0.02f);
    EXPECT_NEAR(slider->displayValue, 20.0f, 1e-3f) << "half way after 0.1 s";
    for (int i = 0; i < 5; ++i)
        Frame(0.02f);
    EXPECT_NEAR(slider->displayValue, 10.0f, 1e-3f) << "there after 0.2 s";
    // At the minimum there is nowhere left to step, but the slider still answers 1, so that the
    // sender takes the key as used.
    slider->SetValue(0.0f, true);
    EXPECT_EQ(server.SendMessage(slider, server.GetMessageId("menu left"), nullptr), 1);
    EXPECT_FLOAT_EQ(slider->currentValue, 0.0f);

    // With the pad's directions on, left and right keep the selection on it.
    CommonSettings::Instance().dpadJoystickInputEnabled = true;
    // The value goes up from 0 by one step of 20, so this input acts as a step to the right. The
    // selection must remain on the slider even though a direction was pressed.
    mapper.actions[115] = 1.0f;
    Frame();
    EXPECT_FLOAT_EQ(slider->currentValue, 20.0f);
    EXPECT_EQ(slider->GetMenu()->GetSelectedItem(), slider);
}

TEST_F(MenuSliderTest, APressOnAButtonEndsAtThatEnd)
{
    // The press has to carry the value all the way to the end, from 0.5 to 0 and then from 0 to 1,
    // and not by a single ClickInterval of 0.1.
    MenuSlider* slider = ShowSlider("MinValue=\"0\" MaxValue=\"1\" ClickInterval=\"0.1\" SlideInterval=\"0.1\"");
    slider->SetValue(0.5f, true);
    // The buttons take the outer 16 pixels on each side: the left one from 100 to 116, the right
    // one from 284 to 300. Both places are the middle of a button.
    const struct
    {
        float x;
        float value;
    } presses[] = {{108.0f, 0.0f}, {292.0f, 1.0f}};
    for (const auto& press : presses)
    {
        PointerAt(press.x, 110.0f);
        // The first frame brings the pointer over the button, the second one delivers the press
        // there. The input is then taken back, so that the next place does not start with it held.
        Frame();
        mapper.actions[116] = mapper.actions[118] = 1.0f;
        Frame();
        mapper.actions[116] = mapper.actions[118] = 0.0f;
        EXPECT_FLOAT_EQ(slider->currentValue, press.value) << press.x;
        EXPECT_FALSE(slider->isSlidingHandle) << "a button is not the handle";
    }
}

TEST_F(MenuSliderTest, ADragFollowsThePointersXOutsideTooUntilAIsReleased)
{
    MenuSlider* slider = ShowSlider("");
    slider->SetValue(0.0f, true);
    // Lets the menu lay out the slider, so that the handle stands at its place before the pointer
    // is aimed at it.
    Frame();
    // The handle at 0 sits right of the left button: (116, 100) to (132, 120).
    PointerAt(120.0f, 110.0f);
    Frame();
    mapper.actions[118] = 1.0f;
    Frame();
    // Taking the press back does not end the drag: the handle follows until the release, the
    // separate action 119 below, has been seen.
    mapper.actions[118] = 0.0f;
    ASSERT_TRUE(slider->isSlidingHandle);
    // The track is 200 - (2 x 16 + 16) = 152 long: 76 pixels are half the range.
    PointerAt(196.0f, 400.0f);
    Frame();
    // From 120 to 196 the pointer moves 76 pixels, and 76 / 152 of 100 is 50. Its y of 400 is far
    // below the slider, so only x counts during a drag.
    EXPECT_FLOAT_EQ(slider->currentValue, 50.0f);
    // Far to the right of the track the value stops at the maximum instead of growing with the
    // pointer.
    PointerAt(900.0f, 110.0f);
    Frame();
    EXPECT_FLOAT_EQ(slider->currentValue, 100.0f);
    mapper.actions[119] = 1.0f;
    Frame();
    mapper.actions[119] = 0.0f;
    EXPECT_FALSE(slider->isSlidingHandle);
    PointerAt(120.0f, 400.0f);
    Frame();
    EXPECT_FLOAT_EQ(slider->currentValue, 100.0f) << "no longer follows";
}

TEST_F(MenuSliderTest, AnEmptyRangeStandsAtItsMinimumWithTheHandleAtTheStart)
{
    // With minimum and maximum equal the share of the value would be 0 / 0. The slider has to
    // avoid that division, as a handle place that is not a number would spread into the parts laid
    // out from it.
    MenuSlider* slider = ShowSlider("MinValue=\"5\" MaxValue=\"5\"");
    slider->SetValue(9.0f, true);
    EXPECT_FLOAT_EQ(slider->currentValue, 5.0f);
    Frame();
    EXPECT_TRUE(std::isfinite(slider->itemRects[MenuSlider::ITEM_HANDLE].rect.x));
    EXPECT_FLOAT_EQ(slider->itemRects[MenuSlider::ITEM_HANDLE].rect.x, 116.0f);
    // An empty range hides nothing: all five parts are still drawn.
    EXPECT_EQ(Drawn().size(), 5u);
}

// Five parts of one texture, each its own slice and colour, drawn full,
// empty, left, right, handle; the highlight texture goes to the handle of a
// selected slider and to a button under the pointer.
TEST_F(MenuSliderTest, ThePartsAreDrawnInOrderWithTheirSlicesColoursAndTextures)
{
    TgaDesc sheet;
    sheet.width = 128;
    sheet.height = 8;
    sheet.pixels.assign(128 * 8 * 4, 200);
    const std::vector<uint8_t> sheetBytes = BuildTga(sheet);
    disc.Write("common/Menu/sheet.tga", std::string(sheetBytes.begin(), sheetBytes.end()));
    // The same description is used again for the highlight texture. When the width changes, the
    // pixels have to be assigned anew, as their number must match width x height x 4.
    sheet.width = 64;
    sheet.pixels.assign(64 * 8 * 4, 100);
    const std::vector<uint8_t> highBytes = BuildTga(sheet);
    disc.Write("common/Menu/sheet-high.tga", std::string(highBytes.begin(), highBytes.end()));
    Menu* menu = Show("<MenuSlider name=\"s\" dynamic=\"true\" Size=\"100,100,200,20\" "
                      "ItemsTexture=\"common/Menu/sheet.tga\" ItemsHighlightTexture=\"common/Menu/sheet-high.tga\" "
                      "BackgroundEmptyStart=\"0\" BackgroundEmptyWidth=\"24\" BackgroundFullStart=\"24\" "
                      "BackgroundFullWidth=\"32\" ButtonLeftStart=\"56\" ButtonLeftWidth=\"12\" "
                      "ButtonRightStart=\"72\" ButtonRightWidth=\"0\" HandleStart=\"100\" HandleWidth=\"16\" "
                      "BackgroundEmpty=\"10,0,0,255\" BackgroundFull=\"0,20,0,255\" ButtonLeft=\"0,0,30,255\" "
                      "ButtonRight=\"40,40,0,255\" Handle=\"0,50,50,255\"/>");
    MenuSlider* slider = dynamic_cast<MenuSlider*>(menu->GetItem("s"));
    ASSERT_NE(slider, nullptr);
    // Both textures must be there and the first must be the 128 wide picture, since the slices
    // below are worked out as texels / 128.
    ASSERT_NE(slider->texture, nullptr);
    ASSERT_NE(slider->textureHigh, nullptr);
    ASSERT_EQ(slider->texture->GetWidth(), 128);
    slider->SetValue(30.0f, true);
    Frame();
    // The track runs from 116 for 168; the handle at 30 % of 168 - 16.
    const float handleX = 116.0f + 152.0f * 0.3f;
    // Listed in drawing order, as the loops go by index. The right button has a slice width of 0,
    // which stands for the rest of the texture: its slice runs from 72 / 128 to 1.0.
    const struct
    {
        const char* part;
        float x, width, u0, u1;
        Color colour;
    } parts[] = {{"full", 116.0f, handleX - 116.0f, 24 / 128.0f, 56 / 128.0f, Color(0, 20, 0, 255)},
                 {"empty", handleX + 16.0f, 284.0f - handleX - 16.0f, 0.0f, 24 / 128.0f, Color(10, 0, 0, 255)},
                 {"left", 100.0f, 16.0f, 56 / 128.0f, 68 / 128.0f, Color(0, 0, 30, 255)},
                 {"right", 284.0f, 16.0f, 72 / 128.0f, 1.0f, Color(40, 40, 0, 255)},
                 {"handle", handleX, 16.0f, 100 / 128.0f, 116 / 128.0f, Color(0, 50, 50, 255)}};
    auto draw = [&](std::vector<Render2d::Quad>& quads, std::vector<GXPrimitiveRecord>& strips)
    {
        Render2d::Instance().TakeQuads();
        GXHostTakePrimitives();
        manager.Render();
        quads = Render2d::Instance().TakeQuads();
        strips = Quads();
    };
    std::vector<Render2d::Quad> quads;
    std::vector<GXPrimitiveRecord> strips;
    // This first drawing has the pointer off the slider and nothing selected, so all five parts
    // are expected with the plain texture.
    draw(quads, strips);
    ASSERT_EQ(quads.size(), 5u);
    ASSERT_EQ(strips.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(parts[i].part);
        EXPECT_NEAR(quads[i].rect.x, parts[i].x, 1e-3f);
        EXPECT_NEAR(quads[i].rect.width, parts[i].width, 1e-3f);
        EXPECT_FLOAT_EQ(quads[i].rect.y, 100.0f);
        EXPECT_FLOAT_EQ(quads[i].rect.height, 20.0f);
        EXPECT_EQ(quads[i].color, parts[i].colour);
        EXPECT_EQ(quads[i].texture, slider->texture);
        EXPECT_NEAR(strips[i].vertices[0].texCoord[0][0], parts[i].u0, 1e-5f);
        EXPECT_NEAR(strips[i].vertices[3].texCoord[0][0], parts[i].u1, 1e-5f);
        EXPECT_FLOAT_EQ(strips[i].vertices[0].texCoord[0][1], 0.0f);
        EXPECT_FLOAT_EQ(strips[i].vertices[3].texCoord[0][1], 1.0f);
    }
    // Under the pointer (its left edge counts) the right button lights and
    // the slider, selected by the pointer, lights its handle; the pointer
    // gone, the handle alone stays lit.
    const struct
    {
        float pointerX;
        std::vector<int> lit;
    } lights[] = {{284.0f, {3, 4}}, {-100.0f, {4}}};
    for (const auto& light : lights)
    {
        PointerAt(light.pointerX, 110.0f);
        Frame();
        draw(quads, strips);
        ASSERT_EQ(quads.size(), 5u);
        for (int i = 0; i < 5; ++i)
        {
            const bool lit = std::find(light.lit.begin(), light.lit.end(), i) != light.lit.end();
            EXPECT_EQ(quads[static_cast<size_t>(i)].texture, lit ? slider->textureHigh : slider->texture)
                << parts[i].part << " with the pointer at " << light.pointerX;
        }
    }
}

// Hidden parts are not drawn; a hidden button gives its width to the track.
// A segmented full part shows only the filled share of its slice.
TEST_F(MenuSliderTest, HiddenPartsGiveWayAndASegmentedFullPartShowsItsShare)
{
    // The value is 25 of 100. With a handle the fill is a quarter of what the handle can travel:
    // 152 with both buttons, 168 with one hidden. So without the left button the track starts at
    // 100, the handle stands at 142 and the empty part begins at 158.
    const struct
    {
        const char* keys;
        std::vector<float> xs; // the drawn parts' left edges, in drawing order
        float fullU1;
    } cases[] = {
        {"ShowHandle=\"false\" ShowEmptyBar=\"false\"", {116.0f, 100.0f, 284.0f}, 1.0f},
        {"ShowLeftButton=\"false\"", {100.0f, 100.0f + 168.0f * 0.25f + 16.0f, 284.0f, 100.0f + 168.0f * 0.25f},
         1.0f},
        {"ShowRightButton=\"false\" ShowFullBar=\"false\"", {116.0f + 168.0f * 0.25f + 16.0f, 100.0f,
                                                            116.0f + 168.0f * 0.25f}, 0.0f},
        {"RenderFullBarSegment=\"true\" BackgroundFullStart=\"32\" BackgroundFullWidth=\"64\"",
         {116.0f, 116.0f + 152.0f * 0.25f + 16.0f, 100.0f, 284.0f, 116.0f + 152.0f * 0.25f}, 0.25f + 0.25f * 0.5f},
    };
    // In the segmented case the slice runs from 32 / 128 = 0.25 over 64 / 128 = 0.5. A quarter of
    // it is filled, so the right edge is 0.25 + 0.5 x 0.25 = 0.375. The other cases give no slice
    // and show the texture up to 1.0.
    TgaDesc sheet;
    sheet.width = 128;
    sheet.height = 4;
    sheet.pixels.assign(128 * 4 * 4, 70);
    const std::vector<uint8_t> sheetBytes = BuildTga(sheet);
    disc.Write("common/Menu/bar.tga", std::string(sheetBytes.begin(), sheetBytes.end()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        // Each case gets a screen of its own, Bar0 to Bar3 by its index, so that ShowMenu loads
        // the keys of this case and not a menu already loaded under the same name.
        const std::string screen = "Bar" + std::to_string(&c - cases);
        Screen(screen, "", std::string("<MenuSlider name=\"s\" dynamic=\"true\" Size=\"100,100,200,20\" "
                                       "ItemsTexture=\"common/Menu/bar.tga\" SlideInterval=\"25\" ") +
                               c.keys + "/>");
        Menu* menu = manager.ShowMenu(screen.c_str());
        ASSERT_NE(menu, nullptr);
        MenuSlider* slider = dynamic_cast<MenuSlider*>(menu->GetItem("s"));
        ASSERT_NE(slider, nullptr);
        // SlideInterval is 25 in the screen so that this value lies on a step and is kept as it
        // is; a step of 10 would move it and with it all the expected edges.
        slider->SetValue(25.0f, true);
        Frame();
        Render2d::Instance().TakeQuads();
        GXHostTakePrimitives();
        manager.Render();
        const std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
        const std::vector<GXPrimitiveRecord> strips = Quads();
        // Asserted before the loop, because the index is used for the expected edges as well.
        ASSERT_EQ(quads.size(), c.xs.size());
        for (size_t i = 0; i < quads.size(); ++i)
            EXPECT_NEAR(quads[i].rect.x, c.xs[i], 1e-3f) << i;
        // A fullU1 of 0 marks the case in which the full part is hidden. In the others it is the
        // first part drawn, so strips[0] is the one to look at.
        if (c.fullU1 > 0.0f)
        {
            EXPECT_NEAR(strips[0].vertices[3].texCoord[0][0], c.fullU1, 1e-5f);
        }
        // The menu stays open when the next case shows its own, so its slider is hidden here;
        // otherwise its quads would be counted with those of the next one.
        slider->SetBoolState(MenuItem::STATE_VISIBLE, false, false);
    }
}

} // namespace
} // namespace MenuTest
