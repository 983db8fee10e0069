/*
 * Adds or removes items in the player's inventory or sets a mission entry, all in one call to
 * Execute. The action gives the other parameters their role: item is an item id or the id of a
 * mission text, numItems counts for adding and removing, and achieved matters for missions alone.
 * The displayed text and the number of editable fields follow the same action, so they have to be
 * changed together.
 */
#include "Game/Script/ScriptCommands/CommandSetInventoryItem.h"

#include "Game/Player/PlayerInventory.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Debug/Debug.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandSetInventoryItem>
    registerCommandSetInventoryItem("CommandSetInventoryItem");

namespace
{
// In the order of the Action values, which serve as the index.
const char* const INVENTORY_ACTION_LABELS[] = {"Add", "Remove", "Set Mission"};
} // namespace

CommandSetInventoryItem::CommandSetInventoryItem()
{
    action.SetInt(ACTION_ADD, ScriptParameter::TYPE_ENUMERATION);
    item.SetInt(PlayerInventory::ITEM_DEFAULT);
    // Starts at 1 because 0 has a special meaning when removing: everything held.
    numItems.SetInt(1);
    achieved.SetBool(false);
}

void CommandSetInventoryItem::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSetInventoryItem", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("Item Id", &item);
    // Done after the update of item, so that the id just read is the one tested; writing skips the
    // test.
    if (serializer->IsReading())
        PlayerInventory::CheckItemId(item.GetInt(), name);
    serializer->Update("numItems", &numItems);
    serializer->Update("achieved", &achieved);
    serializer->SectionEnd();
}

String CommandSetInventoryItem::GetItemString() const
{
    const int choice = action.GetInt();
    // Leaves before the label lookup, so a number outside the list cannot index the table; the
    // whole text is empty then.
    if (choice < ACTION_ADD || choice > ACTION_SET_MISSION)
        return String();
    String text = GetActiveBoxString();
    text += ScriptItemText::ChoiceField(INVENTORY_ACTION_LABELS, choice);
    text += choice == ACTION_SET_MISSION ? " Text " : " Item ";
    text += ScriptItemText::Field(item);
    if (choice == ACTION_REMOVE)
    {
        text += ", number of items: ";
        text += ScriptItemText::Field(numItems);
        text += " (0 means all)";
    }
    else if (choice == ACTION_SET_MISSION)
    {
        text += ", achieved: ";
        text += ScriptItemText::Field(achieved);
    }
    return text;
}

bool CommandSetInventoryItem::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    const int choice = action.GetInt();
    // Matches the fields shown by GetItemString: action and item for adding, a third one for
    // removing or missions, none for an unknown action.
    const int fields =
        choice == ACTION_ADD ? 2 : (choice == ACTION_REMOVE || choice == ACTION_SET_MISSION ? 3 : 0);
    return PassInPlaceEditing(fieldIndex, onlyAsk, fields);
}

String CommandSetInventoryItem::Validate(const Script*, int&) const
{
    // Zero has to pass since it asks for the removal of all items. The test applies whatever the
    // action is.
    if (numItems.GetInt() < 0)
        return String("CL2|number of items has to be zero or more");
    return String();
}

ScriptCommand::CommandResult CommandSetInventoryItem::Execute()
{
    PlayerInventory& inventory = PlayerInventory::Instance();
    const int id = item.GetInt();
    const int count = numItems.GetInt();
    switch (action.GetInt())
    {
    case ACTION_ADD:
    {
        // Script data are outside input: no count that would stall the frame.
        int added = count;
        // Only the upper end is cut; with a count of zero or less the loop below does not run at
        // all.
        if (added > MAX_ADDED_ITEMS)
        {
            Error("CommandSetInventoryItem: %d items of %d asked for, %d added\n", count, id,
                  MAX_ADDED_ITEMS);
            added = MAX_ADDED_ITEMS;
        }
        // One at a time: a pickup's effect on the player runs for each.
        for (int i = 0; i < added; ++i)
            inventory.AddItem(id, 1, true);
        break;
    }
    // With 2 held and a count of 5, two items are removed and the test of the held count then ends
    // the loop. A negative count removes nothing.
    case ACTION_REMOVE:
        // Down to 0 at most; the entry stays.
        if (count == 0)
        {
            // Read once before the loop because each removal lowers it. Compared with the live
            // count, 4 held items would stop the loop after two removals, with 2 left.
            const int held = inventory.GetItemCount(id);
            for (int i = 0; i < held; ++i)
                inventory.RemoveItem(id);
        }
        else
        {
            // Past the held count the rest would change nothing.
            for (int i = 0; i < count && inventory.GetItemCount(id) != 0; ++i)
                inventory.RemoveItem(id);
        }
        break;
    case ACTION_SET_MISSION:
        // The id names a mission text here, and numItems is ignored.
        inventory.SetMission(id, achieved.GetBool());
        break;
    default:
        break;
    }
    return COMMAND_FINISHED;
}

void CommandSetInventoryItem::OnGameElementDeleted(GameElement* element)
{
    action.OnGameElementDeleted(element);
    item.OnGameElementDeleted(element);
    numItems.OnGameElementDeleted(element);
    achieved.OnGameElementDeleted(element);
}

// Every parameter is assigned by hand, so a new one has to be added here as well as in Serialize.
ScriptCommand* CommandSetInventoryItem::Copy() const
{
    auto* copy = new CommandSetInventoryItem();
    copy->mIsActive = mIsActive;
    copy->action = action;
    copy->item = item;
    copy->numItems = numItems;
    copy->achieved = achieved;
    return copy;
}
