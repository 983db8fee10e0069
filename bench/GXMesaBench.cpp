// The software pipe driven by the engine against Mesa's off-screen renderer
// (llvmpipe) drawing the same scenes with fixed-function OpenGL: fill rate
// of full-screen textured, blended quads at 640 x 456, a whole frame of
// lit meshes and a 2D pass through the graphics manager, and the demo
// level's camera flight. "ratio" is our time over Mesa's. Our frame ends
// with the display copy (which also clears); Mesa's starts with a clear and
// renders straight into its buffer.
// llvmpipe takes its thread count once per process from
// LP_NUM_THREADS (its default: one a core); the label says which ran, and
// `make bench` runs the comparison both ways.
//
// Built only where pkg-config finds osmesa (`make bench` installs it) and no
// sanitizer runs.

#if ZAV_HAVE_OSMESA

#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Console/VI/VI.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/FRect.h"

#include "bench/BenchSupport.h"
#include "bench/DemoFlightRun.h"
#include "tools/Builders/LevelGeometryText.h"
#include "tools/Builders/TimgText.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>

namespace
{

using R = RenderStates;

constexpr int WIDTH = 640;
constexpr int HEIGHT = 456;
constexpr int TEXTURE_SIZE = 64;
constexpr int FILL_QUADS = 8;
constexpr int SPHERES = 40;
constexpr int OVERLAY_QUADS = 30;
constexpr float FOV_Y = 1.0f;
constexpr float NEAR_Z = 1.0f;
constexpr float FAR_Z = 100.0f;
// The quads' colour: they blend at half strength.
constexpr uint8_t QUAD_RGBA[4] = {255, 200, 160, 128};

std::string LlvmpipeLabel()
{
    const char* threads = std::getenv("LP_NUM_THREADS");
    return std::string("llvmpipe threads ") + (threads != nullptr ? threads : "default");
}

// The same noise texture on both sides.
std::vector<uint8_t> NoiseRgba()
{
    std::vector<uint8_t> rgba(TEXTURE_SIZE * TEXTURE_SIZE * 4);
    uint32_t seed = 1;
    for (uint8_t& b : rgba)
        b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return rgba;
}

// A unit sphere of rings x segments quads: positions double as normals.
struct SphereGeometry
{
    static constexpr int RINGS = 12;
    static constexpr int SEGMENTS = 12;
    std::vector<float> vertices; // x, y, z, nx, ny, nz
    std::vector<uint16_t> indices;

    SphereGeometry()
    {
        for (int r = 0; r <= RINGS; ++r)
            for (int s = 0; s <= SEGMENTS; ++s)
            {
                const float theta = 3.14159265f * static_cast<float>(r) / RINGS;
                const float phi = 6.2831853f * static_cast<float>(s) / SEGMENTS;
                const float p[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
                vertices.insert(vertices.end(), {p[0], p[1], p[2], p[0], p[1], p[2]});
            }
        for (int r = 0; r < RINGS; ++r)
            for (int s = 0; s < SEGMENTS; ++s)
            {
                const int a = r * (SEGMENTS + 1) + s, b = a + SEGMENTS + 1;
                for (const int i : {a, a + 1, b, a + 1, b + 1, b})
                    indices.push_back(static_cast<uint16_t>(i));
            }
    }
    int VertexCount() const { return static_cast<int>(vertices.size() / 6); }
};

// Where sphere i stands, in front of the camera.
void SpherePosition(int i, float& x, float& y, float& distance)
{
    x = static_cast<float>(i % 8) * 2.5f - 8.75f;
    y = static_cast<float>(i / 8) * 2.5f - 5.0f;
    distance = 14.0f;
}

// ---- Ours: the engine on the software pipe ------------------------------------------------

class EngineScene
{
public:
    EngineScene()
    {
        OSSetVirtualClock(true); // presents never wait for a retrace
        savedVsync = CommonSettings::Instance().vsync;
        CommonSettings::Instance().vsync = false;
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.Init(nullptr);
        graphics.SetClearFlags(true, true);
        graphics.renderDevice->clearColor = Color::BLACK;
        VertexUnit::OneTimeInit();
        Render2d::Instance().Init();
        texture = TextureManager::Instance().CreateTexture(TEXTURE_SIZE, TEXTURE_SIZE, FORMAT_A8R8G8B8, 1, false,
                                                           true, nullptr, true);
        if (texture != nullptr)
        {
            auto* handle = static_cast<TextureHandle*>(texture->handle);
            const std::vector<uint8_t> rgba = NoiseRgba();
            GXHostEncodeTexture(rgba.data(), TEXTURE_SIZE, TEXTURE_SIZE, GX_TF_RGBA8, handle->buffer,
                                handle->CalcTotalBytes());
        }
        BuildSphere();
        light.Enable(true);
        light.SetType(Light::LIGHTTYPE_POINT);
        light.position = Vector3(100.0f, 100.0f, -100.0f);
        light.SetDiffuse(Color(1.0f, 240.0f / 255, 220.0f / 255, 1.0f));
        light.SetAmbient(Color(40.0f / 255, 40.0f / 255, 40.0f / 255, 1.0f));
    }
    ~EngineScene()
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.SetActiveLight(0, nullptr);
        sphere.reset();
        if (texture != nullptr)
            texture->RemoveReference();
        Render2d::Instance().Exit();
        CommonSettings::Instance().vsync = savedVsync;
        OSSetVirtualClock(false);
    }
    EngineScene(const EngineScene&) = delete;
    EngineScene& operator=(const EngineScene&) = delete;

