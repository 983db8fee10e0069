/*
 * Keeps two numbers: currentValue, the snapped value listeners hear about, and displayValue, the
 * drawn one that follows it. Pad messages go through SetValue, buttons and dragging write
 * currentValue directly, and both ways end in OnValueChanged. DoUpdate moves displayValue towards
 * currentValue and calls UpdateAlignedRect, which turns it into the rectangles of the five parts.
 * Hit tests and drawing read those rectangles, so a layout has to come first. The caption is an
 * owned MenuText that gets its menu, states and rectangle from the slider.
 */
#include "Library/Menu/Items/MenuSlider.h"

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuTraversalState.h"
#include "Library/Message/MessageServer.h"

#include <cmath>

namespace
{
FactoryRegister<MenuItem, MenuSlider> registerMenuSlider("MenuSlider");
FactoryRegister<Object, MenuSlider> registerMenuSliderObject("MenuSlider");

constexpr int SLIDER_ACTION_PRESSED = 118;
constexpr int SLIDER_ACTION_RELEASED = 119;

// In the order of the Items enum: Serialize pairs these keys with textureStart and textureWidth by
// index, so enum and tables must be reordered together.
const char* const SLIDER_TEXTURE_KEYS[MenuSlider::ITEM_COUNT][2] = {
    {"BackgroundEmptyStart", "BackgroundEmptyWidth"}, {"BackgroundFullStart", "BackgroundFullWidth"},
    {"ButtonLeftStart", "ButtonLeftWidth"},           {"ButtonRightStart", "ButtonRightWidth"},
    {"HandleStart", "HandleWidth"},
};
const char* const SLIDER_COLOR_KEYS[MenuSlider::ITEM_COUNT] = {"BackgroundEmpty", "BackgroundFull", "ButtonLeft",
                                                               "ButtonRight", "Handle"};

Texture* SliderLoadTexture(const String& name)
{
    if (name.Length() == 0)
        return nullptr;
    return TextureManager::Instance().Load(name.c_str(), 1, false, true, true, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2,
                                           -1, 7);
}
} // namespace

MenuSlider::MenuSlider() : staticText(new MenuText())
{
    boolStates[STATE_SELECTABLE] = true;
    boolStates[STATE_INTERACTIVE] = true;
    for (auto& uvs : itemUvs)
    {
        // Top left, top right, bottom right, bottom left. These whole-texture values stay in use
        // until DoUpdate finds a loaded texture.
        uvs[0] = Vector2(0.0f, 0.0f);
        uvs[1] = Vector2(1.0f, 0.0f);
        uvs[2] = Vector2(1.0f, 1.0f);
        uvs[3] = Vector2(0.0f, 1.0f);
    }
}

MenuSlider::~MenuSlider()
{
    delete staticText;
    ReleaseTextures();
}

// The caption's keys sit directly in the slider's section. Texture and Colors are closed before
// the base adds its keys, so those land in the slider's section too.
void MenuSlider::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuSlider", name);
    staticText->MembersSerialize(serializer);
    serializer->Update("ShowHandle", &showHandle);
    serializer->Update("ShowLeftButton", &showLeftButton);
    serializer->Update("ShowRightButton", &showRightButton);
    serializer->Update("ShowEmptyBar", &showEmptyBar);
    serializer->Update("ShowFullBar", &showFullBar);
    serializer->Update("RenderFullBarSegment", &renderFullBarSegmented);
    serializer->Update("ButtonWidth", &buttonWidth);
    serializer->Update("HandleWidth", &handleWidth);
    serializer->Update("MinValue", &minValue);
    serializer->Update("MaxValue", &maxValue);
    serializer->Update("ClickInterval", &clickInterval);
    serializer->Update("SlideInterval", &slideInterval);
    serializer->Update("BilinearFiltering", &bilinearFiltering);
    serializer->Update("DisplayChangeSpeed", &displayChangeSpeed);
    serializer->Update("OnValueChanged", valueChangedEvent);
    serializer->Section("Texture", "Texture");
    serializer->Hint("", "filename");
    serializer->Update("ItemsTexture", textureName);
    serializer->Hint("", "filename");
    serializer->Update("ItemsHighlightTexture", textureNameHigh);
    for (int i = 0; i < ITEM_COUNT; ++i)
    {
        serializer->Update(SLIDER_TEXTURE_KEYS[i][0], &textureStart[i]);
        serializer->Update(SLIDER_TEXTURE_KEYS[i][1], &textureWidth[i]);
    }
    serializer->SectionEnd();
    serializer->Section("Colors", "Colors");
    for (int i = 0; i < ITEM_COUNT; ++i)
        serializer->Update(SLIDER_COLOR_KEYS[i], &colors[i]);
    serializer->SectionEnd();
    MenuItem::Serialize(serializer, name);
    serializer->SectionEnd();
}

