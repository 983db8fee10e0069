#pragma once
// A marked-up text inside the item's rectangle: a literal text (with text
// references and menu variables replaced) or a text of the table by id;
// centred by default, turned and scaled with the rectangle, paged, with an
// optional outline and crossing-out bar. Buttons and sliders own one as
// their caption.

#include "Library/Math/Vector2.h"
#include "Library/Menu/MenuItem.h"

class MenuText : public MenuItem
{
public:
    const char* GetClassName() const override { return "MenuText"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // The text keys without a section of their own.
    void MembersSerialize(Serializer* serializer);

    void SetText(const char* newText);
    void SetTextId(int id);
    void SetCurrentPage(int page) { currentPage = page; }
    int GetCurrentPage() const { return currentPage; }
    int GetPageCount() const { return pageCount; }

    void DoUpdate(MenuTraversalState*) override {}
    void DoRender(MenuTraversalState* state) override;
    void RenderStrikeThrough(MenuTraversalState* state);

    String text;
    int textId = -1;
    int textHAlign = 2;
    int textVAlign = 2;
    Color textColor = Color::WHITE;
    Color disabledTextColor = Color(150, 150, 150, 255);
    String fontName = "normal";
    Vector2 fontScale = Vector2(1.0f, 1.0f);
    bool dynamicScale = true;
    bool drawShadowed = false;
    Color shadowColor = Color::BLACK;
    int currentPage = 0;
    int pageCount = -1;
    bool strikeThrough = false;
    Color strikeThroughColor = Color::WHITE;
    float strikeThroughAngle = 0.0f;
};