    bool Ready() const { return texture != nullptr && sphere != nullptr; }

    void FillQuads()
    {
        Render2d& render2d = Render2d::Instance();
        render2d.Begin(true);
        for (int i = 0; i < FILL_QUADS; ++i)
            render2d.RenderQuad(FRect(0, 0, WIDTH, HEIGHT), texture, QuadColor(), nullptr, true);
        render2d.End();
    }

    // Without the present, the frame stays in the frame buffer.
    void Frame(bool present = true)
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.BeginRender();
        Matrix4 projection;
        projection.BuildPerspective(FOV_Y, static_cast<float>(WIDTH) / HEIGHT, NEAR_Z, FAR_Z, true);
        graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_VIEW);
        graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
        graphics.SetActiveLight(0, &light);
        {
            RenderState lit(R::LIGHTING, 1);
            RenderState noBlending(R::ALPHA_BLENDING, 0);
            for (int i = 0; i < SPHERES; ++i)
            {
                float x, y, distance;
                SpherePosition(i, x, y, distance);
                graphics.SetMatrix(Matrix4::CreateTranslation(x, y, distance), MATRIXSTACK_WORLD);
                sphere->Render(nullptr);
            }
        }
        graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
        Render2d& render2d = Render2d::Instance();
        render2d.Begin(true);
        for (int i = 0; i < OVERLAY_QUADS; ++i)
            render2d.RenderQuad(FRect(static_cast<float>(20 * i), 380, 64, 60), texture, QuadColor(), nullptr, true);
        render2d.End();
        graphics.EndRender();
        if (present)
            graphics.Present();
        GXHostTakePrimitives();
        GXHostTakeCopies();
    }

    // The frame's pixel (after drawing, before the next clear).
    static GXColor Pixel(int x, int y)
    {
        GXColor c{};
        GXHostReadEfb(static_cast<uint32_t>(x), static_cast<uint32_t>(y), &c, nullptr);
        return c;
    }

private:
    static Color QuadColor()
    {
        return Color(QUAD_RGBA[0] / 255.0f, QUAD_RGBA[1] / 255.0f, QUAD_RGBA[2] / 255.0f, QUAD_RGBA[3] / 255.0f);
    }

    void BuildSphere()
    {
        const SphereGeometry geometry;
        GraphicsManager& graphics = GraphicsManager::Instance();
        VertexDescriptor descriptor;
        descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
        descriptor.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
        const int count = geometry.VertexCount();
        const int indexCount = static_cast<int>(geometry.indices.size());
        VertexUnit* unit = graphics.CreateVertexUnit(descriptor, count);
        AttributeStream* stream = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, indexCount);
        if (unit == nullptr || stream == nullptr)
            return;
        unit->Fill(geometry.vertices.data(), descriptor, 0, count, LOCKFLAG_SAFE);
        stream->Fill(geometry.indices.data(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), 0,
                     indexCount, LOCKFLAG_SAFE);
        sphere = std::make_unique<Mesh>(unit, stream);
        sphere->AddBatch(0, 0, count, 0, indexCount / 3, nullptr, false, nullptr, PRIMITIVETYPE_TRIANGLELIST, true);
    }

    Texture* texture = nullptr;
    std::unique_ptr<Mesh> sphere;
    Light light;
    bool savedVsync = true;
};

// ---- Reference: Mesa's off-screen renderer, fixed function ---------------------------------

// A current context drawing into WIDTH x HEIGHT RGBA rows, top row first,
// as the frame buffer's.
class MesaContext
{
public:
    MesaContext() : pixels(static_cast<size_t>(WIDTH * HEIGHT * 4))
    {
        context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (context == nullptr || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, WIDTH, HEIGHT))
            return;
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        glViewport(0, 0, WIDTH, HEIGHT);
        current = true;
    }
    ~MesaContext()
    {
        if (context != nullptr)
            OSMesaDestroyContext(context);
    }
    MesaContext(const MesaContext&) = delete;
    MesaContext& operator=(const MesaContext&) = delete;

    bool Current() const { return current; }
    const uint8_t* Pixel(int x, int y) const { return &pixels[static_cast<size_t>((y * WIDTH + x) * 4)]; }

