#pragma once
// The model attributes of the level by name (1024) and the level-of-detail
// groups, each sorted by the data's minimum distance (entry 0 the finest).

#include "Library/Base/Singleton.h"
#include "Library/Util/StringHashTable.h"

#include <map>
#include <string>
#include <vector>

class Mesh;
class ModelAttributes;

class ModelAttributesManager : public Singleton<ModelAttributesManager>
{
public:
    static constexpr unsigned CAPACITY = 1024;
    using Group = std::vector<ModelAttributes*>;

    ModelAttributesManager();
    ~ModelAttributesManager() override;

    ModelAttributes* GetAttributes(const char* name) const;
    // The model attributes of the mesh's attributes.
    ModelAttributes* GetAttributes(const Mesh* mesh) const;
    ModelAttributes* CreateModelAttributes(const char* name, bool addToCast, const char* castName);
    bool RegisterAttributes(ModelAttributes* attributes);
    void UnregisterAttributes(ModelAttributes* attributes);
    // A LOD name joins its group before the first member of a greater minimum.
    void HandleLOD(const char* name, ModelAttributes* attributes);
    Group* GetLodGroup(ModelAttributes* attributes);
    // Every member's box becomes the union of the group's.
    static void AdjustBoundingBoxes(Group& group);
    void AdjustBoundingBoxes();
    bool IsRegistered(const ModelAttributes* attributes) const;
    void Reset();

private:
    StringHashTable<ModelAttributes*> attributes;
    std::map<std::string, Group> lodIdToGroup;
    std::vector<ModelAttributes*> owned;
};
