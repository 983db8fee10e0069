// The inventory's frame: dispatch, the main buttons, the generic button
// steps, the flash, the cursor pulse, page counters, opening and closing.
#include "Library/MenuLogic/InventoryLogic.h"

#include "Library/Graphics/Granny/AssetLoader.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Menu/Items/MenuImage.h"
#include "Library/Menu/Items/MenuModel.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/Menu.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "Library/MenuLogic/MenuLogicUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

using MenuLogicUtil::IsMessage;

namespace
{

// Runs the frame the inventory's screens share. OnMessage handles opening, preloading and
// clean-up, then offers other messages to the weapon, item, book and log handlers before treating
// back and directions itself. Entering a button moves the highlight and the cursor pulse to it;
// confirming starts a flash, which Update counts down before UpdateButtonFlash carries out the
// waiting afterFlashEvent. The screens share the flash and cursor fields, so the order of these
// steps matters. InitLogic must find the menu before item lookups give results, while preloaded
// models and images stay with the logic until its destructor.
FactoryRegister<MenuLogic, InventoryLogic> registerInventoryLogic("InventoryLogic");

// Used where the menu member may not be set: in Preload, and as a fallback when closing.
constexpr const char* INVENTORY_MENU = "Inventory";
constexpr int INVENTORY_CLOSE_MODE = 2;
// Colour a text goes back to when the cursor pulse leaves it.
const Color INVENTORY_GREY(128, 128, 128);

} // namespace

// Indexed by weapon type like preloadModels, so an entry's place decides which slot its model goes
// into.
const char* const InventoryLogic::WEAPON_FILENAMES[WEAPON_SLOTS] = {
    "", "Weapon_Ice_Axe_Nr_01", "Weapon_Ice_Axe_Nr_04", "Weapon_Ice_Axe_Nr_02", "Weapon_Ice_Axe_Nr_03"};
// The place in this table is the button's id, and it must agree with SCREEN_NAMES and with the
// screen numbers in OnBack and HandleScreenInput. The names are also the stems of item names such
// as "BooksButtonImage".
const char* const InventoryLogic::MAIN_BUTTON_NAMES[SCREEN_COUNT] = {"Weapons", "Items", "Books", "Logs"};
const char* const InventoryLogic::SCREEN_NAMES[SCREEN_COUNT] = {"WeaponsScreen", "ItemsScreen", "BooksScreen",
                                                                "LogsScreen"};

InventoryLogic::InventoryLogic()
{
    itemMap.reserve(30);
    for (std::vector<int>& notes : availableNotes)
        notes.reserve(20);
}

InventoryLogic::~InventoryLogic()
{
    // Models handed to the model views stay the logic's; the views only let them go.
    for (GrannyModel*& model : preloadModels)
    {
        delete model;
        model = nullptr;
    }
    delete preloadIceAxe;
    for (Texture*& image : preloadImages)
        if (image != nullptr)
        {
            // Textures are counted by reference, so the logic gives up its own reference instead
            // of deleting them.
            image->RemoveReference();
            image = nullptr;
        }
}

// ---- Names and items ----

int InventoryLogic::GetMainButtonId(const char* name)
{
    // Compares the stem alone, so "Books" and "BooksButtonImage" both give 2. A null or unknown
    // name falls through to 0, the weapons.
    for (int id = 0; name != nullptr && id < SCREEN_COUNT; ++id)
        if (std::strncmp(name, MAIN_BUTTON_NAMES[id], std::strlen(MAIN_BUTTON_NAMES[id])) == 0)
            return id;
    return 0;
}

const char* InventoryLogic::GetMainButtonName(int id)
{
    return id >= 0 && id < SCREEN_COUNT ? MAIN_BUTTON_NAMES[id] : MAIN_BUTTON_NAMES[0];
}

int InventoryLogic::GetScreenId(const char* name)
{
    // Buttons and screens share one numbering, so the same lookup serves both.
    return GetMainButtonId(name);
}

// Gives null without a menu or a name. The small setters below accept null, so lookups can be
// passed straight to them.
MenuItem* InventoryLogic::Item(const char* name) const
{
    return menu != nullptr && name != nullptr ? menu->GetItem(name) : nullptr;
}

// The format must hold exactly one integer field: "BookDot%02i" with 3 looks up "BookDot03".
MenuItem* InventoryLogic::Item(const char* format, int number) const
{
    char name[64];
    std::snprintf(name, sizeof name, format, number);
    return Item(name);
}

