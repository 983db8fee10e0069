#pragma once
// What one walk over a menu's item tree carries: the frame time, whether it
// updates or draws, the pointer in each item's local space, the colours that
// effects push, the items on the current path, the rect stack and the click.

#include "Library/Math/Vector2.h"
#include "Library/Menu/MenuRectStack.h"
#include "Library/Util/Color.h"

#include <vector>

class MenuItem;

struct ColorInfo
{
    Color color;
    bool replace = false; // replaces the tinted colour instead of multiplying it
};

class MenuTraversalState
{
public:
    MenuTraversalState(float deltaTime, bool isUpdate);

    void PushColor(const Color& color, bool replace);
    void PopColor();
    Color Tint(const Color& color) const;
    Color TintAdditive(const Color& color) const;

    void PushItem(MenuItem* item) { items.push_back(item); }
    MenuItem* GetLastItem() const { return items.empty() ? nullptr : items.back(); }
    void PopItem();

    void PushInput(const Vector2& position) { inputPosition.push_back(position); }
    // The pointer in frame-buffer pixels; null when the walk has none.
    Vector2* GetFirstInput() { return inputPosition.empty() ? nullptr : &inputPosition.front(); }
    // The pointer in the innermost item's local space.
    Vector2* GetLastInput() { return inputPosition.empty() ? nullptr : &inputPosition.back(); }
    void PopInput();

    float deltaTime;
    bool isUpdate;
    std::vector<Vector2> inputPosition;
    std::vector<ColorInfo> colorTint;
    std::vector<MenuItem*> items;
    MenuRectStack menuRectStack;
    bool isInputClicked = false;
};
