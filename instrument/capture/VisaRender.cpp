#include "instrument/capture/VisaRender.h"

#include "instrument/capture/CaptureAnswer.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"

#include <cstdint>

namespace Tolvex {

namespace {

// What a model is sent to hand over its screen as a block: the setup lines,
// the query the image answers, and the clean-up lines sent whatever the
// answer was. Every text is sent as it stands, blanks and letter case
// included.
struct ImageRecipe {
    std::vector<std::string> setup;
    std::string query;
    std::vector<std::string> cleanup;
};

struct ImageFamily {
    std::vector<const char*> models;
    ImageRecipe recipe;
};

const std::vector<ImageFamily>& ImageFamilies()
{
    static const std::vector<ImageFamily> families = {
        {{"DSOS604A",    "DSO-X 2002A", "DSO-X 2004A", "DSO-X 2012A", "DSO-X 2014A", "DSO-X 2022A",
          "DSO-X 2024A", "MSO-X 2002A", "MSO-X 2004A", "MSO-X 2012A", "MSO-X 2014A", "MSO-X 2022A",
          "MSO-X 2024A", "DSO-X 3012A", "DSO-X 3014A", "DSO-X 3022A", "DSO-X 3024A", "DSO-X 3032A",
          "DSO-X 3044A", "DSO-X 3052A", "DSO-X 3054A", "DSO-X 3102A", "DSO-X 3104A", "MSO-X 3012A",
          "MSO-X 3014A", "MSO-X 3022A", "MSO-X 3024A", "MSO-X 3032A", "MSO-X 3044A", "MSO-X 3052A",
          "MSO-X 3054A", "MSO-X 3102A", "MSO-X 3104A", "DSO-X 4022A", "DSO-X 4024A", "DSO-X 4032A",
          "DSO-X 4034A", "DSO-X 4052A", "DSO-X 4054A", "DSO-X 4104A", "DSO-X 4154A", "MSO-X 4022A",
          "MSO-X 4024A", "MSO-X 4032A", "MSO-X 4034A", "MSO-X 4052A", "MSO-X 4054A", "MSO-X 4104A",
          "MSO-X 4154A", "DSO-X 6002A", "DSO-X 6004A", "MSO-X 6002A", "MSO-X 6004A",
          // Scopes of another family that take the same sequence.
          "MSO1104Z",    "DS1054Z",     "DS1104Z"},
         {{":STOP; *WAI"}, ":DISP:DATA? PNG", {}}},
        {{"E5071C"}, {{":MMEM:STOR:IMAG 'R:\\SCREENSHOT.BMP'"}, ":MMEM:TRAN? 'R:\\SCREENSHOT.BMP'", {}}},
        {{"N9912A", "N9913A", "N9914A", "N9915A", "N9916A", "N9917A", "N9918A", "N9923A", "N9925A",
          "N9926A", "N9927A", "N9928A", "N9935A", "N9936A", "N9937A", "N9938A", "N9960A", "N9961A"},
         {{"MMEM:STOR:IMAG 'my.png'"}, "MMEM:DATA? 'my.png'", {"MMEM:DEL 'my.png'"}}},
        // One model text, slashes included. The trailing blank of the store
        // command is what these instruments are sent.
        {{"MS2036A/25/27/10/15"},
         {{":MMEM:MSIS INT", ":MMEM:STOR:JPEG 'SCREENSHOT.JPG' "}, ":MMEM:DATA? 'SCREENSHOT.JPG'", {}}},
        {{"N5171B"}, {{}, ":DISP:CAPT; :MEM:DATA? 'DISPLAY.BMP'", {}}},
        {{"SMA100B"}, {{":HCOPy:DEVice:LANGuage BMP", ":HCOPy:REGion ALL"}, ":HCOPy:DATA?", {}}},
        {{"E4440A", "E4443A", "E4445A", "E4447A", "E4448A", "E4401B", "E4402B", "E4404B", "E4405B",
          "E4407B", "N9010A", "N9320B", "N9000A"},
         {{"DISP:FSCR ON; *WAI", ":MMEM:STOR:SCR 'R:SCREEN.GIF'"},
          ":MMEM:DATA? 'R:SCREEN.GIF'",
          {":MMEM:DEL 'R:SCREEN.GIF'", "DISP:FSCR OFF;*WAI"}}},
        {{"DSA815"}, {{}, ":PRIV:SNAP? BMP", {}}},
        {{"FSWP-26"},
         {{":HCOP:DEV:LANG1 PNG; *WAI", ":MMEM:NAME 'C:\\R_S\\INSTR\\USER\\PRINT1.PNG'; *WAI", ":HCOP:IMM1; *WAI"},
          ":MMEM:DATA? 'C:\\R_S\\INSTR\\USER\\PRINT1.PNG'",
          {}}},
        {{"34401A", "34461A", "34465A", "34470A"}, {{":HCOP:SDUM:DATA:FORM BMP"}, ":HCOPy:SDUMp:DATA?", {}}},
        {{"B2962A", "B2902A"}, {{":HCOP:SDUM:FORM PNG; *WAI"}, ":HCOP:SDUM:DATA?", {}}},
        {{"DP832A", "DP832", "DP831A", "DP831"}, {{}, ":SYST:PRINT? BMP", {}}},
        {{"DG1022Z", "DG1032Z", "DG1062Z", "AFG3252"}, {{}, ":DISP:DATA?", {}}},
        {{"DG4062", "DG4102", "DG4162", "DG4202"}, {{}, ":HCOP:SDUM:DATA?", {}}},
        {{"DG811", "DG812", "DG821", "DG822", "DG831", "DG832", "DG952", "DG972", "DG992"},
         {{":HCOP:SDUM:DATA:FORM PNG"}, ":HCOPy:SDUMp:DATA?", {}}},
        {{"SDG830", "SDG810", "SDG805", "SDG1062X", "SDG1032X", "SDG2122X", "SDG2082X", "SDG2042X", "SDG5162",
          "SDG5122", "SDG5082", "SDG6022X", "SDG6032X", "SDG6052X"},
         {{}, "SCDP", {}}},
        // The query without the leading colon, as these are sent it.
        {{"33509B", "33510B", "33511B", "33512B", "33519B", "33520B", "33521B", "33522B", "33611A", "33612A",
          "33621A", "33622A"},
         {{":HCOP:SDUM:DATA:FORM PNG; *WAI"}, "HCOP:SDUM:DATA?", {}}},
        {{"53230A"}, {{":HCOP:SDUM:DATA:FORM PNG; *WAI"}, ":HCOP:SDUM:DATA?", {}}},
        {{"DL3021A"}, {{}, ":PROJ:WND:DATA?", {}}},
    };
    return families;
}

} // namespace

VisaRender::VisaRender()
{
    for (const ImageFamily& family : ImageFamilies()) {
        const ImageRecipe* recipe = &family.recipe;
        for (const char* model : family.models)
            procedures_.emplace(model, [this, recipe] {
                return QueryImage(recipe->setup, recipe->query, recipe->cleanup);
            });
    }

    // The procedures that are no query of an image.
    using Procedure = std::string (VisaRender::*)();
    struct Family {
        Procedure procedure;
        std::vector<const char*> models;
    };
    const Family others[] = {
        {&VisaRender::CaptureHardcopyRead, {"DPO2014", "MSO1014", "MSO4104"}},
        {&VisaRender::CaptureViaPcl, {"53310A"}},
        {&VisaRender::CaptureNothing, {"U2004A"}},
    };
    for (const Family& family : others) {
        const Procedure procedure = family.procedure;
        for (const char* model : family.models)
            procedures_.emplace(model, [this, procedure] { return (this->*procedure)(); });
    }
}

VisaRender::~VisaRender() = default;

std::string VisaRender::Render(VisaScpi* session)
{
    if (session == nullptr || !session->IsOpen())
        return std::string();
    session_ = session;
    // The model as the discovery recorded it: no trimming, no case folding.
    const auto procedure = procedures_.find(session->SelectedResource().model);
    if (procedure == procedures_.end())
        return std::string();
    return procedure->second();
}

bool VisaRender::IsWholeImage(const std::string& bytes)
{
    if (bytes.empty())
        return false;
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The file's last byte, before a line feed that closed the answer.
    std::size_t end = bytes.size();
    if (end > 0 && bytes[end - 1] == '\n')
        --end;
    if (end > 0 && bytes[end - 1] == '\r')
        --end;

    if (bytes.compare(0, 2, "BM") == 0 && bytes.size() >= 6) {
        const std::uint32_t declared =
            byte(2) | (byte(3) << 8) | (byte(4) << 16) | (static_cast<std::uint32_t>(byte(5)) << 24);
        return bytes.size() >= declared;
    }
    if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0) {
        // The end chunk: its type and its check sum close the file.
        const std::size_t type = bytes.rfind("IEND");
        return type != std::string::npos && type + 8 <= bytes.size();
    }
    if (bytes.compare(0, 4, "GIF8") == 0)
        return end > 0 && bytes[end - 1] == ';';
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xD8)
        return end >= 4 && byte(end - 2) == 0xFF && byte(end - 1) == 0xD9;
    return true;
}

std::string VisaRender::QueryImage(const std::vector<std::string>& setup, const std::string& query,
                                   const std::vector<std::string>& cleanup)
{
    for (const std::string& command : setup)
        session_->Write(command);
    std::string image = CaptureAnswer::Query(*session_, query);
    for (const std::string& command : cleanup)
        session_->Write(command);
    return image;
}

std::string VisaRender::CaptureHardcopyRead()
{
    // These answer the hard copy on the next read, without a query; the
    // answer comes as read, header and all.
    session_->Write(":SAV:IMAG:FILEF PNG");
    session_->Write(":HARDCOPY START");
    std::string image = session_->Read(false);
    if (!CaptureAnswer::ReadEnded(*session_, image))
        image.clear();
    return image;
}

std::string VisaRender::CaptureViaPcl()
{
    const std::string printerOutput = session_->Query("SYST:PRIN?", true);
    if (printerOutput.empty() || !CaptureAnswer::ReadEnded(*session_, printerOutput))
        return std::string();
    return converter_.Convert(printerOutput);
}

std::string VisaRender::CaptureNothing()
{
    // The model has no screen to capture.
    return std::string();
}

} // namespace Tolvex
