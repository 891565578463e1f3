/*
 * Builds names from fixed text parts and a counter that starts at 0. Name() only reads the
 * counter, so without an Advance() between two calls both return the same name. The wrap limit
 * depends on the width alone and is set once, by the constructor the other two delegate to.
 */
#include "foundation/files/SequentialFileName.h"

namespace Tolvex {

SequentialFileName::SequentialFileName(const std::string& prefix, const std::string& suffix)
    : SequentialFileName(prefix, suffix, std::string(), 3, false)
{
}

SequentialFileName::SequentialFileName(const std::string& prefix, const std::string& suffix,
                                       const std::string& infix)
    : SequentialFileName(prefix, suffix, infix, 3, false)
{
}

SequentialFileName::SequentialFileName(const std::string& prefix, const std::string& suffix,
                                       const std::string& infix, int digits, bool wrap)
    : prefix_(prefix), suffix_(suffix), infix_(infix), digits_(digits < 0 ? 0 : digits), wrap_(wrap)
{
    UpdateModulus();
}

std::string SequentialFileName::Name() const
{
    std::string number = std::to_string(counter_);
    // With 3 digits, 7 becomes "007" and 1000 stays "1000".
    if (number.size() < static_cast<std::size_t>(digits_))
        number.insert(0, static_cast<std::size_t>(digits_) - number.size(), '0');
    return prefix_ + infix_ + number + suffix_;
}

void SequentialFileName::Advance()
{
    ++counter_;
    // With 3 digits 999 is followed by 0; with 0 digits the limit is 1, so the counter stays at 0.
    if (wrap_ && counter_ >= modulus_)
        counter_ = 0;
}

void SequentialFileName::UpdateModulus()
{
    // Past 19 digits 10^digits leaves 64 bits; the 32-bit counter never gets there.
    modulus_ = 1;
    for (int i = 0; i < digits_ && i < 19; ++i)
        modulus_ *= 10;
}

} // namespace Tolvex