MenuItem* InventoryLogic::GetChild(MenuItem* item, const char* name)
{
    return item != nullptr ? item->GetChild(name) : nullptr;
}

MenuText* InventoryLogic::GetMenuText(MenuItem* item)
{
    return dynamic_cast<MenuText*>(item);
}

MenuImage* InventoryLogic::GetMenuImage(MenuItem* item)
{
    return dynamic_cast<MenuImage*>(item);
}

void InventoryLogic::SetBoolStates(MenuItem* item, bool visible, bool enabled)
{
    if (item == nullptr)
        return;
    item->SetBoolState(MenuItem::STATE_VISIBLE, visible, false);
    item->SetBoolState(MenuItem::STATE_ENABLED, enabled, false);
}

void InventoryLogic::SetVisible(MenuItem* item, bool visible)
{
    if (item != nullptr)
        item->SetBoolState(MenuItem::STATE_VISIBLE, visible, false);
}

bool InventoryLogic::IsVisible(const MenuItem* item)
{
    return item != nullptr && item->GetBoolState(MenuItem::STATE_VISIBLE);
}

// A button changes its look by showing another part of its texture. Items that are not images are
// left alone.
void InventoryLogic::SetRegion(MenuItem* image, const Region& region)
{
    if (MenuImage* found = GetMenuImage(image))
        found->uvRect = FRect(region.x, region.y, region.width, region.height);
}

// Drops literal text before setting the id, so a counter or line written earlier with SetText does
// not linger.
void InventoryLogic::ShowTextId(MenuItem* item, int textId)
{
    if (MenuText* text = GetMenuText(item))
    {
        text->SetText(nullptr);
        text->SetTextId(textId);
    }
}

void InventoryLogic::SetConfirmButton(bool show)
{
    SetVisible(confirmButton, show);
}

void InventoryLogic::SetBackLabel(int textId)
{
    ShowTextId(backButton, textId);
}

void InventoryLogic::SetConfirmLabel(int textId)
{
    ShowTextId(confirmButton, textId);
}

// Clears the item's own text and then goes down through its children, so calling it on the root
// clears the whole menu.
void InventoryLogic::FreeAllTexts(MenuItem* item)
{
    if (item == nullptr)
        return;
    if (MenuText* text = GetMenuText(item))
    {
        text->SetText(nullptr);
        text->SetTextId(-1);
    }
    for (MenuItem* child : item->children)
        FreeAllTexts(child);
}

void InventoryLogic::SelectMenuItem(MenuItem* item)
{
    // An item that is missing or not selectable leaves the present selection as it is.
    if (menu != nullptr && item != nullptr && item->GetBoolState(MenuItem::STATE_SELECTABLE))
        menu->SelectItem(item);
}

// ---- Messages ----

int InventoryLogic::OnMessage(int id, void* data)
{
    // Opening, preloading and clean-up come before the menuEnabled test, so they still work while
    // the menu is locked after equipping a weapon.
    if (IsMessage(id, "OnInventoryInit"))
    {
        InitLogic();
        isInitialized = true;
        return 1;
    }
    if (IsMessage(id, "OnPreloadInit"))
    {
        Preload();
        return 1;
    }
    if (IsMessage(id, "OnCleanUp"))
    {
        // Clean-up runs once for an opening. A repeated message is still answered but does
        // nothing.
        if (isInitialized)
        {
            DoCleanUp();
            isInitialized = false;
        }
        return 1;
    }
    // Once a weapon is equipped nothing more is taken until the inventory has closed.
    if (!menuEnabled)
        return 1;
    MenuItem* sender = MenuLogicUtil::Sender(data);
    const char* argument = MenuLogicUtil::Argument(data);
    if (IsMessage(id, "OnMainButtonEnter"))
    {
        OnMainButtonEnter(sender, argument);
        return 1;
    }
    if (IsMessage(id, "OnMainButtonConfirmed"))
    {
        OnMainButtonConfirmed(sender, argument);
        return 1;
    }
    // The handlers are tried in order and the first to take the message ends the search. If none
    // does, the names below are tried, and 0 at the end says the message was not this logic's.
    if (HandleWeaponMessages(id, data) || HandleItemMessages(id, data) || HandleBookMessages(id, data) ||
        HandleLogMessages(id, data))
        return 1;
    if (IsMessage(id, "OnBack"))
        OnBack();
    else if (IsMessage(id, "OnBackSelected"))
        DisableHighlightedButtons();
    else if (IsMessage(id, "OnMenuUp"))
        HandleScreenInput(INPUT_UP);
    else if (IsMessage(id, "OnMenuDown"))
        HandleScreenInput(INPUT_DOWN);
    else if (IsMessage(id, "OnMenuLeft"))
        HandleScreenInput(INPUT_LEFT);
    else if (IsMessage(id, "OnMenuRight"))
        HandleScreenInput(INPUT_RIGHT);
    else
        return 0;
    return 1;
}

