// Bit and field operations of the 32-bit and 64-bit register interfaces: the
// exact sequence of whole-value writes each operation makes.
#include "instrument/registers/BitManipulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Tolvex;

template <class Base, class T>
class Recording : public Base {
public:
    // The initial value is not logged, so the log holds only what the operation itself wrote.
    explicit Recording(T value) : value_(value) {}
    T Read() override { return value_; }
    void Write(T value) override
    {
        // Stored as well as logged, so that an operation of several steps reads back its own
        // earlier write, as a real register would give it.
        value_ = value;
        writes.push_back(value);
    }
    std::vector<T> writes;

private:
    T value_;
};
using Recording32 = Recording<IBitManipulator, std::uint32_t>;
using Recording64 = Recording<IBitManipulator64, std::uint64_t>;

struct WriteCase {
    // Also becomes the test's name, so it must be unique within the table and consist of letters,
    // digits and underscores.
    std::string name;
    std::uint32_t initial;
    std::function<void(IBitManipulator&)> operation;
    // A write that changes nothing counts too: setting a field at shift 32 leaves 0x1234 as it
    // was, but is still expected to write it once.
    std::vector<std::uint32_t> writes;
};

class BitManipulatorWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BitManipulatorWriteTest, WritesExactly)
{
    const WriteCase& c = GetParam();
    Recording32 reg(c.initial);
    // The lambda sees only the base interface, whose operations end up in the recorder's Read and
    // Write overrides.
    c.operation(reg);
    EXPECT_EQ(reg.writes, c.writes);
}

