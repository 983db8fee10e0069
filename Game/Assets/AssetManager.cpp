/*
 * Finds or loads model and animation files by name and hands out what they contain. Files live in
 * one of two scenes: a global scene owned here, and the level scene, which is the Granny singleton
 * itself. Searches try the global scene first and the level scene only when LoadIntoLevelScene
 * allows it; new files go to the scene LoadScene picks. Init creates the global scene, so it must
 * run before anything is loaded there, while leaving a level unloads through the singleton.
 */
#include "Game/Assets/AssetManager.h"

#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyFile.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Platform/Platform.h"

#include <vector>

AssetManager::AssetManager()
{
    // The kit wrapper outlives the manager, whose global scene tells it about
    // every animation that goes.
    Granny::Instance();
    for (AssetType& type : assetTypeStack)
        type = AT_LEVEL;
}

// Covers a manager destroyed without Exit; after Exit the pointer is null and this does nothing.
AssetManager::~AssetManager() { DeleteGlobalScene(); }

// May be called again: an existing global scene is kept, and only the registrations are repeated.
void AssetManager::Init()
{
    if (globalScene == nullptr)
        globalScene = new GrannyScene();
    Granny::Instance().globalScene = globalScene;
    AssetLoader::Set(this);
}

void AssetManager::Exit()
{
    // Clears the registration only if it is still this manager's, so a loader set later stays in
    // place.
    if (AssetLoader::Get() == this)
        AssetLoader::Set(nullptr);
    DeleteGlobalScene();
}

void AssetManager::DeleteGlobalScene()
{
    if (globalScene == nullptr)
        return;
    GrannyScene* scene = globalScene;
    // Cleared before the delete because destroying the scene's animations can lead back to
    // OnAnimationDestroyed, which must not call into a scene that is half gone.
    globalScene = nullptr;
    delete scene;
    if (Granny::Instance().globalScene == scene)
        Granny::Instance().globalScene = nullptr;
}

void AssetManager::OnLevelInit() {}

void AssetManager::OnLevelExit()
{
    Granny::Instance().UnloadAll();
}

void AssetManager::Update(float deltaTime)
{
    Granny::Instance().Update(deltaTime);
}

void AssetManager::PushAssetType(AssetType type)
{
    // `stackIndex` is the index of the current entry, not a count. The base takes one slot, so at
    // most STACK_SIZE - 1 pushes fit.
    if (stackIndex + 1 >= STACK_SIZE)
    {
        Error("AssetManager: the asset type stack is full (%d entries)\n", STACK_SIZE);
        return;
    }
    assetTypeStack[++stackIndex] = type;
}

void AssetManager::PopAssetType()
{
    if (stackIndex == 0)
    {
        Error("AssetManager: pop of the asset type stack at its base\n");
        return;
    }
    --stackIndex;
}

// Returns null when the global scene is chosen before Init or after Exit, so callers must check.
GrannyScene* AssetManager::LoadScene() const
{
    return LoadIntoLevelScene() ? static_cast<GrannyScene*>(&Granny::Instance()) : globalScene;
}

// A file may have been found in a scene other than the one new loads go to now, and its templates
// have to be asked of its owner.
GrannyScene* AssetManager::SceneOf(const GrannyFile* file) const
{
    if (file != nullptr && file->GetScene() != nullptr)
        return file->GetScene();
    return LoadScene();
}

GrannyFile* AssetManager::FindInScenes(const char* name, bool byCommonName) const
{
    if (globalScene != nullptr)
        if (GrannyFile* file = globalScene->GetLoadedGrannyFile(name, byCommonName))
            return file;
    // While loading globally, a copy in the level scene is ignored. The file is then loaded into
    // the global scene too, and does not depend on the level's lifetime.
    if (LoadIntoLevelScene())
        return Granny::Instance().GetLoadedGrannyFile(name, byCommonName);
    return nullptr;
}

// Lists the Textures folder beside the file's own folder, then the one a level higher, then the
// caller's paths. A file in Data/Props/Models gets Data/Props/Textures and Data/Textures.
String AssetManager::BuildTexturePaths(const char* name, const char* extraTexturePaths) const
{
    String dataPath = Granny::Instance().GetDataPath(name, nullptr);
    // Must come before the path is split into folders below.
    FileSystem::FixPathDelimiters(dataPath);
    if (dataPath.IsEmpty())
        return String();
    const String folder = Filename::GetFilenamePath(dataPath.c_str());
    const String up = Filename::OneLevelUp(folder);
    const String upTwice = Filename::OneLevelUp(up);
    String paths = Filename::IncludeTrailingPathDelimiter(up) + "Textures;" +
                   Filename::IncludeTrailingPathDelimiter(upTwice) + "Textures";
    if (extraTexturePaths != nullptr && *extraTexturePaths != '\0')
    {
        paths += ";";
        paths += extraTexturePaths;
    }
    return paths;
}

