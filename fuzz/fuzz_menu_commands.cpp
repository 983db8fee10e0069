// Texts and command strings of menus: the bytes before the first NUL are a
// text for the placeholder replacement (with a variable set and a table text
// that holds placeholders itself), the rest a command string run from an
// item of a shown menu; both must end and stay within their buffers.
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuItem.h"
#include "Library/Text/TextManager.h"
#include "fuzz/MenuFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
bool StartCommands()
{
    MenuFuzz::Start();
    const std::string table = "12;twelve %12% %message%;\r\n1;%1%%1%;\r\n";
    TextManager::Instance().AddTextData(table.c_str(), static_cast<unsigned>(table.size()));
    const std::string screen = "<root><Menu name=\"Commands\"><MenuButton name=\"b\" dynamic=\"true\"/>"
                               "<MenuText name=\"t\" dynamic=\"true\" Text=\"%message%\"/></Menu></root>";
    MenuManager::Instance().GetLoader().LoadMenuFromMemory("Commands", true, "commands.xml", screen.data(),
                                                           static_cast<unsigned>(screen.size()), false);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartCommands();
    (void)started;
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t split = all.find('\0');
    const std::string text = all.substr(0, split);
    const std::string commands = split == std::string::npos ? std::string() : all.substr(split + 1);

    MenuManager& manager = MenuManager::Instance();
    Menu* menu = manager.ShowMenu("Commands");
    if (menu == nullptr)
        return 0;
    menu->SetVariable("%message%", text.c_str());
    menu->SetVariable(text.c_str(), "%message% %12%");
    (void)menu->PrepareString(text.c_str());
    Menu::NotifyListeners(menu->GetItem("b"), commands.c_str(), nullptr);
    manager.Update(0.1f);
    manager.Render();
    manager.CloseAllMenus(5);
    menu = manager.GetMenu("Commands");
    if (menu != nullptr)
        menu->variableTable.clear();
    GXHostTakePrimitives();
    Render2d::Instance().TakeQuads();
    return 0;
}