// The caption needs the menu as well: MenuText prepares a literal text through the menu only when
// it has one.
void MenuSlider::SetMenu(Menu* menu_)
{
    MenuItem::SetMenu(menu_);
    staticText->SetMenu(menu_);
}

// ---- Value ----

// An empty range has no share: its value is its minimum, its handle at the
// track's start.
float MenuSlider::Share(float value) const
{
    const float range = maxValue - minValue;
    if (std::fabs(range) <= Math::FLOAT_EPSILON)
        return 0.0f;
    return (value - minValue) / range;
}

// Rounds to the nearest step counted from minValue, not from zero: with a minimum of 5 and a step
// of 10, 18 is 1.3 steps up and becomes 15. A slideInterval of zero turns snapping off.
float MenuSlider::Snap(float value) const
{
    if (std::fabs(maxValue - minValue) <= Math::FLOAT_EPSILON)
        return minValue;
    if (slideInterval <= Math::FLOAT_EPSILON)
        return value;
    return minValue + Math::Round((value - minValue) / slideInterval, 0) * slideInterval;
}

// Pulls values within 5 percent of either end onto that end before snapping: in a range of 0 to
// 100 with a step of 1, 96 becomes 100 and 4 becomes 0. Buttons and dragging bypass this pull.
// With immediate the drawn position jumps along; otherwise DoUpdate lets it glide.
void MenuSlider::SetValue(float value, bool immediate)
{
    currentValue = Math::Clamp(value, minValue, maxValue);
    float share = Share(currentValue);
    if (share <= 0.05f)
        share = 0.0f;
    else if (share >= 0.95f)
        share = 1.0f;
    currentValue = Snap(minValue + share * (maxValue - minValue));
    if (immediate)
        displayValue = currentValue;
    OnValueChanged();
    if (immediate)
        UpdateAlignedRect();
}

// Clamps and snaps before announcing, so callers may store a raw value first: in a range of 0 to
// 100, 134 becomes 100. The earlier value is not compared, so a button pressed at the end of the
// range announces again.
void MenuSlider::OnValueChanged()
{
    currentValue = Snap(Math::Clamp(currentValue, minValue, maxValue));
    if (valueChangedEvent.Length() > 0)
        Menu::NotifyListeners(this, valueChangedEvent.c_str(), nullptr);
}

int MenuSlider::OnMessage(int id, void* data)
{
    MessageServer& server = MessageServer::Instance();
    if (id == server.GetMessageId("menu left"))
    {
        SetValue(currentValue - clickInterval, false);
        return 1;
    }
    if (id == server.GetMessageId("menu right"))
    {
        SetValue(currentValue + clickInterval, false);
        return 1;
    }
    return MenuItem::OnMessage(id, data);
}

void MenuSlider::OnCursorClicked(const Vector2& pos)
{
    MenuItem::OnCursorClicked(pos);
    if (GetBoolState(STATE_ENABLED) && alignedRect.rect.width > 0.0f)
        SetValue(pos.x / alignedRect.rect.width, true);
}

// ---- Assets ----

void MenuSlider::ReleaseTextures()
{
    if (texture != nullptr)
        texture->RemoveReference();
    if (textureHigh != nullptr)
        textureHigh->RemoveReference();
    texture = nullptr;
    textureHigh = nullptr;
}

// Gives back the textures already held, so loading twice does not leak their references.
void MenuSlider::LoadAssets()
{
    ReleaseTextures();
    texture = SliderLoadTexture(textureName);
    textureHigh = SliderLoadTexture(textureNameHigh);
    MenuItem::LoadAssets();
}

void MenuSlider::UnloadAssets()
{
    MenuItem::UnloadAssets();
    ReleaseTextures();
}

// ---- Layout and update ----

void MenuSlider::UpdateAlignedRect()
{
    MenuItem::UpdateAlignedRect();
    const FRect& a = alignedRect.rect;
    const float b = static_cast<float>(buttonWidth);
    const float hw = static_cast<float>(handleWidth);
    // Parts get no angle of their own: DoRender pushes alignedRect, whose angle turns them
    // together.
    const auto place = [&](int part, float x, float width)
    { itemRects[part] = MenuRect(FRect(x, a.y, width, a.height), 0.0f); };
    place(ITEM_BTN_LEFT, a.x, b);
    place(ITEM_BTN_RIGHT, a.x + a.width - b, b);
    // A hidden button gives its width back to the track. With an item 200 wide and buttons of 16,
    // the track is 168 long; hiding the left button makes it 184, starting at the item's left
    // edge.
    const float length = a.width - 2.0f * b + (showLeftButton ? 0.0f : b) + (showRightButton ? 0.0f : b);
    const float trackStart = showLeftButton ? a.x + b : a.x;
    const float f = Share(displayValue);
    // The handle's own width is left out of its travel, so it ends flush with the track. On a
    // track of 168 with a handle of 16, a share of 0.3 puts it 45.6 along, leaving 106.4 for the
    // empty part.
    const float handleX = trackStart + (length - hw) * f;
    place(ITEM_HANDLE, handleX, hw);
    // The full part fills the track up to the handle, the empty part from
    // the handle to the track's end.
    place(ITEM_BACK_FULL, trackStart, handleX - trackStart);
    place(ITEM_BACK_EMPTY, handleX + hw, trackStart + length - handleX - hw);
}

