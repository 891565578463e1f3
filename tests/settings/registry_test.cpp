/*
 * Checks the registry wrapper classes against the registry functions beneath them, inside a
 * temporary registry folder. A wrapper object keeps a stack of open keys: opening pushes one key
 * per path part, closing pops one, and reads, writes and listings work on the key at the top. Many
 * steps therefore depend on where the calls before them left the stack, and the tests return to
 * the default key between sections. Raw calls are used where the stored bytes, a handle or the
 * existence of a key must be seen without the wrapper's own conversions.
 */
#include "settings/MachineRegistry.h"
#include "settings/RegistryKey.h"
#include "settings/SystemRegistry.h"
#include "settings/UserRegistry.h"
#include "tests/support/TempRegistryFolder.h"
#include "tests/support/ListItems.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Platform;
using Tolvex::Registry;
using Tolvex::StringList;
using Tolvex::UserRegistry;

namespace {

using TestSupport::Items;

// Fetches the stored bytes as they are, without the trimming or conversion done by the wrapper's
// readers. The first query passes no buffer and only learns the size; the second fills a string of
// that size. A failure of the first gives "<missing>", which keeps an absent value apart from an
// empty one.
std::string rawValue(Registry& registry, const std::string& name, RegValueType* type = nullptr)
{
    std::uint32_t size = 0;
    if (RegQueryValueExA(registry.CurrentKey(), name.c_str(), nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return "<missing>";
    std::string data(size, '\0');
    RegQueryValueExA(registry.CurrentKey(), name.c_str(), nullptr, type, reinterpret_cast<std::uint8_t*>(&data[0]),
                     &size);
    return data;
}

// The folder is a fixture member, so it exists before the first registry object of a test body and
// outlives the last one.
class RegistryWrapper : public ::testing::Test {
protected:
    TestSupport::TempRegistryFolder folder_;
};

TEST_F(RegistryWrapper, ConstructionOpensAndCreatesTheDefaultKey)
{
    {
        UserRegistry registry("Visa", Tolvex::DefaultCompanyName());
        EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Tolvex\\Visa\\", registry.CurrentPath());
        // Four keys are open: the root, Software, the company and the product. The product is the
        // first argument but comes last in the path.
        EXPECT_EQ(4u, registry.Depth());
    }
    RegHandle key = 0;
    // The wrapper is gone by now and this call does not create keys, so success proves that the
    // constructor made the key and that it stayed after closing.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tolvex\\Visa", 0, KEY_READ, &key));
    RegCloseKey(key);

    // Empty names are left out of the path instead of leaving a doubled backslash.
    Tolvex::MachineRegistry machine("", "");
    EXPECT_EQ("HKEY_LOCAL_MACHINE\\Software\\", machine.CurrentPath());
    Tolvex::SystemRegistry classes("P", "");
    EXPECT_EQ("HKEY_CLASSES_ROOT\\Software\\P\\", classes.CurrentPath());
    EXPECT_TRUE(classes.WriteInt("v", 1));
}

TEST_F(RegistryWrapper, OpenWalksThePathPartByPart)
{
    UserRegistry registry("Visa", "Tolvex");
    // Leading, trailing and doubled backslashes yield no parts, so a path made only of them is the
    // same as an empty one.
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Items(Registry::SplitPath("\\A\\\\B\\")));
    EXPECT_TRUE(Items(Registry::SplitPath("\\\\")).empty());

    EXPECT_TRUE(registry.Open("\\A\\\\B", true));
    // The default four keys plus A and B.
    EXPECT_EQ(6u, registry.Depth());
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Tolvex\\Visa\\A\\B\\", registry.CurrentPath());
    EXPECT_TRUE(registry.Open("", false)); // no parts: nothing to open

    // A read-only open: existing parts stay on the stack, writes fail.
    EXPECT_TRUE(registry.OpenDefault());
    // A is opened and pushed, then Missing fails and Deeper is not reached. The result is false,
    // but the stack has still moved, so a caller must close A or return to the default key before
    // using other relative names.
    EXPECT_FALSE(registry.Open("A\\Missing\\Deeper", false));
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Tolvex\\Visa\\A\\", registry.CurrentPath());
    EXPECT_FALSE(registry.WriteString("v", "x"));
    // Pops the read-only A and uncovers the product key, which was opened for writing; the same
    // write now succeeds.
    EXPECT_TRUE(registry.Close());
    EXPECT_TRUE(registry.WriteString("v", "x"));

    // Only the root's own name means the root: below it HKEY_ is an ordinary name.
    EXPECT_TRUE(registry.Open("HKEY_Sub", true));
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Tolvex\\Visa\\HKEY_Sub\\", registry.CurrentPath());
    registry.OpenDefault();
    // Lists direct sub-keys only: B lies below A and "v" is a value, so neither appears.
    EXPECT_EQ((std::vector<std::string>{"A", "HKEY_Sub"}), Items(registry.SubKeyNames()));
}

TEST_F(RegistryWrapper, ValuesKeepTheirStoredForms)
{
    UserRegistry registry("Visa", "Tolvex");
    ASSERT_TRUE(registry.WriteString("Text", "abc"));
    // The size is 3, so the text is stored without a closing NUL.
    EXPECT_EQ(3u, registry.ValueSize("Text"));
    EXPECT_EQ("abc", registry.ReadString("Text", "d"));
    // The length 5 is given explicitly, since the string would otherwise end at the first NUL.
    // Writing it with the raw call makes a value with trailing NULs, which the reader must cut off
    // to get "abc".
    const std::string withNul("abc\0\0", 5);
    RegSetValueExA(registry.CurrentKey(), "WithNul", 0, REG_SZ, reinterpret_cast<const std::uint8_t*>(withNul.data()),
                   5);
    EXPECT_EQ("abc", registry.ReadString("WithNul", std::string("d")));
    ASSERT_TRUE(registry.WriteString("Empty", ""));
    // An empty text is a stored value and is returned as such; the default is for missing values.
    EXPECT_EQ("", registry.ReadString("Empty", "d"));
    EXPECT_EQ("d", registry.ReadString("Missing", "d"));

    ASSERT_TRUE(registry.WriteStringList("List", {"a", "bc"}));
    // Each item ends with a NUL and one more closes the list: 1 + 1 for "a", 2 + 1 for "bc" and 1
    // at the end make 6 bytes.
    EXPECT_EQ(std::string("a\0bc\0\0", 6), rawValue(registry, "List"));
    // Reading appends to the vector, so what was there stays in front.
    std::vector<std::string> texts{"kept"};
    EXPECT_TRUE(registry.ReadStringList("List", texts));
    EXPECT_EQ((std::vector<std::string>{"kept", "a", "bc"}), texts);
    EXPECT_FALSE(registry.ReadStringList("Missing", texts));

    // One row per type: the write to perform, then the registry type and exact bytes it must
    // leave. The bytes are little-endian, so -2 is fe ff ff ff, and 1.0, whose bits are
    // 3ff0000000000000, ends in f0 3f. Signed 64-bit values are stored as REG_QWORD but unsigned
    // ones as REG_BINARY. The lengths are spelled out because the bytes contain NULs.
    struct Fixed {
        const char* name;
        std::function<bool()> write;
        RegValueType type;
        std::string bytes;
    } fixed[] = {
        {"Int", [&] { return registry.WriteInt("Int", -2); }, REG_DWORD, std::string("\xfe\xff\xff\xff", 4)},
        {"Bool", [&] { return registry.WriteBool("Bool", true); }, REG_DWORD, std::string("\x01\0\0\0", 4)},
        {"I64", [&] { return registry.WriteInt64("I64", 1); }, REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8)},
        {"U64", [&] { return registry.WriteUInt64("U64", 0x8000000000000000ull); }, REG_BINARY,
         std::string("\0\0\0\0\0\0\0\x80", 8)},
        {"Double", [&] { return registry.WriteDouble("Double", 1.0); }, REG_BINARY,
         std::string("\0\0\0\0\0\0\xf0\x3f", 8)},
    };
    // The writes run here, in table order, which also fixes the order of the names listed near the
    // end of the test.
    for (const auto& f : fixed) {
        ASSERT_TRUE(f.write()) << f.name;
        RegValueType type = 0;
        EXPECT_EQ(f.bytes, rawValue(registry, f.name, &type)) << f.name;
        EXPECT_EQ(f.type, type) << f.name;
    }
    EXPECT_EQ(-2, registry.ReadInt("Int", 7));
    EXPECT_TRUE(registry.ReadBool("Bool", false));
    EXPECT_EQ(1, registry.ReadInt64("I64", 7));
    EXPECT_EQ(0x8000000000000000ull, registry.ReadUInt64("U64", 7));
    EXPECT_EQ(1.0, registry.ReadDouble("Double", 7));
    // Any failure gives the default: missing, too large, too small.
    EXPECT_EQ(7, registry.ReadInt("Missing", 7));
    // The stored size must fit the type: I64 has 8 bytes and Text has 3 where an int needs 4, and
    // Int has 4 where a double needs 8. Nothing is truncated or padded.
    EXPECT_EQ(7, registry.ReadInt("I64", 7));
    EXPECT_EQ(7, registry.ReadInt("Text", 7));
    EXPECT_EQ(7.0, registry.ReadDouble("Int", 7.0));
    EXPECT_TRUE(registry.ReadBool("Missing", true));

    ASSERT_TRUE(registry.WriteBytes("Bytes", std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_TRUE(registry.WriteBytes("Words", std::vector<std::uint32_t>{0x01020304, 5}));
    ASSERT_TRUE(registry.WriteBytes("Floats", std::vector<float>{0.5f}));
    // The vector is resized to the stored data: ten elements become three, and none of the 9s
    // remain.
    std::vector<std::uint8_t> bytes(10, 9);
    EXPECT_TRUE(registry.ReadBytes("Bytes", bytes));
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), bytes);
    std::vector<std::uint32_t> words;
    EXPECT_TRUE(registry.ReadBytes("Words", words));
    EXPECT_EQ((std::vector<std::uint32_t>{0x01020304, 5}), words);
    std::vector<float> floats;
    EXPECT_TRUE(registry.ReadBytes("Floats", floats));
    EXPECT_EQ(std::vector<float>{0.5f}, floats);
    EXPECT_FALSE(registry.ReadBytes("Bytes", words)); // 3 bytes are no whole 4-byte element
    EXPECT_FALSE(registry.ReadBytes("Missing", bytes));
    // A failed read has emptied the vector, so a caller can't go on using the bytes from an
    // earlier read.
    EXPECT_TRUE(bytes.empty());

    // Value names are compared without regard to case.
    EXPECT_TRUE(registry.ValueExists("TEXT"));
    EXPECT_FALSE(registry.ValueExists("Missing"));
    EXPECT_EQ(0u, registry.ValueSize("Missing"));
    EXPECT_TRUE(registry.DeleteValue("Text"));
    EXPECT_FALSE(registry.DeleteValue("Text"));
    // Values are listed in the order in which they were first written, not sorted as sub-keys are;
    // the deleted Text has left no gap.
    EXPECT_EQ((std::vector<std::string>{"WithNul", "Empty", "List", "Int", "Bool", "I64", "U64", "Double", "Bytes",
                                        "Words", "Floats"}),
              Items(registry.ValueNames()));
    EXPECT_TRUE(registry.Flush());

    // What was written is in the file, in the form a person can edit.
    folder_.Reload();
    // The same object still reads after the reload, and the value's trailing NULs do not show in
    // the result.
    EXPECT_EQ("abc", registry.ReadString("WithNul", ""));
}

TEST_F(RegistryWrapper, KeysAreListedAndDeleted)
{
    UserRegistry registry("Visa", "Tolvex");
    // A name of exactly the permitted maximum length, to catch a buffer or limit that is one too
    // small.
    const std::string longest(kMaxKeyNameLength, 'z');
    // Closing after each open returns to the product key, so the three become siblings and not a
    // chain. They are created out of order; the listing below sorts them ignoring case, with asrl2
    // before COM1, where plain byte order would put the capital first.
    for (const std::string& name : {std::string("COM1"), longest, std::string("asrl2")})
        ASSERT_TRUE(registry.Open(name, true) && registry.Close());
    EXPECT_EQ((std::vector<std::string>{"asrl2", "COM1", longest}), Items(registry.SubKeyNames()));
    EXPECT_TRUE(registry.KeyExists("com1"));
    EXPECT_TRUE(registry.KeyExists("\\COM1\\"));
    EXPECT_FALSE(registry.KeyExists("COM9"));

    ASSERT_TRUE(registry.Open("Tree\\One\\Leaf", true));
    ASSERT_TRUE(registry.WriteInt("v", 1));
    registry.OpenDefault();
    ASSERT_TRUE(registry.Open("Tree\\Two", true));
    registry.OpenDefault();
    // Recorded because a recursive delete opens keys itself and must leave the stack as it found
    // it.
    const std::string path = registry.CurrentPath();
    const std::size_t depth = registry.Depth();

    EXPECT_FALSE(registry.DeleteKey("Tree")); // it has sub-keys
    // A path without parts would mean the current key itself. It is refused, or a stray empty name
    // could delete the whole product key.
    for (const char* nothing : {"", "\\", "\\\\\\"}) {
        EXPECT_FALSE(registry.DeleteKey(nothing)) << nothing;
        EXPECT_FALSE(registry.DeleteKeyRecursive(nothing)) << nothing;
    }
    // The four are asrl2, COM1, the longest name and Tree.
    EXPECT_EQ(4u, registry.SubKeyNames().Count()); // nothing was deleted

    EXPECT_TRUE(registry.DeleteKeyRecursive("tree"));
    EXPECT_FALSE(registry.KeyExists("Tree"));
    EXPECT_EQ(path, registry.CurrentPath());
    EXPECT_EQ(depth, registry.Depth());
    EXPECT_TRUE(registry.DeleteKey("COM1"));
    EXPECT_FALSE(registry.DeleteKey("COM1"));
    EXPECT_TRUE(registry.DeleteKeyRecursive("NeverExisted")); // created and deleted again
    EXPECT_FALSE(registry.KeyExists("NeverExisted"));
}

// Paths of many parts and keys with many sub-keys (a registry file edited by
// hand can hold any number) are handled in one pass over the parts: four
// times the parts may take at most four times the indexed steps (a walk from
// the head per part would take sixteen times as many).
TEST_F(RegistryWrapper, LongPathsAndManySubKeysTakeOnePass)
{
    struct Case {
        const char* what;
        int small;
        // Prepares a registry file, then does the work on n parts and tells
        // whether it succeeded.
        std::function<bool(int n)> work;
    };
    // Writes the keys straight into the user's registry file and reloads, so setting them up does
    // not go through the wrapper whose steps are counted. It must run before the UserRegistry
    // object of a case is made.
    auto handMade = [this](const std::string& keys) {
        std::filesystem::create_directories(folder_.Path());
        TestSupport::WriteFile(folder_.UserFile(), "REGEDIT4\n\n" + keys);
        folder_.Reload();
    };
    const std::string visa = "HKEY_CURRENT_USER\\Software\\Tolvex\\Visa";
    const std::vector<Case> cases = {
        {"a missing path of many parts", 2000,
         [](int n) {
             std::string path;
             for (int i = 0; i < n; ++i)
                 path += "Part\\";
             UserRegistry registry("Visa", "Tolvex");
             // The first part is already missing, but the whole path must still be split, which is
             // where a cost per part would build up.
             return !registry.KeyExists(path) && !registry.DeleteKey(path);
         }},
        {"a deep path opened part by part", 25,
         [&](int n) {
             std::string keys;
             std::string path;
             for (int i = 0; i < n; ++i) {
                 path += "\\D";
                 // The path grows by one part per round, so there is a section for every level:
                 // \D, then \D\D and so on.
                 keys += "[" + visa + path + "]\n\n";
             }
             handMade(keys);
             UserRegistry registry("Visa", "Tolvex");
             return registry.Open(path, false) && registry.Depth() == static_cast<std::size_t>(4 + n);
         }},
        {"a key with many sub-keys deleted", 25,
         [&](int n) {
             std::string keys;
             for (int i = 0; i < n; ++i)
                 keys += "[" + visa + "\\Tree\\K" + std::to_string(i) + "]\n\n";
             handMade(keys);
             UserRegistry registry("Visa", "Tolvex");
             // Makes sure that the file was really read with all n sub-keys; otherwise a cheap
             // delete of nothing would look like a good result.
             if (!registry.Open("Tree", false) || registry.SubKeyNames().Count() != static_cast<std::uint64_t>(n))
                 return false;
             // Tree must be deleted from its parent, so the stack goes back to the product key
             // first.
             registry.OpenDefault();
             return registry.DeleteKeyRecursive("Tree") && !registry.KeyExists("Tree");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter is shared by all lists and keeps running, so the cost of one run is the
        // difference between two readings. The checks inside the work are part of that cost.
        auto stepsFor = [&c](int n) {
            const std::uint64_t before = StringList::IndexedStepsForTest();
            EXPECT_TRUE(c.work(n)) << n << " parts";
            return StringList::IndexedStepsForTest() - before;
        };
        const std::uint64_t small = stepsFor(c.small);
        const std::uint64_t large = stepsFor(4 * c.small);
        // The bound is four times the small run plus one step per part of the large run as slack.
        // For 25 parts, a quadratic walk would take about 625 steps and then 10000 for 100 parts,
        // well over 4 * 625 + 100 = 2600; a linear one stays below.
        EXPECT_LE(large, 4 * small + 4 * static_cast<std::uint64_t>(c.small))
            << c.small << " parts: " << small << " steps";
    }
}

TEST_F(RegistryWrapper, AnEmptyStackFailsQuietly)
{
    UserRegistry registry("Visa", "Tolvex");
    // Close gives true as long as it has popped a key and false once the stack is empty, which
    // ends the loop.
    while (registry.Close()) {
    }
    EXPECT_EQ(0u, registry.Depth());
    EXPECT_EQ(0u, registry.CurrentKey());
    EXPECT_EQ("", registry.CurrentPath());
    EXPECT_FALSE(registry.Close());
    // Unlike Close, CloseAll and Flush succeed with nothing open.
    EXPECT_TRUE(registry.CloseAll());
    EXPECT_TRUE(registry.Flush());
    EXPECT_FALSE(registry.Open("A", true));
    // With the root itself closed the object has no way back; even the default key can't be opened
    // again, and a new object is needed.
    EXPECT_FALSE(registry.OpenDefault());
    EXPECT_FALSE(registry.WriteString("v", "x"));
    EXPECT_FALSE(registry.WriteInt("v", 1));
    EXPECT_FALSE(registry.WriteStringList("v", {"a"}));
    EXPECT_EQ("d", registry.ReadString("v", "d"));
    EXPECT_EQ(3, registry.ReadInt("v", 3));
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(registry.ReadBytes("v", bytes));
    std::vector<std::string> texts;
    EXPECT_FALSE(registry.ReadStringList("v", texts));
    EXPECT_FALSE(registry.ValueExists("v"));
    EXPECT_FALSE(registry.DeleteValue("v"));
    EXPECT_EQ(0u, registry.ValueSize("v"));
    EXPECT_EQ(0u, registry.SubKeyNames().Count());
    EXPECT_EQ(0u, registry.ValueNames().Count());
    EXPECT_FALSE(registry.KeyExists("Software"));
    EXPECT_FALSE(registry.DeleteKey("Software"));
    EXPECT_FALSE(registry.DeleteKeyRecursive("Software"));
    RegHandle key = 0;
    // The refused deletes and the closing have left the stored keys alone; only the object's
    // handles are gone.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tolvex\\Visa", 0, KEY_READ, &key));
    RegCloseKey(key);
}

TEST_F(RegistryWrapper, KeyCopiesHoldTheirOwnHandles)
{
    Tolvex::RegistryKey original(HKEY_CURRENT_USER, "Copies", true);
    ASSERT_NE(0u, original.Handle());
    Tolvex::RegistryKey copy(original);
    // Copying opens the key again instead of sharing the handle. With a shared one, the first
    // object destroyed would close it for the other.
    EXPECT_NE(original.Handle(), copy.Handle());
    EXPECT_EQ("Copies", copy.Path());
    {
        // A path equal to the root's name means the root itself, not a sub-key of that name.
        Tolvex::RegistryKey root(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", true);
        EXPECT_NE(HKEY_CURRENT_USER, root.Handle()); // an own handle to the root
        Tolvex::RegistryKey rootCopy = root;
        EXPECT_NE(root.Handle(), rootCopy.Handle());
    }
    // Kept aside before the assignment, as the number can't be asked for afterwards.
    const RegHandle originalHandle = original.Handle();
    original = Tolvex::RegistryKey(HKEY_CURRENT_USER, "Other", true); // closes the first handle
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegFlushKey(originalHandle));
    const std::string text = "x";
    // The copy still writes although the original's handle has been closed.
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(copy.Handle(), "v", 0, REG_SZ,
                                            reinterpret_cast<const std::uint8_t*>(text.data()), 1));

    // Without the create flag a missing key gives handle 0, and copying such an object must not
    // create the key either.
    Tolvex::RegistryKey missing(HKEY_CURRENT_USER, "Nope", false);
    EXPECT_EQ(0u, missing.Handle());
    Tolvex::RegistryKey missingCopy(missing);
    EXPECT_EQ(0u, missingCopy.Handle());
}

} // namespace
