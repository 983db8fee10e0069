#pragma once
// Builds a menu from its screen file: the binary XML form under the platform
// path first, else the XML form under the common path. Holds no state.

#include "Library/Events/Delegate.h"

class Cast;
class Menu;
class Object;

class MenuLoader
{
public:
    using CreateDelegate = Delegate<Object*, Cast*, const char*, const char*>;

    Menu* LoadMenu(const char* name, bool persistent);
    // The same from a screen document in memory (binary XML or XML text);
    // sourceName names it in reports.
    Menu* LoadMenuFromMemory(const char* name, bool persistent, const char* sourceName, const void* data,
                             unsigned length, bool binary);
    // Creates the object of a node; the list takes it under objectName.
    Object* SerializeCallback(Cast* cast, const char* className, const char* objectName);
    void SetupHierarchy(Cast* cast, Menu* menu);
    void SetupParent(Object* object, Cast* cast, Menu* menu);
    // Items of another platform go, with their subtrees.
    void HandlePlatform(Cast* cast);

private:
    // Loads the menu unless it is loaded, reading its objects with `parse`.
    template <class Parse> Menu* Build(const char* name, bool persistent, Parse parse);
};
