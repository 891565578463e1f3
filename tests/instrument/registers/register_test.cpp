// Memory-mapped registers over an address space backed by an array.
#include "instrument/registers/AddressingSpace.h"
#include "instrument/registers/HpiRegister.h"
#include "instrument/registers/Register.h"
#include "instrument/registers/RegisterBit.h"
#include "instrument/registers/RegisterBitGroup.h"
#include "instrument/registers/ShadowRegister.h"
#include "instrument/registers/SplitRegister.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tolvex;

// An array-backed space that notes, before every access, the word at the
// index about to be accessed: for two writes in a row to one word the second
// note is the first value written.
class NotingSpace : public AddressingSpace {
public:
    explicit NotingSpace(volatile std::uint32_t* base) : AddressingSpace(base) {}
    // The registers ask their space about an index once for each access, so this hook can note the
    // word just before it is touched. It reports the base class's verdict unchanged.
    bool IsInvalid(int index, const std::string& text) const override
    {
        // A word is noted only after the base class accepts the index; without a base address the
        // subscript below would go through a null pointer.
        if (!AddressingSpace::IsInvalid(index, text))
            seen.push_back(static_cast<std::uint32_t>(BaseAddress()[index]));
        return AddressingSpace::IsInvalid(index, text);
    }
    // Mutable because the hook that fills it is a const method.
    mutable std::vector<std::uint32_t> seen;
};

class RegisterTest : public ::testing::Test {
protected:
    // These words stand in for the hardware: the tests set and inspect them directly, past the
    // register classes. GoogleTest builds a new fixture for each test, so each one starts from
    // zeros.
    std::array<std::uint32_t, 64> words{};
    AddressingSpace space{words.data()};
};

TEST_F(RegisterTest, RegisterReadsAndWritesItsWord)
{
    Register reg("Control", &space, 3);
    // A given name is stored with a leading tab, while a missing or empty name stays empty and
    // gets no tab.
    EXPECT_EQ(reg.Name(), "\tControl");
    EXPECT_EQ(Register(&space, 3).Name(), "");
    EXPECT_EQ(Register("", &space, 3).Name(), "");

    words[3] = 1;
    // SetBit keeps the other bits: 1 with bit 5 set is 1 + 32 = 33, and clearing bit 0 then leaves
    // 32.
    reg.SetBit(5, true);
    EXPECT_EQ(words[3], 33u);
    reg.SetBit(0, false);
    EXPECT_EQ(words[3], 32u);
    reg.Assign(0xABCD);
    EXPECT_EQ(words[3], 0xABCDu);
    EXPECT_EQ(reg.Value(), 0xABCDu);
    // The lowest digit of 0xABCD is D, binary 1101, so bit 0 is set and bit 1 is clear.
    EXPECT_TRUE(reg.IsBitSet(0));
    EXPECT_FALSE(reg.IsBitSet(1));

    ReadOnlyRegister status(&space, 4);
    words[4] = 0x40;
    EXPECT_TRUE(status.IsBitSet(6));
}

TEST_F(RegisterTest, SpaceWithoutBaseReadsZeroAndIgnoresWrites)
{
    // With no base address, reads through the space give 0 and writes are dropped, including a
    // shadow register's commit.
    AddressingSpace empty;
    Register reg(&empty, 0);
    ReadOnlyRegister ro(&empty, 1);
    ShadowRegister shadow(&empty, 2, 9);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(reg.Read(), 0u);
    EXPECT_EQ(ro.Read(), 0u);
    reg.Write(5);
    reg.SetBit(3, true);
    shadow.Write(7);
    shadow.Commit();
    EXPECT_EQ(reg.Read(), 0u);

    // A window on a space without a base must stay without one too. Adding the offset of 16 words
    // to null would give an address that looks valid.
    WishboneBusSpace window(&empty, 16);
    EXPECT_FALSE(window.IsValid());
    EXPECT_EQ(window.BaseAddress(), nullptr);
    EXPECT_EQ(Register(&window, 0).Read(), 0u);
}

