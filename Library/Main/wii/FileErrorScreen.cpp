/*
 * Passes the disc and flash code's calls on to the fatal-error screen, the loading screen and the
 * home-button icon, keeping no state of its own.
 */
#include "Library/Main/wii/FileErrorScreen.h"

#include "Library/Main/LoadingScreen.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Main/wii/HBMIcon.h"
#include "Library/Main/wii/HomeButton.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Platform/GameQueries.h"

void FileErrorScreen::ShowError(ErrorType type, bool force)
{
    FatalErrorScreen::Instance().Render(type, force);
}

// The leading :: selects the free function; without it the method would call itself without end.
void FileErrorScreen::DoResetOrShutdown()
{
    ::DoResetOrShutdown();
}

bool FileErrorScreen::CanShowScreen()
{
    return !LoadingScreen::Instance().IsActive();
}

bool FileErrorScreen::TakeScreenshot()
{
    // A cutscene's picture is not kept.
    if (GameQueries::Get().IsCutsceneRunning())
        return false;
    LoadingScreen::Instance().MakeScreenshot(false, HomeButton::Instance().IsShown());
    return true;
}

void FileErrorScreen::Tick()
{
    HBMIcon::Instance().Update();
}

void FileErrorScreen::ShowWaiting(bool screenshotMade)
{
    LoadingScreen::Instance().RenderSimple(screenshotMade);
}

// allowVideos is set only if a screenshot was made, but the icon is reset in either case.
void FileErrorScreen::EndWait(bool screenshotMade)
{
    if (screenshotMade)
        LoadingScreen::Instance().allowVideos = true;
    HBMIcon::Instance().Reset();
}
