#pragma once
// One menu screen: a tree of items under an invisible root item, the
// screen's named effects, the selection, text variables, the event command
// strings, a show and a hide effect, the names of its logics and two flags.
// The menu manager owns it; the loader fills it from the screen file.

#include "Library/Base/Object.h"
#include "Library/Message/MessageListener.h"
#include "Library/Util/String.h"

#include <vector>

class MenuEffect;
class MenuItem;
struct MenuMessage;

class Menu : public Object, public MessageListener
{
public:
    enum EventType
    {
        ET_SHOW = 0,
        ET_CLOSE = 1,
        ET_GOTFOCUS = 2,
        ET_LOSTFOCUS = 3,
        ET_LOADED = 4,
        ET_BEFORE_UNLOAD = 5,
        ET_BACK = 6,
        ET_COUNT = 7,
    };
    struct StaticMap
    {
        String key; // with its enclosing "%" characters
        String value;
    };

    Menu();
    ~Menu() override;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    const char* GetClassName() const override { return "Menu"; }
    void Serialize(Serializer* serializer, const char* name) override;
    int OnMessage(int, void*) override { return 0; }

    void Update(float dt);
    void Render();

    void AddItem(MenuItem* item);
    MenuItem* GetItem(const char* name) const;
    void AddEffect(MenuEffect* effect);
    // "Start " + name plays forward; "Stop " + name or the name alone, back.
    MenuEffect* GetEffect(const char* command, bool& forward) const;
    bool IsEffectFinished(const char* name) const;
    bool IsOnShowEffectFinished() const { return IsEffectFinished(showEffect.c_str()); }

    void Select(const char* name);
    void SelectItem(MenuItem* item);
    void DeselectAll();
    void SelectNext();
    void SelectPrevious();
    MenuItem* GetSelectedItem() const { return selectedItem; }
    MenuItem* GetFirstLastSelectable(bool first) const;

    void SetVariable(const char* name, const char* value);
    String PrepareString(const char* text) const;

    String& GetLogic(int index) { return menuLogics[index]; }
    int GetLogicCount() const { return static_cast<int>(menuLogics.size()); }
    void SetEventCommand(EventType type, const char* text);
    bool AreInputsEnabled() const { return inputsEnabled; }

    void OnShow();
    void OnClose();
    void OnBeforeClose() { inputsEnabled = false; }
    void OnLostFocus();
    void OnGotFocus();
    void OnLoaded();
    void OnBeforeUnload();
    void OnBack();

    void LoadAssets();
    void UnloadAssets();

    // Runs a command string: commands separated by ";", each a message name
    // and, after the first blank, its argument; every command goes to the
    // menu manager. A result of -1 skips the rest. The last result.
    static int NotifyListeners(MenuItem* sender, const char* commands, MenuMessage* out);
    // The same to any listener.
    static int SendCommands(MessageListener* listener, MenuItem* sender, const char* commands, MenuMessage* out);

    MenuItem* rootItem = nullptr;
    MenuItem* selectedItem = nullptr;
    MenuItem* selectedItemSave = nullptr;
    std::vector<String> menuLogics;
    std::vector<StaticMap> variableTable;
    std::vector<MenuEffect*> effects;
    bool isFullScreen = false;
    bool isInteractive = true;
    String showEffect;
    String hideEffect;
    String eventMessages[ET_COUNT];
    bool inputsEnabled = false;
    bool waitForShowEffect = false;

private:
    int RunEvent(EventType type);
    void ApplySelection(MenuItem* item, const char* name);
};
