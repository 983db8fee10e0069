/*
 * Runs a menu screen from frame to frame. Update advances the effects, opens input once the show
 * effect is over and passes the pointer and click state down the item tree; Render walks the same
 * tree. The selection is held twice, as selectedItem here and as STATE_SELECTED on the item, so
 * both must change together. Lifecycle calls such as OnShow and OnLostFocus send a stored command
 * string, which SendCommands splits into messages. Input starts disabled, so OnShow has to run
 * before items react to the pointer.
 */
#include "Library/Menu/Menu.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Input/InputController.h"
#include "Library/Main/Serializer.h"
#include "Library/Menu/Effects/MenuEffect.h"
#include "Library/Menu/MenuItem.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Menu/MenuTraversalState.h"
#include "Library/Message/MessageServer.h"
#include "Library/Platform/Platform.h"
#include "Library/Text/TextManager.h"

#include <cctype>
#include <cstring>
#include <string>

namespace
{
constexpr int MENU_SCREEN_ACTION_CLICK = 116;
constexpr int MENU_SCREEN_ACTION_CONFIRM = 117;
constexpr int MENU_SCREEN_ACTION_POINTER_X = 121;
constexpr int MENU_SCREEN_ACTION_POINTER_Y = 122;

struct MenuEventKey
{
    const char* key;
    Menu::EventType type;
};
const MenuEventKey MENU_EVENT_KEYS[] = {
    {"OnLoaded", Menu::ET_LOADED},       {"OnBeforeUnload", Menu::ET_BEFORE_UNLOAD},
    {"OnShow", Menu::ET_SHOW},           {"OnClose", Menu::ET_CLOSE},
    {"OnGotFocus", Menu::ET_GOTFOCUS},   {"OnLostFocus", Menu::ET_LOSTFOCUS},
    {"OnBack", Menu::ET_BACK},
};

// Null counts as unusable, so the result of a tree search can be passed in unchecked.
bool MenuItemUsable(const MenuItem* item)
{
    return item != nullptr && item->GetBoolState(MenuItem::STATE_SELECTABLE) &&
           item->GetBoolState(MenuItem::STATE_ENABLED) && item->GetBoolState(MenuItem::STATE_VISIBLE);
}
} // namespace

Menu::Menu()
{
    menuLogics.reserve(5);
    variableTable.reserve(10);
    effects.reserve(10);
    BeginAllocGroup(ALLOCGROUP_MENU);
    rootItem = new MenuItem();
    EndAllocGroup();
    rootItem->SetMenu(this);
    // The root spans the reference screen. Its size must stay above zero, because a child is
    // aligned within its parent only when the parent's width and height are both positive.
    rootItem->rect = MenuRect(FRect(0.0f, 0.0f, Align2d::referenceSize.x, Align2d::referenceSize.y), 0.0f);
    rootItem->alignment = Align2d::Specifier(Align2d::COORD_ALIGN_FULLSCREEN, Align2d::COORD_ALIGN_FULLSCREEN,
                                             Align2d::SIZE_ALIGN_FULLSCREEN, Align2d::SIZE_ALIGN_FULLSCREEN);
}

// Deleting the root deletes the tree below it. The effects go last because items keep plain
// pointers to them, while the menu is their owner.
Menu::~Menu()
{
    UnloadAssets();
    delete rootItem;
    for (MenuEffect* effect : effects)
        delete effect;
}

void Menu::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Menu", name);
    serializer->Update("Interactive", &isInteractive);
    serializer->Update("Fullscreen", &isFullScreen);
    serializer->Section("Events", "Events");
    for (const MenuEventKey& entry : MENU_EVENT_KEYS)
        serializer->Update(entry.key, eventMessages[entry.type]);
    serializer->SectionEnd();
    serializer->Section("Effects", "Effects");
    serializer->Update("Show", showEffect);
    serializer->Update("Hide", hideEffect);
    serializer->SectionEnd();

    String logics;
    if (serializer->IsWriting())
        for (size_t i = 0; i < menuLogics.size(); ++i)
        {
            if (i > 0)
                logics += ",";
            logics += menuLogics[i];
        }
    serializer->Update("MenuLogics", logics);
    if (serializer->IsReading() && logics.Length() > 0)
    {
        // A list with "," is split there only, so a name may hold a ";".
        const char separator = logics.Find(',') >= 0 ? ',' : ';';
        menuLogics.clear();
        const char* text = logics.c_str();
        // Empty pieces are dropped: "A,,B" gives "A" and "B", and "A;1,B" gives "A;1" and "B".
        while (*text != '\0')
        {
            const char* end = std::strchr(text, separator);
            const size_t length = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
            if (length > 0)
                menuLogics.emplace_back(std::string(text, length).c_str());
            text += length;
            if (*text == separator)
                ++text;
        }
    }

    rootItem->Serialize(serializer, name);
    // Comes after the read, which may have set the flag. The tab order search includes the root
    // and passes over it because it is not selectable.
    rootItem->SetBoolState(MenuItem::STATE_SELECTABLE, false, false);
    serializer->SectionEnd();
}

