/*
 * Keeps the loaded menus and runs them each frame. Three lists share the same Menu pointers:
 * activeMenus owns the menus, visibleMenus orders those on screen from back to front, and
 * closeMenus holds closes still to be carried out. Items' commands arrive in OnMessage, which
 * shows, closes or selects, or passes the message to the front menu's logics. A close normally
 * only queues; UpdateMenus carries it out, waits for a hide effect, and then unloads a menu that
 * is not persistent. Menu callbacks can run commands that change these lists, so entries are
 * looked up again after them.
 */
#include "Library/Menu/MenuManager.h"

#include "Library/CommonSettings.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/InputController.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Math/Vector3.h"
#include "Library/Menu/Effects/MenuEffect.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuItem.h"
#include "Library/Message/MessageServer.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// The timer must exceed this before click, confirm or back is read again, so a held button does
// not act on every frame; directions do not wait for it.
constexpr float MENU_INPUT_INTERVAL = 0.25f;
constexpr int MENU_ACTION_UP = 112;
constexpr int MENU_ACTION_DOWN = 113;
constexpr int MENU_ACTION_LEFT = 114;
constexpr int MENU_ACTION_RIGHT = 115;
constexpr int MENU_ACTION_CLICK = 116;
constexpr int MENU_ACTION_CONFIRM = 117;
constexpr int MENU_ACTION_BACK = 120;

bool MenuInputActive(int action)
{
    return InputController::Instance().ReadInput(action, 0) != 0.0f;
}
} // namespace

MenuManager::MenuManager() = default;

MenuManager::~MenuManager()
{
    for (auto& logic : menuLogics)
        delete logic.second;
    for (ActiveMenuItem& entry : activeMenus)
        delete entry.menu;
}

// Makes one logic object per registered class, kept under its class name, which is the name menus
// use to refer to it. Classes already present and a loaded texture are skipped, so a repeated call
// makes no duplicates.
void MenuManager::Init()
{
    const auto& registry = GenericFactory<MenuLogic>::Instance()->GetRegistry();
    for (auto it = registry.Begin(); it != registry.End(); ++it)
    {
        const char* className = it.GetKey();
        if (GetLogic(className) != nullptr)
            continue;
        if (MenuLogic* logic = GenericFactory<MenuLogic>::Instance()->Create(className, true))
            menuLogics.emplace_back(String(className), logic);
    }
    if (strike_through == nullptr)
        strike_through = TextureManager::Instance().Load("<CP>\\Menu\\textures\\strike_through.tga", 1, false, true,
                                                          true, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, 7);
    activeMenus.reserve(10);
    visibleMenus.reserve(10);
    closeMenus.reserve(10);
    isInputEnabled = true;
}

// The logics go first, so menus that close during UnloadAllMenus no longer reach any: GetLogic
// returns null for each name and its callers pass over it.
void MenuManager::Exit()
{
    for (auto& logic : menuLogics)
        delete logic.second;
    menuLogics.clear();
    UnloadAllMenus();
    if (strike_through != nullptr)
        strike_through->RemoveReference();
    strike_through = nullptr;
    std::vector<ActiveMenuItem>().swap(activeMenus);
    std::vector<Menu*>().swap(visibleMenus);
    std::vector<MenuCloseItem>().swap(closeMenus);
}

MenuLogic* MenuManager::GetLogic(const char* className) const
{
    if (className == nullptr)
        return nullptr;
    for (const auto& logic : menuLogics)
        if (logic.first == className)
            return logic.second;
    return nullptr;
}

// ---- Frame ----

void MenuManager::Update(float dt)
{
    // Input comes first so that a close it queues is taken up by UpdateMenus in the same frame;
    // the logics then run for the menu that is in front afterwards.
    UpdateInput(dt);
    UpdateMenus(dt);
    UpdateLogics(dt);
}

