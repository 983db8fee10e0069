#pragma once
// Every system class T derives from Singleton<T>. The one T lives in static
// storage inside Instance(): built by the first call, destroyed at exit.
// Instance() takes no lock: the first call of each instance must not race with
// another thread's first call (the main program reaches them during start-up).

template <class T> class Singleton
{
public:
    virtual ~Singleton() = default;

    static T& Instance()
    {
        static T instance;
        return instance;
    }

protected:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
};
