// Screen capture by model: every listed model against a simulated instrument,
// with the lines it must receive (from the VISA call journal) and the picture
// bytes that come back.
#include "tests/instrument/capture/FakePclConverter.h"
#include "tests/support/SimBenchFixture.h"

#include "instrument/capture/VisaRender.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Visa::Answer;
using Visa::SimBench;

const std::string kInstrument = "TCPIP0::10.1.2.3::inst0::INSTR";
const std::string kSerialInstrument = "ASRL3::INSTR";

// A block of ten bytes, binary ones included, closed by a line feed that
// stays in the picture; it ends in a printable byte so that trimming it
// (the read form) has a visible end.
const std::string kPayload = std::string("\x89PNG\r\n\x1a\n\0Z", 10);
const std::string kBlockAnswer = "#210" + kPayload + "\n";

enum class Form {
    Query,   // setup, raw query of the block, clean-up
    Read,    // setup, then a trimmed read of what the last setup command makes the instrument send
    Empty,   // no I/O at all
    Printer, // raw "SYST:PRIN?", converted by the external converter
};

struct Procedure {
    int number;
    Form form;
    std::vector<std::string> setup;
    std::string query; // Query and Printer forms
    std::vector<std::string> cleanup;
    std::vector<std::string> models;
};

// Written from the instruments' documented sequences, one row per procedure.
const std::vector<Procedure> kProcedures = {
    {1, Form::Query, {":STOP; *WAI"}, ":DISP:DATA? PNG", {},
     {"DSOS604A",    "DSO-X 2002A", "DSO-X 2004A", "DSO-X 2012A", "DSO-X 2014A", "DSO-X 2022A",
      "DSO-X 2024A", "MSO-X 2002A", "MSO-X 2004A", "MSO-X 2012A", "MSO-X 2014A", "MSO-X 2022A",
      "MSO-X 2024A", "DSO-X 3012A", "DSO-X 3014A", "DSO-X 3022A", "DSO-X 3024A", "DSO-X 3032A",
      "DSO-X 3044A", "DSO-X 3052A", "DSO-X 3054A", "DSO-X 3102A", "DSO-X 3104A", "MSO-X 3012A",
      "MSO-X 3014A", "MSO-X 3022A", "MSO-X 3024A", "MSO-X 3032A", "MSO-X 3044A", "MSO-X 3052A",
      "MSO-X 3054A", "MSO-X 3102A", "MSO-X 3104A", "DSO-X 4022A", "DSO-X 4024A", "DSO-X 4032A",
      "DSO-X 4034A", "DSO-X 4052A", "DSO-X 4054A", "DSO-X 4104A", "DSO-X 4154A", "MSO-X 4022A",
      "MSO-X 4024A", "MSO-X 4032A", "MSO-X 4034A", "MSO-X 4052A", "MSO-X 4054A", "MSO-X 4104A",
      "MSO-X 4154A", "DSO-X 6002A", "DSO-X 6004A", "MSO-X 6002A", "MSO-X 6004A"}},
    {2, Form::Query, {":STOP; *WAI"}, ":DISP:DATA? PNG", {}, {"MSO1104Z", "DS1054Z", "DS1104Z"}},
    {3, Form::Read, {":SAV:IMAG:FILEF PNG", ":HARDCOPY START"}, "", {}, {"DPO2014", "MSO1014", "MSO4104"}},
    {4, Form::Query, {":MMEM:STOR:IMAG 'R:\\SCREENSHOT.BMP'"}, ":MMEM:TRAN? 'R:\\SCREENSHOT.BMP'", {}, {"E5071C"}},
    {5, Form::Query, {"MMEM:STOR:IMAG 'my.png'"}, "MMEM:DATA? 'my.png'", {"MMEM:DEL 'my.png'"},
     {"N9912A", "N9913A", "N9914A", "N9915A", "N9916A", "N9917A", "N9918A", "N9923A", "N9925A", "N9926A",
      "N9927A", "N9928A", "N9935A", "N9936A", "N9937A", "N9938A", "N9960A", "N9961A"}},
    {6, Form::Query, {":MMEM:MSIS INT", ":MMEM:STOR:JPEG 'SCREENSHOT.JPG' "}, ":MMEM:DATA? 'SCREENSHOT.JPG'", {},
     {"MS2036A/25/27/10/15"}},
    {7, Form::Query, {}, ":DISP:CAPT; :MEM:DATA? 'DISPLAY.BMP'", {}, {"N5171B"}},
    {8, Form::Query, {":HCOPy:DEVice:LANGuage BMP", ":HCOPy:REGion ALL"}, ":HCOPy:DATA?", {}, {"SMA100B"}},
    {9, Form::Printer, {}, "SYST:PRIN?", {}, {"53310A"}},
    {10, Form::Query, {"DISP:FSCR ON; *WAI", ":MMEM:STOR:SCR 'R:SCREEN.GIF'"}, ":MMEM:DATA? 'R:SCREEN.GIF'",
     {":MMEM:DEL 'R:SCREEN.GIF'", "DISP:FSCR OFF;*WAI"},
     {"E4440A", "E4443A", "E4445A", "E4447A", "E4448A", "E4401B", "E4402B", "E4404B", "E4405B", "E4407B",
      "N9010A", "N9320B", "N9000A"}},
    {11, Form::Query, {}, ":PRIV:SNAP? BMP", {}, {"DSA815"}},
    {12, Form::Query,
     {":HCOP:DEV:LANG1 PNG; *WAI", ":MMEM:NAME 'C:\\R_S\\INSTR\\USER\\PRINT1.PNG'; *WAI", ":HCOP:IMM1; *WAI"},
     ":MMEM:DATA? 'C:\\R_S\\INSTR\\USER\\PRINT1.PNG'", {}, {"FSWP-26"}},
    {13, Form::Query, {":HCOP:SDUM:DATA:FORM BMP"}, ":HCOPy:SDUMp:DATA?", {}, {"34401A", "34461A", "34465A", "34470A"}},
    {14, Form::Query, {":HCOP:SDUM:FORM PNG; *WAI"}, ":HCOP:SDUM:DATA?", {}, {"B2962A", "B2902A"}},
    {15, Form::Query, {}, ":SYST:PRINT? BMP", {}, {"DP832A", "DP832", "DP831A", "DP831"}},
    {16, Form::Query, {}, ":DISP:DATA?", {}, {"DG1022Z", "DG1032Z", "DG1062Z"}},
    {17, Form::Query, {}, ":HCOP:SDUM:DATA?", {}, {"DG4062", "DG4102", "DG4162", "DG4202"}},
    {18, Form::Query, {":HCOP:SDUM:DATA:FORM PNG"}, ":HCOPy:SDUMp:DATA?", {},
     {"DG811", "DG812", "DG821", "DG822", "DG831", "DG832", "DG952", "DG972", "DG992"}},
    {19, Form::Query, {}, "SCDP", {},
     {"SDG830", "SDG810", "SDG805", "SDG1062X", "SDG1032X", "SDG2122X", "SDG2082X", "SDG2042X", "SDG5162",
      "SDG5122", "SDG5082", "SDG6022X", "SDG6032X", "SDG6052X"}},
    {20, Form::Query, {}, ":DISP:DATA?", {}, {"AFG3252"}},
    {21, Form::Query, {":HCOP:SDUM:DATA:FORM PNG; *WAI"}, "HCOP:SDUM:DATA?", {},
     {"33509B", "33510B", "33511B", "33512B", "33519B", "33520B", "33521B", "33522B", "33611A", "33612A",
      "33621A", "33622A"}},
    {22, Form::Query, {":HCOP:SDUM:DATA:FORM PNG; *WAI"}, ":HCOP:SDUM:DATA?", {}, {"53230A"}},
    {23, Form::Empty, {}, "", {}, {"U2004A"}},
    {24, Form::Query, {}, ":PROJ:WND:DATA?", {}, {"DL3021A"}},
};

