/*
 * Loads kit files, wraps their meshes, models and animations in engine objects, and records each
 * object next to the file it came from. Animations are paired with model templates when a track
 * group has the model's name; the match is tried from both sides, so either may be loaded first.
 * An animation can also be kept compressed, in which case CreateAnimation and FreeAnimation count
 * its users and open or close its file. The scene owns what it records and deletes it in
 * UnloadAll.
 */
#include "Library/Graphics/Granny/GrannyScene.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyFile.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Platform/Platform.h"

#include <cstring>

GrannyScene::GrannyScene()
{
    files.reserve(512);
    modelTemplates.reserve(256);
    meshTemplates.reserve(256);
    animations.reserve(512);
}

GrannyScene::~GrannyScene() { UnloadAll(); }

// Strips the folder and the extension, so animations from one file share a short name. A null path
// gives an empty string.
String GrannyScene::CreateTrackerName(const char* fileName)
{
    if (fileName == nullptr)
        return String();
    const String bare = Filename::GetFilenameNoPath(fileName);
    const String name = Filename::GetFilenameNoExt(bare.c_str());
    // A name without an extension stays whole.
    return name.IsEmpty() && bare.Find('.') < 0 ? bare : name;
}

// Returns a file that the scene owns, or null when it cannot be opened, in which case nothing has
// been recorded. An animation file is still treated as a model file when
// LOADFLAG_IGNORE_ANIMATIONS is set, so its meshes and models can be loaded on their own.
GrannyFile* GrannyScene::Load(const char* path, const char* texturePath, unsigned flags)
{
    auto* file = new GrannyFile(this);
    if (!file->Open(path) || file->GetGrannyFileInfo() == nullptr)
    {
        delete file;
        return nullptr;
    }
    const granny_file_info* info = file->GetGrannyFileInfo();
    // The type tree is kept only when the file has meshes and the caller has not asked to ignore
    // them.
    if (GrannyGetMeshCount(info) == 0 || (flags & LOADFLAG_IGNORE_MESHES) != 0)
        file->DiscardTypeTree();
    // A file is either a model file or an animation file.
    if (GrannyGetAnimationCount(info) == 0 || (flags & LOADFLAG_IGNORE_ANIMATIONS) != 0)
    {
        // Meshes must come before models: LoadModels finds a model's meshes by name among the
        // templates already recorded for this file, and would bind none in the other order.
        if ((flags & LOADFLAG_IGNORE_MESHES) == 0)
            LoadMeshes(file, texturePath, flags);
        if ((flags & LOADFLAG_IGNORE_MODELS) == 0)
            LoadModels(file);
    }
    if ((flags & LOADFLAG_IGNORE_ANIMATIONS) == 0)
        LoadAnimations(file);
    files.push_back(file);
    return file;
}

GrannyFile* GrannyScene::LoadAnimation(const char* path, unsigned flags)
{
    auto* file = new GrannyFile(this);
    if ((flags & LOADFLAG_LEAVE_COMPRESSED) != 0)
    {
        if (!file->OpenAndLeaveCompressed(path))
        {
            delete file;
            return nullptr;
        }
        // Stands in for the animation while the file stays compressed. It has a name, so it can be
        // found, but no kit data and therefore no track groups to match; CreateAnimation fills it
        // in and attaches it to models on first use.
        auto* animation = new GrannyAnimation(nullptr, this);
        animation->SetName(CreateTrackerName(file->GetPath().c_str()).c_str());
        animations.push_back({file, animation});
    }
    else
    {
        if (!file->Open(path) || file->GetGrannyFileInfo() == nullptr)
        {
            delete file;
            return nullptr;
        }
        file->DiscardTypeTree();
        LoadAnimations(file);
    }
    files.push_back(file);
    return file;
}

void GrannyScene::LoadMeshes(GrannyFile* file, const char* texturePath, unsigned flags)
{
    const granny_file_info* info = file->GetGrannyFileInfo();
    const int count = GrannyGetMeshCount(info);
    for (int i = 0; i < count; ++i)
    {
        granny_mesh* mesh = GrannyGetMesh(info, i);
        if (mesh == nullptr)
            continue;
        auto* meshTemplate = new GrannyMeshTemplate(mesh);
        if ((flags & LOADFLAG_IGNORE_MATERIALS) == 0 && GrannyGetMeshMaterialBindingCount(mesh) > 0)
            meshTemplate->SetDefaultMaterialSet(
                meshTemplate->CreateMaterialSet(texturePath, (flags & LOADFLAG_IGNORE_TEXTURES) != 0, nullptr));
        // The file is stored with the template because lookups for binding are limited to one
        // file; equal mesh names in two files do not get mixed up.
        meshTemplates.push_back({file, meshTemplate});
    }
}

