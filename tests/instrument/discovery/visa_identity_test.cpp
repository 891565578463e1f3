// Identity normalisation and the model-family repairs, one row per kind of
// answer: the identity an instrument gives (or not), what it answers to the
// older commands, the fields and results expected, and exactly the command
// lines the instrument must have received.
#include "tests/instrument/discovery/DiscoveryTestSupport.h"

#include "foundation/text/StringUtils.h"
#include "instrument/session/VisaScpi.h"
#include "platform/visa/sim/SimBench.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using Tolvex::VisaScpi;
using Visa::SimBench;

namespace {

// Each row of the identity table is turned into the JSON of a one-instrument bench, and a real
// session is opened on it. NormalizeIdentity and then ApplyModelQuirks work on the same record,
// which starts with placeholder attribute values, so the final fields show what the two steps
// replaced and what they left alone. The command lines the simulated instrument logged are
// compared as well, so a superfluous or missing query fails the row even when the fields are
// right. Two short tests cover the static helpers for trimming and for interface names.
const char* const kDescriptor = "GPIB0::9::INSTR";

struct Row {
    const char* what;
    std::optional<std::string> identity;         // the answer to "*IDN?"; none: not understood
    // The map is sorted by command, so its order says nothing about the order of asking; only the
    // received list fixes that.
    std::map<std::string, std::string> answers;  // further commands the instrument answers
    // True does not mean that the instrument answered: the silent one passes on its attribute
    // values, and an empty firmware field passes too. An empty manufacturer, model or serial
    // number gives false.
    bool normalized;                             // NormalizeIdentity's result
    // True means that the family was recognised, not that a field changed: the Colby model
    // "XT-100" comes through unaltered and still expects true.
    bool repaired;                               // ApplyModelQuirks's result
    const char* manufacturer;
    const char* model;
    const char* serialNumber;
    const char* firmware;
    // The part of the model cut off behind the range marker: "PDL-100A-625PS" becomes the model
    // "PDL-100A" and the suffix "-625PS".
    const char* modelSuffix;
    // Complete and in order of arrival, including the queries that got no answer, such as "ID?" to
    // the silent instrument.
    std::vector<std::string> received;
};

// What VISA told about the resource before the identity was asked.
ResourceRecord FromAttributes()
{
    // The values differ from what the instruments answer, so a field that was not overwritten is
    // easy to tell. For "M,,S,F" the manufacturer becomes "M" while the other three keep their
    // Attr values: nothing behind the first empty field is taken over.
    ResourceRecord r;
    r.manufacturer = "AttrCo";
    r.model = "AttrModel";
    r.serialNumber = "AttrSN";
    r.firmware = "AttrFw";
    return r;
}

std::string BenchFor(const Row& row)
{
    // The row's texts are pasted in without escaping, so an identity, command or answer with a
    // quote or a backslash would break the JSON.
    std::string json = R"({"resources": [{"descriptor": ")" + std::string(kDescriptor) +
                       R"(", "instrument": {"statusModel": false)";
    // Without an identity the key is left out altogether, which differs from an empty answer: it
    // makes "*IDN?" a command the instrument does not understand.
    if (row.identity)
        json += R"(, "identity": ")" + *row.identity + "\"";
    json += R"(, "commands": {)";
    bool first = true;
    for (const auto& [command, answer] : row.answers) {
        json += (first ? "\"" : ", \"") + command + "\": \"" + answer + "\"";
        first = false;
    }
    // Closes, in this order, the commands, the instrument, the resource, the resource list and the
    // whole document.
    return json + "}}}]}";
}

class Identity : public DiscoveryTest::DiscoveryFixture {};

} // namespace

