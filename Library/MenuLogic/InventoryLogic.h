#pragma once
// The in-game inventory screen "Inventory": four pages (weapons, items,
// books of collected notes, mission log) under four main buttons, walked
// with the pointer or the directions. Buttons take their look from regions
// of one texture: normal, under the cursor, selected, and a short flash on
// confirm; the item under the cursor pulses. The inventory and the player
// are reached through the front-end game. Opening pauses the game, closing
// (the close action pressed anew, or "OnBack" with nothing left to close)
// resumes it.

#include "Library/Menu/MenuManager.h"
#include "Library/Util/Color.h"

#include <vector>

class GrannyModel;
class Menu;
class MenuImage;
class MenuText;
class Texture;

class InventoryLogic : public MenuLogic
{
public:
    enum InputState
    {
        IS_MAIN_BUTTONS = 0,
        IS_WEAPONS = 1,
        IS_WEAPONS_CONTEXT = 2,
        IS_WEAPONS_INFO = 3,
        IS_ITEMS = 4,
        IS_ITEMS_INFO = 5,
        IS_BOOKS = 6,
        IS_BOOKS_INFO = 7,
        IS_BOOKS_INFO_BUTTON = 8,
        IS_BOOKS_DETAILS = 9,
    };
    enum Input
    {
        INPUT_UP = 0,
        INPUT_DOWN = 1,
        INPUT_RIGHT = 2,
        INPUT_LEFT = 3,
    };
    enum Events
    {
        EVENT_NONE = 0,
        EVENT_START_ITEM_INFO = 1,
        EVENT_START_WEAPON_INFO = 2,
        EVENT_START_BOOK_INFO = 3,
        EVENT_START_MAIN_SCREEN = 4,
    };
    struct WeaponMap
    {
        int weaponId = -1;
        int itemId = -1;
        MenuItem* button = nullptr;
    };
    struct ItemMap
    {
        int textId = 0;
        int count = 0;
    };
    // A region of the buttons' texture, in texels.
    struct Region
    {
        float x, y, width, height;
    };

    static constexpr int SCREEN_COUNT = 4;
    static constexpr int WEAPON_SLOTS = 5;
    static constexpr int ITEM_SLOTS = 10;
    static constexpr int BOOK_COUNT = 5;
    static constexpr int LINES_PER_PAGE = 7;
    static constexpr int IMAGE_COUNT = 40;
    static constexpr int ACTION_CLOSE = 191;
    static constexpr float FLASH_TIME = 0.2f;
    static constexpr int TEXT_BACK = 73130;
    static constexpr int TEXT_BACK_SUBVIEW = 73020;
    static constexpr int TEXT_CONFIRM = 70063;
    static constexpr int TEXT_CONFIRM_ITEM = 72010;
    static constexpr int WEAPON_PICK_AXE = 0;
    static constexpr int WEAPON_GRABBER = 4;

    static constexpr Region MAIN_NORMAL{0, 86, 121, 30}, MAIN_CURSOR{128, 86, 121, 30},
        MAIN_SELECTED{0, 118, 121, 30}, MAIN_FLASH{128, 118, 121, 30};
    static constexpr Region LIST_NORMAL{0, 16, 193, 35}, LIST_CURSOR{194, 16, 193, 35},
        LIST_SELECTED{0, 51, 193, 35}, LIST_FLASH{194, 51, 193, 35};
    static constexpr Region CONTEXT_CURSOR{78, 184, 77, 33}, CONTEXT_FLASH{78, 219, 77, 33};
    static constexpr Region PAGE_NORMAL{0, 150, 77, 33}, PAGE_CURSOR{78, 150, 77, 33},
        PAGE_FLASH{156, 150, 77, 33};
    static constexpr Region SLOT_CURSOR{276, 142, 102, 101}, SLOT_FLASH{396, 138, 110, 109};

    static const char* const WEAPON_FILENAMES[WEAPON_SLOTS];
    static const char* const MAIN_BUTTON_NAMES[SCREEN_COUNT];
    static const char* const SCREEN_NAMES[SCREEN_COUNT];

    InventoryLogic();
    ~InventoryLogic() override;
    InventoryLogic(const InventoryLogic&) = delete;
    InventoryLogic& operator=(const InventoryLogic&) = delete;

    int OnMessage(int id, void* data) override;
    void Update(float dt) override;

