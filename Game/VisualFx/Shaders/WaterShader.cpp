/*
 * Draws water in one of two ways, chosen by the clamped refraction factor: above the epsilon
 * blended, with a fresh copy of the screen, else unblended as a reflection. Begin sets the layer
 * matrices and basic states, PreRender binds the extra textures, flushes and hands over to the
 * stage setup, and PostRender and End put matrices and stages back. Init loads the bump texture
 * and Exit drops it; that texture and the sky target are static, so all instances share them.
 * CalcFresnelInVertexColor stands apart from this sequence and rewrites a mesh's colour stream.
 */
#include "Game/VisualFx/Shaders/WaterShader.h"

#include "Game/VisualFx/Shaders/ScreenCopyShader.h"
#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector2.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/TimeInfo.h"

#include <cmath>
#include <cstring>

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, WaterShader> registerWaterShader("WaterShader");

// The smallest factor that still counts as refraction is just above this, so zero and negative
// factors take the reflection path.
constexpr float WATER_EPSILON = 1.1920929e-7f;

// Texture stages the water reads besides its own two layers.
constexpr unsigned char REFRACTION_STAGE = 2;
constexpr unsigned char BUMP_STAGE = 3;
constexpr unsigned char SKY_STAGE = 4;

// The sky as seen along the camera's level view, tilted a little with its
// pitch, onto 0..1 of the sky target.
Matrix4 SkyMapping(const Camera& camera)
{
    // Height is removed first so that the pitch can come back at a tenth of its strength: a camera
    // direction with y = -0.5 gives 0.1 x -0.5 - 0.05 = -0.1 before the second Normalize.
    Vector3 direction = camera.direction;
    direction.y = 0.0f;
    direction.Normalize();
    direction.y = 0.1f * camera.direction.y - 0.05f;
    direction.Normalize();
    Matrix4 lookAt;
    lookAt.BuildLookAt(camera.position, camera.position + direction, Vector3(0.0f, 1.0f, 0.0f));
    // After the projection's divide, x from -1..1 lands on 0..1 and y on 0.25..0.95; the zero z
    // scale drops the depth.
    Matrix4 toTexture = Matrix4::CreateScale(0.5f, 0.35f, 0.0f);
    toTexture.SetTranslation(0.5f, 0.6f, 0.0f);
    return lookAt * camera.projectionMatrix * toTexture;
}

} // namespace

Texture* WaterShader::indirectTexture = nullptr;
RenderTarget* WaterShader::skydome = nullptr;

WaterShader::WaterShader()
{
    // The last argument is the enum index by which the getters below read the value, so both must
    // stay in step.
    parameters.AddParameter("VertexColorFactor", 1, VERTEX_COLOR_FACTOR);
    parameters.AddParameter("Dir0", Vector2(0.0f, 0.2f), DIR0);
    parameters.AddParameter("Dir1", Vector2(0.03f, 0.07f), DIR1);
    parameters.AddParameter("RefractFactor", 50.0f, REFRACT_FACTOR);
    parameters.AddParameter("RefractFactorLM", 50.0f, REFRACT_FACTOR_LM);
    parameters.AddParameter("Lightmaps", false, LIGHTMAPS);
    parameters.AddParameter("BlendRefract", true, BLEND_REFRACT);
    parameters.AddParameter("WaveSize", Vector2(0.001f, 0.0005f), WAVE_SIZE);
    parameters.AddParameter("WaveSpeed", Vector2(4.0f, 5.0f), WAVE_SPEED);
}

