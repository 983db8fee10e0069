#pragma once
// Books loaded assets under an asset type (global or per level). Least form
// until the asset manager is built: it keeps the stack of asset types.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

#include <vector>

class GrannyAnimation;
class GrannyModel;

class AssetManager : public Singleton<AssetManager>
{
public:
    enum AssetType
    {
        AT_GLOBAL = 0,
        AT_LEVEL = 1,
    };

    void Init() { CallTrace::Record("AssetManager::Init"); }
    void Exit() { CallTrace::Record("AssetManager::Exit"); }
    void OnLevelInit() { CallTrace::Record("AssetManager::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("AssetManager::OnLevelExit"); }
    void Update(float) { CallTrace::Record("AssetManager::Update"); }
    void PushAssetType(AssetType type)
    {
        CallTrace::Record("AssetManager::PushAssetType");
        assetTypes.push_back(type);
    }
    void PopAssetType()
    {
        CallTrace::Record("AssetManager::PopAssetType");
        if (!assetTypes.empty())
            assetTypes.pop_back();
    }
    // Loads the animation file for the model and adds it to the model's
    // template; null on failure. No file loads in this form.
    GrannyAnimation* LoadGrannyAnimation(const char*, GrannyModel*, bool)
    {
        CallTrace::Record("AssetManager::LoadGrannyAnimation");
        return nullptr;
    }
    // AT_LEVEL while nothing is pushed.
    AssetType GetAssetType() const { return assetTypes.empty() ? AT_LEVEL : assetTypes.back(); }

private:
    std::vector<AssetType> assetTypes;
};
