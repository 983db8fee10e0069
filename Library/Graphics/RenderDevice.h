#pragma once
// The console's graphics device as the engine sees it: the picture format and
// the cached render state. Least form until the rendering core is built.

class RenderDevice
{
public:
    // Reads the console's picture settings (called by GraphicsManager::Init).
    void Init();
    // True when the console is set to 16:9.
    bool IsWideScreen() const;
    // Marks the cached state unknown so that the next frame sets every state again.
    void SetLost(bool lost) { isLost = lost; }
    void SyncTextureStates(unsigned numTextureStages, bool swapTables, bool indirectTexture);

    // The video output runs at 60 Hz (false at 50 Hz).
    bool is60HzMode = true;
    bool isLost = false;
    // Host addition: texture-stage re-sends (tests).
    unsigned syncTextureStatesCount = 0;
};