// ---- Frame ----

void Menu::Update(float dt)
{
    // Effects move first so that the finish check and the item walk below see this frame's state.
    for (MenuEffect* effect : effects)
        effect->Update(dt);
    // A show effect that cannot be found counts as finished, so a wrong name does not keep input
    // shut. Once the wait flag is cleared, this branch cannot reopen input after a later
    // OnBeforeClose.
    if (!inputsEnabled && waitForShowEffect && IsOnShowEffectFinished())
    {
        inputsEnabled = true;
        waitForShowEffect = false;
    }
    MenuTraversalState state(dt, true);
    InputController& input = InputController::Instance();
    const Vector2 pointer(input.ReadInput(MENU_SCREEN_ACTION_POINTER_X, 0), input.ReadInput(MENU_SCREEN_ACTION_POINTER_Y, 0));
    // This becomes the first input on the state; each item converts from this entry into its own
    // space, not from its parent's result.
    state.PushInput(Align2d::ScreenToFramebuffer(pointer));
    state.isInputClicked =
        input.ReadInput(MENU_SCREEN_ACTION_CLICK, 0) != 0.0f || input.ReadInput(MENU_SCREEN_ACTION_CONFIRM, 0) != 0.0f;
    rootItem->Update(&state);
}

void Menu::Render()
{
    // No time passes here. Items are drawn with the rectangles that the last Update worked out, so
    // an Update has to come first.
    MenuTraversalState state(0.0f, false);
    rootItem->Render(&state);
}

// ---- Items and effects ----

void Menu::AddItem(MenuItem* item)
{
    rootItem->AddChild(item);
}

MenuItem* Menu::GetItem(const char* name) const
{
    return rootItem->GetChild(name);
}

// Takes ownership: the destructor deletes the effect, so it must be added once and not be deleted
// elsewhere.
void Menu::AddEffect(MenuEffect* effect)
{
    if (effect != nullptr)
        effects.push_back(effect);
}

// In a menu named "Main", "Start Fade" sets forward and looks for "Main|Fade"; "Stop Fade" looks
// for the same name with forward false. A null command returns before forward is written, so
// callers set it beforehand.
MenuEffect* Menu::GetEffect(const char* command, bool& forward) const
{
    if (command == nullptr)
        return nullptr;
    forward = false;
    if (std::strncmp(command, "Start ", 6) == 0)
    {
        forward = true;
        command += 6;
    }
    else if (std::strncmp(command, "Stop ", 5) == 0)
    {
        command += 5;
    }
    String name(GetName() ? GetName() : "");
    name += "|";
    name += command;
    for (MenuEffect* effect : effects)
        if (effect->HasName(name.c_str()))
            return effect;
    return nullptr;
}

// An empty name or an unknown effect is reported as finished, so a caller that waits cannot get
// stuck on it.
bool Menu::IsEffectFinished(const char* name) const
{
    if (name == nullptr || *name == '\0')
        return true;
    bool forward = false;
    const MenuEffect* effect = GetEffect(name, forward);
    return effect == nullptr || effect->IsFinished();
}

// ---- Selection ----

void Menu::ApplySelection(MenuItem* item, const char* name)
{
    if (item == nullptr)
    {
        Error("Item with the given name not found");
        (void)name;
        return;
    }
    if (!item->GetBoolState(MenuItem::STATE_SELECTABLE))
    {
        Warning("Provided item is not selectable\n");
        return;
    }
    if (!item->GetBoolState(MenuItem::STATE_ENABLED) || !item->GetBoolState(MenuItem::STATE_VISIBLE))
        return;
    // Sends the item's selected command and starts its effect before selectedItem is set.
    item->SetBoolState(MenuItem::STATE_SELECTED, true, false);
    selectedItem = item;
}

// The old selection goes first, so a null name, an unknown one or an unusable item leaves nothing
// selected.
void Menu::Select(const char* name)
{
    DeselectAll();
    if (name == nullptr)
        return;
    ApplySelection(GetItem(name), name);
}

