/*
 * Builds a table from character code to glyph rectangle and answers width and drawing queries from
 * it. Create first tries a prebuilt description with its texture page; failing that, it scans a
 * glyph sheet, packs the glyphs found onto a new page and measures the digits. On both paths a
 * glyph gets its code purely from its position in characterSet, so the order of the glyphs must be
 * kept from the scan or file up to CreateCharacterCodes. Rectangles are in pixels, first of the
 * sheet and after packing of the page, and are scaled to texture coordinates only in GetCharData.
 */
#include "Library/Text/Font.h"

#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/ImageReader.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/ByteStream.h"
#include "Library/Util/IRect.h"
#include "Library/Util/Settings.h"
#include "Library/Util/StringTokenizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

// The order matters: when this is the character set, the first glyph from the left of the sheet
// becomes A, the second B, and so on. The escaped bytes are single-byte codes above 127.
const char Font::CHARSET_EUROPE[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$%&/()?+'-.,;:\""
    "\xE4\xF6\xFC\xC4\xD6\xDC\xDF\xE5\xC5\xE9\xE8\xF4\xE2\x9C\xE7\xC9\xCE\xE0\xEA\xEB\xEE\xEF\xF9\xFB\xFC\xFF"
    "\xF1\xFA\xED\xF3\xA1\xB0?";

namespace
{

constexpr int SPACE_CODE = 32;
constexpr int QUESTION_MARK = 63;
constexpr int FALLBACK_X = 88;
constexpr int LAST_CONTROL = 31;
constexpr float FIRST_SCAN_TOP = 9999999.0f;
// A glyph ends before this many empty columns.
constexpr int GLYPH_GAP = 3;

// Gives the smallest power of two not below the value: 100 gives 128, 128 stays 128, and zero or
// less gives 1. The bound of 1 << 30 keeps the shift from overflowing.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

bool IsDigit(int code) { return code >= '0' && code <= '9'; }

// Ink is a nonzero first byte of a four-byte pixel; the other three bytes are not looked at. Both
// row bounds are inclusive and must lie on the sheet.
bool ColumnHasInk(const Image& image, int x, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        if (image.pixels[static_cast<size_t>(y) * image.stride + static_cast<size_t>(x) * 4] != 0)
            return true;
    return false;
}

bool RowHasInk(const Image& image, int y, int left, int right)
{
    const unsigned char* row = image.pixels + static_cast<size_t>(y) * image.stride;
    for (int x = left; x <= right; ++x)
        if (row[static_cast<size_t>(x) * 4] != 0)
            return true;
    return false;
}

// A sheet the scan can read: four bytes a pixel, rows within the buffer.
bool IsScannable(const Image& image)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.format != FORMAT_A8R8G8B8 || image.isPacked)
        return false;
    if (image.stride < image.width * 4)
        return false;
    // Computed in 64 bits so that a large stride times height cannot wrap around. A pixelLength of
    // 0 skips the comparison.
    const unsigned long long needed = static_cast<unsigned long long>(image.stride) * image.height;
    return image.pixelLength == 0 || needed <= image.pixelLength;
}

} // namespace

Font::Font() { material.AddTexture(nullptr, false); }

Font::~Font() { ReleaseTexture(); }

// Gives back the font's one reference. Clearing the pointer makes a repeated call harmless, such
// as the destructor's after Create has already released the texture.
void Font::ReleaseTexture()
{
    if (texture)
        texture->RemoveReference();
    texture = nullptr;
}

// The reciprocals let GetCharData multiply instead of divide. A size of zero or less keeps the
// previous reciprocal, which avoids a division by zero.
void Font::SetTextureSize(int width, int height)
{
    textureWidth = width;
    textureHeight = height;
    if (width > 0)
        oneByTexWidth = 1.0f / static_cast<float>(width);
    if (height > 0)
        oneByTexHeight = 1.0f / static_cast<float>(height);
}

// Goes one folder up from the font's path. The search starts before the final backslash, so
// "Data\Fonts\" gives "Data\"; a path with no earlier backslash is returned whole.
String Font::DataFolder() const
{
    const char* p = path.c_str();
    const int length = static_cast<int>(std::strlen(p));
    if (length >= 2)
        for (int i = length - 2; i >= 0; --i)
            if (p[i] == '\\')
                return path.SubString(0, i + 1);
    return path;
}

