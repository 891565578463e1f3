/*
 * Turns the JSON text of a bench file into a BenchDefinition and refuses it at the first fault.
 * Parse lets ParseJson build the tree, then a Reader walks it from hosts and resources down to
 * instruments and their answers. Each step passes along the place it is at, such as
 * "resources[2].open.status", and the As... helpers check type and range there. A fault is thrown
 * as BenchError and becomes one message in Parse, so the readers need no error returns.
 */
#include "platform/visa/sim/BenchParser.h"

#include "platform/visa/JsonText.h"
#include "platform/visa/sim/AttributeTable.h"
#include "platform/visa/sim/ResourceName.h"
#include "platform/visa/sim/SimText.h"
#include "platform/visa/sim/VisaNames.h"
#include "platform/visa/visa.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/Path.h>

#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace Visa {

namespace {

using Poco::Dynamic::Var;
using Poco::JSON::Array;
using Poco::JSON::Object;

// Limits payload files, generated payloads and cutAfter alike, so a mistyped number can't make the
// parser claim huge amounts of memory.
constexpr size_t kMaxPayload = 64u * 1024u * 1024u;

// Not derived from std::exception, so it needs its own catch in Parse and can't be taken for a
// library fault.
struct BenchError {
    std::string place;
    std::string reason;
};

// Being noreturn lets callers go on as if the check had passed, and lets a switch case or a
// function end in Fail without a break or a return.
[[noreturn]] void Fail(const std::string& place, const std::string& reason)
{
    throw BenchError{place, reason};
}

// Command lines hold characters such as ':' and '?', so they appear in a place as
// commands["*IDN?"] rather than after a dot.
std::string Quoted(const std::string& key)
{
    return "[\"" + key + "\"]";
}


// extract demands the exact stored type and throws without naming a place, so the type is compared
// first to give a message that does.
Object::Ptr AsObject(const Var& v, const std::string& place)
{
    if (v.type() != typeid(Object::Ptr))
        Fail(place, "expected an object");
    return v.extract<Object::Ptr>();
}

Array::Ptr AsArray(const Var& v, const std::string& place)
{
    if (v.type() != typeid(Array::Ptr))
        Fail(place, "expected an array");
    return v.extract<Array::Ptr>();
}

std::string AsString(const Var& v, const std::string& place)
{
    // Numbers are refused rather than converted: 5 is not taken for "5".
    if (!v.isString())
        Fail(place, "expected a text");
    return v.convert<std::string>();
}

bool AsBool(const Var& v, const std::string& place)
{
    if (!v.isBoolean())
        Fail(place, "expected true or false");
    return v.convert<bool>();
}

// Takes a JSON integer, a text holding a number, or a floating-point number without a fraction
// such as 1e3, and checks that it lies in low..high, both ends included. Callers rely on that
// range when they cast the result to a narrower type.
int64_t AsInteger(const Var& v, const std::string& place, int64_t low, int64_t high)
{
    int64_t n = 0;
    if (v.isString()) {
        // Hexadecimal texts ("0x0957") are how ids are usually written.
        const std::string s = v.convert<std::string>();
        size_t used = 0;
        try {
            // Base 0 takes the base from the prefix: "0x0957" gives 2391, and a leading zero means
            // octal, so "010" gives 8. A text without digits or a number too large for 64 bits
            // throws, which ends in the same message as trailing characters.
            n = std::stoll(s, &used, 0);
        } catch (const std::exception&) {
            used = 0;
        }
        // Used must reach the end, so "12abc" (2 of 5 characters) is refused. The empty text needs
        // its own test because there 0 equals 0.
        if (s.empty() || used != s.size())
            Fail(place, "expected a number, got \"" + s + "\"");
    } else if (v.isInteger()) {
        n = v.convert<int64_t>();
    } else if (v.isNumeric()) {
        const double d = v.convert<double>();
        // Written as a negation so that NaN, which equals nothing, is refused too. The limits lie
        // just inside the int64_t range, since converting a double outside it is undefined.
        if (!(std::floor(d) == d) || d < -9.2e18 || d > 9.2e18)
            Fail(place, "expected a whole number");
        n = static_cast<int64_t>(d);
    } else {
        Fail(place, "expected a number");
    }
    if (n < low || n > high)
        Fail(place, "value " + std::to_string(n) + " out of range " + std::to_string(low) + ".." +
                        std::to_string(high));
    return n;
}

// Turns a misspelt optional key into an error; otherwise "delayMS" would be ignored and the
// default would apply unnoticed. Objects whose keys are attribute names or command lines don't
// come through here.
void CheckKeys(const Object::Ptr& o, const std::string& place, std::initializer_list<const char*> known)
{
    for (const auto& key : o->getNames()) {
        bool ok = false;
        for (const char* k : known)
            ok = ok || key == k;
        if (!ok)
            Fail(place.empty() ? key : place + "." + key, "unknown key");
    }
}

class Reader {
public:
    explicit Reader(std::string baseDirectory) : base_(std::move(baseDirectory)) {}

