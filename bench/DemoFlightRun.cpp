/*
 * Starts a measuring program as a child process and turns the text file it leaves behind into
 * figures. RunDemoFlight puts the arguments together and parses the numbers, while
 * RunMeasuringProgram spawns, waits and reads. The run and DemoFlightPicture both take their
 * folder from MeasuringFolder, which follows from the program's file name and this process's id,
 * so a picture's path can be worked out after the run without being stored. The next run of the
 * same program empties that folder, so pictures have to be used before it.
 */
#include "bench/DemoFlightRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

std::string MeasuringFolder(const std::string& program)
{
    return (std::filesystem::temp_directory_path() /
            ("zav-" + std::filesystem::path(program).filename().string() + "-" + std::to_string(::getpid())))
        .string();
}

bool RunMeasuringProgram(const std::string& program, const std::vector<std::string>& arguments,
                         std::string& result, std::string& error, std::string* frames)
{
    error.clear();
    result.clear();
    const std::filesystem::path work = MeasuringFolder(program);
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::string resultFile = (work / "result.txt").string();
    const std::string log = (work / "child.log").string();

    std::vector<std::string> words = {program, resultFile};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of words, which must stay unchanged until the spawn; the
    // null at the end marks where the arguments stop.
    std::vector<char*> childArgv;
    for (std::string& word : words)
        childArgv.push_back(word.data());
    childArgv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order added: standard output is the log by now, so errors follow it
    // there.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, childArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The wait is reached only after a successful spawn, when child is valid. Death by a signal
    // fails here; an exit code is not looked at, the result file decides.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    {
        error = "the program did not run to its end (" + log + ")";
        return false;
    }
    std::ifstream measured(resultFile);
    result.assign(std::istreambuf_iterator<char>(measured), std::istreambuf_iterator<char>());
    if (frames != nullptr)
    {
        std::ifstream framesFile(resultFile + ".frames");
        frames->assign(std::istreambuf_iterator<char>(framesFile), std::istreambuf_iterator<char>());
    }
    // A result file that was never written also reads as empty text and ends here.
    if (result.empty())
        error = "the program measured nothing (" + log + ")";
    return error.empty();
}

std::string DemoFlightPicture(int pair)
{
    return (std::filesystem::path(MeasuringFolder(ZAV_DEMO_FLIGHT)) / DemoFlightPictureName(pair)).string();
}

bool RunDemoFlight(int threads, DemoFlightResult& result, std::string& error, bool surfacesOnly, bool pictures)
{
    std::string text;
    std::vector<std::string> arguments = {std::to_string(threads)};
    if (surfacesOnly)
        arguments.emplace_back("surfaces");
    if (surfacesOnly && pictures)
        arguments.emplace_back("pictures");
    if (!RunMeasuringProgram(ZAV_DEMO_FLIGHT, arguments, text, error, &result.frames))
        return false;
    std::istringstream measured(text);
    // The order must match the one the program writes. Any word that is not a number stops the
    // reading, and the text's first line becomes the reason.
    if (!(measured >> result.pairs >> result.softwareSeconds >> result.recordingSeconds >> result.medianRatio >>
          result.softwareCpuSeconds >> result.recordingCpuSeconds >> result.softwarePipeCpuSeconds >>
          result.recordingPipeCpuSeconds >> result.laneBytes >> result.drawThreads))
    {
        error = "the flight measured nothing: " + text.substr(0, text.find('\n'));
        return false;
    }
    return true;
}
