// The HUD's context-action line (the inner monologue's subtitles use it).
#include "Game/HUD/Hud.h"

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Util/String.h"

namespace
{

constexpr const char* CONTEXT_LINE_FONT = "normal";
// The band on the 1024 x 576 reference screen, and the box's darkness.
constexpr float CONTEXT_BAND_TOP = 470.0f;
constexpr float CONTEXT_BAND_HEIGHT = 70.0f;
constexpr float CONTEXT_BAND_MARGIN = 112.0f;
constexpr float CONTEXT_BOX_ALPHA = 0.55f;

} // namespace

// The line is drawn only in the frame whose number contextActionFrame holds, so a text that is not
// stamped anew drops off the screen by itself and nobody has to clear it.
void Hud::RenderContextActionLine()
{
    if (contextActionText.empty() || contextActionFrame != TimeInfo::Instance().gameFrames)
        return;
    const Align2d::ReferenceScreenScope layout(1024.0f, 576.0f, Align2d::currentSize.x, Align2d::currentSize.y);
    // The band spans x 112 to 912, since 1024 - 2 * 112 = 800, and y 470 to 540, which leaves 36
    // units below it on the reference screen.
    const FRect band = Align2d::ConvertRect(
        FRect(CONTEXT_BAND_MARGIN, CONTEXT_BAND_TOP, 1024.0f - 2.0f * CONTEXT_BAND_MARGIN, CONTEXT_BAND_HEIGHT),
        Align2d::COORD_ALIGN_CENTER, Align2d::COORD_ALIGN_CENTER, Align2d::SIZE_SCALE_UNIFORM,
        Align2d::SIZE_SCALE_UNIFORM);
    Render2d::Instance().RenderQuad(band, Color(0.0f, 0.0f, 0.0f, CONTEXT_BOX_ALPHA));
    TextDisplay& text = TextDisplay::Instance();
    // TextDisplay is shared, so the style changes stay between PushStyle and PopStyle; without the
    // pair the font and colours would leak into whatever text is drawn next.
    text.PushStyle();
    text.SetFont(CONTEXT_LINE_FONT);
    text.fontStyle.hasGradient = false;
    text.fontStyle.textColor[0] = text.fontStyle.textColor[1] = Color::WHITE;
    text.Draw(contextActionText.c_str(), band);
    text.PopStyle();

    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled() && contextActionDrawn != contextActionText)
    {
        const FRect& screen = Align2d::fullscreenRect;
        account.Note(String::Create("HUD context-action line drawn within (%.3f, %.3f)-(%.3f, %.3f) of the screen",
                                    static_cast<double>(band.x / screen.width),
                                    static_cast<double>(band.y / screen.height),
                                    static_cast<double>((band.x + band.width) / screen.width),
                                    static_cast<double>((band.y + band.height) / screen.height))
                         .c_str());
    }
    // Remembering the text keeps the note above to one per change of text instead of one per
    // frame.
    contextActionDrawn = contextActionText;
}
