/*
 * Draws the effects that cover the whole screen and keeps their timing. Update advances the
 * parameters, the shake with its rumble and the bloom faders; Render2d then lays motion blur,
 * shake and, when enabled, the HDR passes over the frame, in that order. The passes share one set
 * of quad corners, texture coordinates and colours, so what one leaves there reaches the next
 * unless it is filled again. Render2d does nothing until Init has made the parameters and the
 * render targets exist.
 */
#include "Game/VisualFx/VisualFxImageSpace.h"

#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Math/Random.h"
#include "Library/Util/IRect.h"

#include <cmath>
#include <limits>

namespace
{

using R = RenderStates;

constexpr float kImageSpaceStep = std::numeric_limits<float>::epsilon();
constexpr const char* kShakeRumble = "Screenshake";

IRect TargetRect(const RenderTarget* target)
{
    return IRect(0, 0, target->GetWidth(), target->GetHeight());
}

} // namespace

VisualFxImageSpace::VisualFxImageSpace() = default;

// The targets are the main program's to destroy when it closes the graphics:
// at exit the texture manager may be gone already.
VisualFxImageSpace::~VisualFxImageSpace()
{
    delete params;
}

bool VisualFxImageSpace::IsVideoPlaying()
{
    return CutscenePlayer::Instance().state == CutscenePlayer::STATE_PLAY_VIDEO;
}

void VisualFxImageSpace::Init()
{
    // Init may run again: parameters already there are kept, while the faders, saturation and
    // shake timer start afresh.
    if (!params)
        params = new ImageSpaceParameters();
    ResetFaders();
    saturation = Color::WHITE;
    isShaking = false;
    screenShakeTimer = 0.0f;
}

void VisualFxImageSpace::Exit()
{
    EnemyRendering::Reset();
    delete params;
    // Null makes Update, Render2d and ResetFaders return early until Init builds new parameters.
    // The render targets are left to DestroyRenderTargets.
    params = nullptr;
}

void VisualFxImageSpace::DestroyRenderTargets()
{
    // Lists the addresses of the pointers, so that each member itself is set to null. Deleting
    // null does nothing, so a second call is harmless.
    for (RenderTarget** target : {&halfScreenTarget, &luminanceTarget, &bloomTarget3, &bloomTarget2, &bloomTarget,
                                  &fullScreenTarget, &waterRefractionTarget, &motionBlurTarget, &skydomeTarget})
    {
        delete *target;
        *target = nullptr;
    }
    areRenderTargetsCreated = false;
}

void VisualFxImageSpace::ResetFaders()
{
    if (!params)
        return;
    const ImageSpaceParameters::LocalParameters& local = *params->local;
    bloomAlpha1.SetFade(local.bloomColor1.alpha);
    bloomAlpha2.SetFade(local.bloomColor2.alpha);
    bloomAlpha3.SetFade(local.bloomColor3.alpha);
}

void VisualFxImageSpace::Update(float seconds)
{
    if (!params)
        return;
    params->Update(seconds);
    ForceFeedback& rumble = ForceFeedback::Instance();
    const float strength = params->GetShakeStrength();
    // Two flags drive the rumble: rumbleTurnedOn lasts as long as the shake, isShaking tells
    // whether the current pulse is on. The negated test also takes NaN as no shake.
    if (!(std::fabs(strength) > kImageSpaceStep))
    {
        if (rumbleTurnedOn)
        {
            rumble.StopRumble(kShakeRumble, 0);
            rumbleTurnedOn = false;
        }
    }
    else if (!rumbleTurnedOn)
    {
        rumbleTurnedOn = true;
        rumble.PlayRumble(kShakeRumble, 0, true);
        isShaking = true;
        screenShakeTimer = 0.5f;
    }
    else
    {
        // 0.5 s on, 0.5 to 1.2 s off, for as long as the shake lasts.
        screenShakeTimer -= seconds;
        if (screenShakeTimer < 0.0f)
        {
            if (isShaking)
            {
                rumble.StopRumble(kShakeRumble, 0);
                isShaking = false;
                screenShakeTimer = 0.5f + 0.7f * Random::Unit();
            }
            else
            {
                rumble.PlayRumble(kShakeRumble, 0, true);
                isShaking = true;
                screenShakeTimer = 0.5f;
            }
        }
    }
    bloomAlpha1.Update(seconds);
    bloomAlpha2.Update(seconds);
    bloomAlpha3.Update(seconds);
    // Drawn into locals because the order in which constructor arguments are evaluated is not
    // fixed. 0.75 becomes 0.5, so 0 to 1 is spread over -1 to 1; Render2d multiplies this by the
    // shake strength.
    const float r1 = Random::Unit();
    const float r2 = Random::Unit();
    screenOffset = Vector2(2.0f * (r1 - 0.5f), 2.0f * (r2 - 0.5f));
}

