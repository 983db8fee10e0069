#pragma once
// The image-space effects (blur, glow, colour grading) over the whole frame.
// Least form until the visual effects are built: the full-screen render target
// that takes a copy of the frame (the home-button menu's and the loading
// screen's background) is created and destroyed; nothing else happens.

#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Library/Base/Singleton.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"

#include <memory>

class VisualFxImageSpace : public Singleton<VisualFxImageSpace>
{
public:
    void CreateRenderTargets()
    {
        const RenderTarget& frame = GraphicsManager::Instance().framebufferRenderTarget;
        target = std::make_unique<RenderTarget>(frame.GetWidth(), frame.GetHeight());
        fullScreenTarget = target.get();
    }
    void DestroyRenderTargets()
    {
        fullScreenTarget = nullptr;
        target.reset();
    }
    void Init()
    {
        if (!parameters)
            parameters = std::make_unique<ImageSpaceParameters>();
    }
    void Exit()
    {
        parameters.reset();
    }
    void Update(float dt)
    {
        if (parameters)
            parameters->Update(dt);
    }
    // Least form: no bloom faders yet.
    void ResetFaders() {}
    // Null outside Init and Exit.
    ImageSpaceParameters* GetParameters() { return parameters.get(); }
    void Render() {}
    void Render2d() { ++render2dCount; }
    void OnBackgroundRendered() { ++backgroundRenderedCount; }

    // A full-screen texture target; null before CreateRenderTargets.
    RenderTarget* fullScreenTarget = nullptr;
    // Least form: no refraction copy for the materials yet (null).
    RenderTarget* waterRefractionTarget = nullptr;
    // Host additions (tests): 2D passes and backgrounds drawn so far.
    int render2dCount = 0;
    int backgroundRenderedCount = 0;

private:
    std::unique_ptr<RenderTarget> target;
    std::unique_ptr<ImageSpaceParameters> parameters;
};
