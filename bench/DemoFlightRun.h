#pragma once
// Runs the demo's measured programs (zav_demo_flight, zav_demo_play: the
// game boots once a process, and runs with every allocation in the console
// heaps) and reads back what they measured.

#include <string>
#include <vector>

struct DemoFlightResult
{
    int pairs = 0;
    double softwareSeconds = 0.0;  // all software frames
    double recordingSeconds = 0.0; // all recording frames
    double medianRatio = 0.0;      // software / recording, per pair
    // The process's CPU time over the same frames.
    double softwareCpuSeconds = 0.0, recordingCpuSeconds = 0.0;
    // Per software frame a line: the camera's view and projection matrices
    // (16 numbers each, row-vector convention, depth 0..1) and the names of
    // the sectors drawn.
    std::string frames;
};

// The pipe drawing on that many threads (0: its own choice), surfacesOnly:
// the frames draw the sectors' surfaces alone, as far as the game lets them
// (see zav_demo_flight); false with the reason.
bool RunDemoFlight(int threads, DemoFlightResult& result, std::string& error, bool surfacesOnly = false);

// Runs a measuring program with its arguments after the result file it is
// handed first, its output kept in a log beside that file; gives back the
// result file's text (and, when asked, that of RESULT_FILE.frames), or false
// with the reason.
bool RunMeasuringProgram(const std::string& program, const std::vector<std::string>& arguments,
                         std::string& result, std::string& error, std::string* frames = nullptr);
