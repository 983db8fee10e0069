// fonttool: rasterises a font of the demo into the game's own font files.
//
//   fonttool --fonts DIR IN.txt OUTDIR
//
// IN.txt (one "key value" a line, "#" comments):
//   face NAME              the face, its file DIR/<NAME without blanks>.ttf ("DejaVu Sans")
//   size PIXELS            the pixel size
//   charset CHARS          the characters (Windows-1252), default the European set
//   spacingX N, spacingY N, proportionalNumbers true|false
//   buttons true|false     each character a disc with the bold capital of the
//                          face cut out (button pictures)
// A bad line is reported as IN.txt:LINE.
//
// Writes, for IN.txt named NAME.txt: the glyph sheet OUTDIR/Textures/NAME.tga
// (one row on one baseline, white, alpha the coverage, glyphs four empty
// columns apart), its info text OUTDIR/NAME.txt, and the prebuilt
// OUTDIR/NAME.fnt with its page OUTDIR/NAME.tga, packed by the engine's own
// scan and packing (which must find one glyph per character).

#include "Library/Graphics/Image.h"
#include "Library/Text/Font.h"
#include "tools/Builders/FontBuilder.h"
#include "tools/Builders/ImageWriters.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The TGA reader's widest picture.
constexpr int MAX_SHEET_WIDTH = 4096;
// Must not be smaller than SPLITTING_RUN, or the scan would take two neighbouring glyphs for one.
constexpr int GLYPH_GAP = 4;
// Runs of empty columns inside a glyph this long would split it in the scan.
constexpr int SPLITTING_RUN = 3;

// The empty face and the size 0 stand for "not given", and ReadFontSource refuses a source that
// still has them. The other fields have working defaults, so their lines can be left out.
struct FontSource
{
    std::string face;
    int size = 0;
    std::string charset = Font::CHARSET_EUROPE;
    float spacingX = 0.0f;
    float spacingY = 2.0f;
    bool proportionalNumbers = true;
    bool buttons = false;
};

// One glyph as rows of coverage bytes from the top down, width bytes to a row with no padding. At
// gives 0 outside the picture, which lets Button look up pixels beyond the capital without testing
// first.
struct Bitmap
{
    int width = 0;
    int height = 0;
    int left = 0; // pen to the first column
    int top = 0;  // baseline to the first row
    std::vector<uint8_t> coverage;
    uint8_t At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height ? coverage[static_cast<size_t>(y) * width + x] : 0;
    }
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "fonttool: %s\n", message.c_str());
    return 1;
}

// The Unicode character of a Windows-1252 byte.
unsigned long CodePoint(unsigned char c)
{
    static const unsigned short HIGH[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                            0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    // Only 0x80 to 0x9F need the table, since the other bytes equal their Unicode values: 0x80
    // gives HIGH[0], 0x20AC, while 0xE9 stays 0xE9.
    return c >= 0x80 && c < 0xA0 ? HIGH[c - 0x80] : c;
}

bool ParseBool(const std::string& value, bool& out)
{
    if (value == "true" || value == "1")
        out = true;
    else if (value == "false" || value == "0")
        out = false;
    else
        return false;
    return true;
}

// Fills source line by line and stops at the first bad line, with its place in error. A key that
// appears twice keeps the later value.
bool ReadFontSource(const fs::path& path, FontSource& source, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot read " + path.string();
        return false;
    }
    std::string line;
    // The count advances on skipped lines too, so the number matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A # starts a comment only as the first character that is not blank, so a charset may
        // contain one.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const size_t end = line.find_first_of(" \t", start);
        const std::string key = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t valueStart = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
        std::string value = valueStart == std::string::npos ? "" : line.substr(valueStart);
        // Blanks at the end are dropped from every value, so a charset cannot end in one.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        const std::string where = path.filename().string() + ":" + std::to_string(number);
        bool ok = !value.empty();
        try
        {
            if (!ok)
                ok = false;
            else if (key == "face")
                source.face = value;
            else if (key == "size")
                ok = (source.size = std::stoi(value)) > 0 && source.size <= 256;
            else if (key == "charset")
                source.charset = value;
            else if (key == "spacingX")
                source.spacingX = std::stof(value);
            else if (key == "spacingY")
                source.spacingY = std::stof(value);
            else if (key == "proportionalNumbers")
                ok = ParseBool(value, source.proportionalNumbers);
            else if (key == "buttons")
                ok = ParseBool(value, source.buttons);
            else
                ok = false;
        }
        catch (const std::exception&)
        {
            // stoi and stof throw on text that is no number and on values out of range; both end
            // as an ordinary bad line.
            ok = false;
        }
        if (!ok)
        {
            error = where + ": bad line \"" + line + "\"";
            return false;
        }
    }
    if (source.face.empty() || source.size <= 0)
    {
        error = path.filename().string() + ": needs a face and a size";
        return false;
    }
    return true;
}

