// Address spaces of 32-bit words, as a board's memory-mapped registers appear
// to the host. A space has no size: keeping indices inside the mapped memory is
// the caller's duty. Every word access is volatile, since the words are hardware.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvex {

class IAddressingSpace {
public:
    virtual ~IAddressingSpace() = default;

    // True blocks the access; the text names the access for a diagnostic.
    virtual bool IsInvalid(int index, const std::string& text) const = 0;
    virtual bool IsValid() const = 0;
    virtual volatile std::uint32_t* BaseAddress() const = 0;
    virtual volatile std::uint32_t* AuxAddress() const = 0;

    // An invalid space reads 0 and ignores writes.
    std::uint32_t Read(int index, const std::string& text) const;
    std::uint32_t Read(int index) const;
    void Write(int index, std::uint32_t value, const std::string& text);
    void Write(int index, std::uint32_t value);
};

class AddressingSpace : public IAddressingSpace {
public:
    explicit AddressingSpace(volatile std::uint32_t* base = nullptr) : base_(base) {}

    bool IsInvalid(int index, const std::string& text) const override;
    bool IsValid() const override;
    volatile std::uint32_t* BaseAddress() const override { return base_; }
    volatile std::uint32_t* AuxAddress() const override { return aux_; }

    // Sets the base and the auxiliary address to the same pointer.
    void SetAddress(volatile std::uint32_t* address);
    void CopyFrom(const IAddressingSpace& other);

private:
    volatile std::uint32_t* base_;
    volatile std::uint32_t* aux_ = nullptr;
};

// A window into a parent space, offset by a number of words; windows stack.
class WishboneBusSpace : public IAddressingSpace {
public:
    WishboneBusSpace(IAddressingSpace* parent, std::int32_t offsetWords)
        : parent_(parent), offset_(offsetWords)
    {
    }

    bool IsInvalid(int index, const std::string& text) const override;
    bool IsValid() const override;
    // A null parent address stays null rather than becoming a small bogus pointer.
    volatile std::uint32_t* BaseAddress() const override;
    volatile std::uint32_t* AuxAddress() const override;

private:
    IAddressingSpace* parent_;
    std::int32_t offset_;
};

} // namespace Tolvex
