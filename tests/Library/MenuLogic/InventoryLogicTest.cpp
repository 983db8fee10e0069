// The inventory screen over a stand-in game whose items, notes, missions and
// weapon in hand the test sets: opening and closing, the main buttons, the
// weapons and their context box, the item grid, the books and the log.
#include "Library/MenuLogic/InventoryLogic.h"

#include "Game/Player/PlayerInventory.h"
#include "Library/Math/Random.h"
#include "Library/Menu/Items/MenuImage.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "tests/Library/Menu/wii/MenuFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr int BOOK_TYPE = FrontEndGame::ITEM_TYPE_BOOK_1_NOTE;

// Answers the logic's questions from plain containers that a test fills directly, and keeps what
// the logic writes back, such as the weapon in hand, the pause and the volume factors, for the
// test to read.
class InventoryGame : public FrontEndGame
{
public:
    bool HasItem(int id) const override { return GetItemCount(id) > 0; }
    int GetItemCount(int id) const override
    {
        // An id that was not set counts as 0, so HasItem is false for it. The lookup uses find
        // because the method is const and must not add an entry.
        auto it = counts.find(id);
        return it != counts.end() ? it->second : 0;
    }
    bool GetItemFlag(int id) const override { return read.count(id) != 0; }
    void SetItemFlag(int id, bool flag) override
    {
        // The flag is membership in the read set, so setting it twice or clearing one that is not
        // set changes nothing.
        if (flag)
            read.insert(id);
        else
            read.erase(id);
    }
    ItemData GetItemData(int id) const override
    {
        ItemData data;
        // The name's text id is the item's own id, which lets a test tell from a text item which
        // game item it shows.
        data.nameId = id;
        data.imageId = 1;
        return data;
    }
    void GetItemIds(int type, std::vector<int>& ids) const override
    {
        auto it = table.find(type);
        // The caller's list is replaced, and a type without a table gives an empty one.
        ids = it != table.end() ? it->second : std::vector<int>();
    }
    int GetItemIdCount(int type) const override
    {
        auto it = table.find(type);
        return it != table.end() ? static_cast<int>(it->second.size()) : 0;
    }
    void GetAvailableItemIds(int type, std::vector<int>& ids) const override
    {
        // The result is cleared first and then filled in table order, whatever the order in which
        // the items were picked up; the grid's slots and the note lines are expected in that
        // order.
        ids.clear();
        std::vector<int> all;
        GetItemIds(type, all);
        for (const int id : all)
            if (HasItem(id))
                ids.push_back(id);
    }
    int GetMissionCount() const override { return static_cast<int>(missions.size()); }
    Mission GetMission(int index) const override
    {
        // An index outside the list gives a default mission instead of reading past the vector.
        return index >= 0 && index < GetMissionCount() ? missions[static_cast<size_t>(index)] : Mission();
    }
    int GetWeaponInHand() const override { return inHand; }
    void SetWeaponInHand(int type) override { inHand = type; }
    // The second argument is ignored; the tests here look at the pause alone.
    void SetGamePaused(bool pause, bool) override { paused = pause; }
    void SetInventoryVolumeFactors(float music, float sfx) override
    {
        musicFactor = music;
        sfxFactor = sfx;
    }

    // A table of `count` items of the type, ids from `first` on.
    void Table(int type, int first, int count)
    {
        // The ids are appended, so a second call for the same type extends its table. A start of
        // 5000 and a count of 12 gives 5000 to 5011.
        for (int i = 0; i < count; ++i)
            table[type].push_back(first + i);
    }
    // Sets the count instead of adding to it, and a count of 0 is the same as not holding the
    // item.
    void Hold(int id, int count = 1) { counts[id] = count; }

    std::map<int, int> counts;
    std::set<int> read;
    std::map<int, std::vector<int>> table;
    std::vector<Mission> missions;
    int inHand = 0;
    // The pause and the two factors start at values that closing has to change: a closed inventory
    // is expected to leave false, 1.0 and 1.0.
    bool paused = true;
    float musicFactor = 0.3f;
    float sfxFactor = 0.3f;

    static inline InventoryGame* current = nullptr;
    static FrontEndGame& Access() { return *current; }
};

std::string ScreenImage(const std::string& name, const std::string& extra = "")
{
    // The extra text goes into the tag as it is, so it must be whole attributes, such as
    // Selectable="true".
    return "<MenuImage name=\"" + name + "\" dynamic=\"true\" Size=\"0,0,20,20\" " + extra + "/>";
}
std::string ScreenText(const std::string& name)
{
    // The red of 200 in this colour is what the log test expects, as 200/255, on a line that is
    // not struck through.
    return "<MenuText name=\"" + name +
           "\" dynamic=\"true\" Size=\"0,0,100,20\" TextColor=\"200,180,40,255\"/>";
}
std::string ScreenGroup(const std::string& name, const std::string& body,
                        const std::string& size = "0,0,300,300")
{
    // The body becomes the group's children, so nested calls build the tree from the inside out.
    return "<MenuGroup name=\"" + name + "\" dynamic=\"true\" Size=\"" + size + "\">" + body + "</MenuGroup>";
}
std::string ScreenName(const char* format, int number)
{
    char name[64];
    // The format must take exactly one int: "Weapon%iText" with 2 gives Weapon2Text, and
    // "Item%02i" with 3 gives Item03. A name longer than 63 characters would be cut off.
    std::snprintf(name, sizeof name, format, number);
    return name;
}
// A button: a group with a selectable image and its highlight.
std::string ScreenButton(const std::string& name, const std::string& extra = "",
                         const std::string& size = "0,0,80,30")
{
    // The children's names are derived from the button's: Books gives BooksButtonImage and
    // BooksButtonHighlight. The helpers and tests below build the same names, so the suffixes must
    // stay in step. The extra markup adds more children to the same group.
    return ScreenGroup(name,
                       ScreenImage(name + "ButtonImage", "Selectable=\"true\"") +
                           ScreenImage(name + "ButtonHighlight") + extra,
                       size);
}

