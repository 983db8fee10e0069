// The inventory's weapons page (the weapons carried, a context box to equip
// one or read its description, a turning model) and its items page (a grid
// of ten slots, a description and a turning model of the chosen item).
#include "Library/MenuLogic/InventoryLogic.h"

#include "Library/Graphics/Texture.h"
#include "Library/Menu/Items/MenuImage.h"
#include "Library/Menu/Items/MenuModel.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/Menu.h"
#include "Library/MenuLogic/FrontEndGame.h"
#include "Library/MenuLogic/MenuLogicUtil.h"
#include "Library/Text/TextManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The weapons in button order: the item that makes the weapon held, and the
// item that names it, upgraded once a power-up is held.
struct InventoryWeaponRow
{
    // Compared with the weapon in hand and used to index preloadModels. It is not the button
    // position, which depends on what is held.
    int weaponId;
    int heldItem;
    // 0 stands for a weapon without a power-up; InitWeapons then keeps heldItem and never reads
    // upgradedItem.
    int powerUp;
    int upgradedItem;
};
// The row order decides the button order. InitWeapons also reads row 0 by itself to place the
// view's first model, so that row has to stay in front.
constexpr InventoryWeaponRow INVENTORY_WEAPONS[InventoryLogic::WEAPON_SLOTS] = {
    {0, 111070, 0, 0},       // pick axe
    {1, 111850, 1460, 1480}, // rocket launcher
    {2, 1440, 1540, 1560},   // shotgun
    {3, 1400, 1500, 1520},   // gun
    {4, 1420, 0, 0},         // grabber
};

// Case-sensitive prefix test; a null text matches nothing, so handlers can pass a message's name
// straight in.
bool StartsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// ---- Weapons ----

void InventoryLogic::InitWeapons()
{
    FrontEndGame& game = FrontEndGame::Get();
    SetVisible(Item("WeaponContext"), false);
    SetVisible(Item("WeaponInfoBackground"), false);
    SetVisible(Item("WeaponButtons"), true);
    weaponCount = 0;
    for (const InventoryWeaponRow& row : INVENTORY_WEAPONS)
    {
        if (!game.HasItem(row.heldItem))
            continue;
        // Held weapons are packed to the front, so position and weaponId drift apart: with only
        // the pick axe and the shotgun held, the shotgun has position 1 but weaponId 2.
        WeaponMap& entry = weaponMap[weaponCount++];
        entry.weaponId = row.weaponId;
        // The entry is named by the upgraded item once the power-up is held: the shotgun goes by
        // 1440, or by 1560 when 1540 is held too. StartWeaponInfo reads its description from the
        // same id.
        entry.itemId = row.powerUp != 0 && game.HasItem(row.powerUp) ? row.upgradedItem : row.heldItem;
        entry.button = nullptr;
    }
    // Entries left from an earlier opening go back to -1, which ChangeWeaponModel takes as no
    // second model and StartWeaponInfo as no item.
    for (int position = weaponCount; position < WEAPON_SLOTS; ++position)
        weaponMap[position] = WeaponMap();
    equippedWeapon = selectedWeaponId = game.GetWeaponInHand();
    // A selection kept from the last visit would make OnWeaponConfirm ignore the first press on
    // that weapon.
    selectedWeapon = nullptr;
    for (int position = 0; position < WEAPON_SLOTS; ++position)
    {
        const int number = position + 1;
        SetVisible(Item("Weapon%iButtonHighlight", number), false);
        MenuItem* button = Item("Weapon%i", number);
        if (position >= weaponCount)
        {
            SetBoolStates(button, false, false);
            continue;
        }
        SetBoolStates(button, true, true);
        MenuItem* image = Item("Weapon%iButtonImage", number);
        SetRegion(image, LIST_NORMAL);
        // This pointer is how GetWeaponButtonId turns an image back into a position, so it must be
        // recorded before SelectWeapon runs below.
        weaponMap[position].button = image;
        ShowTextId(Item("Weapon%iText", number), weaponMap[position].itemId);
        SetVisible(Item("EquippedWeapon%i", number), weaponMap[position].weaponId == equippedWeapon);
    }
    // Goes through OnWeaponEnter, which replaces the weapon id stored in selectedWeaponId above
    // with a button position and, the context box being hidden, also sets the model.
    SelectWeapon(0);
    if (auto* view = dynamic_cast<MenuModel*>(Item("WeaponModel")))
    {
        // The first model and its placement are set once here; moving through the list changes
        // just the second model, in ChangeWeaponModel.
        view->SetFirstModel(preloadIceAxe);
        const FrontEndGame::ItemPlacement placement =
            game.GetItemPlacement(game.GetItemData(INVENTORY_WEAPONS[0].heldItem).imageId);
        view->baseOffset = placement.offset;
        view->baseRotation = placement.rotation;
        view->baseScale = placement.scale;
    }
}

