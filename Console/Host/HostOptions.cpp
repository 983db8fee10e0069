/*
 * Turns the command line into a HostOptions record and holds the one record shared by the whole
 * run. ParseHostOptions goes through the arguments from left to right, takes the following
 * argument where an option needs a value, and stops at the first mistake. Options read before the
 * mistake stay in the output, so a caller must not rely on it after a false return. The parser
 * fills whichever record it is given; GetHostOptions only hands out the shared one.
 */
#include "Console/Host/HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts a whole decimal number from 0 to 1000000000, a limit that fits a 32-bit int even where
// long is wider. On failure out keeps its value.
bool ParseInt(const char* text, int& out)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise count
    // against this number.
    errno = 0;
    // The end pointer catches what errno does not: empty text leaves it at the start, and "12x"
    // leaves it at the x.
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 1000000000L)
        return false;
    out = static_cast<int>(value);
    return true;
}

// The software pipe draws with at most this many threads.
constexpr int kMostDrawThreads = 8;

bool ParseSeconds(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // Written as !(value > 0.0) so that "nan", which strtod accepts, is refused too; value <= 0.0
    // would let it through. Infinity fails the upper limit.
    if (errno != 0 || end == text || *end != '\0' || !(value > 0.0) || value > 10.0)
        return false;
    out = value;
    return true;
}

} // namespace

const char* HostOptionsUsage()
{
    // The thread limit is written out here and in the --draw-threads error text, so both must
    // change together with kMostDrawThreads.
    return "usage: game [options]\n"
           "  --disc DIR          folder that stands for the game disc (default: .)\n"
           "  --flash DIR         folder that stands for internal flash (default: flash)\n"
           "  --frames N          run N frames (at least 1), then exit; without it the run\n"
           "                      goes on until the program ends itself\n"
           "  --start-level N     a new game starts in level N\n"
           "  --fixed-dt SECONDS  run on a virtual clock advancing SECONDS per frame\n"
           "  --input FILE        controller input script\n"
           "  --shots DIR         write requested frames as PNG pictures to DIR\n"
           "  --language CODE     console language (en, de, fr, es, it, nl, ja)\n"
           "  --widescreen        console set to 16:9\n"
           "  --draw-threads N    host threads the software pipe draws with, 1 to 8\n"
           "                      (default: 1)\n"
           "  --screen-messages   print the debug screen's lines (\"screen: ...\") to stderr\n"
           "  --help              this text\n";
}

bool ParseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error)
{
    // Starts at 1 because argv[0] is by convention the program's name.
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        // Advances the loop's own index, so the value is not read again as an option: for
        // "--frames 60" at index 1, i becomes 2 and the loop goes on at 3. The value is taken as
        // it stands, so "--disc --help" names a folder "--help".
        auto value = [&](const char*& v) {
            if (i + 1 >= argc)
            {
                error = std::string("missing value for ") + arg;
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        // Parsing goes on after this, so a later bad argument still makes the call fail.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            out.help = true;
        else if (std::strcmp(arg, "--widescreen") == 0)
            out.widescreen = true;
        else if (std::strcmp(arg, "--screen-messages") == 0)
            out.screenMessages = true;
        else if (std::strcmp(arg, "--disc") == 0)
        {
            if (!value(v))
                return false;
            // Copied into a string, so argv need not outlive the call. When an option is repeated,
            // the last value wins.
            out.discRoot = v;
        }
        else if (std::strcmp(arg, "--flash") == 0)
        {
            if (!value(v))
                return false;
            out.flashRoot = v;
        }
        else if (std::strcmp(arg, "--input") == 0)
        {
            if (!value(v))
                return false;
            out.inputScript = v;
        }
        else if (std::strcmp(arg, "--shots") == 0)
        {
            if (!value(v))
                return false;
            out.shotsDir = v;
        }
        else if (std::strcmp(arg, "--language") == 0)
        {
            if (!value(v))
                return false;
            // Stored without a check against the codes listed in the usage text.
            out.language = v;
        }
        else if (std::strcmp(arg, "--frames") == 0)
        {
            if (!value(v))
                return false;
            // 0 frames would be a run without end: the option is left out for that.
            if (!ParseInt(v, out.frames) || out.frames < 1)
            {
                error = std::string("--frames needs a whole number of at least 1, not '") + v + "'";
                return false;
            }
        }
        else if (std::strcmp(arg, "--start-level") == 0)
        {
            if (!value(v))
                return false;
            // Level 0 is valid here, while negative numbers fail in ParseInt, so the default of -1
            // cannot be given on the command line.
            if (!ParseInt(v, out.startLevel))
            {
                error = std::string("--start-level needs a whole number, not '") + v + "'";
                return false;
            }
        }
        else if (std::strcmp(arg, "--fixed-dt") == 0)
        {
            if (!value(v))
                return false;
            if (!ParseSeconds(v, out.fixedDt))
            {
                error = std::string("--fixed-dt needs seconds above 0 and at most 10, not '") + v + "'";
                return false;
            }
        }
        else if (std::strcmp(arg, "--draw-threads") == 0)
        {
            if (!value(v))
                return false;
            // ParseInt stores the number before the range is tested: 9 is already in
            // out.drawThreads when the call fails.
            if (!ParseInt(v, out.drawThreads) || out.drawThreads < 1 || out.drawThreads > kMostDrawThreads)
            {
                error = std::string("--draw-threads needs a whole number from 1 to 8, not '") + v + "'";
                return false;
            }
        }
        else
        {
            // Arguments without leading dashes end up here as well, since no plain arguments are
            // taken.
            error = std::string("unknown option '") + arg + "'";
            return false;
        }
    }
    return true;
}

HostOptions& GetHostOptions()
{
    // Built with the defaults on first use. That construction is thread-safe, but later reads and
    // writes are not locked.
    static HostOptions options;
    return options;
}
