// The VISA attributes the simulated backend knows: their width, whether a
// session may set them, which values are valid and which interface types
// carry them.
#pragma once

#include <cstdint>
#include <string>

namespace Visa {

enum class AttributeType { U8, U16, I16, Boolean, U32, I32, Text };

struct AttributeSpec {
    uint32_t id;
    const char* name;
    AttributeType type;
    bool writable;
    // Bit (1 << interface type) for each type whose INSTR sessions carry the
    // attribute; kAllInterfaces for every type.
    uint32_t interfaces;
};

constexpr uint32_t kAllInterfaces = 0xFE;

const AttributeSpec* FindAttribute(uint32_t id);
const AttributeSpec* FindAttribute(const std::string& name);

// Whether a value given to viSetAttribute is valid for the attribute: it must
// fit the width and lie in the range the attribute allows.
bool IsValidAttributeValue(const AttributeSpec& spec, uint64_t value);

// Stores a numeric value in exactly the attribute's width.
void StoreAttribute(const AttributeSpec& spec, int64_t value, void* target);

// Interface type from a descriptor's leading word ("GPIB-VXI0::..." gives 3);
// 0 when it names no interface.
uint16_t InterfaceTypeOf(const std::string& descriptor);

} // namespace Visa
