/*
 * Keeps text lines in a row of slots, one slot to a line of the window, and draws them with an
 * optional icon behind the text. DisplayText refreshes a line that already shows the same text or
 * else takes a free slot, while DisplayTextOnce goes straight for a free slot. Update ages the
 * slots and frees those that have run out, and the two render passes walk the same slots, drawing
 * one layer each. Create sizes the slots and loads the icons; the window holds the texture
 * references and the slots only borrow the pointers.
 */
#include "Game/Text/GameText.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/SerializeFinite.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"
#include "Library/Text/TextDisplay.h"

#include <algorithm>
#include <cmath>

namespace
{
// Takes the pointer by reference and nulls it, so releasing the same member again does nothing.
void ReleaseGameTextIcon(Texture*& texture)
{
    if (texture != nullptr)
        texture->RemoveReference();
    texture = nullptr;
}

// Cuts off the fraction: 1.0 gives 255 and 0.5 gives 127.
int GameTextChannel(float value)
{
    return static_cast<int>(value * 255.0f);
}
} // namespace

// ---- One line ------------------------------------------------------------------------------------

void GameTextElement::Set(GameTextType newType, const String& newText, float newDuration, float newFadeOut,
                          Color newColor)
{
    // The texture stays as it was, so a caller that changes the icon must call SetTexture as well.
    type = newType;
    text = newText.IsEmpty() ? String() : newText;
    duration = newDuration;
    fadeOutTime = newFadeOut;
    color = newColor;
    currentTime = 0.0f;
    timeSinceRefresh = 0.0f;
}

// A free slot matches nothing, whatever text it holds.
bool GameTextElement::EqualsText(const char* other) const
{
    return type != TYPE_NONE && other != nullptr && text == other;
}

void GameTextElement::Refresh()
{
    timeSinceRefresh = 0.0f;
    // A line that is already fading when it is asked for again becomes a keep-alive line, which
    // GetAlpha shows at full strength. The layer, colour and fade-out time stay those of the first
    // request.
    if (type == TYPE_ONE_SHOT)
        type = TYPE_CALL_EVERYFRAME;
    else if (type == TYPE_ONE_SHOT_ABOVE_ALL)
        type = TYPE_CALL_EVERYFRAME_ABOVE_ALL;
}

void GameTextElement::Update(float deltaTime)
{
    if (type == TYPE_NONE)
        return;
    currentTime += deltaTime;
    if (type == TYPE_ONE_SHOT || type == TYPE_ONE_SHOT_ABOVE_ALL)
    {
        // With a duration of 2 and a fade-out of 0.5 the slot comes free once currentTime has
        // passed 2.5.
        if (currentTime > duration + fadeOutTime)
            Set(TYPE_NONE, String(), 0.0f, 0.0f, Color::WHITE);
        return;
    }
    // The time is tested before it is added to. In steps of 0.1 without a refresh it reaches 0.3
    // in the third update, and the fourth one ends the line.
    if (timeSinceRefresh < KEEP_ALIVE_TIME)
    {
        timeSinceRefresh += deltaTime;
        return;
    }
    if (fadeOutTime > 0.0f)
    {
        // The fade-out reuses the one-shot path: with duration 0 and the clock at 0, GetAlpha
        // starts falling at once and the branch above frees the slot after fadeOutTime.
        type = type == TYPE_CALL_EVERYFRAME ? TYPE_ONE_SHOT : TYPE_ONE_SHOT_ABOVE_ALL;
        duration = 0.0f;
        currentTime = 0.0f;
        timeSinceRefresh = 0.0f;
    }
    else
        Set(TYPE_NONE, String(), 0.0f, 0.0f, Color::WHITE);
}

float GameTextElement::GetAlpha() const
{
    const bool oneShot = type == TYPE_ONE_SHOT || type == TYPE_ONE_SHOT_ABOVE_ALL;
    // The test of fadeOutTime also keeps the division below from dividing by zero.
    if (!oneShot || currentTime <= duration || fadeOutTime <= 0.0f)
        return 1.0f;
    // With duration 2, fade-out 0.5 and currentTime 2.2 this gives 1 - 0.2 / 0.5 = 0.6.
    return std::clamp(1.0f - (currentTime - duration) / fadeOutTime, 0.0f, 1.0f);
}

String GameTextElement::GetMarkedUpText() const
{
    return String::Create("<color %d %d %d %d>%s</color>", GameTextChannel(color.red), GameTextChannel(color.green),
                          GameTextChannel(color.blue), GameTextChannel(color.alpha), text.c_str());
}

