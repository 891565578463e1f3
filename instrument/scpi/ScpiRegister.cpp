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
    return owner_->LastAnswerWhole();
}

void ScpiRegister::Write(std::uint32_t value)
{
    owner_->Write(command_ + " " + UIntToString(value));
}

} // namespace Tolvex
