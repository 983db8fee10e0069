/*
 * Ties a size to at most one counted texture reference: both Create overloads release the old
 * texture first, and Destroy drops only a reference that Create took.
 */
#include "Library/Graphics/RenderTarget.h"

#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"

void RenderTarget::Create(int w, int h, ImageFormat format)
{
    Destroy();
    SetSize(w, h);
    texture = TextureManager::Instance().CreateRenderTarget(w, h, format);
    ownsReference = texture != nullptr;
}

void RenderTarget::Create(int w, int h, RenderTarget* parent, unsigned offset, ImageFormat format)
{
    Destroy();
    SetSize(w, h);
    texture = TextureManager::Instance().CreateRenderTarget(w, h, format, parent, offset);
    ownsReference = texture != nullptr;
}

void RenderTarget::Destroy()
{
    if (texture && ownsReference)
        texture->RemoveReference();
    // Clearing both fields makes a repeated Destroy, such as the destructor's, harmless.
    texture = nullptr;
    ownsReference = false;
}