// Swaps the view's second model for the weapon at a button position. The preloaded models are
// indexed by weapon id, so the position is translated through weaponMap first.
void InventoryLogic::ChangeWeaponModel(int position)
{
    auto* view = dynamic_cast<MenuModel*>(Item("WeaponModel"));
    if (view == nullptr)
        return;
    const int type = position >= 0 && position < WEAPON_SLOTS ? weaponMap[position].weaponId : -1;
    // Weapon 0 needs no second model, as the first model set by InitWeapons stays in the view. An
    // unused position (-1) or a model that was not loaded also clears the slot, so the previous
    // weapon does not linger.
    if (type >= 1 && type < WEAPON_SLOTS && preloadModels[type] != nullptr)
    {
        view->SetSecondModel(preloadModels[type]);
        view->SetSecondModelTexture(FrontEndGame::Get().GetUpgradedWeaponTexture(type));
    }
    else
    {
        view->ClearSecondModel();
        view->SetSecondModelTexture(nullptr);
    }
}

// Finds the position by comparing image pointers. Null or an unlisted image gives 0, which a
// caller can't tell from the first weapon.
int InventoryLogic::GetWeaponButtonId(MenuItem* image) const
{
    for (int position = 0; position < weaponCount && position < WEAPON_SLOTS; ++position)
        if (image != nullptr && weaponMap[position].button == image)
            return position;
    return 0;
}

// Position 0 never offers Equip, nor does the weapon already in hand. With three weapons held and
// the one at position 2 equipped, just position 1 offers it.
bool InventoryLogic::OffersEquip(int position) const
{
    return position > 0 && position < weaponCount && weaponMap[position].weaponId != equippedWeapon;
}

// Takes a zero-based position, while the menu items are numbered from 1: position 2 works on
// "Weapon3". The enter step is run directly, so highlight, model and selectedWeaponId are in place
// before the menu's own selection moves.
void InventoryLogic::SelectWeapon(int position)
{
    char name[32];
    std::snprintf(name, sizeof name, "Weapon%i", position + 1);
    MenuItem* image = Item("Weapon%iButtonImage", position + 1);
    OnWeaponEnter(image, name);
    SelectMenuItem(image);
    inputState = IS_WEAPONS;
}

// 0 chooses Equip, any other id the description. OnContextEnter updates selectedContextId and
// inputState, so callers need not set them.
void InventoryLogic::SelectContext(int id)
{
    const char* name = id == 0 ? "Equip" : "WeaponInfo";
    MenuItem* image = Item(id == 0 ? "EquipButtonImage" : "WeaponInfoButtonImage");
    OnContextEnter(image, name);
    SelectMenuItem(image);
}

