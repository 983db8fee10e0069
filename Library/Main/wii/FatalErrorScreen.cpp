/*
 * Draws a full-screen error message in place of the game's picture. Render picks the text by error
 * type and by the language and region settings, measures it, blacks out the render target and
 * draws the text centred. Layout is the common base: measuring, drawing and GetLines all split the
 * text through it, so the measured size matches what is drawn as long as they wrap alike.
 * Horizontal sizes inside are in sixteenths of a pixel and become whole pixels when returned or
 * drawn. Init must have set the font values before a message is drawn, and Render calls it if that
 * has not happened.
 */
#include "Library/Main/wii/FatalErrorScreen.h"

#include "Library/CommonSettings.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Math/Matrix4.h"
#include "Library/Platform/GameQueries.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "Library/Util/FRect.h"

// clang-format off
const char* const FatalErrorScreen::ERROR_MESSAGE[LANGUAGE_ROWS * ERROR_COUNT] = {
    // English (Europe)
    "Please insert the Vorthaal Disc.",
    "Please insert the Vorthaal Disc.",
    "The Disc could not be read.\n\nPlease refer to the Wii Operations Manual for details.",
    "An error has occurred.\n\nPress the EJECT Button, remove the Disc, and turn off the power to the console. "
    "Please refer to the Wii Operations Manual for details.",
    "The Wii System Memory has been damaged.\n\nPlease refer to the Wii Operations Manual for details.",
    "An error occurred during the process of reading from or writing to the Wii System Memory.\n\n"
    "Please refer to the Wii Operations Manual for details.",
    // German
    "Bitte schiebe die Vorthaal-Disc ein.",
    "Bitte schiebe die Vorthaal-Disc ein.",
    "Die Disc konnte nicht gelesen werden.\n\nWeitere Informationen findest du in der Wii-Bedienungsanleitung.",
    "Ein Fehler ist aufgetreten.\n\nDr\xFC" "cke den EJECT-Knopf, entnimm die Disc und schalte die Konsole aus. "
    "Weitere Informationen findest du in der Wii-Bedienungsanleitung.",
    "Der Wii-Systemspeicher ist besch\xE4" "digt.\n\nWeitere Informationen findest du in der Wii-Bedienungsanleitung.",
    "Beim Lesen oder Beschreiben des Wii-Systemspeichers ist ein Fehler aufgetreten.\n\n"
    "Weitere Informationen findest du in der Wii-Bedienungsanleitung.",
    // French
    "Veuillez ins\xE9rer le disque Vorthaal.",
    "Veuillez ins\xE9rer le disque Vorthaal.",
    "Impossible de lire le disque.\n\nVeuillez vous r\xE9" "f\xE9rer au mode d'emploi de la Wii pour plus de d\xE9tails.",
    "Une erreur est survenue.\n\nAppuyez sur le bouton EJECT, retirez le disque et \xE9teignez la console. "
    "Veuillez vous r\xE9" "f\xE9rer au mode d'emploi de la Wii pour plus de d\xE9tails.",
    "La m\xE9moire de la console Wii est endommag\xE9" "e.\n\n"
    "Veuillez vous r\xE9" "f\xE9rer au mode d'emploi de la Wii pour plus de d\xE9tails.",
    "Une erreur est survenue pendant la lecture ou l'\xE9" "criture de la m\xE9moire de la console Wii.\n\n"
    "Veuillez vous r\xE9" "f\xE9rer au mode d'emploi de la Wii pour plus de d\xE9tails.",
    // Spanish
    "Inserta el disco de Vorthaal.",
    "Inserta el disco de Vorthaal.",
    "No se puede leer el disco.\n\nConsulta el manual de instrucciones de la consola Wii para obtener m\xE1s "
    "informaci\xF3n.",
    "Se ha producido un error.\n\nPulsa el bot\xF3n EJECT, extrae el disco y apaga la consola. Consulta el manual "
    "de instrucciones de la consola Wii para obtener m\xE1s informaci\xF3n.",
    "La memoria de la consola Wii est\xE1 da\xF1" "ada.\n\nConsulta el manual de instrucciones de la consola Wii "
    "para obtener m\xE1s informaci\xF3n.",
    "Se ha producido un error al leer o escribir en la memoria de la consola Wii.\n\nConsulta el manual de "
    "instrucciones de la consola Wii para obtener m\xE1s informaci\xF3n.",
    // Italian
    "Inserisci il disco di Vorthaal.",
    "Inserisci il disco di Vorthaal.",
    "Impossibile leggere il disco.\n\nPer maggiori informazioni, consulta il manuale di istruzioni della console Wii.",
    "Si \xE8 verificato un errore.\n\nPremi il pulsante EJECT, estrai il disco e spegni la console. Per maggiori "
    "informazioni, consulta il manuale di istruzioni della console Wii.",
    "La memoria della console Wii \xE8 danneggiata.\n\nPer maggiori informazioni, consulta il manuale di istruzioni "
    "della console Wii.",
    "Si \xE8 verificato un errore durante la lettura o la scrittura della memoria della console Wii.\n\nPer maggiori "
    "informazioni, consulta il manuale di istruzioni della console Wii.",
    // Dutch
    "Voer de disk van Vorthaal in.",
    "Voer de disk van Vorthaal in.",
    "De disk kan niet worden gelezen.\n\nRaadpleeg de handleiding van het Wii-systeem voor meer informatie.",
    "Er is een fout opgetreden.\n\nDruk op de EJECT-knop, verwijder de disk en zet de console uit. Raadpleeg de "
    "handleiding van het Wii-systeem voor meer informatie.",
    "Het interne geheugen van de Wii is beschadigd.\n\nRaadpleeg de handleiding van het Wii-systeem voor meer "
    "informatie.",
    "Er is een fout opgetreden bij het lezen van of schrijven naar het interne geheugen van de Wii.\n\nRaadpleeg de "
    "handleiding van het Wii-systeem voor meer informatie.",
    // French (Canada)
    "Veuillez ins\xE9rer le disque Vorthaal.",
    "Veuillez ins\xE9rer le disque Vorthaal.",
    "Le disque n'a pas pu \xEAtre lu.\n\nVeuillez consulter le mode d'emploi de la Wii pour plus de d\xE9tails.",
    "Une erreur s'est produite.\n\nAppuyez sur le bouton EJECT, retirez le disque et mettez la console hors tension. "
    "Veuillez consulter le mode d'emploi de la Wii pour plus de d\xE9tails.",
    "La m\xE9moire du syst\xE8me Wii a \xE9t\xE9 endommag\xE9" "e.\n\nVeuillez consulter le mode d'emploi de la Wii pour "
    "plus de d\xE9tails.",
    "Une erreur s'est produite lors de la lecture ou de l'\xE9" "criture de la m\xE9moire du syst\xE8me Wii.\n\n"
    "Veuillez consulter le mode d'emploi de la Wii pour plus de d\xE9tails.",
    // Spanish (Mexico)
    "Por favor, inserta el disco Vorthaal.",
    "Por favor, inserta el disco Vorthaal.",
    "No se pudo leer el disco.\n\nConsulta el manual de operaciones de Wii para obtener m\xE1s detalles.",
    "Ocurri\xF3 un error.\n\nOprime el bot\xF3n EJECT, saca el disco y apaga la consola. Consulta el manual de "
    "operaciones de Wii para obtener m\xE1s detalles.",
    "La memoria del sistema Wii est\xE1 da\xF1" "ada.\n\nConsulta el manual de operaciones de Wii para obtener m\xE1s "
    "detalles.",
    "Ocurri\xF3 un error al leer o escribir en la memoria del sistema Wii.\n\nConsulta el manual de operaciones de "
    "Wii para obtener m\xE1s detalles.",
    // English (America)
    "Please insert the Vorthaal disc.",
    "Please insert the Vorthaal disc.",
    "The disc could not be read.\n\nRefer to the Wii Operations Manual for details.",
    "An error has occurred.\n\nPress the Eject Button, remove the disc, and turn off the power to the console. "
    "Refer to the Wii Operations Manual for details.",
    "The Wii System Memory has been damaged.\n\nRefer to the Wii Operations Manual for details.",
    "An error occurred while reading from or writing to the Wii System Memory.\n\nRefer to the Wii Operations "
    "Manual for details.",
};
// clang-format on

