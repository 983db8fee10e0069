#pragma once
// Owns every loaded menu screen, keeps the stack of visible menus, plays the
// show and hide effects of menus that open and close, reads the pad and the
// pointer for the front menu, plays the GUI sounds, and is the one listener
// to which menu items send their commands. Commands it does not handle go to
// the logics that the front menu names.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Menu/MenuLoader.h"
#include "Library/Message/MessageListener.h"
#include "Library/Util/String.h"

#include <utility>
#include <vector>

class Cast;
class Menu;
class MenuEffect;
class MenuItem;
class Texture;

// The data of every menu message.
struct MenuMessage
{
    MenuItem* sender = nullptr;
    const char* data = ""; // the command's argument, empty when none
    int returnValue = 0;
};

// A screen logic. OnMessage answers 1 (handled), -1 (handled, and the rest
// of the command string is skipped) or 0 (ask the next logic); data is a
// MenuMessage for commands and null for the pad's direction messages.
class MenuLogic : public MessageListener
{
public:
    virtual void Update(float deltaTime) = 0;

    String creator;
};

class MenuManager : public Singleton<MenuManager>, public MessageListener, public Object
{
public:
    enum CloseFlags
    {
        CLOSE_IMMEDIATELY = 1, // without the hide effect
        CLOSE_KEEP_LOADED = 2, // hide only
        CLOSE_NOW = 4,         // in this call, not at the next update
    };
    enum MenuSound
    {
        MENUSOUND_CURSOR = 0,
        MENUSOUND_ACCEPT = 1,
        MENUSOUND_BACK = 2,
    };
    struct ActiveMenuItem
    {
        Menu* menu = nullptr; // owned
        bool loaded = false;
        bool visible = false;
        bool persistent = false;
    };
    struct MenuCloseItem
    {
        int flags = 0;
        Menu* menu = nullptr;
        MenuEffect* effect = nullptr; // the hide effect playing, or null
    };

    MenuManager();
    ~MenuManager() override;

    const char* GetClassName() const override { return "MenuManager"; }

    void Init();
    void Exit();
    void Update(float dt);
    void Render();

    Menu* ShowMenu(const char* name);
    Menu* BringMenuToFront(const char* name);
    void CloseMenu(const char* name, int flags);
    void CloseMenuExceptPersistent(const char* name, int flags);
    void CloseAllMenus(int flags);
    Menu* LoadMenu(const char* name);
    Menu* LoadMenuPermanent(const char* name);
    void UnloadMenu(const char* name);
    void UnloadAllMenus();

    Menu* GetMenu(const char* name) const;
    bool IsMenuLoaded(const char* name) const;
    Menu* GetFrontMenu() const { return visibleMenus.empty() ? nullptr : visibleMenus.back(); }
    bool IsMenuVisible(const Menu* menu) const;
    bool IsMenuVisible() const { return !visibleMenus.empty(); }
    bool IsFullScreen() const;
    bool IsQueuedForDeletion(const Menu* menu) const;
    Texture* GetStrikeThroughTexture() const { return strike_through; }

    // For the loader.
    Menu* CreateNewActiveMenu(const char* name, bool persistent);
    void SetMenuLoaded(Menu* menu);
    void AddToVisibleList(Menu* menu);
    void RemoveFromVisibleList(Menu* menu, bool focusSwitch);

    // The object of the cast named as `name` without its last "|" part.
    static Object* GetParent(const char* name, Cast* cast);
    static Object* GetParent(const Object* object, Cast* cast);
    // Some member of the "Menu" cast has a name containing the last "|"
    // part of name.
    static bool ItemExists(const char* name);

    void PlaySfx(MenuSound sound);
    int OnMessage(int messageId, void* data) override;

    // The screen loader (for screens held in memory).
    MenuLoader& GetLoader() { return loader; }
    // The registered logic of that class name, or null.
    MenuLogic* GetLogic(const char* className) const;
    const std::vector<ActiveMenuItem>& GetActiveMenus() const { return activeMenus; }
    const std::vector<Menu*>& GetVisibleMenus() const { return visibleMenus; }
    const std::vector<MenuCloseItem>& GetCloseMenus() const { return closeMenus; }

    bool isInputEnabled = true;
    float inputTimer = 0.0f;

private:
    void UpdateInput(float dt);
    void UpdateMenus(float dt);
    void UpdateLogics(float dt);
    void DoCloseMenu(const char* name, int flags, bool checkQueued);
    ActiveMenuItem* FindActive(const char* name);
    ActiveMenuItem* FindActive(const Menu* menu);
    void BringToFront(Menu* menu);
    void DropCloseEntries(const Menu* menu);

    MenuLoader loader;
    // By class name, in the factory's order; owned.
    std::vector<std::pair<String, MenuLogic*>> menuLogics;
    std::vector<ActiveMenuItem> activeMenus;
    std::vector<Menu*> visibleMenus;
    std::vector<MenuCloseItem> closeMenus;
    Texture* strike_through = nullptr;
};
