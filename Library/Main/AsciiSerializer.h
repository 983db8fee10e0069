#pragma once
// Text settings files. Reading parses one object's block of lines into a
// table first and serves the object's Serialize calls from it by key, so the
// keys need not come in call order and missing keys leave values untouched.
//
// A file is a run of blocks:
//   OBJECT START                 (or DYNAMIC OBJECT START)
//   class type: "ClassName"
//   [SectionType] "ObjectName"
//   {
//   "key" value
//   }

#include "Library/Events/Delegate.h"
#include "Library/Main/Serializer.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <vector>

class Cast;
class DynamicObjectCreator;
class File;

class AsciiSerializer : public Serializer
{
public:
    using CreateDelegate = Delegate<Object*, Cast*, const char*, const char*>;

    enum LineKind
    {
        LINE_KEY = 0,
        LINE_SECTION_START = 1,
        LINE_SECTION_END = 2,
    };

    // A block is read into one buffer and its lines are cut in place (one
    // allocation per block, not two per line); a line keeps the offsets of
    // its texts.
    struct Line
    {
        int kind = LINE_KEY;
        uint32_t name = NO_TEXT;  // the key, or the section's name
        uint32_t value = NO_TEXT; // the rest of a key line, or the section's type
        int depth = 0;
        uint32_t hash = 0;
        uint32_t fileLine = 0; // of a file's block, for reports
        bool read = false;     // a reader looked the key or section up
    };
    static constexpr uint32_t NO_TEXT = 0xFFFFFFFFu;

    static constexpr int BLOCK_LINE_LIMIT = 999;  // characters of a line in a block
    static constexpr int HEADER_LINE_LIMIT = 255; // characters of a line between blocks

    // Reading: parses the lines of one object block from the file's current
    // position. Writing: only remembers the file.
    AsciiSerializer(File* file, bool isWriting);
    // Reads the block of a settings file whose first line is line `firstLine`
    // (from 1) of `fileName`, reporting lines that cannot be read and a block
    // the file's end cuts short.
    AsciiSerializer(File* file, const char* fileName, unsigned firstLine);
    ~AsciiSerializer() override;

    // Reads every block of the file into the members of cast. The delegate,
    // when given, creates dynamic objects instead of the creator.
    static void ParseFile(const char* fileName, Cast* cast, DynamicObjectCreator* creator,
                          CreateDelegate* createDelegate);
    // The same from a file already open (not closed here); fileName names it
    // in reports.
    static void ParseOpenFile(File* file, const char* fileName, Cast* cast, DynamicObjectCreator* creator,
                              CreateDelegate* createDelegate);

    // The settings file this thread is reading (null outside a read), so
    // that a reader deep inside an object can name it in a report.
    static const char* GetFileBeingRead();
    const char* GetSourceName() const override;

    // Writes every member of the cast as a block. False (with a report) when
    // the file cannot be created.
    static bool SaveFile(const char* fileName, Cast* cast);
    static void WriteCast(File* file, Cast* cast);

    // The hash of key and section names: rotate left by 7, then exclusive-or
    // the character taken as a signed byte.
    static uint32_t CalcNameHash(const char* name);

    bool IsWriting() override { return isWriting; }

    void Update(const char* name, Object* object) override;
    void Update(const char* name, GameElementPointer& pointer) override;
    void Update(const char* name, int* value) override;
    void Update(const char* name, float* value) override;
    void Update(const char* name, half* value) override;
    void Update(const char* name, bool* value) override;
    void Update(const char* name, String& value) override;
    void Update(const char* name, String* value) override;
    void Update(const char* name, Vector3* value) override;
    void Update(const char* name, FRect* value) override;
    void Update(const char* name, Vector2* value) override;
    void Update(const char* name, Vector4* value) override;
    void Update(const char* name, Color* value) override;
    void Update(const char* name, Quaternion* value) override;
    void Update(const char* name, Matrix3* value) override;
    void Update(const char* name, Matrix4* value) override;
    using Serializer::Update;

    String GetSectionType(const char* name) override;
    bool HasSection(const char* type, const char* name) override;
    void Section(const char* type, const char* name) override;
    void SectionEnd() override;

    // For derived serializers and tests.
    File* GetFile() const { return file; }
    bool HasLines() const { return !lineBuffer.empty(); }
    const std::vector<Line>& GetLines() const { return lineBuffer; }
    const char* GetName(const Line& line) const { return GetText(line.name); }
    const char* GetValue(const Line& line) const { return GetText(line.value); }
    int GetCursor() const { return lineNum; }
    // Lines of the file the block took.
    unsigned GetLinesRead() const { return linesRead; }

protected:
    // The index of the key line for name (moving the cursor past it), or -1.
    int FindKey(const char* name);
    // The value text of the key, or null when it is not found.
    const char* FindValue(const char* name);

private:
    void ParseBlock();
    // A file's block: reports the keys and sections no reader looked up
    // (a misspelt or damaged name), which are left out.
    void ReportUnread(const char* objectName) const;
    // Reads more of the file behind the block's text; false at its end.
    bool ReadMore(unsigned& chunk);
    // Keeps the characters [begin, end) apart from the block's text (texts
    // that overlap there).
    uint32_t AddSideText(const char* begin, const char* end);
    const char* GetText(uint32_t offset) const;
    int FindLine(int kind, const char* name, const char* type);

    std::vector<Line> lineBuffer;
    std::vector<char> lineText; // the block as read, lines cut by terminators
    std::vector<char> sideText;
    unsigned lineTextEnd = 0;   // bytes of the file in lineText (a terminator follows)
    File* file;
    bool isWriting;
    int lineNum = 0;
    bool sectionValid = true;
    int currentDepth = 0;
    int lastValidDepth = 0;
    const char* reportName = nullptr; // the file named in reports; none when null
    String objectName;                // the block's object, when a file's block
    mutable String sourceName;        // GetSourceName's text
    unsigned firstLine = 0;
    unsigned linesRead = 0;
    unsigned cutLine = 0; // the file's line the file ends inside (no line end), or 0
};
