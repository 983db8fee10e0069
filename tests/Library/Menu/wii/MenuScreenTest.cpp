// Screens and their loader: the two file forms, the platform filter, orphans,
// effect names, logic lists, tab order, text preparation and selection.
#include "Library/Menu/Effects/MenuEffects.h"
#include "Library/Menu/Items/MenuButton.h"
#include "tests/Library/Menu/wii/MenuFixture.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace MenuTest
{
namespace
{

using MenuScreenTest = MenuFixture;

// The two files of one screen hold buttons with different names, so the loaded tree itself shows
// which file was read. Where neither file exists the caller still gets a menu it can use, not
// null.
TEST_F(MenuScreenTest, TheBinaryFormIsReadAloneAndNeitherFormGivesAnEmptyMenu)
{
    Screen("Both", "", "<MenuButton name=\"fromText\" dynamic=\"true\"/>");
    Screen("Both", "", "<MenuButton name=\"fromBinary\" dynamic=\"true\"/>", true);
    Menu* both = manager.LoadMenu("Both");
    ASSERT_NE(both, nullptr);
    EXPECT_NE(both->GetItem("fromBinary"), nullptr);
    EXPECT_EQ(both->GetItem("fromText"), nullptr);

    // The capture opens after the first load, so the warning it holds can only come from the
    // screen without files.
    ScopedReportCapture reports;
    Menu* none = manager.ShowMenu("Nowhere");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "Failed to load settings from '<CP>\\Menu\\Screens\\Nowhere.xml'!"));
    EXPECT_EQ(none->rootItem->GetChildCount(), 0);
    EXPECT_EQ(none->GetLogicCount(), 0);
    EXPECT_EQ(manager.GetFrontMenu(), none);
}

// Each row spoils the binary copy of the same screen in its own way. The text copy must then be
// loaded, and the row's message must say why.
TEST_F(MenuScreenTest, AMissingOrDamagedBinaryScreenGivesWayToItsTextCopyWithAReport)
{
    const std::string binary = "wii/Menu/Screens/Slots.binxml";
    // The loader adds this general message when the serializer has reported the file as corrupt. A
    // missing file or an unknown class gets a loader message of its own, which already names the
    // text copy.
    const char* refused =
        "MenuLoader: the binary screen '<PP>\\Menu\\Screens\\Slots.binxml' is refused; its text "
        "copy '<CP>\\Menu\\Screens\\Slots.xml' is read";
    const struct
    {
        const char* name;
        // Changes the whole file in place. Index 5 of MenuButton is its first u, so a v written
        // there gives MenuBvtton, the name that row's report quotes.
        std::function<void(std::string&)> damage; // null: the file is gone
        const char* report;
        bool refused;
    } cases[] = {
        {"missing", nullptr,
         "MenuLoader: the binary screen '<PP>\\Menu\\Screens\\Slots.binxml' is missing; its text copy "
         "'<CP>\\Menu\\Screens\\Slots.xml' is read",
         false},
        {"header zeroed", [](std::string& b) { std::fill_n(b.begin(), 12, '\0'); },
         "BinaryXmlSerializer: '<PP>\\Menu\\Screens\\Slots.binxml' is corrupt: the element at byte 0 has no "
         "valid name; nothing is read",
         true},
        {"cut short", [](std::string& b) { b.resize(b.size() - 3); },
         "BinaryXmlSerializer: '<PP>\\Menu\\Screens\\Slots.binxml' is corrupt: ", true},
        {"a class name flipped", [](std::string& b) { b[b.find("MenuButton") + 5] = 'v'; },
         "MenuLoader: the binary screen '<PP>\\Menu\\Screens\\Slots.binxml' names the class [MenuBvtton], "
         "which the "
         "game lacks; its text copy '<CP>\\Menu\\Screens\\Slots.xml' is read",
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both copies are written anew for each row, since the row before removed or damaged the
        // binary one.
        Screen("Slots", "", "<MenuButton name=\"fromText\" dynamic=\"true\"/>");
        Screen("Slots", "", "<MenuButton name=\"fromBinary\" dynamic=\"true\"/>", true);
        std::string bytes = disc.Read(binary);
        // The damage functions index into the bytes without a check of their own, so an empty read
        // has to end the test here.
        ASSERT_FALSE(bytes.empty());
        // An empty std::function throws when called, so the row for the missing file must take the
        // other branch.
        if (c.damage)
        {
            c.damage(bytes);
            disc.Write(binary, bytes);
        }
        else
        {
            std::filesystem::remove(disc.Path() / binary);
        }
        // The root is set again once the disc folder has its final content for this row, and
        // before the load.
        DVDSetRoot(disc.String().c_str());
        // One capture per row: a message from an earlier row cannot satisfy a later one.
        ScopedReportCapture reports;
        Menu* menu = manager.LoadMenu("Slots");
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu->GetItem("fromText"), nullptr) << "the text copy is read";
        EXPECT_EQ(menu->GetItem("fromBinary"), nullptr);
        // A part of the message is enough to match, so the row that is cut short gives only the
        // beginning and leaves the reason after the colon open.
        EXPECT_TRUE(reports.Contains(c.report));
        EXPECT_EQ(reports.Contains(refused), c.refused);
        // The next row loads the same name, so this row's menu is removed first.
        manager.UnloadMenu("Slots");
    }
}

