/*
 * Animates menu items by moving a current value between a start and a target and applying it
 * during each walk of the item tree. Update advances the value while the effect is unfinished;
 * Push puts it on the traversal state's colour or rectangle stack, and Pop takes it off after the
 * subtree. Every Push therefore needs its Pop in the same walk, in reverse order. A group passes
 * these calls on to the effects it owns.
 */
#include "Library/Menu/Effects/MenuEffects.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Menu/MenuItem.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Menu/MenuTraversalState.h"
#include "Library/Util/String.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Each class is registered under both bases with the same name, so it can be created by name as a
// MenuEffect or as a plain Object.
FactoryRegister<MenuEffect, MenuFadeEffect> registerMenuFadeEffect("MenuFadeEffect");
FactoryRegister<Object, MenuFadeEffect> registerMenuFadeEffectObject("MenuFadeEffect");
FactoryRegister<MenuEffect, MenuColorPulseEffect> registerMenuColorPulseEffect("MenuColorPulseEffect");
FactoryRegister<Object, MenuColorPulseEffect> registerMenuColorPulseEffectObject("MenuColorPulseEffect");
FactoryRegister<MenuEffect, MenuMoveEffect> registerMenuMoveEffect("MenuMoveEffect");
FactoryRegister<Object, MenuMoveEffect> registerMenuMoveEffectObject("MenuMoveEffect");
FactoryRegister<MenuEffect, MenuRotationEffect> registerMenuRotationEffect("MenuRotationEffect");
FactoryRegister<Object, MenuRotationEffect> registerMenuRotationEffectObject("MenuRotationEffect");
FactoryRegister<MenuEffect, MenuScaleEffect> registerMenuScaleEffect("MenuScaleEffect");
FactoryRegister<Object, MenuScaleEffect> registerMenuScaleEffectObject("MenuScaleEffect");
FactoryRegister<MenuEffect, MenuEffectGroup> registerMenuEffectGroup("MenuEffectGroup");
FactoryRegister<Object, MenuEffectGroup> registerMenuEffectGroupObject("MenuEffectGroup");

// One step of a linear ramp from start to target over duration; true when
// the value reached the end it runs to (and stands there).
bool MenuEffectRamp(float& value, float start, float target, float duration, float direction, float dt)
{
    // The sign is the way from start to target, and the direction says whether to follow it or run
    // back. From 10 to 4 over 3 s the speed is 2, so a forward step of 0.5 s takes 10 to 9.
    const float sign = target > start ? 1.0f : -1.0f;
    // The speed comes from the whole distance, so a run turned back halfway needs only half the
    // time. A duration of 0 gives a huge speed, and the first step with a positive dt overshoots
    // and is clamped to the end.
    const float speed = duration > 0.0f ? std::fabs(target - start) / duration : 1e30f;
    value += direction * sign * speed * dt;
    // A rising ramp has arrived at or above its target, a falling one at or below it, and running
    // back swaps the tests. Equal start and target count as falling with speed 0, so a value
    // standing there has arrived at once.
    if (sign > 0.0f)
    {
        if (direction > 0.0f && value >= target)
            return value = target, true;
        if (direction <= 0.0f && value <= start)
            return value = start, true;
    }
    else
    {
        if (direction > 0.0f && value <= target)
            return value = target, true;
        if (direction <= 0.0f && value >= start)
            return value = start, true;
    }
    return false;
}

// The centre of the innermost item's aligned rectangle, in its parent's space.
Vector2 MenuEffectItemCentre(const MenuTraversalState* state)
{
    // Without an item the pivot is the origin of the current space.
    const MenuItem* item = state->GetLastItem();
    if (item == nullptr)
        return Vector2(0.0f, 0.0f);
    const FRect& r = item->alignedRect.rect;
    return Vector2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

// Pushes m applied about the centre of the innermost item.
void MenuEffectPushAboutCentre(MenuTraversalState* state, const Matrix3& m)
{
    const Vector2 c = MenuEffectItemCentre(state);
    // Read from left to right: the centre goes to the origin, m acts, and the centre goes back.
    // With a scale of 2 about (50, 20), the point (60, 20) becomes (10, 0), then (20, 0), then
    // (70, 20), while the centre itself stays put.
    state->menuRectStack.Push(MenuRectStack::Translation(-c.x, -c.y) * m * MenuRectStack::Translation(c.x, c.y));
}
} // namespace

