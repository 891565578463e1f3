// Base that forbids copying and assignment of objects that own system
// resources or are referenced by address (waitable objects, threads).
#pragma once

namespace Tolvex {

class Noncopyable {
protected:
    Noncopyable() = default;
    ~Noncopyable() = default;

public:
    Noncopyable(const Noncopyable&) = delete;
    Noncopyable& operator=(const Noncopyable&) = delete;
};

} // namespace Tolvex