void InventoryLogic::OnWeaponEnter(MenuItem* image, const char* name)
{
    MenuImage* highlight = OnSelectButtonEnter(name, highlightWeapon, LIST_CURSOR);
    selectedWeaponId = GetWeaponButtonId(image);
    const bool boxOpen = IsVisible(Item("WeaponContext"));
    // While the box is open the model stays with the weapon the box belongs to, even if the cursor
    // passes over other weapons.
    if (!boxOpen)
        ChangeWeaponModel(selectedWeaponId);
    SetConfirmButton(true);
    // Coming back to the weapon that owns the open box hands the cursor to the box's first usable
    // choice. OnContextEnter has then moved the pulse already, hence the early return.
    if (boxOpen && selectedWeaponId == currentWeapon)
    {
        SelectContext(OffersEquip(currentWeapon) ? 0 : 1);
        return;
    }
    ChangeCursorAnimationItem(highlight, 255);
}

void InventoryLogic::OnWeaponConfirm(MenuItem* image, const char* name)
{
    // The selected weapon's box is already open, so a repeated press does nothing until
    // DisableWeaponContext clears selectedWeapon.
    if (image == nullptr || image == selectedWeapon)
        return;
    MenuItem* box = Item("WeaponContext");
    const bool wasOpen = IsVisible(box);
    // A confirm can arrive without an enter before it; the highlight is fetched here so that there
    // is something to flash.
    if (highlightWeapon == nullptr)
        OnSelectButtonEnter(name, highlightWeapon, LIST_CURSOR);
    OnSelectButtonConfirm(image, highlightWeapon, selectedWeapon, LIST_NORMAL, LIST_SELECTED, LIST_FLASH);
    selectedWeaponId = currentWeapon = GetWeaponButtonId(image);
    // With the box open, OnWeaponEnter left the model alone, so the change is made up for here.
    if (wasOpen)
        ChangeWeaponModel(currentWeapon);
    SetVisible(box, true);
    MenuItem* list = Item("WeaponButtons");
    MenuItem* button = Item("Weapon%i", currentWeapon + 1);
    // The button's y counts from the top of its list: a list at 100 and a button at 70 put the box
    // at 170. Setting the value afresh on each confirm keeps the shifts below from adding up.
    if (box != nullptr && list != nullptr && button != nullptr)
        box->rect.rect.y = list->rect.rect.y + button->rect.rect.y;
    ChangeCursorAnimationItem(nullptr, 255);
    MenuItem* equip = Item("Equip");
    const float equipHeight = equip != nullptr ? equip->rect.rect.height : 0.0f;
    isEquipAvailable = OffersEquip(currentWeapon);
    // Without Equip the cursor starts on the description, and the box rises by the height of the
    // hidden button: from 170 to 135 if Equip is 35 high.
    if (!isEquipAvailable)
    {
        SetBoolStates(equip, false, false);
        SelectContext(1);
        if (box != nullptr)
            box->rect.rect.y -= equipHeight;
    }
    else
    {
        SetBoolStates(equip, true, true);
        SelectContext(0);
        // The last button's box would reach below the list.
        if (box != nullptr && currentWeapon == WEAPON_SLOTS - 1)
            box->rect.rect.y -= equipHeight;
    }
    SetBackLabel(TEXT_BACK_SUBVIEW);
    inputState = IS_WEAPONS_CONTEXT;
}

void InventoryLogic::OnContextEnter(MenuItem*, const char* name)
{
    MenuImage* highlight = OnSelectButtonEnter(name, highlightContext, CONTEXT_CURSOR);
    inputState = IS_WEAPONS_CONTEXT;
    // Any name that does not begin with "Equip" counts as the description choice.
    selectedContextId = StartsWith(name, "Equip") ? 0 : 1;
    ChangeCursorAnimationItem(highlight, 255);
}

