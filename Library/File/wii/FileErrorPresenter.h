#pragma once
// The screens the disc and flash code asks for while it waits for a problem
// to clear: the console's mandatory error messages and the disc check's
// waiting picture. The program sets the presenter (the file layer knows no
// screens); without one errors are waited out without a picture.

class FileErrorPresenter
{
public:
    enum ErrorType
    {
        ERROR_DVD_NO_DISC = 0,
        ERROR_DVD_WRONG_DISC = 1,
        ERROR_DVD_RETRY = 2,
        ERROR_DVD_FATAL = 3,
        ERROR_NAND_CORRUPT = 4,
        ERROR_NAND_UNKNOWN = 5,
        ERROR_COUNT = 6,
    };

    virtual ~FileErrorPresenter() = default;

    // The presenter the program set, null when none.
    static FileErrorPresenter* Get();
    static void Set(FileErrorPresenter* presenter);

    // One frame of the message of `type` (only on the main thread unless
    // forced); the player-clearable disc errors serve a pending reset or power
    // request first.
    virtual void ShowError(ErrorType type, bool force) = 0;
    // Carries out a pending reset or power request (then does not return).
    virtual void DoResetOrShutdown() = 0;

    // The disc check with its screen on: whether the waiting picture may be
    // shown at all (not over a running loading screen).
    virtual bool CanShowScreen() = 0;
    // Keeps the current picture as the waiting picture's background; false when none was kept.
    virtual bool TakeScreenshot() = 0;
    // Every poll of the waiting read.
    virtual void Tick() = 0;
    // The waiting picture, once the read has lasted a second.
    virtual void ShowWaiting(bool screenshotMade) = 0;
    // The check is over.
    virtual void EndWait(bool screenshotMade) = 0;
};
