#pragma once
// Every localized text of the current language by text id and variant, read
// from the language's table file ("<CP>\Text\text_<code>.csv"): one line a
// text, "id;text;comment", 8-bit Windows-1252. The texts may hold the text
// display's markup; they are handed out as they stand.

#include "Library/Base/Singleton.h"
#include "Library/CommonSettings.h"
#include "Library/Util/String.h"

#include <map>

class TextManager : public Singleton<TextManager>
{
public:
    // A line and the text read from it hold at most this many characters;
    // longer ones are cut.
    static constexpr int LINE_LIMIT = 9999;

    // Loads the table of the language (its code from the engine settings).
    bool Init(CommonSettings::Language language);
    // Reads one table file; its ids replace all variants of the same ids
    // already held, other ids stay. False when the file is empty or cannot be
    // read (nothing changes then).
    bool AddTextFile(const char* path);
    // Reads a table from memory, as AddTextFile does with a file's bytes.
    void AddTextData(const char* data, unsigned length);
    // Variant `variant` (0 the first) of text `id`; for a missing one "(#id)"
    // in a buffer that the next miss overwrites.
    const char* GetText(int id, int variant);
    bool HasText(int id, int variant) const;
    bool Exit();

    // Entries of one id keep their file order: the n-th is variant n.
    std::multimap<int, String> text;
    char notFound[32] = {};
};
