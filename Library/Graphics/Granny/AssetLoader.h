#pragma once
// What engine code needs of the game's asset manager: animated models and
// animations by file name. The asset manager lives in the game, so it
// registers itself here when it starts; without it nothing loads.

class GrannyAnimation;
class GrannyModel;

class AssetLoader
{
public:
    virtual ~AssetLoader();

    virtual GrannyModel* CreateGrannyModel(const char* name, const char* extraTexturePaths, unsigned flags) = 0;
    virtual GrannyAnimation* LoadGrannyAnimation(const char* name, GrannyModel* model, bool leavePacked) = 0;

    // Null before the game's asset manager starts and after it ends.
    static AssetLoader* Get() { return current; }
    static void Set(AssetLoader* loader) { current = loader; }

private:
    static inline AssetLoader* current = nullptr;
};
