/*
 * Turns objects into keyed text blocks and back, through the same Serialize calls in both
 * directions. On writing, Section, Update and SectionEnd print straight to the file. On reading,
 * the constructor cuts one block into a table of lines, and those same calls then look their names
 * up in it around a shared cursor, lineNum. ParseOpenFile drives a whole file: it finds an object
 * header, peeks at the class and name, gets the object, lets a serializer parse the block and fill
 * the object, then reports what was not looked up. Section and SectionEnd must come in pairs,
 * since the depth they count decides which lines a lookup may see.
 */
#include "Library/Main/AsciiSerializer.h"

#include "Library/Base/Object.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/DynamicObjectCreator.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/Half.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <new>

namespace
{

// Reads one line of at most limit characters, never more than the bytes left
// in the file. False at the end of the file. buffer holds limit + 1 bytes.
// cut: the file ends inside the line read (no line end follows it).
bool ReadLine(File* file, char* buffer, int limit, bool& cut)
{
    const unsigned length = file->Length();
    const unsigned position = file->Tell();
    if (position >= length)
        return false;
    const unsigned left = length - position;
    const int size = left < static_cast<unsigned>(limit) ? static_cast<int>(left) : limit;
    // The terminator in the last byte of the room bounds the strlen further down, however short
    // the line turns out to be.
    buffer[size] = 0;
    // The room is one more than the characters: the line reader keeps one
    // byte for the terminator.
    file->GetString(buffer, size + 1);
    buffer[size] = 0;
    // At the end a line that took no more bytes than its characters had no
    // line end to take.
    const unsigned after = file->Tell();
    // If the file ends in "abc", 3 bytes were taken for 3 characters and the line counts as cut.
    // With a line end behind it, 4 bytes were taken for 3 characters and it does not.
    cut = after >= length && after - position <= std::strlen(buffer);
    return true;
}

// Reads up to `count` numbers of a value into `out`, as many as the text
// has; one that is not finite leaves every component as it was.
void ReadFloats(const char* name, const char* text, float* const* out, int count)
{
    // Numbers separated by white space, up to the first text that is none.
    float read[4] = {};
    // The local array has four places, so count must not be above 4; the callers pass 2 to 4. The
    // text "1 2" read for a Vector3 gives used = 2: x and y are set and z keeps its value.
    int used = 0;
    const char* p = text;
    while (used < count)
    {
        const char* end = ReadFloat(p, &read[used]);
        if (end == p)
            break;
        ++used;
        p = end;
    }
    // The numbers are checked while still in the local array, so a bad third number cannot leave
    // the first two already stored.
    if (!AllFinite(name, text, read, used))
        return;
    for (int i = 0; i < used; ++i)
        *out[i] = read[i];
}

// As atof: 0 when the text holds no number.
double TextToDouble(const char* text)
{
    double value = 0.0;
    // A returned pointer equal to the start means that no number was read, so the result does not
    // depend on what the call left in value.
    if (ReadDouble(text, &value) == text)
        return 0.0;
    return value;
}

bool IsBlankOrComment(const char* line)
{
    while (*line == ' ' || *line == '\t' || *line == '\r' || *line == '\n')
        ++line;
    return *line == 0 || *line == '#';
}

// The text between the first two double quotes of line, cut there in place
// ("" when there are not two).
const char* QuotedText(char* line)
{
    // The result points into line, so it lives as long as that buffer does. The second quote is
    // overwritten, so another call on the same line finds one quote and returns "". Call it once
    // per line.
    char* first = std::strchr(line, '"');
    if (first == nullptr)
        return "";
    char* second = std::strchr(first + 1, '"');
    if (second == nullptr)
        return "";
    *second = 0;
    return first + 1;
}

} // namespace

