#pragma once
// One attribute of an XML element. Its name and value live in one text block
// that the element keeps for all its attributes, so that an attribute costs
// no allocation of its own.

class String;

// A text inside an element's attribute block: its block and offset, so that
// it stays valid when the block grows.
class XmlText
{
public:
    XmlText() = default;
    XmlText(const String* block_, unsigned offset_) : block(block_), offset(offset_) {}

    const char* c_str() const;
    int ParseInt(bool* ok = nullptr) const;
    float ParseFloat() const;
    // True exactly when the text is "true" in any letter case.
    bool ParseBool() const;

private:
    const String* block = nullptr;
    unsigned offset = 0;
};

class XmlAttribute
{
public:
    XmlText name;
    XmlText value;
};