// ---- Fade ----

void MenuFadeEffect::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuFadeEffect", name);
    serializer->Update("FadeStart", &fadeStart);
    serializer->Update("FadeTarget", &fadeTarget);
    serializer->Update("FadeTime", &fadeTime);
    serializer->SectionEnd();
}

// Leaves the effect at rest on its start value: with isFinished set, Update does nothing, but Push
// still applies the value.
void MenuFadeEffect::Reset()
{
    currentValue = fadeStart;
    currentDirection = 1.0f;
    isFinished = true;
}

void MenuFadeEffect::Update(float dt)
{
    if (isFinished)
        return;
    // The four results are stored first so that every channel takes its step. Joining the calls
    // with && would hold back the later channels until the earlier ones had arrived. A channel
    // that is already there is clamped to its end again.
    const bool r = MenuEffectRamp(currentValue.red, fadeStart.red, fadeTarget.red, fadeTime, currentDirection, dt);
    const bool g =
        MenuEffectRamp(currentValue.green, fadeStart.green, fadeTarget.green, fadeTime, currentDirection, dt);
    const bool b = MenuEffectRamp(currentValue.blue, fadeStart.blue, fadeTarget.blue, fadeTime, currentDirection, dt);
    const bool a =
        MenuEffectRamp(currentValue.alpha, fadeStart.alpha, fadeTarget.alpha, fadeTime, currentDirection, dt);
    isFinished = r && g && b && a;
}

// Colours matter only when drawing, so the update walk leaves the colour stack alone. Pop must
// make the same test, or it would remove an entry that was never pushed.
void MenuFadeEffect::Push(MenuTraversalState* state) const
{
    if (!state->isUpdate)
        state->PushColor(currentValue, false);
}

void MenuFadeEffect::Pop(MenuTraversalState* state) const
{
    if (!state->isUpdate)
        state->PopColor();
}

MenuEffect* MenuFadeEffect::Clone() const
{
    return CloneOf(*this);
}

// ---- Colour pulse ----

void MenuColorPulseEffect::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuColorPulseEffect", name);
    serializer->Update("FadeStart", &fadeStart);
    serializer->Update("FadeTarget", &fadeTarget);
    serializer->Update("Speed", &effectSpeed);
    serializer->Update("ReplaceColor", &replaceColor);
    serializer->SectionEnd();
}

// Ending does not turn the pulse round; the flag lets the wave run on until Update finds it close
// to the start colour.
void MenuColorPulseEffect::End()
{
    MenuAnimatedEffect::End();
    returnToStart = true;
}

void MenuColorPulseEffect::Reset()
{
    currentValue = fadeStart;
    currentDirection = 1.0f;
    isFinished = true;
    effectTime = 0.0f;
    returnToStart = false;
}

void MenuColorPulseEffect::Update(float dt)
{
    if (isFinished)
        return;
    effectTime += dt;
    // The wave is 0 at time 0, 1 at a phase of pi and 0 again at 2 pi, so the pulse begins without
    // a jump. The speed is in radians per second: 3.14 makes one full pulse take about 2 s.
    const float e = 0.5f * (1.0f - std::cos(effectTime * effectSpeed));
    // Steps would rarely hit exactly 0, so anything under a tenth of the way counts as back, and
    // the last jump covers less than a tenth of the colour difference. Without the flag the pulse
    // never finishes by itself.
    if (returnToStart && e < 0.1f)
    {
        effectTime = 0.0f;
        currentValue = fadeStart;
        isFinished = true;
        returnToStart = false;
        return;
    }
    currentValue = Color(fadeStart.red + (fadeTarget.red - fadeStart.red) * e,
                         fadeStart.green + (fadeTarget.green - fadeStart.green) * e,
                         fadeStart.blue + (fadeTarget.blue - fadeStart.blue) * e,
                         fadeStart.alpha + (fadeTarget.alpha - fadeStart.alpha) * e);
}

