// A settings store's counted handle to one setting that it owns. The count
// is a plain integer: a handle and its copies belong to one thread.
#pragma once

#include "settings/IIniSaveable.h"

#include <cstdint>

namespace Tolvex {

class SettingRef {
public:
    SettingRef() = default;
    explicit SettingRef(IIniSaveable* setting); // takes ownership
    SettingRef(const SettingRef& other);
    SettingRef& operator=(const SettingRef& other);
    ~SettingRef();

    // Drops this handle's share; the last one deletes the setting.
    void Release();
    IIniSaveable* Get() const { return block_ ? block_->setting : nullptr; }
    IIniSaveable* operator->() const { return Get(); }
    std::int32_t UseCount() const { return block_ ? block_->count : 0; }

private:
    struct Block {
        IIniSaveable* setting;
        std::int32_t count;
    };
    Block* block_ = nullptr;
};

} // namespace Tolvex
