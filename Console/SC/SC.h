#pragma once
// Stand-in for the console's system configuration: language, aspect ratio and
// video flags, set from the host's command line and by tests.

#include <cstdint>

struct HostOptions;

enum SCLanguage : uint8_t
{
    SC_LANGUAGE_JAPANESE = 0,
    SC_LANGUAGE_ENGLISH = 1,
    SC_LANGUAGE_GERMAN = 2,
    SC_LANGUAGE_FRENCH = 3,
    SC_LANGUAGE_SPANISH = 4,
    SC_LANGUAGE_ITALIAN = 5,
    SC_LANGUAGE_DUTCH = 6,
};

constexpr uint8_t SC_ASPECT_RATIO_4x3 = 0;
constexpr uint8_t SC_ASPECT_RATIO_16x9 = 1;

uint8_t SCGetLanguage();        // an SCLanguage code; English by default
uint8_t SCGetAspectRatio();     // SC_ASPECT_RATIO_4x3 by default
uint8_t SCGetEuRgb60Mode();     // 1: 60 Hz picture on a European set (default)
uint8_t SCGetProgressiveMode(); // 0 by default

// Host setters.
void SCHostSetLanguage(uint8_t language);
void SCHostSetAspectRatio(uint8_t ratio);
void SCHostSetEuRgb60Mode(uint8_t on);
void SCHostSetProgressiveMode(uint8_t on);
void SCHostReset(); // the defaults above (tests)

// The language code for "ja", "en", "de", "fr", "es", "it", "nl" (any case); -1 otherwise.
int SCLanguageFromCode(const char* code);

// Takes --language and --widescreen from the host options. An unknown language
// code is reported on stderr, leaves the language unchanged and gives false.
bool SCApplyHostOptions(const HostOptions& options);