TEST_F(Identity, AnswersAreSplitPaddedAndRepairedByInstrumentFamily)
{
    // An answer of fewer than four fields sends the session on to "ID", unless it names an HP856x.
    // The row answering "Acme,Z9,5,1" to "ID" shows that this answer is taken as a model and
    // padded: the expected fields are those of "Unknown,Acme,Z9,5,1,0,0.0" split at its first
    // three commas, which leaves "5,1,0,0.0" as the firmware.
    const std::vector<Row> rows = {
        {"standard answer, extra commas belong to the firmware", "M,X1,S9,1.0,2.0", {}, true, false,
         "M", "X1", "S9", "1.0,2.0", "", {"*IDN?"}},
        {"fields are trimmed", " Acme , DMM-1 , SN 42 , 1.2 ", {}, true, false,
         "Acme", "DMM-1", "SN 42", "1.2", "", {"*IDN?"}},
        {"dot-separated answer", "A.B.C.D", {}, true, false, "A", "B", "C", "D", "", {"*IDN?"}},
        {"only the first three dots separate", "1.2.3.4.5", {}, true, false, "1", "2", "3", "4.5", "", {"*IDN?"}},
        {"dots are not fields once there is a comma", "Acme,DMM.2,SN.3,1.0", {}, true, false,
         "Acme", "DMM.2", "SN.3", "1.0", "", {"*IDN?"}},
        {"ID?-only instrument", std::nullopt, {{"ID?", "Old,O1,77,0.9"}}, true, false,
         "Old", "O1", "77", "0.9", "", {"*IDN?", "ID?"}},
        {"ID?-only instrument with dots", std::nullopt, {{"ID?", "Old.O2.78.1.5"}}, true, false,
         "Old", "O2", "78", "1.5", "", {"*IDN?", "ID?"}},
        {"silent instrument keeps what VISA told", std::nullopt, {}, true, false,
         "AttrCo", "AttrModel", "AttrSN", "AttrFw", "", {"*IDN?", "ID?"}},
        {"short answer, then a 726x lock-in to ID", "M,X,S", {{"ID", "7265"}, {"VER", "2.10"}}, true, false,
         "Signal Recovery", "7265", "0", "2.10", "", {"*IDN?", "ID", "VER"}},
        {"short answer, then another ID answer", "M,X,S", {{"ID", "SR830"}}, true, false,
         "Unknown", "SR830", "0", "0.0", "", {"*IDN?", "ID"}},
        {"short answer, then a full identity to ID", "M,X,S", {{"ID", "Acme,Z9,5,1"}}, true, false,
         "Unknown", "Acme", "Z9", "5,1,0,0.0", "", {"*IDN?", "ID"}},
        {"short answer, then no answer to ID", "M,X,S", {}, false, false,
         "Unknown", "AttrModel", "AttrSN", "AttrFw", "", {"*IDN?", "ID"}},
        {"empty model field", "M,,S,F", {}, false, false, "M", "AttrModel", "AttrSN", "AttrFw", "", {"*IDN?"}},
        {"empty serial field", "M,X,,F", {}, false, false, "M", "X", "AttrSN", "AttrFw", "", {"*IDN?"}},
        {"empty manufacturer field", ",X,S,F", {}, false, false,
         "AttrCo", "AttrModel", "AttrSN", "AttrFw", "", {"*IDN?"}},
        {"empty firmware field", "M,X,S,", {}, true, false, "M", "X", "S", "", "", {"*IDN?"}},
        {"HP856x answers ID? with its model only", std::nullopt,
         {{"ID?", "HP8563E"}, {"SER?", "3425A01234"}, {"REV?", "920528"}, {"ERR?", "0"}}, false, true,
         "Agilent", "HP8563E", "3425A01234", "920528", "", {"*IDN?", "ID?", "SER?", "REV?", "ERR?"}},
        {"HP856x model as a short *IDN? answer", "HP8560E,X",
         {{"SER?", "3201A00555"}, {"REV?", "900101"}, {"ERR?", "0"}}, false, true,
         "Agilent", "HP8560E", "3201A00555", "900101", "", {"*IDN?", "SER?", "REV?", "ERR?"}},
        {"ESG-4000A gives model and serial number swapped", "Agilent,US38440101,ESG-4000A,B.03.50", {}, true,
         true, "Agilent", "ESG-4000A", "US38440101", "B.03.50", "", {"*IDN?"}},
        {"Colby model with the 100A range and options", "Colby Instruments,PDL-100A-625PS,1234,2.1", {}, true,
         true, "Colby Instruments", "PDL-100A", "1234", "2.1", "-625PS", {"*IDN?"}},
        {"Colby model with the 10A range", "Colby Instruments,PDL-10A-X,1,1", {}, true, true,
         "Colby Instruments", "PDL-10A", "1", "1", "-X", {"*IDN?"}},
        {"Colby model with the 200A range", "Colby Instruments,PDL-200A-1NS,2,1", {}, true, true,
         "Colby Instruments", "PDL-200A", "2", "1", "-1NS", {"*IDN?"}},
        {"Colby model ending with its marker", "Colby Instruments,PDL-100A,3,1", {}, true, true,
         "Colby Instruments", "PDL-100A", "3", "1", "", {"*IDN?"}},
        {"Colby model without a marker", "Colby Instruments,XT-100,4,1", {}, true, true,
         "Colby Instruments", "XT-100", "4", "1", "", {"*IDN?"}},
        {"no family repair for others", "Acme,PDL-100A-625PS,5,1", {}, true, false,
         "Acme", "PDL-100A-625PS", "5", "1", "", {"*IDN?"}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The bench is shared by all rows and they use the same descriptor, so lines left from an
        // earlier row would spoil the comparison of the received list.
        SimBench::Reset();
        SimBench::SetTimeScale(0.001);
        Bench(BenchFor(row));

        VisaScpi session;
        ResourceRecord selected;
        selected.resourceName = kDescriptor;
        // Type 1 is GPIB, matching the descriptor; the numbering is the one checked by the
        // interface name test below.
        selected.interfaceType = 1;
        session.SetResources({selected});
        session.SetTimeout(1000);
        session.Open();
        // A failed ASSERT ends the whole test, not just this row, because the queries that follow
        // need an open session.
        ASSERT_TRUE(session.IsOpen());

        ResourceRecord record = FromAttributes();
        EXPECT_EQ(row.normalized, session.NormalizeIdentity(record));
        // The repairs compare model names, so they get the model without surrounding blanks. The
        // checks below therefore see the trimmed model too.
        record.model = Tolvex::Trim(record.model);
        // Called whatever NormalizeIdentity returned: the HP856x rows expect false there and true
        // here, with all fields filled in the end.
        EXPECT_EQ(row.repaired, session.ApplyModelQuirks(record));
        EXPECT_EQ(row.manufacturer, record.manufacturer);
        EXPECT_EQ(row.model, record.model);
        EXPECT_EQ(row.serialNumber, record.serialNumber);
        EXPECT_EQ(row.firmware, record.firmware);
        EXPECT_EQ(row.modelSuffix, record.modelSuffix);
        // Read after both steps, since the list covers the queries of the whole sequence,
        // including "SER?", "REV?" and "ERR?" for the HP856x.
        EXPECT_EQ(row.received, SimBench::ReceivedLines(kDescriptor));
        session.Close();
    }
}

TEST_F(Identity, TrimmedDropsBlanksAndControlCharactersAtBothEndsOnly)
{
    // Tab, carriage return, line feed and DEL (0x7F) go along with the blanks, while the blank
    // between the letters stays.
    EXPECT_EQ("a b", VisaScpi::Trimmed(" \t a b\r\n\x7f"));
    EXPECT_EQ("", VisaScpi::Trimmed("\n"));
}

TEST_F(Identity, InterfaceNamesByVisaType)
{
    // The position in the list is the type number, so the order matters. Types 0 and 8 lie just
    // outside the named range of 1 to 7.
    const std::vector<std::string> names = {"Unknown", "GPIB", "VXI", "GPIB_VXI", "ASRL",
                                            "PXI",     "TCPIP", "USB", "Unknown"};
    for (std::uint32_t type = 0; type < names.size(); ++type)
        EXPECT_EQ(names[type], VisaScpi::InterfaceName(type)) << type;
    // The largest 32-bit value must fall back to the same name and not index past a table.
    EXPECT_EQ("Unknown", VisaScpi::InterfaceName(0xFFFFFFFFu));
}
