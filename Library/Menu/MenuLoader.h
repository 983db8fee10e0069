#pragma once
// Builds a menu from its screen file: the binary XML form under the platform
// path first, else the XML form under the common path. Holds no state.

class Cast;
class Menu;
class Object;

class MenuLoader
{
public:
    Menu* LoadMenu(const char* name, bool persistent);
    // Creates the object of a node; the list takes it under objectName.
    Object* SerializeCallback(Cast* cast, const char* className, const char* objectName);
    void SetupHierarchy(Cast* cast, Menu* menu);
    void SetupParent(Object* object, Cast* cast, Menu* menu);
    // Items of another platform go, with their subtrees.
    void HandlePlatform(Cast* cast);
};