// Swaps the last three characters of the file name, so the name must end in a three-letter
// extension. With the path "Data\Fonts\" and the file "title.tga", the extension "fnt" gives
// "Data\title.fnt".
String Font::SiblingName(const char* extension) const
{
    const int length = filename.Length();
    const int keep = length >= 3 ? length - 3 : 0;
    return DataFolder() + filename.SubString(0, keep) + String(extension);
}

bool Font::Create(const char* fileName, const char* charset)
{
    BeginAllocGroup(ALLOCGROUP_FONTS);
    ReleaseTexture();
    // The material must not keep pointing at the texture whose reference was just dropped.
    material.SetTexture(0, nullptr, false);
    // FillCharacterTable does not replace existing entries, so glyphs left from an earlier font
    // would win over the new ones.
    characterTable.Clear();
    prebuilt = false;

    const String name(fileName ? fileName : "");
    const int slash = name.FindLastOf("\\");
    if (slash >= 0)
    {
        path = name.SubString(0, slash + 1);
        filename = String(name.c_str() + slash + 1);
    }
    else
    {
        path = String();
        filename = name;
    }

    FileSystem& fs = FileSystem::Instance();
    TextureManager& textures = TextureManager::Instance();
    const String fntName = SiblingName("fnt");
    const String tgaName = SiblingName("tga");
    if (fs.FileExists(fntName.c_str(), true) && fs.FileExists(textures.GetDataPath(tgaName.c_str()).c_str(), false))
    {
        std::vector<CharDefinition> records;
        int count = 0;
        if (ReadFontData(records, count, fntName.c_str()))
        {
            prebuilt = true;
            texture =
                textures.Load(tgaName.c_str(), 1, false, true, false, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 0);
            material.SetTexture(0, texture, true);
            // ReadFontData has already set characterSet from the file, so the charset argument
            // plays no part here. The digit width came from the file too and is not measured
            // again.
            CreateCharacterCodes(records, count);
            FillCharacterTable(records, count);
            EndAllocGroup();
            return true;
        }
        // A damaged description would leave the font without glyphs: the
        // sheet is scanned as when the description is not on the disc.
        Warning("Font::Create - %s is refused; the glyphs are read from the sheet %s\n", fntName.c_str(),
                name.c_str());
    }

    if (!fs.FileExists(name.c_str(), true))
        Error("Font::Create - could not find %s.\n", name.c_str());
    characterSet = charset ? charset : "";
    Image* image = ImageReader::Instance().ReadImage(textures.GetDataPath(name.c_str()).c_str());
    // Runs after the charset argument is stored, because a charset line in the info file replaces
    // it, and before the codes are handed out.
    ReadFontInfo();
    std::vector<CharDefinition> glyphs;
    if (image)
    {
        if (IsScannable(*image))
        {
            FindCharacterPositions(glyphs, *image);
            // Moves each rectangle from its place on the sheet to its place on the page, so the
            // table must be filled after this.
            CreateTexturePage(glyphs, *image);
        }
        else
            Error("Font::Create - %s is not a sheet of 32-bit pixels.\n", name.c_str());
        delete image;
    }
    const int count = static_cast<int>(glyphs.size());
    CreateCharacterCodes(glyphs, count);
    FillCharacterTable(glyphs, count);
    ComputeMaxDigitWidth();
    EndAllocGroup();
    return true;
}

void Font::ComputeMaxDigitWidth()
{
    // The glyph's own width: through GetCharWidth a font without proportional
    // numbers would answer the width being computed, 0.
    maxDigitWidth = 0.0f;
    // Digits without a glyph are skipped; if the font has none, the width stays 0.
    for (int digit = '0'; digit <= '9'; ++digit)
        if (const CharDefinition* glyph = characterTable.Get(digit))
            maxDigitWidth = std::max(maxDigitWidth, glyph->rect.width);
}

