#include "bench/DemoFlightRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

bool RunDemoFlight(int threads, DemoFlightResult& result, std::string& error)
{
    error.clear();
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("zav-demo-level-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::string resultFile = (work / "result.txt").string();
    const std::string log = (work / "child.log").string();

    std::string program = ZAV_DEMO_FLIGHT;
    std::string resultArg = resultFile;
    std::string threadsArg = std::to_string(threads);
    char* childArgv[] = {program.data(), resultArg.data(), threadsArg.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, childArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        error = "the flight did not run to its end (" + log + ")";
    std::ifstream measured(resultFile);
    std::string reason;
    if (error.empty() &&
        !(measured >> result.pairs >> result.softwareSeconds >> result.recordingSeconds >> result.medianRatio))
    {
        std::ifstream again(resultFile);
        std::getline(again, reason);
        error = "the flight measured nothing: " + (reason.empty() ? log : reason);
    }
    if (error.empty())
    {
        std::ifstream frames(resultFile + ".frames");
        result.frames.assign(std::istreambuf_iterator<char>(frames), std::istreambuf_iterator<char>());
        std::filesystem::remove_all(work);
    }
    return error.empty();
}
