#pragma once
// One static object per class registers it in the factory of its base:
//   static FactoryRegister<Object, Torch> registerTorch("Torch");
// The name is the class's own explicit class name.

#include "Library/Main/GenericFactory.h"

template <class T, class Class> class FactoryRegister
{
public:
    explicit FactoryRegister(const char* name)
    {
        GenericFactory<T>::Instance()->Register(name, &CreateInstance, &TypeEquals);
    }

    // Allocated with whatever heap hint the caller has in force.
    static T* CreateInstance() { return new Class(); }
    // True for a Class or anything derived from it.
    static bool TypeEquals(T* object) { return object != nullptr && dynamic_cast<Class*>(object) != nullptr; }
};
