/*
 * Lays out a temporary folder as the disc, points the DVD layer and the path shortcuts at it, and
 * starts Granny with a scene this object owns. Every file goes through the byte version of Put,
 * whether it comes from a real folder or is built from content. Teardown unloads Granny's files
 * before the scene goes, then exits Granny and the file system.
 */
#include "tests/Support/AnimationDisc.h"

#include "Console/DVD/DVD.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Granny/Granny.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

AnimationDisc::AnimationDisc()
{
    DVDSetRoot(disc.String().c_str());
    FileSystem& fs = FileSystem::Instance();
    fs.SetShortcut("<CP>", "Data/Common");
    fs.SetShortcut("<PP>", "Data/Wii");
    Granny::Instance().Init();
    globalScene = new GrannyScene();
    Granny::Instance().globalScene = globalScene;
}

AnimationDisc::~AnimationDisc()
{
    Granny& granny = Granny::Instance();
    granny.UnloadAll();
    // Cleared only while it still points at this scene, so the delete below leaves no dangling
    // pointer and a scene set by someone else stays.
    if (granny.globalScene == globalScene)
        granny.globalScene = nullptr;
    delete globalScene;
    granny.Exit();
    FileSystem::Instance().Exit();
}

void AnimationDisc::Put(const std::string& path, const std::vector<uint8_t>& bytes)
{
    disc.Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    DVDSetRoot(disc.String().c_str()); // the disc lists its folders once
}

bool AnimationDisc::PutFolder(const std::string& source, const std::string& path)
{
    namespace fs = std::filesystem;
    if (!fs::is_directory(source))
        return false;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // With source "in" and path "Data", the file "in/a/b.gr2" lands at "Data/a/b.gr2".
        Put(path + "/" + fs::relative(entry.path(), source).generic_string(), bytes);
    }
    return true;
}

void AnimationDisc::Put(const std::string& path, const AnimationFile::Content& content)
{
    // A path under four characters gets an empty extension, since size() - 4 would wrap around; it
    // is then written sectioned, like any unlisted ending.
    const std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    if (extension == ".grr")
        Put(path, AnimationFile::WriteImage(content));
    else if (extension == ".grz")
        Put(path, AnimationFile::WritePacked(content));
    else
        Put(path, AnimationFile::WriteSectioned(content));
}

void ExitAnimationSystem()
{
    AnimationSystem& system = AnimationSystem::Instance();
    while (!system.GetLibraries().empty())
        system.RemoveLibrary(system.GetLibraries().back());
    system.Exit();
}
