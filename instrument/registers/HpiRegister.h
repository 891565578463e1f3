// A 32-bit register behind a host-port interface: two 16-bit halves, each
// access allowed only once the port's status register reports ready (bit 3).
#pragma once

#include "instrument/registers/SplitRegister.h"

#include <cstdint>

namespace Tolvex {

class HpiRegister : public SplitRegister {
public:
    static constexpr std::uint32_t ReadyBit = 0x8;
    // A port that stays busy this long is taken as hung: the access goes ahead
    // (and is traced) rather than freezing the caller for good.
    static constexpr int ReadyTimeoutMicroseconds = 100000;

    HpiRegister(IAddressingSpace* space, std::int32_t lowIndex, std::int32_t highIndex,
                std::int32_t statusIndex);

    std::uint32_t Read() override;
    void Write(std::uint32_t value) override;

    // Returns the last status value read; without ReadyBit when the wait gave up.
    std::uint32_t WaitReady();

private:
    Register status_;
};

} // namespace Tolvex
