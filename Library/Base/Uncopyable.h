#pragma once
// Base of classes that own something they cannot share: copying is forbidden.

class Uncopyable
{
public:
    Uncopyable() = default;
    virtual ~Uncopyable() = default;
    Uncopyable(const Uncopyable&) = delete;
    Uncopyable& operator=(const Uncopyable&) = delete;
};
