#pragma once
// A disc and a flash folder for one test, with the file system, the archive
// registry and the drive left clean afterwards. The program's error screens
// answer the file layer, as in the game, drawn through the test's own
// render device: one left by an earlier test may hold textures that test
// has since destroyed.

#include "Console/DVD/DVD.h"
#include "Console/NAND/NAND.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/FileSystem.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Main/wii/FileErrorScreen.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class FileLayerTest : public ::testing::Test, protected CleanPipe
{
protected:
    void SetUp() override
    {
        StartPipe();
        DVDSetDriveStatus(DVD_STATE_END);
        DVDSetRoot(disc.String().c_str());
        NANDSetRoot(flash.String().c_str());
        FileErrorPresenter::Set(&FileErrorScreen::Instance());
        ResetScreen();
    }
    void TearDown() override
    {
        DVDSetDriveStatus(DVD_STATE_END);
        FileSystem& fs = FileSystem::Instance();
        fs.Exit(); // closes every archive, forgets the shortcuts
        NANDClearInjectedResults();
        StopPipe();
    }

    static void ResetScreen()
    {
        for (auto& count : FatalErrorScreen::Instance().renderCount)
            count = 0;
        FatalErrorScreen::Instance().wasError = false;
    }
    static unsigned Rendered(FatalErrorScreen::ErrorType type)
    {
        return FatalErrorScreen::Instance().renderCount[type].load();
    }

    // Writes a disc file (path relative to the disc root, '/' separated); the
    // disc lists its folders once, so the listing is refreshed.
    void PutOnDisc(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        disc.Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        DVDSetRoot(disc.String().c_str());
    }
    void PutOnDisc(const std::string& path, const std::string& text)
    {
        disc.Write(path, text);
        DVDSetRoot(disc.String().c_str());
    }

    // Runs `action` on a helper thread once `condition` holds (checked every
    // millisecond for at most five seconds); joined by Finish.
    void WhenThen(std::function<bool()> condition, std::function<void()> action)
    {
        helper = std::thread(
            [condition, action]
            {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!condition() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                action();
            });
    }
    void Finish()
    {
        if (helper.joinable())
            helper.join();
    }
    ~FileLayerTest() override { Finish(); }

    TempFolder disc;
    TempFolder flash;
    std::thread helper;
};
