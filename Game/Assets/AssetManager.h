#pragma once
// The front through which the game loads animation-kit content by name:
// whole kit files, animated models made from them, models with meshes of a
// second file, and animations attached to a model. A small stack of asset
// types decides which scene receives a load: the global scene (content that
// lives for the whole run) or the level scene (emptied at every level exit).

#include "Library/Base/Singleton.h"
#include "Library/Graphics/Granny/AssetLoader.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Util/String.h"

class GrannyAnimation;
class GrannyFile;
class GrannyModel;

class AssetManager : public Singleton<AssetManager>, public AssetLoader
{
public:
    enum AssetType
    {
        AT_GLOBAL = 0,
        AT_LEVEL = 1,
    };
    static constexpr int STACK_SIZE = 8;
    // The editor hint of a settings section whose file names are textures.
    static constexpr const char* TEXTURE_FILE_HINT = "texture file";
    // The same for model and animation files.
    static constexpr const char* GRANNY_FILE_HINT = "granny file";

    AssetManager();
    ~AssetManager() override;

    // Creates the global scene and hands it to the kit wrapper; the engine
    // loads through the manager from now on.
    void Init();
    void Exit();
    void OnLevelInit();
    // Empties the level scene.
    void OnLevelExit();
    void Update(float deltaTime);

    // The base entry plus 7 pushes; a push beyond or a pop at the base is refused.
    void PushAssetType(AssetType type);
    void PopAssetType();
    AssetType GetCurrentAssetType() const { return assetTypeStack[stackIndex]; }
    bool LoadIntoLevelScene() const { return GetCurrentAssetType() == AT_LEVEL; }

    // A file already loaded under that name: the global scene first, the
    // level scene only while loading into it.
    GrannyFile* FindInScenes(const char* name, bool byCommonName) const;
    GrannyFile* CreateGrannyFile(const char* name, const char* extraTexturePaths, unsigned flags);
    // An instance of the file's first model template, or null.
    GrannyModel* CreateGrannyModel(const char* name, const char* extraTexturePaths, unsigned flags) override;
    // A model from the first file with the meshes of the second.
    GrannyModel* CreateGrannyModelMesh(const char* modelName, const char* meshName, const char* extraTexturePaths,
                                       unsigned flags);
    // The file's first animation, attached to the model when one is given;
    // only a packed file can be left packed.
    GrannyAnimation* LoadGrannyAnimation(const char* name, GrannyModel* model, bool leavePacked) override;
    // "<file's folder>/../Textures;<file's folder>/../../Textures[;extra]";
    // empty when the file's data path is.
    String BuildTexturePaths(const char* name, const char* extraTexturePaths) const;
    void OnAnimationDestroyed(GrannyAnimation* animation);

    GrannyScene* GetGlobalScene() const { return globalScene; }

private:
    void DeleteGlobalScene();
    GrannyScene* SceneOf(const GrannyFile* file) const;
    GrannyScene* LoadScene() const;

    GrannyScene* globalScene = nullptr;
    AssetType assetTypeStack[STACK_SIZE];
    int stackIndex = 0;
};