void WaterShader::Init()
{
    const Level* level = World::Instance().activeLevel;
    if (level != nullptr && !level->waterParameters.waterRefractTexture.IsEmpty())
    {
        BeginAllocGroup(ALLOCGROUP_SPECIAL_FX);
        indirectTexture =
            TextureManager::Instance().Load(level->waterParameters.waterRefractTexture.c_str(), 1, false,
                                            true, false, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
        EndAllocGroup();
    }
    skydome = VisualFxImageSpace::Instance().skydomeTarget;
}

void WaterShader::Exit()
{
    // Only the texture's reference is given back; the sky target is a pointer taken from the image
    // space and is not released here.
    if (indirectTexture != nullptr)
        indirectTexture->RemoveReference();
    indirectTexture = nullptr;
}

bool WaterShader::IsWaterMesh(ModelAttributes* model, MeshAttributes* mesh)
{
    if (model == nullptr)
        return false;
    if (model->IsWater())
        return true;
    return mesh != nullptr && mesh->IsWater();
}

// The float's bits are copied with memcpy because reading them through a cast pointer would break
// the aliasing rules. For x = 4 the first guess is about 0.483 and the Newton step brings it to
// about 0.499. For x = 0 the result is large but finite, so a vertex exactly at the eye gets n = 0
// rather than NaN.
float WaterShader::FastInverseSqrt(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    bits = 0x5F375A86u - (bits >> 1);
    float r = 0.0f;
    std::memcpy(&r, &bits, sizeof(r));
    return r * (1.5f - 0.5f * x * r * r);
}

float WaterShader::FresnelTerm(float n, float scale, float bias)
{
    // Seen from straight above, n = 1 leaves the bias alone; n = 0.5 with scale 1 and bias 0.1
    // gives 0.125 + 0.1 = 0.225. From below n is negative and the cube can reach 8, which is why
    // the result is clamped.
    const float a = 1.0f - n;
    return TS::ClampFinite(scale * a * a * a + bias, 0.0f, 1.0f);
}

// Spreads the work over several calls: the caller keeps start between them, so with step 4 one
// call does vertices 0, 4, 8 and the next 1, 5, 9, until four calls have covered the mesh.
void WaterShader::CalcFresnelInVertexColor(Mesh* mesh, unsigned& start, unsigned step, float scale,
                                           float bias, unsigned char maxAlpha)
{
    // A step of 0 would never leave the first vertex.
    if (step == 0)
        step = 1;
    VertexUnit* unit = mesh != nullptr ? mesh->GetVertexUnit() : nullptr;
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    AttributeStream* positions =
        unit != nullptr ? unit->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0) : nullptr;
    AttributeStream* colors = unit != nullptr ? unit->GetVertexStream(ATTRIBUTEUSAGE_COLOR, 0) : nullptr;
    // The packing below needs one 32-bit word per colour, so other colour formats are left
    // untouched. Start still advances when nothing could be written.
    if (camera != nullptr && positions != nullptr && colors != nullptr &&
        colors->GetDescription().type == ATTRIBUTETYPE_U32)
    {
        const unsigned count = static_cast<unsigned>(unit->GetSize());
        const AttributeDescription hostPosition(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0);
        const AttributeDescription hostColor(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0);
        // Positions are subtracted from the eye without a world matrix, so both must be in the
        // same space.
        const Vector3 eye = camera->position;
        // 64 bits: a step near the top of the range must not wrap to a vertex again.
        for (uint64_t v = start; v < count; v += step)
        {
            Vector3 p;
            uint32_t c = 0;
            if (!positions->Extract(&p, hostPosition, static_cast<int>(v), 1) ||
                !colors->Extract(&c, hostColor, static_cast<int>(v), 1))
                break;
            const Vector3 d = eye - p;
            const float n = d.y * FastInverseSqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float term = FresnelTerm(n, scale, bias);
            const uint32_t alpha = (c & 0xFFu) < maxAlpha ? (c & 0xFFu) : maxAlpha;
            // Red is replaced, green and blue are kept. With a term of 0.5, maxAlpha 0x40 and
            // colour 0x11223344 the result is 0x7F223340. Nothing accumulates when the vertex is
            // visited again.
            c = (static_cast<uint32_t>(TS::RegisterByte(term)) << 24) | (c & 0x00FFFF00u) | alpha;
            colors->Fill(&c, hostColor, static_cast<int>(v), 1, LOCKFLAG_SAFE);
        }
    }
    start = start + 1 >= step ? 0 : start + 1;
}

void WaterShader::CalcMatrix(float time, const Vector2& direction, Matrix4& matrix)
{
    // A direction of (0, 0.2) moves the layer by one whole repeat when time reaches 5.
    matrix = Matrix4::IDENTITY;
    matrix.SetTranslation(direction.x * time, direction.y * time, 0.0f);
}

void WaterShader::CalcLightMapMatrix(float time, Matrix4& matrix, const Parameters& parameters)
{
    const Vector2 size = parameters.GetVector2(WAVE_SIZE);
    const Vector2 speed = parameters.GetVector2(WAVE_SPEED);
    matrix = Matrix4::IDENTITY;
    // Sine and cosine keep the shift within WaveSize either way, so the lightmap sways around its
    // place instead of scrolling off. At time 0 it stands at (0, size.y).
    matrix.SetTranslation(std::sin(time * speed.x) * size.x, std::cos(time * speed.y) * size.y, 0.0f);
}

float WaterShader::GetRefractFactor() const
{
    return TS::ClampFinite(parameters.GetFloat(REFRACT_FACTOR), -255.0f, 254.0f);
}

bool WaterShader::UsesRefraction() const
{
    // PreRender makes the same comparison; the two must agree, or the blending set in Begin would
    // not fit the path drawn.
    return GetRefractFactor() > WATER_EPSILON;
}

