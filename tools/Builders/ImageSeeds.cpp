/*
 * Builds small texture files in memory, covering a range of formats, as starting inputs for
 * fuzzing. The makers start from a two-colour checkerboard, fill a description struct with texels
 * or palette indices and hand it to a Build function, whose bytes become a named blob. The raw
 * texel seeds need no container: they put a five-byte header straight in front of the palette and
 * texels. The makers share no state and can be called in any order.
 */
#include "tools/Builders/ImageSeeds.h"

#include "Console/GX/GX.h"
#include "Library/Graphics/Image.h"
#include "tools/Builders/ImageWriters.h"

#include <tuple>
#include <utility>

namespace
{

// Texel (0, 0) is half-transparent blue and its direct neighbours are opaque red, so formats that
// store alpha get two different values of it.
RgbaPicture Checker(int width, int height)
{
    RgbaPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.Put(x, y, (x + y) % 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 128});
    return picture;
}

NamedBlob ImageBlob(const char* name, const std::vector<uint8_t>& bytes) { return {name, {bytes.begin(), bytes.end()}}; }

} // namespace

std::vector<NamedBlob> MakeTimgSeeds()
{
    std::vector<NamedBlob> seeds;
    const RgbaPicture picture = Checker(8, 8);
    for (ImageFormat format : {FORMAT_A8R8G8B8, FORMAT_R5G6B5, FORMAT_RGB5A3, FORMAT_DXT1, FORMAT_I8, FORMAT_L8})
    {
        TimgDesc desc;
        desc.groups = {{TimgImageOf(picture, static_cast<uint8_t>(format), true),
                        TimgImageOf(Halve(picture), static_cast<uint8_t>(format), true)}};
        // Only the first level keeps its palette. For the second, BuildTimg stores palette size 0
        // and writes neither palette nor identity bytes.
        if (format == FORMAT_I8)
            desc.groups[0][1].palette.clear();
        seeds.push_back(ImageBlob(("format" + std::to_string(format) + ".timg").c_str(), BuildTimg(desc)));
    }
    TimgDesc v1;
    v1.version = 1;
    v1.groups = {{TimgImageOf(picture, 2, false)}}; // version 1 code 2 is R5G6B5
    // TimgImageOf picks its encoding by the ImageFormat numbering, not by version 1's, so the
    // texels are replaced to match the stored code.
    v1.groups[0][0].pixels = EncodeTexels(picture, GX_TF_RGB565);
    seeds.push_back(ImageBlob("version1.timg", BuildTimg(v1)));
    TimgDesc v3;
    v3.version = 3;
    v3.groups = {{TimgImageOf(picture, FORMAT_A8R8G8B8, true)}, {TimgImageOf(picture, FORMAT_L8, false)}};
    seeds.push_back(ImageBlob("groups.timg", BuildTimg(v3)));
    return seeds;
}

std::vector<NamedBlob> MakeTgaSeeds()
{
    std::vector<NamedBlob> seeds;
    // With an odd width the colours keep alternating across row ends, in either row order. No two
    // texels in a row are equal, so types 9 and 10 come out as one literal packet of 15 texels
    // with count byte 14.
    const RgbaPicture picture = Checker(5, 3);
    for (int type : {1, 2, 9, 10})
        for (int depth : {24, 32})
        {
            TgaDesc desc;
            desc.type = type;
            desc.width = picture.width;
            desc.height = picture.height;
            desc.topLeft = depth == 32;
            if (type == 1 || type == 9)
            {
                desc.depth = 8;
                desc.mapEntryBits = depth;
                desc.colourMap = {{255, 0, 0, 255}, {0, 0, 255, 128}};
                // Steps over whole RGBA texels and looks at red alone: 255 is the red entry, index
                // 0, and 0 is the blue entry, index 1.
                for (size_t i = 0; i < picture.rgba.size(); i += 4)
                    desc.pixels.push_back(picture.rgba[i] ? 0 : 1);
            }
            else
            {
                desc.depth = depth;
                desc.pixels = picture.rgba;
            }
            seeds.push_back(ImageBlob(("type" + std::to_string(type) + "_" + std::to_string(depth) + ".tga").c_str(), BuildTga(desc)));
        }
    return seeds;
}