// Copies the picture out of the face, because FreeType reuses the glyph slot at the next load.
// Rows are read by the bitmap's pitch, which may be larger than its width, and stored without the
// gap.
bool Render(FT_Face face, unsigned long codePoint, Bitmap& out)
{
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) != 0)
        return false;
    const FT_Bitmap& b = face->glyph->bitmap;
    out.width = static_cast<int>(b.width);
    out.height = static_cast<int>(b.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.coverage[static_cast<size_t>(y) * out.width + x] = b.buffer[y * b.pitch + x];
    return true;
}

// A disc of the pixel size with the capital cut out, centred on it.
Bitmap Button(const Bitmap& capital, int size)
{
    Bitmap disc;
    disc.width = disc.height = size;
    disc.left = 0;
    // Four fifths of the disc stand above the baseline: at size 20, 16 rows above and 4 below.
    disc.top = size * 4 / 5;
    disc.coverage.assign(static_cast<size_t>(size) * size, 0);
    const float radius = 0.5f * static_cast<float>(size);
    // Centres the capital's picture by its box, ignoring its left and top: a capital 9 wide in a
    // disc of 20 starts at column 5.
    const int offsetX = (size - capital.width) / 2;
    const int offsetY = (size - capital.height) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Coverage from 4 x 4 samples of the pixel.
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const float px = static_cast<float>(x) + (sx + 0.5f) / 4.0f - radius;
                    const float py = static_cast<float>(y) + (sy + 0.5f) / 4.0f - radius;
                    inside += px * px + py * py <= radius * radius ? 1 : 0;
                }
            // 16 samples inside give 255 and 8 give 127. The capital's coverage is then
            // subtracted, and the clamp keeps pixels outside the disc from wrapping around.
            const int discCoverage = inside * 255 / 16;
            const int cut = capital.At(x - offsetX, y - offsetY);
            disc.coverage[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(std::max(0, discCoverage - cut));
        }
    return disc;
}

// Alpha-1 pixels across runs of empty columns inside the glyph, so that the
// scan keeps it whole (the quotation mark's strokes, for one).
void Bridge(Bitmap& glyph)
{
    // Marks the columns that hold any coverage; the inner loop stops at the first such pixel.
    std::vector<bool> inked(static_cast<size_t>(glyph.width), false);
    for (int x = 0; x < glyph.width; ++x)
        for (int y = 0; y < glyph.height && !inked[x]; ++y)
            inked[x] = glyph.At(x, y) != 0;
    const int row = glyph.height > 0 ? glyph.height - 1 : 0;
    int x = 0;
    while (x < glyph.width)
    {
        if (inked[x])
        {
            ++x;
            continue;
        }
        int end = x;
        while (end < glyph.width && !inked[end])
            ++end;
        // Empty columns at either edge separate nothing within the glyph, so only runs with ink on
        // both sides count. With ink in columns 0, 1, 5 and 6, the run 2 to 4 is three long and
        // gets alpha 1 in the last row; a run of two is left alone.
        const bool inside = x > 0 && end < glyph.width;
        if (inside && end - x >= SPLITTING_RUN)
            for (int k = x; k < end; ++k)
                glyph.coverage[static_cast<size_t>(row) * glyph.width + k] = 1;
        x = end;
    }
}

// A file that cannot be opened puts the stream into its failed state, write then does nothing, and
// the result is false.
bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// "DejaVu Sans-Bold" becomes "DejaVuSans-Bold.ttf"; main adds the "-Bold" before calling.
std::string FaceFile(const std::string& face)
{
    std::string file;
    for (char c : face)
        if (c != ' ')
            file += c;
    return file + ".ttf";
}

} // namespace

