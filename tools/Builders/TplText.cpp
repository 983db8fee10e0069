/*
 * Parses a short drawing script into a picture, then encodes it and wraps it as a TPL with a
 * single image. Lines are drawn in order onto one picture, and later ones paint over earlier ones.
 * Errors are gathered over the whole text, and the output is written only if there are none.
 */
#include "tools/Builders/TplText.h"

#include "Console/GX/GX.h"
#include "tools/Builders/ImageWriters.h"
#include "tools/Builders/TimgText.h"

#include <sstream>


bool BuildTplFromText(const std::string& text, const std::string& name, std::vector<uint8_t>& out,
                      std::vector<std::string>& errors)
{
    RgbaPicture picture;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    const auto fail = [&](const std::string& what) { errors.push_back(name + ":" + std::to_string(number) + ": " + what); };
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#')
            continue;
        std::string word;
        Rgba colour{};
        if (key == "size")
        {
            int w = 0, h = 0;
            // A later size line discards what was drawn so far and starts again in opaque black.
            if (!(words >> w >> h) || w < 1 || h < 1 || w > 1024 || h > 1024)
                fail("size needs a width and a height of 1 to 1024");
            else
                picture = RgbaPicture(w, h);
        }
        else if (picture.width == 0)
        {
            fail("size must come first");
        }
        else if (key == "fill")
        {
            if (!(words >> word) || !ParseTextureColour(word, colour))
                fail("fill needs a colour RRGGBBAA");
            else
                for (int y = 0; y < picture.height; ++y)
                    for (int x = 0; x < picture.width; ++x)
                        picture.Put(x, y, colour);
        }
        else if (key == "rect")
        {
            int x0 = 0, y0 = 0, w = 0, h = 0;
            // Parts outside the picture are skipped, so the corner may be negative: rect -2 0 4 1
            // colours only x 0 and 1.
            if (!(words >> x0 >> y0 >> w >> h >> word) || !ParseTextureColour(word, colour))
                fail("rect needs x, y, width, height and a colour RRGGBBAA");
            else
                for (int y = y0; y < y0 + h; ++y)
                    for (int x = x0; x < x0 + w; ++x)
                        if (x >= 0 && y >= 0 && x < picture.width && y < picture.height)
                            picture.Put(x, y, colour);
        }
        else
        {
            fail("unknown line \"" + key + "\"");
        }
    }
    // A refused size line has its own message, so this one is kept for a text that has no other
    // error.
    if (picture.width == 0 && errors.empty())
        fail("no size");
    // The list is not cleared on entry, so messages the caller left in it make this fail too, with
    // the output untouched.
    if (!errors.empty())
        return false;
    TplImageDesc image;
    // The casts lose nothing, as the size line limits both sides to 1024.
    image.width = static_cast<uint16_t>(picture.width);
    image.height = static_cast<uint16_t>(picture.height);
    image.format = GX_TF_RGB5A3;
    // The texels are padded to whole 4 x 4 tiles of 32 bytes; 192 x 64 gives 48 x 16 tiles, or
    // 24576 bytes.
    image.texels = EncodeTexels(picture, GX_TF_RGB5A3);
    out = BuildTpl({image});
    return true;
}