// Every item the inventory's pages name.
std::string InventoryBody()
{
    std::string body = ScreenGroup("HelperGroup", ScreenText("Back") + ScreenText("Confirm"));
    std::string mains;
    // The order matches the page numbers the tests expect: weapons 0, items 1, books 2 and log 3.
    for (const char* name : {"Weapons", "Items", "Books", "Logs"})
        mains += ScreenButton(name);
    body += ScreenGroup("MainButtonGroup", mains);

    std::string weapons;
    // The buttons lie 40 apart, at 0, 40, 80, 120 and 160 inside a list that starts at 50. The
    // test of the context box's height works with these positions.
    for (int i = 1; i <= 5; ++i)
        weapons += ScreenButton(ScreenName("Weapon%i", i),
                                ScreenText(ScreenName("Weapon%iText", i)) +
                                    ScreenImage(ScreenName("EquippedWeapon%i", i)),
                                "0," + std::to_string(40 * (i - 1)) + ",200,35");
    std::string weaponPage =
        ScreenGroup("WeaponButtons", weapons, "10,50,200,200") +
        ScreenGroup("WeaponContext",
                    ScreenButton("Equip", "", "0,0,77,33") + ScreenButton("WeaponInfo", "", "0,33,77,33")) +
        ScreenGroup("WeaponInfoBackground", ScreenText("WeaponInfoHeader") + ScreenText("WeaponInfoBody") +
                                                ScreenText("WeaponInfoPage") + ScreenButton("Previous") +
                                                ScreenButton("Next"));
    body += ScreenGroup("WeaponsScreen", weaponPage);

    std::string slots;
    // Slot names count from 01 with two digits, while the logic's selected item counts from 0, so
    // index 2 belongs to Item03.
    for (int i = 1; i <= 10; ++i)
        slots += ScreenGroup(ScreenName("Item%02i", i),
                             ScreenImage(ScreenName("ItemImage%02i", i), "Selectable=\"true\"") +
                                 ScreenImage(ScreenName("ItemImageHighlight%02i", i)) +
                                 ScreenText(ScreenName("ItemCounterText%02i", i)) +
                                 ScreenText(ScreenName("ItemNameText%02i", i)));
    body += ScreenGroup(
        "ItemsScreen",
        ScreenGroup("ItemsBackground", slots) +
            ScreenGroup("ItemInfoBackground", ScreenText("ItemInfoHeader") + ScreenText("ItemInfoBody") +
                                                  ScreenText("ItemInfoPage") + ScreenButton("ItemPrevious") +
                                                  ScreenButton("ItemNext")));

    std::string books;
    // Each book has its title, a counter of notes held and the mark for unread ones, as children
    // of its button.
    for (int i = 1; i <= 5; ++i)
        books += ScreenButton(ScreenName("Book%i", i),
                              ScreenText(ScreenName("Book%iButtonText", i)) +
                                  ScreenText(ScreenName("Book%iPageCounter", i)) +
                                  ScreenImage(ScreenName("Book%iPageCounterHighlight", i)));
    std::string lines, dots;
    // A page of notes has seven lines. Each line is a pair of texts, normal and highlighted, and
    // its unread dot sits in a group of its own.
    for (int i = 1; i <= 7; ++i)
    {
        lines +=
            ScreenText(ScreenName("BookPages%02i", i)) + ScreenText(ScreenName("BookPages%02iHighlight", i));
        dots += ScreenText(ScreenName("BookDot%02i", i));
    }
    body += ScreenGroup(
        "BooksScreen",
        ScreenGroup("BookButtons", books) +
            ScreenGroup("BookInfoBackground", ScreenGroup("BookPages", lines) +
                                                  ScreenGroup("BookUnreadDots", dots) +
                                                  ScreenButton("BookInfoPrevious") +
                                                  ScreenButton("BookInfoNext") + ScreenText("BookInfoPage")) +
            ScreenGroup("BookDetails", ScreenText("BookDetailHeader") + ScreenText("BookDetailBody") +
                                           ScreenText("BookDetailPage") + ScreenButton("BookDetailPrevious") +
                                           ScreenButton("BookDetailNext")));

    std::string logLines;
    // The log has seven lines a page as well, so eight missions would already need a second page.
    for (int i = 1; i <= 7; ++i)
        logLines += ScreenText(ScreenName("LogLine%02i", i));
    body += ScreenGroup("LogsScreen", ScreenGroup("LogLines", logLines) + ScreenButton("LogPrevious") +
                                          ScreenButton("LogNext") + ScreenText("LogPage"));
    return body;
}

class InventoryTest : public MenuTest::MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The accessor in place is saved before Register replaces it; it is put back at the end,
        // and the last test calls it directly.
        kept = FrontEndGame::Registered();
        InventoryGame::current = &game;
        FrontEndGame::Register(&InventoryGame::Access);
        // Twelve items are two more than the grid has slots, so a test can hold more than fit on
        // the screen.
        game.Table(FrontEndGame::ITEM_TYPE_DEFAULT, 5000, 12);
        // The books' notes start 100 apart: 6000 for the first, 6100 for the second, ten each. A
        // note's id therefore tells its book and its place, 6107 being the eighth note of the
        // second book.
        for (int book = 0; book < InventoryLogic::BOOK_COUNT; ++book)
            game.Table(BOOK_TYPE + book, 6000 + 100 * book, 10);
        game.Hold(111070);
        Screen("Inventory", "MenuLogics=\"InventoryLogic\" OnShow=\"OnInventoryInit\"", InventoryBody());
    }
    void TearDown() override
    {
        manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
        FrontEndGame::Register(kept);
        InventoryGame::current = nullptr;
        MenuFixture::TearDown();
    }

    InventoryLogic& Open()
    {
        manager.ShowMenu("Inventory");
        auto* logic = dynamic_cast<InventoryLogic*>(manager.GetLogic("InventoryLogic"));
        // An ASSERT would not compile here, because it returns without a value and this method has
        // to return a reference.
        EXPECT_NE(logic, nullptr);
        return *logic;
    }
    bool IsOpen() const
    {
        // A closed menu can still exist in the manager, so being found is not enough: it must also
        // be visible, not queued for deletion and have an enabled root item.
        Menu* menu = manager.GetMenu("Inventory");
        return menu != nullptr && manager.IsMenuVisible(menu) && !manager.IsQueuedForDeletion(menu) &&
               menu->rootItem->GetBoolState(MenuItem::STATE_ENABLED);
    }
    MenuItem* Item(const std::string& name) const
    {
        // The menu must exist, since the pointer is used unchecked; this holds after Open and, as
        // the clean-up test relies on, after an ordinary close.
        return manager.GetMenu("Inventory")->GetItem(name.c_str());
    }
    bool Visible(const std::string& name) const
    {
        MenuItem* item = Item(name);
        // This is the item's own state. A child can read as visible inside a hidden group, so the
        // tests check groups and highlights separately.
        return item != nullptr && item->GetBoolState(MenuItem::STATE_VISIBLE);
    }
    MenuText* TextItem(const std::string& name) const { return dynamic_cast<MenuText*>(Item(name)); }
    std::string Shown(const std::string& name) const
    {
        MenuText* text = TextItem(name);
        // The placeholder keeps a missing item, or one that is not a text, apart from a text that
        // is empty.
        return text != nullptr ? text->text.c_str() : "(none)";
    }
    // Directions one after another: U, D, L, R.
    void Walk(const std::string& steps)
    {
        // A letter other than U, D and L is sent as right, so a mistyped step would move the
        // cursor instead of being skipped.
        for (const char step : steps)
            Send(step == 'U'   ? "OnMenuUp"
                 : step == 'D' ? "OnMenuDown"
                 : step == 'L' ? "OnMenuLeft"
                               : "OnMenuRight");
    }
    // The hundredth of a second on top takes the frame past the end of the flash, so the outcome
    // does not hang on rounding.
    void Flash() { Frame(InventoryLogic::FLASH_TIME + 0.01f); }
    // The cursor on a main button, confirmed, and its page shown after the flash.
    void Page(const char* name)
    {
        Send((std::string("OnMainButtonEnter ") + name).c_str());
        // The button's image goes along as the message's item. Confirming the page already shown
        // starts no flash, so this helper is for moving to another page.
        Send((std::string("OnMainButtonConfirmed ") + name).c_str(), Item(std::string(name) + "ButtonImage"));
        Flash();
    }

    InventoryGame game;
    FrontEndGame::Accessor kept = nullptr;
};

TEST_F(InventoryTest, OnlyAFreshPressOfTheCloseActionClosesAndClosingResumesAtFullVolume)
{
    mapper.actions[InventoryLogic::ACTION_CLOSE] = 1.0f; // still held from opening
    InventoryLogic& logic = Open();
    Frame();
    Frame();
    EXPECT_TRUE(IsOpen());
    // The release needs a frame of its own: the logic has to see the action up before it takes the
    // next value of 1 as a new press.
    mapper.actions[InventoryLogic::ACTION_CLOSE] = 0.0f;
    Frame();
    EXPECT_TRUE(IsOpen());
    mapper.actions[InventoryLogic::ACTION_CLOSE] = 1.0f;
    Frame();
    EXPECT_FALSE(IsOpen());
    EXPECT_FALSE(game.paused);
    EXPECT_FLOAT_EQ(game.musicFactor, 1.0f);
    EXPECT_FLOAT_EQ(game.sfxFactor, 1.0f);

    // Cleaning up clears every text once; a second clean-up without an opening does nothing.
    ASSERT_TRUE(logic.isInitialized);
    Send("OnCleanUp");
    EXPECT_FALSE(logic.isInitialized);
    EXPECT_EQ(TextItem("Back")->textId, -1);
    EXPECT_EQ(TextItem("Weapon1Text")->textId, -1);
    // Puts an id back by hand as a marker. The first clean-up set the text to -1 and isInitialized
    // to false, so if the second one did anything the marker would be gone.
    TextItem("Back")->SetTextId(73130);
    Send("OnCleanUp");
    EXPECT_EQ(TextItem("Back")->textId, 73130);
}