// Without a text copy to turn to, an unknown class costs just the one object, while a corrupt
// start costs the whole screen.
TEST_F(MenuScreenTest, WithoutATextCopyADamagedBinaryScreenIsEmptyAndAnUnknownClassIsSkipped)
{
    Screen("Lone", "", "<MenuButton name=\"ok\" dynamic=\"true\"/><MenuGauge name=\"odd\" dynamic=\"true\"/>",
           true);
    {
        // The inner block ends this capture before the second one below begins.
        ScopedReportCapture reports;
        Menu* menu = manager.LoadMenu("Lone");
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu->GetItem("ok"), nullptr) << "the binary screen is read, less the unknown object";
        EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                     "BinaryXmlSerializer: '<PP>\\Menu\\Screens\\Lone.binxml': "
                                     "the object 'Lone|odd' of class [MenuGauge] could not be "
                                     "created"));
        manager.UnloadMenu("Lone");
    }
    std::string bytes = disc.Read("wii/Menu/Screens/Lone.binxml");
    // The same zeroing as in the row "header zeroed" above. With no text copy to take over, two
    // reports follow: the corrupt binary, then the text file that failed to load.
    std::fill_n(bytes.begin(), 12, '\0');
    disc.Write("wii/Menu/Screens/Lone.binxml", bytes);
    DVDSetRoot(disc.String().c_str());
    ScopedReportCapture reports;
    Menu* menu = manager.ShowMenu("Lone");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->rootItem->GetChildCount(), 0);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "'<PP>\\Menu\\Screens\\Lone.binxml' is corrupt"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "Failed to load settings from '<CP>\\Menu\\Screens\\Lone.xml'!"));
    EXPECT_EQ(manager.GetFrontMenu(), menu) << "the empty screen is shown";
}

// One XML text goes to the loader twice, as it stands and compiled to bytes, and must give the
// same item and the same logics both times.
TEST_F(MenuScreenTest, AScreenInMemoryReadsAsItsFileWouldAndBadBytesGiveAnEmptyMenu)
{
    // The list has no comma, so it splits at the semicolon into A and B, the count of 2 expected
    // below.
    const std::string xml = "<root><Menu name=\"Memory\" MenuLogics=\"A;B\">"
                            "<MenuButton name=\"ok\" dynamic=\"true\"/></Menu></root>";
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(BinXmlCompiler::CompileText(xml, bytes));
    MenuLoader& loader = manager.GetLoader();
    // The last argument tells the form of the bytes: false for text, true for binary. The file
    // name passed along is the one a report quotes.
    Menu* text = loader.LoadMenuFromMemory("Memory", false, "memory.xml", xml.data(),
                                           static_cast<unsigned>(xml.size()), false);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->GetItem("ok"), nullptr);
    EXPECT_EQ(text->GetLogicCount(), 2);
    // Both loads use the name Memory, so the first menu goes before the second is made.
    manager.UnloadMenu("Memory");
    Menu* binary = loader.LoadMenuFromMemory("Memory", false, "memory.binxml", bytes.data(),
                                             static_cast<unsigned>(bytes.size()), true);
    ASSERT_NE(binary, nullptr);
    EXPECT_NE(binary->GetItem("ok"), nullptr);
    EXPECT_EQ(binary->GetLogicCount(), 2);

    ScopedReportCapture reports;
    // These five bytes are no binary document. The loader still returns a menu, without children.
    const unsigned char junk[5] = {1, 2, 3, 4, 5};
    Menu* bad = loader.LoadMenuFromMemory("Bad", false, "junk.binxml", junk, sizeof junk, true);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->rootItem->GetChildCount(), 0);
    EXPECT_TRUE(reports.Contains("junk.binxml"));
}

