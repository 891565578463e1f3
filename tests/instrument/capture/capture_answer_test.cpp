// The bytes a capture hands back from an answer: what an answer read whole
// gives, and that the same answer gives nothing when its read did not end.
#include "instrument/capture/CaptureAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tolvex::CaptureAnswer::Bytes;

struct WholeAnswerCase {
    const char* name;
    std::string answer;
    std::string bytes; // when its read ended whole
};

TEST(CaptureAnswerBytes, AWholeAnswerGivesItsImageAndACutOneNothing)
{
    // The explicit length keeps the NUL and the "#" behind it; a plain literal would end after
    // eight bytes.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0#", 10);
    // In "#15ABCDE" the 1 says that one length digit follows, and the 5 announces five bytes. The
    // binary forms carry two length bytes, low byte first: 04 00 is 4, while the other order would
    // announce 1024 and make the answer too short.
    const std::vector<WholeAnswerCase> cases = {
        {"a one-digit length, nothing behind", "#15ABCDE", "ABCDE"},
        {"the line feed behind a block stays", "#15ABCDE\n", "ABCDE\n"},
        {"more than announced: reported, not applied", "#13XYZ\r\n", "XYZ\r\n"},
        {"nine length digits", "#9000000004ABCD", "ABCD"},
        {"binary data", "#210" + png + "\n", png + "\n"},
        {"a binary length", std::string("#A\x04\0wxyz", 8), "wxyz"},
        {"the other binary-length mark", std::string("#T\x03\0abc", 7), "abc"},
        {"an indefinite block", "#0" + png + "\n", png + "\n"},
        {"the image form", "#I" + png, png},
        {"no block header: as it came", png, png},
        {"a text answer: as it came", "+1.2345E+00\n", "+1.2345E+00\n"},
        {"a \"#\" form no block knows: as it came", "#Zdata", "#Zdata"},
        {"fewer data than announced", "#15ABC", ""},
        {"a binary length, fewer data than announced", std::string("#T\x10\0wxyz", 8), ""},
        {"length digits cut short", "#9000", ""},
        {"a binary length cut short", "#A\x05", ""},
        {"a digit count alone", "#3", ""},
        {"a lone block mark", "#", ""},
        {"nothing", "", ""},
    };
    for (const WholeAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, Bytes(c.answer, true));
        // Applies to answers without a length too, such as "+1.2345E+00\n": nothing in their bytes
        // shows a cut, so only the flag can tell.
        EXPECT_EQ("", Bytes(c.answer, false));
    }
}

} // namespace