// ---- Opening, preloading, cleaning up, closing ----

void InventoryLogic::Init()
{
    // Resets the state of one opening. Preloaded models and images, the note lists and the stored
    // log colours are not touched.
    menu = nullptr;
    for (MenuItem*& screen : screens)
        screen = nullptr;
    currentScreen = 0;
    selectedMainButton = highlightMainButton = nullptr;
    selectedMainButtonId = 0;
    selectedWeapon = highlightWeapon = selectedContext = highlightContext = highlightedWeaponPage = nullptr;
    selectedWeaponId = selectedContextId = 0;
    weaponCount = 1;
    isEquipAvailable = false;
    currentWeapon = 0;
    highlightedItem = highlightedItemPage = nullptr;
    selectedItemId = 0;
    highlightedBook = highlightedBookPageButton = highlightedBookPage = highlightedBookDetailPage = nullptr;
    highlightedLogPage = nullptr;
    currentLogPage = selectedBook = selectedNote = currentBookPage = selectedPageButton = 0;
    flashItem = flashSwitchItem = nullptr;
    flashTimer = FLASH_TIME;
    flashNormal = nullptr;
    afterFlashEvent = EVENT_NONE;
    closeAfterFade = false;
    // Starts as if the close button were down, so it must be seen released before a press can
    // close the inventory.
    wasClosePressed = true;
    inputState = IS_MAIN_BUTTONS;
    pageReferenceItem = pageTextItem = nullptr;
    menuEnabled = true;
    cursorSelectedImage = nullptr;
    cursorSelectedText = nullptr;
    cursorAnimationTimer = 0.0f;
    cursorAlpha = 255;
    backButton = confirmButton = nullptr;
    isClickButtonFlash = false;
    clickHighlight = nullptr;
}

// Sets up a fresh opening: reset, find the menu, show the first screen, then fill the four
// screens. Without a menu or root item it stops after the reset.
void InventoryLogic::InitLogic()
{
    Init();
    menu = MenuLogicUtil::FrontMenu();
    if (menu == nullptr || menu->rootItem == nullptr)
        return;
    menu->selectedItemSave = nullptr;
    menu->rootItem->SetBoolState(MenuItem::STATE_VISIBLE, true, true);
    // Closing disabled the root; a new opening takes input again.
    menu->rootItem->SetBoolState(MenuItem::STATE_ENABLED, true, false);
    for (int i = 0; i < SCREEN_COUNT; ++i)
    {
        screens[i] = Item(SCREEN_NAMES[i]);
        SetVisible(screens[i], i == 0);
    }
    currentScreen = 0;
    MenuItem* helper = Item("HelperGroup");
    // The helper texts must be found before the labels are set, and before anything below shows or
    // hides the confirm button.
    backButton = GetMenuText(GetChild(helper, "Back"));
    confirmButton = GetMenuText(GetChild(helper, "Confirm"));
    SetBackLabel(TEXT_BACK);
    SetConfirmLabel(TEXT_CONFIRM);
    SetVisible(Item("MainButtonGroup"), true);
    for (int id = 0; id < SCREEN_COUNT; ++id)
    {
        char name[64];
        std::snprintf(name, sizeof name, "%sButtonHighlight", MAIN_BUTTON_NAMES[id]);
        MenuItem* highlight = Item(name);
        std::snprintf(name, sizeof name, "%sButtonImage", MAIN_BUTTON_NAMES[id]);
        MenuItem* image = Item(name);
        SetRegion(image, MAIN_NORMAL);
        SetVisible(highlight, id == 0);
        if (id == 0)
        {
            SetRegion(highlight, MAIN_SELECTED);
            // An earlier flash or pulse may have left this highlight partly transparent.
            if (MenuImage* look = GetMenuImage(highlight))
                look->color = Color::WHITE;
            selectedMainButton = image;
        }
    }
    // These look up their items through menu, so they have to come after it is set.
    InitWeapons();
    InitItems();
    InitBooks();
    InitLogs();
}

