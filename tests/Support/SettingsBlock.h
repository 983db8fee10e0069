#pragma once
// Reads one object's block of a settings file as the game reads its files,
// and gives back what the reader reports it left out ("reads no section",
// "reads no key"): a section named otherwise than the object opens it is
// skipped with all its keys.

#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Util/String.h"
#include "tests/Support/ReportCapture.h"

#include <string>
#include <vector>

// body: the object's block from its class section to its end; the header
// lines naming the class and the object come before it.
inline std::vector<std::string> ReadSettingsBlock(Object& object, const char* objectName,
                                                  const char* className, const std::string& body)
{
    std::string text = std::string("OBJECT START\nclass type: \"") + className + "\"\n" + body + "\n";
    Cast cast(String("Sections"), String(""), Cast::GROUP_PERSISTENT);
    cast.AddMember(&object, objectName, false, false);
    MemFile file;
    file.OpenMemory(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()), nullptr);
    ScopedReportCapture reports;
    AsciiSerializer::ParseOpenFile(&file, "sections.txt", &cast, nullptr, nullptr);
    cast.RemoveMember(&object);
    std::vector<std::string> unread;
    for (const std::string& report : reports.Texts(ReportLevel::Warning))
        if (report.find(" reads no ") != std::string::npos)
            unread.push_back(report);
    return unread;
}