uint32_t AsciiSerializer::CalcNameHash(const char* name)
{
    // Null and "" both hash to 0. The hash is a quick filter in FindLine, where strcmp still
    // decides, so a collision costs time and not correctness.
    uint32_t hash = 0;
    if (name == nullptr)
        return hash;
    for (const char* p = name; *p; ++p)
    {
        // For "ab": 'a' gives 0x61, the rotation makes that 0x3080, and 'b' (0x62) turns it into
        // 0x30E2.
        hash = (hash << 7) | (hash >> 25);
        // The sign extension matters for bytes from 0x80 up: they flip the upper 24 bits too.
        // Taking them as unsigned would change the hash of such names.
        hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return hash;
}

AsciiSerializer::AsciiSerializer(File* file_, bool isWriting_) : file(file_), isWriting(isWriting_)
{
    // A reader parses its block at once, so the file must already stand at the block's start.
    // Without a file the table stays empty and lookups find nothing. reportName stays null here,
    // which turns the reports about the block off.
    if (!isWriting && file != nullptr)
        ParseBlock();
}

// A null fileName becomes "", because a non-null reportName is what switches reporting on. The
// pointer is kept as it is, so the text must outlive the serializer.
AsciiSerializer::AsciiSerializer(File* file_, const char* fileName, unsigned firstLine_)
    : file(file_), isWriting(false), reportName(fileName != nullptr ? fileName : ""), firstLine(firstLine_)
{
    if (file != nullptr)
        ParseBlock();
}

AsciiSerializer::~AsciiSerializer() = default;

namespace
{

// The top bit of an offset says that the text lies in sideText and not in lineText. Offsets into
// lineText must therefore stay below 0x80000000.
constexpr uint32_t SIDE_TEXT = 0x80000000u;

bool IsTextLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The lines of a block that are neither keys nor sections and still belong
// there: blank, comment, an opening brace, the class line.
bool IsKnownOtherLine(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == 0 || *p == '#' || *p == '/' || *p == '{' || std::strncmp(p, "class type:", 11) == 0;
}

} // namespace

const char* AsciiSerializer::GetText(uint32_t offset) const
{
    // NO_TEXT has the SIDE_TEXT bit set as well, so it must be tested first, or it would be taken
    // for a huge offset into sideText.
    if (offset == NO_TEXT)
        return "";
    if (offset & SIDE_TEXT)
        return sideText.data() + (offset & ~SIDE_TEXT);
    return lineText.data() + offset;
}

uint32_t AsciiSerializer::AddSideText(const char* begin, const char* end)
{
    // The offset is taken before the insert, so it names the first character of the new text. The
    // first text kept gets 0x80000000, and one after a 4-character text gets 0x80000005, counting
    // the terminator.
    const uint32_t offset = static_cast<uint32_t>(sideText.size()) | SIDE_TEXT;
    sideText.insert(sideText.end(), begin, end);
    sideText.push_back(0);
    return offset;
}

bool AsciiSerializer::ReadMore(unsigned& chunk)
{
    // The buffer grows by the whole chunk, then shrinks to what really came, with a terminator
    // behind it. Growing may move the buffer, so pointers into lineText do not survive this call.
    lineText.resize(lineTextEnd + chunk + 1);
    const unsigned got = file->Read(lineText.data() + lineTextEnd, chunk);
    lineTextEnd += got;
    lineText.resize(lineTextEnd + 1);
    lineText[lineTextEnd] = 0;
    // The caller's chunk doubles with each call (1024, 2048, 4096), so a long block takes few
    // reads, while a short one reads little beyond its end.
    chunk *= 2;
    return got > 0;
}

// The lines are cut as the file's line reader cuts them (at most
// BLOCK_LINE_LIMIT characters; "\r\n" and "\n\r" end a line as one), and the
// file is left just behind the block's last line.
void AsciiSerializer::ParseBlock()
{
    // position counts bytes of the file and at counts bytes of lineText. They drift apart when a
    // terminator is inserted into an overlong line, so neither can be worked out from the other.
    unsigned length = file->Length();
    unsigned position = file->Tell(); // of the line being cut
    unsigned at = 0;                  // its start in lineText
    unsigned chunk = 1024;
    lineTextEnd = 0;
    lineText.clear();
    lineText.reserve(chunk + 1);
    lineText.push_back(0);
    int depth = 0;
    while (position < length)
    {
        const unsigned left = length - position;
        const unsigned size = left < static_cast<unsigned>(BLOCK_LINE_LIMIT) ? left : BLOCK_LINE_LIMIT;
        // Read on until the line end and the character after it are in.
        unsigned end = 0;
        unsigned have = 0;
        for (;;)
        {
            // have is what the buffer holds from this line on, and look is the part of it that may
            // belong to the line. Both are taken anew after each ReadMore.
            have = lineTextEnd - at;
            const unsigned look = have < size ? have : size;
            end = File::FindLineEnd(lineText.data() + at, look);
            // A line end that was found is settled once the character after it is there, since
            // that may be the other half of a pair, or once the file has no more. Without a line
            // end, the full size must have been searched, plus two more bytes for a pair: a line
            // of exactly 999 characters waits for 1001 bytes, unless the file ends earlier.
            const bool decided = end < look ? (end + 1 < have || end + 1 >= left)
                                            : (look == size && (size == left || have >= size + 2 || have >= left));
            if (decided)
                break;
            if (!ReadMore(chunk))
            {
                // The file ends before its length: it ends here.
                length = position + have;
                break;
            }
        }
        // This holds when the shortened length leaves no bytes for another line.
        if (position >= length)
            break;
        char* text = lineText.data() + at;
        unsigned consumed = 0; // characters of the file the line takes
        unsigned inserted = 0; // a terminator put between this line and the next
        bool lineEnded = true;
        if (end < size && end < have)
        {
            const char first = text[end];
            text[end] = 0;
            consumed = end + 1;
            // Only a different second character belongs to the same line end. "ab\r\n" consumes 4
            // bytes, while in "ab\n\n" the second "\n" is left to form an empty line.
            if (end + 1 < have && IsTextLineEnd(text[end + 1]) && text[end + 1] != first)
                ++consumed;
        }
        else
        {
            const unsigned full = size < have ? size : have;
            consumed = full;
            // The line fills the limit exactly and its line end comes right after it. That end is
            // consumed here; otherwise it would show up as an extra empty line and shift the line
            // numbers in reports.
            if (full < have && IsTextLineEnd(text[full]))
            {
                const char first = text[full];
                text[full] = 0;
                ++consumed;
                if (full + 1 < have && IsTextLineEnd(text[full + 1]) && text[full + 1] != first)
                    ++consumed;
            }
            else
            {
                lineEnded = false;
                if (full < have)
                {
                    // A line as long as the limit runs on into the next one.
                    lineText.insert(lineText.begin() + at + full, char(0));
                    // The inserted terminator counts as buffer content, though it is no byte of
                    // the file. The insert may also have moved the buffer, so text is taken again.
                    ++lineTextEnd;
                    inserted = 1;
                    text = lineText.data() + at;
                }
            }
        }
        // A line of 1500 characters is cut into 999 and 501. After the first piece position moves
        // by 999 but at by 1000, past the inserted terminator.
        position += consumed;
        at += consumed + inserted;
        ++linesRead;
        if (!lineEnded && position >= length)
            cutLine = firstLine + linesRead - 1;

        char* p = text;
        while (*p == ' ')
            ++p;
        while (*p == '\t')
            ++p;
        // Lines keep offsets because a later ReadMore or insert may move lineText and leave
        // pointers dangling.
        auto offsetOf = [&](const char* c) { return static_cast<uint32_t>(c - lineText.data()); };

        Line line;
        if (*p == '[')
        {
            char* close = std::strchr(p + 1, ']');
            char* first = std::strchr(text, '"');
            char* second = first != nullptr ? std::strchr(first + 1, '"') : nullptr;
            // In the usual form, [Type] "Name", the two texts lie apart and can be cut in place. A
            // section line without two quotes also comes here, and its name stays NO_TEXT, which
            // reads as "".
            if (second == nullptr || (close != nullptr && close < first))
            {
                if (close != nullptr)
                    *close = 0;
                line.value = offsetOf(p + 1);
                if (second != nullptr)
                {
                    *second = 0;
                    line.name = offsetOf(first + 1);
                }
            }
            else
            {
                // The type and the name overlap: each keeps its own copy.
                line.value = AddSideText(p + 1, close != nullptr ? close : p + 1 + std::strlen(p + 1));
                line.name = AddSideText(first + 1, second);
            }
            line.kind = LINE_SECTION_START;
            // The opening line carries the outer depth, while the closing line below carries the
            // inner one. An outermost section has depth 0, and its keys and its "}" have depth 1.
            // FindLine, SectionEnd and ReportUnread rely on a section's contents, brace included,
            // being the run of deeper lines right behind it.
            line.depth = depth++;
        }
        else if (*p == '}')
        {
            line.kind = LINE_SECTION_END;
            line.depth = depth--;
        }
        else if (*p == '"')
        {
            char* close = std::strchr(p + 1, '"');
            line.name = offsetOf(p + 1);
            if (close != nullptr)
            {
                *close = 0;
                // The value begins right behind the key's closing quote, so it keeps its leading
                // space: for "speed" 12 it is " 12".
                line.value = offsetOf(close + 1);
            }
            else if (reportName != nullptr)
            {
                // When reports are off, the line stays in the table as a key named by the rest of
                // the line, with an empty value.
                Warning("AsciiSerializer: '%s', line %u: the key \"%s has no closing quote; it is left out\n",
                        reportName, firstLine + linesRead - 1, p + 1);
                continue;
            }
            line.kind = LINE_KEY;
            line.depth = depth;
        }
        else
        {
            if (reportName != nullptr && !IsKnownOtherLine(p))
                Warning("AsciiSerializer: '%s', line %u: \"%s\" is neither a key nor a section; it is left out\n",
                        reportName, firstLine + linesRead - 1, p);
            // Such lines do not enter the table and do not touch the depth, so the class line and
            // blank lines ahead of the first section cannot end the block.
            continue;
        }
        line.hash = CalcNameHash(GetName(line));
        line.fileLine = firstLine + linesRead - 1;
        lineBuffer.push_back(line);
        // A stray "}" before any section would never bring the depth back;
        // it ends the block as well.
        if (line.kind == LINE_SECTION_END && depth <= 0)
            break;
    }
    // Sections still open at the end of the file mean that part of the object is missing. If all
    // were closed, an unfinished last line gets the milder report instead.
    if (reportName != nullptr && depth > 0 && position >= length)
        Warning("AsciiSerializer: '%s' ends at line %u with %d section%s of an object still open: the file is cut; "
                "the object keeps what was read\n",
                reportName, firstLine + linesRead - 1, depth, depth == 1 ? "" : "s");
    else if (reportName != nullptr && cutLine != 0)
        File::ReportCutLine("AsciiSerializer", reportName, cutLine);
    // ReadMore usually reads past the block. Going back to position lets the next reader start at
    // the first line after it.
    file->Seek(position, File::SEEK_FROM_START);
    lineNum = 0;
}

int AsciiSerializer::FindLine(int kind, const char* name, const char* type)
{
    // Inside a section that was not found all lookups fail, so its keys cannot pick up values of
    // the same name from the enclosing section.
    if (!sectionValid)
        return -1;
    const int count = static_cast<int>(lineBuffer.size());
    if (lineNum < 0 || lineNum >= count)
        return -1;
    if (name == nullptr)
        name = "";

    auto matches = [&](const Line& line)
    {
        return line.kind == kind && std::strcmp(GetName(line), name) == 0 &&
               (type == nullptr || std::strcmp(GetValue(line), type) == 0);
    };
    // When names are asked for in file order, the wanted line is already at the cursor and no
    // search is needed. This also reads repeated names in turn: after the first of two equal keys
    // the cursor stands on the second, and that one is taken next.
    if (matches(lineBuffer[lineNum]))
        return lineNum;

    // Back to the start of the run at the cursor's depth, then forward over
    // that run. A nested section the reader did not open is skipped whole:
    // a key of the same name inside it is not this level's, and taking it
    // would leave the cursor inside, where the keys after it are not found.
    // The table's last line is never examined.
    const int depth = lineBuffer[lineNum].depth;
    // With the cursor on a section's "}" (depth 1), this goes back over the depth 1 lines and
    // anything nested deeper, and stops behind the opening line at depth 0. Keys before the cursor
    // are thus found too, whatever order the reader asks in.
    int start = lineNum;
    while (start > 0 && lineBuffer[start - 1].depth >= depth)
        --start;
    const uint32_t hash = CalcNameHash(name);
    for (int i = start; i < count - 1 && lineBuffer[i].depth >= depth; ++i)
    {
        const Line& line = lineBuffer[i];
        if (line.depth == depth && line.hash == hash && matches(line))
            return i;
    }
    return -1;
}

int AsciiSerializer::FindKey(const char* name)
{
    const int index = FindLine(LINE_KEY, name, nullptr);
    if (index >= 0)
    {
        // The cursor may now stand on the section's "}", which still has the section's depth, so
        // later lookups search the same section. On a miss the cursor stays where it was.
        lineNum = index + 1;
        lineBuffer[static_cast<size_t>(index)].read = true;
    }
    return index;
}

const char* AsciiSerializer::FindValue(const char* name)
{
    // A key that is found gives a non-null text even if nothing follows it, so null means "not in
    // the file", and the callers leave their value alone. The text points into lineText and is
    // valid while the serializer lives.
    const int index = FindKey(name);
    return index >= 0 ? GetValue(lineBuffer[index]) : nullptr;
}

void AsciiSerializer::Update(const char* name, Object* object)
{
    if (object == nullptr)
        return;
    if (isWriting)
    {
        // The class line comes before the section that the object's own Serialize writes, which is
        // the order ParseOpenFile expects when it peeks at the two lines after the header.
        file->Print("class type: \"%s\"\n", SerializedClassName(object));
        object->Serialize(this, name);
        return;
    }
    // An empty table leaves the object untouched instead of running its Serialize with nothing to
    // find.
    if (!lineBuffer.empty())
        object->Serialize(this, name);
}

void AsciiSerializer::Update(const char* name, GameElementPointer& pointer)
{
    pointer.Serialize(this, name);
}

void AsciiSerializer::Update(const char* name, int* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" %d\n", name, *value);
        return;
    }
    if (const char* text = FindValue(name))
    {
        // As atoi, but a number no int holds (damage such as 4294967295) is
        // not wrapped into another value.
        errno = 0;
        const long long read = std::strtoll(text, nullptr, 10);
        // ERANGE covers numbers too big for long long, and the comparisons those that fit there
        // but not in an int. "12.7" reads as 12, and text without a number as 0.
        if (errno == ERANGE || read < INT_MIN || read > INT_MAX)
        {
            while (*text == ' ' || *text == '\t')
                ++text;
            // A serializer made without a file name falls back to the file this thread is reading,
            // if there is one.
            const char* source = reportName != nullptr ? reportName : GetFileBeingRead();
            Warning("Settings: '%s': \"%s\" %s is out of the range of a whole number; the value stays\n",
                    source != nullptr ? source : "", name, text);
            return;
        }
        *value = static_cast<int>(read);
    }
}