private:
    std::vector<uint8_t> pixels;
    OSMesaContext context = nullptr;
    bool current = false;
};

class MesaScene
{
public:
    MesaScene()
    {
        if (!gl.Current())
            return;
        const std::vector<uint8_t> rgba = NoiseRgba();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, TEXTURE_SIZE, TEXTURE_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const GLfloat position[4] = {100.0f, 100.0f, 100.0f, 1.0f};
        const GLfloat diffuse[4] = {1.0f, 240.0f / 255, 220.0f / 255, 1.0f};
        const GLfloat ambient[4] = {40.0f / 255, 40.0f / 255, 40.0f / 255, 1.0f};
        const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        glEnable(GL_LIGHT0);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        ready = glGetError() == GL_NO_ERROR;
    }
    ~MesaScene()
    {
        if (texture != 0)
            glDeleteTextures(1, &texture);
    }
    MesaScene(const MesaScene&) = delete;
    MesaScene& operator=(const MesaScene&) = delete;

    bool Ready() const { return ready; }

    void FillQuads()
    {
        Overlay2D();
        for (int i = 0; i < FILL_QUADS; ++i)
            Quad(0, 0, WIDTH, HEIGHT);
        glFinish();
    }

    void Frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double top = NEAR_Z * std::tan(FOV_Y / 2.0), right = top * WIDTH / HEIGHT;
        glFrustum(-right, right, -top, top, NEAR_Z, FAR_Z);
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_LIGHTING);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), geometry.vertices.data());
        glNormalPointer(GL_FLOAT, 6 * sizeof(float), geometry.vertices.data() + 3);
        for (int i = 0; i < SPHERES; ++i)
        {
            float x, y, distance;
            SpherePosition(i, x, y, distance);
            glLoadIdentity();
            glTranslatef(x, y, -distance);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(geometry.indices.size()), GL_UNSIGNED_SHORT,
                           geometry.indices.data());
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        Overlay2D();
        for (int i = 0; i < OVERLAY_QUADS; ++i)
            Quad(static_cast<float>(20 * i), 380, static_cast<float>(20 * i + 64), 440);
        glFinish();
    }

    const uint8_t* Pixel(int x, int y) const { return gl.Pixel(x, y); }

private:
    // Pixels as units, y down, blended and textured, no depth or light.
    static void Overlay2D()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, WIDTH, HEIGHT, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
    }

    static void Quad(float x0, float y0, float x1, float y1)
    {
        glBegin(GL_QUADS);
        glColor4ub(QUAD_RGBA[0], QUAD_RGBA[1], QUAD_RGBA[2], QUAD_RGBA[3]);
        glTexCoord2f(0, 0);
        glVertex2f(x0, y0);
        glTexCoord2f(1, 0);
        glVertex2f(x1, y0);
        glTexCoord2f(1, 1);
        glVertex2f(x1, y1);
        glTexCoord2f(0, 1);
        glVertex2f(x0, y1);
        glEnd();
    }

    MesaContext gl;
    GLuint texture = 0;
    SphereGeometry geometry;
    bool ready = false;
};

// Both sides must draw the spheres, or the times compare nothing: the
// first sphere's centre (8.75 left of and 5 below the axis at distance 14)
// is lit on both.
bool BothDrawTheSpheres(EngineScene& ours, MesaScene& mesa)
{
    ours.Frame();
    ours.Frame(false);
    mesa.Frame();
    const float scale = (HEIGHT / 2.0f) / std::tan(FOV_Y / 2.0f) / 14.0f;
    const int x = static_cast<int>(WIDTH / 2.0f - 8.75f * scale), y = static_cast<int>(HEIGHT / 2.0f + 5.0f * scale);
    const GXColor c = EngineScene::Pixel(x, y);
    const uint8_t* m = mesa.Pixel(x, y);
    return c.r + c.g + c.b > 30 && m[0] + m[1] + m[2] > 30;
}

// Times a drawing on our scene against the same on Mesa's, both set up
// alike; the benchmark is skipped with an error when either cannot be.
template <class Draw> void RunScenes(benchmark::State& state, bool checkSpheres, Draw draw)
{
    BenchMemory memory(BenchMemory::HOST);
    EngineScene ours;
    MesaScene mesa;
    if (!ours.Ready() || !mesa.Ready())
    {
        state.SkipWithError("the scenes could not be set up");
        return;
    }
    if (checkSpheres && !BothDrawTheSpheres(ours, mesa))
    {
        state.SkipWithError("a side drew no spheres");
        return;
    }
    RunPair(
        state, [&] { draw(ours); }, [&] { draw(mesa); });
    state.SetLabel(LlvmpipeLabel());
}

