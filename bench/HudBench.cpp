// The HUD: one frame (update and draw) with every panel shown, the gauges,
// the gesture hints, the saving indicator and the cinematic bars, on the
// recording pipe, against the 1/30 s frame it must fit in.
#include "BenchPipe.h"
#include "BenchSupport.h"

#include "Console/OS/OS.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/HUD/HudLegend.h"
#include "Library/Text/Font.h"
#include "Library/Text/TextDisplay.h"

#include <chrono>
#include <memory>
#include <vector>

namespace
{

void BM_HudFrame(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    OSSetVirtualClock(true);
    Pipe2d pipe;
    RecordingOnly recording;
    std::unique_ptr<Font> font = MakeBenchFont();
    TextDisplay& display = TextDisplay::Instance();
    display.AddFont("default", font.get());
    display.AddFont("normal", font.get());
    display.Reset();

    Hud& hud = Hud::Instance();
    hud.Init();
    hud.CreateItem(Hud::HUD_HEALTH_AND_CHARGE, nullptr);
    hud.CreateItem(Hud::HUD_SAVE_MESSAGE, nullptr);
    hud.CreateItem(Hud::HUD_CROSSHAIR, "crossHair");
    GestureStep step;
    step.textureRect = FRect(0.0f, 0.0f, 0.5f, 0.5f);
    step.time = 0.5f;
    hud.gestureConfig[GESTURETYPE_WIGGLE].steps = {step};
    hud.ShowGesture(GESTURETYPE_WIGGLE, false);
    hud.ShowGesture(GESTURETYPE_WIGGLE, true);
    hud.DisplaySaveMessage();
    hud.FadeCinematicBarsTo(0.5f, 0.0f);
    hud.GetHealthBar()->ResetVisibleTimer(1.0e6f);
    hud.GetItem("crossHair")->Fade(true, 0.0f);
    constexpr double FRAME = 1.0 / 30.0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        hud.DisplayContextActionText("Someone came through here before me.", 0.0f, false);
        hud.DisplayAButton("Jump", 0.0f, false);
        hud.DisplayMissionText("Find the way up to the pass before the storm.", 1.0f);
        hud.DisplayGodText("The mountain remembers those who climb it.", 1.0f);
        const auto start = std::chrono::steady_clock::now();
        hud.Update(static_cast<float>(FRAME));
        hud.Render();
        GXHostTakePrimitives();
        Render2d::Instance().TakeQuads();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        hud.saveMessage->displayTimer = HudSaveMessage::DISPLAY_TIME; // keep it up
    }
    // The share of a 1/30 s frame that the HUD takes.
    state.counters["frame_share"] = state.iterations() > 0 ? seconds / state.iterations() / FRAME : 0.0;
    hud.gestureConfig[GESTURETYPE_WIGGLE].steps.clear();
    hud.Exit();
    display.Exit();
    display.Reset();
    OSSetVirtualClock(false);
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

} // namespace