void AsciiSerializer::Update(const char* name, float* value)
{
    if (isWriting)
    {
        // %f keeps six decimals, so a value such as 0.0000001 is written as 0.000000 and comes
        // back as 0.
        file->Print("\"%s\" %f\n", name, static_cast<double>(*value));
        return;
    }
    if (const char* text = FindValue(name))
    {
        // Text without a number sets the value to 0 here, whereas the vector types keep their
        // components in that case.
        const float read = static_cast<float>(TextToDouble(text));
        if (AllFinite(name, text, &read, 1))
            *value = read;
    }
}

void AsciiSerializer::Update(const char* name, half* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" %f\n", name, static_cast<double>(value->ToFloat()));
        return;
    }
    if (const char* text = FindValue(name))
    {
        const float read = static_cast<float>(TextToDouble(text));
        if (AllFinite(name, text, &read, 1))
            *value = half::FromFloat(read);
    }
}

void AsciiSerializer::Update(const char* name, bool* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" %d\n", name, *value ? 1 : 0);
        return;
    }
    if (const char* text = FindValue(name))
        *value = std::atoi(text) != 0;
}

void AsciiSerializer::Update(const char* name, String& value)
{
    if (isWriting)
    {
        file->Print("\"%s\" \"%s\"\n", name, value.c_str());
        return;
    }
    const char* text = FindValue(name);
    if (text == nullptr)
        return;
    // From the first quote of the value to the last quote of the line, so a
    // quote inside the text reads back whole.
    const char* first = std::strchr(text, '"');
    if (first == nullptr)
        return;
    const char* last = std::strrchr(text, '"');
    // With a single quote in the value the text has no end, and the string becomes empty. A value
    // without quotes leaves the string as it was.
    if (last == first)
        value = "";
    else
        value.Assign(first + 1, last);
}