void InventoryLogic::OnContextConfirm(MenuItem*, const char* name)
{
    const bool equip = StartsWith(name, "Equip");
    // A hidden Equip is no choice, whatever sent it.
    if (equip && !OffersEquip(currentWeapon))
        return;
    if (highlightContext == nullptr)
        OnButtonEnter(name, highlightContext, CONTEXT_CURSOR);
    OnButtonConfirm(highlightContext, CONTEXT_FLASH);
    ChangeCursorAnimationItem(nullptr, 255);
    if (!equip)
    {
        // The view is left pending rather than opened here, because StartWeaponInfo hides the box
        // and the button flashing in it.
        afterFlashEvent = EVENT_START_WEAPON_INFO;
        return;
    }
    closeAfterFade = true;
    menuEnabled = false;
    // The old marker is looked up by equippedWeapon, so this has to run before that field changes.
    // If the weapon in hand is not listed, there is no marker to remove.
    for (int position = 0; position < weaponCount; ++position)
        if (weaponMap[position].weaponId == equippedWeapon)
        {
            SetBoolStates(Item("EquippedWeapon%i", position + 1), false, false);
            break;
        }
    SetBoolStates(Item("EquippedWeapon%i", currentWeapon + 1), true, true);
    FrontEndGame::Get().SetWeaponInHand(weaponMap[currentWeapon].weaponId);
    // From here on OffersEquip refuses this weapon, so a second Equip press returns at the top.
    equippedWeapon = weaponMap[currentWeapon].weaponId;
}

void InventoryLogic::StartWeaponInfo()
{
    SetVisible(Item("MainButtonGroup"), false);
    SetVisible(Item("WeaponContext"), false);
    SetVisible(Item("WeaponButtons"), false);
    SetVisible(Item("WeaponInfoBackground"), true);
    // weaponMap holds the upgraded item where there is one, so its text is shown. Without a valid
    // position the lookup gets -1.
    const int itemId =
        currentWeapon >= 0 && currentWeapon < WEAPON_SLOTS ? weaponMap[currentWeapon].itemId : -1;
    const FrontEndGame::ItemData data = FrontEndGame::Get().GetItemData(itemId);
    OpenTextView("WeaponInfo", "Next", "Previous", data.nameId, 10, IS_WEAPONS_INFO);
}

void InventoryLogic::OnWeaponPageEnter(MenuItem*, const char* name)
{
    ChangeCursorAnimationItem(OnButtonEnter(name, highlightedWeaponPage, PAGE_CURSOR), 255);
}

void InventoryLogic::OnWeaponPageConfirm(MenuItem*, const char* name)
{
    if (highlightedWeaponPage == nullptr)
        OnButtonEnter(name, highlightedWeaponPage, PAGE_CURSOR);
    OnClickButtonConfirm(highlightedWeaponPage, PAGE_FLASH);
    // Any name not beginning with "Previous" turns forward; OnItemPageConfirm does the reverse and
    // goes forward just for "ItemNext".
    TurnTextPage(Item(name), !StartsWith(name, "Previous"), "Next", "Previous", "WeaponInfoPage");
}

// Steps back from the box to the list. The result tells the caller whether there was a box to
// close; with none open nothing is touched.
bool InventoryLogic::DisableWeaponContext()
{
    MenuItem* box = Item("WeaponContext");
    if (!IsVisible(box))
        return false;
    // Hidden before SelectWeapon below, or OnWeaponEnter would find the box open and pass the
    // cursor back into it.
    SetVisible(box, false);
    SetVisible(Item("EquipButtonHighlight"), false);
    SetVisible(Item("WeaponInfoButtonHighlight"), false);
    if (highlightContext != nullptr)
        highlightContext = nullptr;
    selectedContext = nullptr;
    // The image is kept locally while the field is cleared. That drops the selected look and lets
    // the same weapon be confirmed again.
    MenuItem* image = selectedWeapon;
    selectedWeapon = nullptr;
    if (image != nullptr)
    {
        SetRegion(image, LIST_NORMAL);
        SetVisible(Item("Weapon%iButtonHighlight", GetWeaponButtonId(image) + 1), false);
        SelectWeapon(GetWeaponButtonId(image));
    }
    SetBackLabel(TEXT_BACK);
    return true;
}