    // Both parts are optional, so {} is a valid bench without resources. Local resources are read
    // before the hosts, which decides the fault that is reported when there are several.
    BenchDefinition Bench(const Var& root)
    {
        BenchDefinition bench;
        Object::Ptr top = AsObject(root, "top level");
        CheckKeys(top, "", {"resources", "hosts"});
        if (top->has("resources"))
            bench.local = Resources(top->get("resources"), "resources");
        if (top->has("hosts")) {
            Array::Ptr hosts = AsArray(top->get("hosts"), "hosts");
            std::set<std::string> seen;
            for (size_t i = 0; i < hosts->size(); ++i) {
                const std::string place = "hosts[" + std::to_string(i) + "]";
                Object::Ptr h = AsObject(hosts->get(static_cast<unsigned>(i)), place);
                CheckKeys(h, place, {"host", "resources"});
                if (!h->has("host"))
                    Fail(place, "missing \"host\"");
                std::string name = AsString(h->get("host"), place + ".host");
                if (name.empty() || name.find('/') != std::string::npos)
                    Fail(place + ".host", "a host name is not empty and has no '/'");
                std::string lower;
                for (char c : name)
                    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // Duplicates are found without regard to case ("Lab1" and "lab1"), while the
                // definition keeps the name as it was written.
                if (!seen.insert(lower).second)
                    Fail(place + ".host", "host \"" + name + "\" listed twice");
                std::vector<ResourceDefinition> list;
                if (h->has("resources"))
                    list = Resources(h->get("resources"), place + ".resources");
                bench.remote.emplace_back(name, std::move(list));
            }
        }
        return bench;
    }

private:
    // Reads one list, of the local bench or of one host. The set of names seen is local to the
    // call, so the same descriptor may appear once in each list.
    std::vector<ResourceDefinition> Resources(const Var& v, const std::string& place)
    {
        std::vector<ResourceDefinition> out;
        Array::Ptr a = AsArray(v, place);
        // Spellings of one name ("GPIB::1" and "GPIB0::1::INSTR") are one resource.
        std::map<std::string, std::string> seen;
        for (size_t i = 0; i < a->size(); ++i) {
            const std::string p = place + "[" + std::to_string(i) + "]";
            out.push_back(Resource(a->get(static_cast<unsigned>(i)), p));
            // The reference points into the vector and holds only until the next push_back, which
            // is why it is taken anew in each round.
            const ResourceDefinition& r = out.back();
            ResourceName name;
            std::string error;
            ParseListedName(r, name, error);
            // The key is the normalised name and the value the spelling that came first, so a
            // duplicate can be reported with both. The first one is shown only when the spellings
            // differ in more than case.
            const auto added = seen.emplace(name.Key(), r.descriptor);
            if (!added.second) {
                const std::string& first = added.first->second;
                Fail(p + ".descriptor", "descriptor \"" + r.descriptor + "\" listed twice" +
                                            (UpperCase(first) == UpperCase(r.descriptor) ? "" : " (as \"" + first + "\")"));
            }
        }
        return out;
    }

