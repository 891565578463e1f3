// Named registers at a word index of an address space.
#pragma once

#include "instrument/registers/AddressingSpace.h"

#include <cstdint>
#include <string>

namespace Tolvex {

// The space is not owned and must outlive the cell.
class MemoryCell {
public:
    MemoryCell(IAddressingSpace* space, std::int32_t index);
    // A non-empty name is kept behind a tab so that register dumps line up.
    MemoryCell(const std::string& name, IAddressingSpace* space, std::int32_t index);
    virtual ~MemoryCell() = default;

    IAddressingSpace* Space() const { return space_; }
    std::int32_t Index() const { return index_; }
    const std::string& Name() const { return name_; }

protected:
    std::uint32_t ReadWord() const { return space_->Read(index_); }
    void WriteWord(std::uint32_t value) { space_->Write(index_, value); }

private:
    IAddressingSpace* space_;
    std::int32_t index_;
    std::string name_;
};

class ReadOnlyRegister : public MemoryCell {
public:
    using MemoryCell::MemoryCell;

    virtual std::uint32_t Read();

    bool IsBitSet(int bit);
    std::uint32_t Value() { return Read(); }
};

class Register : public ReadOnlyRegister {
public:
    using ReadOnlyRegister::ReadOnlyRegister;

    virtual void Write(std::uint32_t value);

    void SetBit(int bit, bool value);
    Register& Assign(std::uint32_t value);
};

} // namespace Tolvex