bool WaterShader::Begin(RenderStatesBuffer* buffer)
{
    const float t = TimeInfo::Instance().gameTime;
    const bool lightmaps = parameters.GetBool(LIGHTMAPS);
    GraphicsManager& graphics = GraphicsManager::Instance();
    Matrix4 layer;
    CalcMatrix(t, parameters.GetVector2(DIR0), layer);
    graphics.SetTextureMatrix(layer, 0);
    if (lightmaps)
        CalcLightMapMatrix(t, layer, parameters);
    else
        CalcMatrix(t, parameters.GetVector2(DIR1), layer);
    graphics.SetTextureMatrix(layer, 1);

    TS::UnlitSurface(buffer, false);
    if (UsesRefraction())
        TS::Blend(buffer, R::BLEND_SOURCEALPHA, R::BLEND_INVSOURCEALPHA);
    else
        buffer->Set(R::ALPHA_BLENDING, 0);

    // Stage 0 takes the first layer, stage 1 multiplies in the second layer or the lightmap, and
    // stage 2 multiplies in the vertex colour.
    TS::BothOps(buffer, 0, R::COMBINEROP_SELECTARG1, R::COMBINERARG_TEXTURE);
    if (lightmaps)
    {
        // Doubling makes a lightmap value of one half neutral, so the lightmap can brighten as
        // well as darken. Its alpha is ignored: the first layer's passes through.
        TS::ColorOp(buffer, 1, R::COMBINEROP_MODULATE_2X, R::COMBINERARG_TEXTURE, R::COMBINERARG_CURRENT);
        TS::AlphaOp(buffer, 1, R::COMBINEROP_SELECTARG1, R::COMBINERARG_CURRENT);
    }
    else
        TS::BothOps(buffer, 1, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE, R::COMBINERARG_CURRENT);
    TS::BothOps(buffer, 2, R::COMBINEROP_MODULATE, R::COMBINERARG_COLOR, R::COMBINERARG_CURRENT);
    TS::DisableStage(buffer, 3);
    TS::DisableStage(buffer, 4);

    for (unsigned char stage = 0; stage <= SKY_STAGE; ++stage)
    {
        // The scrolling layers must repeat, but the lightmap is clamped so that its sway does not
        // bring in texels from the opposite edge.
        const bool clamp = stage == 1 && lightmaps;
        TS::Address(buffer, stage, TS::ClampOrWrap(clamp), TS::ClampOrWrap(clamp));
        TS::LinearFilters(buffer, stage);
    }
    TS::TexCoords(buffer, 0, 0, 1);
    TS::TexCoords(buffer, 1, 1, 1);
    return true;
}

void WaterShader::End()
{
    // Only the two matrices from Begin are reset here; PostRender has already reset those from
    // PreRender.
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetTextureMatrix(Matrix4::IDENTITY, 0);
    graphics.SetTextureMatrix(Matrix4::IDENTITY, 1);
}

void WaterShader::PreRender(RenderStatesBuffer* buffer)
{
    const float f = GetRefractFactor();
    // Remembered because PostRender has to reset the matrix slot and the number of stages of the
    // path that was actually drawn.
    refractionDrawn = f > WATER_EPSILON;
    GraphicsManager& graphics = GraphicsManager::Instance();
    if (refractionDrawn)
    {
        ScreenCopyShader::CopyScreen();
        // Without a second texture the first one also fills stage 1, so that stage has something
        // to sample.
        if (graphics.GetActiveTexture(1) == nullptr)
            buffer->Set(R::TEXTURE, graphics.GetActiveTexture(0), 1);
    }
    // The image space may have made its targets anew since Init.
    skydome = VisualFxImageSpace::Instance().skydomeTarget;
    buffer->Set(R::TEXTURE, ScreenCopyShader::GetScreenTexture(), REFRACTION_STAGE);
    buffer->Set(R::TEXTURE, indirectTexture, BUMP_STAGE);
    buffer->Set(R::TEXTURE, skydome != nullptr ? skydome->GetTexture() : nullptr, SKY_STAGE);
    // The sky texture stays on stage 4 in both paths, but the reflection path generates its
    // coordinates through the matrix of stage 2.
    const unsigned char skyCoords = refractionDrawn ? SKY_STAGE : REFRACTION_STAGE;
    TS::TexCoords(buffer, BUMP_STAGE, 8, 2);
    TS::TexCoords(buffer, skyCoords, 8, 2);

    // The matrix slot of stage 3 carries the screen mapping, although the texture bound to that
    // stage is the bump.
    graphics.SetTextureMatrix(ScreenCopyShader::GetScreenMapping(), BUMP_STAGE);
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    graphics.SetTextureMatrix(camera != nullptr ? SkyMapping(*camera) : Matrix4::IDENTITY, skyCoords);
    // The buffered states must reach the pipe before the setup below programs stages directly;
    // flushed later, they could overwrite that programming.
    graphics.FlushRenderStates();

    // With no active level the sky counts as available. On the reflection path the lightmap factor
    // loses its sign, so -50 goes in as 50.
    if (refractionDrawn)
    {
        const Level* level = World::Instance().activeLevel;
        SetupRefraction(f, level == nullptr || level->waterParameters.skydomeAvailable,
                        parameters.GetBool(BLEND_REFRACT));
    }
    else
        SetupReflection(f,
                        std::fabs(TS::ClampFinite(parameters.GetFloat(REFRACT_FACTOR_LM), -255.0f, 254.0f)));
}

void WaterShader::PostRender()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    // The slot is chosen as in PreRender, so no sky matrix stays behind for the next batch.
    graphics.SetTextureMatrix(Matrix4::IDENTITY, refractionDrawn ? SKY_STAGE : REFRACTION_STAGE);
    graphics.SetTextureMatrix(Matrix4::IDENTITY, BUMP_STAGE);
    ResetStages(refractionDrawn ? 6 : 5);
    currentStages = 0;
}