// Steps back one level, to the context box that StartWeaponInfo hid, with the cursor on the choice
// that opened the description. Closing the box is a separate step.
bool InventoryLogic::DisableWeaponInfo()
{
    if (!CloseView("WeaponInfoBackground", "PreviousButtonHighlight", "NextButtonHighlight"))
        return false;
    SetVisible(Item("MainButtonGroup"), true);
    SetVisible(Item("WeaponContext"), true);
    SetVisible(Item("WeaponButtons"), true);
    SelectContext(1);
    SetConfirmButton(true);
    return true;
}

void InventoryLogic::HandleWeaponScreenInput(Input input)
{
    switch (inputState)
    {
    case IS_WEAPONS:
    {
        if (input != INPUT_UP && input != INPUT_DOWN)
            return;
        // Read before DisableWeaponContext, which moves selectedWeaponId back to the box's owner.
        // With the box on position 1 and the cursor on 3, Down must go on from 3, not from 1.
        const int from = selectedWeaponId;
        DisableWeaponContext();
        // Up on the first weapon leaves the list for the main buttons; -1 records that no weapon
        // has the cursor.
        if (input == INPUT_UP && from <= 0)
        {
            selectedWeaponId = -1;
            selectedMainButtonId = 0;
            SelectMainButton(0);
            inputState = IS_MAIN_BUTTONS;
            return;
        }
        // Only the weapons shown take the cursor.
        const int count = std::max(weaponCount, 1);
        // Down wraps: with three weapons, (2 + 1) % 3 gives 0. Up can't fall below 0, since the
        // branch above has taken that case; the minimum count of 1 avoids a division by zero.
        SelectWeapon(input == INPUT_UP ? from - 1 : (from + 1) % count);
        return;
    }
    case IS_WEAPONS_CONTEXT:
        // There are two choices, so Up and Down both switch to the other one. When Equip is hidden
        // there is nothing to switch to.
        if ((input == INPUT_UP || input == INPUT_DOWN) && OffersEquip(currentWeapon))
            SelectContext(selectedContextId == 0 ? 1 : 0);
        return;
    case IS_WEAPONS_INFO:
        // A direction has no pressed button, hence the null. Right and Down turn forward, Left and
        // Up back.
        TurnTextPage(nullptr, input == INPUT_RIGHT || input == INPUT_DOWN, "Next", "Previous",
                     "WeaponInfoPage");
        return;
    case IS_MAIN_BUTTONS:
        if (input == INPUT_DOWN)
            SelectWeapon(0);
        return;
    default:
        return;
    }
}

bool InventoryLogic::HandleWeaponMessages(int id, void* data)
{
    using MenuLogicUtil::IsMessage;
    const char* name = MenuLogicUtil::Argument(data);
    MenuItem* sender = MenuLogicUtil::Sender(data);
    // Messages name the button, as in "Weapon2", while weaponMap holds the picture
    // "Weapon2ButtonImage". Without this lookup GetWeaponButtonId would not match; the sender is
    // the fallback when there is no such picture.
    const auto image = [&]()
    {
        MenuItem* found = Item((std::string(name) + "ButtonImage").c_str());
        return found != nullptr ? found : sender;
    };
    if (IsMessage(id, "OnWeaponEnter"))
    {
        OnWeaponEnter(image(), name);
        inputState = IS_WEAPONS;
    }
    else if (IsMessage(id, "OnWeaponConfirm"))
        OnWeaponConfirm(image(), name);
    else if (IsMessage(id, "OnContextEnter"))
    {
        OnContextEnter(image(), name);
        inputState = IS_WEAPONS_CONTEXT;
    }
    else if (IsMessage(id, "OnContextConfirm"))
        OnContextConfirm(image(), name);
    else if (IsMessage(id, "OnWeaponPageEnter"))
    {
        OnWeaponPageEnter(image(), name);
        inputState = IS_WEAPONS_INFO;
    }
    else if (IsMessage(id, "OnWeaponPageConfirm"))
        OnWeaponPageConfirm(image(), name);
    else
        return false;
    return true;
}