void BM_GXMesaFillRateTexturedBlended(benchmark::State& state)
{
    RunScenes(state, false, [](auto& scene) { scene.FillQuads(); });
    const double pixels = static_cast<double>(FILL_QUADS) * WIDTH * HEIGHT;
    state.counters["pixels/s"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    if (state.counters["ref_ms"] > 0)
        state.counters["ref_pixels/s"] = pixels / (state.counters["ref_ms"] / 1e3);
}
BENCHMARK_PAIR(BM_GXMesaFillRateTexturedBlended)->Unit(benchmark::kMillisecond);

void BM_GXMesaSyntheticFrame(benchmark::State& state)
{
    RunScenes(state, true, [](auto& scene) { scene.Frame(); });
}
BENCHMARK_PAIR(BM_GXMesaSyntheticFrame)->Unit(benchmark::kMillisecond);

// ---- The demo level's flight ---------------------------------------------------------------

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How the game draws the level's meshes: from the level's settings, each
// mesh's technique and its parameters, each model's visibility and, for a
// level of detail, the camera distances it shows within; the surfaces mode's
// plain surfaces as the flight makes them.
struct LevelRendering
{
    struct MeshWay
    {
        std::string technique, parameters;
    };
    struct ModelWay
    {
        int visibility = 0; // 0 always, 1 never, 2 within the distances
        float minDistance = 0.0f, maxDistance = -1.0f; // no largest below 0
    };
    std::map<std::string, MeshWay> meshes;
    std::map<std::string, ModelWay> models;
};

// The first text in double quotes from `from` on; empty when there is none.
std::string Quoted(const std::string& line, size_t from = 0)
{
    const size_t open = line.find('"', from);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

LevelRendering ReadLevelRendering(const std::string& settingsText)
{
    LevelRendering rendering;
    std::istringstream lines(settingsText);
    std::string kind, name;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find("OBJECT START") != std::string::npos)
            kind.clear();
        else if (line.rfind("[MeshAttributes] ", 0) == 0 || line.rfind("[ModelAttributes] ", 0) == 0)
        {
            kind = line.substr(1, line.find(']') - 1);
            name = Quoted(line);
        }
        else if (!kind.empty() && line.size() > 2 && line[0] == '"')
        {
            const std::string key = Quoted(line);
            std::istringstream value(line.substr(key.size() + 2));
            if (kind == "MeshAttributes" && key == "1. Technique")
                rendering.meshes[name].technique = Quoted(value.str());
            else if (kind == "MeshAttributes" && key == "1. Params")
                rendering.meshes[name].parameters = Quoted(value.str());
            else if (kind == "ModelAttributes" && key == "Visibility Flag")
                value >> rendering.models[name].visibility;
            else if (kind == "ModelAttributes" && key == "Min Dist")
                value >> rendering.models[name].minDistance;
            else if (kind == "ModelAttributes" && key == "Max Dist")
                value >> rendering.models[name].maxDistance;
        }
    }
    for (const char* mesh : DEMO_SURFACES_OWN_TECHNIQUE_MESHES)
        rendering.meshes[mesh] = {DEMO_SURFACES_PLAIN_TECHNIQUE, DEMO_SURFACES_PLAIN_PARAMETERS};
    return rendering;
}

// The camera's position from a row-vector view matrix (rotation, then the
// translation in the last row).
Vector3 CameraPosition(const Matrix4& view)
{
    float p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = -(view[3][0] * view[k][0] + view[3][1] * view[k][1] + view[3][2] * view[k][2]);
    return Vector3(p[0], p[1], p[2]);
}

