/*
 * Animates a menu item's colour, position, angle or size over time. Start and End only choose a
 * direction and mark the effect as running; Update is the step that receives time, while Push and
 * Pop are const and work on the traversal state. Each animating class keeps its settings beside
 * its running value, so a clone is a full copy. A group owns its children instead and is cloned in
 * two steps, Clone and then CopyChildren.
 */
#pragma once
// The menu effects of screen files: each ramps a value between a start and a
// target ("Start " plays forward, "Stop " back), and a group runs its
// children as one.

#include "Library/Math/Vector2.h"
#include "Library/Menu/Effects/MenuEffect.h"
#include "Library/Util/Color.h"

#include <vector>

// The five animating effects: started they run forward, ended backward,
// and they stand finished at the end they reached.
class MenuAnimatedEffect : public MenuEffect
{
public:
    // Changes the direction and leaves the running value alone, so an effect restarted half way
    // back keeps its value to go on from. IsFinished turns false even if the target was already
    // reached.
    void Start() override
    {
        currentDirection = 1.0f;
        isFinished = false;
    }
    void End() override
    {
        currentDirection = -1.0f;
        isFinished = false;
    }
    bool IsFinished() const override { return isFinished; }

    // False from the outset, so an effect that was never started does not report itself finished.
    bool isFinished = false;
    float currentDirection = 1.0f;

protected:
    // A copy with every member but the name.
    template <class T> static MenuEffect* CloneOf(const T& effect)
    {
        // T has to be the effect's own class: with a base type the copy would lose the derived
        // members. The caller owns the new object.
        T* copy = new T(effect);
        copy->SetName(nullptr);
        return copy;
    }
};

class MenuFadeEffect : public MenuAnimatedEffect
{
public:
    const char* GetClassName() const override { return "MenuFadeEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Reset() override;
    void Update(float dt) override;
    void Push(MenuTraversalState* state) const override;
    void Pop(MenuTraversalState* state) const override;
    MenuEffect* Clone() const override;

    // Start and target are both white by default, so a fade has nowhere to go until one of them is
    // set.
    Color fadeStart = Color::WHITE;
    Color fadeTarget = Color::WHITE;
    float fadeTime = 1.0f;
    Color currentValue = Color::WHITE;
};

// Swings between two colours as a wave instead of making one pass, so a change of direction alone
// does not end it.
class MenuColorPulseEffect : public MenuAnimatedEffect
{
public:
    const char* GetClassName() const override { return "MenuColorPulseEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // Also lets the wave stop once it comes near the start.
    void End() override;

    void Reset() override;
    void Update(float dt) override;
    void Push(MenuTraversalState* state) const override;
    void Pop(MenuTraversalState* state) const override;
    MenuEffect* Clone() const override;

    Color fadeStart = Color::WHITE;
    Color fadeTarget = Color::WHITE;
    float effectTime = 0.0f;
    // One full wave takes 2 * pi / effectSpeed seconds: at 4 that is about 1.57.
    float effectSpeed = 4.0f; // radians per second
    bool returnToStart = true;
    Color currentValue = Color::WHITE;
    bool replaceColor = false;
};

class MenuMoveEffect : public MenuAnimatedEffect
{
public:
    const char* GetClassName() const override { return "MenuMoveEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Reset() override;
    void Update(float dt) override;
    void Push(MenuTraversalState* state) const override;
    void Pop(MenuTraversalState* state) const override;
    MenuEffect* Clone() const override;

    Vector2 offsetStart = Vector2(0.0f, 0.0f);
    // With the defaults each axis covers 100 units in a moveTime of 1, about 141 units along the
    // diagonal.
    Vector2 offsetTarget = Vector2(100.0f, 100.0f);
    float moveTime = 1.0f;
    Vector2 currentValue = Vector2(0.0f, 0.0f);
};

class MenuRotationEffect : public MenuAnimatedEffect
{
public:
    const char* GetClassName() const override { return "MenuRotationEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Reset() override;
    void Update(float dt) override;
    void Push(MenuTraversalState* state) const override;
    void Pop(MenuTraversalState* state) const override;
    MenuEffect* Clone() const override;

    float rotStart = 0.0f;
    // Angles are held in radians: 90 * pi / 180 is about 1.5708, a quarter turn.
    float rotTarget = 90.0f * 3.14159265358979323846f / 180.0f;
    float rotTime = 1.0f;
    float currentValue = 0.0f;
};

class MenuScaleEffect : public MenuAnimatedEffect
{
public:
    const char* GetClassName() const override { return "MenuScaleEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Reset() override;
    void Update(float dt) override;
    void Push(MenuTraversalState* state) const override;
    void Pop(MenuTraversalState* state) const override;
    MenuEffect* Clone() const override;

    float scaleStart = 1.0f;
    float scaleTarget = 2.0f;
    float scaleTime = 1.0f;
    float currentValue = 0.0f;
};

class MenuEffectGroup : public MenuEffect
{
public:
    MenuEffectGroup() = default;
    ~MenuEffectGroup() override;
    // Two groups holding the same raw pointers would both delete them. CloneOf needs a copy
    // constructor, so it cannot serve a group either.
    MenuEffectGroup(const MenuEffectGroup&) = delete;
    MenuEffectGroup& operator=(const MenuEffectGroup&) = delete;

    const char* GetClassName() const override { return "MenuEffectGroup"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Start() override;
    void End() override;
    void Reset() override;
    void Update(float dt) override;
    bool IsFinished() const override;
    void Push(MenuTraversalState* state) const override;
    void Pop(MenuTraversalState* state) const override;
    // A new, empty group.
    MenuEffect* Clone() const override;

    // The group becomes the owner, so the effect must come from new, belong to no other group and
    // be added once.
    void AddEffect(MenuEffect* effect);
    // Appends the effect under a name no object of the "Menu" cast uses.
    void AddNewEffect(MenuEffect* effect);
    // For a group fresh from Clone; MenuButton::InstantiateEffect calls Reset afterwards so that
    // the new children are reset too.
    void CopyChildren(const MenuEffectGroup* source);

    std::vector<MenuEffect*> effects; // owned
    int newEffectCount = 0;
};
