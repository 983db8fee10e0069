/*
 * Fills and reads a banner record whose multi-byte fields are byte arrays, high byte first, so the
 * stored layout does not depend on the host's byte order. NANDInitBanner clears the whole record,
 * so it has to run before icon speeds are set. A null banner or an index out of range makes
 * setters do nothing and getters return 0.
 */
#include "Console/NAND/NAND.h"

#include <cstring>

namespace
{

void PutU32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

uint32_t GetU32(const uint8_t* in)
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

// Writes no terminator: a shorter text ends in zeros only because NANDInitBanner cleared the
// record first, and a text that fills the line has none. Null text leaves the line untouched.
void CopyLine(uint8_t (*line)[2], const char16_t* text)
{
    for (int i = 0; text != nullptr && i < NAND_BANNER_COMMENT_CHARS && text[i] != 0; ++i)
    {
        line[i][0] = static_cast<uint8_t>(text[i] >> 8);
        line[i][1] = static_cast<uint8_t>(text[i]);
    }
}

} // namespace

void NANDInitBanner(NANDBanner* banner, uint32_t flag, const char16_t* title, const char16_t* comment)
{
    if (banner == nullptr)
        return;
    std::memset(banner, 0, sizeof(NANDBanner));
    PutU32(banner->signature, NAND_BANNER_SIGNATURE);
    PutU32(banner->flag, flag);
    CopyLine(banner->comment[0], title);
    CopyLine(banner->comment[1], comment);
}

void NANDBannerSetIconSpeed(NANDBanner* banner, int icon, uint32_t speed)
{
    if (banner == nullptr || icon < 0 || icon >= NAND_BANNER_ICON_MAX)
        return;
    uint16_t bits = static_cast<uint16_t>((banner->iconSpeed[0] << 8) | banner->iconSpeed[1]);
    // Two bits per icon, icon 0 lowest: for icon 2 and speed 3, bits 4 and 5 are cleared, then
    // 0x30 is set.
    bits = static_cast<uint16_t>((bits & ~(3u << (2 * icon))) | ((speed & 3u) << (2 * icon)));
    banner->iconSpeed[0] = static_cast<uint8_t>(bits >> 8);
    banner->iconSpeed[1] = static_cast<uint8_t>(bits);
}

uint32_t NANDBannerGetIconSpeed(const NANDBanner* banner, int icon)
{
    if (banner == nullptr || icon < 0 || icon >= NAND_BANNER_ICON_MAX)
        return 0;
    const uint32_t bits = (uint32_t(banner->iconSpeed[0]) << 8) | banner->iconSpeed[1];
    return (bits >> (2 * icon)) & 3u;
}

uint32_t NANDBannerGetSignature(const NANDBanner* banner)
{
    return banner != nullptr ? GetU32(banner->signature) : 0;
}

uint32_t NANDBannerGetFlag(const NANDBanner* banner)
{
    return banner != nullptr ? GetU32(banner->flag) : 0;
}

char16_t NANDBannerGetCommentChar(const NANDBanner* banner, int line, int index)
{
    if (banner == nullptr || line < 0 || line > 1 || index < 0 || index >= NAND_BANNER_COMMENT_CHARS)
        return 0;
    return static_cast<char16_t>((banner->comment[line][index][0] << 8) | banner->comment[line][index][1]);
}
