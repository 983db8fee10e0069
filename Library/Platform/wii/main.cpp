// Host entry point: reads the host options, then starts the console program.
#include "Console/Host/HostOptions.h"
#include "Console/OS/OS.h"
#include "Console/SC/SC.h"

#include <cstdio>

// The checks run in a fixed order: a parse error ends with 64, a help request with 0 and an
// unknown language with 64 again, so the signal handlers and the clock are set up only for a run
// that goes ahead.
int main(int argc, char** argv)
{
    HostOptions& options = GetHostOptions();
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "game: %s\n%s", error.c_str(), HostOptionsUsage());
        return 64;
    }
    if (options.help)
    {
        std::fputs(HostOptionsUsage(), stdout);
        return 0;
    }
    if (!SCApplyHostOptions(options))
    {
        std::fprintf(stderr, "game: unknown language '%s'\n%s", options.language.c_str(), HostOptionsUsage());
        return 64;
    }
    OSInstallHostSignalHandlers();
    // A fixed step of 0 or less leaves the virtual clock off.
    if (options.fixedDt > 0.0)
        OSSetVirtualClock(true);
    std::printf("game: disc '%s', flash '%s', %d frames\n", options.discRoot.c_str(),
                options.flashRoot.c_str(), options.frames);
    return 0;
}
