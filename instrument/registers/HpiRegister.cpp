/*
 * Carries a 32-bit value over two 16-bit accesses, low half first, with a wait for the port before
 * each half. WaitReady polls the status register until the ready bit appears or the deadline
 * passes; Read and Write ignore the status it returns and carry on either way. Callers must keep
 * other users of the port out between the halves.
 */
#include "instrument/registers/HpiRegister.h"

#include "foundation/threads/Thread.h"
#include "foundation/diagnostics/Trace.h"
#include "foundation/text/NumberConvert.h"

#include <chrono>

namespace Tolvex {

HpiRegister::HpiRegister(IAddressingSpace* space, std::int32_t lowIndex, std::int32_t highIndex,
                         std::int32_t statusIndex)
    : SplitRegister(space, lowIndex, highIndex), status_(space, statusIndex)
{
}

std::uint32_t HpiRegister::WaitReady()
{
    using Clock = std::chrono::steady_clock;
    // The port needs a moment after the previous half access before its status is meaningful.
    Thread::Delay(1);
    const auto deadline = Clock::now() + std::chrono::microseconds(ReadyTimeoutMicroseconds);
    std::uint32_t status = status_.Read();
    while ((status & ReadyBit) == 0) {
        if (Clock::now() >= deadline) {
            Trace trace(true, 5);
            trace.Write("HpiRegister: port not ready after " + std::to_string(ReadyTimeoutMicroseconds)
                        + " us, status " + UIntToString(status, 16, true) + ", access goes ahead");
            break;
        }
        status = status_.Read();
    }
    return status;
}

std::uint32_t HpiRegister::Read()
{
    WaitReady();
    // The mask keeps stray upper bits out of the high half; the high word needs none, as its shift
    // pushes them out.
    const std::uint32_t low = Low().Read() & 0xFFFFu;
    WaitReady();
    const std::uint32_t high = High().Read();
    return low | (high << 16);
}

void HpiRegister::Write(std::uint32_t value)
{
    // 0x12345678 goes out as 0x5678, then 0x1234.
    WaitReady();
    Low().Write(value & 0xFFFFu);
    WaitReady();
    High().Write(value >> 16);
}

} // namespace Tolvex
