#pragma once
// Mixed into objects that are placed from level data and can be put back at
// their start placement. Such an object calls StoreStartPosition each time
// its placement has been read; nothing is kept yet.

class RenderObject;

class RepositionableObject
{
public:
    // The render object it belongs to is not kept.
    explicit RepositionableObject(RenderObject*) {}
    virtual ~RepositionableObject() = default;

    void StoreStartPosition() {}
};
