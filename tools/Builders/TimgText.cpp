/*
 * Reads a line-based description of a texture and fills either a TIMG or a TGA descriptor from it.
 * Both public functions first run ParseTextureText, which draws into a TextureText as the lines
 * come and goes on after a bad line, so one run collects the errors of the whole text. The output
 * descriptor is replaced only when the error list is empty. That list is not cleared here, so
 * entries already in it also count as failure.
 */
#include "tools/Builders/TimgText.h"

#include "Library/Graphics/Image.h"

#include <sstream>

namespace
{

bool ParseFormat(const std::string& word, ImageFormat& format)
{
    static const struct
    {
        const char* name;
        ImageFormat format;
    } formats[] = {{"A8R8G8B8", FORMAT_A8R8G8B8}, {"R5G6B5", FORMAT_R5G6B5}, {"RGB5A3", FORMAT_RGB5A3},
                   {"DXT1", FORMAT_DXT1},         {"I8", FORMAT_I8},         {"L8", FORMAT_L8},
                   {"LA8", FORMAT_LA8},           {"L4", FORMAT_L4}};
    // The names must match exactly, including case; an unknown one leaves the format as it was.
    for (const auto& f : formats)
        if (word == f.name)
        {
            format = f.format;
            return true;
        }
    return false;
}

// What the text says: the picture, and the format, levels and alpha its
// texture is stored with.
struct TextureText
{
    RgbaPicture picture;
    ImageFormat format = FORMAT_A8R8G8B8;
    int levels = 1;
    int alpha = -1; // -1: as the texels say
};

bool ParseTextureText(const std::string& text, const std::string& name, TextureText& out,
                      std::vector<std::string>& errors);

} // namespace

bool ParseTextureColour(const std::string& word, Rgba& colour)
{
    // Checking length and digits first keeps stoul from throwing and from accepting a sign, a
    // space or a 0x prefix. On failure the colour is left unchanged.
    if (word.size() != 8 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(word, nullptr, 16);
    colour = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
              static_cast<uint8_t>(value)};
    return true;
}

