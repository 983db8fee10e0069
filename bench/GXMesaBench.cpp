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
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// The level's drawn world from its sources (the text the demo disc's meshes
// and textures are built from), drawn by Mesa at the cameras of the flight's
// software frames: every drawn surface of the sectors the game drew in that
// frame, textured and vertex-coloured, depth-tested, back faces culled.
class MesaLevel
{
public:
    MesaLevel()
    {
        if (!gl.Current())
            return;
        // The level's "Background Color".
        glClearColor(0.1f, 0.15f, 0.25f, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        ready = Load() && glGetError() == GL_NO_ERROR;
    }
    ~MesaLevel()
    {
        for (const auto& [name, texture] : textures)
            glDeleteTextures(1, &texture);
    }
    MesaLevel(const MesaLevel&) = delete;
    MesaLevel& operator=(const MesaLevel&) = delete;

    bool Ready() const { return ready; }

    // One frame line of the flight: view, projection, sector names.
    void Frame(const std::string& line)
    {
        std::istringstream in(line);
        Matrix4 view, projection;
        for (float& e : view.entry)
            in >> e;
        for (float& e : projection.entry)
            in >> e;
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
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        std::string sector;
        while (in >> sector)
            for (const Mesh& mesh : sectors[sector])
            {
                if (mesh.texture != 0)
                {
                    glEnable(GL_TEXTURE_2D);
                    glBindTexture(GL_TEXTURE_2D, mesh.texture);
                }
                else
                    glDisable(GL_TEXTURE_2D);
                glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
                glColorPointer(4, GL_UNSIGNED_BYTE, 0, mesh.colours.data());
                glTexCoordPointer(2, GL_FLOAT, 0, mesh.uvs.data());
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_SHORT,
                               mesh.indices.data());
            }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glFinish();
    }

    const uint8_t* Pixel(int x, int y) const { return gl.Pixel(x, y); }

private:
    struct Mesh
    {
        GLuint texture = 0;
        std::vector<float> positions, uvs;
        std::vector<uint8_t> colours;
        std::vector<uint16_t> indices;
    };

    bool Load()
    {
        const std::string file = std::string(ZAV_DEMO_SOURCES) + "/geometry/Level001.txt";
        LevelGeometry level;
        std::vector<std::string> errors;
        if (!ParseLevelGeometryText(ReadText(file), file, level, errors))
            return false;
        const std::vector<LevelMeshFile> files = BuildLevelMeshes(level);
        for (const LevelGeometry::Sector& sector : level.sectors)
            for (const LevelMeshFile& meshFile : files)
                if (meshFile.file == LevelMeshFileName(sector.name))
                    for (const GimgModelDesc& model : meshFile.gimg.models)
                        for (const GimgMeshDesc& desc : model.meshes)
                            sectors[sector.name].push_back(MakeMesh(desc, meshFile.gimg));
        return !sectors.empty();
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
                mesh.texture = Texture(file.materials[batch.materialIndex].textures[0]);
        }
        return mesh;
    }

    // A texture of the level's folder, decoded from its text once.
    GLuint Texture(const std::string& name)
    {
        if (const auto found = textures.find(name); found != textures.end())
            return found->second;
        GLuint& texture = textures[name];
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
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width),
                     static_cast<GLsizei>(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return texture;
    }

    MesaContext gl;
    std::map<std::string, std::vector<Mesh>> sectors;
    std::map<std::string, GLuint> textures;
    bool ready = false;
};

// The process's CPU time: llvmpipe rasterises on threads of its own.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Ours: what drawing the pixels adds to the flight's level frames (each
// frame on the software pipe less the same stretch on the recording pipe),
// measured in the flight's program, on as many threads as llvmpipe is given
// (LP_NUM_THREADS; unset, each its own default). Mesa: the same frames'
// cameras and sectors. Both sides in CPU time (a loaded machine stretches
// wall time, not that), each the median of the iterations (a flight and a
// pass of Mesa's over its frames each); neither side's first frames, which
// pay once for what comes before drawing, are measured. While the
// flight is measured our frames draw the sectors' surfaces alone, as Mesa's
// do: no HDR pass, eye vignette, sky, letterbox, shadows, props, characters,
// particles or copies of the frame for the sky and the motion blur; the
// water and the decal plain (see zav_demo_flight). What ours still does that
// Mesa's does not, as shares of our frame's instructions: the display copy
// (5%), and the clear, a quad of the level's background colour (2%) where
// Mesa's is glClear. The surfaces are about 92%.
void BM_GXMesaDemoLevel(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const char* mesaThreads = std::getenv("LP_NUM_THREADS");
    const int threads = mesaThreads != nullptr ? std::clamp(std::atoi(mesaThreads), 1, 8) : 0;
    DemoFlightResult flight;
    std::string error;
    if (!RunDemoFlight(threads, flight, error, true))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::string> frames;
    std::istringstream lines(flight.frames);
    for (std::string line; std::getline(lines, line);)
        frames.push_back(line);
    MesaLevel mesa;
    if (!mesa.Ready() || frames.empty())
    {
        state.SkipWithError("Mesa's level could not be set up, or the flight gave no frames");
        return;
    }
    // Mesa must draw the level, or the times compare nothing: the floor
    // fills the bottom centre of the first frame, not the background.
    mesa.Frame(frames[0]);
    const uint8_t* floor = mesa.Pixel(WIDTH / 2, HEIGHT - 4);
    if (std::abs(floor[0] - 26) + std::abs(floor[1] - 38) + std::abs(floor[2] - 64) < 12)
    {
        state.SkipWithError("Mesa drew no floor");
        return;
    }
    // A flight and a pass of Mesa's over its frames in each iteration, so
    // that both sides' medians are taken over the same stretches of load.
    std::vector<double> ours, oursWall, references, referencesWall;
    for (auto _ : state)
    {
        if (!ours.empty() && !RunDemoFlight(threads, flight, error, true))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        ours.push_back(std::max(flight.softwareCpuSeconds - flight.recordingCpuSeconds, 0.0) / flight.pairs);
        oursWall.push_back(std::max(flight.softwareSeconds - flight.recordingSeconds, 0.0) / flight.pairs);
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& frame : frames)
            mesa.Frame(frame);
        const double n = static_cast<double>(frames.size());
        referencesWall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n);
        references.push_back((ProcessCpuSeconds() - cpuStart) / n);
        state.SetIterationTime(ours.back());
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double oursCpu = median(ours);
    const double reference = median(references);
    const double referenceWall = median(referencesWall);
    state.counters["ratio"] = oursCpu / std::max(reference, 1e-9);
    state.counters["ours_cpu_ms"] = oursCpu * 1e3;
    state.counters["ref_cpu_ms"] = reference * 1e3;
    state.counters["wall_ratio"] = median(oursWall) / std::max(referenceWall, 1e-9);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.SetLabel(LlvmpipeLabel());
}
BENCHMARK(BM_GXMesaDemoLevel)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

#endif // ZAV_HAVE_OSMESA
