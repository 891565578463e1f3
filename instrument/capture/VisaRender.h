// Tolvex::VisaRender: a picture of an instrument's screen, fetched through an
// open VISA session by the command sequence of the instrument's model.
//
// Instrument families differ only in the commands that make them hand over
// their screen, so the models are keys of a table of capture procedures. A
// key matches only the exact model text of the selected resource, letter case
// and blanks included. The result is the image file as the instrument sent it
// (PNG, BMP, GIF or JPEG) without its block header; empty means no picture:
// a closed session, a model without a procedure, or no answer.
//
// Most procedures write some setup commands, query the image raw, strip the
// block header and write some clean-up commands. An answer cut short gives
// no picture rather than a corrupt one, by the rule of every capture
// (CaptureAnswer): a read that ended in a time-out or an I/O error on an
// interface with an END indicator, and a block that ends before the length
// its header announces. On a serial port, which has no END, an answer
// without a length ends only with the time-out: its bytes are the picture,
// and the caller's decoding tells whether they are whole.
//
// One object serves one caller at a time: the procedures share the stored
// session. It never closes or deletes the session.
#pragma once

#include "instrument/capture/PclConverter.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tolvex {

class VisaScpi;

class VisaRender {
public:
    VisaRender();
    virtual ~VisaRender();
    // The table's procedures are bound to this object.
    VisaRender(const VisaRender&) = delete;
    VisaRender& operator=(const VisaRender&) = delete;

    // Captures the screen of the session's selected instrument. A closed
    // session gives empty and is not stored; nothing is sent for a model
    // without a procedure. Exceptions of the session pass through.
    std::string Render(VisaScpi* session);

    // Whether the bytes of a capture hold a whole image file, as far as its
    // format shows: a BMP by the size its header declares, a PNG by its end
    // chunk, a GIF by its trailer and a JPEG by its end marker (a closing
    // line feed after them allowed). Empty bytes are no image; bytes of
    // another form count as whole, their decoding decides. Image readers
    // accept a cut-off BMP or JPEG and show part of a picture: a capture
    // that a serial port ended with the time-out can be such a file.
    static bool IsWholeImage(const std::string& bytes);

    // The converter of the printer route ("53310A"): program, working folder
    // and time limit.
    PclConverter& Converter() { return converter_; }

private:
    // Writes the setup commands, queries the image raw, takes the block's
    // data, then writes the clean-up commands whatever the answer was.
    std::string QueryImage(const std::vector<std::string>& setup, const std::string& query,
                           const std::vector<std::string>& cleanup);
    // The procedures that are not one image query: a hard copy answered on
    // the next read, the printer route, and a model without a screen.
    std::string CaptureHardcopyRead();
    std::string CaptureViaPcl();
    std::string CaptureNothing();

    VisaScpi* session_ = nullptr;
    std::map<std::string, std::function<std::string()>> procedures_;
    PclConverter converter_;
};

} // namespace Tolvex
