#pragma once
// A horizontal value control of five textured parts (the empty and the full
// background, a left and a right button, a handle) with a caption above it.
// The value changes by the pad's left and right, the buttons, dragging the
// handle and clicking on the bar; every change is snapped to a step and
// announced through "OnValueChanged". The drawn position glides after it.

#include "Library/Math/Vector2.h"
#include "Library/Menu/MenuItem.h"

class MenuText;
class Texture;

class MenuSlider : public MenuItem
{
public:
    enum Items
    {
        ITEM_BACK_EMPTY = 0,
        ITEM_BACK_FULL = 1,
        ITEM_BTN_LEFT = 2,
        ITEM_BTN_RIGHT = 3,
        ITEM_HANDLE = 4,
        ITEM_COUNT = 5,
    };

    MenuSlider();
    ~MenuSlider() override;

    const char* GetClassName() const override { return "MenuSlider"; }
    void Serialize(Serializer* serializer, const char* name) override;
    int OnMessage(int id, void* data) override;
    void OnCursorClicked(const Vector2& pos) override;
    void LoadAssets() override;
    void UnloadAssets() override;
    void DoUpdate(MenuTraversalState* state) override;
    void DoRender(MenuTraversalState* state) override;
    void HandleInputEvents(MenuTraversalState* state) override;
    void UpdateAlignedRect() override;
    void SetMenu(Menu* menu_) override;

    void SetValue(float value, bool immediate);
    void OnValueChanged();
    bool IsInputInside(int part, MenuTraversalState* state) const;
    MenuText* GetCaption() const { return staticText; }

    MenuRect itemRects[ITEM_COUNT];
    Vector2 itemUvs[ITEM_COUNT][4];
    MenuText* staticText = nullptr;
    String textureName = "<CP>\\Menu\\<TP>\\slider.tga";
    Texture* texture = nullptr;
    String textureNameHigh;
    Texture* textureHigh = nullptr;
    Color colors[ITEM_COUNT] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
    int textureStart[ITEM_COUNT] = {0, 0, 0, 0, 0};
    int textureWidth[ITEM_COUNT] = {0, 0, 0, 0, 0};
    int buttonWidth = 16;
    int handleWidth = 16;
    float minValue = 0.0f;
    float maxValue = 100.0f;
    float clickInterval = 20.0f;
    float slideInterval = 10.0f;
    bool bilinearFiltering = true;
    bool showHandle = true;
    bool showLeftButton = true;
    bool showRightButton = true;
    bool showEmptyBar = true;
    bool showFullBar = true;
    bool renderFullBarSegmented = false;
    String valueChangedEvent;
    float currentValue = 30.0f;
    float displayValue = 30.0f;
    float displayChangeSpeed = 1.0f;
    bool buttonLeftHigh = false;
    bool buttonRightHigh = false;
    bool handleHigh = false;
    bool isSlidingHandle = false;
    Vector2 slidingStart = Vector2(0.0f, 0.0f);
    float slidingStartValue = 0.0f;
    Vector2 textOffset = Vector2(0.0f, 25.0f);

private:
    // The share of the range a value stands at; 0 for an empty range.
    float Share(float value) const;
    float Snap(float value) const;
    void RenderItem(int part, MenuTraversalState* state, Texture* partTexture);
    void ReleaseTextures();
};