namespace
{

// The host font has one sheet of characters.
constexpr int FONT_SHEET = 0;

} // namespace

void FatalErrorScreen::Init()
{
    // The console loads its ROM font here; the host font needs no memory.
    fontSize = static_cast<short>(FONT_CELL_WIDTH * 16);
    // A negative spacing pulls characters together: a 12-pixel cell gives 192, less 16 leaves 176
    // sixteenths, so each character moves the pen 11 pixels.
    fontSpace = -16;
    // -1 matches no sheet, so the first character drawn binds its sheet.
    lastSheet = -1;
    isFontLoaded = true;
}

// Settings pick one of the nine rows of ERROR_MESSAGE. Rows 0 to 7 are the language number itself;
// row 8 has no language number of its own and is reached by English together with the America
// region.
int FatalErrorScreen::GetLanguageRow()
{
    const CommonSettings& settings = CommonSettings::Instance();
    if (settings.language == CommonSettings::LANGUAGE_ENGLISH &&
        settings.region == CommonSettings::REGION_AMERICA)
        return 8;
    // A language outside 0 to 7 falls back to row 0, European English, which keeps the table index
    // in range.
    const int row = settings.language;
    return row < 0 || row > 7 ? 0 : row;
}

// The table is flat, one language after the other, with the texts of a language in ErrorType
// order. With six texts a row, German (row 1) and type 3 give index 1 * 6 + 3 = 9.
const char* FatalErrorScreen::GetMessage(ErrorType type)
{
    // The type is checked before it is used as an index; an unknown one shows the general fatal
    // message instead of reading outside the table.
    if (type < 0 || type >= ERROR_COUNT)
        type = ERROR_DVD_FATAL;
    return ERROR_MESSAGE[GetLanguageRow() * ERROR_COUNT + type];
}

