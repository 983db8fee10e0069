#pragma once
// A plain container (MenuGroup) and a textured, tinted quad (MenuImage).

#include "Library/Menu/MenuItem.h"
#include "Library/Util/FRect.h"

class Texture;

class MenuGroup : public MenuItem
{
public:
    const char* GetClassName() const override { return "MenuGroup"; }
};

class MenuImage : public MenuItem
{
public:
    MenuImage() = default;
    ~MenuImage() override;

    const char* GetClassName() const override { return "MenuImage"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void LoadAssets() override;
    void UnloadAssets() override;
    void DoUpdate(MenuTraversalState*) override {}
    void DoRender(MenuTraversalState* state) override;

    // Takes a reference to the new texture and gives back the old one.
    void ChangeTexture(Texture* newTexture);
    // Takes a reference; for an image that holds none.
    void SetTexture(Texture* newTexture);
    Texture* GetTexture() const { return texture; }

    String textureName;
    FRect uvRect = FRect(0.0f, 0.0f, 0.0f, 0.0f); // texels; 0 stands for the whole extent
    Color color = Color::WHITE;
    bool bilinearFiltering = true;

protected:
    // The image's own keys and then the item's.
    void SerializeImage(Serializer* serializer, const char* name);
    void ReleaseTexture();

    Texture* texture = nullptr;
};