void GameTextElement::Render2d(const FRect& lineRect, float offsetX, float offsetY, bool aboveAll) const
{
    if (type == TYPE_NONE)
        return;
    // A slot belongs to one layer, so it is drawn in just one of the two passes of a frame.
    const bool upper = type == TYPE_ONE_SHOT_ABOVE_ALL || type == TYPE_CALL_EVERYFRAME_ABOVE_ALL;
    if (upper != aboveAll)
        return;
    const float alpha = GetAlpha();
    Color shown = color;
    shown.alpha *= alpha;
    // The icon fills the whole line and is drawn first, so the text lies over it. Its tint is
    // white, and it fades with the text.
    if (texture != nullptr)
        ::Render2d::Instance().RenderQuad(lineRect, texture, Color(255, 255, 255, GameTextChannel(shown.alpha)),
                                        FRect(0.0f, 0.0f, 1.0f, 1.0f), true);
    // The offset moves the text alone; the icon keeps the line's own rectangle.
    const FRect textRect(lineRect.x + offsetX, lineRect.y + offsetY, lineRect.width, lineRect.height);
    // A copy carries the faded colour into the markup, so the slot keeps its full colour for the
    // next frame's fade.
    GameTextElement drawn = *this;
    drawn.color = shown;
    TextDisplay::Instance().Draw(drawn.GetMarkedUpText().c_str(), textRect);
}

// ---- The window ----------------------------------------------------------------------------------

GameText::~GameText()
{
    // After Destroy both pointers are null, and these calls do nothing.
    ReleaseGameTextIcon(infoTexture);
    ReleaseGameTextIcon(warningTexture);
}

// Both arguments are ignored: the window and line height come from the members, which Serialize
// fills.
void GameText::Init(const FRect&, float)
{
    if (Cast* global = CastManager::Instance().GetCast(String("Global")))
    {
        // Removing first keeps a repeated Init from entering the window in the cast twice.
        global->RemoveMember(this);
        global->AddMember(this, "GameText", false, false);
    }
    Create();
}

void GameText::Exit()
{
    // Has to run while the slots still exist, since it clears them one by one.
    Destroy();
    slots.clear();
    gameTextFontName = String();
    if (Cast* global = CastManager::Instance().GetCast(String("Global")))
        global->RemoveMember(this);
}

// With the default height of 300 and a pitch of 30 + 3 this gives 9 slots, as 300 / 33 is 9.09.
int GameText::SlotCountForWindow() const
{
    const float pitch = lineHeight + lineSpaceY;
    // Written as negated comparisons so that NaN also ends in 0 slots.
    if (!(pitch > 0.0f) || !(gameTextWindow.height > 0.0f))
        return 0;
    const float lines = std::floor(gameTextWindow.height / pitch);
    // The limit is tested as a float because converting a value too large for an int is undefined.
    return lines >= static_cast<float>(MAX_SLOTS) ? MAX_SLOTS : static_cast<int>(lines);
}

void GameText::Create()
{
    // Drops icons from an earlier Create, whose references would otherwise be lost when the
    // pointers are overwritten.
    ReleaseGameTextIcon(infoTexture);
    ReleaseGameTextIcon(warningTexture);
    // Replaces the slots with empty ones, so lines on show vanish and pointers to old slots become
    // invalid.
    slots.assign(static_cast<size_t>(SlotCountForWindow()), GameTextElement());
    BeginAllocGroup(ALLOCGROUP_INGAME_TEXTS);
    TextureManager& textures = TextureManager::Instance();
    // Without a file name the pointer stays null, and lines of this style are drawn without an
    // icon.
    if (!infoTextureFilename.IsEmpty())
        infoTexture = textures.Load(infoTextureFilename.c_str(), 1, false, true, true, REQUEST_PRIORITY_HIGH,
                                    HEAPHINT_MEM2, -1, 7);
    if (!warningTextureFilename.IsEmpty())
        warningTexture = textures.Load(warningTextureFilename.c_str(), 1, false, true, true, REQUEST_PRIORITY_HIGH,
                                       HEAPHINT_MEM2, -1, 7);
    EndAllocGroup();
}

void GameText::Destroy()
{
    ReleaseGameTextIcon(infoTexture);
    ReleaseGameTextIcon(warningTexture);
    // The slots still point at the icons just released, so they are cleared too. Their number
    // stays the same.
    Clear();
}

void GameText::Clear()
{
    for (GameTextElement& slot : slots)
    {
        slot.Set(GameTextElement::TYPE_NONE, String(), 0.0f, 0.0f, Color::WHITE);
        slot.SetTexture(nullptr);
    }
}

void GameText::Update(float deltaTime)
{
    for (GameTextElement& slot : slots)
        slot.Update(deltaTime);
}

// Searches from the top of the window, so a new line fills the first gap and the lines on show
// don't move.
GameTextElement* GameText::FreeSlot()
{
    for (GameTextElement& slot : slots)
        if (slot.IsFree())
            return &slot;
    // Both callers drop the text when they get null.
    Message("No slot for gameText free\n");
    return nullptr;
}

void GameText::Fill(GameTextElement& slot, GameTextElement::GameTextType type, const String& text,
                    GameTextType style, float duration, float fadeOut)
{
    // Any style other than the warning counts as info.
    const bool warning = style == GAMETEXT_WARNING;
    slot.Set(type, text, duration, fadeOut, warning ? warningColor : infoColor);
    slot.SetTexture(warning ? warningTexture : infoTexture);
}

