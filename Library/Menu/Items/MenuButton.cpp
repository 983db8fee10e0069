/*
 * Draws an image with a caption over it and drives a private copy of a named menu effect as its
 * highlight. LoadAssets makes the copy from the button's menu, so SetMenu has to come first;
 * selection and pointer events then start or end it, and DoUpdate advances it. The button owns the
 * copy, but the item's effect list holds the same pointer, so the two are always dropped together.
 */
#include "Library/Menu/Items/MenuButton.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Menu/Effects/MenuEffects.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuTraversalState.h"

namespace
{
FactoryRegister<MenuItem, MenuButton> registerMenuButton("MenuButton");
FactoryRegister<Object, MenuButton> registerMenuButtonObject("MenuButton");
} // namespace

MenuButton::MenuButton() : staticText(new MenuText())
{
    boolStates[STATE_SELECTABLE] = true;
    boolStates[STATE_INTERACTIVE] = true;
}

MenuButton::~MenuButton()
{
    // Done here, while the base part and its effect list still exist.
    DropHighlight();
    delete staticText;
}

void MenuButton::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuButton", name);
    serializer->Update("HighlightEffect", highlightEffectName);
    staticText->MembersSerialize(serializer);
    serializer->Section("MenuImage", name);
    SerializeImage(serializer, name);
    serializer->SectionEnd();
    serializer->SectionEnd();
}

void MenuButton::SetMenu(Menu* menu_)
{
    MenuImage::SetMenu(menu_);
    // The caption is a plain member of the button, so the menu is handed on to it by hand.
    staticText->SetMenu(menu_);
}

void MenuButton::DoUpdate(MenuTraversalState* state)
{
    if (highlightEffect != nullptr)
        highlightEffect->Update(state->deltaTime);
    // The caption mirrors every state of the button, so a state set on the caption directly lasts
    // only until the next update.
    for (int i = 0; i < STATE_COUNT; ++i)
        staticText->SetBoolState(static_cast<BoolState>(i), GetBoolState(static_cast<BoolState>(i)), false);
}

void MenuButton::DoRender(MenuTraversalState* state)
{
    MenuImage::DoRender(state);
    // Copied on each draw, so the caption follows the button when its rectangle moves.
    staticText->alignedRect = alignedRect;
    staticText->DoRender(state);
}

void MenuButton::StartEventEffect(EventType type)
{
    MenuImage::StartEventEffect(type);
    if (highlightEffect == nullptr)
        return;
    // Selection and pointer drive the same effect, so the latest event decides its direction.
    // Other event types leave it as it is.
    if (type == ET_SELECTED)
        highlightEffect->Start();
    else if (type == ET_DESELECTED)
        highlightEffect->End();
}

void MenuButton::OnCursorEnter(const Vector2& pos)
{
    MenuImage::OnCursorEnter(pos);
    if (highlightEffect != nullptr)
        highlightEffect->Start();
}

void MenuButton::OnCursorLeave(const Vector2& pos)
{
    if (highlightEffect != nullptr)
        highlightEffect->End();
    MenuImage::OnCursorLeave(pos);
}

void MenuButton::LoadAssets()
{
    MenuImage::LoadAssets();
    InstantiateEffect();
}

void MenuButton::UnloadAssets()
{
    MenuImage::UnloadAssets();
    DropHighlight();
}

void MenuButton::DropHighlight()
{
    if (highlightEffect == nullptr)
        return;
    // Taken off the list before the delete, or the list would keep a dangling pointer.
    RemoveEffect(highlightEffect);
    delete highlightEffect;
    highlightEffect = nullptr;
}

void MenuButton::InstantiateEffect()
{
    // Dropping the old copy first makes a repeated call harmless and leaves no highlight if the
    // lookup below fails.
    DropHighlight();
    if (menu == nullptr || highlightEffectName.Length() == 0)
        return;
    // Filled by the lookup but not read: the events choose the direction.
    bool forward = false;
    const MenuEffect* source = menu->GetEffect(highlightEffectName.c_str(), forward);
    if (source == nullptr)
        return;
    highlightEffect = source->Clone();
    highlightEffect->Reset();
    if (const MenuEffectGroup* group = dynamic_cast<const MenuEffectGroup*>(source))
        if (MenuEffectGroup* copy = dynamic_cast<MenuEffectGroup*>(highlightEffect))
        {
            // A cloned group starts empty, so its name and children are copied here and the second
            // Reset reaches those children.
            copy->SetName(group->GetName());
            copy->CopyChildren(group);
            copy->Reset();
        }
    effects.push_back(highlightEffect);
}

// The highlight stays applied through the menu's show.
void MenuButton::ClearEffects()
{
    // The base call comes first, so that it cannot take away the entry added below.
    MenuImage::ClearEffects();
    if (highlightEffect != nullptr)
        effects.push_back(highlightEffect);
}
