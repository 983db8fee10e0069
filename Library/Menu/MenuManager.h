#pragma once
// The menu system. Least form until the menu framework is built: menus shown
// by name stay visible until all are closed; nothing is drawn.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Menu/Menu.h"

#include <memory>
#include <vector>

class MenuManager : public Singleton<MenuManager>, public Object
{
public:
    const char* GetClassName() const override { return "MenuManager"; }

    enum MenuSound
    {
        MENU_SOUND_NONE = 0,
        MENU_SOUND_ACCEPT = 1,
        MENU_SOUND_BACK = 2,
    };

    void Init() { CallTrace::Record("MenuManager::Init"); }
    void Exit()
    {
        CallTrace::Record("MenuManager::Exit");
        CloseAllMenus(0);
    }
    void Update(float) { CallTrace::Record("MenuManager::Update"); }
    void Render() { CallTrace::Record("MenuManager::Render"); }
    void ShowMenu(const char* menuName)
    {
        CallTrace::Record("MenuManager::ShowMenu");
        menus.push_back(std::make_unique<Menu>(menuName));
        visibleMenus.push_back(menus.back().get());
    }
    void CloseAllMenus(int)
    {
        CallTrace::Record("MenuManager::CloseAllMenus");
        visibleMenus.clear();
        menus.clear();
    }
    void LoadMenuPermanent(const char* menuName)
    {
        CallTrace::Record("MenuManager::LoadMenuPermanent");
        permanentMenus.emplace_back(menuName);
    }
    Menu* GetFrontMenu() const { return visibleMenus.empty() ? nullptr : visibleMenus.back(); }
    bool IsFullScreen() const
    {
        Menu* front = GetFrontMenu();
        return front && front->isFullScreen;
    }
    // The visible menu of that name, or null.
    Menu* FindVisibleMenu(const char* menuName) const
    {
        for (Menu* menu : visibleMenus)
            if (menu->name == menuName)
                return menu;
        return nullptr;
    }
    void PlaySfx(MenuSound sound)
    {
        CallTrace::Record("MenuManager::PlaySfx");
        lastSfx = sound;
    }

    std::vector<Menu*> visibleMenus;
    bool isInputEnabled = true;
    float inputTimer = 0.0f;
    std::vector<String> permanentMenus;
    MenuSound lastSfx = MENU_SOUND_NONE;

private:
    std::vector<std::unique_ptr<Menu>> menus;
};
