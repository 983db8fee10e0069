/*
 * Reads a video's subtitle text into a list of timed entries and draws the one that fits the
 * current video time. Loading runs from LoadTextFile through ParseText to ParseSubtitleEntry;
 * after that SetTime moves currentIndex along the list and Render asks GetCurrentEntry what to
 * show. The search steps from neighbour to neighbour, so the entries have to be in rising time
 * order. Parsing appends, so UnloadTextFile must run between two videos or their lines end up in
 * one list.
 */
#include "Game/Cutscene/SubtitlePlayer.h"

#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/Text/GameText.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Math/Vector2.h"
#include "Library/Text/TextDisplay.h"

#include <cstdlib>
#include <cstring>
#include <string>

SubtitlePlayer::SubtitlePlayer(CommonSettings::Language language)
{
    languagePrefix = CommonSettings::GetLanguageString(language);
    languagePrefix += "/";
}

String SubtitlePlayer::GetSubtitlePath(const char* name) const
{
    String path = "<CP>/Videos/Subtitles/";
    path += languagePrefix;
    path += name;
    path += ".txt";
    return path;
}

bool SubtitlePlayer::LoadTextFile(const char* name)
{
    FileSystem& files = FileSystem::Instance();
    const String path = GetSubtitlePath(name);
    // A length of 0 skips the open, so an empty file is noted and refused just like one that
    // cannot be opened.
    const unsigned length = files.FileLength(path.c_str(), true);
    File* file = length != 0 ? files.OpenRead(path.c_str()) : nullptr;
    RunAccount& account = RunAccount::Instance();
    if (!file)
    {
        if (account.IsEnabled())
            account.Note(String::Create("cutscene subtitles %s: none", path.c_str()).c_str());
        return false;
    }
    std::string buffer(length, '\0');
    const unsigned read = file->Read(buffer.data(), length);
    files.Close(file);
    // Entries may be left from an earlier load; the count taken here keeps the account to the
    // lines this file added.
    const size_t first = subtitles.size();
    ParseText(buffer.data(), read < length ? read : length);
    if (account.IsEnabled())
    {
        account.Note(String::Create("cutscene subtitles %s: %d lines", path.c_str(), int(subtitles.size() - first))
                         .c_str());
        for (size_t i = first; i < subtitles.size(); ++i)
            account.Note(String::Create("cutscene subtitle %d from %.2f to %.2f s: %s", int(i - first) + 1,
                                        static_cast<double>(subtitles[i].startTime),
                                        static_cast<double>(subtitles[i].endTime), subtitles[i].text.c_str())
                             .c_str());
    }
    return true;
}

void SubtitlePlayer::UnloadTextFile()
{
    currentIndex = 0;
    // Swapping with an empty temporary gives the memory back, which clear() is not bound to do.
    std::vector<SubtitleEntry>().swap(subtitles);
}

void SubtitlePlayer::ParseText(const char* data, size_t size)
{
    const size_t first = subtitles.size();
    std::string line;
    size_t i = 0;
    while (i < size)
    {
        while (i < size && (data[i] == '\r' || data[i] == '\n'))
            ++i;
        if (i >= size)
            break;
        line.clear();
        // Only a CR ends the line. An LF in mid-line is dropped and joins the text on both sides,
        // and bytes past MAX_LINE_BYTES are consumed without being stored.
        for (; i < size && data[i] != '\r'; ++i)
            if (data[i] != '\n' && line.size() < MAX_LINE_BYTES)
                line.push_back(data[i]);
        // line[0] exists: the first byte was neither CR nor LF, so at least one was stored.
        if (line[0] != '#')
            ParseSubtitleEntry(line.data(), line.size());
    }
    // An open line ends where the next one starts.
    for (size_t e = first; e + 1 < subtitles.size(); ++e)
        if (subtitles[e].endTime < 0.0f)
            subtitles[e].endTime = subtitles[e + 1].startTime;
}