void MenuManager::UpdateInput(float dt)
{
    if (inputTimer <= MENU_INPUT_INTERVAL)
        inputTimer += dt;
    Menu* front = GetFrontMenu();
    if (!isInputEnabled || front == nullptr || !front->isInteractive || !front->AreInputsEnabled())
        return;

    if (CommonSettings::Instance().dpadJoystickInputEnabled)
    {
        struct Direction
        {
            int action;
            const char* message;
            bool next;
        };
        static const Direction directions[] = {{MENU_ACTION_UP, "menu up", false},
                                               {MENU_ACTION_DOWN, "menu down", true},
                                               {MENU_ACTION_RIGHT, "menu right", true},
                                               {MENU_ACTION_LEFT, "menu left", false}};
        // Only the first active direction in table order acts in a frame: with up and right both
        // held, up wins. An answer of 1 from the selected item means it used the direction itself,
        // and the manager does not move the selection.
        for (const Direction& direction : directions)
        {
            if (!MenuInputActive(direction.action))
                continue;
            MessageServer& server = MessageServer::Instance();
            MenuItem* selected = front->GetSelectedItem();
            const int answer = selected != nullptr
                                   ? server.SendMessage(selected, server.GetMessageId(direction.message), nullptr)
                                   : 0;
            if (answer != 1)
            {
                if (direction.next)
                    front->SelectNext();
                else
                    front->SelectPrevious();
            }
            break;
        }
    }

    if (inputTimer <= MENU_INPUT_INTERVAL)
        return;
    const bool click = MenuInputActive(MENU_ACTION_CLICK);
    const bool confirm = MenuInputActive(MENU_ACTION_CONFIRM);
    if (click || confirm)
    {
        MenuItem* selected = front->GetSelectedItem();
        if (selected == nullptr)
            return;
        // Confirm acts wherever the cursor is; a click needs the cursor to have been inside the
        // selected item at its last update. A click outside still restarts the timer.
        if (confirm || selected->inputInsideLastUpdate)
            selected->OnConfirmed();
        inputTimer = 0.0f;
    }
    else if (MenuInputActive(MENU_ACTION_BACK))
    {
        inputTimer = 0.0f;
        front->OnBack();
    }
}

// Carries out the queued closes, newest first, then updates the front menu. A plain close with a
// hide effect takes several passes: the first starts the effect and queues a second entry, later
// ones update the menu until the effect ends and then close it at once. That second entry is not
// in the copy the first pass walks, so it is first seen in the next frame.
void MenuManager::UpdateMenus(float dt)
{
    Menu* front = GetFrontMenu();
    // The entries as they stand; each is carried out only while it is still
    // queued (a close may unload a menu and drop its entries).
    const std::vector<MenuCloseItem> pending(closeMenus);
    // Matches by value, not position, because a close can shift or remove entries. The menu
    // pointer is compared without reading through it, so an entry whose menu was deleted is simply
    // not found.
    const auto find = [this](const MenuCloseItem& entry)
    {
        return std::find_if(closeMenus.begin(), closeMenus.end(),
                            [&](const MenuCloseItem& e)
                            { return e.menu == entry.menu && e.effect == entry.effect && e.flags == entry.flags; });
    };
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    {
        const MenuCloseItem entry = *it;
        auto current = find(entry);
        if (current == closeMenus.end())
            continue;
        // The entry takes over this menu and updates it while its hide effect runs, so the front
        // update at the end must not do it a second time.
        if (entry.menu == front)
            front = nullptr;
        const String name(entry.menu->GetName());
        if (entry.effect != nullptr && !entry.effect->IsFinished())
        {
            entry.menu->Update(dt);
            continue;
        }
        closeMenus.erase(current);
        DoCloseMenu(name.c_str(), entry.effect != nullptr ? entry.flags | CLOSE_IMMEDIATELY : entry.flags, false);
    }
    // If a close unloaded this menu, it is also off the visible list, so the check fails before
    // the pointer is used. A menu that came to the front meanwhile waits for the next frame.
    if (front != nullptr && IsMenuVisible(front))
        front->Update(dt);
}