// The level's drawn world from its sources (the text the demo disc's meshes
// and textures are built from), drawn by Mesa at the cameras of the flight's
// software frames as the game draws it: every drawn surface of the sectors
// the game drew in that frame, a level of detail where the camera is within
// its distances (within both, both show: the game cross-fades them),
// depth-tested, back faces culled; a mesh with the level's colour technique
// as its texture times the technique's colour, one without a technique in
// its vertex colours (the baked light), blended by its alpha where that is
// not opaque throughout.
class MesaLevel
{
public:
    MesaLevel()
    {
        if (!gl.Current())
        {
            error = "Mesa's context could not be made";
            return;
        }
        // The level's "Background Color".
        glClearColor(0.1f, 0.15f, 0.25f, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        if (Load() && glGetError() != GL_NO_ERROR)
            error = "Mesa refused the level's set-up";
    }
    ~MesaLevel()
    {
        for (const auto& [name, texture] : textures)
            glDeleteTextures(1, &texture.name);
    }
    MesaLevel(const MesaLevel&) = delete;
    MesaLevel& operator=(const MesaLevel&) = delete;

    // Empty when the level is ready to draw.
    const std::string& Error() const { return error; }

    // One frame line of the flight: view, projection, sector names.
    void Frame(const std::string& line)
    {
        std::istringstream in(line);
        Matrix4 view, projection;
        for (float& e : view.entry)
            in >> e;
        for (float& e : projection.entry)
            in >> e;
        const Vector3 camera = CameraPosition(view);
        // Depth 0..1 after the divide to OpenGL's -1..1: z' = 2z - w.
        for (int row = 0; row < 4; ++row)
            projection[row][2] = 2.0f * projection[row][2] - projection[row][3];
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Row vectors in rows are column vectors in columns: loaded as they lie.
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.entry);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.entry);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Back faces culled, as our pipe culls them: the level's faces wind
        // clockwise on the screen.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        std::string sector;
        while (in >> sector)
            for (const Model& model : sectors[sector])
                if (model.Shows(camera))
                    for (const Mesh& mesh : model.meshes)
                        Draw(mesh);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glFinish();
    }

    // The frame as a picture: RGBA rows top first, alpha 255 where a surface
    // wrote its depth, 0 where the clear shows.
    std::vector<uint8_t> Picture() const
    {
        std::vector<float> depth(static_cast<size_t>(WIDTH) * HEIGHT);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        std::vector<uint8_t> rgba(static_cast<size_t>(WIDTH) * HEIGHT * 4);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
            {
                uint8_t* out = &rgba[(static_cast<size_t>(y) * WIDTH + x) * 4];
                std::copy_n(gl.Pixel(x, y), 3, out);
                // Read back bottom row first.
                out[3] = depth[static_cast<size_t>(HEIGHT - 1 - y) * WIDTH + x] < 1.0f ? 255 : 0;
            }
        return rgba;
    }

