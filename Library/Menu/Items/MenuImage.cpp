/*
 * Draws a quad with one texture, or a plain tinted one if there is none. The item holds one
 * counted reference to its texture, taken on loading or when a caller passes a texture in, and
 * given back on unloading, replacement or destruction. DoRender turns the item's rectangle into
 * screen corners and the texel rectangle into texture coordinates, then draws both with the chosen
 * filter.
 */
#include "Library/Menu/Items/MenuImage.h"

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Menu/MenuTraversalState.h"

#include <cmath>

namespace
{
FactoryRegister<MenuItem, MenuGroup> registerMenuGroup("MenuGroup");
FactoryRegister<Object, MenuGroup> registerMenuGroupObject("MenuGroup");
FactoryRegister<MenuItem, MenuImage> registerMenuImage("MenuImage");
FactoryRegister<Object, MenuImage> registerMenuImageObject("MenuImage");
} // namespace

MenuImage::~MenuImage()
{
    ReleaseTexture();
}

void MenuImage::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MenuImage", name);
    SerializeImage(serializer, name);
    serializer->SectionEnd();
}

// Opens no section itself, so that MenuButton can write the same keys inside its own section.
void MenuImage::SerializeImage(Serializer* serializer, const char* name)
{
    serializer->Hint("Texture", "filename");
    serializer->Update("Texture", textureName);
    serializer->Update("TextureRect", &uvRect);
    serializer->Update("Color", &color);
    serializer->Update("BilinearFiltering", &bilinearFiltering);
    MenuItem::Serialize(serializer, name);
}

void MenuImage::ReleaseTexture()
{
    if (texture != nullptr)
        texture->RemoveReference();
    // Cleared so that a second release, as when the destructor follows UnloadAssets, does nothing.
    texture = nullptr;
}

void MenuImage::LoadAssets()
{
    // Loading twice in a row must not leave the first reference behind.
    ReleaseTexture();
    if (textureName.Length() > 0)
        texture = TextureManager::Instance().Load(textureName.c_str(), 1, false, true, true, REQUEST_PRIORITY_HIGH,
                                                  HEAPHINT_MEM2, -1, 7);
    MenuItem::LoadAssets();
}

void MenuImage::UnloadAssets()
{
    MenuItem::UnloadAssets();
    ReleaseTexture();
}

void MenuImage::ChangeTexture(Texture* newTexture)
{
    // The new reference is taken before the old one goes: if both are the same texture, its count
    // cannot fall to zero in between.
    if (newTexture != nullptr)
        newTexture->AddReference();
    ReleaseTexture();
    texture = newTexture;
}

void MenuImage::SetTexture(Texture* newTexture)
{
    if (newTexture != nullptr)
        newTexture->AddReference();
    texture = newTexture;
}

void MenuImage::DoRender(MenuTraversalState* state)
{
    Vector2 corners[4];
    state->menuRectStack.Transform(alignedRect, corners);
    const Color tint = state->Tint(color);
    const Color colors[4] = {tint, tint, tint, tint};
    // Width and height are replaced separately, so a rectangle may give one and leave the other to
    // the texture.
    float width = uvRect.width;
    float height = uvRect.height;
    if (texture != nullptr && std::fabs(width) <= Math::FLOAT_EPSILON)
        width = static_cast<float>(texture->GetWidth());
    if (texture != nullptr && std::fabs(height) <= Math::FLOAT_EPSILON)
        height = static_cast<float>(texture->GetHeight());
    const float u = uvRect.x;
    const float v = uvRect.y;
    // The order must match that of the corners, or the picture would be turned or mirrored.
    Vector2 uvs[4] = {{u, v}, {u + width, v}, {u + width, v + height}, {u, v + height}};
    // Texels become fractions of the texture: on a 256 by 128 texture, the rectangle (64, 32, 128,
    // 64) runs from 0.25 to 0.75 on both axes. The size check avoids a division by zero.
    if (texture != nullptr && texture->GetWidth() > 0 && texture->GetHeight() > 0)
        for (Vector2& uv : uvs)
        {
            uv.x /= static_cast<float>(texture->GetWidth());
            uv.y /= static_cast<float>(texture->GetHeight());
        }
    using R = RenderStates;
    RenderStatesBuffer pushed;
    const int filter = bilinearFiltering ? R::FILTER_LINEAR : R::FILTER_POINT;
    // With no mip filter, only the base level is sampled, however small the quad gets.
    pushed.Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_NONE));
    pushed.Set(R::SAMPLER_MINFILTER, filter);
    pushed.Set(R::SAMPLER_MAGFILTER, filter);
    Align2d::CorrectRatio(corners, 4);
    Render2d::Instance().RenderQuad(corners, texture, colors, uvs, bilinearFiltering, nullptr);
    // Ends the state changes once the quad is drawn, so that they do not reach the next item.
    pushed.Reset();
}
