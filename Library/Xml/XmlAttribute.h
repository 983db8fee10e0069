#pragma once
// One attribute of an XML element and the texts a tree keeps. A text lives in
// its tree's arena; it costs no allocation of its own.

class XmlText
{
public:
    XmlText() = default;
    XmlText(const char* text_, unsigned length_, int kind_) : text(text_), length(length_), kind(kind_) {}

    const char* c_str() const { return text ? text : ""; }
    int Length() const { return static_cast<int>(length); }
    bool IsEmpty() const { return length == 0; }
    // Where the characters live, as String::GetBlockKind tells it of the
    // block that holds them; -1 for the empty text.
    int GetBlockKind() const { return kind; }

    int ParseInt(bool* ok = nullptr) const;
    float ParseFloat() const;
    // True exactly when the text is "true" in any letter case.
    bool ParseBool() const;

private:
    const char* text = nullptr;
    unsigned length = 0;
    int kind = -1;
};

class XmlAttribute
{
public:
    XmlText name;
    XmlText value;
};
