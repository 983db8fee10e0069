#pragma once
// The post-processing of the in-game frame: motion blur (last frame's copy
// laid over it), screen shake (an offset, see-through copy of the frame with
// a pulsing "Screenshake" rumble), the sensing view's tinted desaturation,
// and a bright pass whose three-level bloom is added back. It owns the
// targets these passes use and keeps three of them filled for others: a
// frame copy, a half-size sky copy taken after the background and a
// half-size refraction target.
//
// Seven targets live inside the full-screen target's memory, one after the
// other at the device's tiled sizes: a pass that copies the frame into the
// full-screen target is done with it before any of them is written. The
// passes program the pipe directly (wii/VisualFxImageSpaceWii.cpp) and use
// the frame buffer's top-left quarter as scratch, saved and restored.

#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"

class RenderTarget;

class VisualFxImageSpace : public Singleton<VisualFxImageSpace>, public Object
{
public:
    VisualFxImageSpace();
    ~VisualFxImageSpace() override;
    VisualFxImageSpace(const VisualFxImageSpace&) = delete;
    VisualFxImageSpace& operator=(const VisualFxImageSpace&) = delete;
    const char* GetClassName() const override { return "VisualFxImageSpace"; }

    // The parameters, the bloom faders at the bloom colours' alphas.
    void Init();
    void Exit();
    // From the main render target's size W x H (wii).
    void CreateRenderTargets();
    void DestroyRenderTargets();
    // The bloom faders at once to the bloom colours' current alphas.
    void ResetFaders();
    void Update(float seconds);
    // The enemies queued for the sensing view.
    void Render();
    // The chain: blur, shake, the blur copy, the HDR pass.
    void Render2d();
    // The sky copy, at half size.
    void OnBackgroundRendered();
    // Null outside Init and Exit.
    ImageSpaceParameters* GetParameters() { return params; }

    // The quad of a target's size at the origin, its texture's share as coordinates.
    void CreateVerticesForRenderTarget(RenderTarget* target);
    void SetColor(const Color& color);
    void SetColorAlpha(float alpha);
    // Straight to the pipe, in frame-buffer pixels (a 2D section open).
    void RenderFastTexturedQuad();
    // Four coordinates a corner: the diagonal neighbours du, dv away.
    void RenderFastBloomedQuad(float du, float dv);

    // The HDR pass and its steps (the last three program the pipe).
    void RenderHDR();
    // The corner saved, the bright pass, the bloom chain, the corner put
    // back and the composite.
    void RenderBloomLevels();
    void HdrBrightPass();
    void HdrBloom();
    void RenderBloom();

    // Corners top-left, top-right, bottom-right, bottom-left.
    Vector2 vertices[4];
    Vector2 uvs[4];
    Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
    ImageSpaceParameters* params = nullptr;
    RenderTarget* fullScreenTarget = nullptr;
    RenderTarget* luminanceTarget = nullptr;
    RenderTarget* bloomTarget = nullptr;
    RenderTarget* bloomTarget2 = nullptr;
    RenderTarget* bloomTarget3 = nullptr;
    RenderTarget* waterRefractionTarget = nullptr;
    RenderTarget* skydomeTarget = nullptr;
    RenderTarget* halfScreenTarget = nullptr;
    RenderTarget* motionBlurTarget = nullptr;
    // RGB tints the grey image, alpha is the share of the frame's own colour kept.
    Color saturation = Color::WHITE;
    Fader bloomAlpha1{-1.0f};
    Fader bloomAlpha2{-1.0f};
    Fader bloomAlpha3{-1.0f};
    // This frame's shake direction, each axis in [-1, 1].
    Vector2 screenOffset{0.0f, 0.0f};
    bool areRenderTargetsCreated = false;
    bool rumbleTurnedOn = false;
    // In the "on" half of the rumble cycle.
    bool isShaking = false;
    float screenShakeTimer = 0.0f;

    // Host additions (tests): chains run and backgrounds copied so far.
    int render2dCount = 0;
    int backgroundRenderedCount = 0;

private:
    static bool IsVideoPlaying();
};
