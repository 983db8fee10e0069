/*
 * Prepares geometry that lies on other surfaces. Begin of either shader chooses blending, fog and
 * samplers and then pushes a projection with a moved near plane, which End pops again. Moving the
 * near plane forward lowers the depth of a point at an unchanged distance, and this brings the
 * overlay in front of the surface it lies on. Climb surfaces also set up their stages in
 * PreRender, once the cached states have been flushed.
 */
#include "Game/VisualFx/Shaders/DecalShader.h"

#include "Game/VisualFx/Shaders/TechniqueStates.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Math/Matrix4.h"

#include <cstring>

namespace
{

using R = RenderStates;
namespace TS = TechniqueStates;

FactoryRegister<Technique, DecalShader> registerDecalShader("DecalShader");
FactoryRegister<Technique, ClimbShader> registerClimbShader("ClimbShader");

constexpr float OVERLAY_FULL_WEIGHT = 0.999f;
// The biased near plane stays in front of the far one and beyond the eye.
constexpr float OVERLAY_SMALLEST_NEAR = 0.001f;

// The camera's own projection with only its near distance moved, for
// cameras without a perspective of their own. Its depth terms are
// s f / (f - n) and -n f / (f - n), s the handedness.
Matrix4 MoveNearPlane(Matrix4 projection, float offset)
{
    // Multiplying by the handedness, 1 or -1, removes the sign from the depth term, leaving a = f
    // / (f - n) and b = -n f / (f - n). The near distance is then -b / a and the far one a n / (a
    // - 1). With a = 1.25 and b = -1.25 that is near 1 and far 5.
    const float handedness = projection.entry[11];
    const float a = projection.entry[10] * handedness;
    const float b = projection.entry[14];
    // A parallel projection has 0 in entry 11, and a zero depth term could not be divided by
    // below.
    if (handedness == 0.0f || a == 0.0f)
        return projection; // not a perspective
    const float nearDistance = -b / a;
    const float biasedNear = nearDistance + offset;
    // As the far plane moves to infinity, a tends to 1 and b to -n, so the near distance remains
    // in entry 14 alone. Going on would divide by a - 1, which is zero at that limit.
    if (a <= 1.0f)
    {
        // No far plane.
        projection.entry[14] = -biasedNear;
        return projection;
    }
    const float farDistance = a * nearDistance / (a - 1.0f);
    // Both terms contain the near distance, so both are rebuilt. Moving near from 1 to 1.25 with
    // far at 5 gives 1.333 and -1.667; a point at distance 2 then drops from depth 0.625 to 0.5.
    projection.entry[10] = handedness * farDistance / (farDistance - biasedNear);
    projection.entry[14] = -biasedNear * farDistance / (farDistance - biasedNear);
    return projection;
}

} // namespace

// ---- Shared ---------------------------------------------------------------------------

OverlayShader::OverlayShader()
{
    priority = 1;
    parameters.AddParameter("BiasFactor", 1.0f, BIAS_FACTOR);
    parameters.AddParameter("ColorBlend", 1, COLOR_BLEND);
    parameters.AddParameter("Fog", false, FOG);
    parameters.AddParameter("Clamp U", false, CLAMP_U);
    parameters.AddParameter("Clamp V", false, CLAMP_V);
}

// Reads the packed bytes instead of this object's own parameters, so the answer belongs to the
// material passed in. It returns true even when the bias is the default.
bool OverlayShader::ChangesDepthBias(const unsigned char* packed, float& bias) const
{
    bias = 1.0f;
    // The value is copied bytewise because packed data need not be aligned for a float.
    if (const unsigned char* value = BaseAttributes::GetParameterValue(BIAS_FACTOR, packed))
        std::memcpy(&bias, value, sizeof(bias));
    return true;
}