// ---- Items ----

void InventoryLogic::InitItems()
{
    FrontEndGame& game = FrontEndGame::Get();
    itemMap.clear();
    std::vector<int> ids;
    game.GetItemIds(FrontEndGame::ITEM_TYPE_DEFAULT, ids);
    for (const int id : ids)
    {
        const int count = game.GetItemCount(id);
        // The item id goes into textId and serves twice: to look up the item's data and as the
        // text id of its name.
        if (count >= 1)
            itemMap.push_back(ItemMap{id, count});
    }
    SetVisible(Item("ItemsBackground"), true);
    SetVisible(Item("ItemInfoBackground"), false);
    // Slots past the end of the list are hidden. Items beyond the tenth stay in itemMap without a
    // slot, so the cursor code limits its range to the smaller of the two counts.
    for (int number = 1; number <= ITEM_SLOTS; ++number)
    {
        MenuItem* slot = Item("Item%02i", number);
        if (number > static_cast<int>(itemMap.size()))
        {
            SetVisible(slot, false);
            continue;
        }
        const ItemMap& entry = itemMap[static_cast<size_t>(number - 1)];
        SetVisible(slot, true);
        SetVisible(Item("ItemImageHighlight%02i", number), false);
        MenuItem* counter = Item("ItemCounterText%02i", number);
        // A number is shown from two pieces upwards; a single item has no counter.
        SetVisible(counter, entry.count >= 2);
        if (MenuText* text = GetMenuText(counter); text != nullptr && entry.count >= 2)
            text->SetText(std::to_string(entry.count).c_str());
        MenuItem* picture = Item("ItemImage%02i", number);
        SetVisible(picture, true);
        const int imageId = game.GetItemData(entry.textId).imageId;
        // imageId indexes preloadImages, so an id outside 0 to 39 sets no texture instead of
        // reading past the array.
        if (MenuImage* image = GetMenuImage(picture))
            image->ChangeTexture(imageId >= 0 && imageId < IMAGE_COUNT ? preloadImages[imageId] : nullptr);
        MenuItem* name = Item("ItemNameText%02i", number);
        // Names start hidden: OnItemEnter shows the one under the cursor and DisableItemButton
        // hides it again.
        SetVisible(name, false);
        ShowTextId(name, entry.textId);
    }
}

void InventoryLogic::ChangeItemModel(int imageId)
{
    auto* view = dynamic_cast<MenuModel*>(Item("ItemModel"));
    if (view == nullptr)
        return;
    FrontEndGame& game = FrontEndGame::Get();
    const char* file = game.GetItemModelFile(imageId);
    // An item without a model file empties the view; otherwise the model of the item read before
    // would remain.
    if (file == nullptr || file[0] == '\0')
    {
        view->ClearFirstModel();
        return;
    }
    char path[160];
    std::snprintf(path, sizeof path, "<CP>\\Props\\Meshes\\%s", file);
    view->SetModel(path);
    // Each model has its own placement, so offset, rotation and scale are replaced along with it.
    const FrontEndGame::ItemPlacement placement = game.GetItemPlacement(imageId);
    view->baseOffset = placement.offset;
    view->baseRotation = placement.rotation;
    view->baseScale = placement.scale;
}

void InventoryLogic::DisableItemButton()
{
    if (highlightedItem == nullptr)
        return;
    SetVisible(highlightedItem, false);
    const char* name = highlightedItem->GetNameOnly();
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    // The slot number is read from the last two characters of the highlight's name:
    // "ItemImageHighlight07" gives 7 and hides "ItemNameText07". This depends on the two-digit
    // names used throughout the grid.
    if (length >= 2)
        SetVisible(Item("ItemNameText%02i", std::atoi(name + length - 2)), false);
    highlightedItem = nullptr;
}