bool Font::ReadFontData(std::vector<CharDefinition>& records, int& count, const char* fileName)
{
    records.clear();
    count = 0;
    FileSystem& fs = FileSystem::Instance();
    File* file = fs.OpenRead(fileName);
    if (!file)
        return false;
    std::vector<unsigned char> buffer(MAX_FILE_SIZE);
    const unsigned size = file->Read(buffer.data(), MAX_FILE_SIZE);
    // Closed before parsing, so none of the parser's early returns can leave the file open.
    fs.Close(file);
    return ReadFontData(records, count, buffer.data(), size, fileName);
}

// Reads the whole description into locals and checks it before touching the font, so a refused
// file leaves the font's metrics and character set as they were, with records empty and count 0.
// The order is fixed: version, character set, glyph records, then page size and metrics.
bool Font::ReadFontData(std::vector<CharDefinition>& records, int& count, const unsigned char* data,
                        unsigned size, const char* name)
{
    records.clear();
    count = 0;
    size = std::min(size, MAX_FILE_SIZE);
    ByteStream in(const_cast<unsigned char*>(data), static_cast<int>(size), true);
    const uint32_t version = in.ReadU32();
    if (in.HasOverrun())
    {
        Error("Font file %s is too short\n", name);
        return false;
    }
    if (version != FILE_VERSION)
    {
        Error("Font file %s: Font has wrong version (%x)\n", name, version);
        return false;
    }
    const int charsetLength = in.ReadInt();
    // The stored length includes the terminating zero, so "AB" has length 3. The length is checked
    // before it is used as an index, and the zero at the end guarantees that building the string
    // below stops inside the data.
    if (in.HasOverrun() || charsetLength <= 0 || charsetLength > in.GetBytesLeft() ||
        in.GetCurrentData()[charsetLength - 1] != 0)
    {
        Error("Font file %s: the character set is not %d zero-terminated bytes of the file\n", name, charsetLength);
        return false;
    }
    const String charset(reinterpret_cast<const char*>(in.GetCurrentData()));
    in.Advance(charsetLength);
    const int glyphCount = in.ReadInt();
    constexpr int RECORD_SIZE = 20;
    // A record is one integer and four floats. Dividing the bytes left, rather than multiplying
    // the count, cannot overflow and bounds the allocation below: 50 bytes left allow at most 2
    // records.
    if (in.HasOverrun() || glyphCount < 0 || glyphCount > in.GetBytesLeft() / RECORD_SIZE)
    {
        Error("Font file %s: %d glyph records do not fit in the file\n", name, glyphCount);
        return false;
    }
    std::vector<CharDefinition> read(static_cast<size_t>(glyphCount));
    for (CharDefinition& glyph : read)
    {
        // Only the low 16 bits count and are taken as signed, so 0xFFFF becomes -1.
        glyph.yOffset = static_cast<int16_t>(in.ReadInt() & 0xFFFF);
        glyph.rect.x = in.ReadFloat();
        glyph.rect.y = in.ReadFloat();
        glyph.rect.width = in.ReadFloat();
        glyph.rect.height = in.ReadFloat();
    }
    const int width = in.ReadInt();
    const int height = in.ReadInt();
    const float space = in.ReadFloat();
    const float gapX = in.ReadFloat();
    const float gapY = in.ReadFloat();
    const bool proportional = in.ReadBool();
    const bool lower = in.ReadBool();
    const bool upper = in.ReadBool();
    const float height_ = in.ReadFloat();
    const float digit = in.ReadFloat();
    if (in.HasOverrun())
    {
        Error("Font file %s ends inside its metrics\n", name);
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        Error("Font file %s: page size %d x %d\n", name, width, height);
        return false;
    }
    for (size_t i = 0; i < read.size(); ++i)
    {
        const FRect& rect = read[i].rect;
        // Written as a negated list of conditions so that a NaN, for which every comparison is
        // false, is refused as well.
        if (!(rect.x >= 0.0f && rect.y >= 0.0f && rect.width >= 0.0f && rect.height >= 0.0f &&
              rect.x + rect.width <= static_cast<float>(width) && rect.y + rect.height <= static_cast<float>(height)))
        {
            Error("Font file %s: glyph %u (%g, %g, %g x %g) does not lie on its %d x %d page\n", name,
                  static_cast<unsigned>(i), static_cast<double>(rect.x), static_cast<double>(rect.y),
                  static_cast<double>(rect.width), static_cast<double>(rect.height), width, height);
            return false;
        }
    }
    characterSet = charset;
    SetTextureSize(width, height);
    widthSpace = space;
    spacingX = gapX;
    spacingY = gapY;
    proportionalNumbers = proportional;
    onlyLowerCase = lower;
    onlyUpperCase = upper;
    fontHeight = height_;
    maxDigitWidth = digit;
    // Handed over only now, after every check has passed.
    records.swap(read);
    count = glyphCount;
    return true;
}