void AsciiSerializer::Update(const char* name, String* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" \"%s\"\n", name, value->c_str());
        return;
    }
    const char* text = FindValue(name);
    if (text == nullptr)
        return;
    const char* first = std::strchr(text, '"');
    if (first == nullptr)
        return;
    // To the end of the line less its last character (the closing quote).
    const size_t length = std::strlen(first + 1);
    // The length includes the closing quote: for "abc" it is 4, and the range from first + 1 up to
    // first + 4 holds the three letters.
    if (length == 0)
        *value = "";
    else
        value->Assign(first + 1, first + length);
}

void AsciiSerializer::Update(const char* name, Vector3* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" %f %f %f\n", name, static_cast<double>(value->x), static_cast<double>(value->y),
                    static_cast<double>(value->z));
        return;
    }
    if (const char* text = FindValue(name))
    {
        // The order of this list is the order of the numbers in the file, and it must match the
        // Print call above. The other component types follow the same pattern.
        float* out[] = {&value->x, &value->y, &value->z};
        ReadFloats(name, text, out, 3);
    }
}

void AsciiSerializer::Update(const char* name, FRect* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" %f %f %f %f\n", name, static_cast<double>(value->x),
                    static_cast<double>(value->y), static_cast<double>(value->width),
                    static_cast<double>(value->height));
        return;
    }
    if (const char* text = FindValue(name))
    {
        float* out[] = {&value->x, &value->y, &value->width, &value->height};
        ReadFloats(name, text, out, 4);
    }
}