// Platform 1 is dropped here, while Platform 2 and items without the attribute stay. An orphan is
// an item whose parent could not be created.
TEST_F(MenuScreenTest, PlatformOneItemsGoAndOrphansAreNeitherDrawnNorUpdated)
{
    // Opened before the screen is shown, because the factory reports the class it cannot create
    // while the screen loads.
    ScopedReportCapture reports;
    // Two filtered items stand side by side, and the first has a child. Dropping pc1 must take
    // inner along and must not let pc2 slip through.
    Screen("Filtered", "MenuLogics=\"TestLogicA\"",
           "<MenuImage name=\"pc1\" dynamic=\"true\" Platform=\"1\"><MenuImage name=\"inner\" "
           "dynamic=\"true\"/></MenuImage>"
           "<MenuImage name=\"pc2\" dynamic=\"true\" Platform=\"1\"/>"
           "<MenuImage name=\"wii\" dynamic=\"true\" Platform=\"2\" Size=\"0,0,10,10\"/>"
           "<MenuImage name=\"all\" dynamic=\"true\" Size=\"20,0,10,10\"/>"
           "<MenuGauge name=\"gauge\" dynamic=\"true\"><MenuImage name=\"orphan\" dynamic=\"true\" "
           "OnUpdate=\"Hello\" Size=\"40,0,10,10\"/></MenuGauge>");
    Menu* menu = manager.ShowMenu("Filtered");
    EXPECT_TRUE(reports.Contains("Factory: could not create: [MenuGauge]")) << "a class the game lacks";
    EXPECT_EQ(menu->GetItem("pc1"), nullptr);
    EXPECT_EQ(menu->GetItem("pc2"), nullptr);
    EXPECT_EQ(menu->GetItem("inner"), nullptr);
    EXPECT_NE(menu->GetItem("wii"), nullptr);
    EXPECT_NE(menu->GetItem("all"), nullptr);
    EXPECT_EQ(menu->GetItem("orphan"), nullptr);
    // Showing the screen may have recorded calls of its own, so the list is emptied first. The
    // orphan's OnUpdate would send Hello in the frame that follows.
    LogicRecord::calls.clear();
    Frame();
    EXPECT_TRUE(LogicRecord::calls.empty()) << "the orphan is not updated";
    // Reading the quads here discards those drawn so far. The count below then covers one Render:
    // wii and all make 2, and the orphan would make a third.
    Quads();
    manager.Render();
    EXPECT_EQ(Quads().size(), 2u) << "the orphan is not drawn";
}

// The first word of an effect spec gives the direction: Start sets the flag to true, while Stop or
// a bare name sets it to false.
TEST_F(MenuScreenTest, EffectSpecsChooseTheDirectionAndLogicListsSplitAtCommasFirst)
{
    // A comma in the list makes it the only separator, so this gives A and B;C. The list of the
    // screen Two below has none and splits at the semicolon.
    Screen("Effects", "MenuLogics=\"A,B;C\"",
           "<MenuMoveEffect name=\"slide\" dynamic=\"true\" TargetOffset=\"100,0\" MoveTime=\"1\"/>");
    Menu* menu = manager.LoadMenu("Effects");
    ASSERT_EQ(menu->GetLogicCount(), 2);
    EXPECT_EQ(menu->GetLogic(0), "A");
    EXPECT_EQ(menu->GetLogic(1), "B;C");
    // Begins as the opposite of what Start must write, so a lookup that leaves the flag alone
    // fails.
    bool forward = false;
    MenuEffect* slide = menu->GetEffect("Start slide", forward);
    ASSERT_NE(slide, nullptr);
    EXPECT_TRUE(forward);
    EXPECT_EQ(menu->GetEffect("Stop slide", forward), slide);
    EXPECT_FALSE(forward);
    // The Stop lookup left the flag false. Without this line a bare name that does not touch it
    // would pass too.
    forward = true;
    EXPECT_EQ(menu->GetEffect("slide", forward), slide);
    EXPECT_FALSE(forward);
    EXPECT_EQ(menu->GetEffect("Start nothing", forward), nullptr);

    Screen("Two", "MenuLogics=\"A;B\"", "");
    Menu* two = manager.LoadMenu("Two");
    ASSERT_EQ(two->GetLogicCount(), 2);
    EXPECT_EQ(two->GetLogic(1), "B");
}

