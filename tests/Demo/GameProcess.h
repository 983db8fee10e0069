#pragma once
// Runs the game executable as a shell command for the end-to-end tests.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace GameProcess
{

// The text as one shell word.
inline std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Result
{
    int exitCode = -1; // -1: did not start, or ended by a signal
    std::string output;
};

// Runs the command (its own redirections included) and gathers what it prints.
inline Result Run(const std::string& command)
{
    Result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace GameProcess
