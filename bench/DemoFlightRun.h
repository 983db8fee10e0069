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
    // Surfaces only: the process's CPU time within the pipe's decoding and
    // drawing calls (display lists, primitives, copies) over the same frames.
    double softwarePipeCpuSeconds = 0.0, recordingPipeCpuSeconds = 0.0;
    // The vector lanes the pipe chose (bytes: 16, 32 or 64) and the threads
    // it drew with.
    int laneBytes = 0, drawThreads = 0;
    // Per software frame a line: the camera's view and projection matrices
    // (16 numbers each, row-vector convention, depth 0..1) and the names of
    // the sectors drawn.
    std::string frames;
};

// The pipe drawing on that many threads (0: its own choice), surfacesOnly:
// the frames draw the sectors' surfaces alone, as far as the game lets them
// (see zav_demo_flight); pictures (surfaces only): the software frames of
// DEMO_FLIGHT_PICTURE_PAIRS are kept as DemoFlightPicture files. False with
// the reason.
bool RunDemoFlight(int threads, DemoFlightResult& result, std::string& error, bool surfacesOnly = false,
                   bool pictures = false);

// The surfaces mode's plain surfaces: the level's meshes drawn with a
// technique of their own (the pool's water, the floor's blended decal) draw
// with the technique of its other surfaces, untinted: the texture alone.
inline constexpr const char* DEMO_SURFACES_OWN_TECHNIQUE_MESHES[] = {"B|Geometry|Pool|Water",
                                                                    "A|Geometry|Decal|Decal"};
inline constexpr const char* DEMO_SURFACES_PLAIN_TECHNIQUE = "ColorTechnique";
inline constexpr const char* DEMO_SURFACES_PLAIN_PARAMETERS = "Color=FFFFFFFF;UseTexture=true";

// The pairs whose software frame a pictures run keeps: in A through the
// door, at the door into C, C's column far (its coarse level) and near.
inline constexpr int DEMO_FLIGHT_PICTURE_PAIRS[] = {0, 50, 80, 100};

// The file, beside the result file, in which a pictures run keeps pair's
// frame: a PAM picture (RGB_ALPHA, the frame buffer's rows top first), alpha
// 255 where a surface wrote its depth and 0 where the clear shows.
inline std::string DemoFlightPictureName(int pair)
{
    return "level-" + std::to_string(pair) + ".pam";
}
// Where the last pictures run of this process kept it.
std::string DemoFlightPicture(int pair);

// Runs a measuring program with its arguments after the result file it is
// handed first, its output kept in a log beside that file; gives back the
// result file's text (and, when asked, that of RESULT_FILE.frames), or false
// with the reason.
bool RunMeasuringProgram(const std::string& program, const std::vector<std::string>& arguments,
                         std::string& result, std::string& error, std::string* frames = nullptr);

// The folder in which RunMeasuringProgram runs program (emptied at each run).
std::string MeasuringFolder(const std::string& program);
