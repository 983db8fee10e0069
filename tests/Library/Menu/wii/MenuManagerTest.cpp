// The menu manager: messages, logics, showing, focus, closing with hide
// effects, full-screen menus, the pad and the GUI sounds.
#include "Library/Menu/Effects/MenuEffects.h"
#include "tests/Library/Menu/wii/MenuFixture.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace MenuTest
{
namespace
{

using Calls = std::vector<std::string>;

// Played() is asked with these exact paths. The back event lies under "_not_used" in its path, yet
// it is the one MENUSOUND_BACK must play, so it has to stay as written.
const char* const CURSOR_SOUND = "ZAV_01/Sfx/GUI/SFX_GUI_CURSOR01";
const char* const ACCEPT_SOUND = "ZAV_01/Sfx/GUI/SFX_GUI_ACCEPT01";
const char* const BACK_SOUND = "ZAV_01/Sfx/_not_used/SFX_GUI_Back_01";

using MenuManagerTest = MenuFixture;

TEST_F(MenuManagerTest, TheManagersOwnMessagesAnswerOneAndOthersGoToTheFrontMenusLogicsInOrder)
{
    // TestLogicB stands before TestLogicA so that the recorded calls prove the order of the
    // attribute, not an alphabetical one.
    Screen("Front", "MenuLogics=\"Unknown;TestLogicB;TestLogicA\"", "");
    Screen("Back", "MenuLogics=\"TestLogicA\"", "");
    EXPECT_EQ(manager.OnMessage(MessageServer::Instance().GetMessageId("Hello"), nullptr), 0)
        << "no menu is visible";

    // The two shows come first so that the closes after them have menus to act on. A message
    // naming a menu or item that does not exist still answers 1, because the answer says whose
    // message it was, not whether anything was found.
    for (const char* message : {"ShowMenu Back", "ShowMenu Front", "Select nothing", "CloseFrontMenu",
                                "CloseThisMenu", "CloseMenu Nothing", "CloseImmediately Nothing", "CloseAll"})
    {
        MenuMessage out;
        Menu::NotifyListeners(nullptr, message, &out);
        EXPECT_EQ(out.returnValue, 1) << message;
        // Checked inside the loop because a show takes effect at once, while the closes further
        // down the list wait for the next Frame().
        if (std::string(message) == "ShowMenu Front")
        {
            ASSERT_NE(manager.GetFrontMenu(), nullptr);
            EXPECT_TRUE(manager.GetFrontMenu()->HasName("Front"));
        }
    }
    EXPECT_TRUE(LogicRecord::calls.empty()) << "the manager's own messages reach no logic";
    Frame(); // the queued closes
    EXPECT_FALSE(manager.IsMenuVisible());

    // Front is shown last and so receives the messages. Back also names TestLogicA, so a message
    // that leaked to it would add a second "TestLogicA:Hello".
    manager.ShowMenu("Back");
    manager.ShowMenu("Front");
    LogicRecord::calls.clear();
    LogicRecord::updates.clear();
    // Unregistered names are skipped; 0 asks the next logic, 1 or -1 ends.
    EXPECT_EQ(Menu::NotifyListeners(nullptr, "Hello", nullptr), 0);
    EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicB:Hello", "TestLogicA:Hello"}));
    LogicRecord::calls.clear();
    // With -1 from the first logic the second is not asked, and the same -1 comes back from
    // NotifyListeners.
    LogicRecord::answers["TestLogicB:Hello"] = -1;
    EXPECT_EQ(Menu::NotifyListeners(nullptr, "Hello", nullptr), -1);
    EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicB:Hello"}));

    // Only the front menu's logics update.
    Frame();
    EXPECT_EQ(LogicRecord::updates, (Calls{"TestLogicB", "TestLogicA"}));
    // With these flags the close happens inside the call, so the single Frame() below already
    // updates Back alone: one TestLogicA entry and none from TestLogicB.
    manager.CloseMenu("Front", MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    LogicRecord::updates.clear();
    Frame();
    EXPECT_EQ(LogicRecord::updates, (Calls{"TestLogicA"}));
}

// A command string is split at ";" and its messages are sent one after the other. The result is
// that of the last message sent, and -1 ends the string early.
TEST_F(MenuManagerTest, CommandStringsStopAtMinusOneAndDropEmptyPieces)
{
    Screen("Front", "MenuLogics=\"TestLogicA\"", "");
    manager.ShowMenu("Front");
    LogicRecord::calls.clear();
    LogicRecord::answers["TestLogicA:Stop"] = -1;
    // Hello has no answer set and counts as 0. So "Go;;Hello" gives 1 and then 0, result 0, while
    // "Hello;Go" gives 0 and then 1, result 1.
    LogicRecord::answers["TestLogicA:Go"] = 1;
    struct Case
    {
        const char* commands;
        Calls calls;
        int result;
    };
    const Case cases[] = {
        {"Go;;Hello", {"TestLogicA:Go", "TestLogicA:Hello"}, 0},
        {"Hello;Go", {"TestLogicA:Hello", "TestLogicA:Go"}, 1},
        {"Stop;Hello", {"TestLogicA:Stop"}, -1},
        {";;", {}, 0},
        // A blank after ";" leaves the message name empty.
        {"Go; Hello", {"TestLogicA:Go", "TestLogicA:"}, 0},
    };
    for (const Case& c : cases)
    {
        // Only the calls are cleared between cases; the answers set above must hold for the whole
        // table.
        LogicRecord::calls.clear();
        EXPECT_EQ(Menu::NotifyListeners(nullptr, c.commands, nullptr), c.result) << c.commands;
        EXPECT_EQ(LogicRecord::calls, c.calls) << c.commands;
    }
}

TEST_F(MenuManagerTest, AMenuBehindComesToTheFrontWithFocusCallsAndItsSelectionBack)
{
    const std::string focus = "MenuLogics=\"TestLogicA\" OnGotFocus=\"Focus\" OnLostFocus=\"Lost\"";
    Screen("Lower", focus,
           "<MenuButton name=\"b1\" dynamic=\"true\" TabOrder=\"1\"/>"
           "<MenuButton name=\"b2\" dynamic=\"true\" TabOrder=\"2\"/>");
    // Upper shares the logic but has no focus messages, so when Lower returns to the front the one
    // expected call can only be Lower's own.
    Screen("Upper", "MenuLogics=\"TestLogicA\"", "");
    Menu* lower = manager.ShowMenu("Lower");
    ASSERT_NE(lower, nullptr);
    // b2 is second in tab order, so finding it selected again later cannot be mistaken for a fresh
    // choice of the first button.
    lower->Select("b2");
    Menu* upper = manager.ShowMenu("Upper");
    EXPECT_EQ(manager.GetFrontMenu(), upper);
    EXPECT_EQ(lower->GetSelectedItem(), nullptr) << "a menu that loses the focus keeps no selection";
    EXPECT_EQ(manager.ShowMenu("Upper"), upper) << "showing the front menu changes nothing";

    // Drops the focus calls made while the two menus were first shown, leaving only those of
    // Lower's return.
    LogicRecord::calls.clear();
    EXPECT_EQ(manager.ShowMenu("Lower"), lower);
    EXPECT_EQ(manager.GetFrontMenu(), lower);
    // Still two: Lower is moved to the front, not added a second time.
    EXPECT_EQ(manager.GetVisibleMenus().size(), 2u);
    ASSERT_NE(lower->GetSelectedItem(), nullptr);
    EXPECT_TRUE(lower->GetSelectedItem()->HasName("Lower|b2")) << "its selection comes back";
    EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicA:Focus"}));
}

TEST_F(MenuManagerTest, ACloseWithAHideEffectKeepsTheMenuUpdatedUntilTheEffectEnds)
{
    Screen("Fading", "MenuLogics=\"TestLogicA\" Show=\"Start fade\" Hide=\"Stop fade\" OnClose=\"Closed\"",
           "<MenuFadeEffect name=\"fade\" dynamic=\"true\" FadeStart=\"255,255,255,0\" "
           "FadeTarget=\"255,255,255,255\" FadeTime=\"0.3\"/>");
    Menu* menu = manager.ShowMenu("Fading");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->AreInputsEnabled()) << "inputs wait for the show effect";
    // Ten steps of 0.05 s make 0.5 s, enough for the 0.3 s show effect to end and the inputs to
    // open.
    for (int i = 0; i < 10; ++i)
        Frame(0.05f);
    EXPECT_TRUE(menu->AreInputsEnabled());

    // The message only queues the close. The menu stays up until the next Frame() carries it out.
    Send("CloseMenu Fading");
    EXPECT_TRUE(manager.IsQueuedForDeletion(menu));
    Frame(0.05f); // the queued close starts the hide effect
    EXPECT_TRUE(manager.IsMenuVisible(menu));
    EXPECT_FALSE(menu->AreInputsEnabled());
    Send("CloseMenu Fading"); // ignored
    bool forward = true;
    MenuEffect* fade = menu->GetEffect("fade", forward);
    ASSERT_NE(fade, nullptr);
    // The 0.3 s effect needs about six steps of 0.05 s. The range of 5 to 8 allows for the step
    // already run and for the frame that ends the close, and the limit of 20 keeps the test from
    // hanging if the menu never goes.
    int frames = 0;
    while (manager.GetMenu("Fading") != nullptr && frames < 20)
    {
        Frame(0.05f);
        ++frames;
    }
    EXPECT_GE(frames, 5) << "the menu stayed shown while its 0.3 s fade ran";
    EXPECT_LE(frames, 8);
    EXPECT_FALSE(manager.IsMenuVisible());
    // One call although two closes were sent: the second neither restarts the close nor repeats
    // OnClose.
    EXPECT_EQ(std::count(LogicRecord::calls.begin(), LogicRecord::calls.end(), "TestLogicA:Closed"), 1);

    // "CloseImmediately" cuts a running close short.
    menu = manager.ShowMenu("Fading");
    for (int i = 0; i < 10; ++i)
        Frame(0.05f);
    Send("CloseMenu Fading");
    Frame(0.05f);
    ASSERT_TRUE(manager.IsMenuVisible(menu));
    Send("CloseImmediately Fading");
    // No time passes in this frame, and only one step of 0.05 s has run since the close was sent,
    // so the menu can be gone only because the effect was cut short.
    Frame(0.0f);
    EXPECT_EQ(manager.GetMenu("Fading"), nullptr);
    EXPECT_TRUE(manager.GetCloseMenus().empty());
}

TEST_F(MenuManagerTest, ClosingAllWithFlagsFiveEmptiesTheScreenAndKeepsPersistentMenusLoaded)
{
    Screen("A", "", "");
    // B has a hide effect that would keep it on screen after an ordinary close; the flags have to
    // override it.
    Screen("B", "Hide=\"Stop fade\"", "<MenuFadeEffect name=\"fade\" dynamic=\"true\"/>");
    manager.LoadMenuPermanent("Inventory"); // no screen file: an empty menu
    manager.ShowMenu("Inventory");
    manager.ShowMenu("A");
    manager.ShowMenu("B");
    // No Frame() follows, so everything checked below must be done when the call returns. A and B
    // were loaded by being shown and are unloaded again, while Inventory is only hidden.
    manager.CloseAllMenus(5);
    EXPECT_FALSE(manager.IsMenuVisible());
    EXPECT_TRUE(manager.GetCloseMenus().empty());
    EXPECT_TRUE(manager.IsMenuLoaded("Inventory"));
    EXPECT_EQ(manager.GetMenu("A"), nullptr);
    EXPECT_EQ(manager.GetMenu("B"), nullptr);
}

TEST_F(MenuManagerTest, UnloadingDropsTheClosesQueuedForAMenu)
{
    Screen("A", "", "");
    Screen("B", "", "");
    manager.ShowMenu("A");
    manager.ShowMenu("B");
    // Both closes are left in the queue on purpose. An entry that outlived its menu would make a
    // later Frame() close a menu that is no longer loaded.
    Send("CloseMenu A");
    Send("CloseMenu B");
    manager.UnloadMenu("A");
    // Only A's entry goes; B's close stays queued until B itself is unloaded.
    EXPECT_EQ(manager.GetCloseMenus().size(), 1u);
    manager.UnloadAllMenus();
    EXPECT_TRUE(manager.GetCloseMenus().empty());
    EXPECT_TRUE(manager.GetActiveMenus().empty());
    Frame(); // nothing left to carry out
}

TEST_F(MenuManagerTest, BehindAFullScreenMenuNothingIsDrawnOrUpdated)
{
    // The panel's OnUpdate is the probe: "Hello" is recorded only when this menu is updated.
    Screen("Behind", "MenuLogics=\"TestLogicA\" OnGotFocus=\"Focus\"",
           "<MenuImage name=\"panel\" dynamic=\"true\" Size=\"0,0,100,100\" OnUpdate=\"Hello\"/>"
           "<MenuButton name=\"b\" dynamic=\"true\" Size=\"0,200,50,50\"/>");
    // The image stands at x 500, away from the panel at x 0, so the position of the one quad tells
    // which menu was drawn.
    Screen("Cover", "Fullscreen=\"true\"", "<MenuImage name=\"panel\" dynamic=\"true\" Size=\"500,0,10,10\"/>");
    Menu* behind = manager.ShowMenu("Behind");
    behind->Select("b");
    manager.ShowMenu("Cover");
    LogicRecord::calls.clear();
    Frame();
    EXPECT_TRUE(LogicRecord::calls.empty()) << "the menu behind is not updated";
    // Reading the quads also empties the record, so this call throws away what was drawn before.
    // For the same reason the last check expects 2, the image and the button behind, and not 3.
    Quads();
    manager.Render();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u) << "only the full-screen menu's image";
    EXPECT_NEAR(quads[0].vertices[0].position[0], 500.0f, 0.01f);

    // Cover has no hide effect, so CLOSE_NOW alone removes it within the call and the focus is
    // back before any frame runs.
    manager.CloseMenu("Cover", MenuManager::CLOSE_NOW);
    ASSERT_NE(behind->GetSelectedItem(), nullptr) << "the menu behind reselects its item";
    EXPECT_TRUE(behind->GetSelectedItem()->HasName("Behind|b"));
    Frame();
    // Searched for instead of compared with a whole list, because regaining the focus records a
    // call of its own.
    EXPECT_NE(std::find(LogicRecord::calls.begin(), LogicRecord::calls.end(), "TestLogicA:Hello"),
              LogicRecord::calls.end());
    manager.Render();
    EXPECT_EQ(Quads().size(), 2u);
}

TEST_F(MenuManagerTest, ConfirmAndBackAreTakenOncePerQuarterSecond)
{
    Screen("Front", "MenuLogics=\"TestLogicA\" OnBack=\"Back\"",
           "<MenuButton name=\"ok\" dynamic=\"true\" OnConfirmed=\"Confirmed\"/>");
    // Answering 1 marks the back as taken by the logic, which the back sound depends on.
    LogicRecord::answers["TestLogicA:Back"] = 1;
    Menu* menu = manager.ShowMenu("Front");
    menu->Select("ok");
    Cursor::Instance().HideCursor(0.0f); // the pointer plays no part here
    // Played() counts the plays since it was last asked, so this call resets the count before the
    // confirm.
    Played(ACCEPT_SOUND);
    LogicRecord::calls.clear();
    // Action 117 acts as confirm and 120 as back in this test.
    mapper.actions[117] = 1.0f;
    for (int i = 0; i < 5; ++i) // 5 frames of 1/30 s: within 0.25 s
        Frame();
    mapper.actions[117] = 0.0f;
    mapper.actions[120] = 1.0f;
    Frame();
    EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicA:Confirmed"})) << "once, and no back within 0.25 s";
    EXPECT_EQ(Played(ACCEPT_SOUND), 1);
    // The confirm is taken in the first frame. Back, still held, is refused 5/30 s later (0.17 s)
    // and taken once 0.25 s have passed. These six frames end 11/30 s after the confirm (0.37 s),
    // too early for a second back.
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicA:Confirmed", "TestLogicA:Back"}));
    EXPECT_EQ(Played(BACK_SOUND), 1) << "a back that a logic took plays the back sound";
}

TEST_F(MenuManagerTest, DirectionsActOnlyWhenThePadSettingAllowsThem)
{
    Screen("Front", "",
           "<MenuButton name=\"a\" dynamic=\"true\" TabOrder=\"1\"/>"
           "<MenuButton name=\"b\" dynamic=\"true\" TabOrder=\"2\"/>");
    Menu* menu = manager.ShowMenu("Front");
    menu->Select("a");
    mapper.actions[113] = 1.0f;
    Frame();
    EXPECT_TRUE(menu->GetSelectedItem()->HasName("Front|a")) << "directions off by default";
    EXPECT_EQ(Played(CURSOR_SOUND), 0);
    // The direction stays held from the frame before, so the setting is the only thing that
    // changes between the two checks.
    CommonSettings::Instance().dpadJoystickInputEnabled = true;
    Frame();
    EXPECT_TRUE(menu->GetSelectedItem()->HasName("Front|b"));
    EXPECT_EQ(Played(CURSOR_SOUND), 1);
}

// Each direction asks the selected item and otherwise moves the selection:
// up and left back, down and right on; with several held, the first of up,
// down, right and left acts alone.
TEST_F(MenuManagerTest, EachDirectionMovesTheSelectionItsWayAndTheFirstInOrderActsAlone)
{
    Screen("Front", "",
           "<MenuButton name=\"a\" dynamic=\"true\" TabOrder=\"1\"/>"
           "<MenuButton name=\"b\" dynamic=\"true\" TabOrder=\"2\"/>"
           "<MenuButton name=\"c\" dynamic=\"true\" TabOrder=\"3\"/>");
    Menu* menu = manager.ShowMenu("Front");
    CommonSettings::Instance().dpadJoystickInputEnabled = true;
    const int up = 112, down = 113, left = 114, right = 115;
    // Every case starts on b, so a means back and c means on. In the pairs {down, up} and {left,
    // down} the loser is listed first, so the order of the list cannot explain the result: up wins
    // and gives a, down wins and gives c.
    const struct
    {
        std::vector<int> held;
        const char* selected;
    } cases[] = {{{up}, "Front|a"},         {{down}, "Front|c"},       {{left}, "Front|a"},
                 {{right}, "Front|c"},      {{down, up}, "Front|a"},   {{left, down}, "Front|c"},
                 {{left, right}, "Front|c"}};
    for (const auto& c : cases)
    {
        // The case before moved the selection, so b is selected again, and a frame with nothing
        // held separates the two presses.
        menu->Select("b");
        Frame();
        for (int action : c.held)
            mapper.actions[action] = 1.0f;
        Frame();
        for (int action : c.held)
            mapper.actions[action] = 0.0f;
        ASSERT_NE(menu->GetSelectedItem(), nullptr);
        EXPECT_TRUE(menu->GetSelectedItem()->HasName(c.selected))
            << c.held.size() << " held, first " << c.held[0] << ": " << menu->GetSelectedItem()->GetName();
    }
}

// "CloseThisMenu" closes the menu of the item that sent it, not the front one.
TEST_F(MenuManagerTest, CloseThisMenuClosesTheSendersMenu)
{
    Screen("Back", "", "<MenuButton name=\"x\" dynamic=\"true\"/>");
    Screen("Front", "", "");
    Menu* back = manager.ShowMenu("Back");
    Menu* front = manager.ShowMenu("Front");
    ASSERT_NE(back->GetItem("x"), nullptr);
    // The item passed as sender is what leads the manager to Back. The close is queued like the
    // others and needs the Frame() below.
    Send("CloseThisMenu", back->GetItem("x"));
    Frame();
    EXPECT_FALSE(manager.IsMenuVisible(back));
    EXPECT_TRUE(manager.IsMenuVisible(front));
}

// A menu closed behind the front one makes no focus calls; the front one
// keeps the focus.
TEST_F(MenuManagerTest, ClosingAMenuBehindTheFrontOneMakesNoFocusCalls)
{
    // The four focus messages of the two menus all differ, so a stray call would show which menu
    // made it and whether it was for gaining or losing the focus.
    Screen("Lower", "MenuLogics=\"TestLogicA\" OnGotFocus=\"Focus\" OnLostFocus=\"Lost\"", "");
    Screen("Upper", "MenuLogics=\"TestLogicA\" OnGotFocus=\"Hello\" OnLostFocus=\"Other\"", "");
    manager.ShowMenu("Lower");
    Menu* upper = manager.ShowMenu("Upper");
    LogicRecord::calls.clear();
    manager.CloseMenu("Lower", MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
    EXPECT_EQ(LogicRecord::calls, Calls{});
    EXPECT_EQ(manager.GetFrontMenu(), upper);
    EXPECT_EQ(manager.GetVisibleMenus().size(), 1u);
}

// Input is taken before the menus update: a confirm in the frame the pointer
// reaches another button confirms the button selected before.
TEST_F(MenuManagerTest, AConfirmActsOnTheSelectionBeforeThePointerMovesIt)
{
    Screen("Front", "MenuLogics=\"TestLogicA\"",
           "<MenuButton name=\"a\" dynamic=\"true\" Size=\"100,100,100,40\" OnConfirmed=\"Go\"/>"
           "<MenuButton name=\"b\" dynamic=\"true\" Size=\"100,200,100,40\" OnConfirmed=\"Stop\"/>");
    Menu* menu = manager.ShowMenu("Front");
    // The pointer is parked outside both buttons and a frame is run there, so that it does not
    // disturb the selection of a made next.
    mapper.actions[121] = mapper.actions[122] = -100.0f;
    Frame();
    menu->Select("a");
    LogicRecord::calls.clear();
    // The point 150,220 lies in b, which covers x 100 to 200 and y 200 to 240. Pointer and confirm
    // change in the same frame; if the pointer were handled first, "Stop" would be recorded
    // instead of "Go".
    mapper.actions[121] = 150.0f;
    mapper.actions[122] = 220.0f;
    mapper.actions[117] = 1.0f;
    Frame();
    mapper.actions[117] = 0.0f;
    EXPECT_EQ(LogicRecord::calls, (Calls{"TestLogicA:Go"}));
    ASSERT_NE(menu->GetSelectedItem(), nullptr);
    EXPECT_TRUE(menu->GetSelectedItem()->HasName("Front|b")) << "then the pointer selects";
}

TEST_F(MenuManagerTest, TheSoundsPlayTheirEventsAndOthersNothing)
{
    const struct
    {
        MenuManager::MenuSound sound;
        const char* event;
    } cases[] = {{MenuManager::MENUSOUND_CURSOR, CURSOR_SOUND},
                 {MenuManager::MENUSOUND_ACCEPT, ACCEPT_SOUND},
                 {MenuManager::MENUSOUND_BACK, BACK_SOUND}};
    for (const auto& c : cases)
    {
        manager.PlaySfx(c.sound);
        EXPECT_EQ(Played(c.event), 1) << c.event;
    }
    // 3 is none of the sounds in the table. The counts were used up by the checks in the loop, so
    // a sum of 0 means that this call started none of the three events.
    manager.PlaySfx(static_cast<MenuManager::MenuSound>(3));
    SoundEngine::Instance().Update(0.0f);
    EXPECT_EQ(Played(CURSOR_SOUND) + Played(ACCEPT_SOUND) + Played(BACK_SOUND), 0);
}

} // namespace
} // namespace MenuTest
