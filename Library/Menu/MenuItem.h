/*
 * Declares the node from which a screen's tree is built. MenuLoader creates the items, gives each
 * its menu with SetMenu and links it under the parent its name points to; after that Update and
 * Render take one MenuTraversalState through the tree, and subclasses put their own work into
 * DoUpdate and DoRender. The Push and Pop methods for input position and effects take that same
 * state, so they belong in pairs. EventType numbers the slots of both the event messages and the
 * event effects.
 */
#pragma once
// The base of everything on a menu screen: a rectangle placed in its parent
// by alignment rules, five states, owned children, a tab order, the event
// command strings and effect names, the effects applied to it, and the walks
// that update and draw it with its subtree.

#include "Library/Base/Object.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Message/MessageListener.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <vector>

class Menu;
class MenuEffect;
class MenuTraversalState;

class MenuItem : public Object, public MessageListener
{
public:
    // The values index boolStates, so the numbering, STATE_COUNT and that array's initialiser have
    // to change together.
    enum BoolState
    {
        STATE_ENABLED = 0,
        STATE_VISIBLE = 1,
        STATE_SELECTED = 2,
        STATE_SELECTABLE = 3,
        STATE_INTERACTIVE = 4,
        STATE_COUNT = 5,
    };
    // Indexes eventMessages and eventEffects; ET_COUNT sizes both, so a new event goes before it
    // and takes its number.
    enum EventType
    {
        ET_UPDATE = 0,
        ET_CONFIRMED = 1,
        ET_SELECTED = 2,
        ET_DESELECTED = 3,
        ET_CURSOR_ENTER = 4,
        ET_CURSOR_LEAVE = 5,
        ET_CURSOR_MOVE = 6,
        ET_CURSOR_CLICK = 7,
        ET_CURSOR_DOWN = 8,
        ET_CURSOR_UP = 9,
        ET_COUNT = 10,
    };
    // MenuLoader::HandlePlatform keeps items marked 0 or 2 and deletes those marked 1, children
    // included.
    enum Platform
    {
        PLATFORM_ALL = 0,
        PLATFORM_PC = 1,
        PLATFORM_WII = 2,
    };

    MenuItem();
    ~MenuItem() override;
    // A copy would hold the same child and effect pointers as the original, and both would claim
    // the children.
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const char* GetClassName() const override { return "MenuItem"; }
    void Serialize(Serializer* serializer, const char* name) override;

    virtual void SetBoolState(BoolState state, bool value, bool recursive);
    virtual bool GetBoolState(BoolState state) const { return boolStates[state]; }
    int OnMessage(int id, void* data) override;
    virtual void OnCursorEnter(const Vector2& pos);
    virtual void OnCursorLeave(const Vector2& pos);
    virtual void OnCursorMove(const Vector2& pos);
    virtual void OnConfirmed();
    virtual void OnCursorClicked(const Vector2& pos);
    virtual void LoadAssets();
    virtual void UnloadAssets();
    // Empty here, so a plain item can serve purely as a container for others.
    virtual void DoUpdate(MenuTraversalState*) {}
    virtual void DoRender(MenuTraversalState*) {}
    virtual void ClearEffects();
    virtual void HandleInputEvents(MenuTraversalState* state);
    virtual void UpdateAlignedRect();
    virtual void StartEventEffect(EventType type);
    virtual void SetMenu(Menu* menu_) { menu = menu_; }

    // Tree.
    void SetParent(MenuItem* newParent);
    void AddChild(MenuItem* item);
    void RemoveChild(MenuItem* item);
    // Null outside the children.
    MenuItem* GetChild(int index) const;
    // Depth first: the first descendant named `name` or ending in "|" + name.
    MenuItem* GetChild(const char* name) const;
    int GetChildCount() const { return static_cast<int>(children.size()); }
    MenuItem* GetParent() const { return parent; }
    Menu* GetMenu() const { return menu; }
    void DeselectAll();

    // Tab order.
    MenuItem* GetFromTabOrder(int wanted, MenuItem*& nearestAbove, MenuItem*& nearestBelow);
    MenuItem* GetNext(MenuItem* item);
    MenuItem* GetPrev(MenuItem* item);
    void GetSmallestBiggest(MenuItem*& smallest, MenuItem*& biggest);

    // Events.
    int SendEventMessage(EventType type);
    int SendEventMessage(EventType type, int sound);

    // Effects.
    void ApplyEffect(MenuEffect* effect, bool forward);
    void AddQueuedEffects();
    void RemoveEffect(MenuEffect* effect);

    // Walks.
    void Update(MenuTraversalState* state);
    void Render(MenuTraversalState* state);
    bool IsInputInside(MenuTraversalState* state) const;
    bool IsInputInsideChildren(MenuTraversalState* state);
    void PushInputPos(MenuTraversalState* state);
    void PopInputPos(MenuTraversalState* state);
    void PushEffects(MenuTraversalState* state);
    void PopEffects(MenuTraversalState* state);

    Align2d::Specifier alignment{Align2d::COORD_ALIGN_TOPLEFT_SCALE, Align2d::COORD_ALIGN_TOPLEFT_SCALE,
                                 Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM};
    MenuRect alignedRect;
    MenuRect rect{FRect(10.0f, 10.0f, 64.0f, 64.0f), 0.0f};
    // Null until SetMenu; MenuManager then ignores CloseThisMenu and Select sent by the item.
    Menu* menu = nullptr;
    // In BoolState order: a new item is enabled and visible, but not selected, selectable or
    // interactive until something sets those.
    bool boolStates[STATE_COUNT] = {true, true, false, false, false};
    MenuItem* parent = nullptr;
    std::vector<MenuItem*> children;
    String eventMessages[ET_COUNT];
    String eventEffects[ET_COUNT];
    int tabOrder = 0;
    // Held as an int, so values outside the enum are possible; the loader treats any number but 0
    // and 2 as foreign.
    int platform = PLATFORM_ALL;
    std::vector<MenuEffect*> effects;
    std::vector<MenuEffect*> queuedEffects;
    // MenuManager::UpdateInput reads this for the selected item: a click confirms it only when
    // this is true, while the confirm button ignores it.
    bool inputInsideLastUpdate = false;
    bool debugDraw = false;
    bool renderBorderOnSelected = false;
    Color borderColor = Color::WHITE;
    bool playSelectSound = true;
};