// Showing or hiding an item leaves its children as they are, and the menu's
// selection goes to selectable items only.
TEST_F(InventoryTest, TheSupportStepsTouchOnlyTheItemTheyAreGiven)
{
    InventoryLogic& logic = Open();
    MenuItem* button = Item("Weapon2");
    MenuItem* highlight = Item("Weapon2ButtonHighlight");
    ASSERT_FALSE(Visible("Weapon2")) << "only the pick axe is held";
    ASSERT_FALSE(Visible("Weapon2ButtonHighlight"));
    InventoryLogic::SetBoolStates(button, true, true);
    EXPECT_TRUE(Visible("Weapon2"));
    EXPECT_TRUE(button->GetBoolState(MenuItem::STATE_ENABLED));
    EXPECT_FALSE(Visible("Weapon2ButtonHighlight"));
    // The highlight is turned on by itself, so that hiding the button afterwards shows whether the
    // call reaches down to its children.
    highlight->SetBoolState(MenuItem::STATE_VISIBLE, true, false);
    InventoryLogic::SetBoolStates(button, false, false);
    EXPECT_FALSE(Visible("Weapon2"));
    EXPECT_FALSE(button->GetBoolState(MenuItem::STATE_ENABLED));
    EXPECT_TRUE(Visible("Weapon2ButtonHighlight"));
    EXPECT_TRUE(Item("Weapon2ButtonImage")->GetBoolState(MenuItem::STATE_ENABLED));

    Menu* menu = manager.GetMenu("Inventory");
    ASSERT_EQ(menu->GetSelectedItem(), Item("Weapon1ButtonImage")) << "the first weapon";
    // This image was built without the Selectable attribute. The request must leave the selection
    // where it was, and so must a null item in the next step.
    logic.SelectMenuItem(Item("ItemsButtonHighlight"));
    EXPECT_EQ(menu->GetSelectedItem(), Item("Weapon1ButtonImage")) << "not selectable";
    logic.SelectMenuItem(nullptr);
    EXPECT_EQ(menu->GetSelectedItem(), Item("Weapon1ButtonImage"));
    logic.SelectMenuItem(Item("ItemsButtonImage"));
    EXPECT_EQ(menu->GetSelectedItem(), Item("ItemsButtonImage"));
}

TEST_F(InventoryTest, TheMainButtonsWrapAndBackOnTheLogPageCloses)
{
    InventoryLogic& logic = Open();
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_WEAPONS) << "the first weapon under the cursor";
    EXPECT_TRUE(Visible("WeaponsScreen"));
    EXPECT_FALSE(Visible("LogsScreen"));
    Walk("U");
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_MAIN_BUTTONS);
    EXPECT_EQ(logic.selectedMainButtonId, 0);
    Walk("L");
    EXPECT_EQ(logic.selectedMainButtonId, 3) << "left from the weapons: the log";
    EXPECT_TRUE(Visible("LogsButtonHighlight"));
    // Confirm is offered when the cursor stands on a page other than the one shown; back on the
    // weapons button there is nothing to confirm, so the label goes.
    EXPECT_TRUE(Visible("Confirm")) << "another page than the one shown";
    Walk("R");
    EXPECT_EQ(logic.selectedMainButtonId, 0) << "right from the log: the weapons";
    EXPECT_FALSE(Visible("Confirm"));
    Send("OnMainButtonConfirmed Weapons");
    EXPECT_EQ(logic.flashItem, nullptr) << "the page shown: nothing";

    Walk("L");
    Send("OnMainButtonConfirmed Logs", Item("LogsButtonImage"));
    // The old page disappears with the confirmation and the new one comes after the flash, so for
    // 0.2 s neither is visible.
    EXPECT_FALSE(Visible("WeaponsScreen"));
    EXPECT_FALSE(Visible("LogsScreen")) << "shown when the flash ends";
    Flash();
    EXPECT_TRUE(Visible("LogsScreen"));
    EXPECT_EQ(logic.currentScreen, 3);
    Send("OnBack");
    EXPECT_FALSE(IsOpen()) << "the log has nothing to close first";
}

// The button under the cursor pulses: its phase starts at 1.5 pi and grows by
// 36 a second, its alpha is int(255 x (0.4 sin(phase / 2 pi) + 0.6)). A
// confirmed button fades from white over 0.2 s.
TEST_F(InventoryTest, TheCursorPulsesAndAConfirmedButtonFadesOverAFifthOfASecond)
{
    Open();
    Walk("U");
    Send("OnMainButtonEnter Items");
    auto* highlight = dynamic_cast<MenuImage*>(Item("ItemsButtonHighlight"));
    ASSERT_NE(highlight, nullptr);
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    float phase = 1.5f * std::numbers::pi_v<float>;
    // Uneven steps show that the phase grows with time and not with the number of frames. After
    // the first 0.5 s it is 4.71 + 18 = 22.71; divided by 2 pi that is 3.61, whose sine is about
    // -0.456, so alpha is int(106.5) = 106.
    for (const float dt : {0.5f, 0.25f, 0.1f})
    {
        Frame(dt);
        phase += 36.0f * dt;
        const int alpha = static_cast<int>(255.0f * (0.4f * std::sin(phase / twoPi) + 0.6f));
        // The tolerance is a hundredth of one step of 255, so a logic that did not cut the value
        // to a whole number would be noticed.
        EXPECT_NEAR(highlight->color.alpha * 255.0f, static_cast<float>(alpha), 0.01f) << dt;
        EXPECT_EQ(highlight->color.red, 1.0f);
    }

    // The main buttons' texture regions (x, y of a 121 x 30 region).
    auto region = [this](const char* name)
    {
        const FRect& r = dynamic_cast<MenuImage*>(Item(name))->uvRect;
        return std::vector<float>{r.x, r.y, r.width, r.height};
    };
    // Taken together, the expected regions form a small table. The highlight image is at x 128
    // under the cursor or during the flash, and at y 118 when selected or flashing. The button
    // image is at (0, 86), moving to y 118 during its flash.
    EXPECT_EQ(region("ItemsButtonHighlight"), (std::vector<float>{128, 86, 121, 30})) << "under the cursor";
    EXPECT_EQ(region("ItemsButtonImage"), (std::vector<float>{0, 86, 121, 30})) << "normal";
    EXPECT_EQ(region("WeaponsButtonImage"), (std::vector<float>{0, 86, 121, 30}));
    EXPECT_EQ(region("WeaponsButtonHighlight"), (std::vector<float>{0, 118, 121, 30})) << "selected";

    Send("OnMainButtonConfirmed Items", Item("ItemsButtonImage"));
    EXPECT_EQ(region("ItemsButtonHighlight"), (std::vector<float>{128, 118, 121, 30})) << "the flash";
    EXPECT_EQ(region("ItemsButtonImage"), (std::vector<float>{0, 118, 121, 30}));
    EXPECT_FALSE(Visible("WeaponsButtonHighlight")) << "the page left loses its mark";
    EXPECT_EQ(region("WeaponsButtonImage"), (std::vector<float>{0, 86, 121, 30}));
    // 0.05 s of the 0.2 are gone, which leaves 0.15 / 0.2 = 0.75. Another 0.1 s leaves 0.05 / 0.2
    // = 0.25, and the last 0.06 s brings the sum to 0.21, past the end.
    Frame(0.05f);
    EXPECT_NEAR(highlight->color.alpha, 0.75f, 1e-4f) << "0.15 s of 0.2 left";
    Frame(0.1f);
    EXPECT_NEAR(highlight->color.alpha, 0.25f, 1e-4f);
    EXPECT_FALSE(Visible("ItemsScreen"));
    Frame(0.06f);
    EXPECT_TRUE(Visible("ItemsScreen")) << "the flash is over";
    EXPECT_EQ(region("ItemsButtonHighlight"), (std::vector<float>{0, 118, 121, 30})) << "now the selection";
    EXPECT_EQ(region("ItemsButtonImage"), (std::vector<float>{0, 86, 121, 30}));
}