// Loads models and images ahead of the first opening and empties the menu's texts and model views.
// Slots already filled are skipped, so a second call neither loads twice nor loses a pointer.
void InventoryLogic::Preload()
{
    FrontEndGame& game = FrontEndGame::Get();
    // Paired with PopAssets after the loads. An early return between the two would leave the
    // global assets pushed.
    game.PushGlobalAssets();
    if (AssetLoader* loader = AssetLoader::Get())
    {
        if (preloadIceAxe == nullptr)
            preloadIceAxe = loader->CreateGrannyModel("<CP>\\Props\\Meshes\\Weapon_Ice_Axe.gr2", nullptr,
                                                      GrannyScene::LOADFLAG_DEFAULT);
        for (int type = 0; type < WEAPON_SLOTS; ++type)
        {
            if (WEAPON_FILENAMES[type][0] == '\0' || preloadModels[type] != nullptr)
                continue;
            char path[128];
            std::snprintf(path, sizeof path, "<CP>\\Props\\Meshes\\%s.gr2", WEAPON_FILENAMES[type]);
            preloadModels[type] = loader->CreateGrannyModel(path, nullptr, GrannyScene::LOADFLAG_DEFAULT);
        }
    }
    for (int i = 0; i < IMAGE_COUNT; ++i)
    {
        const char* file = game.GetItemImageFile(i);
        if (file == nullptr || file[0] == '\0' || preloadImages[i] != nullptr)
            continue;
        char path[160];
        std::snprintf(path, sizeof path, "<CP>\\Menu\\textures\\inventory\\items\\%s", file);
        preloadImages[i] = TextureManager::Instance().Load(path, 1, false, true, true, REQUEST_PRIORITY_HIGH,
                                                           HEAPHINT_MEM2, -1, 0);
    }
    game.PopAssets();
    // Asks the manager by name because InitLogic may not have run yet, and menu would then be
    // null.
    if (Menu* inventory = MenuManager::Instance().GetMenu(INVENTORY_MENU))
    {
        FreeAllTexts(inventory->rootItem);
        for (const char* view : {"ItemModel", "WeaponModel"})
            if (auto* model = dynamic_cast<MenuModel*>(inventory->GetItem(view)))
            {
                // The views let go of the models; the logic still owns those it preloaded.
                model->ClearFirstModel();
                model->ClearSecondModel();
                model->SetSecondModelTexture(nullptr);
            }
    }
}

void InventoryLogic::DoCleanUp()
{
    if (menu == nullptr)
        return;
    FreeAllTexts(menu->rootItem);
    if (auto* items = dynamic_cast<MenuModel*>(Item("ItemModel")))
        items->ClearFirstModel();
    if (auto* weapons = dynamic_cast<MenuModel*>(Item("WeaponModel")))
    {
        weapons->ClearVertexBuffers();
        weapons->ClearFirstModel();
        weapons->ClearSecondModel();
        weapons->SetSecondModelTexture(nullptr);
    }
    // Gives the pulsing item its resting colour back and forgets it, so Update stops changing it.
    ChangeCursorAnimationItem(nullptr, 255);
}

void InventoryLogic::CloseInventory()
{
    MenuManager::Instance().CloseMenu(menu != nullptr ? menu->GetName() : INVENTORY_MENU,
                                      INVENTORY_CLOSE_MODE);
    // Disables the root so that a closing menu takes no more input. InitLogic enables it at the
    // next opening.
    if (menu != nullptr && menu->rootItem != nullptr)
        menu->rootItem->SetBoolState(MenuItem::STATE_ENABLED, false, false);
    FrontEndGame& game = FrontEndGame::Get();
    // Lets the game run again and puts both volume factors back to 1.
    game.SetGamePaused(false, false);
    game.SetInventoryVolumeFactors(1.0f, 1.0f);
}

// Closes one level for each press, innermost first. The || stops at the first view that was open,
// so a note's text closes before its list. When nothing was open, as on the log screen, the
// inventory itself closes.
void InventoryLogic::OnBack()
{
    bool closed = false;
    switch (currentScreen)
    {
    case 0:
        closed = DisableWeaponInfo() || DisableWeaponContext();
        break;
    case 1:
        closed = DisableItemInfo();
        break;
    case 2:
        closed = DisableBookDetails() || DisableBookInfo();
        break;
    default:
        break;
    }
    if (!closed)
        CloseInventory();
}

// ---- Directions and main buttons ----