void MenuColorPulseEffect::Push(MenuTraversalState* state) const
{
    if (!state->isUpdate)
        state->PushColor(currentValue, replaceColor);
}

void MenuColorPulseEffect::Pop(MenuTraversalState* state) const
{
    if (!state->isUpdate)
        state->PopColor();
}

MenuEffect* MenuColorPulseEffect::Clone() const
{
    return CloneOf(*this);
}

// ---- Move ----

void MenuMoveEffect::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuMoveEffect", name);
    serializer->Update("StartOffset", &offsetStart);
    serializer->Update("TargetOffset", &offsetTarget);
    serializer->Update("MoveTime", &moveTime);
    serializer->SectionEnd();
}

void MenuMoveEffect::Reset()
{
    currentValue = offsetStart;
    currentDirection = 1.0f;
    isFinished = true;
}

// The x axis decides for both.
void MenuMoveEffect::Update(float dt)
{
    if (isFinished)
        return;
    // The result for y is dropped, but y must step before x, whose arrival ends the move.
    MenuEffectRamp(currentValue.y, offsetStart.y, offsetTarget.y, moveTime, currentDirection, dt);
    if (MenuEffectRamp(currentValue.x, offsetStart.x, offsetTarget.x, moveTime, currentDirection, dt))
    {
        // Copies both axes, so y also stands exactly on its end value, whatever rounding left in
        // it.
        currentValue = currentDirection > 0.0f ? offsetTarget : offsetStart;
        isFinished = true;
    }
}

// Unlike the colours, the transforms are pushed in update walks as well, so Pop has no test
// either.
void MenuMoveEffect::Push(MenuTraversalState* state) const
{
    state->menuRectStack.Push(MenuRectStack::Translation(currentValue.x, currentValue.y));
}

void MenuMoveEffect::Pop(MenuTraversalState* state) const
{
    state->menuRectStack.Pop();
}

MenuEffect* MenuMoveEffect::Clone() const
{
    return CloneOf(*this);
}

// ---- Rotation ----

void MenuRotationEffect::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuRotationEffect", name);
    serializer->Hint("AngleStart", "angle");
    serializer->Update("AngleStart", &rotStart);
    serializer->Hint("AngleTarget", "angle");
    serializer->Update("AngleTarget", &rotTarget);
    serializer->Update("RotationTime", &rotTime);
    serializer->SectionEnd();
    // Takes over the start angle just read, so the effect does not go on pushing the angle it had
    // before.
    if (serializer->IsReading())
        Reset();
}

void MenuRotationEffect::Reset()
{
    currentValue = rotStart;
    currentDirection = 1.0f;
    isFinished = true;
}

void MenuRotationEffect::Update(float dt)
{
    if (!isFinished)
        isFinished = MenuEffectRamp(currentValue, rotStart, rotTarget, rotTime, currentDirection, dt);
}

// The centre is read at each push, so the turn follows an item whose aligned rectangle has
// changed.
void MenuRotationEffect::Push(MenuTraversalState* state) const
{
    MenuEffectPushAboutCentre(state, Matrix3::CreateRotationZ(currentValue));
}

void MenuRotationEffect::Pop(MenuTraversalState* state) const
{
    state->menuRectStack.Pop();
}

MenuEffect* MenuRotationEffect::Clone() const
{
    return CloneOf(*this);
}

// ---- Scale ----

void MenuScaleEffect::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuScaleEffect", name);
    serializer->Update("ScaleStart", &scaleStart);
    serializer->Update("ScaleTarget", &scaleTarget);
    serializer->Update("ScaleTime", &scaleTime);
    serializer->SectionEnd();
}

void MenuScaleEffect::Reset()
{
    currentValue = scaleStart;
    currentDirection = 1.0f;
    isFinished = true;
}

void MenuScaleEffect::Update(float dt)
{
    if (!isFinished)
        isFinished = MenuEffectRamp(currentValue, scaleStart, scaleTarget, scaleTime, currentDirection, dt);
}