TEST_F(InventoryTest, WithOnlyThePickAxeOneButtonWhoseBoxOffersOnlyTheDescription)
{
    InventoryLogic& logic = Open();
    EXPECT_EQ(logic.weaponCount, 1);
    EXPECT_TRUE(Visible("Weapon1"));
    EXPECT_FALSE(Visible("Weapon2"));
    // In a list of one weapon each step down lands on the same button instead of leaving the list.
    Walk("DDD");
    EXPECT_EQ(logic.selectedWeaponId, 0) << "the cursor stays on the weapons shown";
    Send("OnWeaponConfirm Weapon1");
    EXPECT_TRUE(Visible("WeaponContext"));
    EXPECT_FALSE(Visible("Equip"));
    EXPECT_FALSE(logic.isEquipAvailable);
    // In the context box 0 is Equip and 1 the description. Without Equip the cursor starts on 1,
    // and up and down have no second entry to go to.
    EXPECT_EQ(logic.selectedContextId, 1);
    Walk("DU");
    EXPECT_EQ(logic.selectedContextId, 1) << "nothing to switch to";
    Send("OnWeaponConfirm Weapon1");
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_WEAPONS_CONTEXT)
        << "the open box's weapon: nothing changes";
    Send("OnBack");
    EXPECT_FALSE(Visible("WeaponContext"));
    EXPECT_TRUE(IsOpen());
}

TEST_F(InventoryTest, UpgradedWeaponsAreNamedByTheirUpgradedItems)
{
    struct Case
    {
        int powerUp;
        int held;
        int named;
    } cases[] = {{0, 111850, 111850}, {1460, 111850, 1480}, {1540, 1440, 1560}, {1500, 1400, 1520}};
    // In the three upgraded rows the expected name is the power-up's id plus 20, so 1460 together
    // with 111850 shows 1480. The first row has no power-up and shows the weapon's own id.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named);
        game.counts.clear();
        game.Hold(111070);
        game.Hold(c.held);
        if (c.powerUp != 0)
            game.Hold(c.powerUp);
        Open();
        EXPECT_EQ(TextItem("Weapon2Text")->textId, c.named);
        // Closing lets the next row's Open fill the buttons again from the new counts.
        manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    }
}

TEST_F(InventoryTest, EquippingMovesTheMarkHandsTheWeaponOverAndClosesAfterTheFlash)
{
    // The pick axe from SetUp takes position 0, so buttons Weapon1 to Weapon3 belong to pick axe,
    // gun and grabber.
    game.Hold(1400); // the gun, position 1
    game.Hold(1420); // the grabber, position 2
    InventoryLogic& logic = Open();
    EXPECT_TRUE(Visible("EquippedWeapon1"));
    EXPECT_FALSE(Visible("EquippedWeapon2"));
    Send("OnWeaponConfirm Weapon2");
    EXPECT_TRUE(logic.isEquipAvailable);
    EXPECT_EQ(logic.selectedContextId, 0) << "Equip takes the cursor";
    Walk("D");
    EXPECT_EQ(logic.selectedContextId, 1);
    Walk("U");
    Send("OnContextConfirm Equip");
    // The mark and the weapon in hand change as soon as Equip is confirmed; the menu waits for the
    // flash before it closes.
    EXPECT_FALSE(Visible("EquippedWeapon1"));
    EXPECT_TRUE(Visible("EquippedWeapon2"));
    EXPECT_EQ(game.inHand, 3);
    // The flash after Equip is still running here. Opening another weapon's box must have no
    // effect now, so the current weapon stays at 1.
    Send("OnWeaponConfirm Weapon3");
    EXPECT_EQ(logic.currentWeapon, 1) << "no page message after Equip";
    // 0.1 s is half of the flash, so the menu is still open; the next 0.11 s make 0.21 and take it
    // past the 0.2.
    Frame(0.1f);
    EXPECT_TRUE(IsOpen());
    Frame(0.11f);
    EXPECT_FALSE(IsOpen());
    EXPECT_FALSE(game.paused);
}

TEST_F(InventoryTest, TheCursorStepsOverTheWeaponsAndReturnsIntoAnOpenBoxOnItsOwnWeapon)
{
    game.Hold(111850); // the rocket launcher, position 1
    game.Hold(1400);   // the gun, position 2, in hand
    // Type 3 is the gun, the same value that equipping it hands over in the test before. With it
    // in hand its box can have no Equip.
    game.inHand = 3;
    InventoryLogic& logic = Open();
    ASSERT_EQ(logic.weaponCount, 3);
    struct Case
    {
        int from;
        char step;
        int to;
    } cases[] = {{0, 'D', 1}, {1, 'D', 2}, {2, 'D', 0}, {2, 'U', 1}, {1, 'U', 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + c.step);
        // Places the cursor directly, so each row starts from its own weapon and does not depend
        // on where the last row ended.
        logic.SelectWeapon(c.from);
        Walk(std::string(1, c.step));
        EXPECT_EQ(logic.selectedWeaponId, c.to);
        EXPECT_EQ(logic.inputState, InventoryLogic::IS_WEAPONS);
        EXPECT_TRUE(Visible(ScreenName("Weapon%iButtonHighlight", c.to + 1)));
    }
    // The last row left the cursor on weapon 0. Down wraps from the last weapon to the first, but
    // up from the first does not wrap: it leaves the list, and -1 stands for no weapon selected.
    Walk("U");
    EXPECT_EQ(logic.selectedWeaponId, -1) << "up from the first weapon";
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_MAIN_BUTTONS);

    // A weapon that is not in hand: back on its button the cursor takes Equip.
    Send("OnWeaponConfirm Weapon2");
    // The cursor is moved off Equip first, so that the 0 expected after coming back shows a fresh
    // start and not a remembered position.
    Walk("D");
    ASSERT_EQ(logic.selectedContextId, 1);
    Send("OnWeaponEnter Weapon3");
    EXPECT_EQ(logic.selectedWeaponId, 2);
    EXPECT_TRUE(Visible("Weapon3ButtonHighlight"));
    EXPECT_TRUE(Visible("WeaponContext")) << "entering another button leaves the box open";
    Send("OnWeaponEnter Weapon2");
    EXPECT_EQ(logic.selectedContextId, 0);
    EXPECT_TRUE(Visible("EquipButtonHighlight"));

    // The weapon in hand: its box offers only the description.
    Send("OnWeaponEnter Weapon3");
    Send("OnWeaponConfirm Weapon3");
    EXPECT_EQ(logic.currentWeapon, 2);
    EXPECT_FALSE(logic.isEquipAvailable);
    EXPECT_FALSE(Visible("Equip"));
    EXPECT_EQ(logic.selectedContextId, 1);
    Walk("U");
    EXPECT_EQ(logic.selectedContextId, 1) << "nothing to switch to";
    // Leaves the weapon and comes back with its box still open. As this box has no Equip, the
    // cursor returns to the description, number 1.
    Send("OnWeaponEnter Weapon1");
    Send("OnWeaponEnter Weapon3");
    EXPECT_EQ(logic.selectedContextId, 1);
    EXPECT_TRUE(Visible("WeaponInfoButtonHighlight"));
}

TEST_F(InventoryTest, TheFifthWeaponsBoxSitsOneEquipHigher)
{
    // With the pick axe these four fill all five buttons, the full length of the list.
    for (const int id : {111850, 1440, 1400, 1420})
        game.Hold(id);
    InventoryLogic& logic = Open();
    MenuItem* box = Item("WeaponContext");
    const float list = Item("WeaponButtons")->rect.rect.y;
    const float equip = Item("Equip")->rect.rect.height;
    Send("OnWeaponConfirm Weapon4");
    // With the markup's numbers the fourth box lies at 50 + 120 = 170. The fifth lies at 50 + 160
    // - 33 = 177, so its lower entry, 33 down, is level with the weapon's own button at 210.
    EXPECT_FLOAT_EQ(box->rect.rect.y, list + Item("Weapon4")->rect.rect.y);
    Send("OnWeaponConfirm Weapon5");
    EXPECT_EQ(logic.currentWeapon, 4);
    EXPECT_FLOAT_EQ(box->rect.rect.y, list + Item("Weapon5")->rect.rect.y - equip);
    Send("OnWeaponConfirm Weapon1");
    // Here the box is at 50 - 33 = 17. Its remaining entry keeps its place 33 below the top, which
    // puts it at 50, level with the first weapon.
    EXPECT_FLOAT_EQ(box->rect.rect.y, list - equip) << "the pick axe's box has no Equip";
}

