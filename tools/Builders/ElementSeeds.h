#pragma once
// Level sections of game elements as settings text (and the first values of
// their binary form), each behind the bytes with which its fuzz target picks
// the class and the form: the seed corpora of the element fuzz targets.

#include "tools/Builders/ArchiveSeeds.h"

#include <string>
#include <vector>

// "[type] "name" { body }" with a line break after each part.
std::string SeedSectionText(const std::string& type, const std::string& name, const std::string& body);
// The game element's own section of an element called `name`.
std::string SeedElementText(const std::string& name, bool castShadow = false);
// A game element's own values in binary: enabled and visible, no shadows.
std::vector<unsigned char> SeedElementBytes();
// `prefix` then the text.
NamedBlob PrefixedTextBlob(const std::string& file, std::vector<unsigned char> prefix,
                           const std::string& text);
// A game-element pointer's section naming `element`.
std::string SeedPointerText(const std::string& key, const std::string& element);

std::vector<NamedBlob> MakeDollyPropSeeds();
std::vector<NamedBlob> MakeBoneElementSeeds();
std::vector<NamedBlob> MakeLevelElementSeeds();
std::vector<NamedBlob> MakeLevelPropSeeds();
std::vector<NamedBlob> MakeAmbientElementSeeds();
std::vector<NamedBlob> MakeTriggerSeeds();
std::vector<NamedBlob> MakeMinigameTriggerSeeds();
std::vector<NamedBlob> MakeRippableElementSeeds();
std::vector<NamedBlob> MakeBurialSiteSeeds();
// Visual effects and weather read whole from text or binary.
std::vector<NamedBlob> MakeLightningSeeds();
std::vector<NamedBlob> MakeShockwaveSeeds();
std::vector<NamedBlob> MakeSnowSettingsSeeds();
