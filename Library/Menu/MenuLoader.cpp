/*
 * Turns a screen description into a live Menu registered with MenuManager. Build holds the common
 * sequence and takes the reading step as a lambda, which LoadMenu fills from files and
 * LoadMenuFromMemory from a buffer. While parsing, SerializeCallback puts each created object into
 * a temporary Cast; SetupHierarchy then derives the tree from the objects' names, HandlePlatform
 * prunes it, and the menu loads its assets and runs its loaded commands. The Cast answers for the
 * objects during the load and gives up those that found a place before it is cleared.
 */
#include "Library/Menu/MenuLoader.h"

#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"
#include "Library/Main/BinaryXmlSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Main/XmlSerializer.h"
#include "Library/Menu/Effects/MenuEffects.h"
#include "Library/Menu/Menu.h"
#include "Library/Menu/MenuItem.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/String.h"
#include "Library/Xml/BinaryXml.h"

#include <vector>

// The order matters: the platform pass needs the parent links, and assets load only after foreign
// items are gone. A failed parse does not stop the sequence, so the caller then gets a registered
// menu with whatever was read, possibly nothing.
template <class Parse> Menu* MenuLoader::Build(const char* name, bool persistent, Parse parse)
{
    if (name == nullptr)
        return nullptr;
    MenuManager& manager = MenuManager::Instance();
    PushHeapAllocDirection(HEAPALLOC_DIRECTION_RIGHT);
    // A second load of the same name gives back the first menu; its persistent flag stays as it
    // was.
    if (manager.IsMenuLoaded(name))
    {
        Menu* loaded = manager.GetMenu(name);
        PopHeapAllocDirection();
        return loaded;
    }
    Cast cast{String(name), String("<CP>\\Menu\\Screens\\"), Cast::GROUP_GAMESTATE};
    Menu* menu = manager.GetMenu(name);
    if (menu == nullptr)
        menu = manager.CreateNewActiveMenu(name, persistent);
    // The menu is listed under its own name so that MenuManager::GetParent can find it: for an
    // item "Main|Ok" the parent looked up is "Main".
    cast.AddMember(menu, name, false, false);

    CreateDelegate callback(this, &MenuLoader::SerializeCallback);
    parse(&cast, &callback);
    SetupHierarchy(&cast, menu);
    HandlePlatform(&cast);
    // Marked before the assets and loaded commands, so a command that shows or loads this same
    // menu finds it loaded and does not start a second Build.
    manager.SetMenuLoaded(menu);

    BeginAllocGroup(ALLOCGROUP_MENU);
    menu->LoadAssets();
    EndAllocGroup();

    // Its loaded commands run while it is in front, so that they reach the
    // logics it names.
    manager.AddToVisibleList(menu);
    menu->OnLoaded();
    manager.RemoveFromVisibleList(menu, false);

    // Objects not attached anywhere (orphans, unknown kinds) are the list's
    // alone; they go with it.
    for (unsigned i = 0; i < cast.GetMemberCount(); ++i)
    {
        CastMember* member = cast.GetMember(i);
        if (member->object == menu || !member->dynamic)
            continue;
        MenuItem* item = dynamic_cast<MenuItem*>(member->object);
        // Every effect counts as attached, because SetupHierarchy gives it to a group or to the
        // menu. An item counts only with a parent: "Main|A|B" without a "Main|A" in the list has
        // none.
        const bool attached = item != nullptr ? (item->GetParent() != nullptr)
                                              : dynamic_cast<MenuEffect*>(member->object) != nullptr;
        if (attached)
            member->dynamic = false;
    }
    cast.Clear(true);
    PopHeapAllocDirection();
    return menu;
}

namespace
{
// The class of the first element, in file order, that asks to be created and
// names a class the factory lacks; null when there is none. The tree has
// passed BinaryXml::Check, so the walk is bounded and stays in the buffer.
const char* MenuLoaderUnknownClass(const BinaryXmlNode& node)
{
    if (node.GetAttributeValueBool("dynamic", false) &&
        !GenericFactory<Object>::Instance()->IsRegistered(node.GetNodeName()))
        return node.GetNodeName();
    BinaryXmlNode child = node.GetChild(0);
    for (int i = 0; i < node.GetNumChildren() && child.IsValid(); ++i)
    {
        if (const char* unknown = MenuLoaderUnknownClass(child))
            return unknown;
        child = child.GetNextSibling();
    }
    return nullptr;
}
} // namespace