TEST_F(RegisterTest, AddressesMoveWithTheSpace)
{
    // Offsets count 32-bit words, not bytes: 16 words are the 64 bytes added to the char pointer
    // below.
    WishboneBusSpace window(&space, 16);
    EXPECT_EQ(reinterpret_cast<volatile char*>(window.BaseAddress()),
              reinterpret_cast<volatile char*>(words.data()) + 64);
    Register(&window, 0).Write(11);
    EXPECT_EQ(words[16], 11u);

    // Offsets of nested windows add up: 16 + 4 + 2 reaches word 22.
    WishboneBusSpace inner(&window, 4);
    Register(&inner, 2).Write(22);
    EXPECT_EQ(words[22], 22u);

    AddressingSpace copy;
    copy.CopyFrom(window);
    EXPECT_EQ(copy.BaseAddress(), window.BaseAddress());
    EXPECT_EQ(copy.AuxAddress(), nullptr); // the parent has no auxiliary window

    // Unlike CopyFrom on a parent without one, SetAddress sets the auxiliary address along with
    // the base. A window made on the copy moves both by its offset, here 8 + 2 = 10.
    copy.SetAddress(words.data() + 8);
    EXPECT_EQ(copy.AuxAddress(), words.data() + 8);
    Register(&copy, 1).Write(33);
    EXPECT_EQ(words[9], 33u);
    EXPECT_EQ(WishboneBusSpace(&copy, 2).AuxAddress(), words.data() + 10);
}