void MenuManager::UpdateLogics(float dt)
{
    Menu* front = GetFrontMenu();
    if (front == nullptr)
        return;
    const std::vector<String> names(front->menuLogics);
    for (const String& name : names)
        if (MenuLogic* logic = GetLogic(name.c_str()))
            logic->Update(dt);
}

void MenuManager::Render()
{
    if (visibleMenus.empty())
        return;
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(true);
    // Drawing starts at the topmost full-screen menu, which covers those below it. For A (full),
    // B, C (full), D the search gives 2, so C and D are drawn; with no full-screen menu it stays 0
    // and all are drawn.
    size_t first = 0;
    for (size_t i = visibleMenus.size(); i-- > 0;)
        if (visibleMenus[i]->isFullScreen)
        {
            first = i;
            break;
        }
    for (size_t i = first; i < visibleMenus.size(); ++i)
        visibleMenus[i]->Render();
    render2d.End();
}

// ---- Showing and closing ----

MenuManager::ActiveMenuItem* MenuManager::FindActive(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (ActiveMenuItem& entry : activeMenus)
        if (entry.menu->HasName(name))
            return &entry;
    return nullptr;
}

// Only compares pointers, so it can tell whether a menu is still loaded after callbacks that may
// have deleted it. The result points into activeMenus and goes stale when a menu is added or
// removed.
MenuManager::ActiveMenuItem* MenuManager::FindActive(const Menu* menu)
{
    for (ActiveMenuItem& entry : activeMenus)
        if (entry.menu == menu)
            return &entry;
    return nullptr;
}

void MenuManager::BringToFront(Menu* menu)
{
    Menu* front = GetFrontMenu();
    if (menu == front)
        return;
    if (front != nullptr)
        front->OnLostFocus();
    visibleMenus.erase(std::remove(visibleMenus.begin(), visibleMenus.end(), menu), visibleMenus.end());
    visibleMenus.push_back(menu);
    menu->OnGotFocus();
}

Menu* MenuManager::ShowMenu(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (!IsMenuLoaded(name))
        LoadMenu(name);
    // Looked up after the load, which can grow activeMenus and move its entries.
    ActiveMenuItem* entry = FindActive(name);
    if (entry == nullptr)
        return nullptr;
    Menu* menu = entry->menu;
    if (IsMenuVisible(menu))
    {
        BringToFront(menu);
        return menu;
    }
    entry->visible = true;
    if (Menu* front = GetFrontMenu())
        front->OnLostFocus();
    visibleMenus.push_back(menu);
    RunAccount::Instance().Note((std::string("menu ") + name + " shown").c_str());
    menu->OnShow();
    menu->OnGotFocus();
    return menu;
}

Menu* MenuManager::BringMenuToFront(const char* name)
{
    Menu* menu = GetMenu(name);
    if (menu == nullptr || !IsMenuVisible(menu))
        return ShowMenu(name);
    BringToFront(menu);
    return menu;
}

void MenuManager::CloseMenu(const char* name, int flags)
{
    DoCloseMenu(name, flags, true);
}

void MenuManager::CloseMenuExceptPersistent(const char* name, int flags)
{
    DoCloseMenu(name, flags, true);
}

void MenuManager::CloseAllMenus(int flags)
{
    std::vector<String> names;
    for (const ActiveMenuItem& entry : activeMenus)
        names.emplace_back(entry.menu->GetName());
    // With A, B, C loaded, an empty queue and flags 0, the queue gets C, B, A, and UpdateMenus,
    // which walks it backwards, closes A first.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        CloseMenuExceptPersistent(it->c_str(), flags);
}

