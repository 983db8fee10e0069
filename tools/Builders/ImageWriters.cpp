/*
 * Turns descriptions of textures into the bytes of TIMG, TGA and TPL files, all through one
 * big-endian writer. TimgImageOf prepares a TIMG image from a picture, choosing the pipe encoding
 * for its format, and BuildTimg then lays out groups of such images. BuildTga orders the texels by
 * row and writes them raw or as run-length packets. BuildTpl writes headers with zero offsets
 * first and patches them once the position of the data is known.
 */
#include "tools/Builders/ImageWriters.h"

#include "Console/GX/GX.h"
#include "Console/GX/TPL.h"
#include "Library/Graphics/Image.h"
#include "tools/Builders/BigEndianWriter.h"

#include <algorithm>

// Equal palettes give equal bytes, since nothing but the contents goes in. An empty palette gives
// the two start values themselves.
std::array<uint8_t, 16> PaletteIdentity(const std::vector<uint8_t>& palette)
{
    // Two FNV-1a hashes with different seeds.
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (uint8_t byte : palette)
    {
        a = (a ^ byte) * 0x100000001b3ull;
        // The inverted byte is cut back to 8 bits because ~ works on an int: without the cast, its
        // sign would spread and flip the upper 56 bits of the hash too.
        b = (b ^ static_cast<uint8_t>(~byte)) * 0x100000001b3ull;
    }
    std::array<uint8_t, 16> out{};
    // Each hash is stored highest byte first, a in bytes 0 to 7 and b in bytes 8 to 15.
    for (int i = 0; i < 8; ++i)
    {
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(a >> (56 - i * 8));
        out[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(b >> (56 - i * 8));
    }
    return out;
}

std::vector<uint8_t> BuildTimg(const TimgDesc& desc)
{
    BigEndianWriter w;
    w.U32(0xAEFE0000u + static_cast<uint32_t>(desc.version));
    if (desc.version == 3)
        w.U8(static_cast<uint8_t>(desc.groups.size()));
    // A group is written in passes: all image headers, then all palettes, the padding, and last
    // all pixel data. The passes must keep the same image order, as nothing in the headers says
    // where an image's data starts.
    for (const std::vector<TimgImageDesc>& group : desc.groups)
    {
        w.U8(static_cast<uint8_t>(group.size()));
        for (const TimgImageDesc& image : group)
        {
            w.U32(image.width).U32(image.height).U32(image.stride);
            w.U8(image.format).U8(image.paletteFormat);
            w.U8(static_cast<uint8_t>((image.useAlpha ? 1 : 0) | (image.packed ? 2 : 0)));
            w.U32(static_cast<uint32_t>(image.palette.size()));
            // Only a negative override means unset, so an override of 0 is written as size 0. The
            // stored size leaves out the alignment zeros that follow the pixels.
            w.U32(image.pixelSizeOverride >= 0 ? static_cast<uint32_t>(image.pixelSizeOverride)
                                               : static_cast<uint32_t>(image.pixels.size()));
        }
        for (const TimgImageDesc& image : group)
        {
            if (image.palette.empty())
                continue;
            w.Bytes(image.palette.data(), image.palette.size());
            const std::array<uint8_t, 16> identity =
                image.explicitIdentity ? image.paletteIdentity : PaletteIdentity(image.palette);
            w.Bytes(identity.data(), identity.size());
        }
        // The extra 1 is the pad count byte itself. A version 2 file with one image and no palette
        // has 28 bytes here: 29 % 32 leaves 3 zeros to add, and the pixels start at 32. The outer
        // % 32 turns a full 32 into 0 when the position already fits.
        const size_t pad = desc.padCount >= 0 ? static_cast<size_t>(desc.padCount) : (32 - (w.Size() + 1) % 32) % 32;
        w.U8(static_cast<uint8_t>(pad)).Zeros(pad);
        for (const TimgImageDesc& image : group)
        {
            w.Bytes(image.pixels.data(), image.pixels.size());
            // Aligning after each image puts the next image's pixels, or the next group's count
            // byte, on a multiple of 32.
            w.Align(32);
        }
    }
    return w.Take();
}

TimgImageDesc TimgImageOf(const RgbaPicture& picture, uint8_t imageFormat, bool useAlpha)
{
    TimgImageDesc image;
    image.width = static_cast<uint32_t>(picture.width);
    image.height = static_cast<uint32_t>(picture.height);
    image.format = imageFormat;
    image.useAlpha = useAlpha;
    image.packed = true;
    const ImageFormat format = static_cast<ImageFormat>(imageFormat);
    // Bits per row, rounded up to whole bytes: 5 texels of 4 bits are 20 bits, and (20 + 7) / 8
    // gives 3.
    image.stride = static_cast<uint32_t>((picture.width * Image::GetDepth(format) + 7) / 8);
    switch (format)
    {
    case FORMAT_A8R8G8B8:
        image.pixels = EncodeTexels(picture, GX_TF_RGBA8);
        break;
    case FORMAT_R5G6B5:
        image.pixels = EncodeTexels(picture, GX_TF_RGB565);
        break;
    case FORMAT_RGB5A3:
        image.pixels = EncodeTexels(picture, GX_TF_RGB5A3);
        break;
    case FORMAT_DXT1:
        image.pixels = EncodeTexels(picture, GX_TF_CMPR);
        break;
    // Here L8 is plain intensity, which the pipe calls I8, while FORMAT_I8 below is the palette
    // format, which the pipe calls C8.
    case FORMAT_L8:
        image.pixels = EncodeTexels(picture, GX_TF_I8);
        break;
    case FORMAT_LA8:
        image.pixels = EncodeTexels(picture, GX_TF_IA8);
        break;
    case FORMAT_L4:
        image.pixels = EncodeTexels(picture, GX_TF_I4);
        break;
    case FORMAT_I8:
    {
        // Up to 256 colours, in order of first use; more are mapped to the nearest.
        std::vector<Rgba> colours;
        std::vector<uint16_t> indices;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
            {
                const Rgba c = picture.Get(x, y);
                auto found = std::find(colours.begin(), colours.end(), c);
                if (found == colours.end() && colours.size() < 256)
                    found = colours.insert(colours.end(), c);
                if (found == colours.end())
                {
                    // The start distance is above any real one, as four channels differ by at most
                    // 4 * 255 * 255 = 260100, so the first entry is always taken. On a tie the
                    // earlier entry stays.
                    int best = 0, bestDistance = 1 << 30;
                    for (size_t i = 0; i < colours.size(); ++i)
                    {
                        int d = 0;
                        for (int k = 0; k < 4; ++k)
                            d += (colours[i][static_cast<size_t>(k)] - c[static_cast<size_t>(k)]) *
                                 (colours[i][static_cast<size_t>(k)] - c[static_cast<size_t>(k)]);
                        if (d < bestDistance)
                            bestDistance = d, best = static_cast<int>(i);
                    }
                    found = colours.begin() + best;
                }
                indices.push_back(static_cast<uint16_t>(found - colours.begin()));
            }
        // The palette is filled up to 256 entries whatever the picture uses, so its stored size
        // doesn't depend on the colour count. RGB565 has no alpha: colours that differ only there
        // take separate entries that encode alike.
        colours.resize(256, Rgba{0, 0, 0, 255});
        image.pixels = EncodeIndices(picture.width, picture.height, indices, GX_TF_C8);
        image.paletteFormat = PALETTEFORMAT_R5G6B5;
        image.palette = EncodePalette(colours, GX_TL_RGB565);
        break;
    }
    // Other format codes give an image with its size and stride set but no pixels; the caller has
    // to supply them.
    default:
        break;
    }
    return image;
}

namespace
{

// Writes one texel, blue first as TGA stores it. Bytes beyond the end of the pixels are written as
// 0, so a short array still gives a full-sized picture.
void PutPixelRaw(BigEndianWriter& w, const TgaDesc& desc, size_t texel)
{
    if (desc.depth == 8)
    {
        w.U8(texel < desc.pixels.size() ? desc.pixels[texel] : 0);
        return;
    }
    uint8_t c[4] = {};
    for (size_t k = 0; k < 4; ++k)
        if (texel * 4 + k < desc.pixels.size())
            c[k] = desc.pixels[texel * 4 + k];
    w.U8(c[2]).U8(c[1]).U8(c[0]);
    if (desc.depth == 32)
        w.U8(c[3]);
}

// Missing bytes count as 0, just as PutPixelRaw writes them, so a run never joins texels that
// would be written differently. Alpha is compared at 24 bits too, where it isn't stored; that can
// only split a run, not change the picture.
bool SameTexel(const TgaDesc& desc, size_t a, size_t b)
{
    const size_t bytes = desc.depth == 8 ? 1 : 4;
    for (size_t k = 0; k < bytes; ++k)
    {
        const uint8_t x = a * bytes + k < desc.pixels.size() ? desc.pixels[a * bytes + k] : 0;
        const uint8_t y = b * bytes + k < desc.pixels.size() ? desc.pixels[b * bytes + k] : 0;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::vector<uint8_t> BuildTga(const TgaDesc& desc)
{
    // TGA is little-endian: 16-bit fields go through a byte swap.
    BigEndianWriter w;
    const auto le16 = [&](int v) { w.U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); };
    const bool mapped = desc.type == 1 || desc.type == 9;
    w.U8(static_cast<uint8_t>(desc.id.size()));
    // Mapped types set the flag even when the map is empty, and a true-colour picture sets it when
    // given a map.
    w.U8(mapped || !desc.colourMap.empty() ? 1 : 0);
    w.U8(static_cast<uint8_t>(desc.type));
    le16(0);
    le16(static_cast<int>(desc.colourMap.size()));
    w.U8(static_cast<uint8_t>(mapped || !desc.colourMap.empty() ? desc.mapEntryBits : 0));
    le16(0);
    le16(0);
    le16(desc.width);
    le16(desc.height);
    w.U8(static_cast<uint8_t>(desc.depth));
    // The alpha count is written only for 32-bit pixels: with the defaults a top-left picture
    // gives 0x28. Colour-mapped pictures have 8-bit pixels, so theirs stays 0 even with 32-bit map
    // entries.
    w.U8(static_cast<uint8_t>((desc.topLeft ? 0x20 : 0) | (desc.depth == 32 ? desc.alphaBits & 0x0F : 0)));
    w.Bytes(desc.id);
    for (const Rgba& c : desc.colourMap)
    {
        w.U8(c[2]).U8(c[1]).U8(c[0]);
        if (desc.mapEntryBits == 32)
            w.U8(c[3]);
    }
    // The texels in file order (bottom row first unless top-left).
    std::vector<size_t> order;
    // Bottom-up, a picture 5 wide and 3 high starts with texel 10, the first of its last row.
    for (int row = 0; row < desc.height; ++row)
    {
        const int y = desc.topLeft ? row : desc.height - 1 - row;
        for (int x = 0; x < desc.width; ++x)
            order.push_back(static_cast<size_t>(y) * static_cast<size_t>(desc.width) + static_cast<size_t>(x));
    }
    if (desc.type == 1 || desc.type == 2)
    {
        for (size_t texel : order)
            PutPixelRaw(w, desc, texel);
        return w.Take();
    }
    // Packets hold 1 to 128 texels, as the count less one has to fit in 7 bits; the top bit marks
    // a run. Texels A A A B C C become 0x82 A, 0x00 B, 0x81 C. Packets follow the file order and
    // may cross row ends.
    for (size_t i = 0; i < order.size();)
    {
        size_t run = 1;
        while (i + run < order.size() && run < 128 && SameTexel(desc, order[i], order[i + run]))
            ++run;
        if (run > 1)
        {
            w.U8(static_cast<uint8_t>(0x80 | (run - 1)));
            PutPixelRaw(w, desc, order[i]);
            i += run;
            continue;
        }
        size_t literal = 1;
        // A literal packet stops before two equal texels, leaving them to start the next run.
        while (i + literal < order.size() && literal < 128 &&
               !(i + literal + 1 < order.size() && SameTexel(desc, order[i + literal], order[i + literal + 1])))
            ++literal;
        w.U8(static_cast<uint8_t>(literal - 1));
        for (size_t k = 0; k < literal; ++k)
            PutPixelRaw(w, desc, order[i + k]);
        i += literal;
    }
    return w.Take();
}

std::vector<uint8_t> BuildTpl(const std::vector<TplImageDesc>& images)
{
    BigEndianWriter w;
    const uint32_t count = static_cast<uint32_t>(images.size());
    w.U32(TPL_MAGIC).U32(count).U32(TPL_HEADER_SIZE);
    const size_t table = w.Size();
    // Reserves two offsets per image, to its header and to its palette header. The second stays 0
    // for an image without a palette.
    w.Zeros(images.size() * 8);
    std::vector<size_t> imageHeaders, paletteHeaders;
    for (size_t i = 0; i < images.size(); ++i)
    {
        w.PatchU32(table + i * 8, static_cast<uint32_t>(w.Size()));
        imageHeaders.push_back(w.Size());
        const TplImageDesc& image = images[i];
        w.U16(image.height).U16(image.width).U32(image.format).U32(0).U8(image.levels).U8(0).U8(0).U8(0);
        if (image.hasPalette)
        {
            w.PatchU32(table + i * 8 + 4, static_cast<uint32_t>(w.Size()));
            paletteHeaders.push_back(w.Size());
            w.U16(static_cast<uint16_t>(image.paletteEntries.size() / 2)).U16(0).U32(image.paletteFormat).U32(0);
        }
        else
            paletteHeaders.push_back(0);
    }
    for (size_t i = 0; i < images.size(); ++i)
    {
        const TplImageDesc& image = images[i];
        w.Align(32);
        // The data offset sits 8 bytes into the image header, after height, width and format. The
        // palette header has its own at 8 as well.
        w.PatchU32(imageHeaders[i] + 8, static_cast<uint32_t>(w.Size()));
        const uint32_t size = GXGetTexBufferSize(image.width, image.height, image.format, image.levels > 1, image.levels);
        // Texels beyond the computed size are cut off and missing ones become zeros, so the data
        // always has the size the pipe reads.
        w.Bytes(image.texels.data(), std::min<size_t>(image.texels.size(), size));
        if (image.texels.size() < size)
            w.Zeros(size - image.texels.size());
        if (image.hasPalette)
        {
            w.Align(32);
            w.PatchU32(paletteHeaders[i] + 8, static_cast<uint32_t>(w.Size()));
            w.Bytes(image.paletteEntries.data(), image.paletteEntries.size());
        }
    }
    return w.Take();
}
