// The framework's build stamp: when this library was compiled.
#pragma once

#include <string>

namespace Tolvex {

class IQuarnel {
public:
    virtual ~IQuarnel() = default;
    // Compile date and time, "Apr 24 2023 12:21:53"; the same in every run of a build.
    virtual std::string BuildStamp() const = 0;
};

class QuarnelImpl : public IQuarnel {
public:
    QuarnelImpl();
    ~QuarnelImpl() override;
    std::string BuildStamp() const override;

private:
    const std::string stamp_;
};

// The process-wide instance, created on the first call (thread-safe) and
// deleted at exit.
IQuarnel* GetQuarnel();

} // namespace Tolvex
