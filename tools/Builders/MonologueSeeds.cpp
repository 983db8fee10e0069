/*
 * Turns a fixed table of named XML texts into seed blobs, one ".xml" blob per row in table order.
 * A new case needs just a new row.
 */
#include "tools/Builders/MonologueSeeds.h"

#include <string>

std::vector<NamedBlob> MakeMonologueLinesSeeds()
{
    // The first row is regular; the others vary one theme each, such as negative ids, a lifeTime
    // of "nan", repeated ids or a root without children.
    const std::pair<const char*, const char*> texts[] = {
        {"two_entries",
         "<InnerMonologueEntries>\n"
         "  <Entry id=\"95000\"><Line textId=\"95000\" lifeTime=\"3.5\"/></Entry>\n"
         "  <Entry id=\"2\" onWiiRemote=\"true\"><Line textId=\"10\" lifeTime=\"1\"/>"
         "<Line textId=\"11\" lifeTime=\"0.5\"/></Entry>\n"
         "</InnerMonologueEntries>\n"},
        {"missing_attributes",
         "<InnerMonologueEntries><Entry id=\"1\"><Line lifeTime=\"1\"/><Line textId=\"-1\" lifeTime=\"2\"/>"
         "<Line textId=\"3\" lifeTime=\"-1\"/><Line textId=\"4\"/></Entry><Entry><Line textId=\"5\" "
         "lifeTime=\"1\"/></Entry></InnerMonologueEntries>"},
        {"odd_values",
         "<InnerMonologueEntries><e id=\"-7\" onWiiRemote=\"TRUE\"><l textId=\"2147483647\" lifeTime=\"1e30\"/>"
         "<l textId=\"x\" lifeTime=\"nan\"/></e><e id=\"-7\"/></InnerMonologueEntries>"},
        {"wrong_root", "<Entries><Entry id=\"1\"><Line textId=\"1\" lifeTime=\"1\"/></Entry></Entries>"},
        {"empty", "<InnerMonologueEntries/>"},
    };
    std::vector<NamedBlob> seeds;
    for (const auto& [name, text] : texts)
    {
        // The string finds the text's length by its terminator, so a row's text ends at its first
        // NUL and the terminator itself stays out of the blob.
        const std::string bytes(text);
        seeds.emplace_back(std::string(name) + ".xml", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    return seeds;
}
