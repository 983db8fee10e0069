#pragma once
// A material of a mesh: its name and the textures it draws with. Least form
// until the rendering core is built.

#include "Library/Util/String.h"

#include <vector>

class Texture;

class BaseMaterial
{
public:
    explicit BaseMaterial(const char* name_) : name(name_) {}
    virtual ~BaseMaterial() = default;

    const char* GetName() const { return name.c_str(); }

    // Not owned.
    std::vector<Texture*> textures;

private:
    String name;
};