// Can run three times for one close. Without CLOSE_NOW it only queues the request with that flag
// added; with it, it starts the hide effect and queues again; with CLOSE_IMMEDIATELY too, or
// without a hide effect, it closes the menu and may unload it. UpdateMenus passes checkQueued as
// false because it has already removed the entry it carries out.
void MenuManager::DoCloseMenu(const char* name, int flags, bool checkQueued)
{
    ActiveMenuItem* entry = FindActive(name);
    if (entry == nullptr)
        return;
    Menu* menu = entry->menu;
    if (checkQueued)
    {
        auto queued = std::find_if(closeMenus.begin(), closeMenus.end(),
                                   [&](const MenuCloseItem& e) { return e.menu == menu; });
        if (queued != closeMenus.end())
        {
            // A repeated plain request is dropped, so a running hide effect is not restarted; a
            // stronger one replaces the waiting entry and can cut the effect short.
            if ((flags & (CLOSE_IMMEDIATELY | CLOSE_NOW)) == 0)
                return;
            closeMenus.erase(queued);
        }
    }
    if ((flags & CLOSE_NOW) == 0)
    {
        // CLOSE_IMMEDIATELY alone still waits here for UpdateMenus, so a menu is not deleted while
        // one of its own items is sending the command.
        closeMenus.push_back({flags | CLOSE_NOW, menu, nullptr});
        return;
    }
    MenuEffect* hide = nullptr;
    bool forward = false;
    if ((flags & CLOSE_IMMEDIATELY) == 0)
        hide = menu->GetEffect(menu->hideEffect.c_str(), forward);
    if ((flags & CLOSE_IMMEDIATELY) != 0 || hide == nullptr)
    {
        // When a hide effect ran, OnBeforeClose was called as it started, and is not repeated
        // here.
        if (menu->hideEffect.Length() == 0)
            menu->OnBeforeClose();
        menu->OnClose();
        if (IsMenuVisible(menu))
            RunAccount::Instance().Note((std::string("menu ") + name + " closed").c_str());
        RemoveFromVisibleList(menu, true);
        // The commands above may have unloaded it.
        entry = FindActive(menu);
        if (entry == nullptr)
            return;
        entry->visible = false;
        // A persistent menu, or one closed with CLOSE_KEEP_LOADED, stays in memory, and the next
        // ShowMenu needs no load.
        if (!entry->persistent && (flags & CLOSE_KEEP_LOADED) == 0)
            UnloadMenu(name);
        return;
    }
    menu->OnBeforeClose();
    menu->rootItem->ApplyEffect(hide, forward);
    closeMenus.push_back({flags, menu, hide});
}

Menu* MenuManager::LoadMenu(const char* name)
{
    return loader.LoadMenu(name, false);
}

// The persistent flag applies only when this call creates the menu; one already loaded keeps its
// own.
Menu* MenuManager::LoadMenuPermanent(const char* name)
{
    return loader.LoadMenu(name, true);
}

// The entries hold bare pointers that UpdateMenus reads through, so none may outlive its menu.
void MenuManager::DropCloseEntries(const Menu* menu)
{
    closeMenus.erase(std::remove_if(closeMenus.begin(), closeMenus.end(),
                                    [&](const MenuCloseItem& e) { return e.menu == menu; }),
                     closeMenus.end());
}

void MenuManager::UnloadMenu(const char* name)
{
    ActiveMenuItem* entry = FindActive(name);
    if (entry == nullptr)
        return;
    Menu* menu = entry->menu;
    if (IsMenuVisible(menu))
    {
        RemoveFromVisibleList(menu, true);
        if ((entry = FindActive(menu)) == nullptr)
            return;
        entry->visible = false;
    }
    menu->OnBeforeUnload();
    // Its commands may have unloaded it already.
    auto it = std::find_if(activeMenus.begin(), activeMenus.end(),
                           [&](const ActiveMenuItem& e) { return e.menu == menu; });
    if (it == activeMenus.end())
        return;
    // The menu leaves all three lists before the delete, so nothing run by its destructor can find
    // it by name, and no list keeps its pointer.
    activeMenus.erase(it);
    DropCloseEntries(menu);
    visibleMenus.erase(std::remove(visibleMenus.begin(), visibleMenus.end(), menu), visibleMenus.end());
    delete menu;
}