void MenuSlider::DoUpdate(MenuTraversalState* state)
{
    // The speed counts whole ranges: at speed 1 in a range of 0 to 100, a deltaTime of 0.02 moves
    // the drawn value by 2. Clamping to currentValue below keeps the last step from overshooting.
    const float step = displayChangeSpeed * (maxValue - minValue) * state->deltaTime;
    if (displayValue < currentValue)
    {
        displayValue = Math::Clamp(displayValue + step, minValue, currentValue);
        UpdateAlignedRect();
    }
    else if (displayValue > currentValue)
    {
        displayValue = Math::Clamp(displayValue - step, currentValue, maxValue);
        UpdateAlignedRect();
    }
    // The slider draws the caption itself, so it hands its states on here; MenuText picks its
    // disabled colour by them.
    for (int i = 0; i < STATE_COUNT; ++i)
        staticText->SetBoolState(static_cast<BoolState>(i), GetBoolState(static_cast<BoolState>(i)), false);
    if (texture != nullptr && texture->GetWidth() > 0)
    {
        const float width = static_cast<float>(texture->GetWidth());
        for (int i = 0; i < ITEM_COUNT; ++i)
        {
            // Texels become shares of the texture's width: on a texture 128 wide, a start of 32
            // and a width of 16 give 0.25 to 0.375. A width of 0 runs to the right edge.
            const float u0 = static_cast<float>(textureStart[i]) / width;
            const float u1 = textureWidth[i] > 0 ? u0 + static_cast<float>(textureWidth[i]) / width : 1.0f;
            itemUvs[i][0] = Vector2(u0, 0.0f);
            itemUvs[i][1] = Vector2(u1, 0.0f);
            itemUvs[i][2] = Vector2(u1, 1.0f);
            itemUvs[i][3] = Vector2(u0, 1.0f);
        }
    }
}

// The last input is relative to the item, so the item's origin is taken off the part's rectangle.
// Borders count as inside: a point on the line between two touching parts hits both.
bool MenuSlider::IsInputInside(int part, MenuTraversalState* state) const
{
    const Vector2* local = state->GetLastInput();
    if (local == nullptr || part < 0 || part >= ITEM_COUNT)
        return false;
    const FRect& r = itemRects[part].rect;
    const float x = r.x - alignedRect.rect.x;
    const float y = r.y - alignedRect.rect.y;
    return local->x >= x && local->x <= x + r.width && local->y >= y && local->y <= y + r.height;
}

// Buttons change currentValue and leave displayValue to glide after it. A press on the handle only
// starts a drag, which is worked out at the end.
void MenuSlider::HandleInputEvents(MenuTraversalState* state)
{
    MenuItem::HandleInputEvents(state);
    InputController& input = InputController::Instance();
    const Vector2 pointer = state->GetLastInput() != nullptr ? *state->GetLastInput() : Vector2(0.0f, 0.0f);
    if (inputInsideLastUpdate)
    {
        buttonLeftHigh = IsInputInside(ITEM_BTN_LEFT, state) && showLeftButton;
        buttonRightHigh = IsInputInside(ITEM_BTN_RIGHT, state) && showRightButton;
        handleHigh = IsInputInside(ITEM_HANDLE, state) && showHandle;
        if (input.ReadInput(SLIDER_ACTION_PRESSED, 0) > 0.0f)
        {
            if (buttonLeftHigh)
            {
                currentValue -= clickInterval;
                OnValueChanged();
            }
            else if (buttonRightHigh)
            {
                currentValue += clickInterval;
                OnValueChanged();
            }
            if (handleHigh)
            {
                isSlidingHandle = true;
                slidingStart = pointer;
                slidingStartValue = currentValue;
            }
        }
    }
    else
    {
        buttonLeftHigh = buttonRightHigh = handleHigh = false;
    }
    // Checked outside the test above, so a release beyond the item still ends the drag.
    if (input.ReadInput(SLIDER_ACTION_RELEASED, 0) > 0.0f)
        isSlidingHandle = false;
    if (!isSlidingHandle)
        return;
    buttonLeftHigh = buttonRightHigh = false;
    handleHigh = true;
    const FRect& a = alignedRect.rect;
    const float b = static_cast<float>(buttonWidth);
    const float hw = static_cast<float>(handleWidth);
    Vector2 corners[4];
    state->menuRectStack.Transform(MenuRect(FRect(a.x + b, a.y, a.width - (2.0f * b + hw), a.height), alignedRect.angle),
                                   corners);
    const Vector2 top = corners[1] - corners[0];
    const float trackLength = std::sqrt(top.x * top.x + top.y * top.y);
    if (trackLength <= Math::FLOAT_EPSILON)
        return;
    // Measured from the value at the press, not from the snapped currentValue, so small movements
    // add up instead of being rounded away. With a range of 100, a track of 200 and a start at 30,
    // moving 12 right gives 36, snapped to 40 at a step of 10.
    const float newValue = slidingStartValue + (pointer.x - slidingStart.x) * (maxValue - minValue) / trackLength;
    if (std::fabs(newValue - currentValue) > Math::FLOAT_EPSILON)
    {
        currentValue = newValue;
        OnValueChanged();
    }
}

