/*
 * Checks how command-line arguments become HostOptions: the value each option stores, the defaults
 * left when it is absent, and the message when input is refused. The tests go through Parse, which
 * builds the argument list that ParseHostOptions expects.
 */
#include "Console/Host/HostOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts a program name in slot 0, as in a real argv, so the options start at index 1. The list is
// taken by value because the insertion changes it, while the callers' case tables are const.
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
    // The bad values sit just outside each range: 0 and 9 for the threads' 1 to 8. In 12x the
    // leading digits alone must not be accepted.
    const struct
    {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--frames"}, "missing value for --frames"},
        {{"--frames", "-3"}, "--frames needs a whole number of at least 1, not '-3'"},
        {{"--frames", "12x"}, "--frames needs a whole number of at least 1, not '12x'"},
        // 0 would run without end; leaving the option out does that.
        {{"--frames", "0"}, "--frames needs a whole number of at least 1, not '0'"},
        {{"--fixed-dt", "0"}, "--fixed-dt needs seconds above 0"},
        {{"--fixed-dt", "abc"}, "--fixed-dt needs seconds above 0"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--start-level", "one"}, "--start-level needs a whole number, not 'one'"},
        {{"--draw-threads", "0"}, "--draw-threads needs a whole number from 1 to 8, not '0'"},
        {{"--draw-threads", "9"}, "--draw-threads needs a whole number from 1 to 8, not '9'"},
        {{"--draw-threads"}, "missing value for --draw-threads"},
    };
    for (const auto& c : cases)
    {
        HostOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, o, error)) << c.error;
        // Looks for the expected text anywhere in the message, so more words around it do no harm.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(HostOptions, OneFrameIsTheFewestAndTheHelpSaysSo)
{
    HostOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--frames", "1"}, o, error)) << error;
    EXPECT_EQ(o.frames, 1);
    // 0 stands for no limit in the field but is refused on the command line, so it can only come
    // from leaving the option out.
    EXPECT_EQ(HostOptions().frames, 0) << "no limit unless asked for";
    // Matches the help line with its exact spacing; a new column layout in the usage text has to
    // be repeated here.
    EXPECT_NE(std::string(HostOptionsUsage()).find("--frames N          run N frames (at least 1), then exit"),
              std::string::npos);
}

} // namespace
