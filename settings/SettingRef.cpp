/*
 * Shares one setting among handles through a heap block holding pointer and count; the handle that
 * brings the count to 0 deletes both.
 */
#include "settings/SettingRef.h"

namespace Tolvex {

SettingRef::SettingRef(IIniSaveable* setting) : block_(new Block{setting, 1}) {}

SettingRef::SettingRef(const SettingRef& other) : block_(other.block_)
{
    if (block_)
        ++block_->count;
}

SettingRef& SettingRef::operator=(const SettingRef& other)
{
    // Covers self-assignment too, where releasing first could delete the setting still needed.
    if (block_ == other.block_)
        return *this;
    Release();
    block_ = other.block_;
    if (block_)
        ++block_->count;
    return *this;
}

SettingRef::~SettingRef()
{
    Release();
}

void SettingRef::Release()
{
    if (!block_)
        return;
    if (--block_->count == 0) {
        delete block_->setting;
        delete block_;
    }
    block_ = nullptr;
}

} // namespace Tolvex
