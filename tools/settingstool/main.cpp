// settingstool: builds settings data.
//
//   settingstool binxml IN.xml OUT.binxml   compiles XML into binary XML
//   settingstool seeds DIR                  writes the settings fuzzers' seed corpora below DIR
//                                           (settings_text, bns, xml, binxml, keyfile)

#include "tools/Builders/BinXmlCompiler.h"
#include "tools/Builders/SettingsSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Gives 2, so a script can tell a wrong command line from a run that failed, which gives 1 through
// Fail.
int Usage()
{
    std::fprintf(stderr, "usage:\n"
                         "  settingstool binxml IN.xml OUT.binxml\n"
                         "  settingstool seeds DIR\n");
    return 2;
}

int Fail(const std::string& text)
{
    std::fprintf(stderr, "settingstool: %s\n", text.c_str());
    return 1;
}

// Replaces an existing file. If the open fails, the write does nothing and the stream stays
// failed, so the test at the end reports that too.
bool WriteBlob(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int CompileBinXml(const std::string& in, const std::string& out)
{
    std::ifstream file(in, std::ios::binary);
    if (!file)
        return Fail("cannot read " + in);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<unsigned char> bytes;
    std::string error;
    if (!BinXmlCompiler::CompileText(xml, bytes, &error))
        return Fail(in + ": " + error);
    // Reached only after a successful compile, so bad XML leaves an existing output file
    // untouched.
    if (!WriteBlob(out, bytes))
        return Fail("cannot write " + out);
    return 0;
}

int Seeds(const std::string& dir)
{
    const std::vector<SeedCorpus> corpora = MakeSettingsSeedCorpora();
    std::string failed;
    // The condition is evaluated first, so failed is read only after the call has had its chance
    // to set it.
    return WriteSeedCorpora(dir, corpora, failed) ? 0 : Fail("cannot write " + failed);
}

} // namespace

int main(int argc, char** argv)
{
    // argc counts the program name, so two paths make 4. Testing it first keeps argv[1] from being
    // read when absent.
    if (argc == 4 && std::string(argv[1]) == "binxml")
        return CompileBinXml(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "seeds")
        return Seeds(argv[2]);
    return Usage();
}
