#pragma once
// Small settings objects and files in every settings form: the seed corpora
// of the settings fuzz targets (written by `settingstool seeds DIR`) and the
// objects those targets read into.

#include "Library/Base/Object.h"
#include "Library/File/File.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Main/DynamicObjectCreator.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/Half.h"
#include "Library/Util/String.h"
#include "tools/Builders/ArchiveSeeds.h"

#include <string>

class Cast;

// Collects what the text writer prints, as text.
class TextSink : public File
{
public:
    bool Open(const char*, const char*) override { return true; }
    bool Close() override { return true; }
    bool IsValid() override { return true; }
    unsigned Read(void*, unsigned) override { return 0; }
    unsigned Write(const void* src, unsigned n) override
    {
        text.append(static_cast<const char*>(src), n);
        return n;
    }
    bool Eof() override { return true; }
    unsigned Tell() override { return static_cast<unsigned>(text.size()); }
    void Seek(unsigned, int) override {}
    unsigned Length() override { return static_cast<unsigned>(text.size()); }

    std::string text;
};

class SeedChild : public Object
{
public:
    const char* GetClassName() const override { return "SeedChild"; }
    void Serialize(Serializer* serializer, const char* name) override;

    int level = 1;
    String label = "child";
};

// One value of every kind, a nested object and an element reference.
class SeedSettings : public Object
{
public:
    const char* GetClassName() const override { return "SeedSettings"; }
    void Serialize(Serializer* serializer, const char* name) override;

    int count = 3;
    float speed = 1.25f;
    half small = half::FromFloat(0.5f);
    bool enabled = true;
    String title = "seed title";
    String shortText = "ab";
    Vector2 offset = Vector2(1.0f, 2.0f);
    Vector3 position = Vector3(1.0f, 2.0f, 3.0f);
    FRect area = FRect(0.0f, 0.0f, 4.0f, 3.0f);
    Color tint = Color(0.5f, 0.25f, 1.0f, 1.0f);
    Quaternion rotation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix3 basis = Matrix3::IDENTITY;
    SeedChild child;
    GameElementPointer target;
};

// Creates SeedSettings and SeedChild members by class name (at most
// MAX_CREATED, so that a hostile file cannot make without end).
class SeedCreator : public DynamicObjectCreator
{
public:
    static constexpr int MAX_CREATED = 64;
    Object* CreateDynamicObject(Cast* cast, const char* className, const char* objectName) override;
    Object* Create(Cast* cast, const char* className, const char* objectName)
    {
        return CreateDynamicObject(cast, className, objectName);
    }

private:
    int created = 0;
};

// A cast of the members the seeds name: "Main" and "Main|Child" (settings)
// and "Extra" (a child object).
void AddSeedMembers(Cast* cast, SeedSettings* main, SeedSettings* child, SeedChild* extra);

std::vector<NamedBlob> MakeSettingsTextSeeds();
std::vector<NamedBlob> MakeBnsSeeds();
std::vector<NamedBlob> MakeXmlSeeds();
std::vector<NamedBlob> MakeBinXmlSeeds();
std::vector<NamedBlob> MakeKeyFileSeeds();
// The five above, each under its fuzz target's folder name.
std::vector<SeedCorpus> MakeSettingsSeedCorpora();
