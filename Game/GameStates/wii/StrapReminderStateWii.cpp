// The console half of the strap reminder: the console language and the
// reminder's own loop on the console clock.
#include "Game/GameStates/StrapReminderState.h"

#include "Console/OS/OS.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Library/CommonSettings.h"
#include "Library/File/DataFileSystem.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Platform/HostFrame.h"

int StrapReminderState::GetConsoleLanguage()
{
    return SCGetLanguage();
}

void StrapReminderState::DoStrapReminder()
{
    // Opened asynchronously before the loop, so that the archive can load while the reminder is on
    // screen.
    DataFileSystem::Instance().Open("data\\OneTimeInit.dat", DataFileSystem::OM_ASYNC,
                                    DataFileSystem::MH_STREAMING);

    // A local object: leaving the loop ends the function, and the destructor then releases both
    // textures.
    StrapReminderState reminder;
    GraphicsManager& graphics = GraphicsManager::Instance();
    ::Render2d& render2d = ::Render2d::Instance();
    const OSTime start = OSGetTime();
    double previous = 0.0;
    for (;;)
    {
        RunHostFrameHook();
        const double now = OSTicksToSeconds(OSGetTime() - start);
        // Each frame time is the difference of two times since the start, so rounding in single
        // frames does not add up.
        const float dt = static_cast<float>(now - previous);
        previous = now;
        // Comes before the reminder's update, which reads the buttons triggered in this frame.
        WiiInput::Instance().Update(dt);
        // Leaves before BeginRender, so no frame is left open when the reminder ends.
        if (!reminder.Update(dt))
            break;

        graphics.BeginRender();
        const RenderTarget& frame = graphics.framebufferRenderTarget;
        graphics.ColorRegion(IRect(0, 0, frame.GetWidth(), frame.GetHeight()), Color::WHITE);
        render2d.Begin(true);
        reminder.Render2d();
        render2d.End();
        graphics.EndRender();
        graphics.Present();
        if (CommonSettings::Instance().vsync)
            VIWaitForRetrace();
        // This loop holds the main thread, so the call has to be made here in each drawn frame.
        DoResetOrShutdown();
    }
}