// Runs in fixed stages: read the source, render every character, lay the glyphs out in one row,
// let the engine's packing check that sheet, and only then write the four files. A failure in an
// earlier stage leaves the output folder untouched.
int main(int argc, char** argv)
{
    if (argc != 5 || std::string(argv[1]) != "--fonts")
        return Fail("usage: fonttool --fonts DIR IN.txt OUTDIR");
    const fs::path fontDir = argv[2];
    const fs::path input = argv[3];
    const fs::path outDir = argv[4];
    const std::string name = input.stem().string();

    FontSource source;
    std::string error;
    if (!ReadFontSource(input, source, error))
        return Fail(error);

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return Fail("FreeType does not start");
    FT_Face face = nullptr;
    FT_Face bold = nullptr;
    const fs::path faceFile = fontDir / FaceFile(source.face);
    const fs::path boldFile = fontDir / FaceFile(source.face + "-Bold");
    if (FT_New_Face(library, faceFile.string().c_str(), 0, &face) != 0)
        return Fail("cannot open the face " + faceFile.string());
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(source.size));
    if (source.buttons)
    {
        if (FT_New_Face(library, boldFile.string().c_str(), 0, &bold) != 0)
            return Fail("cannot open the face " + boldFile.string());
        // The capital gets three fifths of the disc's size, 12 pixels for a disc of 20, which
        // leaves a rim around it. The width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(bold, 0, static_cast<FT_UInt>(source.size * 3 / 5));
    }

    std::vector<Bitmap> glyphs;
    // Read as unsigned char, since a plain char may be negative from 0x80 on and would miss the
    // table in CodePoint.
    for (unsigned char c : source.charset)
    {
        Bitmap glyph;
        if (source.buttons)
        {
            Bitmap capital;
            const unsigned long upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
            if (!Render(bold, CodePoint(static_cast<unsigned char>(upper)), capital))
                return Fail(std::string("no glyph for ") + static_cast<char>(c));
            glyph = Button(capital, source.size);
        }
        else if (!Render(face, CodePoint(c), glyph) || glyph.width == 0)
            return Fail(name + ": the face has no glyph for byte " + std::to_string(c));
        // Has to happen before the glyph is put on the sheet, as the scan sees only the sheet.
        Bridge(glyph);
        glyphs.push_back(glyph);
    }
    if (bold)
        FT_Done_Face(bold);
    // The faces belong to the library and go first; the glyphs are copies and stay usable.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    int ascent = 0;
    int descent = 0;
    int width = GLYPH_GAP;
    for (const Bitmap& glyph : glyphs)
    {
        ascent = std::max(ascent, glyph.top);
        // Rows below the baseline. A quotation mark with top 15 and height 5 gives -10, and the 0
        // stays.
        descent = std::max(descent, glyph.height - glyph.top);
        width += glyph.width + GLYPH_GAP;
    }
    if (width > MAX_SHEET_WIDTH)
        return Fail(name + ": the sheet would be " + std::to_string(width) + " pixels wide");
    // The two extra rows leave one empty row above and one below the glyphs.
    const int height = ascent + descent + 2;
    RgbaPicture sheet(width, height, {255, 255, 255, 0});
    int x = GLYPH_GAP;
    for (const Bitmap& glyph : glyphs)
    {
        // Puts all baselines on the same row: with an ascent of 15, a glyph with top 10 starts at
        // row 6 and one with top 15 at row 1.
        const int y0 = 1 + ascent - glyph.top;
        for (int y = 0; y < glyph.height; ++y)
            for (int gx = 0; gx < glyph.width; ++gx)
                sheet.Put(x + gx, y0 + y, {255, 255, 255, glyph.At(gx, y)});
        // The same step as in the width sum above, so the last glyph ends one gap before the
        // sheet's edge: widths 5 and 7 start at 4 and 13 on a sheet of 24.
        x += glyph.width + GLYPH_GAP;
    }

    // The same text goes to the packing and into NAME.txt, so the prebuilt font and the sheet's
    // description cannot differ.
    std::ostringstream info;
    info << "charset " << source.charset << "\n";
    info << "spacingX " << source.spacingX << "\n";
    info << "spacingY " << source.spacingY << "\n";
    info << "proportionalNumbers " << (source.proportionalNumbers ? "true" : "false") << "\n";

    Image image;
    RgbaToImage(sheet.width, sheet.height, sheet.rgba, image);
    PrebuiltFont built;
    if (!BuildPrebuiltFont(image, info.str(), source.charset, built, error))
        return Fail(name + ": " + error);

    TgaDesc tga;
    tga.width = sheet.width;
    tga.height = sheet.height;
    tga.topLeft = true;
    tga.pixels = sheet.rgba;
    std::error_code ec;
    // The error code is not looked at here; if the folder is missing, the first WriteFile fails
    // and reports it.
    fs::create_directories(outDir / "Textures", ec);
    const std::string infoText = info.str();
    if (!WriteFile(outDir / "Textures" / (name + ".tga"), BuildTga(tga)) ||
        !WriteFile(outDir / (name + ".txt"), std::vector<uint8_t>(infoText.begin(), infoText.end())) ||
        !WriteFile(outDir / (name + ".fnt"), built.fnt) || !WriteFile(outDir / (name + ".tga"), built.page))
        return Fail("cannot write below " + outDir.string());
    std::printf("font %s: %d glyphs, sheet %d x %d, page %d x %d, height %g\n", name.c_str(), built.glyphCount,
                sheet.width, sheet.height, built.pageWidth, built.pageHeight, built.fontHeight);
    return 0;
}