void Menu::SelectItem(MenuItem* item)
{
    DeselectAll();
    ApplySelection(item, nullptr);
}

void Menu::DeselectAll()
{
    rootItem->DeselectAll();
    selectedItem = nullptr;
}

// Starts at the lowest or highest tab order and steps on until an item is usable. With 0 for the
// root, 1 for a disabled item and 2 for a usable one, first tries 0, 1 and then 2. The order
// strictly rises or falls, so the loop ends, with null if nothing fits.
MenuItem* Menu::GetFirstLastSelectable(bool first) const
{
    MenuItem* smallest = nullptr;
    MenuItem* biggest = nullptr;
    rootItem->GetSmallestBiggest(smallest, biggest);
    MenuItem* candidate = first ? smallest : biggest;
    while (candidate != nullptr && !MenuItemUsable(candidate))
        candidate = first ? rootItem->GetNext(candidate) : rootItem->GetPrev(candidate);
    return candidate;
}

namespace
{
void MenuStepSelection(Menu& menu, bool next)
{
    MenuManager::Instance().PlaySfx(MenuManager::MENUSOUND_CURSOR);
    MenuItem* old = menu.selectedItem;
    if (old == nullptr)
    {
        if (MenuItem* item = menu.GetFirstLastSelectable(next))
        {
            item->SetBoolState(MenuItem::STATE_SELECTED, true, false);
            menu.selectedItem = item;
        }
        return;
    }
    MenuItem* candidate = old;
    // Steps over unusable items and wraps at the end. With usable orders 1, 2 and 3 and 3
    // selected, next finds nothing above 3 and starts again at 1. That result is already usable or
    // null, hence the break.
    do
    {
        candidate = next ? menu.rootItem->GetNext(candidate) : menu.rootItem->GetPrev(candidate);
        if (candidate == nullptr)
        {
            candidate = menu.GetFirstLastSelectable(next);
            break;
        }
    } while (!MenuItemUsable(candidate));
    // A lone usable item wraps to itself; returning here spares it a deselected and selected event
    // pair.
    if (candidate == nullptr || candidate == old)
        return;
    old->SetBoolState(MenuItem::STATE_SELECTED, false, false);
    candidate->SetBoolState(MenuItem::STATE_SELECTED, true, false);
    menu.selectedItem = candidate;
}
} // namespace

void Menu::SelectNext()
{
    MenuStepSelection(*this, true);
}

void Menu::SelectPrevious()
{
    MenuStepSelection(*this, false);
}

// ---- Texts ----

void Menu::SetVariable(const char* name, const char* value)
{
    if (name == nullptr)
        return;
    for (StaticMap& entry : variableTable)
        if (entry.key == name)
        {
            entry.value = value != nullptr ? value : "";
            return;
        }
    variableTable.push_back({String(name), String(value != nullptr ? value : "")});
}

// The scan goes on after each inserted text, so a value that holds its own
// key (or a text that holds its own number) is not expanded again.
String Menu::PrepareString(const char* text) const
{
    if (text == nullptr)
        return String();
    std::string result(text);
    size_t pos = 0;
    for (;;)
    {
        const size_t percent = result.find('%', pos);
        if (percent == std::string::npos)
            break;
        size_t digits = percent + 1;
        while (digits < result.size() && std::isdigit(static_cast<unsigned char>(result[digits])))
            ++digits;
        // A number between percent signs is a text id: in "%12%" digits stops at 3, so two digits
        // are counted and four characters replaced. Nine digits at most keep the value within an
        // int; a longer number is tried as a variable below.
        if (digits > percent + 1 && digits < result.size() && result[digits] == '%' && digits - percent - 1 <= 9)
        {
            const int id = std::atoi(result.substr(percent + 1, digits - percent - 1).c_str());
            const char* value = TextManager::Instance().GetText(id, 0);
            const std::string inserted = value != nullptr ? value : "";
            result.replace(percent, digits + 1 - percent, inserted);
            pos = percent + inserted.size();
            continue;
        }
        const size_t close = result.find('%', percent + 1);
        if (close == std::string::npos)
            break;
        const std::string key = result.substr(percent, close + 1 - percent);
        const StaticMap* found = nullptr;
        for (const StaticMap& entry : variableTable)
            if (entry.key == key.c_str())
                found = &entry;
        if (found != nullptr)
        {
            const std::string inserted = found->value.c_str();
            result.replace(percent, key.size(), inserted);
            pos = percent + inserted.size();
        }
        else
        {
            // Skips just the opening sign, because the closing one may open a real key. In "50% of
            // %NAME%" the piece "% of %" is unknown, and the scan from 3 then finds "%NAME%".
            pos = percent + 1;
        }
    }
    return String(result.c_str());
}

