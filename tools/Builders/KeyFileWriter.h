#pragma once
// Writes key files as the Settings reader reads them:
//   # comment
//   SECTION name
//   key value value ...
//   ENDSECTION

#include <string>
#include <vector>

class KeyFileWriter
{
public:
    KeyFileWriter& Comment(const std::string& text);
    KeyFileWriter& BeginSection(const std::string& name);
    KeyFileWriter& EndSection();
    KeyFileWriter& Key(const std::string& key, const std::vector<std::string>& values);
    KeyFileWriter& Key(const std::string& key, const std::string& value);
    KeyFileWriter& Key(const std::string& key, float value);
    KeyFileWriter& Key(const std::string& key, int value);
    // A line as it stands.
    KeyFileWriter& Line(const std::string& text);

    // Lines end with CR LF, which the engine's line reader takes as one end
    // (also when the file is stored compressed).
    const std::string& GetText() const { return text; }
    bool WriteFile(const std::string& path) const;

private:
    std::string text;
};