TEST_F(RegisterTest, ShadowRegistersFlushByTheirRule)
{
    struct Case {
        std::string name;
        std::function<std::unique_ptr<ShadowRegisterBase>(IAddressingSpace*)> make;
        // 5 marks a class that writes through at once; 0xAA marks one that holds the value back
        // until Commit.
        std::uint32_t wordAfterWrite; // word starts at 0xAA, Write(5)
    };
    const std::vector<Case> cases = {
        {"ShadowRegister", [](IAddressingSpace* s) { return std::make_unique<ShadowRegister>(s, 0, 1); }, 5},
        {"Cached", [](IAddressingSpace* s) { return std::make_unique<CachedShadowRegister>(s, 0, 1); }, 0xAA},
        {"Refreshable", [](IAddressingSpace* s) { return std::make_unique<RefreshableShadowRegister>(s, 0, 1); },
         0xAA},
        {"Multiplexed", [](IAddressingSpace* s) { return std::make_unique<MultiplexedShadowRegister>(s, 0, 1, 7); },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        words[0] = 0xAA;
        auto reg = c.make(&space);
        EXPECT_EQ(reg->Read(), 1u); // the initial shadow, not the word
        reg->Write(5);
        EXPECT_EQ(words[0], c.wordAfterWrite);
        // The word is changed behind the register's back, so the 5 read next can have come only
        // from the shadow.
        words[0] = 0x77;
        EXPECT_EQ(reg->Read(), 5u);
        reg->SetBit(1, true); // read-modify-write on the shadow, flushed by the class's rule
        EXPECT_EQ(reg->Read(), 7u);
        // The shadow 5 with bit 1 set is 7. Classes that write through replace the 0x77 with it,
        // the others leave the word alone.
        EXPECT_EQ(words[0], c.wordAfterWrite == 5 ? 7u : 0x77u);
        words[0] = 0x77;
        // SetShadow changes the shadow without a flush, even in the classes that write through;
        // Commit then sends the value for all four.
        reg->SetShadow(0x10);
        EXPECT_EQ(words[0], 0x77u);
        reg->Commit();
        EXPECT_EQ(words[0], 0x10u);
    }
}

TEST_F(RegisterTest, RefreshLearnsTheHardwareValue)
{
    RefreshableShadowRegister reg("Gain", &space, 5, 0);
    // The hardware value differs from the initial shadow 0, so the first read shows that the
    // register does not look at the word until Refresh is called.
    words[5] = 0x42;
    EXPECT_EQ(reg.Read(), 0u);
    reg.Refresh();
    EXPECT_EQ(reg.Read(), 0x42u);
}

TEST_F(RegisterTest, MultiplexedFlushWritesSelectorThenValue)
{
    NotingSpace noting(words.data());
    MultiplexedShadowRegister reg(&noting, 2, 0, 7);
    reg.Write(5);
    // The word held 0 before the first access and 7 before the second, so selector 7 went out
    // first and the value 5 after it.
    EXPECT_EQ(noting.seen, (std::vector<std::uint32_t>{0, 7}));
    EXPECT_EQ(words[2], 5u);
    noting.seen.clear();
    EXPECT_EQ(reg.Read(), 5u);
    EXPECT_TRUE(noting.seen.empty()); // no access to the space

    reg.SetSelector(3);
    reg.Write(9);
    // The first note is the 5 left by the previous write, the second is the new selector 3.
    EXPECT_EQ(noting.seen, (std::vector<std::uint32_t>{5, 3}));
}

TEST_F(RegisterTest, SplitAndHpiRegistersSpreadTheValue)
{
    SplitRegister split(&space, 0, 1);
    split.Write(0x12345678);
    EXPECT_EQ(words[0], 0x12345678u); // the low register's hardware keeps only its 16 bits
    EXPECT_EQ(words[1], 0x1234u);
    // Plays the hardware's part by dropping the upper half. The read then joins the halves as
    // 0x1234 << 16 | 0x5678.
    words[0] = 0x5678;
    EXPECT_EQ(split.Value(), 0x12345678u);

    // The ready bit is set before the first access so that the waits around each half end at once.
    words[12] = HpiRegister::ReadyBit;
    HpiRegister hpi(&space, 10, 11, 12);
    hpi.Assign(0x12345678);
    EXPECT_EQ(words[10], 0x5678u);
    EXPECT_EQ(words[11], 0x1234u);
    words[10] = 0xFFFF9ABC; // stray upper bits of the low half are masked off
    EXPECT_EQ(hpi.Read(), 0x12349ABCu);
    EXPECT_EQ(hpi.WaitReady(), HpiRegister::ReadyBit);
}

TEST_F(RegisterTest, HpiWaitGivesUpOnAPortThatNeverGetsReady)
{
    words[12] = 0x3;
    HpiRegister hpi(&space, 10, 11, 12);
    // WaitReady returns the control word it read last, so a caller can tell a give-up by the
    // missing ready bit.
    EXPECT_EQ(hpi.WaitReady(), 0x3u);
    hpi.Write(0x00010002); // goes ahead after the bounded waits
    EXPECT_EQ(words[10], 2u);
    EXPECT_EQ(words[11], 1u);
}

TEST_F(RegisterTest, BitGroupsReplaceOnlyTheirBits)
{
    Register reg(&space, 0);
    RegisterBitGroup group(&reg, 8, 4);
    // Mask is not shifted, while ClearMask has the field's zeros in place: ~(0xF << 8) =
    // 0xFFFFF0FF.
    EXPECT_EQ(group.Mask(), 0xFu);
    EXPECT_EQ(group.ClearMask(), 0xFFFFF0FFu);

    words[0] = 0xFFFF;
    // 0x1F is one bit wider than the field. It is cut to 0xF before the shift; otherwise the write
    // to the zero word below would give 0x1F00 instead of 0xF00.
    group.Write(0x1F);
    EXPECT_EQ(words[0], 0xFFFFu);
    words[0] = 0;
    group.Write(0x1F);
    EXPECT_EQ(words[0], 0xF00u);
    EXPECT_EQ(group.Read(), 0xFu);
    // Bit numbers count from the start of the group, so bit 0 here is bit 8 of the word and 0xF00
    // becomes 0xE00.
    group.SetBit(0, false);
    EXPECT_EQ(words[0], 0xE00u);
    EXPECT_FALSE(group.IsBitSet(0));
    group.Assign(1);
    EXPECT_EQ(words[0], 0x100u);

    // A width of 32 is an edge case: shifting a 32-bit value by 32 is undefined in C++, so the
    // mask cannot come from a plain 1 << width.
    RegisterBitGroup whole(&reg, 0, 32);
    EXPECT_EQ(whole.Mask(), 0xFFFFFFFFu);
    EXPECT_EQ(whole.ClearMask(), 0u);
    whole.Write(0xDEADBEEF);
    EXPECT_EQ(words[0], 0xDEADBEEFu);
    EXPECT_EQ(whole.Value(), 0xDEADBEEFu);

    ReadOnlyRegister ro(&space, 0);
    EXPECT_EQ(ReadOnlyRegisterBitGroup(&ro, 0, 32).Read(), 0xDEADBEEFu);
    // The top four bits of 0xDEADBEEF are 0xD, binary 1101: bit 3 is set and bit 1 is clear.
    ReadOnlyRegisterBitGroup top(&ro, 28, 4);
    EXPECT_EQ(top.Value(), 0xDu);
    EXPECT_TRUE(top.IsBitSet(3));
    EXPECT_FALSE(top.IsBitSet(1));
}

TEST_F(RegisterTest, BitReferencesActLikeBools)
{
    Register reg(&space, 0);
    RegisterBit bit(&reg, 4);
    bit.Set();
    EXPECT_EQ(words[0], 0x10u);
    EXPECT_TRUE(bit.IsSet());
    bit.Toggle();
    EXPECT_FALSE(static_cast<bool>(bit));
    bit = true;
    EXPECT_EQ(words[0], 0x10u);
    bit.Clear();
    EXPECT_EQ(words[0], 0u);
    bit.Assign(true);
    // The bit is set before the pulse and must be set again after it; the levels in between are
    // not checked here.
    bit.Pulse();
    EXPECT_EQ(words[0], 0x10u);

    ReadOnlyRegister ro(&space, 0);
    EXPECT_TRUE(ReadOnlyRegisterBit(&ro, 4).IsSet());
    EXPECT_FALSE(static_cast<bool>(ReadOnlyRegisterBit(&ro, 5)));
}

TEST_F(RegisterTest, AssigningOneBitReferenceToAnotherCopiesTheValue)
{
    Register first(&space, 0);
    Register second(&space, 1);
    words[0] = 0x0u;
    words[1] = 0x1u << 7;
    RegisterBit target(&first, 2);
    const RegisterBit source(&second, 7);

    // Assignment copies the bit's value, not the reference: bit 7 of 0x80 is set, so bit 2 of the
    // first word becomes 1. A default copy assignment would redirect the target to the second
    // register instead.
    target = source;
    EXPECT_EQ(words[0], 0x4u) << "the target's register takes the value";
    EXPECT_EQ(words[1], 0x80u) << "the source's register is left alone";

    // The target still refers to its own bit: later writes go to the first register.
    target.Clear();
    EXPECT_EQ(words[0], 0x0u);
    EXPECT_EQ(words[1], 0x80u);

    // A cleared source clears, and a temporary reference assigns the same way.
    words[0] = 0xFFu;
    // Bit 6 of 0x80 is clear, so bit 2 goes out of 0xFF and leaves 0xFB.
    target = RegisterBit(&second, 6);
    EXPECT_EQ(words[0], 0xFBu);
    EXPECT_EQ(words[1], 0x80u);

    // A copy refers to the same bit as the original.
    RegisterBit copy(target);
    copy.Set();
    EXPECT_EQ(words[0], 0xFFu);
}

} // namespace