void Menu::SetEventCommand(EventType type, const char* text)
{
    if (type >= 0 && type < ET_COUNT)
        eventMessages[type] = text != nullptr ? text : "";
}

// ---- Events ----

int Menu::RunEvent(EventType type)
{
    // Without a command the result is 0, so OnBack stays silent.
    if (eventMessages[type].Length() == 0)
        return 0;
    return NotifyListeners(rootItem, eventMessages[type].c_str(), nullptr);
}

void Menu::OnShow()
{
    // Wipes what an earlier showing left behind. This must precede ApplyEffect below, or the reset
    // would hit the show effect after its start.
    for (MenuEffect* effect : effects)
        effect->Reset();
    rootItem->ClearEffects();
    if (showEffect.Length() == 0)
    {
        inputsEnabled = true;
        waitForShowEffect = false;
    }
    else
    {
        inputsEnabled = false;
        waitForShowEffect = true;
        bool forward = false;
        if (MenuEffect* effect = GetEffect(showEffect.c_str(), forward))
            rootItem->ApplyEffect(effect, forward);
    }
    RunEvent(ET_SHOW);
    // A zero step lays out the rectangles for the first Render, joins the queued show effect to
    // the root and opens input at once if that effect was not found.
    Update(0.0f);
}

void Menu::OnClose()
{
    RunEvent(ET_CLOSE);
}

void Menu::OnLostFocus()
{
    RunEvent(ET_LOSTFOCUS);
    // Saved before DeselectAll sets it to null, and after the lost focus command, which may still
    // change the selection.
    selectedItemSave = selectedItem;
    DeselectAll();
}

void Menu::OnGotFocus()
{
    // Selecting by name repeats the usability checks, so an item disabled meanwhile is not
    // restored. The saved item must still exist, as its name is read through the pointer.
    if (selectedItemSave != nullptr)
        Select(selectedItemSave->GetName());
    RunEvent(ET_GOTFOCUS);
}

void Menu::OnLoaded()
{
    RunEvent(ET_LOADED);
}

void Menu::OnBeforeUnload()
{
    RunEvent(ET_BEFORE_UNLOAD);
}

void Menu::OnBack()
{
    if (RunEvent(ET_BACK) == 1)
        MenuManager::Instance().PlaySfx(MenuManager::MENUSOUND_BACK);
}

void Menu::LoadAssets()
{
    rootItem->LoadAssets();
    if (!isInteractive)
        rootItem->SetBoolState(MenuItem::STATE_INTERACTIVE, false, true);
}

void Menu::UnloadAssets()
{
    if (rootItem != nullptr)
        rootItem->UnloadAssets();
}

// ---- Commands ----

int Menu::NotifyListeners(MenuItem* sender, const char* commands, MenuMessage* out)
{
    return SendCommands(&MenuManager::Instance(), sender, commands, out);
}

int Menu::SendCommands(MessageListener* listener, MenuItem* sender, const char* commands, MenuMessage* out)
{
    MenuMessage message;
    message.sender = sender;
    message.data = "";
    message.returnValue = 0;
    if (commands == nullptr)
        return 0;
    MessageServer& server = MessageServer::Instance();
    const std::string all(commands);
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        if (end > start)
        {
            const std::string command = all.substr(start, end - start);
            // "Open Main Fade" becomes the name "Open" and the argument "Main Fade"; without a
            // blank the argument is empty.
            const size_t blank = command.find(' ');
            const std::string name = blank == std::string::npos ? command : command.substr(0, blank);
            const std::string argument = blank == std::string::npos ? std::string() : command.substr(blank + 1);
            // The pointer holds for this command only: argument ends with the loop pass, so data
            // is set back to "" after the send. A listener that needs the text later has to copy
            // it.
            message.data = argument.c_str();
            message.returnValue = server.SendMessage(listener, server.GetMessageId(name.c_str()), &message);
            message.data = "";
            if (message.returnValue == -1)
                break;
        }
        start = end + 1;
    }
    // The data is not handed back, and with null commands out is not written at all.
    if (out != nullptr)
    {
        out->sender = sender;
        out->returnValue = message.returnValue;
    }
    return message.returnValue;
}
