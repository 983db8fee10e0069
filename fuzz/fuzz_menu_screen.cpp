// Menu screens are outside input: a screen of any bytes, as XML text (byte 0
// even) or binary XML (byte 0 odd), is loaded, shown, updated a few frames
// with the pad's confirm, back and directions, drawn on the recording pipe
// and closed, without a fault or a walk without end.
#include "Library/CommonSettings.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuItem.h"
#include "fuzz/MenuFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = MenuFuzz::Start();
    (void)started;
    if (size < 1)
        return 0;
    MenuManager& manager = MenuManager::Instance();
    CommonSettings::Instance().dpadJoystickInputEnabled = (data[0] & 2) != 0;
    const bool binary = (data[0] & 1) != 0;
    Menu* menu = manager.GetLoader().LoadMenuFromMemory("Fuzz", false, binary ? "fuzz.binxml" : "fuzz.xml", data + 1,
                                                        static_cast<unsigned>(size - 1), binary);
    if (menu != nullptr)
    {
        manager.ShowMenu("Fuzz");
        menu->SelectNext();
        menu->SelectPrevious();
        for (int frame = 0; frame < 4; ++frame)
        {
            manager.Update(0.1f);
            manager.Render();
        }
        if (MenuItem* selected = menu->GetSelectedItem())
            selected->OnConfirmed();
        menu->OnBack();
        manager.Update(0.1f);
        manager.Render();
    }
    manager.CloseAllMenus(5);
    manager.UnloadAllMenus();
    GXHostTakePrimitives();
    Render2d::Instance().TakeQuads();
    return 0;
}
