#pragma once
// Creates objects by class name while a settings file is read.

class Cast;
class Object;

class DynamicObjectCreator
{
public:
    virtual ~DynamicObjectCreator() = default;
    // Creates an object of the named class, enters it in the cast as a
    // dynamic member under objectName and returns it; null when the class is
    // unknown.
    virtual Object* CreateDynamicObject(Cast* cast, const char* className, const char* objectName) = 0;
};