// "1.5;4;Hello" gives start 1.5, end 4 and the text Hello; "1.5;Hello" leaves endTime at -1 for
// ParseText to close. A line without a semicolon adds nothing, and text after a third semicolon is
// cut off.
void SubtitlePlayer::ParseSubtitleEntry(const char* line, size_t length)
{
    const std::string text(line, length);
    const size_t a = text.find(';');
    if (a == std::string::npos)
        return;
    const size_t b = text.find(';', a + 1);
    SubtitleEntry entry;
    entry.startTime = std::strtof(text.substr(0, a).c_str(), nullptr);
    std::string shown;
    if (b == std::string::npos)
        shown = text.substr(a + 1);
    else
    {
        entry.endTime = std::strtof(text.substr(a + 1, b - a - 1).c_str(), nullptr);
        const size_t c = text.find(';', b + 1);
        shown = text.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
    }
    entry.text = "<center>";
    entry.text += shown.c_str();
    entry.text += "</center>";
    subtitles.push_back(entry);
}

// Going forward skips entries whose end has passed, so in a gap the index already points at the
// next line. With entries 1-3 and 5-7, time 4 selects the second, and GetCurrentEntry returns null
// until 5. Jumping back from 6 to 2 steps down to the first again.
void SubtitlePlayer::SetTime(float t)
{
    // Signed on purpose: an empty list gives -1, which stops both loops before they index
    // anything.
    const int last = int(subtitles.size()) - 1;
    if (t > currentTime)
    {
        // An open last line lasts to the video's end.
        while (currentIndex < last && subtitles[size_t(currentIndex)].endTime >= 0.0f &&
               t > subtitles[size_t(currentIndex)].endTime)
            ++currentIndex;
    }
    else
    {
        while (currentIndex > 0 && currentIndex <= last && t < subtitles[size_t(currentIndex)].startTime)
            --currentIndex;
    }
    currentTime = t;
}

// Both ends of the interval count as shown. The pointer leads into the vector, so it is no longer
// valid after the next parse or unload.
const SubtitlePlayer::SubtitleEntry* SubtitlePlayer::GetCurrentEntry() const
{
    if (currentIndex < 0 || size_t(currentIndex) >= subtitles.size())
        return nullptr;
    const SubtitleEntry& entry = subtitles[size_t(currentIndex)];
    const bool open = entry.endTime < 0.0f;
    if (entry.startTime > currentTime || (!open && currentTime > entry.endTime))
        return nullptr;
    return &entry;
}

void SubtitlePlayer::Render()
{
    const SubtitleEntry* entry = GetCurrentEntry();
    if (!entry || !GameSettings::Instance().AreSubtitlesEnabled())
        return;
    TextDisplay& display = TextDisplay::Instance();
    display.PushStyle();
    display.SetFont("normal");
    const Color color = GameText::Instance().infoColor;
    display.fontStyle.textColor[0] = display.fontStyle.textColor[1] = color;
    Vector2 scale;
    FRect rect;
    GetTextSettings(scale, rect);
    display.fontStyle.scaleX = scale.x;
    display.fontStyle.scaleY = scale.y;
    // These two are members of the display, not of fontStyle, so they are saved and put back by
    // hand.
    const TextDisplay::Alignment savedAlignment = display.verticalBlockAlignment;
    const bool savedRatio = display.ratioCorrection;
    display.verticalBlockAlignment = TextDisplay::BOTTOM;
    display.ratioCorrection = true;
    display.Draw(entry->text.c_str(), rect);
    display.verticalBlockAlignment = savedAlignment;
    display.ratioCorrection = savedRatio;
    display.PopStyle();
}

void SubtitlePlayer::GetTextSettings(Vector2& scale, FRect& rect) const
{
    Align2d::ReferenceScreenScope saved(Align2d::referenceSize.x, Align2d::referenceSize.y, Align2d::currentSize.x,
                                        Align2d::currentSize.y);
    MenuRectStack stack;
    Hud::PushLayout(stack);
    auto toScreen = [&stack](const FRect& r) {
        Vector2 corners[4];
        stack.Transform(Align2d::ConvertRect(r, Align2d::COORD_ALIGN_CENTER, Align2d::COORD_ALIGN_TOPLEFT_SCALE,
                                             Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM),
                        corners);
        return FRect(corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
    };
    // A 1 by 1 square sent through the same transform as the area yields the text scale: if it
    // comes out 1.5 wide, the letters are scaled by 1.5 and a 700 wide area becomes 1050.
    const FRect unit = toScreen(FRect(0.0f, 0.0f, 1.0f, 1.0f));
    scale = Vector2(unit.width, unit.height);
    rect = toScreen(area);
}
