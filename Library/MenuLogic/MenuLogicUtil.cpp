/*
 * Lets the menu logics reach message data and front-menu items without testing each step. A
 * missing menu, item or sender comes out as null and the next helper accepts it, so
 * TextOf(FrontItem(name)) needs just one test at the end.
 */
#include "Library/MenuLogic/MenuLogicUtil.h"

#include "Library/File/wii/StdFile.h"
#include "Library/Menu/Items/MenuButton.h"
#include "Library/Menu/Items/MenuText.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Message/MessageServer.h"

namespace MenuLogicUtil
{

bool IsMessage(int id, const char* name) { return id == MessageServer::Instance().GetMessageId(name); }

void CheckDisc() { StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, false, true); }

const char* Argument(void* data)
{
    // The cast checks nothing, so data must be null or point to a MenuMessage.
    const MenuMessage* message = static_cast<const MenuMessage*>(data);
    return message != nullptr && message->data != nullptr ? message->data : "";
}

MenuItem* Sender(void* data)
{
    const MenuMessage* message = static_cast<const MenuMessage*>(data);
    return message != nullptr ? message->sender : nullptr;
}

MenuText* TextOf(MenuItem* item)
{
    // dynamic_cast turns a null item into null, so it falls through both tests.
    if (auto* text = dynamic_cast<MenuText*>(item))
        return text;
    if (auto* button = dynamic_cast<MenuButton*>(item))
        return button->GetCaption();
    return nullptr;
}

Menu* FrontMenu() { return MenuManager::Instance().GetFrontMenu(); }

MenuItem* FrontItem(const char* name)
{
    Menu* front = FrontMenu();
    return front != nullptr ? front->GetItem(name) : nullptr;
}

void SetEnabled(MenuItem* item, bool enabled)
{
    if (item != nullptr)
        item->SetBoolState(MenuItem::STATE_ENABLED, enabled, true);
}

} // namespace MenuLogicUtil
