#pragma once
// The render attributes the level data gives a drawable piece (a model, a
// mesh, a material of a mesh, a prop): which technique draws it with which
// parameters, whether it receives shadows, and through its name which
// level-of-detail group it belongs to. Equal technique-and-parameter texts
// share one sort key for the render queue.

#include "Library/Base/Object.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <vector>

class Technique;

struct TransformData
{
    Vector3 scale = Vector3::ZERO;
    Matrix4 matrix = Matrix4::IDENTITY;
};

class BaseAttributes : public Object
{
public:
    enum VisibilityFlag
    {
        VF_VISIBLE_ALWAYS = 0,
        VF_VISIBLE_NEVER = 1,
        VF_VISIBLE_LOD = 2,
    };

    struct TechniqueItem
    {
        struct HashKey
        {
            unsigned key = 0;
            bool isOTI = false;
        };
        static constexpr unsigned KEY_TABLE_SIZE = 1024;
        static constexpr unsigned FIRST_KEY = 10;

        Technique* technique = nullptr;
        unsigned char* parameters = nullptr; // packed array, owned
        unsigned hashKey = 0;

        // The key of the lower-cased name and text; a new one (entered in
        // the table) for a text not seen yet. A full table keeps the key
        // unshared (reported) rather than probing for ever.
        void UpdateHashKey(const char* name, const char* text);
        // Host additions for tests.
        static unsigned GetNextId() { return newId; }
        static unsigned GetKeyCount();
        static void ResetForTests();

        static inline unsigned newId = FIRST_KEY;
    };

    BaseAttributes() = default;
    ~BaseAttributes() override;
    BaseAttributes(const BaseAttributes&) = delete;
    BaseAttributes& operator=(const BaseAttributes&) = delete;

    const char* GetClassName() const override { return "BaseAttributes"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Squared distance from the point to the attributes' box.
    virtual float GetDistanceToPointSqr(const Vector3& point) const = 0;
    virtual Vector3 GetScale();
    virtual void SetScale(const Vector3& scale);

    // An unknown technique changes nothing; the two floats are not used.
    void SetTechnique(float, float, const char* techniqueName, const char* parameterText);
    // A count, then per entry a parameter record {data pointer, size, index}
    // followed by its data bytes (each piece aligned for the host); null
    // for an empty list. Freed with FreeParameterArray.
    static unsigned char* CreateParameterArray(const std::vector<Parameters::Parameter>& list);
    static void FreeParameterArray(unsigned char* array);
    void SetParametersToTechnique(Technique* technique) const { SetParameters(technique, techniques.parameters); }
    static void SetParameters(Technique* technique, const unsigned char* array);
    static void SetParameters(Parameters& table, const unsigned char* array);
    // The data of the first entry with the index, or null.
    static const unsigned char* GetParameterValue(int index, const unsigned char* array);
    bool CanReceiveShadows() const;
    bool IsWater() const { return (flags & FLAG_WATER) != 0; }
    // The group id of a LOD name, else empty (computed once).
    const String& GetLodId();
    bool IsLodIdName();
    Technique* GetTechnique() const { return techniques.technique; }
    const unsigned char* GetParameterArray() const { return techniques.parameters; }
    unsigned GetHashKey() const { return techniques.hashKey; }
    const TechniqueItem& GetTechniqueItem() const { return techniques; }

    // The level ends: keys made outside one-time start-up are dropped.
    static void OnLevelExit();

    bool GetEnableShadow() const { return (flags & FLAG_SHADOW) != 0; }
    void SetEnableShadow(bool on) { flags = on ? (flags | FLAG_SHADOW) : (flags & ~FLAG_SHADOW); }

    // Null until a scale is asked for or given.
    TransformData* transform = nullptr;

protected:
    static constexpr uint8_t FLAG_SHADOW = 1;
    static constexpr uint8_t FLAG_WATER = 2;
    static constexpr uint8_t LOD_IS_NAME = 4;
    static constexpr uint8_t LOD_COMPUTED = 8;

    void ComputeLodId();
    void ReplaceParameters(unsigned char* array);

    TechniqueItem techniques;
    String lodId;
    uint8_t flags = FLAG_SHADOW;
};