// Flags and extra texture paths matter only for the first load; a file already in a searched scene
// is returned as it is. A missing file gives null.
GrannyFile* AssetManager::CreateGrannyFile(const char* name, const char* extraTexturePaths, unsigned flags)
{
    if (name == nullptr)
        return nullptr;
    if (GrannyFile* file = FindInScenes(name, true))
        return file;
    const String dataPath = Granny::Instance().GetDataPath(name, nullptr);
    // Catches a file already loaded under another name. It keeps its first common name, so this
    // second name is resolved by path each time.
    if (GrannyFile* file = FindInScenes(dataPath.c_str(), false))
        return file;
    if (!FileSystem::Instance().FileExists(dataPath.c_str(), true))
        return nullptr;
    const String texturePaths = BuildTexturePaths(name, extraTexturePaths);
    GrannyScene* scene = LoadScene();
    if (scene == nullptr)
        return nullptr;
    // Models never bring their animations: those come through LoadGrannyAnimation.
    GrannyFile* file = scene->Load(dataPath.c_str(), texturePaths.c_str(), flags | GrannyScene::LOADFLAG_IGNORE_ANIMATIONS);
    if (file != nullptr)
        file->SetCommonName(name);
    return file;
}

// The file is shared between calls, and the model comes from its first template; further templates
// in the file are not used.
GrannyModel* AssetManager::CreateGrannyModel(const char* name, const char* extraTexturePaths, unsigned flags)
{
    GrannyFile* file = CreateGrannyFile(name, extraTexturePaths, flags);
    GrannyScene* scene = file != nullptr ? SceneOf(file) : nullptr;
    if (scene == nullptr)
        return nullptr;
    std::vector<GrannyModelTemplate*> templates;
    scene->GetModelTemplates(file, templates);
    if (templates.empty())
        return nullptr;
    // Named again only when the name differs: a template loaded during
    // one-time initialisation keeps the name block it got then.
    String fileName = Filename::GetFilenameNoPath(name);
    if (!(templates.front()->originalFileName == fileName))
        templates.front()->originalFileName = std::move(fileName);
    return templates.front()->InstantiateModel();
}

GrannyModel* AssetManager::CreateGrannyModelMesh(const char* modelName, const char* meshName,
                                                 const char* extraTexturePaths, unsigned flags)
{
    GrannyModel* model = CreateGrannyModel(modelName, extraTexturePaths, flags);
    if (model == nullptr)
        return nullptr;
    GrannyFile* meshFile = CreateGrannyFile(meshName, extraTexturePaths, flags);
    model->SetMeshTemplates(meshFile, true);
    // Render order and bounding sphere are worked out after the mesh templates are set, so that
    // they match the new meshes.
    model->UpdateRenderOrder();
    model->ComputeBoundingSphere();
    return model;
}

// Returns the first animation of the file, loading it if needed, and attaches it to `model` when
// one is given.
GrannyAnimation* AssetManager::LoadGrannyAnimation(const char* name, GrannyModel* model, bool leavePacked)
{
    if (name == nullptr)
        return nullptr;
    Granny& granny = Granny::Instance();
    Granny::FileType type = Granny::FT_NORMAL;
    // The hint covers only the path lookup and must be popped before the loading below, which
    // should not run under it.
    PushHint(HEAPHINT_MEM1_TEMP);
    const String dataPath = granny.GetDataPath(name, &type);
    PopHint();
    if (type != Granny::FT_COMPRESSED)
        leavePacked = false;
    GrannyScene* scene = globalScene;
    GrannyFile* file = globalScene != nullptr ? globalScene->GetLoadedGrannyFile(dataPath.c_str(), false) : nullptr;
    if (file == nullptr && LoadIntoLevelScene())
    {
        // `scene` must follow the place where the file was found, because the animations are
        // requested from it further down.
        scene = &granny;
        file = granny.GetLoadedGrannyFile(dataPath.c_str(), false);
    }
    if (file == nullptr)
    {
        if (!FileSystem::Instance().FileExists(dataPath.c_str(), true))
        {
            Warning("Animation '%s' not found!\n", name);
            return nullptr;
        }
        scene = LoadScene();
        if (scene == nullptr)
            return nullptr;
        file = scene->LoadAnimation(dataPath.c_str(), leavePacked ? GrannyScene::LOADFLAG_LEAVE_COMPRESSED
                                                                  : GrannyScene::LOADFLAG_DEFAULT);
    }
    std::vector<GrannyAnimation*> animations;
    if (file != nullptr && scene != nullptr)
        scene->GetAnimations(file, animations);
    if (animations.empty())
    {
        Warning("File '%s' does not contain any animations!\n", name);
        return nullptr;
    }
    GrannyAnimation* animation = animations.front();
    if (model != nullptr)
    {
        GrannyModelTemplate* modelTemplate = model->GetModelTemplate();
        // FindAnimation answers -1 when the template lacks the animation, which is then added
        // there. If the template has it already, or there is no template, the model gets its own
        // tracker, but never a second one for the same animation.
        if (modelTemplate != nullptr && modelTemplate->FindAnimation(animation) == static_cast<unsigned>(-1))
            modelTemplate->AddAnimation(animation);
        else if (model->GetAnimationTracker(animation) == nullptr)
            model->AddAnimationTracker(animation);
    }
    return animation;
}

void AssetManager::OnAnimationDestroyed(GrannyAnimation* animation)
{
    // The qualified name bypasses virtual dispatch and runs the GrannyScene version. Both scenes
    // are told, since an animation from one may be attached to a model from the other.
    Granny::Instance().GrannyScene::OnAnimationDestroyed(animation);
    if (globalScene != nullptr)
        globalScene->OnAnimationDestroyed(animation);
}
