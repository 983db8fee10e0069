/*
 * Drives the popup through a small test screen and checks the outcome on three sides: the static
 * state of PopupMessage, the menu as it stands, and the commands a listener receives. A test opens
 * a popup, sends OkPopupMessage or CancelPopupMessage as a button would, and runs a frame where
 * the closing itself matters, because the result is set at once but the screen goes away a frame
 * later. The popup's state is static and outlives a test, so the fixture clears it in TearDown.
 * The last test covers the system notice, which has its own screen and its own static texts.
 */
#include "Library/PopupMessage/PopupMessage.h"
#include "Library/PopupMessage/SystemPopupMessage.h"

#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuItem.h"
#include "tests/Library/Menu/wii/MenuFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Receives a popup's commands: message name, parameter and the sender.
class CommandLog : public MessageListener
{
public:
    // Turns the numeric id back into a name by comparing it with the ids of the two commands the
    // tests use; another id is logged as "?". A null data pointer is logged as "(none)", which
    // keeps it apart from a command that arrived with an empty parameter.
    int OnMessage(int id, void* data) override
    {
        const MenuMessage* message = static_cast<const MenuMessage*>(data);
        std::string name = "?";
        for (const char* known : {"SetMode", "SwitchToMode"})
            if (MessageServer::Instance().GetMessageId(known) == id)
                name = known;
        received.emplace_back(name, message != nullptr ? message->data : "(none)");
        senders.push_back(message != nullptr ? message->sender : nullptr);
        // The entry is already added, so size 1 means this is the first command. That one gets
        // firstAnswer, later ones get 1.
        return received.size() == 1 ? firstAnswer : 1;
    }
    std::vector<std::pair<std::string, std::string>> received;
    // Runs parallel to received: entry i is the sender of command i, and null also stands for a
    // command without data.
    std::vector<MenuItem*> senders;
    // Set to -1 by a test to make the first command stop those that follow it.
    int firstAnswer = 1;
};

class PopupTest : public MenuTest::MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The tests find the items by these names, and %ok% and %cancel% have to be filled in by
        // the OnShow commands. OnBack is given a command here so that a test can see it being
        // emptied.
        Screen("PopupMessage", "MenuLogics=\"PopupMessageMenuLogic\" OnShow=\"InitPopupMessage;OnSelectButton\" "
                               "OnBack=\"CancelPopupMessage\"",
               "<MenuButton name=\"okButton\" dynamic=\"true\" Text=\"%ok%\" Size=\"100,100,100,40\"/>"
               "<MenuButton name=\"cancelButton\" dynamic=\"true\" Text=\"%cancel%\" Size=\"300,100,100,40\"/>"
               "<MenuText name=\"HelperGroup\" dynamic=\"true\" Text=\"help\"/>");
        Screen("SystemMessage", "MenuLogics=\"PopupMessageMenuLogic\" OnShow=\"InitSystemMessage\"",
               "<MenuText name=\"text\" dynamic=\"true\" Text=\"%message%\"/>");
        // Each row is an id, a semicolon and the text. These four rows supply the button labels
        // that the tests expect, such as "Yes" and "No" for TYPE_YESNO.
        const std::string table = "71000;OK;\r\n71001;Cancel;\r\n71002;Yes;\r\n71003;No;\r\n";
        TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
    }
    void TearDown() override
    {
        // Initialize sets the listener and the callback back to null. A test may end with its
        // popup still open and messageListener pointing at a CommandLog on its own stack, so this
        // has to come before the clean-up and before the menus go.
        PopupMessage::Initialize(String(), String(), PopupMessage::TYPE_OKONLY, String(), String(), nullptr);
        PopupMessage::CleanUp();
        SystemPopupMessage::CleanUp();
        MenuFixture::TearDown();
    }

    Menu* Popup() const { return manager.GetMenu("PopupMessage"); }
    // A name without a menu counts as closed, so a false result does not prove that the menu
    // exists.
    bool IsOpen(const char* name) const
    {
        Menu* menu = manager.GetMenu(name);
        return menu != nullptr && manager.IsMenuVisible(menu);
    }
    // Expands a variable such as "%ok%" with the popup's current values. The popup menu must
    // exist, as the pointer is not checked.
    std::string Variable(const char* name) const { return Popup()->PrepareString(name).c_str(); }
    std::string Selected() const
    {
        MenuItem* item = Popup()->GetSelectedItem();
        return item != nullptr ? item->GetNameOnly() : "";
    }
    // True needs the item to exist and to be both visible and enabled. EXPECT_FALSE(Shows(...))
    // therefore also holds for a misspelt name.
    bool Shows(const char* item) const
    {
        MenuItem* found = Popup()->GetItem(item);
        return found != nullptr && found->GetBoolState(MenuItem::STATE_VISIBLE) &&
               found->GetBoolState(MenuItem::STATE_ENABLED);
    }
    // Shows a popup with fixed texts, no listener and no commands, for tests that look at the
    // screen and the result alone.
    void Display(PopupMessage::Type type, int button)
    {
        PopupMessage::DisplayMessage(String("Title"), String("Body"), type, button, String(), String());
    }
};

