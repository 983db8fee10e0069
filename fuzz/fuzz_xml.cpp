// XML files are outside input: the parser and the XML settings reader must
// take any bytes without a fault.
#include "Library/Main/XmlSerializer.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"
#include "fuzz/FuzzSettingsCast.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    FuzzSettingsCast target;
    XmlSerializer::CreateDelegate create(&target.creator, &SeedCreator::Create);
    XmlSerializer::ParseText(text, static_cast<int>(size), "fuzz.xml", &target.cast, &create);

    XmlParser parser;
    XmlNode* root = parser.ParseBuffer(text, static_cast<int>(size));
    if (root != nullptr)
        (void)root->GetAttributeValueFloat("name", 0.0f);
    delete root;
    return 0;
}