void OverlayShader::SetBlendMode(RenderStatesBuffer* buffer, R::Blend addSource)
{
    switch (parameters.GetInt(COLOR_BLEND))
    {
    case 0:
        buffer->Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
        buffer->Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
        break;
    case 1:
        // The result is the frame times the source colour: 0.5 over a frame of 0.8 gives 0.4, and
        // white leaves the frame as it is.
        buffer->Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_ZERO));
        buffer->Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_SOURCECOLOR));
        break;
    case 2:
        // Decals pass BLEND_ONE and add their full colour. Climb surfaces pass source alpha, so
        // colour 0.6 at alpha 0.5 adds 0.3.
        buffer->Set(R::SOURCE_BLEND, static_cast<int>(addSource));
        buffer->Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_ONE));
        break;
    default:
        Warning("Unknown decal blend mode!\n");
        break;
    }
}

void OverlayShader::SetFog(RenderStatesBuffer* buffer)
{
    const Level* level = World::Instance().activeLevel;
    const bool levelFog = level != nullptr && level->useFog && level->allowFog;
    // Written in both cases, so that the fog state of an earlier draw does not carry over.
    buffer->Set(R::FOG, levelFog && parameters.GetBool(FOG) ? 1 : 0);
}

void OverlayShader::PushBiasedProjection()
{
    // The limit keeps the near plane's shift within 800 units either way, 0.0008 times a million.
    // A factor of 2 shifts it by 0.0016.
    const float factor = TS::ClampFinite(parameters.GetFloat(BIAS_FACTOR), -1.0e6f, 1.0e6f);
    GraphicsManager& graphics = GraphicsManager::Instance();
    // The push saves the current projection before it is replaced, so that End can bring it back.
    graphics.PushMatrix(MATRIXSTACK_PROJECTION);
    graphics.SetMatrix(DecalShader::BuildDepthBiasProj(DEPTH_BIAS_UNIT * factor), MATRIXSTACK_PROJECTION);
    projectionPushed = true;
}

void OverlayShader::End()
{
    // The flag remembers a single push, so each Begin needs its End before the next Begin. An End
    // without a push leaves the stack alone.
    if (projectionPushed)
        GraphicsManager::Instance().PopMatrix(MATRIXSTACK_PROJECTION);
    projectionPushed = false;
}

// ---- Decals ---------------------------------------------------------------------------

DecalShader::DecalShader()
{
    parameters.AddParameter("VertexColors", false, VERTEX_COLORS);
}

float DecalShader::LetterBoxFactor(float aspect)
{
    const CommonSettings& settings = CommonSettings::Instance();
    const float box = settings.letterBoxAspect;
    // The negated comparisons also catch values that are not numbers.
    if (!settings.letterBox || !(aspect > 0.0f) || !(box > 0.0f))
        return 1.0f;
    // The larger aspect is divided by the smaller, so the factor is at least 1. With a box of 2, a
    // window of 1.25 gives 1.6 and one of 2.5 gives 1.25.
    return aspect < box ? box / aspect : aspect / box;
}

Matrix4 DecalShader::BuildDepthBiasProj(float offset)
{
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (camera == nullptr)
        return Matrix4::IDENTITY;
    const float fov = camera->GetFov();
    // Without a positive field of view there is nothing to build a perspective from, so the
    // camera's finished matrix is adjusted instead.
    if (!(fov > 0.0f))
        return MoveNearPlane(camera->projectionMatrix, offset);
    const GraphicsManager& graphics = GraphicsManager::Instance();
    const int height = graphics.GetWindowHeight();
    // A window height of zero would divide by zero; a square aspect stands in.
    const float aspect =
        height > 0 ? static_cast<float>(graphics.GetWindowWidth()) / static_cast<float>(height) : 1.0f;
    const float farDistance = PerspectiveController::PROJECTION_FAR_PLANE;
    float nearDistance = camera->GetNearDistance() + offset;
    // A large negative offset could put the near plane at or behind the eye: 0.1 - 800 becomes
    // 0.001. The negated test also replaces a value that is not a number.
    if (!(nearDistance >= OVERLAY_SMALLEST_NEAR))
        nearDistance = OVERLAY_SMALLEST_NEAR;
    // Near must stay well short of far, since the projection divides by their difference.
    if (nearDistance > 0.5f * farDistance)
        nearDistance = 0.5f * farDistance;
    Matrix4 projection;
    // The view angle has to match the one the surface below was drawn with, or the overlay would
    // slide off it on screen.
    projection.BuildPerspective(fov * LetterBoxFactor(aspect), aspect, nearDistance, farDistance, true);
    return projection;
}

