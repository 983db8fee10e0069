/*
 * Turns the current GameSettings into a block of big-endian words and applies such a block back.
 * The first word is a checksum over the bytes from offset 4 to the end of the buffer, so an image
 * has to be loaded with the size it was saved with. Refusal does the checking without touching the
 * settings, and LoadSettings changes them only after Refusal has returned an empty text.
 */
#include "Game/SaveGame/GameOptions.h"

#include "Game/GameSettings.h"
#include "Library/Math/Math.h"

#include <cstring>

namespace {

// Byte offsets of the fields, each one word wide; bytes 0 to 3 hold the checksum. OPTIONS_END is
// the first offset past the last field, 20 + 4 = 24.
constexpr unsigned OPTIONS_SFX = 4;
constexpr unsigned OPTIONS_MUSIC = 8;
constexpr unsigned OPTIONS_GAMMA = 12;
constexpr unsigned OPTIONS_INVERT = 16;
constexpr unsigned OPTIONS_SUBTITLES = 20;
constexpr unsigned OPTIONS_END = 24;

void PutOptionWord(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

uint32_t GetOptionWord(const unsigned char* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

void PutOptionFloat(unsigned char* at, float value)
{
    uint32_t bits;
    // Copying the bytes keeps the exact bit pattern: 1.0f is stored as 3F 80 00 00 and comes back
    // unchanged.
    std::memcpy(&bits, &value, sizeof(bits));
    PutOptionWord(at, bits);
}

float GetOptionFloat(const unsigned char* at)
{
    const uint32_t bits = GetOptionWord(at);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// NaN fails both comparisons.
bool IsOptionShare(float value) { return value >= 0.0f && value <= 1.0f; }

} // namespace

bool GameOptions::SaveSettings(unsigned char* buffer, unsigned int size)
{
    if (buffer == nullptr || size < OPTIONS_END)
        return false;
    const GameSettings& settings = GameSettings::Instance();
    PutOptionWord(buffer, 0);
    PutOptionFloat(buffer + OPTIONS_SFX, settings.volumeSfx);
    PutOptionFloat(buffer + OPTIONS_MUSIC, settings.volumeMusic);
    PutOptionFloat(buffer + OPTIONS_GAMMA, settings.gammaValue);
    PutOptionWord(buffer + OPTIONS_INVERT, settings.invertY ? 1u : 0u);
    PutOptionWord(buffer + OPTIONS_SUBTITLES, settings.showSubtitles ? 1u : 0u);
    // Goes in last because it covers all the fields written above and the rest of the buffer after
    // them.
    PutOptionWord(buffer, Math::CalculateCrc(buffer + 4, size - 4));
    return true;
}

String GameOptions::Refusal(const unsigned char* buffer, unsigned int size)
{
    // The smallest size accepted ends before the subtitles word: an image of 20 bytes holds the
    // volumes, the gamma and the inversion, and LoadSettings then leaves the subtitles as they
    // are.
    if (buffer == nullptr || size < OPTIONS_SUBTITLES)
        return String::Create("its %u bytes cannot hold the options", buffer == nullptr ? 0u : size);
    const uint32_t stored = GetOptionWord(buffer);
    const uint32_t computed = Math::CalculateCrc(buffer + 4, size - 4);
    if (stored != computed)
        return String::Create("its checksum 0x%08X does not match its contents (0x%08X)", stored, computed);
    // A matching checksum says nothing of the values: the gamma turns into a
    // table index, so only shares of 0 to 1 are taken.
    static const struct
    {
        const char* name;
        unsigned offset;
    } SHARES[] = {{"sound-effect volume", OPTIONS_SFX}, {"music volume", OPTIONS_MUSIC}, {"gamma", OPTIONS_GAMMA}};
    for (const auto& share : SHARES)
    {
        const float value = GetOptionFloat(buffer + share.offset);
        if (!IsOptionShare(value))
            return String::Create("the %s %g is not between 0 and 1", share.name, static_cast<double>(value));
    }
    return String();
}

bool GameOptions::LoadSettings(unsigned char* buffer, unsigned int size)
{
    if (!Refusal(buffer, size).IsEmpty())
        return false;
    GameSettings& settings = GameSettings::Instance();
    settings.SetVolumeSfx(GetOptionFloat(buffer + OPTIONS_SFX));
    settings.SetVolumeMusic(GetOptionFloat(buffer + OPTIONS_MUSIC));
    settings.SetGammaValue(GetOptionFloat(buffer + OPTIONS_GAMMA));
    // Any word other than 1 counts as not inverted.
    settings.invertY = GetOptionWord(buffer + OPTIONS_INVERT) == 1;
    if (size >= OPTIONS_END)
        settings.SetSubtitles(GetOptionWord(buffer + OPTIONS_SUBTITLES) == 1);
    return true;
}
