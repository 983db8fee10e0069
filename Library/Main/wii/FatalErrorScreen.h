#pragma once
// The console's mandatory disc and system-memory error messages, drawn in the
// built-in font in the player's language, centred in white over black, while
// the disc or flash code waits for the problem to clear. The host stands in a
// fixed font of FONT_CELL_WIDTH x FONT_LEADING pixels for the console's ROM
// font; each character is drawn as one quad.

#include "Library/Base/Singleton.h"
#include "Library/File/wii/FileErrorPresenter.h"

#include <atomic>
#include <string>
#include <vector>

class FatalErrorScreen : public Singleton<FatalErrorScreen>
{
public:
    // The messages the disc and flash code asks for.
    using ErrorType = FileErrorPresenter::ErrorType;
    using enum FileErrorPresenter::ErrorType;

    // Rows: English (Europe), German, French, Spanish, Italian, Dutch, French
    // (Canada), Spanish (Mexico), English (America). ISO 8859-1 texts.
    static constexpr int LANGUAGE_ROWS = 9;
    static const char* const ERROR_MESSAGE[LANGUAGE_ROWS * ERROR_COUNT];

    // The host font: every character one cell wide.
    static constexpr int FONT_CELL_WIDTH = 12;
    static constexpr int FONT_LEADING = 24;
    // Lines wrap at spaces beyond this width (in 1/16 pixel: 400 pixels).
    static constexpr int WRAP_WIDTH = 6400;

    void Init();
    // One frame of the message of `type`. Draws only on the main thread unless
    // forced; the player-clearable disc errors (types 0-2) serve a pending
    // reset or power request first.
    void Render(ErrorType type, bool force);

    // The message row for the engine settings' language and region.
    static int GetLanguageRow();
    static const char* GetMessage(ErrorType type);

    // Widest line in whole pixels (rounded up), wrapping at spaces when asked.
    int GetTextWidth(const char* text, bool wrap) const;
    // Lines (always wrapped) times the leading.
    int GetTextHeight(const char* text) const;
    // Draws the text from (x, y), one line under the other, wrapped.
    void FPuts(short x, short y, short z, const char* text);
    // The lines the text is drawn in (wrapped; the space at a wrap dropped).
    std::vector<std::string> GetLines(const char* text, bool wrap) const;

    bool isEnabled = true;
    // Set by every Render; the main loop reads and clears it.
    bool wasError = false;
    // Host addition: frames drawn per type, for tests of the waiting code
    // (read by other threads while the waiting one draws).
    std::atomic<unsigned> renderCount[ERROR_COUNT] = {};

private:
    struct Line
    {
        const char* begin;
        const char* end;
        int width; // 1/16 pixel
    };
    void Layout(const char* text, bool wrap, std::vector<Line>& lines) const;
    int CharAdvance(unsigned char c) const;
    void DrawFontChar(int x, int y, unsigned char c);
    void LoadSheet(int sheet);

    bool isFontLoaded = false;
    // The font's cell width x 16, and one pixel less between characters.
    short fontSize = FONT_CELL_WIDTH * 16;
    short fontSpace = -16;
    int lastSheet = -1;
};
