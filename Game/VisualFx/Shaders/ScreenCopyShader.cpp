/*
 * Gives translucent techniques the frame behind them as a texture. CopyScreen fills the refraction
 * target, SetConstant fixes the constant and the alpha reference, and SetupStages binds the copy,
 * buffers the combiner states, flushes them and then makes the direct settings. PostRender undoes
 * these after the draw, using the flag SetupStages left. CopyScreen has to run before the object
 * is drawn, or the mix would show an older picture.
 */
#include "Game/VisualFx/Shaders/ScreenCopyShader.h"

#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/IRect.h"

#include <cmath>

namespace
{

using R = RenderStates;

// (buffer, stage, mip filter, address mode)
void ScreenSampler(RenderStatesBuffer* buffer, unsigned char stage, R::SamplerFilter mip, R::Address address)
{
    buffer->Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_LINEAR), stage);
    buffer->Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_LINEAR), stage);
    buffer->Set(R::SAMPLER_MIPFILTER, static_cast<int>(mip), stage);
    buffer->Set(R::SAMPLER_ADDRESSU, static_cast<int>(address), stage);
    buffer->Set(R::SAMPLER_ADDRESSV, static_cast<int>(address), stage);
}

void Combine(RenderStatesBuffer* buffer, R::State op, R::State arg1, R::State arg2, int operation, int first,
             int second, unsigned char stage)
{
    buffer->Set(op, operation, stage);
    buffer->Set(arg1, first, stage);
    buffer->Set(arg2, second, stage);
}

} // namespace

