/*
 * Implements the nodes of a menu's item tree, which own their children. Update works out an item's
 * rectangle, pushes its effects and the pointer in local coordinates onto the shared traversal
 * state, handles input, walks the children and pops in reverse; Render later draws from the same
 * rectangles. Pointer events, confirmation and selection changes send the item's command strings
 * through Menu::NotifyListeners and start effects that the menu finds by name. A started effect
 * waits in queuedEffects until the end of the item's Update, so pushes and pops stay matched.
 */
#include "Library/Menu/MenuItem.h"

#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Main/Serializer.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/Effects/MenuEffect.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Menu/MenuTraversalState.h"
#include "Library/Message/MessageServer.h"
#include "Library/Platform/GameQueries.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// The effect key of each event type; none for updates and pointer moves.
const char* const MENU_ITEM_EFFECT_KEYS[MenuItem::ET_COUNT] = {
    nullptr,           "OnConfirmedEffect",   "OnSelectedEffect",  "OnDeselectedEffect", "OnCursorEnterEffect",
    "OnCursorLeaveEffect", nullptr,          "OnCursorClickEffect", "OnCursorDownEffect", "OnCursorUpEffect",
};
// Indexed by event type like the effect keys above, so both tables must keep the order of the
// enum.
const char* const MENU_ITEM_EVENT_KEYS[MenuItem::ET_COUNT] = {
    "OnUpdate",      "OnConfirmed",   "OnSelected",    "OnDeselected", "OnCursorEnter",
    "OnCursorLeave", "OnCursorMove", "OnCursorClick", "OnCursorDown", "OnCursorUp",
};

// Accepts the full name or the part after a "|". For "Main|Play" and "Play" the lengths are 9 and
// 4, so the character at 4 must be the "|". The length test comes first to keep that index from
// wrapping below zero.
bool MenuItemNameMatches(const char* objectName, const char* name)
{
    if (objectName == nullptr || name == nullptr)
        return false;
    if (std::strcmp(objectName, name) == 0)
        return true;
    const size_t length = std::strlen(objectName);
    const size_t wanted = std::strlen(name);
    return length > wanted && objectName[length - wanted - 1] == '|' &&
           std::strcmp(objectName + length - wanted, name) == 0;
}
} // namespace

MenuItem::MenuItem() = default;

