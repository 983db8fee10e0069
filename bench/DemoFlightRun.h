#pragma once
// Runs the demo level's camera flight in its own program (zav_demo_flight:
// the game boots once a process, and runs with every allocation in the
// console heaps) and reads back what it measured.

#include <string>

struct DemoFlightResult
{
    int pairs = 0;
    double softwareSeconds = 0.0;  // all software frames
    double recordingSeconds = 0.0; // all recording frames
    double medianRatio = 0.0;      // software / recording, per pair
    // Per software frame a line: the camera's view and projection matrices
    // (16 numbers each, row-vector convention, depth 0..1) and the names of
    // the sectors drawn.
    std::string frames;
};

// The pipe drawing on that many threads (0: its own choice); false with the
// reason.
bool RunDemoFlight(int threads, DemoFlightResult& result, std::string& error);