void VisualFxImageSpace::Render()
{
    VisualFxSensing::Instance().RenderEnemies();
}

void VisualFxImageSpace::OnBackgroundRendered()
{
    if (IsVideoPlaying())
        return;
    ++backgroundRenderedCount;
    if (!areRenderTargetsCreated)
        return;
    GraphicsManager::Instance().CopyHalfToRenderTarget(skydomeTarget, TargetRect(fullScreenTarget), Vector2(0.0f, 0.0f),
                                                       false, false, Color::WHITE);
}

void VisualFxImageSpace::CreateVerticesForRenderTarget(RenderTarget* target)
{
    const float w = static_cast<float>(target->GetWidth());
    const float h = static_cast<float>(target->GetHeight());
    const Texture* texture = target->GetTexture();
    // The texture may be larger than the target it serves: a target 640 wide in a texture 1024
    // wide ends at u = 0.625. Without a usable texture size the target's own is taken and u ends
    // at 1.
    const float tw = texture && texture->GetWidth() > 0 ? static_cast<float>(texture->GetWidth()) : w;
    const float th = texture && texture->GetHeight() > 0 ? static_cast<float>(texture->GetHeight()) : h;
    vertices[0] = Vector2(0.0f, 0.0f);
    vertices[1] = Vector2(w, 0.0f);
    vertices[2] = Vector2(w, h);
    vertices[3] = Vector2(0.0f, h);
    uvs[0] = Vector2(0.0f, 0.0f);
    uvs[1] = Vector2(w / tw, 0.0f);
    uvs[2] = Vector2(w / tw, h / th);
    uvs[3] = Vector2(0.0f, h / th);
}

void VisualFxImageSpace::SetColor(const Color& color)
{
    for (Color& c : colors)
        c = color;
}

void VisualFxImageSpace::SetColorAlpha(float alpha)
{
    for (Color& c : colors)
        c.alpha = alpha;
}

void VisualFxImageSpace::Render2d()
{
    if (IsVideoPlaying())
        return;
    ++render2dCount;
    if (!areRenderTargetsCreated || !params)
        return;
    ::Render2d& render2d = ::Render2d::Instance();
    GraphicsManager& graphics = GraphicsManager::Instance();
    render2d.Begin(true);
    const IRect frame = TargetRect(fullScreenTarget);
    const Vector2 origin(0.0f, 0.0f);

    CreateVerticesForRenderTarget(fullScreenTarget);
    const float blur = params->local->motionBlurIntensity.GetValue();
    // The picture kept from the last frame goes over the new one with the weight blur. At 0.5,
    // with an opaque copy, the new frame weighs a half, the last a quarter and the one before an
    // eighth, as the kept picture already holds its own trail.
    if (blur > kImageSpaceStep)
    {
        RenderStatesBuffer states;
        states.Set(R::ALPHA_BLENDING, 1);
        states.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
        states.Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
        SetColor(Color(1.0f, 1.0f, 1.0f, blur));
        render2d.RenderQuad(vertices, motionBlurTarget->GetTexture(), colors, uvs, true, nullptr);
        states.Reset();
    }

    const float strength = params->GetShakeStrength();
    const float opacity = params->GetShakeOpacity();
    if (strength > kImageSpaceStep && opacity > kImageSpaceStep)
    {
        graphics.CopyToRenderTarget(halfScreenTarget, frame, origin, false, false, Color::WHITE);
        // An offset of (0.5, -1) at strength 4 moves the quad by (2, -4). The corners stay moved,
        // so later passes have to call CreateVerticesForRenderTarget again.
        for (Vector2& corner : vertices)
            corner = Vector2(corner.x + screenOffset.x * strength, corner.y + screenOffset.y * strength);
        SetColor(Color(1.0f, 1.0f, 1.0f, opacity));
        RenderStatesBuffer states;
        // At full opacity the shifted copy replaces the frame and needs no blending; below that
        // the unshifted frame shows through.
        if (opacity < 1.0f - kImageSpaceStep)
        {
            states.Set(R::ALPHA_BLENDING, 1);
            states.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
            states.Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
        }
        else
            states.Set(R::ALPHA_BLENDING, 0);
        states.Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_NONE), 0);
        render2d.RenderQuad(vertices, halfScreenTarget->GetTexture(), colors, uvs, true, nullptr);
        states.Reset();
    }

    SetColor(Color::WHITE);
    // Kept for the next frame's motion blur. Taken after the shake but before HDR, so that
    // desaturation and bloom are not fed back and do not build up from frame to frame.
    graphics.CopyToRenderTarget(motionBlurTarget, frame, origin, false, false, Color::WHITE);
    if (params->local->enableHDR)
    {
        RenderStatesBuffer states;
        // The desaturation turns blending on for itself, while the quad that puts the bloom's
        // corner back relies on it being off.
        states.Set(R::ALPHA_BLENDING, 0);
        RenderHDR();
        states.Reset();
    }
    if (RenderDevice* device = graphics.renderDevice)
        device->forceVertexUnitUpdate = true;
    render2d.End();
}