bool Font::ReadFontInfo()
{
    const String infoName = SiblingName("txt");
    FileSystem& fs = FileSystem::Instance();
    if (!fs.FileExists(infoName.c_str(), true))
    {
        Error("No font info file for font <%s>\n", infoName.c_str());
        return false;
    }
    Settings info;
    if (!info.Load(infoName.c_str()))
        return false;
    String text;
    for (const String& line : info.GetLines())
    {
        text += line;
        text += '\n';
    }
    ReadFontInfoText(text.c_str());
    return true;
}

// A setting the text does not name keeps its current value, whereas the kerning pairs are rebuilt
// from nothing on each call.
void Font::ReadFontInfoText(const char* text)
{
    Settings info;
    info.LoadFromText(text ? text : "");
    if (info.HasLine("charset", nullptr))
        characterSet = info.GetString("charset", nullptr);
    if (info.HasLine("spacingX", nullptr))
        spacingX = info.GetFloat("spacingX", nullptr);
    if (info.HasLine("spacingY", nullptr))
        spacingY = info.GetFloat("spacingY", nullptr);
    if (info.HasLine("proportionalNumbers", nullptr))
        proportionalNumbers = info.GetBool("proportionalNumbers", nullptr);
    if (info.HasLine("onlyLowerCase", nullptr))
        onlyLowerCase = info.GetBool("onlyLowerCase", nullptr);
    if (info.HasLine("onlyUpperCase", nullptr))
        onlyUpperCase = info.GetBool("onlyUpperCase", nullptr);
    kerningInfo.clear();
    for (const String& line : info.GetLines())
    {
        StringTokenizer parts;
        parts.Create(line.c_str(), " \t");
        if (parts.TokenCount() == 0 || parts.GetString().CompareNoCase("kerning") != 0)
            continue;
        // The whole line counts, key word included.
        if (parts.TokenCount() < 2)
        {
            Error("Illegal Kerning Information: <%s>\n", line.c_str());
            continue;
        }
        // The pair after the key word, then its value: the key word itself
        // would make every line the same entry.
        const String key = parts.GetString();
        // The line "kerning AV -1.5" stores -1.5 under "AV", and "kerning AV" alone stores 0. When
        // a pair is repeated, the last line wins.
        kerningInfo[key] = parts.TokensLeft() > 0 ? parts.GetFloat() : 0.0f;
    }
}

// Walks the columns from left to right and cuts the sheet into glyphs at runs of empty columns.
// Neighbouring glyphs therefore need at least GLYPH_GAP empty columns between them, while parts of
// one glyph, such as the strokes of a quotation mark, must be closer. With ink in columns 5 to 8
// and in 11, columns 9 and 10 are too short a gap, so one glyph of width 7 results.
void Font::FindCharacterPositions(std::vector<CharDefinition>& glyphs, const Image& image)
{
    glyphs.clear();
    fontHeight = 0.0f;
    if (!IsScannable(image))
        return;
    const int width = image.width;
    const int height = image.height;
    int x = 0;
    while (x < width)
    {
        if (!ColumnHasInk(image, x, 0, height - 1))
        {
            ++x;
            continue;
        }
        const int left = x;
        int right = left;
        int empty = 0;
        ++x;
        while (x < width)
        {
            if (ColumnHasInk(image, x, 0, height - 1))
            {
                right = x;
                empty = 0;
            }
            else if (++empty >= GLYPH_GAP)
                break;
            ++x;
        }
        // Column left is known to hold ink, so both row searches stop inside the sheet.
        int top = 0;
        while (top < height && !RowHasInk(image, top, left, right))
            ++top;
        int bottom = height - 1;
        while (bottom >= 0 && !RowHasInk(image, bottom, left, right))
            --bottom;
        CharDefinition glyph;
        // The height includes one row below the ink: ink from row 10 to row 29 gives 21.
        glyph.yOffset = static_cast<int16_t>(top);
        glyph.rect = FRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
                           static_cast<float>(bottom - top + 2));
        glyphs.push_back(glyph);
    }
    float minTop = FIRST_SCAN_TOP;
    for (const CharDefinition& glyph : glyphs)
        minTop = std::min(minTop, static_cast<float>(glyph.yOffset));
    // Stretches the rectangles up to the highest top on the sheet, so that drawing them at one y
    // keeps their heights relative to each other. With minTop 10, a glyph at row 14 of height 10
    // becomes row 10, height 14.
    for (CharDefinition& glyph : glyphs)
    {
        glyph.rect.height += glyph.rect.y - minTop;
        glyph.rect.y = minTop;
        glyph.yOffset = static_cast<int16_t>(minTop);
        fontHeight = std::max(fontHeight, glyph.rect.height);
    }
}