uint8_t ScreenCopyRegisterByte(float value)
{
    const float scaled = 255.0f * value;
    // The negated test also catches NaN, and the upper test keeps the cast in range. 0.5 gives
    // 127.5 and so 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

float ScreenCopyShader::DistortionMultiplier(float d)
{
    // The modulo wraps and does not saturate: 0.5 stays 0.5, but 1.2 becomes 0.201. An infinite or
    // NaN distortion makes fmod return NaN, which is turned into 0.
    const float m = std::fmod(d, 0.999f);
    return std::isfinite(m) ? m : 0.0f;
}

Matrix4 ScreenCopyShader::GetScreenMapping()
{
    Matrix4 viewProjection;
    if (const Camera* camera = CameraManager::Instance().GetActiveCamera(false))
        viewProjection = camera->viewMatrix * camera->projectionMatrix;
    else
    {
        const GraphicsManager& graphics = GraphicsManager::Instance();
        viewProjection = graphics.GetMatrix(MATRIXSTACK_VIEW) * graphics.GetMatrix(MATRIXSTACK_PROJECTION);
    }
    // After the divide by w, the top left corner (-1, 1) becomes (0, 0) and the bottom right (1,
    // -1) becomes (1, 1).
    Matrix4 toTexture = Matrix4::CreateScale(0.5f, -0.5f, 0.0f);
    toTexture.SetTranslation(0.5f, 0.5f, 0.0f);
    return viewProjection * toTexture;
}

Texture* ScreenCopyShader::GetScreenTexture()
{
    const RenderTarget* target = VisualFxImageSpace::Instance().waterRefractionTarget;
    return target != nullptr ? target->GetTexture() : nullptr;
}

void ScreenCopyShader::CopyScreen()
{
    VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
    const RenderTarget* full = imageSpace.fullScreenTarget;
    RenderTarget* refraction = imageSpace.waterRefractionTarget;
    // Without the targets the copy is skipped and the caller carries on; a refraction target that
    // does exist keeps its earlier content.
    if (full == nullptr || refraction == nullptr || refraction->GetTexture() == nullptr)
        return;
    GraphicsManager::Instance().CopyToRenderTarget(refraction, IRect(full->x, full->y, full->GetWidth(), full->GetHeight()),
                                                   Vector2(0.0f, 0.0f), false, false, Color::BLACK);
}

Color ScreenCopyShader::SetConstant(RenderStatesBuffer* buffer, Color color, float desaturation, float colorFactor,
                                    float alphaFactor, float maxOpacity)
{
    // Desaturation comes before the factors and works on a by-value copy, so the material's
    // parameter stays as set. With maxOpacity 1, alphaFactor 0.5 and a colour alpha of 0.5, the
    // constant's alpha is 0.25.
    ColorUtil::Desaturate(color, desaturation);
    Color k(color.red * colorFactor, color.green * colorFactor, color.blue * colorFactor,
            maxOpacity * alphaFactor * color.alpha);
    k.red = Math::Clamp(k.red, 0.0f, 1.0f);
    k.green = Math::Clamp(k.green, 0.0f, 1.0f);
    k.blue = Math::Clamp(k.blue, 0.0f, 1.0f);
    k.alpha = Math::Clamp(k.alpha, 0.0f, 1.0f);
    // NaN from a file passes every clamp: it reads as 0 here.
    for (float* channel : {&k.red, &k.green, &k.blue, &k.alpha})
        if (std::isnan(*channel))
            *channel = 0.0f;
    // The reference follows the alpha: 0.25 gives 63. Stage 0 can multiply the texture's alpha by
    // this constant, so a fixed reference could cut a faint object away altogether.
    buffer->Set(R::ALPHA_REFERENCE, static_cast<int>(ScreenCopyRegisterByte(k.alpha)));
    buffer->Set(R::COMBINER_CONSTANT, k, 0);
    return k;
}

void ScreenCopyShader::SetupStages(RenderStatesBuffer* buffer, const StageSetup& setup)
{
    ScreenSampler(buffer, 0, R::FILTER_LINEAR, R::ADDRESS_WRAP);
    buffer->Set(R::TEXTURE, GetScreenTexture(), 1);
    // A NaN distortion fails the comparison and leaves the indirect stage off.
    const bool distortion = setup.distortionTexture != nullptr && setup.distortion > 0.0f;
    if (distortion)
        buffer->Set(R::TEXTURE, setup.distortionTexture, 2);

    Combine(buffer, R::COMBINER_COLOROP, R::COMBINER_COLORARG1, R::COMBINER_COLORARG2, setup.stage0ColorOp,
            R::COMBINERARG_TEXTURE, setup.stage0Argument, 0);
    Combine(buffer, R::COMBINER_ALPHAOP, R::COMBINER_ALPHAARG1, R::COMBINER_ALPHAARG2, R::COMBINEROP_MODULATE,
            R::COMBINERARG_TEXTURE, setup.stage0AlphaArgument, 0);
    Combine(buffer, R::COMBINER_COLOROP, R::COMBINER_COLORARG1, R::COMBINER_COLORARG2, setup.stage1ColorOp,
            R::COMBINERARG_TEXTURE, R::COMBINERARG_CURRENT, 1);
    // Stage 1 passes stage 0's alpha on unchanged, because that alpha is the mixing weight unless
    // the register is used.
    buffer->Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_SELECTARG1), 1);
    buffer->Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_CURRENT), 1);
    // Stage 2 takes no part in the combining; its texture serves the indirect lookup.
    buffer->Set(R::COMBINER_COLOROP, static_cast<int>(R::COMBINEROP_DISABLE), 2);
    buffer->Set(R::COMBINER_ALPHAOP, static_cast<int>(R::COMBINEROP_DISABLE), 2);
    // Clamping keeps a coordinate shifted past the screen's edge from fetching the opposite side;
    // the distortion texture repeats instead.
    ScreenSampler(buffer, 1, R::FILTER_NONE, R::ADDRESS_CLAMP);
    ScreenSampler(buffer, 2, R::FILTER_NONE, R::ADDRESS_WRAP);
    buffer->Set(R::COMBINER_TEXCOORDSOURCE, 8, 1); // the vertex position
    buffer->Set(R::COMBINER_TRANSFORM, 2, 1);      // projected
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetTextureMatrix(GetScreenMapping(), 1);
    // The calls below program the stages directly, and states flushed after them could overwrite
    // those settings.
    graphics.FlushRenderStates();

    currentDistortion = distortion ? DistortionMultiplier(setup.distortion) : 0.0f;
    distortionSet = distortion;
    if (distortion)
        SetupDistortion(setup.scaleS, setup.scaleT, currentDistortion);
    MixWithScreenCopy(setup.mixByRegister, setup.registerAlpha);
}

void ScreenCopyShader::PostRender()
{
    // Left in place, the screen mapping would also move the stage 1 coordinates of whatever is
    // drawn next.
    GraphicsManager::Instance().SetTextureMatrix(Matrix4::IDENTITY, 1);
    ResetStages(distortionSet);
    distortionSet = false;
}
