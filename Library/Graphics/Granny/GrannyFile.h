#pragma once
// One kit file loaded in one of its three forms: the sectioned file
// (".gr2", read section by section through the kit), the memory image
// (".grr", read whole and checked in place) or the packed image (".grz",
// inflated into the image). A packed file can also stay packed in memory
// and be unpacked only while it is used.

#include "Library/Base/Object.h"
#include "Library/Base/Uncopyable.h"
#include "Library/File/AlignedBuffer.h"
#include "Library/File/PathDatabase.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Util/String.h"

struct granny_file;
struct granny_file_info;
struct granny_file_reader;
class GrannyScene;

class GrannyFile : public Object, public Uncopyable
{
public:
    explicit GrannyFile(GrannyScene* scene);
    ~GrannyFile() override;

    // The form comes from Granny::GetDataPath; true when the content is there.
    bool Open(const char* path);
    // Reads a packed file's bytes and keeps them packed; false for the other forms.
    bool OpenAndLeaveCompressed(const char* path);
    // Unpacks `size` bytes of pack at `data`, or the kept packed bytes when
    // `data` is null.
    bool OpenFromCompressedMem(const void* data = nullptr, unsigned size = 0);
    // Frees the content; the kept packed bytes stay.
    void Close();
    // Frees the member types of a sectioned file (nothing for images).
    void DiscardTypeTree();

    granny_file_info* GetGrannyFileInfo() const { return grannyFileInfo; }
    bool IsOpen() const { return isOpen; }
    bool HasCompressedData() const { return compressedGrannyData.Get() != nullptr; }
    GrannyScene* GetScene() const { return scene; }
    const PathId& GetFileName() const { return fileName; }
    // The data path that was loaded.
    const String& GetPath() const { return path; }

    // The name the asset manager asked for, in lower case.
    void SetCommonName(const char* name);
    const String& GetCommonName() const { return commonFileName; }

    // The kit file of a sectioned file (inspection).
    granny_file* GetGrannyFile() const { return grannyFile; }

private:
    // Closes, then takes the data path of the form to load; the form.
    Granny::FileType StartOpen(const char* requested);
    granny_file* ReadEntireFileFromReader(granny_file_reader* reader);
    bool LoadImage(bool packed);
    bool Unpack(const void* data, unsigned size);
    bool Rebase(unsigned size);
    void SetPath(const char* dataPath);

    bool isOpen = false;
    granny_file* grannyFile = nullptr;
    granny_file_info* grannyFileInfo = nullptr;
    granny_file_reader* grannyFileReader = nullptr;
    PathId fileName;
    String path;
    AlignedBuffer rawDataBuffer;
    bool rawDataRebased = false;
    GrannyScene* scene;
    AlignedBuffer compressedGrannyData;
    unsigned compressedSize = 0;
    String commonFileName;
};
