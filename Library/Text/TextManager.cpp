#include "Library/Text/TextManager.h"

#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Memory/MemoryUtil.h"
#include "Library/Platform/Platform.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace
{

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char QUOTE = '"';
constexpr char FIELD = ';';
// Stands for a semicolon that must not end the field.
constexpr char ESCAPED_FIELD = 1;
// Keeps the length rounded up to whole 32-byte units within an unsigned.
constexpr unsigned MAX_FILE_LENGTH = 0x7FFFFFE0u;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool IsBlankLine(const char* line)
{
    while (IsBlank(*line))
        ++line;
    return *line == 0;
}

// The decimal id at the start of a line, read like "%d": blanks, a sign,
// digits. False without digits.
// end, when given, gets the first character after the digits.
bool ReadId(const char* line, int& id, const char** end = nullptr)
{
    const char* p = line;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < 0x80000000LL)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    // Out-of-range ids saturate, as the C library's reader leaves them.
    if (value > 0x7FFFFFFFLL)
        value = 0x7FFFFFFFLL;
    if (value < -0x80000000LL)
        value = -0x80000000LL;
    id = static_cast<int>(value);
    if (end != nullptr)
        *end = p;
    return true;
}

// The second ';'-separated field of the line, unquoted, into text.
void ReadTextField(const char* line, char* text)
{
    int length = 0;
    const char* p = line;
    while (*p && *p != FIELD)
        ++p;
    if (*p == FIELD)
    {
        ++p;
        bool quoted = false;
        for (; *p; ++p)
        {
            char c = *p;
            if (c == QUOTE)
            {
                if (p[1] != QUOTE)
                {
                    quoted = !quoted;
                    continue;
                }
                ++p;
            }
            else if (c == FIELD && !quoted)
                break;
            else if (c == ESCAPED_FIELD)
                c = FIELD;
            if (length < TextManager::LINE_LIMIT)
                text[length++] = c;
        }
    }
    text[length] = 0;
}

// The text file AddTextData is reading for AddTextFile, named in reports;
// null for data given directly.
thread_local const char* fileBeingRead = nullptr;

} // namespace

bool TextManager::Init(CommonSettings::Language language)
{
    const String path = String("<CP>\\Text\\text_") +
                        String(CommonSettings::Instance().GetLanguageStringDSV(language)) + String(".csv");
    return AddTextFile(path.c_str());
}

bool TextManager::AddTextFile(const char* path)
{
    FileSystem& fs = FileSystem::Instance();
    const unsigned length = fs.FileLength(path, true);
    if (length == 0 || length > MAX_FILE_LENGTH)
        return false;
    // Whole 32-byte units in 32-byte aligned memory, as the disc reads them:
    // any other read is served byte by byte through the file's read buffer.
    const unsigned padded = MemoryUtil::RoundUp<unsigned>(length, 32);
    struct AlignedDelete
    {
        void operator()(char* block) const { ::operator delete[](block, std::align_val_t(32)); }
    };
    PushHint(HEAPHINT_MEM1_TEMP);
    BeginAllocGroup(ALLOCGROUP_INGAME_TEXTS);
    const std::unique_ptr<char[], AlignedDelete> buffer(
        static_cast<char*>(::operator new[](padded, std::align_val_t(32), std::nothrow)));
    EndAllocGroup();
    PopHint();
    if (!buffer || fs.OpenToMemory(path, buffer.get(), padded) < length)
        return false;
    fileBeingRead = path;
    AddTextData(buffer.get(), length);
    fileBeingRead = nullptr;
    return true;
}

void TextManager::AddTextData(const char* data, unsigned length)
{
    std::multimap<int, String> added;
    char line[LINE_LIMIT + 1];
    char field[LINE_LIMIT + 1];
    PushHint(HEAPHINT_MEM1_TEMP);
    unsigned at = 0;
    unsigned lineEnds = 0; // line feeds before the line being read
    bool endedALine = false;
    while (at < length)
    {
        // Line ends (and any line feed) between lines are skipped.
        while (at < length && (data[at] == CR || data[at] == LF))
        {
            endedALine = true;
            lineEnds += data[at++] == LF ? 1u : 0u;
        }
        if (at >= length)
            break;
        const unsigned lineNumber = lineEnds + 1;
        int n = 0;
        int control = -1; // the first control byte of the line
        for (; at < length && data[at] != CR; ++at)
            if (data[at] != LF && n < LINE_LIMIT)
            {
                if (control < 0 && static_cast<unsigned char>(data[at]) < 0x20 && data[at] != '\t')
                    control = static_cast<unsigned char>(data[at]);
                line[n++] = data[at];
            }
        line[n] = 0;
        if (fileBeingRead != nullptr && control >= 0)
            Warning("TextManager: '%s', line %u holds the control byte 0x%02x: its text is damaged%s\n",
                    fileBeingRead, lineNumber, static_cast<unsigned>(control),
                    control == 0 ? " and ends there" : "");
        // Damage must not take texts away in silence: in a table whose lines
        // end, a last line without its end is where the file was cut. A
        // table of one line may end without one.
        if (fileBeingRead != nullptr && endedALine && at >= length && line[0] != '#')
            File::ReportCutLine("TextManager", fileBeingRead, lineNumber);
        int id = 0;
        if (line[0] == '#' || IsBlankLine(line))
            continue;
        const char* afterId = nullptr;
        if (!ReadId(line, id, &afterId))
        {
            if (fileBeingRead != nullptr)
                Warning("TextManager: '%s', line %u does not start with a text id: it is left out\n",
                        fileBeingRead, lineNumber);
            continue;
        }
        while (IsBlank(*afterId))
            ++afterId;
        if (fileBeingRead != nullptr && *afterId != FIELD && std::strchr(afterId, FIELD) != nullptr)
            Warning("TextManager: '%s', line %u: other characters follow the text id %d before its ';': it is "
                    "read as text %d\n",
                    fileBeingRead, lineNumber, id, id);
        if (fileBeingRead != nullptr && std::strchr(line, FIELD) == nullptr)
            Warning("TextManager: '%s', line %u: text %d has no ';' before its text: it reads as empty\n",
                    fileBeingRead, lineNumber, id);
        ReadTextField(line, field);
        added.emplace_hint(added.end(), id, String(field));
    }
    PopHint();

    BeginAllocGroup(ALLOCGROUP_INGAME_TEXTS);
    for (auto it = added.begin(); it != added.end(); it = added.upper_bound(it->first))
        text.erase(it->first);
    for (const auto& entry : added)
        text.insert(entry);
    EndAllocGroup();
}

const char* TextManager::GetText(int id, int variant)
{
    if (variant >= 0)
    {
        auto range = text.equal_range(id);
        for (auto it = range.first; it != range.second; ++it, --variant)
            if (variant == 0)
                return it->second.c_str();
    }
    std::snprintf(notFound, sizeof(notFound), "(#%d)", id);
    return notFound;
}

bool TextManager::HasText(int id, int variant) const
{
    if (variant < 0)
        return false;
    auto range = text.equal_range(id);
    return std::distance(range.first, range.second) > variant;
}

bool TextManager::Exit()
{
    text.clear();
    return true;
}
