#include "Console/Host/HostOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool Parse(std::vector<const char*> args, HostOptions& out, std::string& error)
{
    args.insert(args.begin(), "game");
    return ParseHostOptions(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(HostOptions, ReadsEveryOption)
{
    HostOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--disc", "d", "--flash", "f", "--frames", "300", "--fixed-dt", "0.0333333",
                       "--input", "in.txt", "--shots", "s", "--language", "de", "--widescreen", "--start-level", "1",
                       "--draw-threads", "2", "--screen-messages"},
                      o, error))
        << error;
    EXPECT_EQ(o.discRoot, "d");
    EXPECT_EQ(o.flashRoot, "f");
    EXPECT_EQ(o.frames, 300);
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.0333333);
    EXPECT_EQ(o.inputScript, "in.txt");
    EXPECT_EQ(o.shotsDir, "s");
    EXPECT_EQ(o.language, "de");
    EXPECT_TRUE(o.widescreen);
    EXPECT_EQ(o.startLevel, 1);
    EXPECT_EQ(o.drawThreads, 2);
    EXPECT_TRUE(o.screenMessages);
    EXPECT_FALSE(HostOptions().screenMessages) << "the debug screen's lines stay out unless asked for";
    EXPECT_EQ(HostOptions().startLevel, -1) << "none unless asked for";
    EXPECT_EQ(HostOptions().drawThreads, 0) << "the pipe's own choice unless asked for";
}

TEST(HostOptions, RefusesBadInputWithAMessage)
{
    const std::vector<std::vector<const char*>> cases = {
        {"--frames"}, {"--frames", "-3"}, {"--frames", "12x"}, {"--fixed-dt", "0"},
        {"--fixed-dt", "abc"}, {"--bogus"}, {"--start-level", "one"},
        {"--draw-threads", "0"}, {"--draw-threads", "9"}, {"--draw-threads"},
    };
    for (const auto& args : cases)
    {
        HostOptions o;
        std::string error;
        EXPECT_FALSE(Parse(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

} // namespace