std::vector<NamedBlob> MakeTplSeeds()
{
    const RgbaPicture picture = Checker(8, 8);
    TplImageDesc compressed;
    compressed.width = 8;
    compressed.height = 8;
    compressed.format = GX_TF_CMPR;
    compressed.texels = EncodeTexels(picture, GX_TF_CMPR);
    TplImageDesc indexed;
    indexed.width = 8;
    indexed.height = 4;
    indexed.format = GX_TF_C8;
    // A C8 tile is 8 by 4 texels of one byte, so 32 indices fill exactly one. They all pick entry
    // 1, the blue one.
    indexed.texels.assign(32, 1);
    indexed.hasPalette = true;
    indexed.paletteFormat = GX_TL_RGB5A3;
    indexed.paletteEntries = EncodePalette({{255, 0, 0, 255}, {0, 0, 255, 128}}, GX_TL_RGB5A3);
    TplImageDesc direct;
    direct.width = 8;
    direct.height = 8;
    direct.format = GX_TF_RGBA8;
    // The texels come from the full-size picture only; BuildTpl fills what the second level adds
    // with zeros.
    direct.levels = 2;
    direct.texels = EncodeTexels(picture, GX_TF_RGBA8);
    return {ImageBlob("compressed.tpl", BuildTpl({compressed, indexed})), ImageBlob("direct.tpl", BuildTpl({direct}))};
}

std::vector<NamedBlob> MakeGxTextureSeeds()
{
    const RgbaPicture picture = Checker(8, 8);
    // Both size bytes are fixed at 7, so the texels passed in must be for an 8 by 8 picture. Two
    // palette entries take 4 bytes and give count 2, which puts the texels at byte 9; without a
    // palette they start at byte 5.
    const auto seed = [](const char* name, uint32_t format, uint32_t paletteFormat, const std::vector<uint8_t>& palette,
                         const std::vector<uint8_t>& texels)
    {
        std::vector<unsigned char> bytes = {static_cast<unsigned char>(format), 7, 7,
                                            static_cast<unsigned char>(paletteFormat),
                                            static_cast<unsigned char>(palette.size() / 2)};
        bytes.insert(bytes.end(), palette.begin(), palette.end());
        bytes.insert(bytes.end(), texels.begin(), texels.end());
        return NamedBlob(name, bytes);
    };
    std::vector<NamedBlob> seeds;
    for (const auto& [name, format] : {std::pair{"i4", GX_TF_I4}, {"i8", GX_TF_I8}, {"ia4", GX_TF_IA4},
                                       {"ia8", GX_TF_IA8}, {"rgb565", GX_TF_RGB565}, {"rgb5a3", GX_TF_RGB5A3},
                                       {"rgba8", GX_TF_RGBA8}, {"cmpr", GX_TF_CMPR}})
        seeds.push_back(seed(name, format, 0, {}, EncodeTexels(picture, format)));
    std::vector<uint16_t> indices(64);
    // The width is even, so every row starts again at index 0 and the picture has vertical
    // stripes, not a checkerboard.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(i % 2);
    const std::vector<Rgba> colours = {{255, 0, 0, 255}, {0, 0, 255, 128}};
    for (const auto& [name, format, paletteFormat] :
         {std::tuple{"c4", GX_TF_C4, GX_TL_IA8}, {"c8", GX_TF_C8, GX_TL_RGB565}, {"c14x2", GX_TF_C14X2, GX_TL_RGB5A3}})
        seeds.push_back(seed(name, format, paletteFormat, EncodePalette(colours, paletteFormat),
                             EncodeIndices(8, 8, indices, format)));
    return seeds;
}