void InventoryLogic::HandleScreenInput(Input input)
{
    // Left and right on the main buttons change the button whichever screen is shown. Other
    // directions go to the current screen.
    if (inputState == IS_MAIN_BUTTONS && (input == INPUT_LEFT || input == INPUT_RIGHT))
    {
        // Going left adds one less than the count instead of taking 1 away, which keeps the sum
        // from going negative: from button 0, (0 + 3) % 4 = 3.
        const int step = input == INPUT_LEFT ? SCREEN_COUNT - 1 : 1;
        selectedMainButtonId = (selectedMainButtonId + step) % SCREEN_COUNT;
        SelectMainButton(selectedMainButtonId);
        return;
    }
    switch (currentScreen)
    {
    case 0:
        HandleWeaponScreenInput(input);
        break;
    case 1:
        HandleItemScreenInput(input);
        break;
    case 2:
        HandleBookScreenInput(input);
        break;
    default:
        HandleLogScreenInput(input);
        break;
    }
}

// Moves the cursor to a main button without opening its screen; that waits for
// OnMainButtonConfirmed.
void InventoryLogic::SelectMainButton(int id)
{
    char name[64];
    std::snprintf(name, sizeof name, "%sButtonImage", GetMainButtonName(id));
    MenuItem* image = Item(name);
    OnMainButtonEnter(image, GetMainButtonName(id));
    SelectMenuItem(image);
    SetBackLabel(TEXT_BACK);
    SetConfirmLabel(TEXT_CONFIRM);
    SetConfirmButton(id != currentScreen);
}

void InventoryLogic::OnMainButtonEnter(MenuItem*, const char* name)
{
    MenuImage* highlight = OnButtonEnter(name, highlightMainButton, MAIN_CURSOR);
    selectedMainButtonId = GetMainButtonId(name);
    inputState = IS_MAIN_BUTTONS;
    SetConfirmLabel(TEXT_CONFIRM);
    // OnButtonEnter has just shown the confirm button. It is hidden again for the screen already
    // open, where confirming does nothing.
    SetConfirmButton(selectedMainButtonId != currentScreen);
    ChangeCursorAnimationItem(highlight, 255);
}

void InventoryLogic::OnMainButtonConfirmed(MenuItem* image, const char* name)
{
    const int id = GetMainButtonId(name);
    if (id == currentScreen)
        return;
    // Without a sender the image is looked up from the button's name.
    if (image == nullptr)
    {
        char imageName[64];
        std::snprintf(imageName, sizeof imageName, "%sButtonImage", GetMainButtonName(id));
        image = Item(imageName);
    }
    if (highlightMainButton == nullptr)
        OnButtonEnter(GetMainButtonName(id), highlightMainButton, MAIN_CURSOR);
    // Marks the new button as selected, puts the former one back to normal and starts the flash.
    OnSelectButtonConfirm(image, highlightMainButton, selectedMainButton, MAIN_NORMAL, MAIN_SELECTED,
                          MAIN_FLASH);
    // The old screen goes at once; the new one appears when the flash ends, through
    // EVENT_START_MAIN_SCREEN. currentScreen changes below, so the old screen must be hidden
    // first.
    SetVisible(screens[currentScreen], false);
    if (currentScreen == 0)
        DisableWeaponContext();
    currentScreen = GetScreenId(name);
    afterFlashEvent = EVENT_START_MAIN_SCREEN;
    ChangeCursorAnimationItem(nullptr, 255);
}

// ---- Generic button steps ----

namespace
{

// "Name" + "ButtonHighlight" from an image "…Name" + "ButtonImage".
MenuItem* InventoryHighlightOf(const InventoryLogic& logic, const MenuItem* image)
{
    if (image == nullptr || image->GetNameOnly() == nullptr)
        return nullptr;
    std::string name = image->GetNameOnly();
    const std::string suffix = "ButtonImage";
    // The name must end in the suffix and have something before it. "BooksButtonImage" loses its
    // last 11 letters and becomes "BooksButtonHighlight".
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return nullptr;
    name.replace(name.size() - suffix.size(), suffix.size(), "ButtonHighlight");
    return logic.Item(name.c_str());
}

} // namespace

