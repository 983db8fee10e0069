#pragma once
// A line-based key file with named sections, read whole and queried by key:
//   # comment (only a "#" in the first column)
//   SECTION name
//   key value value ...
//   ENDSECTION
// Keywords, keys and section names compare without regard to letter case.

#include "Library/Util/String.h"
#include "Library/Util/StringTokenizer.h"

#include <vector>

class File;

class Settings
{
public:
    static constexpr int LINE_LIMIT = 255;

    // False (with a report) when the file cannot be opened; the object then
    // keeps no lines.
    bool Load(const char* fileName);
    // Appends the lines of an open file (not closed here).
    void LoadFromFile(File* file);
    // Appends the lines of a text.
    void LoadFromText(const char* text);

    // The whole line of the first key line of that key; with a section only
    // lines between "SECTION section" and the next "ENDSECTION" count.
    bool GetLine(String& line, const char* key, const char* section) const;
    // The line at index among the non-empty, non-comment lines of the section.
    bool GetLine(String& line, const char* section, int index) const;
    bool HasLine(const char* key, const char* section) const;
    // The key's line split at spaces and tabs (empty when the key is missing).
    StringTokenizer GetTokens(const char* key, const char* section) const;
    // The first value after the key ("", 0 or false when there is none).
    String GetString(const char* key, const char* section) const;
    float GetFloat(const char* key, const char* section) const;
    bool GetBool(const char* key, const char* section) const;

    const String& GetFileName() const { return fileName; }
    const std::vector<String>& GetLines() const { return settings; }
    void Clear() { settings.clear(); }

private:
    String fileName;
    std::vector<String> settings;
};
