// GIMG world models come from the disc: interpreting any bytes must neither
// crash nor read outside the image, and what is built must draw through the
// recording pipe without a fault.
#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/ModelStreaming/GimgImporter.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/RenderStates.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void DrawAll(StreamingModel* model)
{
    for (StreamingMesh* mesh : model->meshes)
        mesh->Render(nullptr);
    for (StreamingModel* child : model->children)
        DrawAll(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        static std::vector<uint8_t> fifo(4096);
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        GXHostSetFaultsQuiet(true);
        // A newer format stops the game, as it should; here the stop returns
        // and the importer refuses the image.
        OSSetFatalHook([](GXColor, GXColor, const char*) {});
        GraphicsManager::Instance().renderDevice->Init();
        RenderStatesCache::InitDefaults();
        VertexUnit::OneTimeInit();
        return true;
    }();
    (void)ready;
    std::vector<unsigned char> image(data, data + size);
    std::unique_ptr<StreamingModel> model(new StreamingModel("fuzz.gimg"));
    if (GimgImporter::Instance().InterpretMemoryAsModel(image.data(), static_cast<unsigned>(image.size()),
                                                        model.get(), "t/"))
        DrawAll(model.get());
    GXHostTakePrimitives();
    return 0;
}