MenuItem::~MenuItem()
{
    // Children are deleted with their parent; detach first so that they do
    // not reach back into this vector.
    std::vector<MenuItem*> owned;
    owned.swap(children);
    for (MenuItem* child : owned)
    {
        child->parent = nullptr;
        delete child;
    }
    // Keeps the parent from holding a dead pointer. A child deleted by its parent arrives here
    // with parent already null.
    if (parent != nullptr)
    {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void MenuItem::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuItem", name);
    serializer->Update("Size", &rect.rect);
    serializer->Update("DebugDraw", &debugDraw);
    serializer->Update("PlaySelect", &playSelectSound);
    serializer->Update("BorderColor", &borderColor);
    serializer->Update("BorderOnSelected", &renderBorderOnSelected);
    serializer->Update("Angle", &rect.angle);
    // The flags are handed over directly, not through SetBoolState. The selected state is not
    // stored, since it belongs to a running menu.
    serializer->Update("Enabled", &boolStates[STATE_ENABLED]);
    serializer->Update("Visible", &boolStates[STATE_VISIBLE]);
    serializer->Update("Selectable", &boolStates[STATE_SELECTABLE]);
    serializer->Update("Interactive", &boolStates[STATE_INTERACTIVE]);
    serializer->Update("TabOrder", &tabOrder);
    serializer->Update("Platform", &platform);
    alignment.Serialize(serializer, "Alignment");
    serializer->Section("Events", "Events");
    for (int i = 0; i < ET_COUNT; ++i)
        serializer->Update(MENU_ITEM_EVENT_KEYS[i], eventMessages[i]);
    serializer->SectionEnd();
    serializer->Section("Effects", "Effects");
    for (int i = 0; i < ET_COUNT; ++i)
        if (MENU_ITEM_EFFECT_KEYS[i] != nullptr)
            serializer->Update(MENU_ITEM_EFFECT_KEYS[i], eventEffects[i]);
    serializer->SectionEnd();
    serializer->SectionEnd();
}

// ---- States ----

void MenuItem::SetBoolState(BoolState state, bool value, bool recursive)
{
    if (state < 0 || state >= STATE_COUNT)
        return;
    // Children change before their parent, so deselected events from deeper items go out first.
    if (recursive)
        for (MenuItem* child : children)
            child->SetBoolState(state, value, true);
    const bool was = boolStates[state];
    boolStates[state] = value;
    // Setting the same value again sends nothing. The new value is stored before the command goes
    // out, so a listener that asks for the state gets the new one.
    if (state == STATE_SELECTED && was != value)
    {
        if (value && GetName() != nullptr)
            RunAccount::Instance().Note((std::string("menu item ") + GetName() + " selected").c_str());
        const EventType type = value ? ET_SELECTED : ET_DESELECTED;
        SendEventMessage(type);
        StartEventEffect(type);
    }
}

// Leaves the menu's selectedItem alone; Menu::DeselectAll clears both and is the one to call when
// they must stay in step.
void MenuItem::DeselectAll()
{
    SetBoolState(STATE_SELECTED, false, true);
}

// ---- Tree ----

void MenuItem::SetParent(MenuItem* newParent)
{
    // An item under itself would make the tree walks recurse without end. A descendant is not
    // checked for, so callers must not pass one.
    if (newParent == this)
        return;
    if (parent != nullptr)
    {
        // Leaving the old list first keeps the item in one child list at most; in two it would be
        // deleted twice.
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent = newParent;
    // New children go to the end of the list, so they are drawn after, and thus over, their
    // earlier siblings.
    if (parent != nullptr)
        parent->children.push_back(this);
}

void MenuItem::AddChild(MenuItem* item)
{
    if (item != nullptr)
        item->SetParent(this);
}

// Takes direct children only. Afterwards no parent deletes the item, so the caller has to.
void MenuItem::RemoveChild(MenuItem* item)
{
    if (item != nullptr && item->parent == this)
        item->SetParent(nullptr);
}

MenuItem* MenuItem::GetChild(int index) const
{
    if (index < 0 || index >= static_cast<int>(children.size()))
        return nullptr;
    return children[index];
}

// Searches depth first below this item, which is not tested itself. Where a short name occurs
// twice, the first match wins.
MenuItem* MenuItem::GetChild(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (MenuItem* child : children)
    {
        if (MenuItemNameMatches(child->GetName(), name))
            return child;
        if (MenuItem* found = child->GetChild(name))
            return found;
    }
    return nullptr;
}

// ---- Tab order ----

MenuItem* MenuItem::GetFromTabOrder(int wanted, MenuItem*& nearestAbove, MenuItem*& nearestBelow)
{
    // An exact match ends the search at once; the two nearest items matter only when null comes
    // back. With orders 1, 3 and 7 and 4 wanted, they end as 7 and 3. Callers pass both in as
    // null. Among items with equal order the first in tree order wins, so the others are not
    // reached by stepping.
    if (tabOrder == wanted)
        return this;
    if (tabOrder > wanted && (nearestAbove == nullptr || tabOrder < nearestAbove->tabOrder))
        nearestAbove = this;
    if (tabOrder < wanted && (nearestBelow == nullptr || tabOrder > nearestBelow->tabOrder))
        nearestBelow = this;
    for (MenuItem* child : children)
        if (MenuItem* found = child->GetFromTabOrder(wanted, nearestAbove, nearestBelow))
            return found;
    return nullptr;
}

// Call it on the root to search the whole tree. With orders 1, 3 and 7, the next after 3 asks for
// 4 and falls back to 7; after 7 it is null, which the menu turns into a wrap.
MenuItem* MenuItem::GetNext(MenuItem* item)
{
    if (item == nullptr)
        return this;
    MenuItem* above = nullptr;
    MenuItem* below = nullptr;
    MenuItem* found = GetFromTabOrder(item->tabOrder + 1, above, below);
    return found != nullptr ? found : above;
}

MenuItem* MenuItem::GetPrev(MenuItem* item)
{
    if (item == nullptr)
        return this;
    MenuItem* above = nullptr;
    MenuItem* below = nullptr;
    MenuItem* found = GetFromTabOrder(item->tabOrder - 1, above, below);
    return found != nullptr ? found : below;
}

// The references carry the result through the recursion and must start as null. State flags are
// ignored, so the caller has to filter.
void MenuItem::GetSmallestBiggest(MenuItem*& smallest, MenuItem*& biggest)
{
    if (smallest == nullptr || tabOrder < smallest->tabOrder)
        smallest = this;
    if (biggest == nullptr || tabOrder > biggest->tabOrder)
        biggest = this;
    for (MenuItem* child : children)
        child->GetSmallestBiggest(smallest, biggest);
}

// ---- Events ----

int MenuItem::SendEventMessage(EventType type)
{
    if (type < 0 || type >= ET_COUNT || eventMessages[type].Length() == 0)
        return 0;
    return Menu::NotifyListeners(this, eventMessages[type].c_str(), nullptr);
}

// The sound follows the command and is tied to it: an item without a command for this event stays
// silent.
int MenuItem::SendEventMessage(EventType type, int sound)
{
    if (type < 0 || type >= ET_COUNT || eventMessages[type].Length() == 0)
        return 0;
    const int result = Menu::NotifyListeners(this, eventMessages[type].c_str(), nullptr);
    MenuManager::Instance().PlaySfx(static_cast<MenuManager::MenuSound>(sound));
    return result;
}

void MenuItem::StartEventEffect(EventType type)
{
    if (type < 0 || type >= ET_COUNT || eventEffects[type].Length() == 0 || menu == nullptr)
        return;
    bool forward = false;
    if (MenuEffect* effect = menu->GetEffect(eventEffects[type].c_str(), forward))
        ApplyEffect(effect, forward);
}

// ---- Effects ----

void MenuItem::ApplyEffect(MenuEffect* effect, bool forward)
{
    if (effect == nullptr)
        return;
    if (forward)
        effect->Start();
    else
        effect->End();
    // Not added to effects directly, because this can run between PushEffects and PopEffects, and
    // a list that grew there would pop an effect that was not pushed.
    queuedEffects.push_back(effect);
}

void MenuItem::AddQueuedEffects()
{
    // An effect started again while still listed must not be entered twice, or it would be pushed
    // twice in one walk.
    for (MenuEffect* effect : queuedEffects)
        if (std::find(effects.begin(), effects.end(), effect) == effects.end())
            effects.push_back(effect);
    queuedEffects.clear();
}

// Drops the pointers without deleting the effects, which the menu owns. Queued effects stay
// queued.
void MenuItem::ClearEffects()
{
    effects.clear();
    for (MenuItem* child : children)
        child->ClearEffects();
}

// Clears both lists through the subtree, so no item below keeps a pointer to an effect that is
// about to go.
void MenuItem::RemoveEffect(MenuEffect* effect)
{
    effects.erase(std::remove(effects.begin(), effects.end(), effect), effects.end());
    queuedEffects.erase(std::remove(queuedEffects.begin(), queuedEffects.end(), effect), queuedEffects.end());
    for (MenuItem* child : children)
        child->RemoveEffect(effect);
}

// ---- Pointer and pad ----

void MenuItem::OnCursorEnter(const Vector2&)
{
    if (menu != nullptr && GetBoolState(STATE_SELECTABLE))
    {
        if (this == menu->rootItem)
        {
            menu->Select(nullptr);
        }
        else
        {
            menu->Select(GetName());
            GameQueries::Get().PlaySingularRumble("MenuHover", 0, false);
        }
    }
    // Sent after the selection has changed, so the selected command precedes the cursor command.
    SendEventMessage(ET_CURSOR_ENTER);
    StartEventEffect(ET_CURSOR_ENTER);
}

void MenuItem::OnCursorLeave(const Vector2&)
{
    SendEventMessage(ET_CURSOR_LEAVE);
    StartEventEffect(ET_CURSOR_LEAVE);
}

void MenuItem::OnCursorMove(const Vector2&)
{
    SendEventMessage(ET_CURSOR_MOVE);
}

void MenuItem::OnCursorClicked(const Vector2&)
{
    if (!GetBoolState(STATE_ENABLED))
        return;
    SendEventMessage(ET_CURSOR_CLICK, MenuManager::MENUSOUND_ACCEPT);
    StartEventEffect(ET_CURSOR_CLICK);
}

void MenuItem::OnConfirmed()
{
    if (!GetBoolState(STATE_ENABLED))
        return;
    if (RunAccount::Instance().IsEnabled() && GetName() != nullptr && eventMessages[ET_CONFIRMED].Length() > 0)
        RunAccount::Instance().Note(
            (std::string("menu item ") + GetName() + " sent " + eventMessages[ET_CONFIRMED].c_str()).c_str());
    SendEventMessage(ET_CONFIRMED);
    StartEventEffect(ET_CONFIRMED);
    // Unlike the click sound, this one does not depend on a command being set.
    if (playSelectSound && GetBoolState(STATE_SELECTABLE))
        MenuManager::Instance().PlaySfx(MenuManager::MENUSOUND_ACCEPT);
}

int MenuItem::OnMessage(int id, void*)
{
    static const char* const directions[4][2] = {
        {"menu up", "OnMenuUp"}, {"menu down", "OnMenuDown"}, {"menu right", "OnMenuRight"}, {"menu left", "OnMenuLeft"}};
    MessageServer& server = MessageServer::Instance();
    // Turns a direction message into the matching command with this item as sender. Just a result
    // of 1 counts as handled; other results, -1 included, become 0.
    for (const auto& direction : directions)
        if (id == server.GetMessageId(direction[0]))
            return Menu::NotifyListeners(this, direction[1], nullptr) == 1 ? 1 : 0;
    return 0;
}

void MenuItem::LoadAssets()
{
    for (MenuItem* child : children)
        child->LoadAssets();
}

void MenuItem::UnloadAssets()
{
    for (MenuItem* child : children)
        child->UnloadAssets();
}

// ---- Walks ----

// A child is aligned within its parent: the parent's designed size is the
// reference screen and its aligned size the current one, for this call only.
void MenuItem::UpdateAlignedRect()
{
    if (parent != nullptr && parent->rect.rect.width > 0.0f && parent->rect.rect.height > 0.0f)
    {
        // These sizes are shared by all alignment, so they must be put back or the next item would
        // be aligned to this parent. The parent's alignedRect has to be current, which holds as
        // Update goes from the top down. A parent designed 200 wide and now 400 wide acts as a 200
        // wide reference screen shown at 400.
        const Vector2 savedReference = Align2d::referenceSize;
        const Vector2 savedCurrent = Align2d::currentSize;
        Align2d::referenceSize = Vector2(parent->rect.rect.width, parent->rect.rect.height);
        Align2d::SetCurrentSize(parent->alignedRect.rect.width, parent->alignedRect.rect.height);
        alignedRect.rect = alignment.Apply(rect.rect);
        Align2d::referenceSize = savedReference;
        Align2d::SetCurrentSize(savedCurrent.x, savedCurrent.y);
    }
    else
    {
        alignedRect.rect = alignment.Apply(rect.rect);
    }
    alignedRect.angle = rect.angle;
}

void MenuItem::PushEffects(MenuTraversalState* state)
{
    state->PushItem(this);
    for (const MenuEffect* effect : effects)
        effect->Push(state);
}

// Undoes PushEffects in reverse order. The effects list must not change between the two calls.
void MenuItem::PopEffects(MenuTraversalState* state)
{
    for (auto it = effects.rbegin(); it != effects.rend(); ++it)
        (*it)->Pop(state);
    state->PopItem();
}

void MenuItem::PushInputPos(MenuTraversalState* state)
{
    // Starts from the framebuffer pointer, since menuRectStack already holds the rectangles of the
    // parents. Without any input a far-off point is used, so no item is hit.
    const Vector2* first = state->GetFirstInput();
    const Vector2 pointer = first != nullptr ? *first : Vector2(-1e9f, -1e9f);
    state->menuRectStack.Push(alignedRect);
    const Vector2 local = state->menuRectStack.TransformInv(pointer);
    state->menuRectStack.Pop();
    state->PushInput(local);
}

void MenuItem::PopInputPos(MenuTraversalState* state)
{
    state->PopInput();
}

bool MenuItem::IsInputInside(MenuTraversalState* state) const
{
    const Vector2* local = state->GetLastInput();
    if (local == nullptr)
        return false;
    // Local coordinates run from zero to the item's size, edges included: in a 100 by 40 item
    // (100, 40) is inside and (101, 40) is not.
    return local->x >= 0.0f && local->x <= alignedRect.rect.width && local->y >= 0.0f &&
           local->y <= alignedRect.rect.height;
}

bool MenuItem::IsInputInsideChildren(MenuTraversalState* state)
{
    bool hit = false;
    state->menuRectStack.Push(alignedRect);
    for (MenuItem* child : children)
    {
        // The child's own Update has not run yet in this frame, so its rectangle is worked out
        // here first.
        child->UpdateAlignedRect();
        child->PushEffects(state);
        child->PushInputPos(state);
        hit = child->GetBoolState(STATE_INTERACTIVE) && child->IsInputInside(state);
        child->PopInputPos(state);
        child->PopEffects(state);
        // The break comes after both pops, so a hit leaves the state's stacks balanced.
        if (hit)
            break;
    }
    state->menuRectStack.Pop();
    return hit;
}

void MenuItem::HandleInputEvents(MenuTraversalState* state)
{
    // An interactive child under the pointer takes it from this item, which then gets a leave
    // event although the pointer is still within its rectangle.
    const bool inside = IsInputInside(state) && !IsInputInsideChildren(state);
    // With the cursor hidden, inputInsideLastUpdate keeps its value, so no enter or leave event is
    // sent until the cursor shows again.
    if (!Cursor::Instance().IsVisible())
        return;
    const Vector2 pos = state->GetLastInput() != nullptr ? *state->GetLastInput() : Vector2(0.0f, 0.0f);
    if (inside)
    {
        if (state->isInputClicked)
            OnCursorClicked(pos);
        else
            OnCursorMove(pos);
    }
    // Events go out on a change only: outside, inside, inside, outside over four frames gives an
    // enter in the second and a leave in the fourth. A click in the frame of arrival is sent
    // before the enter.
    if (inside && !inputInsideLastUpdate)
        OnCursorEnter(pos);
    else if (!inside && inputInsideLastUpdate)
        OnCursorLeave(pos);
    inputInsideLastUpdate = inside;
}

void MenuItem::Update(MenuTraversalState* state)
{
    // A hidden item stops the walk for its whole subtree, and its queued effects go on waiting.
    if (!GetBoolState(STATE_VISIBLE))
        return;
    UpdateAlignedRect();
    PushEffects(state);
    PushInputPos(state);
    if (GetBoolState(STATE_INTERACTIVE) && GetBoolState(STATE_ENABLED) && menu != nullptr &&
        menu->AreInputsEnabled())
        HandleInputEvents(state);
    DoUpdate(state);
    // Checked again because the input commands or DoUpdate may have changed the flags.
    if (GetBoolState(STATE_ENABLED) && GetBoolState(STATE_VISIBLE))
    {
        SendEventMessage(ET_UPDATE);
        state->menuRectStack.Push(alignedRect);
        // A command may change the children; walk a copy.
        const std::vector<MenuItem*> walk(children);
        for (MenuItem* child : walk)
            child->Update(state);
        state->menuRectStack.Pop();
    }
    PopInputPos(state);
    PopEffects(state);
    // Safe for the list only here, after PopEffects has walked it.
    AddQueuedEffects();
}

void MenuItem::Render(MenuTraversalState* state)
{
    if (!GetBoolState(STATE_VISIBLE))
        return;
    const bool fullscreenX = alignment.leftAlign == Align2d::COORD_ALIGN_FULLSCREEN;
    const bool fullscreenY = alignment.topAlign == Align2d::COORD_ALIGN_FULLSCREEN;
    const bool cancelParents = fullscreenX || fullscreenY;
    if (cancelParents)
    {
        // Cancels the parents' offset on a fullscreen axis. If the origin lands at (100, 50) and
        // just x is fullscreen, the pushed offset is (-100, 0), so x starts at the screen edge
        // again while y still follows the parents.
        const Vector2 origin = state->menuRectStack.Transform(Vector2(0.0f, 0.0f));
        state->menuRectStack.Push(
            MenuRect(FRect(fullscreenX ? -origin.x : 0.0f, fullscreenY ? -origin.y : 0.0f, 1.0f, 1.0f), 0.0f));
    }
    PushEffects(state);
    DoRender(state);
    state->menuRectStack.Push(alignedRect);
    for (MenuItem* child : children)
        child->Render(state);
    state->menuRectStack.Pop();
    // Drawn after the children so that they do not cover it, and after the pop, because Transform
    // is given alignedRect itself and would otherwise apply it twice.
    if (renderBorderOnSelected && GetBoolState(STATE_SELECTED))
    {
        Vector2 corners[4];
        state->menuRectStack.Transform(alignedRect, corners);
        Align2d::CorrectRatio(corners, 4);
        corners[0] += Vector2(1.0f, 1.0f);
        corners[1] += Vector2(0.0f, 1.0f);
        corners[3] += Vector2(1.0f, 0.0f);
        Render2d& render2d = Render2d::Instance();
        for (int i = 0; i < 4; ++i)
            render2d.RenderLine(corners[i], corners[(i + 1) % 4], borderColor, 1.0f);
    }
    PopEffects(state);
    // Pushed before PushEffects, so it is popped after PopEffects; the same flag guards both ends.
    if (cancelParents)
        state->menuRectStack.Pop();
}