// Takes the cursor off whatever button had it. The shared highlight pointers are null afterwards,
// so a caller must store its new highlight after this call, not before.
void InventoryLogic::DisableHighlightedButtons()
{
    // The highlight of the page shown keeps its selected look.
    MenuItem* pageHighlight = InventoryHighlightOf(*this, selectedMainButton);
    if (highlightMainButton != nullptr && highlightMainButton == pageHighlight)
        SetRegion(highlightMainButton, MAIN_SELECTED);
    else
        SetVisible(highlightMainButton, false);
    MenuItem* weaponHighlight = InventoryHighlightOf(*this, selectedWeapon);
    // The same rule as for the main buttons: the selected weapon keeps its highlight, in the
    // selected look.
    if (highlightWeapon != nullptr && highlightWeapon == weaponHighlight)
        SetRegion(highlightWeapon, LIST_SELECTED);
    else
        SetVisible(highlightWeapon, false);
    for (MenuItem* highlight : {highlightContext, highlightedWeaponPage, highlightedItemPage, highlightedBook,
                                highlightedBookPageButton, highlightedBookDetailPage, highlightedLogPage})
        SetVisible(highlight, false);
    DisableItemButton();
    highlightMainButton = highlightWeapon = highlightContext = highlightedWeaponPage = nullptr;
    highlightedItemPage = highlightedBook = highlightedBookPageButton = nullptr;
    highlightedBookDetailPage = highlightedLogPage = highlightedBookPage = nullptr;
    ChangeCursorAnimationItem(nullptr, 255);
}

// The common step when the cursor reaches a button: clear the former highlight, then show and
// remember "<name>ButtonHighlight" with the cursor look. Returns null if that item is missing or
// not an image.
MenuImage* InventoryLogic::OnButtonEnter(const char* name, MenuItem*& highlight, const Region& cursor)
{
    DisableHighlightedButtons();
    char highlightName[64];
    std::snprintf(highlightName, sizeof highlightName, "%sButtonHighlight", name != nullptr ? name : "");
    MenuItem* found = Item(highlightName);
    SetVisible(found, true);
    SetRegion(found, cursor);
    // highlight refers to one of the members DisableHighlightedButtons empties, so it is set after
    // that call.
    highlight = found;
    SetConfirmButton(true);
    return GetMenuImage(found);
}

MenuImage* InventoryLogic::OnSelectButtonEnter(const char* name, MenuItem*& highlight, const Region& cursor)
{
    return OnButtonEnter(name, highlight, cursor);
}

// Hands the highlight over from the caller's pointer to flashItem. With the pointer emptied, a
// later DisableHighlightedButtons cannot hide the button through it in mid-flash. A null highlight
// starts no flash.
void InventoryLogic::OnButtonConfirm(MenuItem*& highlight, const Region& flash)
{
    flashSwitchItem = nullptr;
    isClickButtonFlash = false;
    if (highlight == nullptr)
        return;
    SetRegion(highlight, flash);
    flashItem = highlight;
    flashTimer = FLASH_TIME;
    highlight = nullptr;
}

// Confirms one button of a group in which one stays selected, such as the main buttons. The former
// choice loses its look, the new image takes it, and the highlight flashes over it.
void InventoryLogic::OnSelectButtonConfirm(MenuItem* image, MenuItem*& highlight, MenuItem*& selected,
                                           const Region& normal, const Region& selectedLook,
                                           const Region& flash)
{
    if (selected != nullptr && selected != image)
    {
        SetRegion(selected, normal);
        SetVisible(InventoryHighlightOf(*this, selected), false);
    }
    SetRegion(image, selectedLook);
    selected = image;
    OnButtonConfirm(highlight, flash);
    if (flashItem != nullptr)
    {
        flashSwitchItem = image;
        // Only the address is kept until the flash ends, so normal must be a lasting region and
        // not a temporary.
        flashNormal = &normal;
    }
}

void InventoryLogic::OnClickButtonConfirm(MenuItem*& highlight, const Region& flash)
{
    // OnButtonConfirm empties highlight, so the item is remembered here in order to put it back.
    MenuItem* pressed = highlight;
    OnButtonConfirm(highlight, flash);
    if (pressed != nullptr)
    {
        isClickButtonFlash = true;
        // The cursor stays on the button through its flash.
        highlight = pressed;
    }
}