// Visible menus close at once (not queued behind menus about to be
// deleted); every menu goes, persistent ones too.
void MenuManager::UnloadAllMenus()
{
    std::vector<String> names;
    for (const ActiveMenuItem& entry : activeMenus)
        names.emplace_back(entry.menu->GetName());
    for (auto it = names.rbegin(); it != names.rend(); ++it)
    {
        ActiveMenuItem* entry = FindActive(it->c_str());
        if (entry == nullptr)
            continue;
        if (IsMenuVisible(entry->menu))
            DoCloseMenu(it->c_str(), CLOSE_IMMEDIATELY | CLOSE_NOW, false);
        else if (!entry->persistent)
            UnloadMenu(it->c_str());
    }
    std::vector<ActiveMenuItem> remaining;
    // Emptied first, so lookups made while the menus are being deleted find none.
    remaining.swap(activeMenus);
    visibleMenus.clear();
    closeMenus.clear();
    for (ActiveMenuItem& entry : remaining)
        delete entry.menu;
}

// ---- Queries ----

Menu* MenuManager::GetMenu(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const ActiveMenuItem& entry : activeMenus)
        if (entry.menu->HasName(name))
            return entry.menu;
    return nullptr;
}

bool MenuManager::IsMenuLoaded(const char* name) const
{
    if (name == nullptr)
        return false;
    for (const ActiveMenuItem& entry : activeMenus)
        if (entry.menu->HasName(name))
            return entry.loaded;
    return false;
}

bool MenuManager::IsMenuVisible(const Menu* menu) const
{
    return std::find(visibleMenus.begin(), visibleMenus.end(), menu) != visibleMenus.end();
}

bool MenuManager::IsFullScreen() const
{
    for (const Menu* menu : visibleMenus)
        if (menu->isFullScreen)
            return true;
    return false;
}

// True both for a close not yet begun and for a hide effect still running. The menu need not be
// deleted in the end: a persistent one only leaves the screen.
bool MenuManager::IsQueuedForDeletion(const Menu* menu) const
{
    for (const MenuCloseItem& entry : closeMenus)
        if (entry.menu == menu)
            return true;
    return false;
}

Menu* MenuManager::CreateNewActiveMenu(const char* name, bool persistent)
{
    BeginAllocGroup(ALLOCGROUP_MENU);
    Menu* menu = new Menu();
    EndAllocGroup();
    menu->SetName(name);
    ActiveMenuItem entry;
    entry.menu = menu;
    entry.persistent = persistent;
    activeMenus.push_back(entry);
    return menu;
}

void MenuManager::SetMenuLoaded(Menu* menu)
{
    if (ActiveMenuItem* entry = FindActive(menu))
        entry->loaded = true;
}

void MenuManager::AddToVisibleList(Menu* menu)
{
    if (menu != nullptr)
        visibleMenus.push_back(menu);
}

// With focusSwitch, a front menu hears OnLostFocus and the one beneath it OnGotFocus; a menu
// further back goes without either.
void MenuManager::RemoveFromVisibleList(Menu* menu, bool focusSwitch)
{
    auto it = std::find(visibleMenus.begin(), visibleMenus.end(), menu);
    if (it == visibleMenus.end())
        return;
    if (focusSwitch && menu == GetFrontMenu())
    {
        menu->OnLostFocus();
        visibleMenus.erase(std::find(visibleMenus.begin(), visibleMenus.end(), menu));
        if (Menu* below = GetFrontMenu())
            below->OnGotFocus();
        return;
    }
    visibleMenus.erase(it);
}

Object* MenuManager::GetParent(const char* name, Cast* cast)
{
    if (name == nullptr || cast == nullptr)
        return nullptr;
    // Cuts at the last bar: "Main|Panel|Ok" looks up "Main|Panel". A name without a bar, or with
    // its only bar at the start, has no parent.
    const char* bar = std::strrchr(name, '|');
    if (bar == nullptr || bar == name)
        return nullptr;
    const std::string parentName(name, static_cast<size_t>(bar - name));
    CastMember* member = cast->FindMember(parentName.c_str(), 0);
    return member != nullptr ? member->object : nullptr;
}

