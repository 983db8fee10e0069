#pragma once
// What the ghost, aura and blend techniques share: translucency without
// frame-buffer blending. Begin copies the frame drawn so far into the
// image space's refraction target; PreRender binds that copy to stage 1 at
// projected screen coordinates, optionally offset per pixel through an
// indirect (distortion) texture, and mixes it with the object's colour by
// an alpha. The stage-1 mix and the indirect stage are programmed directly
// (wii/ScreenCopyShaderWii.cpp) and taken back in PostRender.

#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Technique.h"
#include "Library/Util/Color.h"

class Matrix4;
class Texture;

class ScreenCopyShader : public Technique
{
public:
    bool NeedsAlphaSorting() const override { return true; }
    void PostRender() override;

    // The indirect matrix's multiplier for a distortion d: d modulo 0.999,
    // kept below 1.
    static float DistortionMultiplier(float d);
    // The screen mapping of texture matrix 1: the active camera's view and
    // projection (the graphics manager's without one), then x and y from
    // -1..1 to 0..1 with y downward.
    static Matrix4 GetScreenMapping();
    // The texture the copy lands in (null without the image space's targets).
    static Texture* GetScreenTexture();
    // Copies the area of the image space's full-screen target into its
    // refraction target.
    static void CopyScreen();

    // Host addition (tests): the multiplier of the last PreRender, 0 when
    // it set no indirect stage.
    float currentDistortion = 0.0f;

protected:
    struct StageSetup
    {
        RenderStates::CombinerOperation stage0ColorOp = RenderStates::COMBINEROP_MODULATE;
        // The second argument of stage 0's colour and of its alpha.
        RenderStates::CombinerArgument stage0Argument = RenderStates::COMBINERARG_CONSTANT;
        RenderStates::CombinerArgument stage0AlphaArgument = RenderStates::COMBINERARG_CONSTANT;
        RenderStates::CombinerOperation stage1ColorOp = RenderStates::COMBINEROP_MODULATE;
        float distortion = 0.0f; // d
        Texture* distortionTexture = nullptr;
        float scaleS = 1.0f, scaleT = 1.0f; // (mx, my)
        // Mix by register C0's alpha (given here) instead of the previous alpha.
        bool mixByRegister = false;
        uint8_t registerAlpha = 255;
    };

    // The colour constant k: colour desaturated, red, green and blue times
    // colorFactor, alpha = maxOpacity x alphaFactor x the colour's alpha, all
    // within 0..1; the alpha reference and stage 0's constant follow it.
    static Color SetConstant(RenderStatesBuffer* buffer, Color color, float desaturation, float colorFactor,
                             float alphaFactor, float maxOpacity);
    // Samplers, textures, combiners and the mapping, flushed; then the
    // direct settings.
    void SetupStages(RenderStatesBuffer* buffer, const StageSetup& setup);

private:
    // Console side: the indirect stage, the mix, and their undoing.
    static void SetupDistortion(float scaleS, float scaleT, float multiplier);
    static void MixWithScreenCopy(bool byRegister, uint8_t registerAlpha);
    static void ResetStages(bool distortion);

    bool distortionSet = false;
};

// A register byte of a 0..1 value: 255 x value, truncated, within 0..255
// (NaN as 0).
uint8_t ScreenCopyRegisterByte(float value);