// The quoted bytes of a viWrite journal entry ("\"...\" -> count"), escapes undone.
std::string WrittenBytes(const std::string& arguments)
{
    std::string out;
    if (arguments.empty() || arguments[0] != '"')
        return "<unexpected journal text: " + arguments + ">";
    const auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const char c = arguments[i];
        if (c == '"') {
            if (arguments.compare(i + 1, 3, "...") == 0)
                return "<journal cut the write short: " + arguments + ">";
            return out;
        }
        if (c != '\\' || i + 1 >= arguments.size()) {
            out += c;
            continue;
        }
        const char e = arguments[++i];
        if (e == 'n')
            out += '\n';
        else if (e == 'r')
            out += '\r';
        else if (e == 'x' && i + 2 < arguments.size()) {
            out += static_cast<char>(hex(arguments[i + 1]) * 16 + hex(arguments[i + 2]));
            i += 2;
        } else
            out += e;
    }
    return "<unterminated journal text: " + arguments + ">";
}

// The lines the instrument session wrote since the last ClearJournal; each
// write must be one line closed by its line feed.
std::vector<std::string> WrittenLines()
{
    std::vector<std::string> lines;
    for (const auto& entry : SimBench::Journal("viWrite")) {
        const std::string bytes = WrittenBytes(entry.arguments);
        if (bytes.empty() || bytes.back() != '\n' || bytes.find('\n') + 1 != bytes.size())
            lines.push_back("<not one line: " + bytes + ">");
        else
            lines.push_back(bytes.substr(0, bytes.size() - 1));
    }
    return lines;
}