void AsciiSerializer::Update(const char* name, Vector2* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" %f %f\n", name, static_cast<double>(value->x), static_cast<double>(value->y));
        return;
    }
    if (const char* text = FindValue(name))
    {
        float* out[] = {&value->x, &value->y};
        ReadFloats(name, text, out, 2);
    }
}

void AsciiSerializer::Update(const char* name, Vector4* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" %f %f %f %f\n", name, static_cast<double>(value->x),
                    static_cast<double>(value->y), static_cast<double>(value->z),
                    static_cast<double>(value->w));
        return;
    }
    if (const char* text = FindValue(name))
    {
        float* out[] = {&value->x, &value->y, &value->z, &value->w};
        ReadFloats(name, text, out, 4);
    }
}

void AsciiSerializer::Update(const char* name, Color* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" %f %f %f %f\n", name, static_cast<double>(value->red),
                    static_cast<double>(value->green), static_cast<double>(value->blue),
                    static_cast<double>(value->alpha));
        return;
    }
    if (const char* text = FindValue(name))
    {
        float* out[] = {&value->red, &value->green, &value->blue, &value->alpha};
        ReadFloats(name, text, out, 4);
    }
}

void AsciiSerializer::Update(const char* name, Quaternion* value)
{
    if (isWriting)
    {
        file->Print("\"%s\" %f %f %f %f\n", name, static_cast<double>(value->x),
                    static_cast<double>(value->y), static_cast<double>(value->z),
                    static_cast<double>(value->w));
        return;
    }
    if (const char* text = FindValue(name))
    {
        float* out[] = {&value->x, &value->y, &value->z, &value->w};
        ReadFloats(name, text, out, 4);
    }
}

