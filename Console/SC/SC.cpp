/*
 * Keeps four console settings in separate atomics, so a getter and a setter may run on different
 * threads without a lock, though several settings read in a row are not one snapshot. The setters
 * store the three flags as one of two values and the language as given. SCApplyHostOptions fills
 * in the aspect ratio and language from the host options.
 */
#include "Console/SC/SC.h"

#include "Console/Host/HostOptions.h"

#include <atomic>
#include <cctype>
#include <cstdio>

namespace {

std::atomic<uint8_t> g_language{SC_LANGUAGE_ENGLISH};
std::atomic<uint8_t> g_aspect{SC_ASPECT_RATIO_4x3};
std::atomic<uint8_t> g_euRgb60{1};
std::atomic<uint8_t> g_progressive{0};

} // namespace

uint8_t SCGetLanguage() { return g_language.load(); }
uint8_t SCGetAspectRatio() { return g_aspect.load(); }
uint8_t SCGetEuRgb60Mode() { return g_euRgb60.load(); }
uint8_t SCGetProgressiveMode() { return g_progressive.load(); }

void SCHostSetLanguage(uint8_t language) { g_language.store(language); }
void SCHostSetAspectRatio(uint8_t ratio) { g_aspect.store(ratio ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3); }
void SCHostSetEuRgb60Mode(uint8_t on) { g_euRgb60.store(on ? 1 : 0); }
void SCHostSetProgressiveMode(uint8_t on) { g_progressive.store(on ? 1 : 0); }

void SCHostReset()
{
    // These values repeat the initialisers above; change both together.
    g_language.store(SC_LANGUAGE_ENGLISH);
    g_aspect.store(SC_ASPECT_RATIO_4x3);
    g_euRgb60.store(1);
    g_progressive.store(0);
}

int SCLanguageFromCode(const char* code)
{
    // The index is the returned code, so the order must follow SCLanguage: "de" is at 2,
    // SC_LANGUAGE_GERMAN.
    static const char* const codes[] = {"ja", "en", "de", "fr", "es", "it", "nl"};
    // Tested left to right, so a short string is not read past its terminator.
    if (!code || !code[0] || !code[1] || code[2])
        return -1;
    const char lower[3] = {static_cast<char>(std::tolower(static_cast<unsigned char>(code[0]))),
                           static_cast<char>(std::tolower(static_cast<unsigned char>(code[1]))), '\0'};
    for (int i = 0; i < 7; ++i)
    {
        if (lower[0] == codes[i][0] && lower[1] == codes[i][1])
            return i;
    }
    return -1;
}

bool SCApplyHostOptions(const HostOptions& options)
{
    // Set before the language is checked, so it holds even when false is returned.
    SCHostSetAspectRatio(options.widescreen ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3);
    if (options.language.empty())
        return true;
    const int language = SCLanguageFromCode(options.language.c_str());
    if (language < 0)
    {
        std::fprintf(stderr, "unknown console language '%s' (use ja, en, de, fr, es, it or nl)\n",
                     options.language.c_str());
        return false;
    }
    SCHostSetLanguage(static_cast<uint8_t>(language));
    return true;
}