std::size_t VisaIoCalls()
{
    return SimBench::Journal("viWrite").size() + SimBench::Journal("viRead").size();
}

class VisaRenderTest : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Bench(R"({"resources":[{"descriptor":")" + kInstrument +
              R"(","instrument":{"identity":"ACME,SCOPE,1,1.0"}},{"descriptor":")" + kSerialInstrument +
              R"(","instrument":{"identity":"ACME,SCOPE,2,1.0"}}]})");
        render_.Converter().SetProgram(converterFolder_.File("fake-gpcl6"));
        render_.Converter().SetWorkingDirectory(converterFolder_.Path());
        pcl_test::WriteConverter(converterFolder_.File("fake-gpcl6"), pcl_test::script::kConverts);
        // After the bench reset, which closes every resource manager.
        session_ = std::make_unique<Tolvex::VisaScpi>();
    }

    void TearDown() override
    {
        session_.reset();
        SimBenchFixture::TearDown();
    }

    // Opens the session on the simulated instrument, discovered as this model;
    // the journal then starts empty.
    void Select(const std::string& model, bool open = true, const std::string& resource = kInstrument,
                std::uint32_t interfaceType = VI_INTF_TCPIP)
    {
        session_->Close();
        ResourceRecord record;
        record.resourceName = resource;
        record.interfaceType = interfaceType;
        record.model = model;
        session_->SetResources({record});
        session_->SetSelectedIndex(0);
        if (open)
            session_->Open();
        ASSERT_EQ(open, session_->IsOpen()) << model;
        SimBench::ClearJournal();
    }

    std::string Capture(const std::string& model)
    {
        Select(model);
        return render_.Render(session_.get());
    }

    std::unique_ptr<Tolvex::VisaScpi> session_;
    pcl_test::TempFolder converterFolder_;
    Tolvex::VisaRender render_;
};

TEST_F(VisaRenderTest, TheTableHoldsEachModelOnce)
{
    std::set<std::string> models;
    std::size_t count = 0;
    for (const Procedure& p : kProcedures) {
        count += p.models.size();
        models.insert(p.models.begin(), p.models.end());
    }
    EXPECT_EQ(24u, kProcedures.size());
    EXPECT_EQ(153u, count);
    EXPECT_EQ(count, models.size());
}

