#pragma once
// A set of loaded kit files with the mesh templates, model templates and
// animations made from them. Animations reach the model templates they fit
// (by track-group name) whichever is loaded first; animations loaded into
// the level scene also reach the global scene's models. The scene owns all
// it lists.

#include "Library/Base/Uncopyable.h"
#include "Library/Util/String.h"

#include <vector>

class GrannyAnimation;
class GrannyFile;
class GrannyMeshTemplate;
class GrannyModelTemplate;
struct granny_animation;

class GrannyScene : public Uncopyable
{
public:
    enum GrannyLoadFlags : unsigned
    {
        LOADFLAG_DEFAULT = 1,
        LOADFLAG_IGNORE_TEXTURES = 2,   // materials without their textures
        LOADFLAG_IGNORE_MATERIALS = 4,  // mesh templates without a default material set
        LOADFLAG_IGNORE_ANIMATIONS = 8,
        LOADFLAG_IGNORE_MODELS = 16,
        LOADFLAG_IGNORE_MESHES = 32,    // also discards the member types
        LOADFLAG_LEAVE_COMPRESSED = 64, // LoadAnimation: unpacked only while used
    };
    static constexpr int MAX_BONE_COUNT = 256;

    template <class T> struct FileMapping
    {
        GrannyFile* file;
        T* object;
    };

    GrannyScene();
    ~GrannyScene() override;

    // A file and what it holds: an animation file gives only its animations,
    // a model file its meshes and models. Null when it cannot be loaded.
    GrannyFile* Load(const char* path, const char* texturePath, unsigned flags);
    GrannyFile* LoadAnimation(const char* path, unsigned flags);
    // Animations, model templates, mesh templates, files, in that order.
    void UnloadAll();

    // An on-demand animation gains and loses a user: unpacked with the
    // first, freed with the last.
    void CreateAnimation(GrannyAnimation* animation);
    void FreeAnimation(GrannyAnimation* animation);
    GrannyFile* GetFileForAnimation(const GrannyAnimation* animation) const;

    // By data path (compared as interned paths) or, with the flag, by the
    // name the asset manager asked for.
    GrannyFile* GetLoadedGrannyFile(const char* name, bool byCommonName) const;
    GrannyModelTemplate* GetModelTemplate(const char* name) const;
    bool HasModelTemplate(const char* name) const { return GetModelTemplate(name) != nullptr; }
    void GetModelTemplates(const GrannyFile* file, std::vector<GrannyModelTemplate*>& out) const;
    void GetMeshTemplates(const GrannyFile* file, std::vector<GrannyMeshTemplate*>& out) const;
    void GetAnimations(const GrannyFile* file, std::vector<GrannyAnimation*>& out) const;
    int GetMeshTemplateCount() const { return static_cast<int>(meshTemplates.size()); }
    GrannyMeshTemplate* GetMeshTemplate(int index) const;
    GrannyMeshTemplate* GetMeshTemplate(const char* name, const GrannyFile* file) const;
    int GetFileCount() const { return static_cast<int>(files.size()); }
    int GetAnimationCount() const { return static_cast<int>(animations.size()); }

    // Removes the animation from every model template (and so its trackers).
    void OnAnimationDestroyed(GrannyAnimation* animation);

    // The file name without folder and extension: ".../walk01.gr2" -> "walk01".
    static String CreateTrackerName(const char* fileName);

private:
    void LoadMeshes(GrannyFile* file, const char* texturePath, unsigned flags);
    void LoadModels(GrannyFile* file);
    void LoadAnimations(GrannyFile* file);
    void AttachGrannyAnimationToModels(GrannyAnimation* animation);
    void MatchAnimationWithModels(GrannyAnimation* animation, const char* trackGroupName);

    std::vector<GrannyFile*> files;
    std::vector<FileMapping<GrannyModelTemplate>> modelTemplates;
    std::vector<FileMapping<GrannyMeshTemplate>> meshTemplates;
    std::vector<FileMapping<GrannyAnimation>> animations;
};
