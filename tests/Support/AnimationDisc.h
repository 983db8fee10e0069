#pragma once
// A disc folder for tests of animated models: the common path "<CP>" is
// Data/Common and the platform path "<PP>" Data/Wii; the kit wrapper is set
// up on it and emptied afterwards, with a global scene of the test's own.

#include "tests/Support/TempFolder.h"
#include "tools/Builders/AnimationFileWriter.h"

class GrannyScene;

#include <cstdint>
#include <string>
#include <vector>

class AnimationDisc
{
public:
    AnimationDisc();
    ~AnimationDisc();
    AnimationDisc(const AnimationDisc&) = delete;
    AnimationDisc& operator=(const AnimationDisc&) = delete;

    // A file below the disc root ('/' separated).
    void Put(const std::string& path, const std::vector<uint8_t>& bytes);
    // The content in the form its extension names (.gr2, .grr or .grz).
    void Put(const std::string& path, const AnimationFile::Content& content);
    // Every file below the source folder of the real file system, below the
    // disc path; false when the folder is missing.
    bool PutFolder(const std::string& source, const std::string& path);

    TempFolder disc;
    GrannyScene* globalScene;
};

// Removes every animation library a test left, then exits the animation
// system, whose exit warns about libraries still registered.
void ExitAnimationSystem();
