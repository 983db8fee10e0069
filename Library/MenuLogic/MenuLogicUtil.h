#pragma once
// Small helpers the front-end logics share: message names, the argument of
// a menu message and the items of the front menu.

class Menu;
class MenuItem;
class MenuText;

namespace MenuLogicUtil
{
bool IsMessage(int id, const char* name);
// The argument text of a menu message ("" for none or no message).
const char* Argument(void* data);
MenuItem* Sender(void* data);
// The text of a text item, or the caption of a button.
MenuText* TextOf(MenuItem* item);
Menu* FrontMenu();
MenuItem* FrontItem(const char* name);
void SetEnabled(MenuItem* item, bool enabled);
// The check of the disc (and its error screen) the in-game choices make first.
void CheckDisc();
} // namespace MenuLogicUtil