// The order follows the TabOrder numbers across groups, not the place in the tree. From 2 the next
// is 3, which is not selectable, so 5 follows; from 5 the step wraps to 1, and backwards from 1 to
// 5.
TEST_F(MenuScreenTest, TabOrderStepsSkipUnselectableItemsAndWrapWithTheCursorSound)
{
    Screen("Tabs", "",
           "<MenuButton name=\"one\" dynamic=\"true\" TabOrder=\"1\"/>"
           "<MenuButton name=\"five\" dynamic=\"true\" TabOrder=\"5\"/>"
           "<MenuGroup name=\"g\" dynamic=\"true\"><MenuButton name=\"two\" dynamic=\"true\" TabOrder=\"2\"/>"
           "<MenuButton name=\"three\" dynamic=\"true\" TabOrder=\"3\" Selectable=\"false\"/></MenuGroup>");
    Menu* menu = manager.ShowMenu("Tabs");
    // Drops the sounds played while the screen opened, so that each step below starts counting
    // from zero.
    Played("ZAV_01/Sfx/GUI/SFX_GUI_CURSOR01");
    struct Step
    {
        const char* from;
        bool next;
        const char* to;
    };
    for (const Step& step : {Step{"two", true, "Tabs|five"}, Step{"five", true, "Tabs|one"},
                             Step{"one", false, "Tabs|five"}, Step{"five", false, "Tabs|g|two"}})
    {
        menu->Select(step.from);
        if (step.next)
            menu->SelectNext();
        else
            menu->SelectPrevious();
        ASSERT_NE(menu->GetSelectedItem(), nullptr) << step.from;
        EXPECT_STREQ(menu->GetSelectedItem()->GetName(), step.to) << step.from;
        // The count also covers the Select before the step, so only one of the two may play the
        // sound.
        EXPECT_EQ(Played("ZAV_01/Sfx/GUI/SFX_GUI_CURSOR01"), 1) << step.from;
    }
    menu->DeselectAll();
    menu->SelectNext();
    EXPECT_STREQ(menu->GetSelectedItem()->GetName(), "Tabs|one") << "from nothing, the first";
}

// A replaced text is not searched again; otherwise a text that contains its own placeholder would
// be replaced without end.
TEST_F(MenuScreenTest, PrepareStringReplacesTextNumbersAndSetVariablesAndAlwaysEnds)
{
    // Each entry is a number, its text and a line end. Text 13 holds its own placeholder, as the
    // variable %self% does below.
    const std::string table = "12;twelve;\r\n13;has %13% inside;\r\n";
    TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
    Menu* menu = manager.LoadMenu("Empty");
    menu->SetVariable("%message%", "hello");
    menu->SetVariable("%self%", "again %self%");
    struct Case
    {
        const char* text;
        const char* result;
    };
    // Whatever forms no known number or variable stays as written: a lone percent sign, an unset
    // name, a number without its closing sign. "%13%" is replaced once and keeps the inner %13%.
    const Case cases[] = {
        {"a %12% b", "a twelve b"},
        {"100% sure", "100% sure"},
        {"%message%!", "hello!"},
        {"%unset% and %message%", "%unset% and hello"},
        {"%self%", "again %self%"},
        {"%13%", "has %13% inside"},
        {"%12", "%12"},
        {"%12% %12%", "twelve twelve"},
        {"%", "%"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(menu->PrepareString(c.text).c_str(), c.result) << c.text;
}

TEST_F(MenuScreenTest, SelectingReportsMissingAndUnselectableItemsAndLeavesNothingSelected)
{
    Screen("Select", "",
           "<MenuButton name=\"ok\" dynamic=\"true\"/><MenuImage name=\"picture\" dynamic=\"true\"/>"
           "<MenuButton name=\"off\" dynamic=\"true\" Enabled=\"false\"/>");
    Menu* menu = manager.ShowMenu("Select");
    // Something is selected first, so the null below shows that a failed Select clears the old
    // selection instead of keeping it.
    menu->Select("ok");
    ScopedReportCapture reports;
    menu->Select("missing");
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Item with the given name not found"));
    EXPECT_EQ(menu->GetSelectedItem(), nullptr);
    menu->Select("picture");
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Provided item is not selectable\n"));
    EXPECT_EQ(menu->GetSelectedItem(), nullptr);
    menu->Select("off");
    EXPECT_EQ(menu->GetSelectedItem(), nullptr);

    // "Select" from a command selects in the sender's menu, and does nothing
    // without a sender.
    Send("Select ok", menu->GetItem("picture"));
    ASSERT_NE(menu->GetSelectedItem(), nullptr);
    // Had this acted on the menu, the disabled item would have cleared the selection as it did
    // above. That ok is still selected shows that nothing happened.
    Send("Select off");
    EXPECT_NE(menu->GetSelectedItem(), nullptr);
}

} // namespace
} // namespace MenuTest