// Bookkeeping and pending requests come first and happen on each call, even one that then draws
// nothing. The drawing part runs from start to finish under the render lock and presents its own
// frame, so the caller has nothing left to show.
void FatalErrorScreen::Render(ErrorType type, bool force)
{
    // Set ahead of the early return below, so FrameLoop::PresentFrame draws its black frame even
    // after a call that was not allowed to draw.
    wasError = true;
    // The range check guards the array, since GetMessage accepts types outside it. The count goes
    // up per call, whether or not a frame is drawn.
    if (type >= 0 && type < ERROR_COUNT)
        ++renderCount[type];
    // Stands before the draw check so that a reset or power request is served even when this call
    // comes from another thread or the screen is disabled.
    if (type == ERROR_DVD_NO_DISC || type == ERROR_DVD_WRONG_DISC || type == ERROR_DVD_RETRY)
        DoResetOrShutdown();
    // force overrides both conditions: the isEnabled switch and the main-thread rule.
    if (!force && (!isEnabled || !IsMainThread()))
        return;
    if (!isFontLoaded)
        Init();

    GameQueries& game = GameQueries::Get();
    game.MuteVideo(true);
    game.DisableRumbleUntilUpdate();
    SoundEngine::Instance().DisableUntilUpdate();

    // Held until after the last use of the graphics objects. There is no return in between; one
    // added there would have to release the lock first.
    GlobalSyncPoint::AcquireRenderLock();
    const char* message = GetMessage(type);
    // Measured with wrapping on because FPuts wraps too; otherwise the text would be off centre.
    // "Please insert the Vorthaal Disc." has 32 characters, so it is 32 * 176 / 16 = 352 pixels
    // wide and starts at x = 144 on a target 640 pixels wide.
    const int textWidth = GetTextWidth(message, true);
    const int textHeight = GetTextHeight(message);
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.Sync();
    graphics.BeginRender();
    const RenderTarget* target = graphics.GetRenderTarget();
    const int width = target->GetWidth();
    const int height = target->GetHeight();
    // The whole target is filled, so nothing of an earlier picture is left around the text.
    graphics.ColorRegion(IRect(0, 0, width, height), Color::BLACK);
    // Plain 2D drawing: no culling, lighting, fog, depth or blending; the
    // stand-in device keeps no such states, so there is nothing to record.
    FPuts(static_cast<short>((width - textWidth) / 2), static_cast<short>((height - textHeight) / 2), 0,
          message);
    graphics.EndRender();
    graphics.Present();
    graphics.Sync();
    // Forgets the bound sheet, so the next message binds it again rather than relying on a binding
    // from before other drawing.
    lastSheet = -1;
    graphics.SetTextureMatrix(Matrix4::IDENTITY, 0);
    if (graphics.renderDevice)
        graphics.renderDevice->SetLost(true);
    GlobalSyncPoint::ReleaseRenderLock();
}

int FatalErrorScreen::CharAdvance(unsigned char) const
{
    // Every character of the host font is one cell wide: its width in
    // pixels minus one.
    return fontSpace + fontSize * FONT_CELL_WIDTH / FONT_CELL_WIDTH;
}

