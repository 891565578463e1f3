/*
 * Reads and writes words by index, through an address that the concrete space supplies at the time
 * of the access. Read and Write first ask IsInvalid, then call AuxAddress, and only then index
 * BaseAddress. A window holds no address of its own: it asks its parent and adds its offset, so a
 * new base set on the root space reaches the windows at their next access.
 */
#include "instrument/registers/AddressingSpace.h"

namespace Tolvex {

std::uint32_t IAddressingSpace::Read(int index, const std::string& text) const
{
    if (IsInvalid(index, text))
        return 0;
    // Some spaces map their auxiliary window on demand; ask for it before the access.
    (void)AuxAddress();
    return BaseAddress()[index];
}

std::uint32_t IAddressingSpace::Read(int index) const
{
    return Read(index, std::string());
}

void IAddressingSpace::Write(int index, std::uint32_t value, const std::string& text)
{
    if (IsInvalid(index, text))
        return;
    (void)AuxAddress();
    BaseAddress()[index] = value;
}

void IAddressingSpace::Write(int index, std::uint32_t value)
{
    Write(index, value, std::string());
}

bool AddressingSpace::IsInvalid(int, const std::string&) const
{
    return base_ == nullptr;
}

bool AddressingSpace::IsValid() const
{
    return base_ != nullptr;
}

void AddressingSpace::SetAddress(volatile std::uint32_t* address)
{
    base_ = address;
    aux_ = address;
}

// Takes both addresses as they are now; later changes to the other space do not follow.
void AddressingSpace::CopyFrom(const IAddressingSpace& other)
{
    base_ = other.BaseAddress();
    aux_ = other.AuxAddress();
}

bool WishboneBusSpace::IsInvalid(int index, const std::string& text) const
{
    return parent_ == nullptr || parent_->IsInvalid(index, text);
}

bool WishboneBusSpace::IsValid() const
{
    return parent_ != nullptr && parent_->IsValid();
}

// Offsets add up through stacked windows: index 2 of a window at 0x10 inside a window at 0x100 is
// word 0x112 of the root.
volatile std::uint32_t* WishboneBusSpace::BaseAddress() const
{
    volatile std::uint32_t* base = parent_ ? parent_->BaseAddress() : nullptr;
    return base ? base + offset_ : nullptr;
}

volatile std::uint32_t* WishboneBusSpace::AuxAddress() const
{
    volatile std::uint32_t* aux = parent_ ? parent_->AuxAddress() : nullptr;
    return aux ? aux + offset_ : nullptr;
}

} // namespace Tolvex
