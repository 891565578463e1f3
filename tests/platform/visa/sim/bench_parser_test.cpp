// Bench files: what they may hold, and one clear message for every fault.
#include "platform/visa/sim/BenchParser.h"
#include "platform/visa/visa.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <random>

namespace {

using Visa::BenchDefinition;
using Visa::BenchParser;

TEST(BenchParser, ReadsResourcesAnswersAndPayloadFiles)
{
    Poco::TemporaryFile dir;
    dir.createDirectories();
    {
        Poco::FileOutputStream out(Poco::Path(dir.path(), "shot.png").toString());
        out << "\x89PNG-data";
    }
    const std::string text = R"({
      "resources": [
        { "descriptor": "USB0::0x1AB1::0x0642::DG1ZA1::INSTR",
          "attributes": { "VI_ATTR_MODEL_NAME": "DG1022Z", "VI_ATTR_MANF_ID": "0x1AB1", "VI_ATTR_SLOT": -1 },
          "unreadable": [ "VI_ATTR_USB_SERIAL_NUM" ],
          "open": { "status": "VI_SUCCESS_DEV_NPRESENT", "delayMs": 20 },
          "instrument": { "identity": "Rigol Technologies,DG1022Z,DG1ZA1,00.03", "statusModel": false,
            "serial": { "baud": 19200, "stopBits": 20 },
            "commands": { ":DISP:DATA?": { "block": "shot.png" }, "RAW?": { "raw": "x", "delayMs": 5 },
                          "IND?": { "block": "shot.png", "header": "indefinite" }, "SET": null,
                          "CUT?": { "blockBytes": 100, "cutAfter": 10 } } } },
        { "descriptor": "GPIB0::9::INSTR" } ],
      "hosts": [ { "host": "labpc", "resources": [ { "descriptor": "TCPIP0::h::inst0::INSTR" } ] } ] })";
    BenchDefinition bench;
    std::string error;
    ASSERT_TRUE(BenchParser::Parse(text, "bench.json", dir.path(), bench, error)) << error;
    ASSERT_EQ(2u, bench.local.size());
    const auto& r = bench.local[0];
    EXPECT_EQ("DG1022Z", r.attributes.at(VI_ATTR_MODEL_NAME).text);
    EXPECT_EQ(0x1AB1, r.attributes.at(VI_ATTR_MANF_ID).number);
    EXPECT_EQ(-1, r.attributes.at(VI_ATTR_SLOT).number);
    EXPECT_EQ(std::vector<uint32_t>{VI_ATTR_USB_SERIAL_NUM}, r.unreadable);
    EXPECT_EQ(VI_SUCCESS_DEV_NPRESENT, r.open.status);
    EXPECT_EQ(20u, r.open.delayMs);
    ASSERT_TRUE(r.instrument.has_value());
    EXPECT_FALSE(r.instrument->statusModel);
    EXPECT_EQ(19200u, r.instrument->serial->baud);
    EXPECT_EQ(20, r.instrument->serial->stopBits);
    const auto& c = r.instrument->commands;
    EXPECT_EQ("#19\x89PNG-data\n", c.at(":DISP:DATA?")->bytes);
    EXPECT_EQ("#0\x89PNG-data\n", c.at("IND?")->bytes);
    EXPECT_EQ("x", c.at("RAW?")->bytes);
    EXPECT_EQ(5u, c.at("RAW?")->delayMs);
    EXPECT_FALSE(c.at("SET").has_value());
    EXPECT_EQ(10u, *c.at("CUT?")->cutAfter);
    EXPECT_EQ(5u + 100u + 1u, c.at("CUT?")->bytes.size());
    EXPECT_FALSE(bench.local[1].instrument.has_value());
    ASSERT_EQ(1u, bench.remote.size());
    EXPECT_EQ("labpc", bench.remote[0].first);
    dir.remove(true);
}

