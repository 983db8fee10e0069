#pragma once
// A bitmap font: one texture page with the images of all glyphs, a table
// from character code (Windows-1252) to the glyph's rectangle on the page,
// and the spacing metrics. It comes prebuilt (a ".fnt" description and its
// ".tga" page) or from a glyph sheet with an info text, whose glyphs are
// found by their empty columns and packed into a new page at load time.
// Finding and packing work on an Image alone, so tools can use them.

#include "Library/Graphics/BaseMaterial.h"
#include "Library/Util/FRect.h"
#include "Library/Util/HashTable.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <map>
#include <vector>

class Image;
class Texture;

class Font
{
public:
    struct CharDefinition
    {
        int16_t yOffset = 0;
        uint16_t characterCode = 0;
        FRect rect;
    };

    // The default character set: 111 bytes (the letter ü and "?" twice).
    static const char CHARSET_EUROPE[];
    static constexpr uint32_t FILE_VERSION = 0x00010000;
    // A prebuilt description is no longer than this.
    static constexpr unsigned MAX_FILE_SIZE = 10000;

    Font();
    virtual ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // From the prebuilt files beside the sheet's folder, else from the glyph
    // sheet at fileName with its info text; the character set serves only
    // the sheet. Always true: a font that cannot be read stays usable, empty.
    bool Create(const char* fileName, const char* charset);

    // Null for codes up to 31; a missing character falls back to "?", then "X".
    const CharDefinition* FindCharDefinition(int code) const;
    float GetCharWidth(int code, bool ignoreProportional) const;
    bool GetCharData(int code, float& advance, float& width, FRect& textureRect, FRect& screenRect) const;
    float GetFontHeight() const { return fontHeight; }

    // The prebuilt description's glyph records (page rectangles, codes still
    // 0) and metrics; false when it cannot be read (reported).
    bool ReadFontData(std::vector<CharDefinition>& records, int& count, const char* fileName);
    // The same from bytes in memory; `name` names the file in reports.
    bool ReadFontData(std::vector<CharDefinition>& records, int& count, const unsigned char* data,
                      unsigned size, const char* name);
    // The info text of the sheet route; false when there is none.
    bool ReadFontInfo();
    // Reads the info keys from loaded settings text.
    void ReadFontInfoText(const char* text);
    // The glyphs of a sheet (four bytes a pixel, alpha first): runs of inked
    // columns split by three empty ones; sets fontHeight.
    void FindCharacterPositions(std::vector<CharDefinition>& glyphs, const Image& image);
    // Packs the glyphs into a page image (the sheet's format), moving their
    // rectangles onto it; sets widthSpace and the page size. No device needed.
    void BuildTexturePage(std::vector<CharDefinition>& glyphs, const Image& image, Image& page);
    // BuildTexturePage, then the page becomes the font's texture.
    void CreateTexturePage(std::vector<CharDefinition>& glyphs, const Image& image);
    void CreateCharacterCodes(std::vector<CharDefinition>& glyphs, int count) const;
    // The first glyph of a code wins.
    void FillCharacterTable(const std::vector<CharDefinition>& glyphs, int count);
    // The widest digit's own glyph width (0 without digits).
    void ComputeMaxDigitWidth();
    void SetTextureSize(int width, int height);

    Texture* GetTexture() const { return texture; }
    // Host addition: whether Create found the prebuilt files.
    bool IsPrebuilt() const { return prebuilt; }
    Material& GetMaterial() { return material; }

    String path;
    String filename;
    String characterSet;
    HashTable<int, CharDefinition, PointerCalcHash<int>> characterTable{256};
    Texture* texture = nullptr;
    Material material;
    int textureWidth = 0;
    int textureHeight = 0;
    float oneByTexWidth = 0.0f;
    float oneByTexHeight = 0.0f;
    float widthSpace = 5.0f;
    float spacingX = 0.0f;
    float spacingY = 2.0f;
    bool proportionalNumbers = true;
    bool onlyLowerCase = false;
    bool onlyUpperCase = false;
    float fontHeight = 0.0f;
    float maxDigitWidth = 0.0f;
    std::map<String, float> kerningInfo;

private:
    bool prebuilt = false;

    void ReleaseTexture();
    // The folder the prebuilt files and the info text are in.
    String DataFolder() const;
    // filename with its last three characters replaced, in the data folder.
    String SiblingName(const char* extension) const;
};