void AsciiSerializer::Update(const char* name, Matrix3* value)
{
    if (isWriting)
    {
        // Writing and reading pass the same entry array with the same count, 9 here and 16 for
        // Matrix4. Changing one side alone would make saved matrices unreadable.
        String line = FormatFloats(value->entry, 9, " ");
        file->Print("\"%s\" %s\n", name, line.c_str());
        return;
    }
    if (const char* text = FindValue(name))
        ParseFloatsSplit(name, text, " \t", value->entry, 9);
}

void AsciiSerializer::Update(const char* name, Matrix4* value)
{
    if (isWriting)
    {
        String line = FormatFloats(value->entry, 16, " ");
        file->Print("\"%s\" %s\n", name, line.c_str());
        return;
    }
    if (const char* text = FindValue(name))
        ParseFloatsSplit(name, text, " \t", value->entry, 16);
}

String AsciiSerializer::GetSectionType(const char* name)
{
    if (isWriting || lineNum < 0 || lineNum >= static_cast<int>(lineBuffer.size()))
        return String();
    // This looks at the line under the cursor and does not search, so it answers for the section
    // that comes next in the file. The cursor stays, and a following Section call can open that
    // section.
    const Line& line = lineBuffer[lineNum];
    if (line.kind == LINE_SECTION_START && std::strcmp(GetName(line), name != nullptr ? name : "") == 0)
        return String(GetValue(line));
    return String();
}

bool AsciiSerializer::HasSection(const char* type, const char* name)
{
    // The search neither moves the cursor nor marks the section as read, so a section that is
    // tested but never opened still appears in ReportUnread.
    return !isWriting && FindLine(LINE_SECTION_START, name, type != nullptr ? type : "") >= 0;
}

void AsciiSerializer::ReportUnread(const char* objectName) const
{
    if (reportName == nullptr)
        return;
    for (size_t i = 0; i < lineBuffer.size(); ++i)
    {
        const Line& line = lineBuffer[i];
        // A closing brace is never looked up by name, so it is no sign of a misspelt key.
        if (line.read || line.kind == LINE_SECTION_END)
            continue;
        const bool section = line.kind == LINE_SECTION_START;
        Warning("AsciiSerializer: '%s', line %u: object '%s' reads no %s \"%s\"; it is left out\n", reportName,
                line.fileLine, objectName, section ? "section" : "key", GetName(line));
        // What a section left out holds goes with it.
        while (section && i + 1 < lineBuffer.size() && lineBuffer[i + 1].depth > line.depth)
            ++i;
    }
}

void AsciiSerializer::Section(const char* type, const char* name)
{
    if (isWriting)
    {
        file->Print("[%s] \"%s\"\n", type != nullptr ? type : "", name != nullptr ? name : "");
        file->Print("{\n");
        return;
    }
    // The depth is counted even when the section is missing or lies inside a missing one, so that
    // SectionEnd can tell which of its calls closes it.
    ++currentDepth;
    if (!sectionValid)
        return;
    const int index = FindLine(LINE_SECTION_START, name, type != nullptr ? type : "");
    if (index >= 0)
    {
        // The cursor moves to the first line inside, whose depth then limits the lookups to this
        // section.
        lineNum = index + 1;
        lastValidDepth = currentDepth;
        lineBuffer[static_cast<size_t>(index)].read = true;
    }
    else
    {
        // Lookups now fail until the matching SectionEnd. The cursor stays in the enclosing
        // section, ready for its remaining keys.
        sectionValid = false;
    }
}