void InventoryLogic::OnItemEnter(MenuItem*, int number)
{
    // Runs before the range check, so entering an empty slot still removes the old highlight but
    // sets no new one.
    DisableHighlightedButtons();
    if (number < 1 || number > std::min(static_cast<int>(itemMap.size()), ITEM_SLOTS))
        return;
    MenuItem* highlight = Item("ItemImageHighlight%02i", number);
    SetRegion(highlight, SLOT_CURSOR);
    SetVisible(highlight, true);
    highlightedItem = highlight;
    ChangeCursorAnimationItem(highlight, 128);
    SetVisible(Item("ItemNameText%02i", number), true);
    // Slots count from 1, selectedItemId from 0 as an index into itemMap.
    selectedItemId = number - 1;
    inputState = IS_ITEMS;
    if (confirmButton != nullptr)
    {
        const char* label = TextManager::Instance().GetText(TEXT_CONFIRM_ITEM, 0);
        // The label is put together from a symbol and a text, so it can't be shown by text id; the
        // id is cleared before the string is set.
        confirmButton->SetTextId(-1);
        confirmButton->SetText(
            ("<font symbols>a</font> " + std::string(label != nullptr ? label : "")).c_str());
    }
    SetConfirmButton(true);
}

void InventoryLogic::OnItemConfirm(MenuItem*, int number)
{
    if (number < 1 || number > std::min(static_cast<int>(itemMap.size()), ITEM_SLOTS))
        return;
    MenuItem* highlight = Item("ItemImageHighlight%02i", number);
    if (highlight == nullptr)
        return;
    // The image is released so that DisableItemButton won't hide it while it flashes.
    if (highlightedItem == highlight)
        highlightedItem = nullptr;
    SetRegion(highlight, SLOT_FLASH);
    SetVisible(highlight, true);
    flashItem = highlight;
    // An item slot has no lasting selected look, so there is no second image to switch when the
    // flash ends.
    flashSwitchItem = nullptr;
    isClickButtonFlash = false;
    flashTimer = FLASH_TIME;
    selectedItemId = number - 1;
    afterFlashEvent = EVENT_START_ITEM_INFO;
    ChangeCursorAnimationItem(nullptr, 255);
}

void InventoryLogic::StartItemInfo()
{
    SetVisible(Item("MainButtonGroup"), false);
    SetVisible(Item("ItemsBackground"), false);
    SetVisible(Item("ItemInfoBackground"), true);
    FrontEndGame& game = FrontEndGame::Get();
    // The index is checked again because the view opens after the flash, not at the press; without
    // a valid item the lookup gets -1.
    const bool held = selectedItemId >= 0 && selectedItemId < static_cast<int>(itemMap.size());
    const FrontEndGame::ItemData data =
        game.GetItemData(held ? itemMap[static_cast<size_t>(selectedItemId)].textId : -1);
    OpenTextView("ItemInfo", "ItemNext", "ItemPrevious", data.nameId, 10, IS_ITEMS_INFO);
    // Needed here because items have no context box; on the weapons page OnWeaponConfirm has
    // already changed this label.
    SetBackLabel(TEXT_BACK_SUBVIEW);
    ChangeItemModel(data.imageId);
    if (menu != nullptr)
        menu->DeselectAll();
}

void InventoryLogic::OnItemPageEnter(MenuItem*, const char* name)
{
    ChangeCursorAnimationItem(OnButtonEnter(name, highlightedItemPage, PAGE_CURSOR), 255);
}

void InventoryLogic::OnItemPageConfirm(MenuItem*, const char* name)
{
    if (highlightedItemPage == nullptr)
        OnButtonEnter(name, highlightedItemPage, PAGE_CURSOR);
    OnClickButtonConfirm(highlightedItemPage, PAGE_FLASH);
    TurnTextPage(Item(name), StartsWith(name, "ItemNext"), "ItemNext", "ItemPrevious", "ItemInfoPage");
}

