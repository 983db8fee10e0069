/*
 * Switches the shared RunAccount on, feeds it one note of roughly 1900 characters and checks that
 * Format returns it uncut.
 */
#include "Library/Debug/RunAccount.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(RunAccount, ALongNoteIsPrintedWhole)
{
    RunAccount& account = RunAccount::Instance();
    const bool wasEnabled = account.IsEnabled();
    account.Reset();
    account.Enable(true);
    // A picture's particle systems run to well over a printed line's 512 characters.
    std::string note = "picture long: particle systems drawn (live particles):";
    for (int i = 0; i < 40; ++i)
        note += " GlobalParticles|Enemy_Teleport|Teleport In " + std::to_string(i) + ";";
    note += " last";
    account.Note(note.c_str());
    const std::string printed = account.Format("game: account: ");
    account.Enable(false);
    account.Reset();
    // The account is a singleton, so the state found at the start is put back for later tests.
    account.Enable(wasEnabled);
    EXPECT_NE(printed.find(note + "\n"), std::string::npos) << printed;
}

} // namespace