private:
    struct Mesh
    {
        GLuint texture = 0;
        // The engine's meshes blend by their alpha unless a technique says
        // otherwise, and the level's techniques do not: the decal's clear
        // texels show the floor. Where every texel and colour is opaque the
        // blend changes no pixel, and Mesa is spared it (our pipe finds
        // opaque texels itself).
        bool blended = false;
        bool translucentTexture = false;
        bool vertexColours = false; // else the one colour `tint`
        uint8_t tint[4] = {255, 255, 255, 255};
        std::vector<float> positions, uvs;
        std::vector<uint8_t> colours;
        std::vector<uint16_t> indices;
    };
    struct Model
    {
        LevelRendering::ModelWay way;
        Vector3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f}; // its box
        std::vector<Mesh> meshes;

        bool Shows(const Vector3& camera) const
        {
            if (way.visibility != 2)
                return way.visibility == 0;
            const float outside[3] = {std::max({low.x - camera.x, 0.0f, camera.x - high.x}),
                                      std::max({low.y - camera.y, 0.0f, camera.y - high.y}),
                                      std::max({low.z - camera.z, 0.0f, camera.z - high.z})};
            const float distance =
                std::sqrt(outside[0] * outside[0] + outside[1] * outside[1] + outside[2] * outside[2]);
            return distance >= way.minDistance && (way.maxDistance < 0.0f || distance <= way.maxDistance);
        }
    };

    static void Draw(const Mesh& mesh)
    {
        if (mesh.blended)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        if (mesh.texture != 0)
        {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, mesh.texture);
        }
        else
            glDisable(GL_TEXTURE_2D);
        if (mesh.vertexColours)
        {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, mesh.colours.data());
        }
        else
        {
            glDisableClientState(GL_COLOR_ARRAY);
            glColor4ubv(mesh.tint);
        }
        glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
        glTexCoordPointer(2, GL_FLOAT, 0, mesh.uvs.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_SHORT,
                       mesh.indices.data());
    }

    bool Load()
    {
        const std::string settings =
            std::string(ZAV_DEMO_SOURCES) + "/archives/L01/common/Level001/Settings/level.txt";
        const LevelRendering rendering = ReadLevelRendering(ReadText(settings));
        const std::string file = std::string(ZAV_DEMO_SOURCES) + "/geometry/Level001.txt";
        LevelGeometry level;
        std::vector<std::string> errors;
        if (rendering.meshes.size() <= std::size(DEMO_SURFACES_OWN_TECHNIQUE_MESHES) ||
            !ParseLevelGeometryText(ReadText(file), file, level, errors))
        {
            error = "the level's sources did not read: " + (errors.empty() ? settings : errors[0]);
            return false;
        }
        const std::vector<LevelMeshFile> files = BuildLevelMeshes(level);
        for (const LevelGeometry::Sector& sector : level.sectors)
            for (const LevelMeshFile& meshFile : files)
                if (meshFile.file == LevelMeshFileName(sector.name))
                    for (const GimgModelDesc& desc : meshFile.gimg.models)
                    {
                        const std::string name = sector.name + "|Geometry|" + desc.name;
                        Model model;
                        if (const auto way = rendering.models.find(name); way != rendering.models.end())
                            model.way = way->second;
                        for (const GimgMeshDesc& meshDesc : desc.meshes)
                        {
                            model.meshes.push_back(MakeMesh(meshDesc, meshFile.gimg));
                            if (!Dressed(model.meshes.back(), name + "|" + meshDesc.name, rendering))
                                return false;
                            for (const Vector3& p : meshDesc.positions)
                            {
                                model.low = Vector3(std::min(model.low.x, p.x), std::min(model.low.y, p.y),
                                                    std::min(model.low.z, p.z));
                                model.high = Vector3(std::max(model.high.x, p.x), std::max(model.high.y, p.y),
                                                     std::max(model.high.z, p.z));
                            }
                        }
                        sectors[sector.name].push_back(std::move(model));
                    }
        if (sectors.empty())
            error = "the level has no drawn sectors";
        return error.empty();
    }

    // The mesh drawn the way its technique draws it; false (with the error)
    // for a way Mesa's side does not draw.
    bool Dressed(Mesh& mesh, const std::string& name, const LevelRendering& rendering)
    {
        const auto way = rendering.meshes.find(name);
        if (way == rendering.meshes.end())
            error = "the level's settings give no render attributes for " + name;
        else if (way->second.technique.empty())
        {
            // The vertex colours alone.
            mesh.vertexColours = true;
            for (size_t i = 3; i < mesh.colours.size(); i += 4)
                mesh.blended = mesh.blended || mesh.colours[i] != 255;
            if (mesh.texture != 0)
                error = "a textured mesh without a technique, which Mesa's side does not draw: " + name;
        }
        else if (way->second.technique == "ColorTechnique")
        {
            const std::string& parameters = way->second.parameters;
            const size_t colour = parameters.find("Color=");
            uint32_t rgba = 0xFFFFFFFFu;
            if (colour != std::string::npos)
            {
                const std::string word = parameters.substr(colour + 6, 8);
                char* end = nullptr;
                rgba = static_cast<uint32_t>(std::strtoul(word.c_str(), &end, 16));
                if (word.size() != 8 || *end != '\0')
                    error = "a colour not RRGGBBAA in the render attributes of " + name;
            }
            for (int i = 0; i < 4; ++i)
                mesh.tint[i] = static_cast<uint8_t>(rgba >> (24 - 8 * i));
            if (parameters.find("UseTexture=true") == std::string::npos)
                mesh.texture = 0;
            mesh.blended = mesh.texture != 0 && mesh.translucentTexture;
            if (error.empty() && (mesh.tint[3] != 255 || parameters.find("SetBlending=true") != std::string::npos))
                error = "a blended colour technique, which Mesa's side does not draw: " + name;
        }
        else
            error = "the technique " + way->second.technique + ", which Mesa's side does not draw: " + name;
        return error.empty();
    }

    Mesh MakeMesh(const GimgMeshDesc& desc, const GimgFileDesc& file)
    {
        Mesh mesh;
        for (const Vector3& p : desc.positions)
            mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
        for (size_t i = 0; i < desc.positions.size(); ++i)
        {
            const uint32_t c = i < desc.colors.size() ? desc.colors[i] : 0xFFFFFFFFu;
            mesh.colours.insert(mesh.colours.end(), {static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                                                     static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
            const std::array<float, 2> uv = i < desc.uvs.size() ? desc.uvs[i] : std::array<float, 2>{};
            mesh.uvs.insert(mesh.uvs.end(), {uv[0], uv[1]});
        }
        for (const GimgBatchDesc& batch : desc.batches)
        {
            for (const std::array<uint16_t, 3>& t : batch.triangles)
                mesh.indices.insert(mesh.indices.end(), t.begin(), t.end());
            if (batch.materialIndex < file.materials.size() && !file.materials[batch.materialIndex].textures.empty())
            {
                const LevelTexture& texture = Texture(file.materials[batch.materialIndex].textures[0]);
                mesh.texture = texture.name;
                mesh.translucentTexture = texture.translucent;
            }
        }
        return mesh;
    }

    struct LevelTexture
    {
        GLuint name = 0;
        bool translucent = false; // a texel's alpha below 255
    };

    // A texture of the level's folder, decoded from its text once.
    const LevelTexture& Texture(const std::string& name)
    {
        if (const auto found = textures.find(name); found != textures.end())
            return found->second;
        LevelTexture& texture = textures[name];
        const std::string file = std::string(ZAV_DEMO_SOURCES) + "/textures/Level001/" + name + ".txt";
        TimgDesc desc;
        std::vector<std::string> errors;
        if (!ParseTimgText(ReadText(file), file, desc, errors) || desc.groups.empty() || desc.groups[0].empty())
            return texture;
        const TimgImageDesc& image = desc.groups[0][0];
        std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * image.height * 4);
        if (image.format != FORMAT_A8R8G8B8 ||
            !GXHostDecodeTexture(image.pixels.data(), static_cast<uint32_t>(image.pixels.size()), GX_TF_RGBA8,
                                 static_cast<uint16_t>(image.width), static_cast<uint16_t>(image.height), nullptr, 0,
                                 0, rgba.data()))
            return texture;
        for (size_t i = 3; i < rgba.size(); i += 4)
            texture.translucent = texture.translucent || rgba[i] != 255;
        glGenTextures(1, &texture.name);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width),
                     static_cast<GLsizei>(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return texture;
    }

    MesaContext gl;
    std::map<std::string, std::vector<Model>> sectors;
    std::map<std::string, LevelTexture> textures;
    std::string error;
};