bool InventoryLogic::DisableItemInfo()
{
    if (!CloseView("ItemInfoBackground", "ItemPreviousButtonHighlight", "ItemNextButtonHighlight"))
        return false;
    SetVisible(Item("MainButtonGroup"), true);
    SetVisible(Item("ItemsBackground"), true);
    // The grid is visible again by now; this puts the cursor back on the item that was read and
    // returns inputState to IS_ITEMS.
    SelectItem(selectedItemId);
    SetConfirmButton(true);
    SetBackLabel(TEXT_BACK);
    return true;
}

void InventoryLogic::SelectItem(int index)
{
    const int number = index + 1;
    MenuItem* image = Item("ItemImage%02i", number);
    OnItemEnter(image, number);
    MenuItem* slot = Item("Item%02i", number);
    // The menu's selection goes to the picture if it can be selected, otherwise to the slot around
    // it.
    SelectMenuItem(image != nullptr && image->GetBoolState(MenuItem::STATE_SELECTABLE) ? image : slot);
}

// Folds an index that has stepped off either end back into the grid. With 5 items, 4 + 2 = 6
// becomes 0 and 3 + 2 = 5 becomes 1, while 0 - 2 = -2 becomes 3.
void InventoryLogic::ClampSelectedItem()
{
    const int count = std::min(static_cast<int>(itemMap.size()), ITEM_SLOTS);
    if (selectedItemId > count - 1)
        selectedItemId %= 2;
    if (selectedItemId < 0)
        selectedItemId = count + selectedItemId;
    // A single item: the pair step lands past it.
    selectedItemId = std::clamp(selectedItemId, 0, std::max(count - 1, 0));
}

void InventoryLogic::HandleItemScreenInput(Input input)
{
    switch (inputState)
    {
    case IS_ITEMS:
        switch (input)
        {
        case INPUT_UP:
            // Items run in pairs, the even index above the odd one, so Up from an even index
            // leaves the grid for the main buttons.
            if (selectedItemId % 2 == 0)
            {
                selectedItemId = -1;
                SelectMainButton(selectedMainButtonId);
                inputState = IS_MAIN_BUTTONS;
                return;
            }
            --selectedItemId;
            break;
        case INPUT_DOWN:
            // Down switches between the two items of a pair, so from the lower one it returns to
            // the upper.
            selectedItemId += selectedItemId % 2 == 0 ? 1 : -1;
            break;
        case INPUT_LEFT:
            // A step of two moves to the neighbouring pair and keeps the row.
            selectedItemId += 2;
            break;
        case INPUT_RIGHT:
            selectedItemId -= 2;
            break;
        }
        // Must come before SelectItem: OnItemEnter ignores an index outside the grid after it has
        // already removed the highlight, which would leave no cursor.
        ClampSelectedItem();
        SelectItem(selectedItemId);
        return;
    case IS_ITEMS_INFO:
        TurnTextPage(nullptr, input == INPUT_RIGHT || input == INPUT_DOWN, "ItemNext", "ItemPrevious",
                     "ItemInfoPage");
        return;
    case IS_MAIN_BUTTONS:
        // With no items the cursor stays on the main buttons.
        if (input == INPUT_DOWN && !itemMap.empty())
            SelectItem(0);
        return;
    default:
        return;
    }
}

bool InventoryLogic::HandleItemMessages(int id, void* data)
{
    using MenuLogicUtil::IsMessage;
    const char* argument = MenuLogicUtil::Argument(data);
    MenuItem* sender = MenuLogicUtil::Sender(data);
    if (IsMessage(id, "OnItemSelect"))
        OnItemEnter(sender, std::atoi(argument));
    else if (IsMessage(id, "OnItemConfirm"))
        OnItemConfirm(sender, std::atoi(argument));
    else if (IsMessage(id, "OnItemPageEnter"))
        OnItemPageEnter(sender, argument);
    else if (IsMessage(id, "OnItemPageConfirm"))
        OnItemPageConfirm(sender, argument);
    else
        return false;
    return true;
}