TEST_F(InventoryTest, ItemCountsShowFromTwoAndOnlyTenSlotsShow)
{
    // The first item is held twice and the others once, so the first slot alone has a counter to
    // show.
    for (int i = 0; i < 12; ++i)
        game.Hold(5000 + i, i == 0 ? 2 : 1);
    InventoryLogic& logic = Open();
    // The logic keeps all twelve items although ten slots show; the tenth slot has id 5000 + 9 =
    // 5009.
    EXPECT_EQ(logic.itemMap.size(), 12u);
    EXPECT_TRUE(Visible("ItemCounterText01"));
    EXPECT_EQ(Shown("ItemCounterText01"), "2");
    EXPECT_FALSE(Visible("ItemCounterText02"));
    EXPECT_TRUE(Visible("Item10"));
    EXPECT_EQ(TextItem("ItemNameText10")->textId, 5009) << "the first ten in table order";
}

TEST_F(InventoryTest, TheItemGridStepsInPairsAndWraps)
{
    // The ids have gaps, 5000, 5002 and so on up to 5008, so a slot's index and its distance from
    // 5000 differ, and a mix-up between the two would be seen.
    for (int i = 0; i < 5; ++i)
        game.Hold(5000 + 2 * i);
    InventoryLogic& logic = Open();
    Page("Items");
    EXPECT_TRUE(Visible("ItemsScreen"));
    // Down from the items button enters the grid, which takes at least one item held; the test
    // without items shows the other case.
    Walk("D");
    ASSERT_EQ(logic.inputState, InventoryLogic::IS_ITEMS);
    struct Case
    {
        int from;
        char step;
        int to;
    } cases[] = {{0, 'R', 3}, {4, 'L', 0}, {4, 'D', 1}, {1, 'D', 0}, {3, 'U', 2}, {2, 'L', 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + c.step);
        logic.SelectItem(c.from);
        Walk(std::string(1, c.step));
        EXPECT_EQ(logic.selectedItemId, c.to);
        EXPECT_TRUE(Visible(ScreenName("ItemImageHighlight%02i", c.to + 1)));
    }
    logic.SelectItem(2);
    Walk("U");
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_MAIN_BUTTONS) << "up from the top row";
    EXPECT_EQ(logic.selectedMainButtonId, 1);
    EXPECT_EQ(logic.selectedItemId, -1);
    EXPECT_TRUE(Visible("ItemsButtonHighlight")) << "the cursor on the items button";
    EXPECT_EQ(manager.GetMenu("Inventory")->GetSelectedItem(), Item("ItemsButtonImage"));
    EXPECT_FALSE(Visible("ItemImageHighlight03"));

    Send("OnItemConfirm 03");
    Flash();
    EXPECT_TRUE(Visible("ItemInfoBackground"));
    // Slot 03 is index 2 and holds 5000 + 2 x 2 = 5004. The description's text id is 10 above the
    // name's.
    EXPECT_EQ(TextItem("ItemInfoBody")->textId, 5004 + 10);
    EXPECT_FALSE(Visible("Confirm"));
    // Two pages are enough for the counter and Next.
    TextItem("ItemInfoBody")->pageCount = 2;
    Frame();
    EXPECT_TRUE(Visible("ItemNext"));
    EXPECT_FALSE(Visible("ItemPrevious"));
    EXPECT_TRUE(Visible("ItemInfoPage"));
    EXPECT_EQ(Shown("ItemInfoPage"), "1/2");
    EXPECT_TRUE(Visible("Confirm"));
    EXPECT_EQ(TextItem("Back")->textId, 73020) << "the back label of a sub-view";
    // The description's own Previous and Next turn its pages, and right and
    // left do the same.
    TextItem("ItemInfoBody")->pageCount = 2; // drawing lays the (missing) text out anew
    Send("OnItemPageEnter ItemNext");
    Send("OnItemPageConfirm ItemNext");
    EXPECT_EQ(TextItem("ItemInfoBody")->GetCurrentPage(), 1);
    EXPECT_EQ(Shown("ItemInfoPage"), "2/2");
    EXPECT_FALSE(Visible("ItemNext"));
    EXPECT_TRUE(Visible("ItemPrevious"));
    Send("OnItemPageEnter ItemPrevious");
    Send("OnItemPageConfirm ItemPrevious");
    EXPECT_EQ(TextItem("ItemInfoBody")->GetCurrentPage(), 0);
    EXPECT_EQ(Shown("ItemInfoPage"), "1/2");
    Walk("R");
    EXPECT_EQ(TextItem("ItemInfoBody")->GetCurrentPage(), 1);
    // Up turns back just as left does, so in a description the cursor does not go up to the main
    // buttons.
    Walk("U");
    EXPECT_EQ(TextItem("ItemInfoBody")->GetCurrentPage(), 0);
    Send("OnBack");
    EXPECT_FALSE(Visible("ItemInfoBackground"));
    EXPECT_EQ(logic.selectedItemId, 2) << "back on the slot";
    EXPECT_TRUE(Visible("ItemImageHighlight03"));
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_ITEMS);
    EXPECT_EQ(TextItem("Back")->textId, 73130);
}

// A main button confirmed without the cursor brought to it first flashes
// all the same; when the flash ends the pulse moves to it. Opened again, the
// inventory starts on the weapons page, whichever page it was left on.
TEST_F(InventoryTest, AMainButtonConfirmedStraightAwayFlashesAndTheNextOpeningStartsOnTheWeapons)
{
    InventoryLogic& logic = Open();
    Page("Items");
    EXPECT_EQ(logic.cursorSelectedImage, Item("ItemsButtonHighlight")) << "the pulse on the new page's button";
    // The cursor goes into the grid first, so the books button is confirmed without an
    // OnMainButtonEnter before it.
    logic.SelectItem(0);
    Send("OnMainButtonConfirmed Books", Item("BooksButtonImage"));
    EXPECT_EQ(logic.flashItem, Item("BooksButtonHighlight"));
    Flash();
    EXPECT_TRUE(Visible("BooksScreen"));
    EXPECT_FALSE(Visible("ItemsScreen"));
    EXPECT_EQ(logic.currentScreen, 2);

    manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    // The reference taken at the first opening is used again below, so the test relies on the
    // logic object living on through the closing and the second opening. That is also why its
    // current page has to be reset.
    Open();
    EXPECT_EQ(logic.currentScreen, 0);
    EXPECT_TRUE(Visible("WeaponsScreen"));
    EXPECT_FALSE(Visible("BooksScreen"));
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_WEAPONS);
    // Down from a main button leads into the current page. A page number left over from the books
    // would show here as the wrong input state.
    Walk("U");
    Walk("D");
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_WEAPONS) << "down goes into the weapons, not the books";
    EXPECT_EQ(logic.selectedWeaponId, 0);
}

TEST_F(InventoryTest, WithoutItemsDownFromTheItemsButtonStaysThere)
{
    InventoryLogic& logic = Open();
    Page("Items");
    // The pick axe is held but is not in the table of default items, so the grid is empty and has
    // no slot to take the cursor.
    Walk("D");
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_MAIN_BUTTONS);
    EXPECT_EQ(logic.selectedMainButtonId, 1);
}

