#pragma once
// The subtitles of a video in the current language: loads the video's
// subtitle file and shows the line that matches the video time.
//
// The file: 8-bit text, lines end in CR (LF bytes are dropped, runs of CR and
// LF between lines skipped), "#" starts a comment line, fields separated by
// ";": start;end;text, or start;text for a line left open. An open line ends
// where the next one starts (the last at the end of the video). A line holds
// at most MAX_LINE_BYTES bytes; the rest of a longer one is dropped.

#include "Library/CommonSettings.h"
#include "Library/Util/FRect.h"
#include "Library/Util/String.h"

#include <vector>

class Vector2;

class SubtitlePlayer
{
public:
    static constexpr size_t MAX_LINE_BYTES = 9999;

    struct SubtitleEntry
    {
        float startTime = 0.0f;
        float endTime = -1.0f; // -1: the file gives none
        String text;           // "<center>" text "</center>"
    };

    explicit SubtitlePlayer(CommonSettings::Language language);

    String GetSubtitlePath(const char* name) const;
    bool LoadTextFile(const char* name);
    void UnloadTextFile();
    // Parses a whole file image; the entries are appended.
    void ParseText(const char* data, size_t size);
    void SetTime(float t);
    void Update(float) {}
    void Render();
    void SetSubtitleArea(const FRect& value) { area = value; }
    void GetTextSettings(Vector2& scale, FRect& rect) const;
    // The entry shown at the current time, null for none.
    const SubtitleEntry* GetCurrentEntry() const;

    String languagePrefix;
    std::vector<SubtitleEntry> subtitles;
    FRect area{50.0f, 500.0f, 700.0f, 100.0f};
    float currentTime = 0.0f;
    int currentIndex = 0;

private:
    void ParseSubtitleEntry(const char* line, size_t length);
};