    // ---- The frame shared by the pages ----
    void Init();
    void InitLogic();
    void Preload();
    void DoCleanUp();
    void CloseInventory();
    void OnBack();
    void HandleScreenInput(Input input);
    void SelectMainButton(int id);
    void OnMainButtonEnter(MenuItem* image, const char* name);
    void OnMainButtonConfirmed(MenuItem* image, const char* name);
    void DisableHighlightedButtons();
    // The generic steps; each returns the highlight image it worked on.
    MenuImage* OnButtonEnter(const char* name, MenuItem*& highlight, const Region& cursor);
    MenuImage* OnSelectButtonEnter(const char* name, MenuItem*& highlight, const Region& cursor);
    void OnButtonConfirm(MenuItem*& highlight, const Region& flash);
    void OnSelectButtonConfirm(MenuItem* image, MenuItem*& highlight, MenuItem*& selected,
                               const Region& normal, const Region& selectedLook, const Region& flash);
    void OnClickButtonConfirm(MenuItem*& highlight, const Region& flash);
    void UpdateButtonFlash(float dt);
    void ChangeCursorAnimationItem(MenuItem* item, int alpha);
    void UpdateCursorAnimation(float dt);
    void UpdatePageCounter();
    int HandleInfoInput(bool forward, int page, int count, MenuItem* next, MenuItem* previous,
                        MenuItem* counter);
    // Turns the pages of a text view's body after a Previous/Next press.
    void TurnTextPage(MenuItem* button, bool forward, const char* nextName, const char* previousName,
                      const char* counterName);
    // A description view ("<view>Header", "<view>Body", "<view>Page") shows the
    // texts of nameId on its first page, its counter and buttons hidden until
    // the body is laid out in pages.
    void OpenTextView(const char* view, const char* next, const char* previous, int nameId, int bodyOffset,
                      InputState state);
    // Hides a view with its Previous and Next highlights; false when it was hidden.
    bool CloseView(const char* view, const char* previousHighlight, const char* nextHighlight);

    static int GetMainButtonId(const char* name);
    static const char* GetMainButtonName(int id);
    static int GetScreenId(const char* name);

    MenuItem* Item(const char* name) const;
    MenuItem* Item(const char* format, int number) const;
    static MenuItem* GetChild(MenuItem* item, const char* name);
    static MenuText* GetMenuText(MenuItem* item);
    static MenuImage* GetMenuImage(MenuItem* item);
    static void SetBoolStates(MenuItem* item, bool visible, bool enabled);
    static void SetVisible(MenuItem* item, bool visible);
    static bool IsVisible(const MenuItem* item);
    static void SetRegion(MenuItem* image, const Region& region);
    static void ShowTextId(MenuItem* item, int textId);
    void SetConfirmButton(bool show);
    void SetBackLabel(int textId);
    void SetConfirmLabel(int textId);
    static void FreeAllTexts(MenuItem* item);
    void SelectMenuItem(MenuItem* item);

    // ---- Weapons and items ----
    void InitWeapons();
    void InitItems();
    void ChangeWeaponModel(int position);
    void ChangeItemModel(int imageId);
    int GetWeaponButtonId(MenuItem* image) const;
    bool OffersEquip(int position) const;
    void OnWeaponEnter(MenuItem* image, const char* name);
    void OnWeaponConfirm(MenuItem* image, const char* name);
    void OnContextEnter(MenuItem* image, const char* name);
    void OnContextConfirm(MenuItem* image, const char* name);
    void OnWeaponPageEnter(MenuItem* image, const char* name);
    void OnWeaponPageConfirm(MenuItem* image, const char* name);
    void StartWeaponInfo();
    bool DisableWeaponContext();
    bool DisableWeaponInfo();
    void SelectWeapon(int position);
    void SelectContext(int id);
    void OnItemEnter(MenuItem* image, int number);
    void OnItemConfirm(MenuItem* image, int number);
    void OnItemPageEnter(MenuItem* image, const char* name);
    void OnItemPageConfirm(MenuItem* image, const char* name);
    void StartItemInfo();
    bool DisableItemInfo();
    void DisableItemButton();
    void SelectItem(int index);
    void ClampSelectedItem();
    void HandleWeaponScreenInput(Input input);
    void HandleItemScreenInput(Input input);
    bool HandleWeaponMessages(int id, void* data);
    bool HandleItemMessages(int id, void* data);