TEST(BenchParser, FaultsNameTheFileAndThePlace)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"resources\": [1,2,\n}", "b.json: line 2, column 1: JSON syntax error"},
        {"[]", "b.json: top level: expected an object"},
        {"{\"resource\": []}", "b.json: resource: unknown key"},
        {"{\"resources\": [{}]}", "b.json: resources[0]: missing \"descriptor\""},
        {"{\"resources\": [{\"descriptor\": \"FOO0::INSTR\"}]}", "b.json: resources[0].descriptor: \"FOO0::INSTR\" is not"},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\"}, {\"descriptor\": \"gpib0::1::instr\"}]}",
         "resources[1].descriptor: descriptor \"gpib0::1::instr\" listed twice"},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::31::INSTR\"}]}",
         "resources[0].descriptor: \"GPIB0::31::INSTR\" is not a VISA resource descriptor: GPIB primary address"},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\"}, {\"descriptor\": \"GPIB::1\"}]}",
         "resources[1].descriptor: descriptor \"GPIB::1\" listed twice (as \"GPIB0::1::INSTR\")"},
        {"{\"resources\": [{\"descriptor\": \"USB0::1::2::S::INSTR\", \"attributes\": {\"VI_ATTR_USB_INTFC_NUM\": 2}},"
         " {\"descriptor\": \"USB0::0x1::0x2::s::2::INSTR\"}]}",
         "resources[1].descriptor: descriptor \"USB0::0x1::0x2::s::2::INSTR\" listed twice (as \"USB0::1::2::S::INSTR\")"},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\", \"attributes\": {\"VI_ATTR_NOPE\": 1}}]}",
         "resources[0].attributes.VI_ATTR_NOPE: unknown attribute"},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\", \"attributes\": {\"VI_ATTR_MANF_ID\": 70000}}]}",
         "resources[0].attributes.VI_ATTR_MANF_ID: value 70000 out of range"},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\", \"attributes\": {\"VI_ATTR_MODEL_NAME\": 5}}]}",
         "resources[0].attributes.VI_ATTR_MODEL_NAME: expected a text"},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\", \"open\": {\"status\": \"VI_MAYBE\"}}]}",
         "resources[0].open.status: unknown status \"VI_MAYBE\""},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\", \"instrument\": {\"commands\": {\"A?\": {\"block\": \"missing.png\"}}}}]}",
         "resources[0].instrument.commands[\"A?\"].block: file"},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\", \"instrument\": {\"commands\": {\"A?\": {\"text\": \"x\", \"raw\": \"y\"}}}}]}",
         "resources[0].instrument.commands[\"A?\"]: give exactly one of"},
        {"{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\", \"instrument\": {\"commands\": {\"A?\": {\"text\": \"x\", \"cutAfter\": 9}}}}]}",
         "commands[\"A?\"].cutAfter: must be less than the answer's length"},
        {"{\"resources\": [{\"descriptor\": \"ASRL1::INSTR\", \"instrument\": {\"serial\": {\"stopBits\": 12}}}]}",
         "resources[0].instrument.serial.stopBits: expected 10, 15 or 20"},
        {"{\"hosts\": [{\"host\": \"a\"}, {\"host\": \"A\"}]}", "hosts[1].host: host \"A\" listed twice"},
    };
    for (const auto& c : cases) {
        BenchDefinition bench;
        std::string error;
        EXPECT_FALSE(BenchParser::Parse(c.text, "b.json", "/nonexistent", bench, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
        EXPECT_EQ(std::string::npos, error.find('\n')) << "one line: " << error;
    }
    BenchDefinition bench;
    std::string error;
    EXPECT_FALSE(BenchParser::ParseFile("/nonexistent/bench.json", bench, error));
    EXPECT_EQ("/nonexistent/bench.json: file not found", error);
}

TEST(BenchParser, FilesThatCantBeReadGiveTheirMessage)
{
    Poco::TemporaryFile dir;
    dir.createDirectories();
    // /proc/self/mem is a regular file whose read fails (offset 0 is unmapped).
    struct Case {
        std::string path;
        std::string error;
    };
    const Case files[] = {
        {dir.path(), dir.path() + ": file not found"},
        {"/proc/self/mem", "/proc/self/mem: can't be read: I/O error"},
    };
    for (const Case& c : files) {
        BenchDefinition bench;
        std::string error;
        EXPECT_FALSE(BenchParser::ParseFile(c.path, bench, error)) << c.path;
        EXPECT_EQ(0u, error.find(c.error)) << error;
    }
    const Case payloads[] = {
        {dir.path(), "file \"" + dir.path() + "\" not found"},
        {"/proc/self/mem", "file \"/proc/self/mem\" can't be read: I/O error"},
    };
    for (const Case& c : payloads) {
        const std::string text = "{\"resources\": [{\"descriptor\": \"GPIB0::1::INSTR\", \"instrument\": "
                                 "{\"commands\": {\"A?\": {\"block\": \"" + c.path + "\"}}}}]}";
        BenchDefinition bench;
        std::string error;
        EXPECT_FALSE(BenchParser::Parse(text, "b.json", "/nonexistent", bench, error)) << c.path;
        EXPECT_EQ(0u, error.find("b.json: resources[0].instrument.commands[\"A?\"].block: " + c.error)) << error;
    }
}

TEST(BenchParser, RandomInputGivesAMessageOrABench)
{
    const std::string valid = R"({"resources":[{"descriptor":"GPIB0::1::INSTR","attributes":{"VI_ATTR_SLOT":3},)"
                              R"("instrument":{"identity":"a,b,c,d","commands":{"X?":{"text":"1","delayMs":2}}}}],)"
                              R"("hosts":[{"host":"h","resources":[]}]})";
    std::mt19937 rng(7);
    const std::string noise = "{}[]\":,0123456789-aeflnrstu \\\n";
    for (int i = 0; i < 3000; ++i) {
        std::string text = valid;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            const size_t at = rng() % (text.size() + 1);
            switch (rng() % 3) {
            case 0: text.insert(at, 1, noise[rng() % noise.size()]); break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1 + rng() % 5);
                break;
            default:
                if (at < text.size())
                    text[at] = noise[rng() % noise.size()];
            }
        }
        BenchDefinition bench;
        std::string error;
        if (!BenchParser::Parse(text, "fuzz.json", "", bench, error)) {
            EXPECT_EQ(0u, error.find("fuzz.json: ")) << error;
        }
    }
}

} // namespace