// Packs the glyphs in order into rows of equal height, copying their pixels and rewriting their
// rectangles to page positions. It also sets widthSpace and the texture size. The page stays
// without pixels when there is nothing to pack, which CreateTexturePage tests for.
void Font::BuildTexturePage(std::vector<CharDefinition>& glyphs, const Image& image, Image& page)
{
    page.Destroy();
    // Without glyphs there is nothing to pack (and no mean advance).
    if (glyphs.empty() || !IsScannable(image))
        return;
    float maxH = 0.0f;
    float totalW = 0.0f;
    float widest = 0.0f;
    for (const CharDefinition& glyph : glyphs)
    {
        maxH = std::max(maxH, glyph.rect.height + 1.0f);
        totalW += glyph.rect.width + 1.0f;
        widest = std::max(widest, glyph.rect.width);
    }
    // A space is half the mean advance: widths 9 and 19 total 30 with their gaps, a mean of 15, so
    // the space is 7.5.
    widthSpace = 0.5f * totalW / static_cast<float>(glyphs.size());
    // A glyph wider than the square's side still fits on a row of its own.
    const int width = std::max(NextPowerOfTwo(static_cast<int>(std::sqrt(maxH * totalW))),
                               NextPowerOfTwo(static_cast<int>(widest) + 1));
    // Starts at half the width and doubles as rows are added. For 100 glyphs of 19 x 31 the width
    // is 256 and the height starts at 128; 12 glyphs fit in a row, so the ninth row ends at 288
    // and the height grows to 512.
    int height = std::max(width / 2, 1);
    page.Create(width, height, image.format, image.useAlpha, PALETTEFORMAT_NONE);
    std::memset(page.pixels, 0, page.pixelLength);

    const int rowStep = static_cast<int>(maxH);
    int x = 0;
    int y = 0;
    for (CharDefinition& glyph : glyphs)
    {
        const int gw = static_cast<int>(glyph.rect.width);
        const int gh = static_cast<int>(glyph.rect.height);
        // The extra pixel is the empty column kept to the right of each glyph; rowStep likewise
        // includes an empty row.
        if (x + gw + 1 > width)
        {
            x = 0;
            y += rowStep;
        }
        // Also the first row: a glyph taller than the page grows it.
        while (static_cast<float>(y) + maxH > static_cast<float>(height))
        {
            height *= 2;
            // Rows already copied must survive this, since they are not copied again.
            page.Resize(width, height);
        }
        const int sx = static_cast<int>(glyph.rect.x);
        const int sy = static_cast<int>(glyph.rect.y);
        for (int row = 0; row < gh; ++row)
        {
            // The row below the ink may lie past the sheet's last row.
            if (sy + row < 0 || sy + row >= image.height || sx < 0 || sx + gw > image.width)
                continue;
            std::memcpy(page.pixels + static_cast<size_t>(y + row) * page.stride + static_cast<size_t>(x) * 4,
                        image.pixels + static_cast<size_t>(sy + row) * image.stride + static_cast<size_t>(sx) * 4,
                        static_cast<size_t>(gw) * 4);
        }
        // The sheet position was read into sx and sy above; from here on the rectangle refers to
        // the page.
        glyph.rect.x = static_cast<float>(x);
        glyph.rect.y = static_cast<float>(y);
        x += gw + 1;
    }
    textureWidth = width;
    textureHeight = height;
}