// Splits text in one pass into lines of begin, end and width. The lines point into text and copy
// nothing, so text must outlive them. Null gives no lines, while an empty string gives one empty
// line.
void FatalErrorScreen::Layout(const char* text, bool wrap, std::vector<Line>& lines) const
{
    lines.clear();
    if (!text)
        return;
    Line line{text, text, 0};
    const char* p = text;
    while (*p)
    {
        // A newline ends the line whether or not wrapping is on. Of two in a row, the second
        // closes an empty line, which shows as a blank row between paragraphs.
        if (*p == '\n')
        {
            line.end = p;
            lines.push_back(line);
            line = Line{p + 1, p + 1, 0};
            ++p;
            continue;
        }
        // Breaks are considered at spaces alone, so a single word wider than WRAP_WIDTH is not
        // split and runs past the limit.
        if (*p == ' ' && wrap)
        {
            // Measures the next word up to a space, newline or the end without moving p, so the
            // break can be made before the word is added.
            int wordWidth = 0;
            const char* q = p + 1;
            while (*q && *q != ' ' && *q != '\n')
                wordWidth += CharAdvance(static_cast<unsigned char>(*q++));
            // After 30 characters (5280), a 6-letter word gives 6336 and stays on the line; a
            // 7-letter word gives 6512, over 6400, and moves to the next.
            if (line.width + wordWidth > WRAP_WIDTH)
            {
                // A new line starts and the space is dropped.
                line.end = p;
                lines.push_back(line);
                line = Line{p + 1, p + 1, 0};
                ++p;
                continue;
            }
        }
        line.width += CharAdvance(static_cast<unsigned char>(*p));
        ++p;
    }
    // The last line has no newline or wrap to close it, so it is added here. Text ending in a
    // newline therefore gets an empty last line.
    line.end = p;
    lines.push_back(line);
}

int FatalErrorScreen::GetTextWidth(const char* text, bool wrap) const
{
    std::vector<Line> lines;
    Layout(text, wrap, lines);
    int widest = 0;
    for (const Line& line : lines)
        if (line.width > widest)
            widest = line.width;
    // Adding 15 before the division rounds up: 176 gives 11 pixels and 177 would give 12.
    return (widest + 15) / 16;
}

// Blank lines count as well. "The Wii System Memory has been damaged." wraps into two lines, the
// blank line follows, and the manual sentence takes two more: 5 * 24 = 120 pixels. Null text has
// height 0.
int FatalErrorScreen::GetTextHeight(const char* text) const
{
    std::vector<Line> lines;
    Layout(text, true, lines);
    return static_cast<int>(lines.size()) * FONT_LEADING;
}

// Copies each line into a string of its own, so the result stays valid after text is gone.
std::vector<std::string> FatalErrorScreen::GetLines(const char* text, bool wrap) const
{
    std::vector<Line> lines;
    Layout(text, wrap, lines);
    std::vector<std::string> out;
    for (const Line& line : lines)
        out.emplace_back(line.begin, line.end);
    return out;
}

void FatalErrorScreen::FPuts(short x, short y, short, const char* text)
{
    std::vector<Line> lines;
    Layout(text, true, lines);
    int row = y;
    for (const Line& line : lines)
    {
        // The pen stays in sixteenths and is divided only for drawing, so fractions of a pixel
        // would add up along the line instead of being lost at each character.
        int pen = x * 16;
        for (const char* c = line.begin; c != line.end; ++c)
        {
            // The cast keeps accented ISO 8859-1 bytes such as 0xE9 in the range 0 to 255 where
            // char is signed.
            DrawFontChar(pen / 16, row, static_cast<unsigned char>(*c));
            pen += CharAdvance(static_cast<unsigned char>(*c));
        }
        // Moves down for empty lines too, in step with GetTextHeight.
        row += FONT_LEADING;
    }
}

void FatalErrorScreen::DrawFontChar(int x, int y, unsigned char c)
{
    // A space needs no quad or sheet; FPuts still moves the pen past it.
    if (c == ' ')
        return;
    LoadSheet(FONT_SHEET);
    Render2d::Instance().RenderQuad(FRect(static_cast<float>(x), static_cast<float>(y),
                                          static_cast<float>(FONT_CELL_WIDTH),
                                          static_cast<float>(FONT_LEADING)),
                                    nullptr, Color::WHITE, nullptr, false);
}

// Render resets lastSheet after each message, so a sheet counts as bound for the length of one
// message at most.
void FatalErrorScreen::LoadSheet(int sheet)
{
    // Binds a sheet only when it changes.
    if (sheet == lastSheet)
        return;
    lastSheet = sheet;
}