void AsciiSerializer::SectionEnd()
{
    if (isWriting)
    {
        file->Print("}\n\n");
        return;
    }
    --currentDepth;
    if (!sectionValid)
    {
        // Say A was found (depth 1, last valid 1), B in it is missing (2), and C is asked for
        // inside B (3). Ending C gives 2, still above 1. Ending B gives 1, and lookups in A work
        // again.
        if (currentDepth <= lastValidDepth)
            sectionValid = true;
        return;
    }
    lastValidDepth = currentDepth;
    const int count = static_cast<int>(lineBuffer.size());
    for (int i = lineNum < 0 ? 0 : lineNum; i < count - 1; ++i)
    {
        const Line& line = lineBuffer[i];
        // A closing line carries the depth of its contents, hence the plus one: leaving an
        // outermost section gives currentDepth 0 and looks for a "}" of depth 1. Unread keys and
        // nested sections, whose braces lie deeper, are passed over, so the cursor lands behind
        // the whole section.
        if (line.kind == LINE_SECTION_END && line.depth == currentDepth + 1)
        {
            lineNum = i + 1;
            return;
        }
    }
}

void AsciiSerializer::ParseFile(const char* fileName, Cast* cast, DynamicObjectCreator* creator,
                                CreateDelegate* createDelegate)
{
    FileSystem& fileSystem = FileSystem::Instance();
    // A file that does not exist is passed over in silence, while one that exists but cannot be
    // opened is reported.
    if (!fileSystem.FileExists(fileName, true))
        return;
    File* file = fileSystem.OpenReadAscii(fileName, FileSystem::OPEN_STANDARD);
    if (file == nullptr)
    {
        Warning("Failed to load settings from '%s'!\n", fileName);
        return;
    }
    ParseOpenFile(file, fileName, cast, creator, createDelegate);
    fileSystem.Close(file);
}

namespace {
thread_local const char* fileBeingRead = nullptr;

class FileBeingRead
{
public:
    // The previous name comes back when the scope ends, so a file read while another is being read
    // does not leave the outer one without its name. The pointer alone is kept, so the text must
    // live as long as this object.
    explicit FileBeingRead(const char* name) : previous(fileBeingRead) { fileBeingRead = name; }
    ~FileBeingRead() { fileBeingRead = previous; }
    FileBeingRead(const FileBeingRead&) = delete;
    FileBeingRead& operator=(const FileBeingRead&) = delete;

private:
    const char* previous;
};
} // namespace

const char* AsciiSerializer::GetFileBeingRead()
{
    return fileBeingRead;
}

const char* AsciiSerializer::GetSourceName() const
{
    const char* source = reportName != nullptr ? reportName : GetFileBeingRead();
    if (source == nullptr || objectName.Length() == 0)
        return source;
    // The text is built in a member, so the returned pointer holds until the next call or the end
    // of the serializer. It reads like: props.txt, object 'Door'.
    sourceName.Format("%s, object '%s'", source, objectName.c_str());
    return sourceName.c_str();
}

