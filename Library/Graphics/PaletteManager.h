#pragma once
// The shared colour palettes of textures. Least form until the rendering core
// is built; the main program creates it during start-up.

#include "Library/Base/Singleton.h"

class PaletteManager : public Singleton<PaletteManager>
{
public:
};