Menu* MenuLoader::LoadMenu(const char* name, bool persistent)
{
    return Build(name, persistent,
                 [name](Cast* cast, CreateDelegate* callback)
                 {
                     String binary;
                     binary.Format("<PP>%s%s.%s", "\\Menu\\Screens\\", name, "binxml");
                     String text;
                     text.Format("<CP>%s%s.%s", "\\Menu\\Screens\\", name, "xml");
                     // A damaged binary screen (the reader names the fault) gives way to
                     // the text copy; so does one naming a class the game lacks, which in
                     // a machine-made file is damage, when the text copy is there.
                     FileSystem& fileSystem = FileSystem::Instance();
                     // The document is read and checked whole before anything is parsed into the
                     // list; once objects were added, turning to the text copy would leave both
                     // sets in it.
                     BinaryXml document;
                     if (!fileSystem.FileExists(binary.c_str(), true))
                     {
                         Message("MenuLoader: the binary screen '%s' is missing; its text copy '%s' is read\n",
                                 binary.c_str(), text.c_str());
                     }
                     else if (!BinaryXmlSerializer::ReadFile(binary.c_str(), document))
                     {
                         Error("MenuLoader: the binary screen '%s' is refused; its text copy '%s' is read\n",
                               binary.c_str(), text.c_str());
                     }
                     else if (const char* unknown = MenuLoaderUnknownClass(document.GetRoot());
                              unknown != nullptr && fileSystem.FileExists(text.c_str(), true))
                     {
                         Error("MenuLoader: the binary screen '%s' names the class [%s], which the game lacks; "
                               "its text copy '%s' is read\n",
                               binary.c_str(), unknown, text.c_str());
                     }
                     else
                     {
                         // Also reached when a class is unknown but no text copy exists;
                         // SerializeCallback then has no object to return for that class.
                         BinaryXmlSerializer::ParseDocument(document, binary.c_str(), cast, callback);
                         return;
                     }
                     XmlSerializer::ParseFile(text.c_str(), cast, callback);
                 });
}

Menu* MenuLoader::LoadMenuFromMemory(const char* name, bool persistent, const char* sourceName, const void* data,
                                     unsigned length, bool binary)
{
    return Build(name, persistent,
                 [&](Cast* cast, CreateDelegate* callback)
                 {
                     // Without data the menu is still created, marked loaded and returned, just
                     // without items.
                     if (data == nullptr)
                         return;
                     if (!binary)
                     {
                         XmlSerializer::ParseText(static_cast<const char*>(data), static_cast<int>(length),
                                                  sourceName, cast, callback);
                         return;
                     }
                     BinaryXml document;
                     if (document.ReadFromMemory(static_cast<const uint8_t*>(data), length))
                         BinaryXmlSerializer::ParseDocument(document, sourceName, cast, callback);
                     else
                         Error("MenuLoader: '%s' is not binary XML\n", sourceName);
                 });
}

Object* MenuLoader::SerializeCallback(Cast* cast, const char* className, const char* objectName)
{
    BeginAllocGroup(ALLOCGROUP_MENU);
    Object* object = GenericFactory<Object>::Instance()->Create(className, true);
    EndAllocGroup();
    if (object == nullptr)
        return nullptr;
    cast->AddMember(object, objectName, true, false);
    return object;
}

// Runs after the whole document is parsed, so a parent is found wherever it stands in the file.
// Children are added in list order.
void MenuLoader::SetupHierarchy(Cast* cast, Menu* menu)
{
    for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
    {
        Object* object = cast->GetMember(i)->object;
        if (MenuEffect* effect = dynamic_cast<MenuEffect*>(object))
        {
            // An effect whose name places it under anything but a group, such as an item, goes to
            // the menu.
            if (MenuEffectGroup* group = dynamic_cast<MenuEffectGroup*>(MenuManager::GetParent(effect, cast)))
                group->AddEffect(effect);
            else
                menu->AddEffect(effect);
            continue;
        }
        SetupParent(object, cast, menu);
    }
}

// An item whose parent is neither the menu nor an item is left unlinked here, and Build then
// leaves it to the list to delete.
void MenuLoader::SetupParent(Object* object, Cast* cast, Menu* menu)
{
    MenuItem* item = dynamic_cast<MenuItem*>(object);
    if (item == nullptr)
        return;
    item->SetMenu(menu);
    Object* parent = MenuManager::GetParent(item, cast);
    if (parent == menu)
        menu->AddItem(item);
    else if (MenuItem* parentItem = dynamic_cast<MenuItem*>(parent))
        parentItem->AddChild(item);
}

namespace
{
// Takes the item and its subtree out of the list (they are deleted with it).
void MenuLoaderForget(Cast* cast, MenuItem* item)
{
    // Without this the list would keep pointers to deleted objects, and the loop over its members
    // in Build would read them.
    cast->RemoveMember(item);
    for (int i = 0; i < item->GetChildCount(); ++i)
        MenuLoaderForget(cast, item->GetChild(i));
}
} // namespace

void MenuLoader::HandlePlatform(Cast* cast)
{
    std::vector<MenuItem*> foreign;
    for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
        if (MenuItem* item = dynamic_cast<MenuItem*>(cast->GetMember(i)->object))
            if (item->platform != MenuItem::PLATFORM_ALL && item->platform != MenuItem::PLATFORM_WII)
                foreign.push_back(item);
    // An item below another foreign one goes with its ancestor; decided
    // before anything is deleted.
    std::vector<MenuItem*> roots;
    // With a foreign A holding a foreign B, both are collected but only A becomes a root; deleting
    // B as well would free it twice.
    for (MenuItem* item : foreign)
    {
        bool underForeign = false;
        for (MenuItem* up = item->GetParent(); up != nullptr && !underForeign; up = up->GetParent())
            for (MenuItem* other : foreign)
                if (other == up)
                    underForeign = true;
        if (!underForeign)
            roots.push_back(item);
    }
    for (MenuItem* item : roots)
    {
        MenuLoaderForget(cast, item);
        // The parent has to let go first, or its children would still hold the deleted item. A
        // foreign item without a parent is deleted too.
        if (item->GetParent() != nullptr)
            item->GetParent()->RemoveChild(item);
        delete item;
    }
}
