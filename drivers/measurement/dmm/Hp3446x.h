// Tolvex::Hp3446x: the 34461A, 34465A and 34470A multimeters. They speak the
// 34401A's commands and add a screen capture.
#pragma once

#include "drivers/measurement/dmm/Hp34401.h"

#include <string>

namespace Tolvex {

class Hp3446x : public Hp34401 {
public:
    Hp3446x();
    ~Hp3446x() override;

    // The bytes of a BMP file: the capture's block answer without its
    // header. An answer that is not a block comes back as it is; a closed
    // session, a silent meter or an answer that did not come whole gives an
    // empty text (CaptureAnswer).
    std::string CaptureScreen() override;
};

} // namespace Tolvex
