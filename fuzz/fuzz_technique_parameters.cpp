// A material's technique parameters are outside input: any parameter text
// ("name=value;" pairs) given to the game's techniques, then a batch set up
// and taken back on the recording pipe, must neither fault nor put a value
// outside its register into the pipe. The first byte picks the technique;
// the last pick runs the water's Fresnel update with any step and start.
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Technique.h"
#include "Library/Util/Parameters.h"
#include "fuzz/MenuFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The first byte indexes this table, so a new or moved name changes what saved inputs exercise.
const char* const TECHNIQUES[] = {"DefaultTechnique", "GhostShader",      "AuraShader",      "BlendShader",
                                  "WaterShader",      "IceShader",        "DecalShader",     "ClimbShader",
                                  "AlphaBlendShader", "CloudShader",      "DetailMapShader", "EnvironmentBlendShader",
                                  "LabyrinthShader",  "ShieldShader",     "SnowDriftShader"};
constexpr size_t TECHNIQUE_COUNT = sizeof(TECHNIQUES) / sizeof(TECHNIQUES[0]);
constexpr int FRESNEL_VERTICES = 16;

// A strip of water vertices under an active camera.
Mesh* FresnelStrip()
{
    // Static, because its address is handed to the camera manager and must stay valid after this
    // function returns.
    static Camera camera;
    CameraManager& cameras = CameraManager::Instance();
    camera.position = Vector3(1.0f, 3.0f, -2.0f);
    cameras.AddCamera(&camera, String("fuzz"));
    cameras.PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f);
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
    GraphicsManager& graphics = GraphicsManager::Instance();
    VertexUnit* unit = graphics.CreateVertexUnit(descriptor, FRESNEL_VERTICES);
    // Must match the descriptor above, three floats and then one 32-bit colour, because Fill reads
    // these structs through it.
    struct Vertex
    {
        float x, y, z;
        uint32_t colour;
    };
    std::vector<Vertex> vertices;
    // Lays the vertices out as a flat 4 by 4 grid at height 0; v = 6 gives x = 2 and z = 1.
    for (int v = 0; v < FRESNEL_VERTICES; ++v)
        vertices.push_back({static_cast<float>(v % 4), 0.0f, static_cast<float>(v / 4), 0xFFFFFFFFu});
    unit->Fill(vertices.data(), descriptor, 0, FRESNEL_VERTICES, LOCKFLAG_SAFE);
    return new Mesh(unit, graphics.CreateIndexStream(ATTRIBUTETYPE_U16, 3));
}

void FuzzFresnel(const uint8_t* data, size_t size)
{
    // Built on the first Fresnel input and kept for the rest of the process. The entry point has
    // started the graphics by then, which creating the streams relies on.
    static Mesh* strip = FresnelStrip();
    // Zeroed first, so a short input leaves the remaining values at 0. Ten bytes fill both words
    // and the first two bytes of terms[0].
    uint32_t words[2] = {};
    float terms[2] = {};
    std::memcpy(words, data, std::min(size, sizeof(words)));
    // The floats are raw input bits, so NaN, infinities and negative values reach the update too.
    if (size > sizeof(words))
        std::memcpy(terms, data + sizeof(words), std::min(size - sizeof(words), sizeof(terms)));
    unsigned start = words[0];
    // The top byte of the first word serves twice, within the start and as the last argument:
    // 0x80000010 passes 0x80 there.
    WaterShader::CalcFresnelInVertexColor(strip, start, words[1], terms[0], terms[1],
                                          static_cast<unsigned char>(words[0] >> 24));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = MenuFuzz::Start(); // the recording pipe
    (void)started;
    if (size == 0 || size > 1 << 12)
        return 0;
    // One more pick than there are names. With 15 names the remainder is taken by 16, so bytes 15
    // and 31 run the Fresnel update and byte 16 is back at the first technique.
    const size_t pick = data[0] % (TECHNIQUE_COUNT + 1);
    if (pick == TECHNIQUE_COUNT)
    {
        FuzzFresnel(data + 1, size - 1);
        return 0;
    }
    Technique* technique = Technique::GetTechnique(TECHNIQUES[pick]);
    if (technique == nullptr)
        return 0;
    // The copy supplies the ending zero that the input lacks. A zero byte inside the input ends
    // the parameter text early.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<Parameters::Parameter> parsed;
    technique->parameters.ParseParameters(text.c_str(), parsed);
    // The parsed parameters are applied by pointer, so they may only be destroyed after this loop.
    for (const Parameters::Parameter& one : parsed)
        technique->parameters.SetParameter(&one, Parameters::FORCE_VALUE_IN_USE);
    Parameters::DestroyParameters(parsed);
    // Runs from 0 to 1.275, so weights above 1 are tried as well. The byte is the one that picked
    // the technique: 200 gives AlphaBlendShader a weight of 1.
    technique->blendWeight = static_cast<float>(data[0]) / 200.0f;
    RenderStatesBuffer buffer;
    // The render calls and End belong to a Begin that returned true; otherwise they are skipped.
    if (technique->Begin(&buffer))
    {
        technique->PreRender(&buffer);
        technique->PostRender();
        technique->End();
    }
    buffer.Reset();
    // The technique is looked up by name and shared between inputs, so its weight is set back to
    // full.
    technique->blendWeight = 1.0f;
    return 0;
}