void VisualFxImageSpace::RenderHDR()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    ::Render2d& render2d = ::Render2d::Instance();
    const Vector2 origin(0.0f, 0.0f);
    RenderStatesBuffer samplers;
    // Clamped so that a filter reaching past an edge repeats the border texel instead of wrapping
    // to the far side. The buffer is reset last, so this still holds while the bloom runs.
    for (unsigned char stage = 0; stage < 4; ++stage)
    {
        samplers.Set(R::SAMPLER_ADDRESSU, static_cast<int>(R::ADDRESS_CLAMP), stage);
        samplers.Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_CLAMP), stage);
        samplers.Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_NONE), stage);
    }
    graphics.CopyToRenderTarget(luminanceTarget, TargetRect(fullScreenTarget), origin, false, false, Color::WHITE);

    // At alpha 1 the mix would return the frame unchanged, so it is skipped. With white at alpha
    // 0.25, a frame value of 0.8 and a grey of 0.4 give 0.2 + 0.3 = 0.5.
    if (saturation.alpha < 1.0f - kImageSpaceStep)
    {
        // frame x a + grey x rgb x (1 - a).
        RenderStatesBuffer states;
        states.Set(R::ALPHA_BLENDING, 1);
        states.Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
        states.Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
        states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_MODULATE), 0);
        states.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
        states.Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
        states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_SELECTARG1), 0);
        // Alpha comes from the constant alone, so the texture cannot change the weights of the
        // mix.
        states.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
        states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
        states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
        states.Set(R::COMBINER_CONSTANT, saturation, 0);
        states.Set(R::TEXTURE, luminanceTarget->GetTexture(), 0);
        render2d.PrepareImmediateRendering(Vertex3f_TexCoord2f);
        // Render2d may have shifted the corners for the shake.
        CreateVerticesForRenderTarget(fullScreenTarget);
        RenderFastTexturedQuad();
        states.Reset();
    }

    // With every bloom level at strength 0 the composite adds nothing, and
    // the corner the bloom works in comes back as it was: none of it shows.
    const bool blooms = bloomAlpha1.GetValue() > kImageSpaceStep || bloomAlpha2.GetValue() > kImageSpaceStep ||
                        bloomAlpha3.GetValue() > kImageSpaceStep;
    if (blooms)
        RenderBloomLevels();
    if (RenderDevice* device = graphics.renderDevice)
        device->SyncTextureStates(5, false, false);
    samplers.Reset();
}

void VisualFxImageSpace::RenderBloomLevels()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    ::Render2d& render2d = ::Render2d::Instance();
    const Vector2 origin(0.0f, 0.0f);
    // The corner is scratch for the bloom: saved as it is, put back after.
    graphics.CopyToRenderTarget(halfScreenTarget, TargetRect(halfScreenTarget), origin, false, false, Color::WHITE);
    // Both have to run between saving the corner and putting it back. halfScreenTarget is free to
    // hold the copy because the shake quad that used it has already been drawn.
    HdrBrightPass();
    HdrBloom();
    {
        RenderStatesBuffer states;
        states.Set(R::TEXTURE, halfScreenTarget->GetTexture(), 0);
        states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_SELECTARG1), 0);
        states.Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
        states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_SELECTARG1), 0);
        states.Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
        states.Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
        states.Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 1);
        // Point sampling copies texel for texel, so the corner comes back without softening.
        states.Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_POINT), 0);
        states.Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_POINT), 0);
        render2d.PrepareImmediateRendering(Vertex3f_TexCoord2f);
        CreateVerticesForRenderTarget(halfScreenTarget);
        RenderFastTexturedQuad();
        states.Reset();
    }
    // Comes last, so that the composite lands on the restored frame and the put-back quad cannot
    // cover it.
    RenderBloom();
}