// Every model: the exact lines, in order, and the picture for an answer; then
// the same lines (clean-up included) and no picture when nothing answers.
TEST_F(VisaRenderTest, EveryModelSendsItsSequenceAndReturnsThePicture)
{
    for (bool answered : {true, false}) {
        for (const Procedure& p : kProcedures) {
            // The line after which the instrument sends the picture.
            const std::string trigger = p.form == Form::Read ? p.setup.back() : p.query;
            if (!trigger.empty()) {
                if (answered) {
                    SimBench::SetAnswer(kInstrument, trigger, Answer::Raw(kBlockAnswer));
                } else {
                    SimBench::SetNoAnswer(kInstrument, trigger);
                }
            }
            std::vector<std::string> lines = p.setup;
            if (p.form == Form::Query || p.form == Form::Printer)
                lines.push_back(p.query);
            lines.insert(lines.end(), p.cleanup.begin(), p.cleanup.end());

            std::string picture;
            if (answered) {
                switch (p.form) {
                case Form::Query: picture = kPayload + "\n"; break;
                case Form::Read: picture = "#210" + kPayload; break; // trimmed, header kept
                case Form::Empty: break;
                case Form::Printer: picture = "PNG<" + kBlockAnswer + ">"; break;
                }
            }

            for (const std::string& model : p.models) {
                SCOPED_TRACE("procedure " + std::to_string(p.number) + ", model \"" + model + "\"" +
                             (answered ? "" : ", no answer"));
                pcl_test::RemoveConverterTraces(converterFolder_.Path());
                EXPECT_EQ(picture, Capture(model));
                EXPECT_EQ(lines, WrittenLines());
                if (p.form == Form::Empty) {
                    EXPECT_EQ(0u, VisaIoCalls());
                }
                if (p.form == Form::Printer) {
                    // Without printer output nothing is written and nothing started.
                    EXPECT_EQ(answered, pcl_test::Exists(converterFolder_.File("mda.pcl")));
                    EXPECT_EQ(answered, pcl_test::Exists(converterFolder_.File("converter-args.txt")));
                }
            }
        }
    }
}

// Only the exact model text selects a procedure; anything else sends nothing.
TEST_F(VisaRenderTest, AModelTextThatIsNotExactlyListedSendsNothing)
{
    SimBench::SetAnswer(kInstrument, ":DISP:DATA? PNG", Answer::Raw(kBlockAnswer));
    SimBench::SetAnswer(kInstrument, ":MMEM:DATA? 'SCREENSHOT.JPG'", Answer::Raw(kBlockAnswer));
    for (const char* model : {"dso-x 2002a", "DSO-X 2002A ", " DSO-X 2002A", "DSO-X  2002A", "DSO-X2002A",
                              "MS2036A", "MS2036A/25", "MS2036A/25/27/10", "ms2036a/25/27/10/15",
                              "MS2036A/25/27/10/15 ", "MS2036A\\25\\27\\10\\15", "53310a", "", "UNKNOWN"}) {
        SCOPED_TRACE(std::string("model \"") + model + "\"");
        EXPECT_EQ("", Capture(model));
        EXPECT_EQ(0u, VisaIoCalls());
    }
}

TEST_F(VisaRenderTest, AClosedSessionGivesNoPictureAndSendsNothing)
{
    SimBench::SetAnswer(kInstrument, ":DISP:DATA? PNG", Answer::Raw(kBlockAnswer));
    Select("DSO-X 2002A", false);
    EXPECT_EQ("", render_.Render(session_.get()));
    EXPECT_EQ("", render_.Render(nullptr));
    EXPECT_EQ(0u, VisaIoCalls());

    // The same object captures once the session is open.
    EXPECT_EQ(kPayload + "\n", Capture("DSO-X 2002A"));
}

