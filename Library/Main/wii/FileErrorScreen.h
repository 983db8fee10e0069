#pragma once
// The main program's answer to the disc and flash code: the console's error
// messages on the fatal-error screen, the reset and power requests served,
// and, while the disc check waits, the loading screen's simple form over a
// screenshot of the last frame with the home-button icon kept up to date.

#include "Library/Base/Singleton.h"
#include "Library/File/wii/FileErrorPresenter.h"

class FileErrorScreen : public Singleton<FileErrorScreen>, public FileErrorPresenter
{
public:
    void ShowError(ErrorType type, bool force) override;
    void DoResetOrShutdown() override;
    bool CanShowScreen() override;
    bool TakeScreenshot() override;
    void Tick() override;
    void ShowWaiting(bool screenshotMade) override;
    void EndWait(bool screenshotMade) override;
};