void GameText::DisplayText(const String& text, GameTextType style, float fadeOut, bool aboveAll)
{
    for (GameTextElement& slot : slots)
        if (slot.EqualsText(text.c_str()))
        {
            // Only the life of the line is renewed; the style, fade-out and layer of this request
            // are not used.
            slot.Refresh();
            return;
        }
    if (GameTextElement* slot = FreeSlot())
        Fill(*slot, aboveAll ? GameTextElement::TYPE_CALL_EVERYFRAME_ABOVE_ALL : GameTextElement::TYPE_CALL_EVERYFRAME,
             text, style, 0.0f, fadeOut);
}

void GameText::DisplayTextOnce(const String& text, GameTextType style, float duration, float fadeOut, bool aboveAll)
{
    // The same text isn't looked for, so two calls with equal text take two slots.
    if (GameTextElement* slot = FreeSlot())
        Fill(*slot, aboveAll ? GameTextElement::TYPE_ONE_SHOT_ABOVE_ALL : GameTextElement::TYPE_ONE_SHOT, text, style,
             duration, fadeOut);
}

void GameText::Render2d()
{
    RenderLayer(false);
}

void GameText::Render2dAboveAll()
{
    RenderLayer(true);
}

void GameText::RenderLayer(bool aboveAll)
{
    // Runs in both passes, so the boxes are drawn twice a frame.
    if (debugShowGameTextArea)
        DebugRenderGameTextArea();
    TextDisplay& display = TextDisplay::Instance();
    display.PushStyle();
    const TextDisplay::Alignment savedAlignment = display.horizontalAlignment;
    // Without a font name the display's current font stays in use.
    if (!gameTextFontName.IsEmpty())
        display.SetFont(gameTextFontName.c_str());
    display.horizontalAlignment = TextDisplay::CENTER;
    display.fontStyle.scaleX = 1.0f;
    display.fontStyle.scaleY = 1.0f;
    FRect line = Align2d::ConvertRect(FRect(gameTextWindow.x, gameTextWindow.y, gameTextWindow.width, lineHeight),
                                      Align2d::COORD_ALIGN_CENTER, Align2d::COORD_ALIGN_BOTTOMRIGHT_SCALE,
                                      Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM);
    // The line rectangle is already in screen units, so the step has to be scaled as well: at a
    // scale of 2 a pitch of 33 becomes 66.
    const float pitch = (lineHeight + lineSpaceY) * Align2d::referenceToCurrentScaleUniform.y;
    for (const GameTextElement& slot : slots)
    {
        slot.Render2d(line, textOffsetX, textOffsetY, aboveAll);
        // Moves on for free slots and slots of the other layer too, which keeps each slot on its
        // own line.
        line.y += pitch;
    }
    display.horizontalAlignment = savedAlignment;
    display.PopStyle();
}

void GameText::DebugRenderGameTextArea()
{
    ::Render2d& render2d = ::Render2d::Instance();
    const FRect window = Align2d::ConvertRect(gameTextWindow, Align2d::COORD_ALIGN_CENTER,
                                              Align2d::COORD_ALIGN_BOTTOMRIGHT_SCALE, Align2d::SIZE_SCALE_UNIFORM,
                                              Align2d::SIZE_SCALE_UNIFORM);
    render2d.RenderBox(window, Color::WHITE, false);
    // The window is already converted, so only the line height still needs the scale.
    FRect line(window.x, window.y, window.width, lineHeight * Align2d::referenceToCurrentScaleUniform.y);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        render2d.RenderBox(line, Color::WHITE, false);
        line.y += (lineHeight + lineSpaceY) * Align2d::referenceToCurrentScaleUniform.y;
    }
}

void GameText::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("GameText", name);
    serializer->Section("HudOverlayText", "Unknown");
    SerializeFinite(serializer, "left", gameTextWindow.x);
    SerializeFinite(serializer, "top", gameTextWindow.y);
    SerializeFinite(serializer, "width", gameTextWindow.width);
    SerializeFinite(serializer, "height", gameTextWindow.height);
    SerializeFinite(serializer, "line height", lineHeight);
    SerializeFinite(serializer, "line space Y", lineSpaceY);
    SerializeFinite(serializer, "textOffsetX", textOffsetX);
    SerializeFinite(serializer, "textOffsetY", textOffsetY);
    serializer->Update("fontName", gameTextFontName);
    serializer->SectionEnd();
    serializer->Hint("infoTexture", "filename");
    serializer->Update("infoTexture", infoTextureFilename);
    serializer->Update("infoColor", &infoColor);
    serializer->Hint("warningTexture", "filename");
    serializer->Update("warningTexture", warningTextureFilename);
    serializer->Update("warningColor", &warningColor);
    serializer->Update("debugShowArea", &debugShowGameTextArea);
    serializer->SectionEnd();
    // The window size, line metrics and file names decide the slots and icons, so both are rebuilt
    // after reading, and lines on show are lost.
    if (serializer->IsReading())
    {
        Destroy();
        Create();
    }
}