// The answer forms of the query procedures, through "DSO-X 2002A".
TEST_F(VisaRenderTest, BlockFormsOfTheAnswer)
{
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string twoHundred(200, 'p');
    struct Case {
        const char* name;
        Answer answer;
        std::string picture;
    };
    const std::vector<Case> cases = {
        {"definite, eight length digits", Answer::Raw(std::string("#800000004ab\0c\n", 15)),
         std::string("ab\0c\n", 5)},
        {"definite, more bytes than announced", Answer::Raw("#14abcdefgh\n"), "abcdefgh\n"},
        {"definite, fewer bytes than announced", Answer::Raw("#3100" + std::string(10, 'x') + "\n"), ""},
        {"definite, cut off by the time-out", Answer::Raw("#3200" + twoHundred + "\n").CutAfter(60), ""},
        {"definite, cut off inside the length digits", Answer::Raw("#800").CutAfter(4), ""},
        {"indefinite", Answer::Raw("#0" + png + "\n"), png + "\n"},
        {"indefinite, cut off by the time-out", Answer::Raw("#0" + png + "\n").CutAfter(9), ""},
        {"binary length", Answer::Raw(std::string("#A\x04\x00wxyz", 8)), "wxyz"},
        {"binary length, fewer bytes than announced", Answer::Raw(std::string("#T\x10\x00wxyz", 8)), ""},
        {"image form", Answer::Raw("#I" + png), png},
        {"image form, cut off by the time-out", Answer::Raw("#I" + png).CutAfter(9), ""},
        {"a lone block mark: a header cut short", Answer::Raw("#"), ""},
        {"no header: the answer as it came", Answer::Raw(png), png},
        {"no header, cut off by the time-out", Answer::Raw(png).CutAfter(9), ""},
        {"a text answer", Answer::Text("ERROR"), "ERROR\n"},
        {"an empty message", Answer::Empty(), ""},
        {"no answer", Answer::Silence(), ""},
        {"an I/O error", Answer::IoError(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimBench::SetAnswer(kInstrument, ":DISP:DATA? PNG", c.answer);
        EXPECT_EQ(c.picture, Capture("DSO-X 2002A"));
        EXPECT_EQ((std::vector<std::string>{":STOP; *WAI", ":DISP:DATA? PNG"}), WrittenLines());
    }
}

// A serial port sends no END: an answer without a length ends when the
// instrument stops sending, and what came until then is the picture (its
// decoding tells whether it is whole). A block that counts its data must
// still bring all of them. The data hold line feeds, as images do.
TEST_F(VisaRenderTest, OnASerialPortTheTimeOutEndsAnAnswerWithoutALength)
{
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    struct Case {
        const char* name;
        Answer answer;
        std::string picture;
    };
    const std::vector<Case> cases = {
        {"indefinite", Answer::Raw("#0" + png + "\n"), png + "\n"},
        {"image form", Answer::Raw("#I" + png), png},
        {"no header", Answer::Raw(png), png},
        {"half an image, then nothing more", Answer::Raw(png + png).CutAfter(20), (png + png).substr(0, 20)},
        {"definite", Answer::Raw("#216" + png + "\n"), png + "\n"},
        {"definite, cut off", Answer::Raw("#216" + png + "\n").CutAfter(12), ""},
        {"binary length", Answer::Raw(std::string("#A\x10\x00", 4) + png + "\n"), png + "\n"},
        {"binary length, cut off", Answer::Raw(std::string("#A\x10\x00", 4) + png).CutAfter(12), ""},
        {"no answer", Answer::Silence(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimBench::SetAnswer(kSerialInstrument, ":DISP:DATA? PNG", c.answer);
        Select("DSO-X 2002A", true, kSerialInstrument, VI_INTF_ASRL);
        EXPECT_EQ(c.picture, render_.Render(session_.get()));
        EXPECT_EQ((std::vector<std::string>{":STOP; *WAI", ":DISP:DATA? PNG"}), WrittenLines());
    }
}

// The read form trims what the instrument sends and keeps any block header.
TEST_F(VisaRenderTest, TheReadFormTrimsTheAnswerAndKeepsItsHeader)
{
    SimBench::SetAnswer(kInstrument, ":HARDCOPY START", Answer::Raw(" \t#15ab cd\r\n"));
    EXPECT_EQ("#15ab cd", Capture("MSO4104"));
    EXPECT_EQ((std::vector<std::string>{":SAV:IMAG:FILEF PNG", ":HARDCOPY START"}), WrittenLines());

    // Cut off by the time-out: no picture.
    SimBench::SetAnswer(kInstrument, ":HARDCOPY START", Answer::Raw(" \t#15ab cd\r\n").CutAfter(6));
    EXPECT_EQ("", Capture("MSO4104"));
}

// A converter that can't be started ends the capture quietly; the printer
// output stays on disk.
TEST_F(VisaRenderTest, ThePrinterRouteWithoutAConverterGivesNoPicture)
{
    render_.Converter().SetProgram(converterFolder_.File("absent-gpcl6"));
    SimBench::SetAnswer(kInstrument, "SYST:PRIN?", Answer::Raw(kBlockAnswer));
    std::string picture = "not called";
    EXPECT_NO_THROW(picture = Capture("53310A"));
    EXPECT_EQ("", picture);
    EXPECT_EQ(kBlockAnswer, pcl_test::ReadFile(converterFolder_.File("mda.pcl")));
    EXPECT_EQ((std::vector<std::string>{"SYST:PRIN?"}), WrittenLines());
}

// Whether a capture is a whole image file, for the formats instruments send;
// the demo bench's own pictures are whole, and cut in half they are not.
TEST_F(VisaRenderTest, AWholeImageIsToldFromACutOne)
{
    using Tolvex::VisaRender;
    const std::string bmp = std::string("BM\x20\x00\x00\x00", 6) + std::string(26, '\x7f');
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20, 'd') +
                            std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    const std::string gif = "GIF89a" + std::string(10, '\x3b') + std::string(10, 'g') + ";";
    const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + std::string(20, '\xd9') + "\xff\xd9";
    struct Case {
        const char* name;
        std::string bytes;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"BMP", bmp, true},
        {"BMP with the answer's line feed", bmp + "\n", true},
        {"BMP cut off", bmp.substr(0, 31), false},
        {"PNG", png, true},
        {"PNG with the answer's line feed", png + "\n", true},
        {"PNG cut inside its end chunk", png.substr(0, png.size() - 1), false},
        {"PNG cut off", png.substr(0, 20), false},
        {"GIF", gif, true},
        {"GIF with the answer's line feed", gif + "\r\n", true},
        {"GIF cut off", gif.substr(0, 20), false},
        {"JPEG", jpeg, true},
        {"JPEG with the answer's line feed", jpeg + "\n", true},
        {"JPEG cut off", jpeg.substr(0, 20), false},
        {"another form", "%PDF-1.4 and so on", true},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.whole, VisaRender::IsWholeImage(c.bytes));
    }
    for (const char* name : {"dmm-34461a.bmp", "psu-dp832.bmp", "scope-dsox2002a.png", "wavegen-33511b.png"}) {
        SCOPED_TRACE(name);
        const std::string file = pcl_test::ReadFile(std::string(VO_DEMO_IMAGES "/") + name);
        ASSERT_FALSE(file.empty());
        EXPECT_TRUE(VisaRender::IsWholeImage(file));
        EXPECT_FALSE(VisaRender::IsWholeImage(file.substr(0, file.size() / 2)));
    }
}

// Printer output cut off by the time-out is not converted: nothing is
// written, nothing started.
TEST_F(VisaRenderTest, ThePrinterRouteConvertsNoOutputCutShort)
{
    SimBench::SetAnswer(kInstrument, "SYST:PRIN?", Answer::Raw(kBlockAnswer).CutAfter(7));
    EXPECT_EQ("", Capture("53310A"));
    EXPECT_FALSE(pcl_test::Exists(converterFolder_.File("mda.pcl")));
    EXPECT_FALSE(pcl_test::Exists(converterFolder_.File("converter-args.txt")));
    EXPECT_EQ((std::vector<std::string>{"SYST:PRIN?"}), WrittenLines());
}

} // namespace