namespace
{

// Works as a small state machine: while rowsWanted is above zero, lines are rows of colours,
// otherwise they begin with a keyword.
bool ParseTextureText(const std::string& text, const std::string& name, TextureText& out,
                      std::vector<std::string>& errors)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    RgbaPicture& picture = out.picture;
    ImageFormat& format = out.format;
    int& levels = out.levels;
    int& alpha = out.alpha;
    int rowsWanted = 0, row = 0;
    const auto fail = [&](const std::string& what) { errors.push_back(name + ":" + std::to_string(number) + ": " + what); };
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream words(line);
        std::string keyword;
        // Blank lines and comments are skipped before the row test, so they may stand between
        // texel rows without counting as one.
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        if (rowsWanted > 0)
        {
            // Reading the keyword already took the row's first colour, so the line is read again
            // from its start. The clear is needed because a one-word line has set the end-of-file
            // flag, which str does not reset.
            words.clear();
            words.str(line);
            for (int x = 0; x < picture.width; ++x)
            {
                std::string word;
                Rgba colour;
                if (!(words >> word) || !ParseTextureColour(word, colour))
                {
                    fail("row " + std::to_string(row) + " needs " + std::to_string(picture.width) + " RRGGBBAA colours");
                    break;
                }
                picture.Put(x, row, colour);
            }
            // A bad row still counts as one, which keeps the following rows in their places and
            // their messages correct.
            ++row;
            --rowsWanted;
            continue;
        }
        if (keyword == "size")
        {
            int w = 0, h = 0;
            // A second size line starts over with an opaque black picture, while format, levels
            // and alpha keep their values.
            if (!(words >> w >> h) || w < 1 || h < 1 || w > 1024 || h > 1024)
                fail("size needs a width and a height from 1 to 1024");
            else
                picture = RgbaPicture(w, h);
            continue;
        }
        // Width 0 means that no size has been accepted yet, as the size line refuses anything
        // below 1.
        if (picture.width == 0)
        {
            fail("'" + keyword + "' before size");
            continue;
        }
        std::string word;
        Rgba colour;
        if (keyword == "format")
        {
            if (!(words >> word) || !ParseFormat(word, format))
                fail("unknown format '" + word + "'");
        }
        else if (keyword == "levels")
        {
            // Eleven levels are enough for the largest side: 1024 halved ten times is 1.
            if (!(words >> levels) || levels < 1 || levels > 11)
                fail("levels needs a count from 1 to 11");
        }
        else if (keyword == "alpha")
        {
            if (!(words >> word) || (word != "yes" && word != "no"))
                fail("alpha needs yes or no");
            else
                alpha = word == "yes";
        }
        else if (keyword == "fill")
        {
            if (!(words >> word) || !ParseTextureColour(word, colour))
                fail("fill needs an RRGGBBAA colour");
            else
                for (int y = 0; y < picture.height; ++y)
                    for (int x = 0; x < picture.width; ++x)
                        picture.Put(x, y, colour);
        }
        else if (keyword == "rect")
        {
            int x0, y0, w, h;
            // Put drops texels outside the picture, so a rectangle may hang over an edge; a zero
            // or negative width or height draws nothing.
            if (!(words >> x0 >> y0 >> w >> h >> word) || !ParseTextureColour(word, colour))
                fail("rect needs x, y, width, height and an RRGGBBAA colour");
            else
                for (int y = y0; y < y0 + h; ++y)
                    for (int x = x0; x < x0 + w; ++x)
                        picture.Put(x, y, colour);
        }
        else if (keyword == "texels")
        {
            rowsWanted = picture.height;
            row = 0;
        }
        else
            fail("unknown keyword '" + keyword + "'");
    }
    // The text ended inside the texel rows; the message carries the number of the last line.
    if (rowsWanted > 0)
        fail("texels needs " + std::to_string(picture.height) + " rows");
    // Reported only when nothing else was, since a refused size line has already left its own
    // message.
    if (picture.width == 0 && errors.empty())
        fail("no size");
    return errors.empty();
}

} // namespace

bool ParseTimgText(const std::string& text, const std::string& name, TimgDesc& out, std::vector<std::string>& errors)
{
    TextureText parsed;
    if (!ParseTextureText(text, name, parsed, errors))
        return false;
    RgbaPicture& picture = parsed.picture;
    const int alpha = parsed.alpha;
    const int levels = parsed.levels;
    const ImageFormat format = parsed.format;
    // An explicit yes or no wins over the texels. Only without an alpha line are they searched,
    // and one alpha below 255 is enough.
    bool useAlpha = alpha == 1;
    if (alpha < 0)
        for (size_t i = 3; i < picture.rgba.size(); i += 4)
            useAlpha |= picture.rgba[i] != 255;
    out = TimgDesc{};
    out.groups.emplace_back();
    for (int level = 0; level < levels; ++level)
    {
        // The alpha choice was made on the full-size picture, so all levels are stored alike even
        // if averaging changes their alpha.
        out.groups[0].push_back(TimgImageOf(picture, static_cast<uint8_t>(format), useAlpha));
        // Later levels share the first palette.
        if (level > 0)
            out.groups[0].back().palette.clear();
        // Stops early once the picture is one texel, whatever count was asked for: 4 x 2 with 11
        // levels gives 4 x 2, 2 x 1 and 1 x 1.
        if (picture.width == 1 && picture.height == 1)
            break;
        picture = Halve(picture);
    }
    return true;
}

bool ParseTgaText(const std::string& text, const std::string& name, TgaDesc& out, std::vector<std::string>& errors)
{
    // An alpha line is still checked here but has no effect, as the texels are passed on with
    // their own alpha.
    TextureText parsed;
    if (!ParseTextureText(text, name, parsed, errors))
        return false;
    out = TgaDesc{};
    out.type = 2;
    out.depth = 32;
    out.width = parsed.picture.width;
    out.height = parsed.picture.height;
    out.topLeft = true;
    out.pixels = parsed.picture.rgba;
    return true;
}