// Counts the flash down and then settles the button in one of three ways: a page arrow gets its
// cursor look back, a selected button keeps its highlight, and another highlight is hidden.
// Waiting work follows after that.
void InventoryLogic::UpdateButtonFlash(float dt)
{
    if (flashItem == nullptr)
        return;
    flashTimer -= dt;
    MenuImage* image = GetMenuImage(flashItem);
    if (flashTimer > 0.0f)
    {
        // Fades evenly from opaque to clear; with half of FLASH_TIME left the alpha is 0.5.
        if (image != nullptr)
            image->color = Color(1.0f, 1.0f, 1.0f, flashTimer / FLASH_TIME);
        return;
    }
    if (image != nullptr)
        image->color = Color::WHITE;
    if (isClickButtonFlash)
    {
        SetRegion(flashItem, PAGE_CURSOR);
        clickHighlight = flashItem;
    }
    else if (flashSwitchItem != nullptr)
    {
        // The highlight copies the image's selected look before the image goes back to normal
        // below. In the other order it would copy the normal look.
        if (image != nullptr)
            if (MenuImage* switched = GetMenuImage(flashSwitchItem))
                image->uvRect = switched->uvRect;
        if (flashNormal != nullptr)
            SetRegion(flashSwitchItem, *flashNormal);
        if (inputState == IS_MAIN_BUTTONS)
            ChangeCursorAnimationItem(flashItem, 255);
    }
    else
    {
        SetVisible(flashItem, false);
    }
    // The flash is cleared before the close and the event run, so a flash they start would not be
    // wiped here.
    flashItem = flashSwitchItem = nullptr;
    flashNormal = nullptr;
    isClickButtonFlash = false;
    flashTimer = FLASH_TIME;
    if (closeAfterFade)
    {
        closeAfterFade = false;
        CloseInventory();
    }
    const Events event = afterFlashEvent;
    // Cleared before it is carried out, so that it runs once and the step called may set a new
    // one.
    afterFlashEvent = EVENT_NONE;
    switch (event)
    {
    case EVENT_START_WEAPON_INFO:
        StartWeaponInfo();
        break;
    case EVENT_START_ITEM_INFO:
        StartItemInfo();
        break;
    case EVENT_START_BOOK_INFO:
        StartBookInfo();
        break;
    case EVENT_START_MAIN_SCREEN:
        if (currentScreen >= 0 && currentScreen < SCREEN_COUNT)
            SetVisible(screens[currentScreen], true);
        inputState = IS_MAIN_BUTTONS;
        // The cursor is on the button of the screen now open, so there is nothing to confirm.
        SetConfirmButton(false);
        break;
    default:
        break;
    }
}

// ---- Cursor pulse and page counters ----

void InventoryLogic::ChangeCursorAnimationItem(MenuItem* item, int alpha)
{
    // The former item must get its resting colour back before the pointers change, or it would
    // stay at whatever alpha the pulse had reached.
    if (cursorSelectedImage != nullptr)
        cursorSelectedImage->color = Color::WHITE;
    if (cursorSelectedText != nullptr)
        cursorSelectedText->textColor = INVENTORY_GREY;
    cursorSelectedImage = GetMenuImage(item);
    // An item is followed as an image or as a text, not both, so the pulse's timer moves on once a
    // frame.
    cursorSelectedText = cursorSelectedImage == nullptr ? GetMenuText(item) : nullptr;
    // Starts the pulse fairly bright: sin(0.75) is about 0.68, which gives a swing of 0.87 and,
    // from an alpha of 255, about 222.
    cursorAnimationTimer = std::numbers::pi_v<float> * 1.5f;
    cursorAlpha = alpha;
}

void InventoryLogic::UpdateCursorAnimation(float dt)
{
    const auto pulse = [this, dt]()
    {
        cursorAnimationTimer += 36.0f * dt;
        // Swings between 0.2 and 1.0, so an alpha of 255 moves between about 51 and 255. The timer
        // gains 36 a second and is divided by 2 pi, which makes a full pulse last about 1.1
        // seconds.
        const float swing = 0.4f * std::sin(cursorAnimationTimer / (2.0f * std::numbers::pi_v<float>)) + 0.6f;
        return Color(1.0f, 1.0f, 1.0f, static_cast<float>(static_cast<int>(cursorAlpha * swing)) / 255.0f);
    };
    // During a flash UpdateButtonFlash sets this item's colour, so the pulse keeps off it.
    if (cursorSelectedImage != nullptr && cursorSelectedImage != flashItem)
        cursorSelectedImage->color = pulse();
    if (cursorSelectedText != nullptr)
        cursorSelectedText->textColor = pulse();
}

// Runs each frame while a text view is open, and acts once the body reports two pages or more. It
// then shows the next arrow and "1/N"; the counter text being filled keeps it from happening
// again.
void InventoryLogic::UpdatePageCounter()
{
    const char* nextName = nullptr;
    if (inputState == IS_WEAPONS_INFO)
        nextName = "Next";
    else if (inputState == IS_ITEMS_INFO)
        nextName = "ItemNext";
    else if (inputState == IS_BOOKS_DETAILS)
        nextName = "BookDetailNext";
    if (nextName == nullptr || pageReferenceItem == nullptr || pageTextItem == nullptr ||
        pageReferenceItem->GetPageCount() < 2 || pageTextItem->text.Length() != 0)
        return;
    SetVisible(Item(nextName), true);
    SetVisible(pageTextItem, true);
    char counter[32];
    std::snprintf(counter, sizeof counter, "%i/%i", 1, pageReferenceItem->GetPageCount());
    pageTextItem->SetText(counter);
    SetConfirmButton(true);
}

