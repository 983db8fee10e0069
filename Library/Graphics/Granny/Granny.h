#pragma once
// The layer between the engine and the animation kit: sets the kit up once
// (memory, file reader over the engine's file system, silent log), picks the
// form of a kit file to load, owns the skinning buffer shared by all models,
// and is itself the level scene (the asset manager owns the global one).

#include "Library/Base/Singleton.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Util/String.h"

struct granny_data_type_definition;
struct granny_file_reader;
class GrannyAnimation;
class VertexDescriptor;

class Granny : public GrannyScene, public Singleton<Granny>
{
public:
    enum FileType
    {
        FT_NORMAL = 0,     // the sectioned file
        FT_RAW = 1,        // the memory image
        FT_COMPRESSED = 2, // the packed memory image
    };
    static const char* const GRANNY_EXT_NORMAL;
    static const char* const GRANNY_EXT_RAW;
    static const char* const GRANNY_EXT_COMPRESSED;

    Granny();
    ~Granny() override;

    // Once; later calls do nothing.
    void Init();
    void Exit();
    // The kit's clock; the asset manager calls it every frame.
    void Update(float deltaTime) { currentTime += deltaTime; }

    // The decoded path of the form to load: a packed, else a raw image under
    // the platform path, else the sectioned file there, else the decoded
    // path itself; `type` (when not null) receives the form.
    String GetDataPath(const char* path, FileType* type) const;
    // A kit reader over the engine file at `path`; null when it cannot be opened.
    granny_file_reader* CreateGrannyFileReader(const char* sourceFile, int line, const char* path) const;

    // The engine's vertex layout of a kit vertex type; fixed-point members
    // ("~f" and the fraction bits in the name) get their fraction written
    // into the member's first extra field.
    static void GetVertexDescriptor(granny_data_type_definition* type, VertexDescriptor& descriptor);
    // The kit member list of a layout (attribute count + 1 records, the last
    // the end member); the caller frees it with delete[].
    static granny_data_type_definition* CreateGrannyDataTypeDefinition(const VertexDescriptor& descriptor);
    // folder + "/" + the bare file name, the folder lower-cased and decoded.
    void ConvertTexturePath(const char* folder, String& fileName) const;

    // The animation is going: both scenes forget it.
    void OnAnimationDestroyed(GrannyAnimation* animation);
    // The kit frees the animation bindings no control uses any more (the
    // mappings of animations onto skeletons it keeps for reuse).
    static void ReleaseUnusedAnimationBindings();

    bool IsInitialized() const { return initialized; }
    float GetCurrentTime() const { return currentTime; }
    // 256 matrices of 16 floats; null before Init.
    float* GetCompositeBuffer() const { return compositeBuffer; }
    // The last message of the kit (the kit's log is silent).
    const String& GetLastKitMessage() const { return lastKitMessage; }
    void SetLastKitMessage(const char* text) { lastKitMessage = text; }

    GrannyScene* globalScene = nullptr;

private:
    void Release();

    bool initialized = false;
    float currentTime = 0.0f;
    String commonPath;
    String platformPath;
    float* compositeBuffer = nullptr;
    String lastKitMessage;
};
