#pragma once
// Packs the player's options into the settings file image and back: a
// checksum word, sound-effect and music volume, gamma, camera inversion and
// subtitles, big-endian, zeros to the end.

#include "Library/Base/Singleton.h"
#include "Library/Util/String.h"

class GameOptions : public Singleton<GameOptions>
{
public:
    static constexpr unsigned FILE_SIZE = 5088;

    // The buffer comes zeroed; false only when it is too small to hold the fields.
    bool SaveSettings(unsigned char* buffer, unsigned int size);
    // Applies the options only when the checksum matches and every value is
    // one the options can take; returns whether they were applied.
    bool LoadSettings(unsigned char* buffer, unsigned int size);
    // Why LoadSettings would refuse the image ("its checksum ..."); empty
    // when it would take it.
    static String Refusal(const unsigned char* buffer, unsigned int size);
    // After a failed load the options keep their values.
    void Reset() {}
};
