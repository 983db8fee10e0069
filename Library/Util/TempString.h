#pragma once
// A lighter twin of String for short-lived text: no header, always allocated
// from the high end of the string heap (so it does not fragment the long-lived
// low end), reallocated on every change.

class String;

class TempString
{
public:
    TempString() = default;
    TempString(const TempString& other);
    TempString(const String& other);
    TempString(const char* text);
    ~TempString();

    TempString& operator=(const char* text);
    TempString& operator=(const TempString& other);
    TempString& operator=(const String& other);
    TempString& operator+=(const char* text);
    friend TempString operator+(const TempString& a, const TempString& b);

    // Takes exactly n bytes from the string heap's high end (the old block is
    // released first).
    void Alloc(unsigned n);
    void Free();
    void CopyFrom(const char* text);
    void CopyFrom(const char* text, unsigned count);
    void CopyFrom(const char* text, unsigned offset, unsigned count);
    void Assign(const char* begin, const char* end);
    void Append(const char* text);
    void Clear();
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static TempString Create(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const char* c_str() const { return string ? string : ""; }
    const char* GetPointer() const { return string; }
    int Length() const;
    bool IsEmpty() const { return !string || !*string; }

    int Compare(const char* text) const;
    void ToLower();
    int Find(const char* text, int start = 0) const;
    int FindNoCase(const char* text, int start = 0) const;
    int FindReverse(char c, int start = 0x7FFFFFFF) const;
    int Replace(const char* find, const char* with, int start = 0, bool all = true);
    TempString SubTempString(int start, int count) const;
    TempString Left(int count) const;
    TempString Right(int count) const;

private:
    char* string = nullptr;
};
