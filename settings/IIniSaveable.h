// One setting: a program variable bound to one key of a settings protocol.
#pragma once

namespace Tolvex {

class IniProtocol;

class IIniSaveable {
public:
    virtual ~IIniSaveable() = default;
    // Writes the bound value into the protocol.
    virtual void Save(IniProtocol& protocol) = 0;
    // Reads the bound value from the protocol (the default when the key is missing).
    virtual void Load(IniProtocol& protocol) = 0;
    // A heap copy bound to the same variable, owned by the caller.
    virtual IIniSaveable* Clone() const = 0;
};

} // namespace Tolvex