// ---- The two sides' pictures ---------------------------------------------------------------

// The pair's tolerance (bench/README.md says why): of the pixels either side
// covers, at least COVERAGE_SHARE are covered by both, and of those at least
// COLOUR_SHARE differ by at most COLOUR_TOLERANCE in every channel.
constexpr int COLOUR_TOLERANCE = 8;
constexpr double COLOUR_SHARE = 0.99;
constexpr double COVERAGE_SHARE = 0.995;

// A PAM picture of WIDTH x HEIGHT RGBA pixels (as the flight writes them);
// false with the reason.
bool ReadPicture(const std::string& file, std::vector<uint8_t>& rgba, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    std::string word;
    int width = 0, height = 0, depth = 0;
    for (std::string line; std::getline(in, line) && line != "ENDHDR";)
    {
        std::istringstream fields(line);
        fields >> word;
        if (word == "WIDTH")
            fields >> width;
        else if (word == "HEIGHT")
            fields >> height;
        else if (word == "DEPTH")
            fields >> depth;
    }
    rgba.assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0);
    if (!in || width != WIDTH || height != HEIGHT || depth != 4 ||
        !in.read(reinterpret_cast<char*>(rgba.data()), static_cast<std::streamsize>(rgba.size())))
    {
        error = "the flight's picture " + file + " is missing or not " + std::to_string(WIDTH) + " x " +
                std::to_string(HEIGHT) + " RGBA";
        return false;
    }
    return true;
}

struct PictureMatch
{
    double coverage = 0.0; // of the pixels either side covers, the share both cover
    double colour = 0.0;   // of those, the share within COLOUR_TOLERANCE
};

PictureMatch Match(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& mesa)
{
    size_t either = 0, both = 0, close = 0;
    for (size_t i = 0; i + 3 < ours.size() && i + 3 < mesa.size(); i += 4)
    {
        const bool a = ours[i + 3] != 0, b = mesa[i + 3] != 0;
        either += a || b;
        both += a && b;
        if (a && b)
            close += std::abs(ours[i] - mesa[i]) <= COLOUR_TOLERANCE &&
                     std::abs(ours[i + 1] - mesa[i + 1]) <= COLOUR_TOLERANCE &&
                     std::abs(ours[i + 2] - mesa[i + 2]) <= COLOUR_TOLERANCE;
    }
    return {either != 0 ? static_cast<double>(both) / static_cast<double>(either) : 0.0,
            both != 0 ? static_cast<double>(close) / static_cast<double>(both) : 0.0};
}

// Writes a side's picture as the eye sees it (opaque) and the two sides'
// difference: grey, four times the largest channel's, where both cover, red
// where one side alone covers.
void WritePictures(const std::filesystem::path& folder, int pair, const std::vector<uint8_t>& ours,
                   const std::vector<uint8_t>& mesa)
{
    const std::string stem = (folder / ("level-" + std::to_string(pair))).string();
    std::vector<uint8_t> shown = ours;
    for (size_t i = 3; i < shown.size(); i += 4)
        shown[i] = 255;
    VIWriteFrameToPNG((stem + "-ours.png").c_str(), shown.data(), WIDTH, HEIGHT);
    shown = mesa;
    for (size_t i = 3; i < shown.size(); i += 4)
        shown[i] = 255;
    VIWriteFrameToPNG((stem + "-mesa.png").c_str(), shown.data(), WIDTH, HEIGHT);
    for (size_t i = 0; i + 3 < shown.size(); i += 4)
    {
        const bool a = ours[i + 3] != 0, b = mesa[i + 3] != 0;
        int largest = 0;
        for (size_t c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(ours[i + c] - mesa[i + c]));
        const auto grey = static_cast<uint8_t>(a && b ? std::min(255, 4 * largest) : 0);
        shown[i] = a != b ? 255 : grey;
        shown[i + 1] = a != b ? 0 : grey;
        shown[i + 2] = a != b ? 0 : grey;
    }
    VIWriteFrameToPNG((stem + "-diff.png").c_str(), shown.data(), WIDTH, HEIGHT);
}