bool DecalShader::Begin(RenderStatesBuffer* buffer)
{
    SetBlendMode(buffer, R::BLEND_ONE);
    if (parameters.GetBool(VERTEX_COLORS))
        TS::BothOps(buffer, 0, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE, R::COMBINERARG_COLOR);
    else
        TS::BothOps(buffer, 0, R::COMBINEROP_SELECTARG1, R::COMBINERARG_TEXTURE);
    SetFog(buffer);
    // The surface below keeps its own depth; writing the biased one could hide things drawn later
    // just in front of it.
    buffer->Set(R::ZWRITE, 0);
    // Testing stays on so that nearer geometry still covers the decal.
    buffer->Set(R::ZTEST, 1);
    buffer->Set(R::ALPHA_BLENDING, 1);
    buffer->Set(R::ALPHA_TEST, 0);
    TS::DisableStage(buffer, 1);
    TS::Address(buffer, 0, TS::ClampOrWrap(parameters.GetBool(CLAMP_U)),
                TS::ClampOrWrap(parameters.GetBool(CLAMP_V)));
    TS::LinearFilters(buffer, 0);
    buffer->Set(R::SAMPLER_MAXANISOTROPY, 4, 0);
    PushBiasedProjection();
    return true;
}

// ---- Climb surfaces -------------------------------------------------------------------

ClimbShader::ClimbShader()
{
    parameters.AddParameter("VertexAlpha", true, VERTEX_ALPHA);
}

bool ClimbShader::Begin(RenderStatesBuffer* buffer)
{
    buffer->Set(R::ALPHA_BLENDING, 1);
    SetBlendMode(buffer, R::BLEND_SOURCEALPHA);
    SetFog(buffer);
    TS::UnlitSurface(buffer, false);
    const R::Address u = TS::ClampOrWrap(parameters.GetBool(CLAMP_U));
    const R::Address v = TS::ClampOrWrap(parameters.GetBool(CLAMP_V));
    for (unsigned char stage = 0; stage < 3; ++stage)
    {
        // Stages 0 and 1 hold the two surface textures, which follow the material's clamp
        // settings. Stage 2 is always clamped and goes without anisotropic filtering.
        const bool surface = stage < 2;
        TS::Address(buffer, stage, surface ? u : R::ADDRESS_CLAMP, surface ? v : R::ADDRESS_CLAMP);
        buffer->Set(R::SAMPLER_MAXANISOTROPY, surface ? 4 : 1, stage);
        TS::LinearFilters(buffer, stage);
        // The cache's view of the stages: three textures and the vertex
        // colour, so that the device feeds the colour channel.
        TS::BothOps(buffer, stage, R::COMBINEROP_MODULATE, R::COMBINERARG_TEXTURE,
                    stage == 0 ? R::COMBINERARG_COLOR : R::COMBINERARG_CURRENT);
    }
    PushBiasedProjection();
    return true;
}

void ClimbShader::PreRender(RenderStatesBuffer*)
{
    // The flush comes first, because cached states sent after SetupStages would overwrite the
    // stages it sets.
    GraphicsManager::Instance().FlushRenderStates();
    // The cross-fade weight acts through the source alpha. Mode 1 multiplies by colour and ignores
    // alpha, so weighting is left out there.
    const bool weighted = blendWeight <= OVERLAY_FULL_WEIGHT && parameters.GetInt(COLOR_BLEND) != 1;
    SetupStages(weighted, TS::RegisterByte(blendWeight), parameters.GetBool(VERTEX_ALPHA));
}