void GrannyScene::LoadModels(GrannyFile* file)
{
    const granny_file_info* info = file->GetGrannyFileInfo();
    const int count = GrannyGetModelCount(info);
    for (int i = 0; i < count; ++i)
    {
        granny_model* model = GrannyGetModel(info, i);
        const int bones = GrannyGetSkeletonBoneCount(GrannyGetModelSkeleton(model));
        if (model == nullptr || bones > MAX_BONE_COUNT)
        {
            // The skinning buffer holds MAX_BONE_COUNT matrices.
            Error("Granny file '%s': model '%s' has %d bones, more than %d\n", file->GetPath().c_str(),
                  GrannyGetModelName(model) != nullptr ? GrannyGetModelName(model) : "", bones, MAX_BONE_COUNT);
            continue;
        }
        auto* modelTemplate = new GrannyModelTemplate(model, this);
        modelTemplates.push_back({file, modelTemplate});
        const int bindings = GrannyGetModelMeshBindingCount(model);
        // A binding whose mesh is not found is left out without a gap. With three bindings and the
        // second one missing, the model template holds two meshes, and its index 1 is the kit's
        // binding 2, so the two numberings must not be taken as equal.
        for (int b = 0; b < bindings; ++b)
            if (GrannyMeshTemplate* mesh = GetMeshTemplate(GrannyGetMeshName(GrannyGetModelMeshBinding(model, b)), file))
                modelTemplate->AddMeshTemplate(mesh);
        // Animations loaded before their model reach it now.
        for (const FileMapping<GrannyAnimation>& entry : animations)
        {
            // Null for an animation whose file is still compressed; the loop below then passes it
            // over.
            const granny_animation* kit = entry.object->GetGrannyAnimation();
            const int groups = GrannyGetTrackGroupCount(kit);
            // Adds the animation once for each track group with a matching name, so it can be
            // listed more than once in a template.
            for (int g = 0; kit != nullptr && g < groups; ++g)
                if (modelTemplate->HasName(GrannyGetTrackGroupName(GrannyGetTrackGroup(kit, g))))
                    modelTemplate->AddAnimation(entry.object);
        }
    }
}

void GrannyScene::LoadAnimations(GrannyFile* file)
{
    const granny_file_info* info = file->GetGrannyFileInfo();
    const String name = CreateTrackerName(file->GetPath().c_str());
    const int count = GrannyGetAnimationCount(info);
    for (int i = 0; i < count; ++i)
    {
        // Each animation in the file becomes its own object, all under the same name.
        auto* animation = new GrannyAnimation(GrannyGetAnimation(info, i), this);
        animation->SetName(name.c_str());
        animations.push_back({file, animation});
        AttachGrannyAnimationToModels(animation);
    }
}

// Tries each track group against this scene's models. An animation that matches none keeps its
// matched flag unset, since only AddAnimation sets it.
void GrannyScene::AttachGrannyAnimationToModels(GrannyAnimation* animation)
{
    const granny_animation* kit = animation->GetGrannyAnimation();
    const int groups = GrannyGetTrackGroupCount(kit);
    Granny& granny = Granny::Instance();
    for (int g = 0; g < groups; ++g)
    {
        const char* name = GrannyGetTrackGroupName(GrannyGetTrackGroup(kit, g));
        MatchAnimationWithModels(animation, name);
        // What the level loads also reaches the models that live across levels.
        if (this == &granny && granny.globalScene != nullptr && granny.globalScene != this)
            granny.globalScene->MatchAnimationWithModels(animation, name);
    }
}

// Does not stop at the first hit: several templates may carry the same name, and each of them
// passes the animation on to its instances.
void GrannyScene::MatchAnimationWithModels(GrannyAnimation* animation, const char* trackGroupName)
{
    for (const FileMapping<GrannyModelTemplate>& entry : modelTemplates)
        if (entry.object->HasName(trackGroupName))
            entry.object->AddAnimation(animation);
}

// Adds a user of the animation; the first one opens the compressed file and fetches the kit data.
// For two users the count goes 0, 1, 2 and the file is opened once, then two calls of
// FreeAnimation bring it back to 0 and close it.
void GrannyScene::CreateAnimation(GrannyAnimation* animation)
{
    if (animation == nullptr)
        return;
    if (animation->GetRuntimeRefCount() == 0)
    {
        GrannyFile* file = GetFileForAnimation(animation);
        if (file == nullptr || !file->OpenFromCompressedMem() || file->GetGrannyFileInfo() == nullptr)
        {
            // The count stays at 0 after a failure, so a later call tries to open the file again.
            if (file != nullptr)
                file->Close();
            return;
        }
        animation->SetGrannyAnimation(GrannyGetAnimation(file->GetGrannyFileInfo(), 0));
        // Templates keep the animation in their lists while its data is released. Attaching again
        // on each reopening would add it, and the instances' trackers, a second time.
        if (!animation->IsMatchedWithTemplates())
            AttachGrannyAnimationToModels(animation);
    }
    animation->SetRuntimeRefCount(animation->GetRuntimeRefCount() + 1);
}

// Drops one user and releases the kit data with the last one. The animation object itself stays
// recorded, so CreateAnimation can bring it back. Calls at a count of 0 are ignored, which keeps
// the count from wrapping.
void GrannyScene::FreeAnimation(GrannyAnimation* animation)
{
    if (animation == nullptr || animation->GetRuntimeRefCount() == 0)
        return;
    animation->SetRuntimeRefCount(animation->GetRuntimeRefCount() - 1);
    if (animation->GetRuntimeRefCount() == 0)
    {
        if (GrannyFile* file = GetFileForAnimation(animation))
            file->Close();
        // The pointer was obtained from the file just closed, so it must not be kept.
        animation->SetGrannyAnimation(nullptr);
    }
}

