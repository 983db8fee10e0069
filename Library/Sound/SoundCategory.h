#pragma once
// A node of a category tree wrapping a kit category. The engine deletes its
// categories at exit; the mix looks the kit's categories up by name instead.

#include "Library/Util/String.h"

#include <vector>

class EventCategory;

class SoundCategory
{
public:
    SoundCategory(const char* name, EventCategory* category) : categoryName(name), eventCategory(category) {}
    ~SoundCategory()
    {
        for (SoundCategory* child : children)
            delete child;
    }
    SoundCategory(const SoundCategory&) = delete;
    SoundCategory& operator=(const SoundCategory&) = delete;

    String categoryName;
    EventCategory* eventCategory = nullptr;
    std::vector<SoundCategory*> children;
};