Object* MenuManager::GetParent(const Object* object, Cast* cast)
{
    return object != nullptr ? GetParent(object->GetName(), cast) : nullptr;
}

bool MenuManager::ItemExists(const char* name)
{
    if (name == nullptr)
        return false;
    Cast* cast = CastManager::Instance().GetCast(String("Menu"));
    if (cast == nullptr)
        return false;
    const char* bar = std::strrchr(name, '|');
    const char* part = bar != nullptr ? bar + 1 : name;
    for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
    {
        const Object* object = cast->GetMember(i)->object;
        // Matches any part of the full name: asking for "Main|Ok" searches for "Ok" and is also
        // satisfied by "Other|OkButton".
        if (object != nullptr && object->GetName() != nullptr && std::strstr(object->GetName(), part) != nullptr)
            return true;
    }
    return false;
}

// ---- Sounds and messages ----

void MenuManager::PlaySfx(MenuSound sound)
{
    static const char* const events[] = {"ZAV_01/Sfx/GUI/SFX_GUI_CURSOR01", "ZAV_01/Sfx/GUI/SFX_GUI_ACCEPT01",
                                         "ZAV_01/Sfx/_not_used/SFX_GUI_Back_01"};
    if (sound < MENUSOUND_CURSOR || sound > MENUSOUND_BACK)
        return;
    RunAccount::Instance().Note((std::string("menu sound ") + events[sound]).c_str());
    SoundEngine::Instance().PlayEvent(events[sound], Vector3(0.0f, 0.0f, 0.0f));
}

// The data must be null or a MenuMessage, as the cast is unchecked. Commands known here are
// answered with 1 even when they had nothing to act on, such as CloseThisMenu without a sender;
// other messages go to the front menu's logics, and 0 means nobody took them.
int MenuManager::OnMessage(int messageId, void* data)
{
    MessageServer& server = MessageServer::Instance();
    MenuMessage* message = static_cast<MenuMessage*>(data);
    const char* text = message != nullptr && message->data != nullptr ? message->data : "";
    Menu* senderMenu = message != nullptr && message->sender != nullptr ? message->sender->GetMenu() : nullptr;

    if (messageId == server.GetMessageId("ShowMenu"))
    {
        ShowMenu(text);
        return 1;
    }
    if (messageId == server.GetMessageId("CloseMenu"))
    {
        CloseMenu(text, 0);
        return 1;
    }
    if (messageId == server.GetMessageId("CloseThisMenu"))
    {
        if (senderMenu != nullptr)
            CloseMenu(senderMenu->GetName(), 0);
        return 1;
    }
    if (messageId == server.GetMessageId("CloseFrontMenu"))
    {
        if (Menu* front = GetFrontMenu())
            CloseMenu(front->GetName(), 0);
        return 1;
    }
    if (messageId == server.GetMessageId("CloseImmediately"))
    {
        CloseMenu(text, CLOSE_IMMEDIATELY);
        return 1;
    }
    if (messageId == server.GetMessageId("CloseAll"))
    {
        CloseAllMenus(0);
        return 1;
    }
    if (messageId == server.GetMessageId("Select"))
    {
        if (senderMenu != nullptr)
            senderMenu->Select(text);
        return 1;
    }

    Menu* front = GetFrontMenu();
    if (front == nullptr)
        return 0;
    // A logic may close the menu; walk a copy of its list.
    const std::vector<String> names(front->menuLogics);
    for (const String& name : names)
    {
        MenuLogic* logic = GetLogic(name.c_str());
        if (logic == nullptr)
            continue;
        const int result = server.SendMessage(logic, messageId, data);
        // Both 1 and -1 end the walk and go back to the sender: after answers of 0 and -1 from two
        // logics, a third is not asked.
        if (result == 1 || result == -1)
            return result;
    }
    return 0;
}