TEST_F(PopupTest, AYesNoQuestionAnswersYesOrNo)
{
    Display(PopupMessage::TYPE_YESNO, 0);
    ASSERT_TRUE(IsOpen("PopupMessage"));
    EXPECT_EQ(Variable("%header%"), "Title");
    EXPECT_EQ(Variable("%message%"), "Body");
    EXPECT_EQ(Variable("%ok%"), "Yes");
    EXPECT_EQ(Variable("%cancel%"), "No");
    EXPECT_EQ(PopupMessage::popupResult, PopupMessage::RESULT_NONE_YET);
    // The result and the closing are checked after one frame, since the screen is still open right
    // after the command.
    Send("OkPopupMessage");
    EXPECT_TRUE(IsOpen("PopupMessage")) << "the popup closes with its hide effect";
    Frame();
    EXPECT_EQ(PopupMessage::popupResult, PopupMessage::RESULT_YES);
    EXPECT_FALSE(IsOpen("PopupMessage"));
    EXPECT_STREQ(PopupMessage::popupMessage.c_str(), "") << "the texts are freed";

    Display(PopupMessage::TYPE_YESNO, 0);
    Send("CancelPopupMessage");
    Frame();
    EXPECT_EQ(PopupMessage::popupResult, PopupMessage::RESULT_NO);
    EXPECT_FALSE(IsOpen("PopupMessage"));

    // The same two buttons take other labels and another result with this type: cancelling gives
    // RESULT_CANCEL where TYPE_YESNO gives RESULT_NO.
    Display(PopupMessage::TYPE_OKCANCEL, 0);
    EXPECT_EQ(Variable("%ok%"), "OK");
    EXPECT_EQ(Variable("%cancel%"), "Cancel");
    Send("CancelPopupMessage");
    // No frame has run since the command, so this shows that the result is set while the command
    // is handled and does not wait for the screen to close.
    EXPECT_EQ(PopupMessage::popupResult, PopupMessage::RESULT_CANCEL);
}

TEST_F(PopupTest, AnOkOnlyNoticeCannotBeCancelled)
{
    // Button 1 would be the cancel button, which this type does not show; the selection has to
    // fall back to okButton.
    Display(PopupMessage::TYPE_OKONLY, 1);
    EXPECT_EQ(Variable("%ok%"), "OK");
    EXPECT_FALSE(Shows("cancelButton"));
    EXPECT_EQ(Popup()->GetItem("okButton")->alignment.leftAlign, Align2d::COORD_ALIGN_CENTER);
    EXPECT_EQ(Selected(), "okButton") << "whatever the default button";
    Send("CancelPopupMessage");
    // The frame gives a wrongly started closing time to finish, so that the check below would
    // notice it.
    Frame();
    EXPECT_TRUE(IsOpen("PopupMessage"));
    EXPECT_EQ(PopupMessage::popupResult, PopupMessage::RESULT_NONE_YET);
    // The logic answers that it did not handle it, nor a message of others.
    MenuLogic* logic = manager.GetLogic("PopupMessageMenuLogic");
    ASSERT_NE(logic, nullptr);
    MessageServer& server = MessageServer::Instance();
    // Calling the logic directly exposes its return value: 0 means not handled.
    EXPECT_EQ(logic->OnMessage(server.GetMessageId("CancelPopupMessage"), nullptr), 0);
    EXPECT_EQ(logic->OnMessage(server.GetMessageId("OnSomethingElse"), nullptr), 0);
    EXPECT_TRUE(IsOpen("PopupMessage"));
    Send("OkPopupMessage");
    EXPECT_EQ(PopupMessage::popupResult, PopupMessage::RESULT_OK);
}