void MenuScaleEffect::Push(MenuTraversalState* state) const
{
    // Scales x and y alike; the final 1 leaves the translation part to the pushes about the
    // centre. A value of 1 keeps the item's size.
    MenuEffectPushAboutCentre(state,
                              Matrix3(currentValue, 0.0f, 0.0f, 0.0f, currentValue, 0.0f, 0.0f, 0.0f, 1.0f));
}

void MenuScaleEffect::Pop(MenuTraversalState* state) const
{
    state->menuRectStack.Pop();
}

MenuEffect* MenuScaleEffect::Clone() const
{
    return CloneOf(*this);
}

// ---- Group ----

MenuEffectGroup::~MenuEffectGroup()
{
    // The group owns its effects, so one effect must not be added to two groups or deleted
    // elsewhere.
    for (MenuEffect* effect : effects)
        delete effect;
}

// Writes or reads an empty section: the children are not part of it, and reading leaves the
// current ones in place.
void MenuEffectGroup::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuEffectGroup", name);
    serializer->SectionEnd();
}

void MenuEffectGroup::Start()
{
    for (MenuEffect* effect : effects)
        effect->Start();
}

void MenuEffectGroup::End()
{
    for (MenuEffect* effect : effects)
        effect->End();
}

void MenuEffectGroup::Reset()
{
    for (MenuEffect* effect : effects)
        effect->Reset();
}

void MenuEffectGroup::Update(float dt)
{
    for (MenuEffect* effect : effects)
        effect->Update(dt);
}

// The group is finished with its slowest child, and an empty group is finished from the start. A
// colour pulse that has not been ended keeps it running.
bool MenuEffectGroup::IsFinished() const
{
    for (const MenuEffect* effect : effects)
        if (!effect->IsFinished())
            return false;
    return true;
}

// Children push in list order, so the list must not change before the matching Pop.
void MenuEffectGroup::Push(MenuTraversalState* state) const
{
    for (const MenuEffect* effect : effects)
        effect->Push(state);
}

void MenuEffectGroup::Pop(MenuTraversalState* state) const
{
    // Goes backwards because the children share the stacks: the last one pushed lies on top and
    // has to come off first.
    for (auto it = effects.rbegin(); it != effects.rend(); ++it)
        (*it)->Pop(state);
}

// The copy has no children. Copying the pointers would give two groups the same effects, and both
// would delete them; CopyChildren clones them instead.
MenuEffect* MenuEffectGroup::Clone() const
{
    return new MenuEffectGroup();
}

// Takes ownership and leaves the effect's name as it is; null is ignored.
void MenuEffectGroup::AddEffect(MenuEffect* effect)
{
    if (effect != nullptr)
        effects.push_back(effect);
}

// Takes ownership as AddEffect does, but also gives the effect a name that no existing menu item
// has.
void MenuEffectGroup::AddNewEffect(MenuEffect* effect)
{
    if (effect == nullptr)
        return;
    effects.push_back(effect);
    const char* className = effect->GetClassName();
    const char* shortName = std::strlen(className) > 6 ? className + 6 : "";
    const char* groupName = GetName() ? GetName() : "";
    String name;
    for (;;)
    {
        // The counter lives in the group and goes on from call to call. If the names with 0 and 1
        // are taken, the effect gets 2 and the counter is left at 3, so the next call does not try
        // the used numbers again.
        name.Format("%s|%s%d", groupName, shortName, newEffectCount);
        if (!MenuManager::ItemExists(name.c_str()))
            break;
        ++newEffectCount;
    }
    effect->SetName(name.c_str());
    ++newEffectCount;
}

void MenuEffectGroup::CopyChildren(const MenuEffectGroup* source)
{
    // Copying from itself would append to the list while the loop walks it, which invalidates the
    // loop's iterators.
    if (source == nullptr || source == this)
        return;
    // Clones leave out the name, so each copy gets a new one here. Children already in this group
    // stay, and the source keeps its own.
    for (const MenuEffect* child : source->effects)
        AddNewEffect(child->Clone());
}