    ResourceDefinition Resource(const Var& v, const std::string& place)
    {
        ResourceDefinition r;
        Object::Ptr o = AsObject(v, place);
        CheckKeys(o, place, {"descriptor", "attributes", "unreadable", "open", "instrument"});
        if (!o->has("descriptor"))
            Fail(place, "missing \"descriptor\"");
        r.descriptor = AsString(o->get("descriptor"), place + ".descriptor");
        ResourceName name;
        std::string why;
        if (!ParseResourceName(r.descriptor, name, why))
            Fail(place + ".descriptor", "\"" + r.descriptor + "\" is not a VISA resource descriptor: " + why);
        // VI_FIND_BUFLEN is the size of the buffer that viFindRsrc callers supply, 256 with the
        // terminating zero, so 255 characters is the longest descriptor that fits.
        if (r.descriptor.size() >= VI_FIND_BUFLEN)
            Fail(place + ".descriptor", "longer than 255 characters");
        if (o->has("attributes")) {
            Object::Ptr attrs = AsObject(o->get("attributes"), place + ".attributes");
            for (const auto& name : attrs->getNames()) {
                const std::string p = place + ".attributes." + name;
                const AttributeSpec* spec = FindAttribute(name);
                // Attributes with an empty interface mask belong to event contexts, not to a
                // session, so a resource can't be given a value for them. Read-only attributes are
                // accepted, since the bench is what defines them.
                if (spec == nullptr || spec->interfaces == 0)
                    Fail(p, "unknown attribute");
                AttributeValue value;
                if (spec->type == AttributeType::Text) {
                    value.isText = true;
                    value.text = AsString(attrs->get(name), p);
                    if (value.text.size() >= VI_FIND_BUFLEN)
                        Fail(p, "longer than 255 characters");
                } else {
                    // The limits follow from the type in the table, with plain signed numbers for
                    // signed types. An I16 of -1 is written as -1; 0xFFFF is 65535, above 0x7FFF,
                    // and is refused here although IsValidAttributeValue accepts that pattern.
                    const bool isSigned = spec->type == AttributeType::I16 || spec->type == AttributeType::I32;
                    const int64_t high = spec->type == AttributeType::U8        ? 0xFF
                                         : spec->type == AttributeType::Boolean ? 1
                                         : spec->type == AttributeType::U16     ? 0xFFFF
                                         : spec->type == AttributeType::I16     ? 0x7FFF
                                         : spec->type == AttributeType::I32     ? 0x7FFFFFFF
                                                                                : 0xFFFFFFFFLL;
                    const int64_t low = spec->type == AttributeType::I16   ? -0x8000
                                        : spec->type == AttributeType::I32 ? -0x80000000LL
                                                                           : 0;
                    value.number = AsInteger(attrs->get(name), p, isSigned ? low : 0, high);
                }
                r.attributes[spec->id] = value;
            }
        }
        if (o->has("unreadable")) {
            Array::Ptr list = AsArray(o->get("unreadable"), place + ".unreadable");
            for (size_t i = 0; i < list->size(); ++i) {
                const std::string p = place + ".unreadable[" + std::to_string(i) + "]";
                const std::string name = AsString(list->get(static_cast<unsigned>(i)), p);
                const AttributeSpec* spec = FindAttribute(name);
                // Only the name is checked, so event attributes with an empty interface mask can
                // be listed too.
                if (spec == nullptr)
                    Fail(p, "unknown attribute \"" + name + "\"");
                r.unreadable.push_back(spec->id);
            }
        }
        if (o->has("open")) {
            const std::string p = place + ".open";
            Object::Ptr open = AsObject(o->get("open"), p);
            CheckKeys(open, p, {"status", "delayMs"});
            if (open->has("status")) {
                const Var s = open->get("status");
                // A text is looked up by StatusFromText, while a number may be any 32-bit value,
                // known or not.
                if (s.isString()) {
                    if (!StatusFromText(s.convert<std::string>(), r.open.status))
                        Fail(p + ".status", "unknown status \"" + s.convert<std::string>() + "\"");
                } else {
                    r.open.status = static_cast<int32_t>(AsInteger(s, p + ".status", INT32_MIN, INT32_MAX));
                }
            }
            if (open->has("delayMs"))
                r.open.delayMs = static_cast<uint32_t>(AsInteger(open->get("delayMs"), p + ".delayMs", 0, 3600000));
        }
        // A JSON null counts as no instrument, the same as leaving the key out: the resource
        // exists but nothing answers there.
        if (o->has("instrument") && !o->get("instrument").isEmpty())
            r.instrument = Instrument(o->get("instrument"), place + ".instrument");
        return r;
    }

