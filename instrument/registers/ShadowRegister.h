// Registers that keep a copy of their value in host memory: write-only
// hardware words, words shared by several logical registers behind a
// selector, and registers whose hardware value is fetched on request.
//
// Write always updates the shadow first; whether and how the word is written
// is the class's Flush. Read returns the shadow and never touches the space.
#pragma once

#include "instrument/registers/Register.h"

#include <cstdint>
#include <string>

namespace Tolvex {

class ShadowRegisterBase : public Register {
public:
    ShadowRegisterBase(IAddressingSpace* space, std::int32_t index, std::uint32_t shadow = 0);
    ShadowRegisterBase(const std::string& name, IAddressingSpace* space, std::int32_t index,
                       std::uint32_t shadow = 0);

    std::uint32_t Read() override { return shadow_; }
    void Write(std::uint32_t value) override;

    // No access to the space.
    virtual void SetShadow(std::uint32_t value) { shadow_ = value; }
    virtual void Flush() = 0;

    // Writes the shadow into the word, whatever the class's Flush does.
    void Commit() { WriteWord(shadow_); }

protected:
    std::uint32_t Shadow() const { return shadow_; }

private:
    std::uint32_t shadow_;
};

// Write-through: every Write reaches the word.
class ShadowRegister : public ShadowRegisterBase {
public:
    using ShadowRegisterBase::ShadowRegisterBase;
    void Flush() override { Commit(); }
};

// Reaches the hardware only through Commit.
class CachedShadowRegister : public ShadowRegisterBase {
public:
    using ShadowRegisterBase::ShadowRegisterBase;
    void Flush() override {}
};

// Reaches the hardware only through Commit and learns its value only through Refresh.
class RefreshableShadowRegister : public ShadowRegisterBase {
public:
    using ShadowRegisterBase::ShadowRegisterBase;
    void Flush() override {}
    virtual void Refresh() { SetShadow(ReadWord()); }
};

// One word serves several registers: the selector is written first to choose
// which one the following value goes to.
class MultiplexedShadowRegister : public ShadowRegisterBase {
public:
    MultiplexedShadowRegister(IAddressingSpace* space, std::int32_t index, std::uint32_t shadow = 0,
                              std::uint32_t selector = 0);
    MultiplexedShadowRegister(const std::string& name, IAddressingSpace* space, std::int32_t index,
                              std::uint32_t shadow = 0, std::uint32_t selector = 0);

    void Flush() override;
    void SetSelector(std::uint32_t selector) { selector_ = selector; }

private:
    std::uint32_t selector_;
};

} // namespace Tolvex
