#include "tests/Support/AnimationDisc.h"

#include "Console/DVD/DVD.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/Granny/Granny.h"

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

void AnimationDisc::Put(const std::string& path, const AnimationFile::Content& content)
{
    const std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    if (extension == ".grr")
        Put(path, AnimationFile::WriteImage(content));
    else if (extension == ".grz")
        Put(path, AnimationFile::WritePacked(content));
    else
        Put(path, AnimationFile::WriteSectioned(content));
}
