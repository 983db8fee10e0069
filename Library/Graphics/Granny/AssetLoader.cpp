/*
 * Unregisters a dying loader, unless another has taken its place.
 */
#include "Library/Graphics/Granny/AssetLoader.h"

AssetLoader::~AssetLoader()
{
    if (current == this)
        current = nullptr;
}