TEST_F(InventoryTest, ABookWithoutNotesIsGreyWithoutConfirm)
{
    game.Hold(6100); // one note in the second book
    InventoryLogic& logic = Open();
    Page("Books");
    // The counter reads notes held over notes in the book's table, which has ten here for each
    // book.
    EXPECT_EQ(Shown("Book1PageCounter"), "0/10");
    EXPECT_EQ(Shown("Book2PageCounter"), "1/10");
    const Color grey(128, 128, 128, 255);
    EXPECT_FLOAT_EQ(TextItem("Book1ButtonText")->textColor.red, grey.red);
    EXPECT_FLOAT_EQ(TextItem("Book2ButtonText")->textColor.red, 1.0f);
    EXPECT_TRUE(Visible("Book2PageCounterHighlight")) << "an unread note";
    EXPECT_FALSE(Visible("Book1PageCounterHighlight"));
    Send("OnBookEnter Book1");
    EXPECT_FALSE(Visible("Confirm"));
    // Confirming an empty book must not open a list. The flash time is let pass first, because a
    // list would appear only after it.
    Send("OnBookConfirm Book1");
    Flash();
    EXPECT_FALSE(Visible("BookInfoBackground"));
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_BOOKS);
    Send("OnBookEnter Book2");
    EXPECT_TRUE(Visible("Confirm"));
}

TEST_F(InventoryTest, TheNoteListTurnsPagesAtItsEnds)
{
    // Eight notes make two pages, seven lines and one, so each end of the list has a page turn to
    // test.
    for (int i = 0; i < 8; ++i)
        game.Hold(6000 + i);
    InventoryLogic& logic = Open();
    Page("Books");
    Send("OnBookEnter Book1");
    Send("OnBookConfirm Book1");
    Flash();
    ASSERT_TRUE(Visible("BookInfoBackground"));
    EXPECT_EQ(Shown("BookInfoPage"), "1/2");
    EXPECT_TRUE(Visible("BookInfoNext"));
    EXPECT_FALSE(Visible("BookInfoPrevious"));
    // The first step, up on the first line of the first page, changes nothing; the six steps down
    // then reach line index 6, the last one of the page.
    Walk("UDDDDDD");
    EXPECT_EQ(logic.selectedNote, 6);
    EXPECT_EQ(logic.currentBookPage, 0);
    Walk("D");
    EXPECT_EQ(logic.currentBookPage, 1) << "past line 7: the next page";
    EXPECT_EQ(logic.selectedNote, 0);
    // The second page starts at note index 7, so its first line has 6000 + 7 = 6007, and with
    // eight notes held its second line stays hidden.
    EXPECT_EQ(TextItem("BookPages01")->textId, 6007);
    EXPECT_FALSE(Visible("BookPages02"));
    Walk("D");
    EXPECT_EQ(logic.currentBookPage, 1) << "the last line of the last page";
    EXPECT_EQ(logic.selectedNote, 0);
    // Going up from the first line turns back and lands on the page's last line, so the cursor
    // moves through the notes without a jump.
    Walk("U");
    EXPECT_EQ(logic.currentBookPage, 0);
    EXPECT_EQ(logic.selectedNote, 6);
    Walk("L");
    EXPECT_EQ(logic.currentBookPage, 0) << "no page before the first";
    Walk("R");
    EXPECT_EQ(logic.currentBookPage, 1);
    EXPECT_EQ(Shown("BookInfoPage"), "2/2");

    // Next pressed on the first of two pages goes, and its highlight with it.
    Walk("L");
    Send("OnBookInfoEnter BookInfoNext");
    EXPECT_TRUE(Visible("BookInfoNextButtonHighlight"));
    Send("OnBookInfoConfirm BookInfoNext");
    EXPECT_EQ(logic.currentBookPage, 1);
    EXPECT_FALSE(Visible("BookInfoNext"));
    // The highlight has a state of its own, so hiding the button's group is not enough and it must
    // be switched off too.
    EXPECT_FALSE(Visible("BookInfoNextButtonHighlight"));
    EXPECT_TRUE(Visible("BookInfoPrevious"));
    EXPECT_EQ(TextItem("BookPages01")->textId, 6007);

    // The open list disabled every book; the kept menu filled anew offers
    // all five again.
    ASSERT_FALSE(Item("Book5")->GetBoolState(MenuItem::STATE_ENABLED));
    // Fills the menu again directly, without closing it, while the books are still disabled from
    // the open list.
    logic.InitLogic();
    for (int number = 1; number <= InventoryLogic::BOOK_COUNT; ++number)
        EXPECT_TRUE(Item(ScreenName("Book%i", number))->GetBoolState(MenuItem::STATE_ENABLED)) << number;
}

TEST_F(InventoryTest, TheBooksWrapDownAndANoteOnAnotherBooksSecondPageIsTheOneOpened)
{
    for (int i = 0; i < 8; ++i)
        game.Hold(6100 + i); // eight notes in the second book
    InventoryLogic& logic = Open();
    Page("Books");
    Menu* menu = manager.GetMenu("Inventory");
    // The first step down comes from the books' main button and enters at book 0. The last row
    // wraps from book index 4 to 0; up from book 0 is tested after the loop, because it leaves the
    // books.
    const struct
    {
        char step;
        int book;
    } walk[] = {{'D', 0}, {'D', 1}, {'D', 2}, {'U', 1}, {'D', 2}, {'D', 3}, {'D', 4}, {'D', 0}};
    for (const auto& w : walk)
    {
        Walk(std::string(1, w.step));
        EXPECT_EQ(logic.selectedBook, w.book) << "down from book 5 goes back to book 1";
        EXPECT_EQ(logic.inputState, InventoryLogic::IS_BOOKS);
        EXPECT_EQ(menu->GetSelectedItem(), Item(ScreenName("Book%iButtonImage", w.book + 1)));
    }
    Walk("U");
    EXPECT_EQ(logic.selectedBook, -1) << "up from book 1 leaves the books";
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_MAIN_BUTTONS);
    // Menu data naming a sixth book is no book.
    Send("OnBookConfirm Book6");
    Flash();
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_MAIN_BUTTONS);
    EXPECT_FALSE(Visible("BookInfoBackground"));

    Send("OnBookEnter Book2");
    Send("OnBookConfirm Book2");
    Flash();
    EXPECT_EQ(logic.selectedBook, 1);
    EXPECT_FALSE(Visible("MainButtonGroup"));
    EXPECT_FALSE(Visible("BookButtons"));
    EXPECT_EQ(TextItem("BookPages01")->textId, 6100);
    EXPECT_EQ(TextItem("BookPages07")->textId, 6106);
    Walk("R");
    EXPECT_EQ(logic.currentBookPage, 1);
    EXPECT_EQ(logic.selectedNote, 0) << "forward: the first line";
    EXPECT_EQ(TextItem("BookPages01")->textId, 6107);
    EXPECT_EQ(TextItem("BookPages01Highlight")->textId, 6107);
    Send("OnBookPageConfirm 1");
    EXPECT_TRUE(game.GetItemFlag(6107)) << "the eighth note, the first of page 2";
    EXPECT_FALSE(game.GetItemFlag(6100));
    EXPECT_EQ(TextItem("BookDetailHeader")->textId, 6107);
    // A note's body has the text id of its name plus 20, where items and weapons use plus 10.
    EXPECT_EQ(TextItem("BookDetailBody")->textId, 6107 + 20);
    EXPECT_TRUE(Visible("Book2PageCounterHighlight")) << "seven notes still unread";
    // Goes back from the note to the list, which is still on page 2, so the next step left turns
    // to the first page.
    Send("OnBack");
    Walk("L");
    EXPECT_EQ(logic.currentBookPage, 0);
    EXPECT_EQ(logic.selectedNote, 6) << "back: the last line of the full page";
    EXPECT_EQ(TextItem("BookPages01")->textId, 6100);
    Send("OnBack");
    EXPECT_TRUE(Visible("BookButtons"));
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_BOOKS) << "the cursor back on its book";
    EXPECT_EQ(menu->GetSelectedItem(), Item("Book2ButtonImage"));

    // A book of three notes: turning back on its only page puts the cursor
    // on its last line, the third.
    game.Hold(6200);
    game.Hold(6201);
    game.Hold(6202);
    manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    Open();
    Page("Books");
    Send("OnBookEnter Book3");
    Send("OnBookConfirm Book3");
    Flash();
    Send("OnBookInfoConfirm BookInfoPrevious");
    EXPECT_EQ(logic.currentBookPage, 0);
    EXPECT_EQ(logic.selectedNote, 2);
}