// Moves a page number, counted from 0, one step within its ends and updates the arrows and
// counter. With 3 pages, forward from page 1 gives 2, hides the next arrow and shows "3/3". Fewer
// than two pages change nothing. The caller must store the result.
int InventoryLogic::HandleInfoInput(bool forward, int page, int count, MenuItem* next, MenuItem* previous,
                                    MenuItem* counter)
{
    if (count < 2)
        return page;
    page = forward ? std::min(page + 1, count - 1) : std::max(page - 1, 0);
    SetVisible(previous, page > 0);
    SetVisible(next, page < count - 1);
    if (MenuText* text = GetMenuText(counter))
    {
        char line[32];
        std::snprintf(line, sizeof line, "%i/%i", page + 1, count);
        text->SetText(line);
    }
    return page;
}

void InventoryLogic::TurnTextPage(MenuItem* button, bool forward, const char* nextName,
                                  const char* previousName, const char* counterName)
{
    if (pageReferenceItem == nullptr)
        return;
    const int page =
        HandleInfoInput(forward, pageReferenceItem->GetCurrentPage(), pageReferenceItem->GetPageCount(),
                        Item(nextName), Item(previousName), Item(counterName));
    pageReferenceItem->SetCurrentPage(page);
    // The arrow pressed may have vanished on reaching the first or last page, so its highlight
    // goes too. Clearing isClickButtonFlash lets a running flash end with the highlight hidden.
    // Directions pass a null button and skip this.
    if (button != nullptr && !IsVisible(button))
    {
        char highlightName[64];
        std::snprintf(highlightName, sizeof highlightName, "%sButtonHighlight", button->GetNameOnly());
        MenuItem* highlight = Item(highlightName);
        SetVisible(highlight, false);
        if (flashItem == highlight && highlight != nullptr)
            isClickButtonFlash = false;
    }
}

// Opens a header and body view from the stem of its item names: "BookDetail" gives
// "BookDetailHeader", "BookDetailBody" and "BookDetailPage". The caller makes the view itself
// visible.
void InventoryLogic::OpenTextView(const char* view, const char* next, const char* previous, int nameId,
                                  int bodyOffset, InputState state)
{
    const std::string name = view;
    ShowTextId(Item((name + "Header").c_str()), nameId);
    pageReferenceItem = GetMenuText(Item((name + "Body").c_str()));
    // The body text lies a fixed distance after the name: a name id of 100 with an offset of 20
    // shows text 120.
    ShowTextId(pageReferenceItem, nameId + bodyOffset);
    if (pageReferenceItem != nullptr)
        pageReferenceItem->SetCurrentPage(0);
    pageTextItem = GetMenuText(Item((name + "Page").c_str()));
    // Emptying the counter is what lets UpdatePageCounter fill it for the new text. Arrows and
    // counter stay hidden until then.
    ShowTextId(pageTextItem, -1);
    SetVisible(pageTextItem, false);
    SetVisible(Item(next), false);
    SetVisible(Item(previous), false);
    SetConfirmButton(false);
    // UpdatePageCounter also reads this state, to know which view's next arrow to show.
    inputState = state;
}

// Answers whether the view was open. OnBack relies on the false to go on to the next level out.
bool InventoryLogic::CloseView(const char* view, const char* previousHighlight, const char* nextHighlight)
{
    MenuItem* found = Item(view);
    if (!IsVisible(found))
        return false;
    SetVisible(found, false);
    SetVisible(Item(previousHighlight), false);
    SetVisible(Item(nextHighlight), false);
    return true;
}

void InventoryLogic::Update(float dt)
{
    // The flash goes first, so an item whose flash ends in this frame is free for the pulse
    // straight away.
    UpdateButtonFlash(dt);
    UpdateCursorAnimation(dt);
    UpdatePageCounter();
    // Only a fresh press closes: the press that opened the inventory may still be held.
    const bool pressed = InputController::Instance().ReadInput(ACTION_CLOSE, 0) != 0.0f;
    // Outside an opening isInitialized is false and the press is ignored.
    if (pressed && !wasClosePressed && isInitialized)
        CloseInventory();
    // Stored in each frame, whether or not anything closed, so that a held button counts as one
    // press.
    wasClosePressed = pressed;
}
