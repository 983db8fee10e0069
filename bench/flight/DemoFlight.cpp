// The demo level's camera flight (the demo's flight script), timed frame by
// frame for the benchmark that starts this program: level 1 of the demo
// disc through the game's frame loop, frames alternating between the software pipe (no pictures
// written) and the recording pipe alone, so both see the same stretch of the
// flight.
//
// A program of its own because the game boots once a process and is never
// torn down, and because it runs the way the game does: every allocation
// routed into the console heaps, where the pipe reads textures.
//
// Usage: zav_demo_flight RESULT_FILE [THREADS [surfaces [pictures]]].
// Writes "pairs softwareSeconds recordingSeconds medianRatio
// softwareCpuSeconds recordingCpuSeconds softwarePipeCpuSeconds
// recordingPipeCpuSeconds laneBytes drawThreads" (CPU times the process's;
// the pipe's only with "surfaces", else 0; the vector lanes the pipe chose
// and the threads it drew with), or the reason it measured nothing, and
// beside it
// RESULT_FILE.frames: for each software frame the camera's view and
// projection matrices (16 numbers each, row-vector convention, depth 0..1)
// and the names of the sectors drawn, so that another renderer can draw the
// same frames. THREADS: the pipe's drawing threads (0, the default: its own
// choice). "surfaces": while the flight is measured the frames draw the
// sectors' surfaces alone, as far as the game lets them (see SurfacesOnly),
// so that another renderer of those surfaces draws the same, and the time
// spent in the pipe's calls that decode and draw is measured (see
// PipeTimer). "pictures": the software frames of DEMO_FLIGHT_PICTURE_PAIRS
// are kept beside RESULT_FILE as read from the frame buffer just before
// their display copy (DemoFlightPictureName).

#include "Console/GX/GX.h"
#include "Console/Host/HostOptions.h"
#include "Console/SC/SC.h"
#include "Game/GameElements/SkyDome.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/World.h"
#include "Game/wii/HostRun.h"
#include "Library/CommonSettings.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/wii/FrameLoop.h"
#include "bench/DemoFlightRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <time.h>

namespace
{

// Frames of each pipe: the flight takes about eight seconds. Under the
// sanitizers, where the benchmark only runs, its first second.
#ifdef ZAV_BENCH_CHECK_ONLY
constexpr int FRAME_PAIRS = 15;
#else
constexpr int FRAME_PAIRS = 120;
#endif
constexpr int MAX_BOOT_FRAMES = 2000;
constexpr int WARM_UP_FRAMES = 2;

struct Measured
{
    int pairs = 0;
    double softwareSeconds = 0.0;  // all software frames
    double recordingSeconds = 0.0; // all recording frames
    double medianRatio = 0.0;      // software / recording, per pair
    double softwareCpuSeconds = 0.0, recordingCpuSeconds = 0.0;
    double softwarePipeCpuSeconds = 0.0, recordingPipeCpuSeconds = 0.0;
    std::string frames;            // the software frames' cameras and sectors, a line each
};

bool FlightShown()
{
    const CameraManager& cameras = CameraManager::Instance();
    const Camera* camera = cameras.GetActiveCamera(false);
    return World::Instance().activeLevel != nullptr && camera != nullptr &&
           std::strcmp(cameras.GetCameraId(camera), "Flythrough") == 0;
}

// The camera and sectors as they stand, as a line of RESULT_FILE.frames.
std::string FrameLine()
{
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    const Level* level = World::Instance().activeLevel;
    if (camera == nullptr || level == nullptr)
        return std::string();
    std::string line;
    char number[32];
    for (const Matrix4* m : {&camera->viewMatrix, &camera->projectionMatrix})
        for (float e : m->entry)
        {
            std::snprintf(number, sizeof number, "%.9g ", static_cast<double>(e));
            line += number;
        }
    for (const Sector* sector : level->renderSectors)
        line += std::string(sector->GetName()) + ' ';
    line.back() = '\n';
    return line;
}

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds()
{
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// ---- The pipe's own time and pictures ---------------------------------------------------

// The CPU time spent in the pipe's calls that decode and draw, while timed.
// Drawing on one thread the pipe works in the calling thread alone, whose
// own clock leaves out the loader's and the sound's threads; on more, the
// process's clock takes in its helpers.
std::atomic<bool> g_timePipe{false};
std::atomic<clockid_t> g_pipeClock{CLOCK_PROCESS_CPUTIME_ID};
std::atomic<double> g_pipeCpuSeconds{0.0};

// The file the next display copy's frame goes to, when not empty.
std::string g_pictureFile;

class PipeTimer
{
public:
    PipeTimer() : start(g_timePipe.load(std::memory_order_relaxed) ? CpuSeconds(g_pipeClock) : -1.0) {}
    ~PipeTimer()
    {
        if (start >= 0.0)
            g_pipeCpuSeconds.fetch_add(CpuSeconds(g_pipeClock) - start, std::memory_order_relaxed);
    }
    PipeTimer(const PipeTimer&) = delete;
    PipeTimer& operator=(const PipeTimer&) = delete;

private:
    const double start;
};

// The frame buffer as it stands, written as a PAM picture: alpha 255 where
// a surface wrote its depth, 0 where the clear's shows (the frame's clear is
// a quad just in front of the far plane, a step or two of depth nearer).
constexpr uint32_t CLEAR_DEPTH_STEPS = 16;

void WritePicture(const std::string& file)
{
    const RenderDevice* device = GraphicsManager::Instance().renderDevice;
    const int width = device->GetScreenWidth(), height = device->GetScreenHeight();
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            GXColor c{};
            uint32_t depth = device->clearZ;
            GXHostReadEfb(static_cast<uint32_t>(x), static_cast<uint32_t>(y), &c, &depth);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = depth + CLEAR_DEPTH_STEPS < device->clearZ ? 255 : 0;
        }
    std::ofstream out(file, std::ios::binary);
    out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
}

} // namespace

