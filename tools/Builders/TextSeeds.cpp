/*
 * Builds small, fixed sample inputs in memory and returns them as named blobs. The font files come
 * from BuildFnt, while the other seeds are laid out by hand, with their header bytes in front
 * where the format has them. The markup and draw seeds share one table of strings, so a string
 * added there appears in both sets.
 */
#include "tools/Builders/TextSeeds.h"

#include "tools/Builders/FntWriter.h"

#include <string>

namespace
{

NamedBlob Text(const char* name, const std::string& text)
{
    return NamedBlob(name, std::vector<unsigned char>(text.begin(), text.end()));
}

const char* const MARKUP[] = {
    "Hello <color 255 0 0>red</color> world !",
    "<scale 2>big <rscale 0.5>small</rscale></scale><br><br>next",
    "<center>centred</center><halign right>right</halign><valign bottom>low</valign>",
    "<gradient 255 255 255 0 0 0>grad</gradient> &lt;tag&gt; &x12345 <i>it</i>",
    "<font symbols>a</font> press <offset 2 3>moved</offset> <vBlockAlign center>x",
    "</color></scale></i></font> unmatched <color> <scale> &x1",
};

} // namespace

std::vector<NamedBlob> MakeFontFileSeeds()
{
    FntDesc desc;
    desc.charset = "AB1?";
    desc.glyphs = {{0, 0, 0, 6, 9}, {0, 7, 0, 5, 9}, {0, 13, 0, 4, 9}, {0, 18, 0, 5, 9}};
    desc.textureWidth = 32;
    desc.textureHeight = 16;
    desc.fontHeight = 9.0f;
    std::vector<NamedBlob> seeds;
    const std::vector<uint8_t> valid = BuildFnt(desc);
    seeds.emplace_back("valid.fnt", std::vector<unsigned char>(valid.begin(), valid.end()));
    // The same descriptor is built again with only this field changed, so it still lists four
    // glyphs against a count of 40.
    desc.glyphCountOverride = 40;
    const std::vector<uint8_t> cut = BuildFnt(desc);
    seeds.emplace_back("records_past_end.fnt", std::vector<unsigned char>(cut.begin(), cut.end()));
    return seeds;
}

std::vector<NamedBlob> MakeFontSheetSeeds()
{
    const std::string info = "charset AB\nspacingX 1\nkerning AV -1\n";
    // The length takes a single byte, so the info text has to stay below 256 characters; it has 36
    // now.
    std::vector<unsigned char> blob = {24, 8, static_cast<unsigned char>(info.size())};
    blob.insert(blob.end(), info.begin(), info.end());
    std::vector<unsigned char> pixels(24 * 8 * 4, 0);
    // Two separate blocks, columns 1 to 3 and 8 to 11, in rows 2 to 5. Only the first of a texel's
    // four bytes is set.
    for (int y = 2; y < 6; ++y)
        for (int x : {1, 2, 3, 8, 9, 10, 11})
            pixels[static_cast<size_t>(y * 24 + x) * 4] = 255;
    blob.insert(blob.end(), pixels.begin(), pixels.end());
    return {NamedBlob("two_glyphs", blob)};
}

std::vector<NamedBlob> MakeTextTableSeeds()
{
    // The first table combines a repeated id 40, a quoted semicolon, doubled quotes and a control
    // byte; the other two vary the line ending.
    return {Text("table.csv", "#id;text;comment\r\n12;Hello;comment\r\n40;a\r\n40;\"b;c\"\r\n41;say \"\"hi\"\"\x01\r\n"),
            Text("cr_only.csv", "1;one\r2;two\r  3;three"),
            Text("lf_only.csv", "1;one\n2;two\n")};
}

std::vector<NamedBlob> MakeMarkupSeeds()
{
    std::vector<NamedBlob> seeds;
    int i = 0;
    for (const char* text : MARKUP)
        seeds.push_back(Text(("markup" + std::to_string(i++)).c_str(), text));
    return seeds;
}

std::vector<NamedBlob> MakeTextDrawSeeds()
{
    std::vector<NamedBlob> seeds;
    int i = 0;
    for (const char* text : MARKUP)
    {
        // The first byte cycles through 0, 1 and 2, and the second runs from 5 to 10 over the six
        // strings. The counted constructor keeps a zero byte, at which a C string would end.
        const std::string blob = std::string(1, static_cast<char>(i % 3)) + std::string(1, static_cast<char>(5 + i)) + text;
        seeds.push_back(Text(("draw" + std::to_string(i++)).c_str(), blob));
    }
    return seeds;
}