// Bit numbers wrap modulo 32: 37 means bit 5 (0x20) and -1 means bit 31. Field values are cut to
// the field: 0x1C has zeros in its two low bits, so a 2-bit field at 4 is cleared and 0xFFFFFFFF
// becomes 0xFFFFFFCF. At shift 28 only the low digit of 0xA5 fits, giving 0x5FFFFFFF. Width 32 and
// shift 32 have rows of their own because C++ leaves shifting a 32-bit value by 32 undefined.
INSTANTIATE_TEST_SUITE_P(
    Ops, BitManipulatorWriteTest,
    ::testing::Values(
        WriteCase{"SetBit5", 1, [](IBitManipulator& r) { r.SetBit(5, true); }, {33}},
        WriteCase{"SetBitOneArg", 0, [](IBitManipulator& r) { r.SetBit(31); }, {0x80000000u}},
        WriteCase{"ClearBit0", 33, [](IBitManipulator& r) { r.ClearBit(0); }, {32}},
        WriteCase{"BitNumberModulo32", 0, [](IBitManipulator& r) { r.SetBit(37, true); }, {0x20}},
        WriteCase{"NegativeBitWraps", 0, [](IBitManipulator& r) { r.SetBit(-1, true); }, {0x80000000u}},
        WriteCase{"ToggleSetBit", 0xFF, [](IBitManipulator& r) { r.ToggleBit(7); }, {0x7F}},
        WriteCase{"PulseBit3", 0, [](IBitManipulator& r) { r.PulseBit(3); }, {8, 0}},
        WriteCase{"SetField", 0, [](IBitManipulator& r) { r.SetField(4, 2, 3); }, {0x30}},
        WriteCase{"SetFieldDropsExcessBits", 0xFFFFFFFFu, [](IBitManipulator& r) { r.SetField(4, 2, 0x1C); },
                  {0xFFFFFFCFu}},
        WriteCase{"SetFieldFullWidth", 0x12345678, [](IBitManipulator& r) { r.SetField(0, 32, 0xDEADBEEF); },
                  {0xDEADBEEFu}},
        WriteCase{"SetFieldTopBits", 0x0FFFFFFF, [](IBitManipulator& r) { r.SetField(28, 8, 0xA5); },
                  {0x5FFFFFFFu}},
        WriteCase{"SetFieldShiftBeyondWidthKeepsValue", 0x1234,
                  [](IBitManipulator& r) { r.SetField(32, 4, 0xF); }, {0x1234}},
        WriteCase{"KeepBits", 0xFF, [](IBitManipulator& r) { r.KeepBits(0x0F); }, {0x0F}},
        WriteCase{"Assign", 7, [](IBitManipulator& r) { r.Assign(0xFFFFFFFFu); }, {0xFFFFFFFFu}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

struct ReadCase {
    std::string name;
    std::uint32_t value;
    // One return type serves all rows, so the IsBitSet rows convert their bool to 0 or 1.
    std::function<std::uint32_t(IBitManipulator&)> operation;
    std::uint32_t expected;
};

class BitManipulatorReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BitManipulatorReadTest, ReadsWithoutWriting)
{
    const ReadCase& c = GetParam();
    Recording32 reg(c.value);
    EXPECT_EQ(c.operation(reg), c.expected);
    // Reading must leave the register untouched, since on an instrument even writing back the same
    // value is an access of its own.
    EXPECT_TRUE(reg.writes.empty());
}

// Field moves the bits down to position 0: bits 4 and 5 of 0x30 read as 3. A shift beyond the
// register or a width of zero yields 0, and bit 33 wraps to bit 1, which is set in the value 2.
INSTANTIATE_TEST_SUITE_P(
    Ops, BitManipulatorReadTest,
    ::testing::Values(
        ReadCase{"Field", 0x30, [](IBitManipulator& r) { return r.Field(4, 2); }, 3},
        ReadCase{"FieldFullWidth", 0xFFFFFFFFu, [](IBitManipulator& r) { return r.Field(0, 32); }, 0xFFFFFFFFu},
        ReadCase{"FieldTopBit", 0x80000000u, [](IBitManipulator& r) { return r.Field(31, 1); }, 1},
        ReadCase{"FieldShiftBeyondWidth", 0xFFFFFFFFu, [](IBitManipulator& r) { return r.Field(32, 4); }, 0},
        ReadCase{"FieldZeroWidth", 0xFFFFFFFFu, [](IBitManipulator& r) { return r.Field(3, 0); }, 0},
        ReadCase{"IsBitSet", 64, [](IBitManipulator& r) { return std::uint32_t{r.IsBitSet(6)}; }, 1},
        ReadCase{"IsBitClear", 64, [](IBitManipulator& r) { return std::uint32_t{r.IsBitSet(5)}; }, 0},
        ReadCase{"IsBitSetModulo32", 2, [](IBitManipulator& r) { return std::uint32_t{r.IsBitSet(33)}; }, 1},
        ReadCase{"Value", 0xCAFE, [](IBitManipulator& r) { return r.Value(); }, 0xCAFE}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(BitManipulator64, WideOperationsReachEveryBit)
{
    struct Case {
        std::uint64_t initial;
        std::function<void(IBitManipulator64&)> operation;
        std::vector<std::uint64_t> writes;
    };
    // Here the wrap is modulo 64, so bit 65 is bit 1 and writes 2. The pulse on bit 40 needs the
    // 64-bit literal, because shifting a plain int that far is undefined.
    const std::vector<Case> cases = {
        {0, [](IBitManipulator64& r) { r.SetBit(63, true); }, {0x8000000000000000ull}},
        {0, [](IBitManipulator64& r) { r.SetBit(65); }, {2}},
        {0x8000000000000001ull, [](IBitManipulator64& r) { r.ClearBit(63); }, {1}},
        {0, [](IBitManipulator64& r) { r.PulseBit(40); }, {1ull << 40, 0}},
        {0, [](IBitManipulator64& r) { r.SetField(60, 4, 0xF); }, {0xF000000000000000ull}},
        {0x1111111111111111ull, [](IBitManipulator64& r) { r.SetField(0, 64, 5); }, {5}},
        {0xFF, [](IBitManipulator64& r) { r.KeepBits(0x3); }, {3}},
    };
    for (const Case& c : cases) {
        Recording64 reg(c.initial);
        c.operation(reg);
        // These cases have no name, so the initial value, printed in decimal, tells which one
        // failed.
        EXPECT_EQ(reg.writes, c.writes) << "initial " << c.initial;
    }

    // Only the top and bottom four bits are set, so bit 63 reads as set and bit 59, just below the
    // top field, as clear. Shift 64 gives 0, as shift 32 does in the narrow form.
    Recording64 reg(0xF00000000000000Full);
    EXPECT_EQ(reg.Field(60, 4), 0xFu);
    EXPECT_EQ(reg.Field(0, 64), 0xF00000000000000Full);
    EXPECT_EQ(reg.Field(64, 4), 0u);
    EXPECT_TRUE(reg.IsBitSet(63));
    EXPECT_FALSE(reg.IsBitSet(59));
}

TEST(BitManipulatorImplementations, MemoryAndPointerFormsHoldTheValue)
{
    MemoryBitManipulator memory(1);
    memory.SetBit(5);
    EXPECT_EQ(memory.Read(), 33u);

    // The pointer form works on the caller's variable, which must outlive it. Replacing the 3 in
    // bits 4 and 5 with 1 turns 0x30 into 0x10.
    std::uint32_t word = 0x30;
    PtrBitManipulator pointer(&word);
    pointer.SetField(4, 2, 1);
    EXPECT_EQ(word, 0x10u);

    MemoryBitManipulator64 memory64(0);
    // Forty one-bits, so a value cut to 32 bits on the way would show.
    memory64.Assign(0xFFFFFFFFFFull);
    EXPECT_EQ(memory64.Value(), 0xFFFFFFFFFFull);

    std::uint64_t word64 = 0;
    PtrBitManipulator64 pointer64(&word64);
    pointer64.SetBit(50);
    EXPECT_EQ(word64, 1ull << 50);
}

} // namespace
