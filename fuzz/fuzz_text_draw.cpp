// Paged and typewriter draws of any marked-up text on the recording pipe:
// byte 0 the page, byte 1 the character limit, the rest the text.
#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Text/TextDisplay.h"
#include "fuzz/FuzzFont.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Runs once per process. The order matters: GX gets its FIFO before the graphics manager starts,
// and the manager gets its device before Init. The FIFO, device and fonts are static because the
// code below hands out their addresses, which must outlive this call.
bool Start()
{
    static std::vector<uint8_t> fifo(4096);
    static RenderDevice device;
    GXHostSetFaultsQuiet(true);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    VIHostReset();
    SCHostReset();
    OSSetVirtualClock(true);
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.renderDevice = &device;
    graphics.Init(nullptr);
    VertexUnit::OneTimeInit();
    Render2d::Instance().Init();
    TextDisplay& display = TextDisplay::Instance();
    static const std::unique_ptr<Font> font = MakeFuzzFont(8.0f, 12.0f);
    static const std::unique_ptr<Font> other = MakeFuzzFont(8.0f, 12.0f);
    display.AddFont("default", font.get());
    display.AddFont("other", other.get());
    display.Reset();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    // The page and limit bytes must both be there; exactly two bytes give an empty text.
    if (size < 2)
        return 0;
    TextDisplay& display = TextDisplay::Instance();
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const FRect rect(20.0f, 20.0f, 120.0f, 40.0f);
    // Pages 0 to 3 are asked for whether or not the text fills them; byte 7 asks for page 3.
    display.Draw(text.c_str(), rect, data[0] % 4);
    bool done = false;
    // The limit comes from one byte, so it is at most 255 however long the text is.
    display.Draw(text.c_str(), rect, data[0] % 4, data[1], done);
    display.Draw(text.c_str(), rect);
    // Takes the primitives recorded by the three draws, so that they do not pile up from one input
    // to the next.
    GXHostTakePrimitives();
    return 0;
}