TEST_F(InventoryTest, ReadingTheLastUnreadNoteHidesTheBooksMarkAndItsDot)
{
    game.Hold(6000);
    game.Hold(6001);
    // The first note counts as read before the menu opens, so the second is the one unread note of
    // the book.
    game.read.insert(6000);
    InventoryLogic& logic = Open();
    Page("Books");
    EXPECT_TRUE(Visible("Book1PageCounterHighlight"));
    Send("OnBookEnter Book1");
    Send("OnBookConfirm Book1");
    Flash();
    EXPECT_FALSE(Visible("BookDot01"));
    EXPECT_TRUE(Visible("BookDot02"));
    // Opening the note sets its flag in the game. With no unread note left the book's mark goes at
    // once, and the dot is found gone on return to the list.
    Send("OnBookPageConfirm 2");
    EXPECT_TRUE(game.GetItemFlag(6001));
    EXPECT_FALSE(Visible("Book1PageCounterHighlight"));
    EXPECT_TRUE(Visible("BookDetails"));
    EXPECT_EQ(TextItem("BookDetailBody")->textId, 6001 + 20);
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_BOOKS_DETAILS);
    Send("OnBack");
    EXPECT_TRUE(Visible("BookInfoBackground"));
    EXPECT_FALSE(Visible("BookDot02"));
    Send("OnBack");
    EXPECT_TRUE(Visible("BookButtons"));
    EXPECT_TRUE(IsOpen());
}

// A note laid out in three pages: the counter and Next appear, the arrows
// and the two buttons turn its pages without wrapping, and the pressed
// button that goes takes its highlight with it.
TEST_F(InventoryTest, ALongNoteTurnsItsPagesByArrowAndButton)
{
    game.Hold(6300);
    InventoryLogic& logic = Open();
    Page("Books");
    Send("OnBookEnter Book4");
    Send("OnBookConfirm Book4");
    Flash();
    Send("OnBookPageConfirm 1");
    ASSERT_EQ(logic.inputState, InventoryLogic::IS_BOOKS_DETAILS);
    MenuText* body = TextItem("BookDetailBody");
    EXPECT_FALSE(Visible("BookDetailNext"));
    EXPECT_FALSE(Visible("BookDetailPage"));
    EXPECT_FALSE(Visible("Confirm"));
    // Stands in for a layout in three pages, as the note's text is missing; the next frame makes
    // the logic notice it.
    body->pageCount = 3;
    Frame();
    EXPECT_TRUE(Visible("BookDetailNext"));
    EXPECT_FALSE(Visible("BookDetailPrevious"));
    EXPECT_EQ(Shown("BookDetailPage"), "1/3");
    EXPECT_TRUE(Visible("Confirm"));
    // Right and down go forward, left and up go back. The third row stays on page 2, the last one,
    // and the sixth stays on page 0.
    const struct
    {
        char step;
        int page;
    } walk[] = {{'R', 1}, {'D', 2}, {'R', 2}, {'L', 1}, {'U', 0}, {'U', 0}, {'D', 1}};
    for (const auto& w : walk)
    {
        body->pageCount = 3; // drawing lays the (missing) text out anew
        Walk(std::string(1, w.step));
        EXPECT_EQ(body->GetCurrentPage(), w.page) << w.step;
        EXPECT_EQ(Shown("BookDetailPage"), std::to_string(w.page + 1) + "/3") << w.step;
    }
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_BOOKS_DETAILS);

    body->pageCount = 3;
    // The walk ended on page index 1, so this confirmation reaches the last page, where Next has
    // to go.
    Send("OnBookDetailConfirm BookDetailNext"); // pressed without the cursor brought to it first
    EXPECT_EQ(body->GetCurrentPage(), 2);
    EXPECT_EQ(Shown("BookDetailPage"), "3/3");
    EXPECT_EQ(logic.flashItem, Item("BookDetailNextButtonHighlight")) << "the pressed button flashes";
    EXPECT_FALSE(Visible("BookDetailNext"));
    // The highlight is hidden although the button is still the flashing item, so the running flash
    // must not keep it on the screen.
    EXPECT_FALSE(Visible("BookDetailNextButtonHighlight"));
    EXPECT_TRUE(Visible("BookDetailPrevious"));
    body->pageCount = 3;
    Send("OnBookDetailEnter BookDetailPrevious");
    EXPECT_TRUE(Visible("BookDetailPreviousButtonHighlight"));
    Send("OnBookDetailConfirm BookDetailPrevious");
    EXPECT_EQ(body->GetCurrentPage(), 1);
    EXPECT_TRUE(Visible("BookDetailNext"));
    EXPECT_TRUE(Visible("BookDetailPreviousButtonHighlight")) << "a button that stays keeps its highlight";

    Send("OnBack");
    EXPECT_FALSE(Visible("BookDetails"));
    EXPECT_FALSE(Visible("BookDetailNextButtonHighlight"));
    EXPECT_FALSE(Visible("BookDetailPreviousButtonHighlight"));
    EXPECT_TRUE(Visible("BookInfoBackground"));
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_BOOKS_INFO);
    EXPECT_TRUE(Visible("Confirm"));
}

TEST_F(InventoryTest, TheLogPagesSevenMissionsAndStrikesAchievedOnesAtASlant)
{
    // Fourteen missions fill exactly two pages of seven, and the first one alone is achieved.
    for (int i = 0; i < 14; ++i)
        game.missions.push_back({7000 + i, i == 0});
    // The log is filled while the menu opens, and the slant is drawn then, so the seed must be set
    // before Open.
    Random::Seed(77);
    InventoryLogic& logic = Open();
    EXPECT_TRUE(Visible("LogNext"));
    EXPECT_EQ(Shown("LogPage"), "1/2");
    MenuText* first = TextItem("LogLine01");
    EXPECT_TRUE(first->strikeThrough);
    // Seeding again replays the same draw. This holds as long as the slant is the first number
    // that opening takes from the generator; another draw before it would break the comparison.
    Random::Seed(77);
    // The draw becomes -1, 0 or 1 degree and is then turned into radians, which is the bound
    // checked two lines further on.
    const float slant = static_cast<float>(Random::Int(3) - 1) * std::numbers::pi_v<float> / 180.0f;
    EXPECT_FLOAT_EQ(first->strikeThroughAngle, slant) << "drawn from the seeded generator";
    EXPECT_LE(std::fabs(first->strikeThroughAngle), std::numbers::pi_v<float> / 180.0f + 1e-6f);
    EXPECT_FALSE(TextItem("LogLine02")->strikeThrough);

    Send("OnLogPageConfirm LogNext");
    EXPECT_EQ(logic.currentLogPage, 1);
    // Page 2 starts at mission index 7, so the first line now has 7000 + 7. The same text item is
    // used again, so the strike from page 1 has to be taken off.
    EXPECT_EQ(first->textId, 7007);
    EXPECT_FALSE(first->strikeThrough) << "the same line, a mission not achieved";
    EXPECT_FLOAT_EQ(first->textColor.red, 200.0f / 255.0f) << "the line's own colour";
    EXPECT_FALSE(Visible("LogNext"));
    EXPECT_TRUE(Visible("LogPrevious"));
    manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);

    // Seven missions are exactly one full page, the largest number that needs neither Next nor a
    // counter.
    game.missions.resize(7);
    Open();
    EXPECT_FALSE(Visible("LogNext"));
    EXPECT_FALSE(Visible("LogPage"));
}

