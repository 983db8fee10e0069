/*
 * Builds the text of a key file in memory through chainable calls and saves it in one go. The
 * calls that add text all end in Line, which alone appends to the buffer and adds the line end.
 * The caller pairs each BeginSection with an EndSection.
 */
#include "tools/Builders/KeyFileWriter.h"

#include <cstdio>

KeyFileWriter& KeyFileWriter::Line(const std::string& line)
{
    text += line;
    text += "\r\n";
    return *this;
}

KeyFileWriter& KeyFileWriter::Comment(const std::string& comment)
{
    return Line("# " + comment);
}

KeyFileWriter& KeyFileWriter::BeginSection(const std::string& name)
{
    return Line("SECTION " + name);
}

KeyFileWriter& KeyFileWriter::EndSection()
{
    return Line("ENDSECTION");
}

KeyFileWriter& KeyFileWriter::Key(const std::string& key, const std::vector<std::string>& values)
{
    std::string line = key;
    for (const std::string& value : values)
        line += " " + value;
    return Line(line);
}

KeyFileWriter& KeyFileWriter::Key(const std::string& key, const std::string& value)
{
    return Key(key, std::vector<std::string>{value});
}

KeyFileWriter& KeyFileWriter::Key(const std::string& key, float value)
{
    char number[64];
    // Six significant digits: 0.1f widens to about 0.1000000015 but prints as 0.1.
    std::snprintf(number, sizeof(number), "%g", static_cast<double>(value));
    return Key(key, std::string(number));
}

KeyFileWriter& KeyFileWriter::Key(const std::string& key, int value)
{
    return Key(key, std::to_string(value));
}

bool KeyFileWriter::WriteFile(const std::string& path) const
{
    // Binary mode keeps Windows from turning the LF of each CR LF into another pair.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const size_t written = std::fwrite(text.data(), 1, text.size(), file);
    // Closing flushes buffered bytes, so a failed write may show only here.
    const bool closed = std::fclose(file) == 0;
    return closed && written == text.size();
}