    // Everything is optional. An instrument given as {} has no identity, the status model switched
    // on and no commands of its own.
    InstrumentDefinition Instrument(const Var& v, const std::string& place)
    {
        InstrumentDefinition d;
        Object::Ptr o = AsObject(v, place);
        CheckKeys(o, place, {"identity", "statusModel", "serial", "commands"});
        if (o->has("identity"))
            d.identity = AsString(o->get("identity"), place + ".identity");
        if (o->has("statusModel"))
            d.statusModel = AsBool(o->get("statusModel"), place + ".statusModel");
        if (o->has("serial")) {
            const std::string p = place + ".serial";
            Object::Ptr s = AsObject(o->get("serial"), p);
            CheckKeys(s, p, {"baud", "dataBits", "parity", "stopBits", "flowControl"});
            // Keys left out keep the defaults of SerialSettings. Even "serial": {} sets d.serial,
            // so the instrument then insists on 9600 baud with 8 data bits.
            SerialSettings ss;
            if (s->has("baud"))
                ss.baud = static_cast<uint32_t>(AsInteger(s->get("baud"), p + ".baud", 1, 0xFFFFFFFFLL));
            if (s->has("dataBits"))
                ss.dataBits = static_cast<uint16_t>(AsInteger(s->get("dataBits"), p + ".dataBits", 5, 8));
            if (s->has("parity"))
                ss.parity = static_cast<uint16_t>(AsInteger(s->get("parity"), p + ".parity", 0, 4));
            if (s->has("stopBits")) {
                ss.stopBits = static_cast<uint16_t>(AsInteger(s->get("stopBits"), p + ".stopBits", 10, 20));
                // The range check alone would let 12 through; the valid values are 10, 15 and 20,
                // for 1, 1.5 and 2 stop bits.
                if (ss.stopBits != 10 && ss.stopBits != 15 && ss.stopBits != 20)
                    Fail(p + ".stopBits", "expected 10, 15 or 20 (VI_ASRL_STOP_ONE, ONE5, TWO)");
            }
            if (s->has("flowControl"))
                ss.flowControl = static_cast<uint16_t>(AsInteger(s->get("flowControl"), p + ".flowControl", 0, 7));
            d.serial = ss;
        }
        if (o->has("commands")) {
            const std::string p = place + ".commands";
            Object::Ptr c = AsObject(o->get("commands"), p);
            for (const auto& line : c->getNames()) {
                const Var a = c->get(line);
                // Commands are matched without their line feed, so a key that is empty or holds
                // one is refused instead of being stored.
                if (line.empty() || line.find('\n') != std::string::npos)
                    Fail(p + Quoted(line), "a command line is not empty and has no line feed");
                // Null marks a setting: the command is known but gives no response. That differs
                // from {"empty": true}, which answers with a message of no bytes.
                if (a.isEmpty())
                    d.commands[line] = std::nullopt;
                else
                    d.commands[line] = ReadAnswer(a, p + Quoted(line));
            }
        }
        return d;
    }

