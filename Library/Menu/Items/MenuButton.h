#pragma once
// An image with a caption and a highlight: the button's own copy of a menu
// effect, played forward while the button is selected or under the pointer.

#include "Library/Menu/Items/MenuImage.h"

class MenuEffect;
class MenuText;

class MenuButton : public MenuImage
{
public:
    MenuButton();
    ~MenuButton() override;

    const char* GetClassName() const override { return "MenuButton"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void DoUpdate(MenuTraversalState* state) override;
    void DoRender(MenuTraversalState* state) override;
    void StartEventEffect(EventType type) override;
    void OnCursorEnter(const Vector2& pos) override;
    void OnCursorLeave(const Vector2& pos) override;
    void LoadAssets() override;
    void UnloadAssets() override;
    void ClearEffects() override;
    void SetMenu(Menu* menu_) override;

    void InstantiateEffect();
    MenuText* GetCaption() const { return staticText; }
    MenuEffect* GetHighlightEffect() const { return highlightEffect; }

    MenuText* staticText = nullptr;
    String highlightEffectName;
    MenuEffect* highlightEffect = nullptr;

private:
    void DropHighlight();
};