TEST_F(PopupTest, TheDefaultButtonIsPreselected)
{
    // The value 2 lies past the two buttons and still selects cancelButton, like 1.
    const std::pair<int, const char*> cases[] = {{0, "okButton"}, {1, "cancelButton"}, {2, "cancelButton"}};
    for (const auto& [button, selected] : cases)
    {
        Display(PopupMessage::TYPE_YESNO, button);
        EXPECT_EQ(Selected(), selected) << button;
        // Closes the popup before the next round, so each case starts from a newly shown screen.
        Send("CancelPopupMessage");
        Frame();
    }
    Display(PopupMessage::TYPE_NOTHING, 0);
    EXPECT_FALSE(Shows("okButton"));
    EXPECT_FALSE(Shows("cancelButton"));
    Send("OkPopupMessage");
    Frame();

    // Shown with its own listener, the default button holds as well.
    CommandLog log;
    PopupMessage::DisplayMessage(&log, String("Title"), String("Body"), PopupMessage::TYPE_OKCANCEL, 1, String(),
                                 String());
    EXPECT_EQ(PopupMessage::messageListener, &log);
    EXPECT_EQ(Selected(), "cancelButton");
}

TEST_F(PopupTest, TheAnswerSendsItsCommandsInTurn)
{
    CommandLog log;
    // The command string is split at the semicolon, and the first space separates a name from its
    // parameter. "SetMode MainMenuState;SwitchToMode" thus gives SetMode with "MainMenuState",
    // then SwitchToMode with "".
    PopupMessage::DisplayMessage(&log, String("Quit?"), String("Really?"), PopupMessage::TYPE_YESNO, 0,
                                 String("SetMode MainMenuState;SwitchToMode"), String());
    Send("OkPopupMessage");
    const std::vector<std::pair<std::string, std::string>> both = {{"SetMode", "MainMenuState"},
                                                                    {"SwitchToMode", ""}};
    EXPECT_EQ(log.received, both);
    // Both commands carry a null sender, as the popup itself sends them and no menu item does.
    EXPECT_EQ(log.senders, std::vector<MenuItem*>(2, nullptr));

    CommandLog stopping;
    stopping.firstAnswer = -1;
    PopupMessage::DisplayMessage(&stopping, String("Quit?"), String("Really?"), PopupMessage::TYPE_YESNO, 0,
                                 String("SetMode MainMenuState;SwitchToMode"), String());
    Send("OkPopupMessage");
    ASSERT_EQ(stopping.received.size(), 1u) << "-1 stops the rest";

    // With empty command strings an answer sends nothing to the listener, not even a nameless
    // command.
    CommandLog none;
    PopupMessage::DisplayMessage(&none, String(), String(), PopupMessage::TYPE_YESNO, 0, String(), String());
    Send("CancelPopupMessage");
    EXPECT_TRUE(none.received.empty());
}