    // A plain text is short for {"text": ...}. An object names one kind of answer and may add
    // delayMs and cutAfter, which are applied last because cutAfter is measured against the
    // finished bytes.
    Answer ReadAnswer(const Var& v, const std::string& place)
    {
        if (v.isString())
            return Answer::Text(v.convert<std::string>());
        Object::Ptr o = AsObject(v, place);
        CheckKeys(o, place,
                  {"text", "raw", "block", "blockBytes", "empty", "silence", "ioError", "header", "delayMs", "cutAfter"});
        // Counts the keys before choosing, because the chain below would take the first one it
        // finds and silently ignore a second.
        int kinds = 0;
        for (const char* k : {"text", "raw", "block", "blockBytes", "empty", "silence", "ioError"})
            kinds += o->has(k) ? 1 : 0;
        if (kinds != 1)
            Fail(place, "give exactly one of text, raw, block, blockBytes, empty, silence, ioError");
        Answer a;
        if (o->has("text")) {
            a = Answer::Text(AsString(o->get("text"), place + ".text"));
        } else if (o->has("raw")) {
            a = Answer::Raw(AsString(o->get("raw"), place + ".raw"));
        } else if (o->has("empty")) {
            // False would still select this kind, as only the key's presence is counted, so it is
            // refused rather than read as its opposite.
            if (!AsBool(o->get("empty"), place + ".empty"))
                Fail(place + ".empty", "only true is meaningful");
            a = Answer::Empty();
        } else if (o->has("silence")) {
            if (!AsBool(o->get("silence"), place + ".silence"))
                Fail(place + ".silence", "only true is meaningful");
            a = Answer::Silence();
        } else if (o->has("ioError")) {
            if (!AsBool(o->get("ioError"), place + ".ioError"))
                Fail(place + ".ioError", "only true is meaningful");
            a = Answer::IoError();
        } else {
            std::string payload;
            if (o->has("block")) {
                payload = ReadPayload(AsString(o->get("block"), place + ".block"), place + ".block");
            } else {
                const auto n = AsInteger(o->get("blockBytes"), place + ".blockBytes", 0, kMaxPayload);
                payload.resize(static_cast<size_t>(n));
                // A repeatable pattern that needs no file. Adding i / 251 keeps it from repeating
                // every 256 bytes: byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1, so a reader
                // that skips or repeats a chunk can be noticed.
                for (size_t i = 0; i < payload.size(); ++i)
                    payload[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
            }
            std::string header = "definite";
            if (o->has("header"))
                header = AsString(o->get("header"), place + ".header");
            // The two block forms get a line feed after the payload. "none" sends the payload
            // alone, with END on its last byte.
            if (header == "definite")
                a = Answer::DefiniteBlock(payload);
            else if (header == "indefinite")
                a = Answer::IndefiniteBlock(payload);
            else if (header == "none")
                a = Answer::Raw(payload);
            else
                Fail(place + ".header", "expected \"definite\", \"indefinite\" or \"none\"");
        }
        // The header is read only in the block branch, so without this test it would be ignored on
        // a text or raw answer.
        if (o->has("header") && !o->has("block") && !o->has("blockBytes"))
            Fail(place + ".header", "only blocks have a header");
        if (o->has("delayMs"))
            a.delayMs = static_cast<uint32_t>(AsInteger(o->get("delayMs"), place + ".delayMs", 0, 3600000));
        if (o->has("cutAfter")) {
            a.cutAfter = static_cast<size_t>(AsInteger(o->get("cutAfter"), place + ".cutAfter", 0, kMaxPayload));
            // The length includes block header and line feed. Text "abc" makes 4 bytes, so 0 to 3
            // are allowed; a block of 100 bytes makes 5 + 100 + 1 = 106, so up to 105. An empty
            // answer has nothing to cut, and silence and I/O errors have no bytes at all.
            if (a.kind != Answer::Kind::Bytes || *a.cutAfter >= a.bytes.size())
                Fail(place + ".cutAfter", "must be less than the answer's length");
        }
        return a;
    }

    // Returns the whole content of a payload file or doesn't return: every other outcome ends in
    // Fail.
    std::string ReadPayload(const std::string& name, const std::string& place)
    {
        if (name.empty())
            Fail(place, "empty file name");
        Poco::Path path(name);
        // makeDirectory turns the last part of the base into a folder even without a closing
        // separator. An absolute name is used as it is, and with an empty base a relative one is
        // left to the working directory.
        if (path.isRelative() && !base_.empty())
            path = Poco::Path(Poco::Path(base_).makeDirectory()).resolve(path);
        const std::string file = path.toString();
        std::string data;
        std::string reason;
        switch (ReadWholeFile(file, data, reason, kMaxPayload)) {
        case FileRead::Read:
            return data;
        case FileRead::Missing:
        case FileRead::NotAFile:
            Fail(place, "file \"" + file + "\" not found");
        case FileRead::TooLarge:
            Fail(place, "file \"" + file + "\" larger than 64 MiB");
        case FileRead::Failed:
            break;
        }
        Fail(place, "file \"" + file + "\" can't be read: " + reason);
    }

    std::string base_;
};

} // namespace

// Returns true with bench filled, or false with one message that starts with sourceName. The
// caller's bench is assigned only after the whole text has been read, so it stays unchanged on
// failure.
bool BenchParser::Parse(const std::string& text, const std::string& sourceName, const std::string& baseDirectory,
                        BenchDefinition& bench, std::string& error)
{
    Var root;
    try {
        root = ParseJson(text);
    } catch (const Poco::Exception& e) {
        // The position is worked out from the text again after the failure, so a good file doesn't
        // pay for it.
        error = sourceName + ": " + LocateJsonSyntaxError(text) + ": JSON syntax error: " + e.message();
        return false;
    }
    try {
        bench = Reader(baseDirectory).Bench(root);
        return true;
    } catch (const BenchError& e) {
        // The place can be empty when the unknown key at the top level is itself the empty text.
        error = sourceName + ": " + (e.place.empty() ? std::string("top level") : e.place) + ": " + e.reason;
    } catch (const Poco::Exception& e) {
        error = sourceName + ": " + e.displayText();
    } catch (const std::exception& e) {
        error = sourceName + ": " + e.what();
    }
    return false;
}

bool BenchParser::ParseFile(const std::string& path, BenchDefinition& bench, std::string& error)
{
    std::string text;
    std::string reason;
    switch (ReadWholeFile(path, text, reason)) {
    case FileRead::Read:
        break;
    case FileRead::Missing:
    case FileRead::NotAFile:
    case FileRead::TooLarge:
        error = path + ": file not found";
        return false;
    case FileRead::Failed:
        error = path + ": can't be read: " + reason;
        return false;
    }
    // The bench file's own folder becomes the base, so payload files are named relative to the
    // bench and both can be moved together. For a bare "bench.json" the parent is empty and the
    // working directory applies.
    return Parse(text, path, Poco::Path(path).parent().toString(), bench, error);
}

} // namespace Visa