// The pipe's calls that decode and draw (display lists, primitives sent
// between GXBegin and GXEnd, copies of the frame), timed where the engine
// calls them: this program is linked with these in their place (the
// linker's --wrap), the pipe's own under the __real_ names.
void RealCallDisplayList(const void* list, uint32_t byteCount) __asm__("__real__Z17GXCallDisplayListPKvj");
void RealEnd() __asm__("__real__Z5GXEndv");
void RealCopyDisp(void* destination, uint8_t clear) __asm__("__real__Z10GXCopyDispPvh");
void RealCopyTex(void* destination, uint8_t clear) __asm__("__real__Z9GXCopyTexPvh");
void TimedCallDisplayList(const void* list, uint32_t byteCount) __asm__("__wrap__Z17GXCallDisplayListPKvj");
void TimedEnd() __asm__("__wrap__Z5GXEndv");
void TimedCopyDisp(void* destination, uint8_t clear) __asm__("__wrap__Z10GXCopyDispPvh");
void TimedCopyTex(void* destination, uint8_t clear) __asm__("__wrap__Z9GXCopyTexPvh");

void TimedCallDisplayList(const void* list, uint32_t byteCount)
{
    const PipeTimer timer;
    RealCallDisplayList(list, byteCount);
}

void TimedEnd()
{
    const PipeTimer timer;
    RealEnd();
}

void TimedCopyDisp(void* destination, uint8_t clear)
{
    if (!g_pictureFile.empty())
    {
        WritePicture(g_pictureFile);
        g_pictureFile.clear();
    }
    const PipeTimer timer;
    RealCopyDisp(destination, clear);
}

void TimedCopyTex(void* destination, uint8_t clear)
{
    const PipeTimer timer;
    RealCopyTex(destination, clear);
}