// Null for an animation this scene did not record, such as one that belongs to the other scene.
GrannyFile* GrannyScene::GetFileForAnimation(const GrannyAnimation* animation) const
{
    for (const FileMapping<GrannyAnimation>& entry : animations)
        if (entry.object == animation)
            return entry.file;
    return nullptr;
}

// Finds a file already loaded by this scene, either by its common name or by its path. The common
// name is compared with the lower-case form of the argument, so the caller's case does not matter.
// A path is decoded and turned into a PathId first, and ids are compared instead of strings.
GrannyFile* GrannyScene::GetLoadedGrannyFile(const char* name, bool byCommonName) const
{
    if (name == nullptr)
        return nullptr;
    if (byCommonName)
    {
        String lower = name;
        lower.ToLower();
        for (GrannyFile* file : files)
            if (file->GetCommonName() == lower)
                return file;
        return nullptr;
    }
    PushHint(HEAPHINT_MEM1_TEMP);
    String decoded = FileSystem::Instance().DecodePath(name);
    FileSystem::FixPathDelimiters(decoded);
    PathDatabase* db = FileSystem::Instance().pathDB;
    const PathId id = db != nullptr ? db->GetId(decoded.c_str()) : PathId();
    // Popped before the early return below, so each way out leaves the heap hints balanced.
    PopHint();
    // Without a path database, or for a path it gives no id, the search ends here; an empty id
    // must not be compared with the files' ids.
    if (id.IsEmpty())
        return nullptr;
    for (GrannyFile* file : files)
        if (file->GetFileName() == id)
            return file;
    return nullptr;
}

// The first match in load order wins when several files hold a model of this name.
GrannyModelTemplate* GrannyScene::GetModelTemplate(const char* name) const
{
    for (const FileMapping<GrannyModelTemplate>& entry : modelTemplates)
        if (entry.object->HasName(name))
            return entry.object;
    return nullptr;
}

// Appends to the list without clearing it, so a caller can collect from several files; the two
// functions below do the same.
void GrannyScene::GetModelTemplates(const GrannyFile* file, std::vector<GrannyModelTemplate*>& out) const
{
    for (const FileMapping<GrannyModelTemplate>& entry : modelTemplates)
        if (entry.file == file)
            out.push_back(entry.object);
}

void GrannyScene::GetMeshTemplates(const GrannyFile* file, std::vector<GrannyMeshTemplate*>& out) const
{
    for (const FileMapping<GrannyMeshTemplate>& entry : meshTemplates)
        if (entry.file == file)
            out.push_back(entry.object);
}

void GrannyScene::GetAnimations(const GrannyFile* file, std::vector<GrannyAnimation*>& out) const
{
    for (const FileMapping<GrannyAnimation>& entry : animations)
        if (entry.file == file)
            out.push_back(entry.object);
}

// The index runs over the meshes of all loaded files in load order, not within one file.
GrannyMeshTemplate* GrannyScene::GetMeshTemplate(int index) const
{
    return index >= 0 && index < GetMeshTemplateCount() ? meshTemplates[static_cast<size_t>(index)].object : nullptr;
}

GrannyMeshTemplate* GrannyScene::GetMeshTemplate(const char* name, const GrannyFile* file) const
{
    for (const FileMapping<GrannyMeshTemplate>& entry : meshTemplates)
        if (entry.file == file && entry.object->HasName(name))
            return entry.object;
    return nullptr;
}

// Clears the animation out of the model templates and their instances only. The scene's own list
// is left alone; UnloadAll has already emptied it when it deletes animations.
void GrannyScene::OnAnimationDestroyed(GrannyAnimation* animation)
{
    for (const FileMapping<GrannyModelTemplate>& entry : modelTemplates)
        entry.object->OnAnimationDestroyed(animation);
}

void GrannyScene::UnloadAll()
{
    // Animations go before the model templates: while the templates exist,
    // each animation that goes takes its trackers out of their instances,
    // which may outlive the templates. Each tells both scenes as it goes;
    // the list is emptied first so that nothing here is visited twice.
    // Copied, not swapped: the list keeps its own buffer, which may date from
    // one-time initialisation and must not be freed after it.
    std::vector<FileMapping<GrannyAnimation>> dying(animations.begin(), animations.end());
    animations.clear();
    for (FileMapping<GrannyAnimation>& entry : dying)
        delete entry.object;
    for (FileMapping<GrannyModelTemplate>& entry : modelTemplates)
        delete entry.object;
    modelTemplates.clear();
    // Mesh templates go after the model templates, which point to them and tell their instances to
    // let go while being destroyed.
    for (FileMapping<GrannyMeshTemplate>& entry : meshTemplates)
        delete entry.object;
    meshTemplates.clear();
    // Files go last, because the objects deleted above were built from kit data that the files
    // hold.
    for (GrannyFile* file : files)
        delete file;
    files.clear();
}
