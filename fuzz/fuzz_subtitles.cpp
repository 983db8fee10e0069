// Subtitle files are outside input: any bytes must load without reading past
// the buffer, and stepping the time either way must keep a shown line valid.
#include "Game/Cutscene/SubtitlePlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // An exact-size copy, so that a read past the end is caught.
    const std::vector<char> text(data, data + size);
    SubtitlePlayer player(CommonSettings::LANGUAGE_ENGLISH);
    player.ParseText(text.data(), text.size());
    for (float t : {0.0f, 1.0f, 5.0f, 100.0f, 2.0f, -1.0f, 1e9f, 0.5f})
    {
        player.SetTime(t);
        if (const SubtitlePlayer::SubtitleEntry* entry = player.GetCurrentEntry())
            if (entry->text.c_str() == nullptr)
                std::abort();
    }
    player.UnloadTextFile();
    return 0;
}
