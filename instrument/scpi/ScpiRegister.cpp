#include "instrument/scpi/ScpiRegister.h"

#include "foundation/text/NumberConvert.h"
#include "instrument/scpi/ScpiPort.h"
#include "instrument/scpi/ScpiReadOnlyRegister.h"

namespace Tolvex {

ScpiRegister::ScpiRegister(ScpiPort* owner, const std::string& command) : owner_(owner), command_(command) {}

std::uint32_t ScpiRegister::Read()
{
    return ScpiReadOnlyRegister::ParseAnswer(owner_->QueryValue(command_ + "?"));
}

bool ScpiRegister::ReadForUpdate(std::uint32_t& value)
{
    value = Read();
    // A register that said nothing is taken as 0, so that the bit is still
    // set; the front of a cut answer is no value to write back.
    return owner_->LastAnswerWhole() || owner_->LastAnswerSilent();
}

void ScpiRegister::Write(std::uint32_t value)
{
    owner_->Write(command_ + " " + UIntToString(value));
}

} // namespace Tolvex