namespace
{

// The frame's wall time; cpu: the process's CPU time over it, pipe: that
// of the pipe's calls (while timed).
double TimedFrame(FrameLoop& loop, bool pixels, bool& running, double& cpu, double& pipe)
{
    GXHostSetPixels(pixels);
    const double pipeStart = g_pipeCpuSeconds.load(std::memory_order_relaxed);
    const double cpuStart = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    running = loop.RunFrame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = ProcessCpuSeconds() - cpuStart;
    pipe = g_pipeCpuSeconds.load(std::memory_order_relaxed) - pipeStart;
    return seconds;
}

// What another renderer of the sectors' surfaces draws, and as little else
// as the game's own switches allow; set before every measured pair, since
// the level's scripts and cameras may set them again. Off: the HDR pass, the
// eye vignette and the noise, the sky's layers (the level's background
// colour shows, as the other renderer's clear), the letterbox bars, the
// shadows, every game element (props, characters, particle emitters) and
// the image space's copies of the frame (for the sky and the motion blur,
// gone with its targets); the water and the decal draw as plain textured
// surfaces. The reason when a surface it must make plain is missing (a
// renamed mesh would otherwise be measured with its own technique).
std::string SurfacesOnly()
{
    VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
    if (ImageSpaceParameters* params = imageSpace.GetParameters())
        params->local->enableHDR = false;
    if (imageSpace.areRenderTargetsCreated)
        imageSpace.DestroyRenderTargets();
    if (VisualFxSensingParams* sensing = VisualFxSensing::Instance().GetParams())
        for (int view = 0; view < 2; ++view)
        {
            sensing->renderEye[view] = false;
            sensing->noiseIntensity[view] = 0.0f;
        }
    Technique* plain = Technique::GetTechnique(DEMO_SURFACES_PLAIN_TECHNIQUE);
    if (plain == nullptr)
        return std::string("the surfaces mode found no technique ") + DEMO_SURFACES_PLAIN_TECHNIQUE;
    for (const char* name : DEMO_SURFACES_OWN_TECHNIQUE_MESHES)
    {
        MeshAttributes* mesh = MeshAttributesManager::Instance().GetAttributes(name);
        if (mesh == nullptr)
            return std::string("the surfaces mode found no mesh ") + name;
        if (mesh->GetTechnique() != plain)
            mesh->SetTechnique(0.0f, 0.0f, DEMO_SURFACES_PLAIN_TECHNIQUE, DEMO_SURFACES_PLAIN_PARAMETERS);
    }
    if (SkyDome* sky = World::Instance().GetSkyDome())
        sky->Destroy();
    CommonSettings::Instance().letterBox = false;
    ShadowManager& shadows = ShadowManager::Instance();
    while (!shadows.GetCasters().empty())
        shadows.RemoveCaster(shadows.GetCasters().back().element);
    const GameElementContainer& elements = GameElementContainer::Instance();
    for (unsigned i = 0; i < elements.GetGameElementsCount(); ++i)
        if (GameElement* element = elements.GetGameElement(i); element != nullptr && element->IsVisible())
            element->SetVisible(false);
    return std::string();
}

// The game in this process, booted on the recording pipe (the boot is not
// measured), then the flight a frame on each pipe in turn.
std::string RunFlight(const std::filesystem::path& work, bool surfacesOnly, bool pictures, std::optional<FrameLoop>& game,
                      Measured& measured)
{
    // The demo's own flight script; without a pictures folder its shots write nothing.
    const std::string flash = (work / "flash").string();
    const char* argv[] = {"game",      "--disc",  ZAV_DEMO_DISC,    "--flash", flash.c_str(), "--fixed-dt",
                          "0.0333333", "--input", ZAV_FLIGHT_SCRIPT};
    const int argc = static_cast<int>(std::size(argv));
    HostOptions& options = GetHostOptions();
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error) || !SCApplyHostOptions(options) ||
        !HostRun::Configure(options, error))
        return "host options: " + error;
    HostRun::Start();
    GXHostSetPixels(false);
    FrameLoop& loop = game.emplace();
    loop.Start(static_cast<unsigned>(argc), argv);
    int boot = 0;
    while (!FlightShown())
    {
        if (!loop.RunFrame() || ++boot > MAX_BOOT_FRAMES)
            return "the flight did not start";
    }
    // The boot drew on the recording pipe: the software pipe's first frames
    // pay once for what the game pays at its start, and are not measured
    // (nor is the other renderer's first frame).
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
    {
        if (const std::string missing = surfacesOnly ? SurfacesOnly() : std::string(); !missing.empty())
            return missing;
        GXHostSetPixels(true);
        if (!loop.RunFrame())
            return "the flight ended before the frames were measured";
    }
    std::vector<double> ratios;
    bool running = true;
    for (int i = 0; i < FRAME_PAIRS && running; ++i)
    {
        // The order flips every pair.
        const bool softwareFirst = i % 2 == 0;
        if (const std::string missing = surfacesOnly ? SurfacesOnly() : std::string(); !missing.empty())
            return missing;
        // The software frame's picture, taken at its display copy.
        const std::string picture =
            pictures && std::count(std::begin(DEMO_FLIGHT_PICTURE_PAIRS), std::end(DEMO_FLIGHT_PICTURE_PAIRS), i) != 0
                ? (work / DemoFlightPictureName(i)).string()
                : std::string();
        // A frame draws what the frame before it left (its camera and
        // sectors), and then moves on.
        double firstCpu = 0.0, secondCpu = 0.0, firstPipe = 0.0, secondPipe = 0.0;
        std::string line = FrameLine();
        g_pictureFile = softwareFirst ? picture : std::string();
        const double first = TimedFrame(loop, softwareFirst, running, firstCpu, firstPipe);
        if (softwareFirst && running)
            measured.frames += line;
        line = FrameLine();
        g_pictureFile = softwareFirst ? std::string() : picture;
        const double second = running ? TimedFrame(loop, !softwareFirst, running, secondCpu, secondPipe) : 0.0;
        g_pictureFile.clear();
        if (!softwareFirst && running)
            measured.frames += line;
        const double software = softwareFirst ? first : second;
        const double recording = softwareFirst ? second : first;
        measured.softwareSeconds += software;
        measured.recordingSeconds += recording;
        measured.softwareCpuSeconds += softwareFirst ? firstCpu : secondCpu;
        measured.recordingCpuSeconds += softwareFirst ? secondCpu : firstCpu;
        measured.softwarePipeCpuSeconds += softwareFirst ? firstPipe : secondPipe;
        measured.recordingPipeCpuSeconds += softwareFirst ? secondPipe : firstPipe;
        ratios.push_back(software / std::max(recording, 1e-9));
        ++measured.pairs;
    }
    if (!FlightShown())
        return "the flight ended before the frames were measured";
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    measured.medianRatio = ratios[ratios.size() / 2];
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const long threads = argc >= 3 ? std::strtol(argv[2], &end, 10) : 0;
    const bool surfacesOnly = argc >= 4 && std::strcmp(argv[3], "surfaces") == 0;
    const bool pictures = argc == 5 && std::strcmp(argv[4], "pictures") == 0;
    if (argc < 2 || argc > 5 || (argc >= 3 && (*end != '\0' || threads < 0 || threads > 64)) ||
        (argc >= 4 && !surfacesOnly) || (argc == 5 && !pictures))
    {
        std::fprintf(stderr, "usage: zav_demo_flight RESULT_FILE [THREADS [surfaces [pictures]]]\n");
        return 64;
    }
    GXHostSetThreads(static_cast<int>(threads));
    // ZAV_PIPE_LANES=32: the pipe keeps to 32-byte lanes where the processor
    // has 64-byte ones, as near as such a machine comes to one without them.
    if (const char* lanes = std::getenv("ZAV_PIPE_LANES"); lanes != nullptr && std::strcmp(lanes, "32") == 0)
        GXHostSetWidestLanes(false);
    // ZAV_PIPE_QUEUE=1: the frame's draws queued for the drawing threads
    // (GXHostSetDrawQueue), to measure the queue against the draw-by-draw
    // hand-off.
    if (const char* queue = std::getenv("ZAV_PIPE_QUEUE"); queue != nullptr && std::strcmp(queue, "1") == 0)
        GXHostSetDrawQueue(true);
    g_pipeClock = threads == 1 ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID;
    g_timePipe = surfacesOnly;
    Measured measured;
    // Both outlive the flight (the process ends below without unwinding):
    // the game is never torn down, and the heaps would report a block taken
    // before the game's one-time start and given back after it.
    const std::filesystem::path work = std::filesystem::path(argv[1]).parent_path();
    std::optional<FrameLoop> game;
    const std::string error = RunFlight(work, surfacesOnly, pictures, game, measured);
    std::ofstream out(argv[1]);
    if (error.empty())
        out << measured.pairs << ' ' << measured.softwareSeconds << ' ' << measured.recordingSeconds << ' '
            << measured.medianRatio << ' ' << measured.softwareCpuSeconds << ' ' << measured.recordingCpuSeconds
            << ' ' << measured.softwarePipeCpuSeconds << ' ' << measured.recordingPipeCpuSeconds << ' '
            << GXHostLaneBytes() << ' ' << GXHostGetThreads() << '\n';
    else
        out << error << '\n';
    out.close();
    std::ofstream(std::string(argv[1]) + ".frames") << measured.frames;
    std::fflush(nullptr);
    // The game is never torn down.
    std::_Exit(0);
}
