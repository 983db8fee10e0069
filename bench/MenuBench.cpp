// The menus: the pause screen loaded from binary XML against the same screen
// from XML text, one frame of the shown pause screen (update and draw on
// the recording pipe) and opening the demo's inventory (every page filled
// from the inventory) against the 1/30 s frame they must fit in.
#include "BenchPipe.h"
#include "BenchSupport.h"

#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Technique.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Text/Font.h"
#include "Library/Text/TextDisplay.h"
#include "tools/Builders/BinXmlCompiler.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The demo's pause screen without its textures (no file is read while timed).
const char* const PAUSE_SCREEN =
    "<root><Menu name='PauseMenu' MenuLogics='PauseMenuLogic' OnShow='Init;Select resume' OnBack='ResumeGame' "
    "Show='Start fade' Hide='Stop fade'>"
    "<MenuFadeEffect name='fade' dynamic='true' FadeStart='255,255,255,0' FadeTarget='255,255,255,255' "
    "FadeTime='0.3'/>"
    "<MenuColorPulseEffect name='pulse' dynamic='true' FadeStart='255,255,255,255' FadeTarget='150,170,255,255' "
    "Speed='4'/>"
    "<MenuImage name='panel' dynamic='true' Size='312,138,400,300'/>"
    "<MenuText name='title' dynamic='true' Size='312,160,400,50' Text='Paused'/>"
    "<MenuButton name='resume' dynamic='true' Size='412,240,200,48' TabOrder='1' Text='Resume' "
    "HighlightEffect='pulse' OnConfirmed='ResumeGame'/>"
    "<MenuButton name='quit' dynamic='true' Size='412,310,200,48' TabOrder='2' Text='Quit to title' "
    "HighlightEffect='pulse' OnConfirmed='OnQuitToMainMenu'/>"
    "</Menu></root>";

// The recording pipe, a "normal" font and the manager, for one benchmark.
class MenuBenchScene
{
public:
    // Builds the drawing stack from the bottom up: the GX layer gets its 64 KB FIFO before the
    // graphics manager, the vertex formats and the 2D renderer start on top of it. GX is handed a
    // raw pointer into the vector, so the vector must not be resized while the scene lives.
    MenuBenchScene() : fifo(1 << 16), font(MakeBenchFont())
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        OSSetVirtualClock(true);
        GraphicsManager::Instance().Init(nullptr);
        VertexUnit::OneTimeInit();
        Render2d::Instance().Init();
        TextDisplay& display = TextDisplay::Instance();
        // Both names share one font object, which the scene goes on owning.
        display.AddFont("default", font.get());
        display.AddFont("normal", font.get());
        display.Reset();
    }
    // Runs before the members are destroyed, so the menus and the text display let go while the
    // font and the FIFO still exist. The order is roughly the reverse of the set-up.
    ~MenuBenchScene()
    {
        MenuManager::Instance().UnloadAllMenus();
        TextDisplay::Instance().Exit();
        TextDisplay::Instance().Reset();
        Render2d::Instance().Exit();
    }

private:
    // Declared first, so it is constructed before the FIFO and the font and destroyed after them.
    RecordingOnly recording;
    std::vector<uint8_t> fifo;
    std::unique_ptr<Font> font;
};

void BM_MenuScreenBinaryXmlVsXmlText(benchmark::State& state)
{
    // Declared before the scene here and in the benchmarks below, so it outlives everything the
    // scene sets up and tears down.
    BenchMemory memory(BenchMemory::HOST);
    MenuBenchScene scene;
    const std::string text = PAUSE_SCREEN;
    std::vector<unsigned char> binary;
    // Compiled once, outside the timed pair, so the binary side pays for loading alone and not for
    // the conversion.
    if (!BinXmlCompiler::CompileText(text, binary))
    {
        state.SkipWithError("the pause screen does not compile");
        return;
    }
    MenuManager& manager = MenuManager::Instance();
    MenuLoader& loader = manager.GetLoader();
    RunPair(
        state,
        [&]
        {
            // Both sides load under the same menu name and unload it again, so each repetition
            // starts without the screen. The last argument tells the loader whether the bytes are
            // binary XML.
            loader.LoadMenuFromMemory("PauseMenu", false, "pause.binxml", binary.data(),
                                      static_cast<unsigned>(binary.size()), true);
            manager.UnloadMenu("PauseMenu");
        },
        [&]
        {
            loader.LoadMenuFromMemory("PauseMenu", false, "pause.xml", text.data(), static_cast<unsigned>(text.size()),
                                      false);
            manager.UnloadMenu("PauseMenu");
        });
}
BENCHMARK_PAIR(BM_MenuScreenBinaryXmlVsXmlText);

// Loading and showing happen once before the loop, so an iteration covers a frame of an already
// open screen. The step passed to the update is fixed at 1/30 s however long the iteration really
// takes, which keeps runs comparable.
void BM_MenuFrame(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    MenuBenchScene scene;
    const std::string text = PAUSE_SCREEN;
    MenuManager& manager = MenuManager::Instance();
    manager.GetLoader().LoadMenuFromMemory("PauseMenu", false, "pause.xml", text.data(),
                                           static_cast<unsigned>(text.size()), false);
    manager.ShowMenu("PauseMenu");
    constexpr double FRAME = 1.0 / 30.0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        // A clock of its own beside the library's timer, because the counter needs the total in
        // seconds: 0.5 s over 1000 iterations is 0.0005 s a frame, a share of 0.015.
        const auto start = std::chrono::steady_clock::now();
        manager.Update(static_cast<float>(FRAME));
        manager.Render();
        // Takes out what the frame recorded, so that primitives and quads do not pile up over the
        // iterations. This cost is part of the measured time.
        GXHostTakePrimitives();
        Render2d::Instance().TakeQuads();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The share of a 1/30 s frame that the menus take.
    state.counters["frame_share"] = state.iterations() > 0 ? seconds / state.iterations() / FRAME : 0.0;
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_InventoryOpenVsFrame(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    MenuBenchScene scene;
    // A file that cannot be opened yields an empty string, which goes on to the load and its null
    // check.
    std::ifstream file(std::string(ZAV_DEMO_SOURCES) + "/menus/Inventory.xml", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string screen = text.str();
    // Preloading the models and pictures is once a run, not part of opening.
    if (const size_t preload = screen.find("OnPreloadInit;"); preload != std::string::npos)
        screen.erase(preload, std::strlen("OnPreloadInit;"));
    MenuManager& manager = MenuManager::Instance();
    // Each path out of here after this call must reach Exit, the failed load included. The scene's
    // destructor still unloads menus on the manager afterwards.
    manager.Init();
    if (manager.GetLoader().LoadMenuFromMemory("Inventory", true, "Inventory.xml", screen.data(),
                                               static_cast<unsigned>(screen.size()), false) == nullptr)
    {
        state.SkipWithError("the demo's inventory screen does not load");
        manager.Exit();
        return;
    }
    // Closing belongs to the timed work, since the next repetition must find the screen closed to
    // open it again. The result is therefore opening plus closing against 33.3 ms.
    RunAgainstBudget(state, 1.0 / 30.0,
                     [&]
                     {
                         manager.ShowMenu("Inventory");
                         manager.CloseAllMenus(MenuManager::CLOSE_IMMEDIATELY | MenuManager::CLOSE_NOW);
                     });
    manager.Exit();
    // The model views' lit technique is made once for the program.
    Technique::DestroyAllTechniques();
}
BENCHMARK_PAIR(BM_InventoryOpenVsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