// ---- Drawing ----

void MenuSlider::RenderItem(int part, MenuTraversalState* state, Texture* partTexture)
{
    const FRect& r = itemRects[part].rect;
    Vector2 corners[4];
    state->menuRectStack.Transform(
        MenuRect(FRect(r.x - alignedRect.rect.x, r.y - alignedRect.rect.y, r.width, r.height), 0.0f), corners);
    const Color colour = GetBoolState(STATE_SELECTED) ? state->TintAdditive(colors[part]) : colors[part];
    const Color cornerColors[4] = {colour, colour, colour, colour};
    Vector2 uvs[4] = {itemUvs[part][0], itemUvs[part][1], itemUvs[part][2], itemUvs[part][3]};
    // A segmented bar is cut off instead of squeezed, so its segments keep their size as it grows.
    // A strip starting at 0 and 64 wide on a texture of 128 ends at u 0.25 for a share of 0.5.
    if (part == ITEM_BACK_FULL && renderFullBarSegmented && partTexture != nullptr && partTexture->GetWidth() > 0)
    {
        const float u1 =
            uvs[0].x + Share(displayValue) * static_cast<float>(textureWidth[part]) / partTexture->GetWidth();
        uvs[1].x = uvs[2].x = u1;
    }
    using R = RenderStates;
    RenderStatesBuffer pushed;
    if (bilinearFiltering)
    {
        pushed.Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_LINEAR));
        pushed.Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_LINEAR));
    }
    else
    {
        pushed.Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_POINT));
        pushed.Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_POINT));
        pushed.Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_NONE));
    }
    Align2d::CorrectRatio(corners, 4);
    Render2d::Instance().RenderQuad(corners, partTexture, cornerColors, uvs, bilinearFiltering, nullptr);
    pushed.Reset();
}

void MenuSlider::DoRender(MenuTraversalState* state)
{
    state->menuRectStack.Push(alignedRect);
    Texture* high = textureHigh != nullptr ? textureHigh : texture;
    if (showFullBar)
        RenderItem(ITEM_BACK_FULL, state, texture);
    if (showEmptyBar)
        RenderItem(ITEM_BACK_EMPTY, state, texture);
    if (showLeftButton)
        RenderItem(ITEM_BTN_LEFT, state, buttonLeftHigh ? high : texture);
    if (showRightButton)
        RenderItem(ITEM_BTN_RIGHT, state, buttonRightHigh ? high : texture);
    if (showHandle)
        RenderItem(ITEM_HANDLE, state, GetBoolState(STATE_SELECTED) || handleHigh ? high : texture);
    state->menuRectStack.Pop();

    const FRect& a = alignedRect.rect;
    // textOffset is in the units of the item's own rect and is scaled to the laid-out size: at
    // double height the default 25 lifts the caption by 50.
    const float sx = rect.rect.width > 0.0f ? a.width / rect.rect.width : 1.0f;
    const float sy = rect.rect.height > 0.0f ? a.height / rect.rect.height : 1.0f;
    // The caption's rectangle is in the same space as alignedRect, so it is drawn after the Pop;
    // inside the pushed rectangle the position would count twice.
    staticText->alignedRect = MenuRect(FRect(a.x - textOffset.x * sx, a.y - textOffset.y * sy, a.width, a.height),
                                       alignedRect.angle);
    state->PushColor(staticText->textColor, true);
    staticText->DoRender(state);
    state->PopColor();
}