void AsciiSerializer::ParseOpenFile(File* file, const char* fileName, Cast* cast,
                                    DynamicObjectCreator* creator, CreateDelegate* createDelegate)
{
    const FileBeingRead reading(fileName);
    const unsigned length = file->Length();
    unsigned objects = 0;
    unsigned linesRead = 0; // of the file, for reports
    bool content = false; // a line that is neither blank nor a comment
    float lastProgress = 0.0f;
    char line[HEADER_LINE_LIMIT + 1];
    char classLine[HEADER_LINE_LIMIT + 1];
    char nameLine[HEADER_LINE_LIMIT + 1];

    for (;;)
    {
        bool found = false;
        bool dynamic = false;
        bool cut = false;
        // Lines are passed over until one begins with a header. This also skips the remains of a
        // block that had no object to read it, and keeps the line count right while doing so.
        while (ReadLine(file, line, HEADER_LINE_LIMIT, cut))
        {
            ++linesRead;
            content = content || !IsBlankOrComment(line);
            if (std::strncmp(line, "OBJECT START", 12) == 0)
            {
                found = true;
                break;
            }
            if (std::strncmp(line, "DYNAMIC OBJECT START", 20) == 0)
            {
                found = true;
                dynamic = true;
                break;
            }
        }
        if (!found)
        {
            // Between objects only a comment may follow the last one; the
            // file cut inside it may have lost whole objects after it.
            if (cut)
                File::ReportCutLine("AsciiSerializer", fileName, linesRead);
            break;
        }
        ++objects;

        // The class and name lines are only peeked at. The file returns here afterwards, so
        // linesRead leaves them out until the block parser or the next scan takes them.
        const unsigned afterHeader = file->Tell();
        // A header without the object's name line: the file ends before the
        // object's block, which has nothing to read into an object.
        if (!ReadLine(file, classLine, HEADER_LINE_LIMIT, cut) || !ReadLine(file, nameLine, HEADER_LINE_LIMIT, cut))
        {
            // If the file moved past the header, the class line was read and the name line is what
            // is missing, so the report can name the class and count one more line.
            const bool classRead = file->Tell() > afterHeader;
            Warning("AsciiSerializer: '%s' ends at line %u inside the header of an object%s%s%s, before its "
                    "block: the file is cut; the object is left out\n",
                    fileName != nullptr ? fileName : "", linesRead + (classRead ? 1u : 0u),
                    classRead ? " (class " : "", classRead ? QuotedText(classLine) : "", classRead ? ")" : "");
            break;
        }
        const char* className = QuotedText(classLine);
        const char* objectName = QuotedText(nameLine);

        Object* object = nullptr;
        // An object already in the cast is used even under a dynamic header, so reading the file
        // into a filled cast updates members and does not duplicate them. A plain header never
        // creates an object.
        if (CastMember* member = cast->FindMember(objectName, 0))
            object = member->object;
        else if (dynamic && createDelegate != nullptr)
            object = createDelegate->Call(cast, className, objectName);
        else if (dynamic && creator != nullptr)
            object = creator->CreateDynamicObject(cast, className, objectName);

        file->Seek(afterHeader, 0);
        if (object != nullptr)
        {
            // Only the serializer object comes from the temporary heap: what
            // the object's Serialize allocates must outlive it.
            void* memory;
            {
                ScopedTempHeap temp;
                memory = ::operator new(sizeof(AsciiSerializer));
            }
            AsciiSerializer* serializer = new (memory) AsciiSerializer(file, fileName, linesRead + 1);
            {
                ScopedTempHeap temp;
                serializer->objectName = objectName;
            }
            serializer->Update(objectName, object);
            // This must follow Update, because the read marks are set by the lookups the object
            // makes there.
            serializer->ReportUnread(objectName);
            // The block's lines are added before the serializer is deleted, so the next object's
            // reports start from the right line.
            linesRead += serializer->GetLinesRead();
            delete serializer;
        }
        else
        {
            // A damaged name, or an object this program does not have.
            Warning("AsciiSerializer: '%s', line %u: the block of object '%s' (class %s) has no object to read it "
                    "into; it is left out\n",
                    fileName != nullptr ? fileName : "", linesRead, objectName, className);
        }

        const float progress =
            static_cast<float>(file->Tell()) / static_cast<float>(length != 0 ? length : 1);
        if (progress - lastProgress > 0.05f)
            LoadingScreen::Instance().SetProgress(progress, false);
        lastProgress = progress;
    }
    // Text without one object is not a settings file: nothing of it was read.
    if (objects == 0 && content)
        Warning("AsciiSerializer: '%s' is not a settings file (no \"OBJECT START\" in it); nothing read\n",
                fileName ? fileName : "");
}

bool AsciiSerializer::SaveFile(const char* fileName, Cast* cast)
{
    FileSystem& fileSystem = FileSystem::Instance();
    // Mode "w" empties an existing file on opening, so the old settings are gone before the first
    // object is written.
    File* file = fileSystem.Open(fileName, "w", FileSystem::OPEN_STANDARD);
    if (file == nullptr)
    {
        Error("Could not save settings to %s\n", fileName);
        return false;
    }
    WriteCast(file, cast);
    fileSystem.Close(file);
    return true;
}

void AsciiSerializer::WriteCast(File* file, Cast* cast)
{
    for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
    {
        const CastMember* member = cast->GetMember(i);
        const char* name = member->object->GetName();
        // On reading, this line begins with neither header text and is passed over, so it may hold
        // any object name.
        file->Print("# ------------------------------------------------ %s\n", name != nullptr ? name : "");
        // The word DYNAMIC lets a later read create the object when the cast does not have it.
        // Without it, the block of an absent object is left out.
        file->Print(member->dynamic ? "DYNAMIC OBJECT START\n" : "OBJECT START\n");
        // Each member gets its own writer, so no section state carries over from one block to the
        // next.
        AsciiSerializer writer(file, true);
        writer.Update(name, member->object);
    }
}
