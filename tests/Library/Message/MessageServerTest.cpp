/*
 * Checks how message names become integer ids and how a message reaches a listener, working on the
 * one shared MessageServer instance. Since that instance outlives each test, the fixture resets it
 * both before and after, so names kept by one test cannot fill the table for another. A reset
 * empties the names but does not rewind the id counter, which is why ids are compared with each
 * other and not with fixed numbers.
 */
#include "Library/Message/MessageServer.h"
#include "Library/Message/MessageListener.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct MessageServerTest : ::testing::Test
{
    MessageServer& server = MessageServer::Instance();
    void SetUp() override { server.Reset(); }
    void TearDown() override { server.Reset(); }
};

TEST_F(MessageServerTest, IdsAreHandedOutInOrderFrom4096AndKept)
{
    const int first = server.GetMessageId("MenuBack");
    const int second = server.GetMessageId("MenuSelect");
    EXPECT_GE(first, MessageServer::FIRST_ID);
    EXPECT_EQ(second, first + 1);
    // A separate string holds the same text at another address, so the lookup has to match by
    // content and not by pointer.
    std::string again = "MenuBack";
    EXPECT_EQ(server.GetMessageId(again.c_str()), first);
}

TEST_F(MessageServerTest, AfterResetANameGetsAHigherIdThanAnyBefore)
{
    const int before = server.GetMessageId("Open");
    const int other = server.GetMessageId("Close");
    server.Reset();
    EXPECT_EQ(server.GetNameCount(), 0u);
    const int after = server.GetMessageId("Open");
    EXPECT_GT(after, before);
    EXPECT_GT(after, other);
}

TEST_F(MessageServerTest, NamesSharingAHomeSlotAreBothFound)
{
    // Find a second name with the same home slot as "Alpha" in 256 slots.
    const unsigned home = CalcStringHash("Alpha") & 255u;
    std::string twin;
    for (int i = 0; twin.empty(); ++i)
    {
        std::string candidate = "Name" + std::to_string(i);
        if ((CalcStringHash(candidate.c_str()) & 255u) == home)
            twin = candidate;
    }
    const int a = server.GetMessageId("Alpha");
    const int b = server.GetMessageId(twin.c_str());
    EXPECT_NE(a, b);
    EXPECT_EQ(server.GetMessageId("Alpha"), a);
    EXPECT_EQ(server.GetMessageId(twin.c_str()), b);
}

TEST_F(MessageServerTest, AFullNameTableGivesUnkeptIdsWithAReport)
{
    // The names "n0", "n1" and so on use up the whole table before the capture starts, so the
    // captured report comes from the extra name.
    for (unsigned i = 0; i < MessageServer::NAME_SLOTS; ++i)
        server.GetMessageId(("n" + std::to_string(i)).c_str());
    ScopedReportCapture reports;
    const int extra = server.GetMessageId("one too many");
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "more than 256 message names"));
    // Unkept ids still count upward from the same counter.
    EXPECT_EQ(server.GetMessageId("one too many"), extra + 1);
    EXPECT_EQ(server.GetMessageId("another"), extra + 2);
    EXPECT_EQ(server.GetNameCount(), MessageServer::NAME_SLOTS);
}

class Listener : public MessageListener
{
public:
    int OnMessage(int id, void* data) override
    {
        // The arguments are stored and 1 is returned, so the test can tell that SendMessage passes
        // the listener's result back.
        lastId = id;
        lastData = data;
        return 1;
    }
    int lastId = 0;
    void* lastData = nullptr;
};

TEST_F(MessageServerTest, SendMessageCallsTheListenerAtOnce)
{
    Listener listener;
    EXPECT_EQ(listener.listenerId, 0);
    int payload = 0;
    EXPECT_EQ(server.SendMessage(&listener, 4242, &payload), 1);
    EXPECT_EQ(listener.lastId, 4242);
    EXPECT_EQ(listener.lastData, &payload);
    EXPECT_TRUE(server.Init());
    const int kept = server.GetMessageId("kept until exit");
    EXPECT_EQ(server.GetMessageId("kept until exit"), kept);
    EXPECT_TRUE(server.Exit());
    // Exit empties the name table as a reset does.
    EXPECT_EQ(server.GetNameCount(), 0u);
    EXPECT_GT(server.GetMessageId("kept until exit"), kept);
}

} // namespace