TEST_F(InventoryTest, TextPagesTurnWithoutWrappingAndTheCounterFollows)
{
    InventoryLogic& logic = Open();
    MenuItem* next = Item("Next");
    MenuItem* previous = Item("Previous");
    MenuItem* counter = Item("WeaponInfoPage");
    struct Case
    {
        bool forward;
        int page, count, to;
        bool previousShown, nextShown;
        const char* counter;
    } cases[] = {
        {true, 0, 3, 1, true, true, "2/3"},
        {true, 2, 3, 2, true, false, "3/3"},
        {false, 1, 3, 0, false, true, "1/3"},
        {false, 0, 2, 0, false, true, "1/2"},
    };
    // The method is called directly with page and count, so no text has to be laid out. It returns
    // the new page, counted from 0, while the counter shows it from 1: page 0 of 3 forward gives 1
    // and "2/3".
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.page) + (c.forward ? "+" : "-"));
        EXPECT_EQ(logic.HandleInfoInput(c.forward, c.page, c.count, next, previous, counter), c.to);
        EXPECT_EQ(Visible("Previous"), c.previousShown);
        EXPECT_EQ(Visible("Next"), c.nextShown);
        EXPECT_EQ(Shown("WeaponInfoPage"), c.counter);
    }
    // A marker text: with a single page the method must return the page it was given and leave the
    // counter unwritten, instead of showing "1/1".
    TextItem("WeaponInfoPage")->SetText("kept");
    EXPECT_EQ(logic.HandleInfoInput(true, 0, 1, next, previous, counter), 0) << "one page: nothing turns";
    EXPECT_EQ(Shown("WeaponInfoPage"), "kept");
}

TEST_F(InventoryTest, TheWeaponDescriptionOpensAfterTheFlashAndBackWalksOutStepByStep)
{
    game.Hold(1400);
    InventoryLogic& logic = Open();
    Send("OnWeaponConfirm Weapon2");
    Walk("D");
    ASSERT_EQ(logic.selectedContextId, 1);
    Send("OnContextConfirm WeaponInfo");
    // Half of the flash leaves half of the alpha, and the description must still be hidden.
    Frame(InventoryLogic::FLASH_TIME / 2);
    EXPECT_NEAR(dynamic_cast<MenuImage*>(Item("WeaponInfoButtonHighlight"))->color.alpha, 0.5f, 0.01f)
        << "the flash fades";
    EXPECT_FALSE(Visible("WeaponInfoBackground"));
    Frame(InventoryLogic::FLASH_TIME / 2 + 0.01f);
    EXPECT_TRUE(Visible("WeaponInfoBackground"));
    EXPECT_FALSE(Visible("WeaponButtons"));
    EXPECT_FALSE(Visible("MainButtonGroup"));
    EXPECT_EQ(TextItem("WeaponInfoHeader")->textId, 1400);
    // The gun's description is its id plus 10, 1410, as with the items in the grid.
    EXPECT_EQ(TextItem("WeaponInfoBody")->textId, 1410);
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_WEAPONS_INFO);
    EXPECT_FALSE(Visible("Confirm")) << "nothing to confirm in a description";
    EXPECT_FALSE(Visible("WeaponInfoPage"));

    // Laid out in three pages: the counter and Next appear.
    TextItem("WeaponInfoBody")->pageCount = 3;
    Frame();
    EXPECT_TRUE(Visible("Next"));
    EXPECT_TRUE(Visible("WeaponInfoPage"));
    EXPECT_EQ(Shown("WeaponInfoPage"), "1/3");
    EXPECT_TRUE(Visible("Confirm"));
    TextItem("WeaponInfoBody")->pageCount = 3; // drawing lays the (missing) text out anew
    // Right and down go forward, up goes back: page 1, then 0, then 1 again, which leaves Next one
    // page to go.
    Walk("R");
    EXPECT_EQ(TextItem("WeaponInfoBody")->GetCurrentPage(), 1);
    EXPECT_TRUE(Visible("Previous"));
    Walk("U");
    EXPECT_EQ(TextItem("WeaponInfoBody")->GetCurrentPage(), 0);
    EXPECT_FALSE(Visible("Previous")) << "none before the first page";
    EXPECT_TRUE(Visible("Next"));
    Walk("D");
    EXPECT_EQ(TextItem("WeaponInfoBody")->GetCurrentPage(), 1);
    // Next pressed on the last but one page goes, and its highlight with it.
    Send("OnWeaponPageEnter Next");
    EXPECT_TRUE(Visible("NextButtonHighlight"));
    Send("OnWeaponPageConfirm Next");
    EXPECT_EQ(TextItem("WeaponInfoBody")->GetCurrentPage(), 2);
    EXPECT_EQ(Shown("WeaponInfoPage"), "3/3");
    EXPECT_FALSE(Visible("Next"));
    EXPECT_FALSE(Visible("NextButtonHighlight"));
    EXPECT_TRUE(Visible("Previous"));

    // Each Back closes one layer: first the description, with the cursor again on the entry that
    // opened it, then the context box, and with nothing left open the inventory itself.
    Send("OnBack");
    EXPECT_FALSE(Visible("WeaponInfoBackground"));
    EXPECT_TRUE(Visible("WeaponContext"));
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_WEAPONS_CONTEXT);
    EXPECT_EQ(logic.selectedContextId, 1);
    Send("OnBack");
    EXPECT_FALSE(Visible("WeaponContext"));
    EXPECT_EQ(logic.inputState, InventoryLogic::IS_WEAPONS);
    EXPECT_TRUE(IsOpen());
    Send("OnBack");
    EXPECT_FALSE(IsOpen());
}

TEST_F(InventoryTest, TheGameAnswersFromThePlayersInventory)
{
    ASSERT_NE(kept, nullptr) << "the game registers its answers";
    FrontEndGame& real = kept();
    PlayerInventory& inventory = PlayerInventory::Instance();
    // The player's inventory is a single shared object. It is emptied here so that the counts are
    // known, and again at the end so that nothing added stays for later tests.
    inventory.Reset();
    inventory.AddItem(111850, 1, false);
    inventory.AddItem(1460, 2, false);
    inventory.SetMission(1234, true);
    EXPECT_TRUE(real.HasItem(111850));
    EXPECT_FALSE(real.HasItem(1440));
    EXPECT_EQ(real.GetItemCount(1460), 2);
    std::vector<int> notes;
    real.GetItemIds(BOOK_TYPE, notes);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(static_cast<int>(notes.size()), real.GetItemIdCount(BOOK_TYPE));
    EXPECT_EQ(real.GetItemIdCount(BOOK_TYPE),
              PlayerInventory::GetItemIdCount(PlayerInventory::ITEM_TYPE_BOOK_1_NOTE));
    // The second note of the book is added and the first is not, so the list of held notes differs
    // from the book's table and shows that it is filtered.
    inventory.AddItem(notes[1], 1, false);
    std::vector<int> held;
    real.GetAvailableItemIds(BOOK_TYPE, held);
    EXPECT_EQ(held, std::vector<int>{notes[1]});
    real.SetItemFlag(notes[1], true);
    // The flag was set through the interface and is read from the inventory itself, which shows
    // that both work on the same data.
    EXPECT_TRUE(inventory.GetItemFlag(notes[1]));
    EXPECT_EQ(real.GetItemData(notes[1]).nameId, notes[1]);
    EXPECT_EQ(real.GetMissionCount(), 1);
    EXPECT_EQ(real.GetMission(0).textId, 1234);
    EXPECT_TRUE(real.GetMission(0).isAchieved);
    EXPECT_STREQ(real.GetItemImageFile(1), PlayerInventory::ITEM_IMAGE_FILENAMES[1]);
    // The count is the first index past the end of the table, and an empty string is expected for
    // it, not a null pointer.
    EXPECT_STREQ(real.GetItemModelFile(PlayerInventory::MODEL_COUNT), "") << "outside the table";
    EXPECT_EQ(real.GetWeaponInHand(), 0) << "no player: the pick axe";
    inventory.Reset();
}

} // namespace
