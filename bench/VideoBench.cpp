// Videos: one 640 x 360 frame decoded by the video kit and drawn through the
// player (its texture over the image-space target, on the software pipe)
// against a plain memcpy of the frame's pixels into a texture-sized buffer,
// and against the 1/30 s frame it must fit in.
#include "Console/DVD/DVD.h"
#include "Console/OS/OS.h"
#include "Game/Bink/BinkPlayer.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Main/LoadingScreen.h"
#include "tools/Builders/VideoFileWriter.h"

#include "bench/BenchPipe.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t VIDEO_WIDTH = 640;
constexpr uint32_t VIDEO_HEIGHT = 360;
constexpr double VIDEO_FRAME = 1.0 / 30.0;

// A disc folder with a ten-second video of moving blocks, the player on the
// software pipe; undone on exit.
class VideoBenchScene
{
public:
    VideoBenchScene()
    {
        VideoDesc video;
        video.width = VIDEO_WIDTH;
        video.height = VIDEO_HEIGHT;
        video.frameRate = 30;
        video.tracks.push_back({0, 10.0f});
        for (uint16_t i = 0; i < 300; ++i)
        {
            VideoDesc::Frame frame;
            frame.background = 0x305070FF;
            frame.rects.push_back({static_cast<uint16_t>(i % 500), 40, 120, 90, 0xE0C040FF});
            frame.rects.push_back({40, static_cast<uint16_t>(i % 250), 200, 60, 0x40A060FF});
            video.frames.push_back(frame);
        }
        const std::vector<uint8_t> file = WriteVideoFile(video);
        std::filesystem::create_directories(folder / "Videos");
        std::ofstream(folder / "Videos" / "bench.bik", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        DVDSetRoot(folder.string().c_str());
        OSSetVirtualClock(true);
        LoadingScreen::Instance().allowVideos = true;
        fx.Init();
        fx.CreateRenderTargets();
        player.Init();
        handle = player.OpenBinkFile("Videos/bench.bik");
    }
    ~VideoBenchScene()
    {
        if (handle != nullptr)
            player.ReleaseBinkFile(handle);
        player.Exit();
        fx.DestroyRenderTargets();
        fx.Exit();
        OSSetVirtualClock(false);
        std::filesystem::remove_all(folder);
    }
    VideoBenchScene(const VideoBenchScene&) = delete;
    VideoBenchScene& operator=(const VideoBenchScene&) = delete;

    // The next frame decoded and drawn; the video starts over at its end.
    void Frame()
    {
        OSAdvanceVirtualClock(OSSecondsToTicks(VIDEO_FRAME));
        player.Update(static_cast<float>(VIDEO_FRAME));
        Render2d& render2d = Render2d::Instance();
        render2d.Begin(true);
        player.Render();
        render2d.End();
        render2d.TakeQuads();
        if (handle != nullptr && handle->HasEnded())
        {
            player.ReleaseBinkFile(handle);
            handle = player.OpenBinkFile("Videos/bench.bik");
        }
    }

    Pipe2d pipe;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "zav_video_bench";
    VisualFxImageSpace& fx = VisualFxImageSpace::Instance();
    BinkPlayer& player = BinkPlayer::Instance();
    BinkHandle* handle = nullptr;
};

void BM_VideoFrameVsMemcpy(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    VideoBenchScene scene;
    if (scene.handle == nullptr)
    {
        state.SkipWithError("the video does not open");
        return;
    }
    std::vector<uint8_t> pixels(VIDEO_WIDTH * VIDEO_HEIGHT * 4, 0x80);
    std::vector<uint8_t> texture(pixels.size());
    RunPair(
        state, [&] { scene.Frame(); },
        [&]
        {
            std::memcpy(texture.data(), pixels.data(), pixels.size());
            benchmark::DoNotOptimize(texture.data());
        });
}
BENCHMARK_PAIR(BM_VideoFrameVsMemcpy)->Unit(benchmark::kMicrosecond);

void BM_VideoFrameVsFrame(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    VideoBenchScene scene;
    if (scene.handle == nullptr)
    {
        state.SkipWithError("the video does not open");
        return;
    }
    RunAgainstBudget(state, VIDEO_FRAME, [&] { scene.Frame(); });
}
BENCHMARK_PAIR(BM_VideoFrameVsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