// The current texture is released only once a page exists, so with nothing to pack the font keeps
// what it had. SetTextureSize then brings the reciprocals in line with the new page.
void Font::CreateTexturePage(std::vector<CharDefinition>& glyphs, const Image& image)
{
    Image page;
    BuildTexturePage(glyphs, image, page);
    if (!page.pixels)
        return;
    ReleaseTexture();
    texture = TextureManager::Instance().Create(page.width, page.height, FORMAT_A8R8G8B8, 1);
    if (texture)
        texture->Fill(page, 0, IRect(), 0, 0);
    material.SetTexture(0, texture, true);
    SetTextureSize(page.width, page.height);
}

// Pairs glyph i with character i and stops at the shortest of the three lengths. The cast through
// unsigned char turns the byte 0xE4 into 228 instead of a negative code that lookups would reject.
void Font::CreateCharacterCodes(std::vector<CharDefinition>& glyphs, int count) const
{
    const int length = characterSet.Length();
    const int n = std::min({length, count, static_cast<int>(glyphs.size())});
    for (int i = 0; i < n; ++i)
        glyphs[static_cast<size_t>(i)].characterCode = static_cast<unsigned char>(characterSet[i]);
}

// For a character listed twice in the set, the first glyph is kept.
void Font::FillCharacterTable(const std::vector<CharDefinition>& glyphs, int count)
{
    const int n = std::min(count, static_cast<int>(glyphs.size()));
    for (int i = 0; i < n; ++i)
    {
        const CharDefinition& glyph = glyphs[static_cast<size_t>(i)];
        if (!characterTable.Contains(static_cast<int>(glyph.characterCode)))
            characterTable.Add(glyph.characterCode, glyph);
    }
}

// Looks the code up after folding its case, then falls back to the question mark, then to X, and
// gives null if the font has none of them. Control codes and negative values get no fallback.
const Font::CharDefinition* Font::FindCharDefinition(int code) const
{
    if (code <= LAST_CONTROL)
        return nullptr;
    // std::tolower and std::toupper are only defined for values that fit an unsigned char, so
    // higher codes are not folded.
    if (code <= 255)
    {
        if (onlyLowerCase)
            code = std::tolower(code);
        else if (onlyUpperCase)
            code = std::toupper(code);
    }
    if (const CharDefinition* glyph = characterTable.Get(code))
        return glyph;
    if (const CharDefinition* glyph = characterTable.Get(QUESTION_MARK))
        return glyph;
    return characterTable.Get(FALLBACK_X);
}

// Unless numbers are proportional, digits share the widest digit's width, so a changing number
// keeps its length. Passing ignoreProportional asks for the digit's own width instead.
float Font::GetCharWidth(int code, bool ignoreProportional) const
{
    if (code == SPACE_CODE)
        return widthSpace;
    if (IsDigit(code) && !proportionalNumbers && !ignoreProportional)
        return maxDigitWidth;
    const CharDefinition* glyph = FindCharDefinition(code);
    return glyph ? glyph->rect.width : 0.0f;
}

bool Font::GetCharData(int code, float& advance, float& width, FRect& textureRect, FRect& screenRect) const
{
    const CharDefinition* glyph = FindCharDefinition(code);
    if (!glyph)
    {
        advance = width = 0.0f;
        textureRect = screenRect = FRect();
        return false;
    }
    const FRect& r = glyph->rect;
    // Scales pixels to fractions of the page: x 64 on a page 256 wide gives 0.25.
    textureRect = FRect(r.x * oneByTexWidth, r.y * oneByTexHeight, r.width * oneByTexWidth, r.height * oneByTexHeight);
    screenRect = FRect(0.0f, 0.0f, r.width, r.height);
    // The glyph found for a space may be the fallback one, so its width is not used here.
    if (code == SPACE_CODE)
        advance = width = widthSpace;
    else
    {
        // Only the advance is widened for digits: a 6 pixel wide digit in a font whose widest is
        // 10 has advance 10 and width 6.
        advance = IsDigit(code) && !proportionalNumbers ? maxDigitWidth : r.width;
        width = r.width;
    }
    return true;
}