// The callback hears the answer after its commands have gone out; a new
// popup starts with the result, the listener, the default button and both
// switches back at their defaults.
TEST_F(PopupTest, TheCallbackHearsTheAnswerAfterItsCommandsAndANewPopupStartsAfresh)
{
    // Notes how many commands the log holds at the moment of the callback, which turns the order
    // of the two into a number that can be checked. It keeps a reference, so the log must outlive
    // it.
    class Told : public PopupMessageCallback
    {
    public:
        explicit Told(const CommandLog& log_) : log(log_) {}
        void OnPopupMessageClosed() override { commandsBefore.push_back(log.received.size()); }
        const CommandLog& log;
        std::vector<size_t> commandsBefore;
    };
    CommandLog log;
    Told told(log);
    // Initialize takes the message before the header, the reverse of DisplayMessage, which takes
    // the title first.
    PopupMessage::Initialize(String("Body"), String("Title"), PopupMessage::TYPE_OKCANCEL, String("SetMode A"),
                             String("SwitchToMode"), &told);
    // Has to follow Initialize, which sets the listener back to null.
    PopupMessage::messageListener = &log;
    // No screen has been shown here: OnOk and OnCancel work from the static state alone.
    PopupMessage::OnOk();
    EXPECT_EQ(PopupMessage::popupResult, PopupMessage::RESULT_OK);
    // One command, "SetMode A", was logged before the callback came. After the cancel below the
    // log holds two, hence {1, 2}.
    EXPECT_EQ(told.commandsBefore, std::vector<size_t>{1});
    PopupMessage::Initialize(String("Body"), String("Title"), PopupMessage::TYPE_OKCANCEL, String("SetMode A"),
                             String("SwitchToMode"), &told);
    PopupMessage::messageListener = &log;
    PopupMessage::OnCancel();
    EXPECT_EQ(PopupMessage::popupResult, PopupMessage::RESULT_CANCEL);
    EXPECT_EQ(told.commandsBefore, (std::vector<size_t>{1, 2}));
    const std::vector<std::pair<std::string, std::string>> sent = {{"SetMode", "A"}, {"SwitchToMode", ""}};
    EXPECT_EQ(log.received, sent);

    // These are the opposites of the start values, so the checks after Initialize cannot pass by
    // leftover state.
    PopupMessage::onBackAllowed = false;
    PopupMessage::showHelper = false;
    PopupMessage::defaultButton = 1;
    PopupMessage::Initialize(String("Again"), String("Head"), PopupMessage::TYPE_YESNO, String(), String(), nullptr);
    EXPECT_EQ(PopupMessage::popupResult, PopupMessage::RESULT_NONE_YET);
    EXPECT_EQ(PopupMessage::messageListener, nullptr);
    EXPECT_EQ(PopupMessage::defaultButton, 0);
    EXPECT_TRUE(PopupMessage::onBackAllowed);
    EXPECT_TRUE(PopupMessage::showHelper);
    EXPECT_EQ(PopupMessage::popupType, PopupMessage::TYPE_YESNO);
    EXPECT_STREQ(PopupMessage::popupMessage.c_str(), "Again");
    EXPECT_STREQ(PopupMessage::popupHeader.c_str(), "Head");
}

TEST_F(PopupTest, WithoutBackOrHelperTheScreenHasNeither)
{
    // Display would open the screen before the two switches could be changed, so the steps are
    // done by hand: Initialize first, because it turns both switches on, then the switches, then
    // the menu.
    PopupMessage::Initialize(String("Body"), String("Title"), PopupMessage::TYPE_OKCANCEL, String(), String(),
                             nullptr);
    PopupMessage::onBackAllowed = false;
    PopupMessage::showHelper = false;
    manager.ShowMenu("PopupMessage");
    EXPECT_EQ(Variable("%header%"), "Title") << "message first, header second";
    EXPECT_FALSE(Shows("HelperGroup"));
    // The screen was defined with CancelPopupMessage for OnBack; showing it with onBackAllowed
    // false replaces that with an empty command.
    EXPECT_STREQ(Popup()->eventMessages[Menu::ET_BACK].c_str(), "");
}

TEST_F(PopupTest, ASystemNoticeShownAgainOnlyChangesItsMessage)
{
    SystemPopupMessage::DisplaySystemMessage(String("Controller gone"));
    ASSERT_TRUE(IsOpen("SystemMessage"));
    Menu* notice = manager.GetMenu("SystemMessage");
    EXPECT_STREQ(notice->PrepareString("%message%").c_str(), "Controller gone");
    // A marker: filling the screen anew would overwrite the header, so finding "marked" after the
    // second call proves that only the message was touched.
    notice->SetVariable("%header%", "marked");
    SystemPopupMessage::DisplaySystemMessage(String("Nunchuk gone"));
    EXPECT_STREQ(notice->PrepareString("%message%").c_str(), "Nunchuk gone");
    EXPECT_STREQ(notice->PrepareString("%header%").c_str(), "marked") << "not filled again";

    SystemPopupMessage::HideSystemMessage();
    EXPECT_FALSE(IsOpen("SystemMessage")) << "closed at once, without its hide effect";
    // A further frame checks that nothing left over opens the notice again.
    Frame();
    EXPECT_FALSE(IsOpen("SystemMessage"));
    EXPECT_STREQ(SystemPopupMessage::popupMessage.c_str(), "");

    // Fills both texts without showing the screen, so that CleanUp is tested apart from
    // HideSystemMessage.
    SystemPopupMessage::Initialize(String("Disc error"), String("Notice"));
    SystemPopupMessage::CleanUp();
    EXPECT_STREQ(SystemPopupMessage::popupMessage.c_str(), "");
    EXPECT_STREQ(SystemPopupMessage::popupHeader.c_str(), "") << "both texts are freed";
}

} // namespace
