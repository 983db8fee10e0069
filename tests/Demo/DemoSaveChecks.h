#pragma once
// The save point's checks on the demo runs: the profile file the save wrote
// to flash against the save the account printed, the restart on that flash
// ("Continue" in the first slot) and the death screen's "Load last save".

#include "tests/Demo/DemoRun.h"

#include <filesystem>
#include <string>

namespace Demo
{

// The first slot's file in a flash folder (in the title's home directory).
std::filesystem::path SaveSlotFile(const std::filesystem::path& flash);

// After a run that went through "SavePoint" of `level` with its flash kept:
// the save the account printed (file, object records, stamp, level, place)
// and the file it left, byte for byte where the record form is fixed; `saving`, a picture
// taken while the save message shows, holds its text. Where the level has
// the shed's bell, its record says whether the run took it before the save
// (`bellTaken`), and the items held say so too.
void CheckSaveFile(const DemoRun& run, int level, const std::string& saving, bool bellTaken);

// Two runs of one script saved the same bytes.
void CheckSameSaveFiles(const DemoRun& run, const DemoRun& again);

// The restart script run on a copy of `boot`'s flash, kept: the slot reads
// as a saved game, "Continue" restores the player where the save put him
// with what he held, the save point stays disabled and the file unchanged.
void CheckRestartFromSave(const DemoRun& boot, const DemoRun& restart);

// A run that saved at its level's save point and then died: the death
// screen's "Load last save" loaded that save, and `loaded`, taken once the
// loading went idle, shows the player back at the save point as he was there.
void CheckLoadAfterDeath(const DemoRun& run, const std::string& loaded);

// The death run: the save point saved, the death screen's "Load last save"
// loaded that save, and `loaded` shows the player back at the save point
// with the life he had there and the farmer hidden at its place.
void CheckDeathLoad(const DemoRun& run, const std::string& loaded);

} // namespace Demo