// The process's CPU time: llvmpipe rasterises on threads of its own.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Ours: the CPU time of the pipe's calls that decode and draw in the
// flight's level frames (the display lists decoded and drawn, the clear's
// quad, the display copy), measured in the flight's program, on as many
// threads as llvmpipe is given (LP_NUM_THREADS; unset, each its own
// default). Mesa: the same frames' cameras and sectors, from its clear to
// its finish, its vertex arrays sent each frame. Both sides in CPU time (a
// loaded machine stretches wall time, not that), each the median of the
// iterations (a flight and a pass of Mesa's over its frames each); neither
// side's first frames, which pay once for what comes before drawing, are
// measured. While the flight is measured our frames draw the sectors'
// surfaces alone, as Mesa's do: no HDR pass, eye vignette, sky, letterbox,
// shadows, props, characters, particles or copies of the frame for the sky
// and the motion blur; the water and the decal plain (see zav_demo_flight).
// Before the times, a flight keeps pictures of some frames, and the
// benchmark fails unless Mesa draws the same pixels there within the
// tolerance.
void BM_GXMesaDemoLevel(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const char* mesaThreads = std::getenv("LP_NUM_THREADS");
    const int threads = mesaThreads != nullptr ? std::clamp(std::atoi(mesaThreads), 1, 8) : 0;
    DemoFlightResult flight;
    std::string error;
    if (!RunDemoFlight(threads, flight, error, true, true))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::string> frames;
    std::istringstream lines(flight.frames);
    for (std::string line; std::getline(lines, line);)
        frames.push_back(line);
    MesaLevel mesa;
    const int lastPicture =
        *std::max_element(std::begin(DEMO_FLIGHT_PICTURE_PAIRS), std::end(DEMO_FLIGHT_PICTURE_PAIRS));
    if (!mesa.Error().empty() || frames.size() <= static_cast<size_t>(lastPicture))
    {
        state.SkipWithError(!mesa.Error().empty() ? mesa.Error().c_str() : "the flight gave too few frames");
        return;
    }
    // Both sides must draw the same pixels, or the times compare nothing.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zav-gx-mesa-level";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    PictureMatch worst{1.0, 1.0};
    for (const int pair : DEMO_FLIGHT_PICTURE_PAIRS)
    {
        std::vector<uint8_t> ours;
        if (!ReadPicture(DemoFlightPicture(pair), ours, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        mesa.Frame(frames[static_cast<size_t>(pair)]);
        const std::vector<uint8_t> theirs = mesa.Picture();
        WritePictures(folder, pair, ours, theirs);
        const PictureMatch match = Match(ours, theirs);
        worst = {std::min(worst.coverage, match.coverage), std::min(worst.colour, match.colour)};
    }
    std::fprintf(stderr, "note: the level pair's pictures (ours, Mesa's, their difference) are in %s\n",
                 folder.string().c_str());
    state.counters["coverage_pct"] = worst.coverage * 100.0;
    state.counters["colour_pct"] = worst.colour * 100.0;
    if (worst.coverage < COVERAGE_SHARE || worst.colour < COLOUR_SHARE)
    {
        char why[200];
        std::snprintf(why, sizeof why,
                      "the two sides draw different pixels: %.2f%% covered by both (at least %.1f%%), %.2f%% of "
                      "those within %d (at least %.1f%%)",
                      worst.coverage * 100.0, COVERAGE_SHARE * 100.0, worst.colour * 100.0, COLOUR_TOLERANCE,
                      COLOUR_SHARE * 100.0);
        state.SkipWithError(why);
        return;
    }
    // A flight and a pass of Mesa's over its frames in each iteration, so
    // that both sides' medians are taken over the same stretches of load.
    std::vector<double> ours, decode, references;
    for (auto _ : state)
    {
        if (!RunDemoFlight(threads, flight, error, true))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        ours.push_back(flight.softwarePipeCpuSeconds / std::max(flight.pairs, 1));
        decode.push_back(flight.recordingPipeCpuSeconds / std::max(flight.pairs, 1));
        const double cpuStart = ProcessCpuSeconds();
        for (const std::string& frame : frames)
            mesa.Frame(frame);
        references.push_back((ProcessCpuSeconds() - cpuStart) / static_cast<double>(frames.size()));
        state.SetIterationTime(ours.back());
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double oursCpu = median(ours);
    const double reference = median(references);
    state.counters["ratio"] = oursCpu / std::max(reference, 1e-9);
    state.counters["ours_cpu_ms"] = oursCpu * 1e3;
    state.counters["ref_cpu_ms"] = reference * 1e3;
    // The pipe's calls on the recording pipe: the decode without pixels.
    state.counters["decode_cpu_ms"] = median(decode) * 1e3;
    state.counters["frames"] = static_cast<double>(frames.size());
    state.SetLabel(LlvmpipeLabel());
}
BENCHMARK(BM_GXMesaDemoLevel)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

} // namespace

#endif // ZAV_HAVE_OSMESA