    // ---- Books and the mission log ----
    void InitBooks();
    void InitLogs();
    void ResetBookPages();
    void LoadBookPages(int first, const std::vector<int>& notes);
    void LoadLogPage(int first);
    void SelectBook(int book);
    void SelectBookPage(int line);
    void OnBookEnter(MenuItem* image, const char* name);
    void OnBookConfirm(MenuItem* image, const char* name);
    void OnBookInfoPageEnter(MenuItem* image, const char* name);
    void OnBookInfoPageConfirm(MenuItem* image, const char* name);
    void OnBookPageEnter(MenuItem* line);
    void OnBookPageConfirm(MenuItem* line, int number);
    void OnBookDetailPageEnter(MenuItem* image, const char* name);
    void OnBookDetailPageConfirm(MenuItem* image, const char* name);
    void OnLogPageEnter(MenuItem* image, const char* name);
    void OnLogPageConfirm(MenuItem* image, const char* name);
    void StartBookInfo();
    void TurnBookPage(bool forward);
    bool DisableBookInfo();
    bool DisableBookDetails();
    void HandleBookScreenInput(Input input);
    void HandleLogScreenInput(Input input);
    bool HandleBookMessages(int id, void* data);
    bool HandleLogMessages(int id, void* data);
    int BookPageCount() const;
    int LogPageCount() const;
    bool BookHasUnread(int book) const;
    // The notes of the book not read yet (0 for a book out of range).
    int UnreadCount(int book) const;

    Menu* menu = nullptr;
    MenuItem* screens[SCREEN_COUNT] = {};
    MenuItem* weaponButtons[WEAPON_SLOTS - 1] = {};
    int currentScreen = 0;
    MenuItem* selectedMainButton = nullptr;
    MenuItem* highlightMainButton = nullptr;
    int selectedMainButtonId = 0;
    MenuItem* selectedWeapon = nullptr;
    MenuItem* highlightWeapon = nullptr;
    MenuItem* selectedContext = nullptr;
    MenuItem* highlightContext = nullptr;
    MenuItem* highlightedWeaponPage = nullptr;
    int selectedWeaponId = 0;
    int selectedContextId = 0;
    int weaponCount = 1;
    bool isEquipAvailable = false;
    int currentWeapon = 0;
    int equippedWeapon = 0;
    MenuItem* highlightedItem = nullptr;
    MenuItem* highlightedItemPage = nullptr;
    int selectedItemId = 0;
    MenuItem* highlightedBook = nullptr;
    MenuItem* highlightedBookPageButton = nullptr;
    MenuItem* highlightedBookPage = nullptr;
    MenuItem* highlightedBookDetailPage = nullptr;
    MenuItem* highlightedLogPage = nullptr;
    int currentLogPage = 0;
    int selectedBook = 0;
    int selectedNote = 0;
    int currentBookPage = 0;
    int selectedPageButton = 0;
    MenuItem* flashItem = nullptr;
    MenuItem* flashSwitchItem = nullptr;
    float flashTimer = FLASH_TIME;
    Events afterFlashEvent = EVENT_NONE;
    bool closeAfterFade = false;
    bool wasClosePressed = true;
    InputState inputState = IS_MAIN_BUTTONS;
    WeaponMap weaponMap[WEAPON_SLOTS];
    GrannyModel* preloadModels[WEAPON_SLOTS] = {};
    GrannyModel* preloadIceAxe = nullptr;
    std::vector<ItemMap> itemMap;
    std::vector<int> availableNotes[BOOK_COUNT];
    Texture* preloadImages[IMAGE_COUNT] = {};
    MenuText* pageReferenceItem = nullptr;
    MenuText* pageTextItem = nullptr;
    bool menuEnabled = true;
    MenuImage* cursorSelectedImage = nullptr;
    MenuText* cursorSelectedText = nullptr;
    float cursorAnimationTimer = 0.0f;
    int cursorAlpha = 255;
    MenuText* backButton = nullptr;
    MenuText* confirmButton = nullptr;
    bool isInitialized = false;
    bool isClickButtonFlash = false;
    MenuItem* clickHighlight = nullptr;
    // The kind of button being flashed: where the switch item's normal look comes from.
    const Region* flashNormal = nullptr;
    // The log lines' colours from the menu data, for missions not achieved.
    Color logLineColors[LINES_PER_PAGE];
    const MenuItem* logColorsOf = nullptr;
};
