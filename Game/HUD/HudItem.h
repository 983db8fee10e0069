#pragma once
// The base of every HUD element: a named object with a visibility flag, an
// opacity that fades in and out, a render layer and a 2D alignment. The HUD
// owns the items, updates them every frame and draws them in layer order.

#include "Library/Base/Object.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"

class MenuRectStack;
class Texture;

class HudItem : public Object
{
public:
    static constexpr float DEFAULT_FADE_TIME = 0.3f;

    HudItem() = default;
    HudItem(const HudItem&) = delete;
    HudItem& operator=(const HudItem&) = delete;
    ~HudItem() override = default;

    const char* GetClassName() const override { return "HudItem"; }
    void Serialize(Serializer* serializer, const char* name) override;
    virtual void SetRenderLayer(int layer);
    virtual void Render(MenuRectStack* stack) = 0;
    virtual void Update(float deltaTime);
    // In or out over the seconds: -1 is the default time, 0 at once.
    virtual void Fade(bool in, float time);
    virtual void BarValueChanged(float value, bool animate);
    virtual void Blink(bool) {}
    virtual void SetText(const char*) {}
    virtual void SetText(int) {}
    virtual void OnLevelInit() {}
    virtual void OnLevelExit() {}
    void SetAlignment(Align2d::CoordAlign left, Align2d::CoordAlign top, Align2d::SizeAlign width,
                      Align2d::SizeAlign height);

    // Visible and not on its way out.
    bool IsShown() const { return isVisible && !shouldFadeOut; }

    bool isVisible = false;
    float itemAlpha = 0.0f;
    float fadeTime = 0.0f;
    bool shouldFadeIn = false;
    bool shouldFadeOut = false;
    bool autoFadeMode = false;
    float autoFadeOutTime = 0.0f;
    float lastBarUpdateTimer = 0.0f;
    int renderLayer = 10;
    bool forceRender = false;
    int tag = 0;
    Align2d::Specifier alignment{Align2d::COORD_ALIGN_TOPLEFT_SCALE, Align2d::COORD_ALIGN_TOPLEFT_SCALE,
                                 Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM};

protected:
    // The rectangle in reference units through the alignment, the stack and
    // the ratio correction, drawn with the part of the texture (or plain
    // without one). Without a stack the rectangle is already on the screen
    // and only the ratio correction applies.
    void DrawRect(MenuRectStack* stack, const FRect& rect, Texture* texture, const Color& color,
                  const FRect& uvRect = FRect(0.0f, 0.0f, 1.0f, 1.0f)) const;
    // The rectangle on the screen, before the ratio correction.
    FRect ScreenRect(MenuRectStack* stack, const FRect& rect) const;
};

// Loads a HUD texture (the manager's placeholder when missing) in the HUD's
// allocation group; ReleaseHudTexture drops the reference and nulls it.
Texture* LoadHudTexture(const char* name);
void ReleaseHudTexture(Texture*& texture);
