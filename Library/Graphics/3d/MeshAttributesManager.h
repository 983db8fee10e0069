#pragma once
// The mesh attributes of the level by name (1024), by mesh, and per model
// attributes (the set of their meshes' attributes).

#include "Library/Base/Singleton.h"
#include "Library/Util/StringHashTable.h"

#include <unordered_map>
#include <vector>

class Mesh;
class MeshAttributes;
class ModelAttributes;

class MeshAttributesManager : public Singleton<MeshAttributesManager>
{
public:
    static constexpr unsigned CAPACITY = 1024;

    MeshAttributesManager();
    ~MeshAttributesManager() override;

    MeshAttributes* GetAttributes(const char* name) const;
    MeshAttributes* GetAttributes(const Mesh* mesh) const;
    // The model's set, or null.
    std::vector<MeshAttributes*>* GetAttributes(const ModelAttributes* model) const;
    // Makes sure the attributes (and their model's) exist and link them.
    MeshAttributes* CreateMeshAttributes(const char* name, Mesh* mesh, bool addToCast, const char* castName);
    void AddModelToMeshAttr(ModelAttributes* model, MeshAttributes* mesh);
    bool RegisterAttributes(MeshAttributes* attributes);
    void UnregisterAttributes(MeshAttributes* attributes);
    // A mesh going away: its link goes, and no attributes keep pointing at it.
    void OnMeshDeleted(const Mesh* mesh);
    // Model attributes going away: their set goes, no mesh attributes keep them.
    void OnModelDeleted(const ModelAttributes* model);
    bool IsRegistered(const MeshAttributes* attributes) const;
    void Reset();

private:
    void LinkMesh(MeshAttributes* attributes);
    void ClearTables();

    StringHashTable<MeshAttributes*> attributes;
    std::unordered_map<const Mesh*, MeshAttributes*> meshToAttributes;
    std::unordered_map<const ModelAttributes*, std::vector<MeshAttributes*>*> modelToMeshAttributes;
    std::vector<MeshAttributes*> owned;
};
