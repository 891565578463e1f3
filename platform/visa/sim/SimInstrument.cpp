/*
 * Plays one instrument: it gathers received bytes into lines, answers them from scripts, bench
 * commands or built-in common commands, and keeps an IEEE 488.2 style status model. Receive only
 * returns the replies; a message becomes readable output once Queue is called with a finished
 * answer. The error queue, the event register and the unread output together form the status byte.
 * Update compares that byte with the enable mask after changes and latches a service request,
 * which SerialPoll and TakeServiceRequest consume separately.
 */
#include "platform/visa/sim/SimInstrument.h"

#include "platform/visa/sim/SimText.h"

#include <algorithm>
#include <cctype>

namespace Visa {

namespace {

constexpr size_t kReceivedLimit = 4u * 1024u * 1024u;
constexpr size_t kErrorQueueLength = 20;

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

// Exact text first; a command typed in another letter case still finds its entry.
template <class Map>
typename Map::iterator FindLine(Map& map, const std::string& line)
{
    // The exact lookup comes first so that two entries differing only in letter case stay
    // distinct; the fallback scans the whole map. Returns end() when neither matches.
    auto it = map.find(line);
    if (it != map.end())
        return it;
    return std::find_if(map.begin(), map.end(), [&](const auto& e) { return SameIgnoringCase(e.first, line); });
}

// Program message units are separated by ';' outside quoted strings.
std::vector<std::string> SplitUnits(const std::string& line)
{
    std::vector<std::string> units;
    std::string cur;
    char quote = 0;
    for (char c : line) {
        if (quote != 0) {
            // Only the quote character that opened the string closes it, so the ';' in "it's;on"
            // does not split. A doubled quote closes and reopens at once, which leaves the text
            // intact.
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            units.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last unit is added even when empty, as after a trailing ';'; Line skips blank units.
    units.push_back(cur);
    return units;
}

// "SYSTem:ERRor[:NEXT]?" in any of its short and long forms.
bool IsSystemErrorQuery(const std::string& header)
{
    // Expects a header already in upper case, as Common passes it. ":SYST:ERR?" loses its leading
    // colon and '?', then splits into "SYST" and "ERR", which match.
    std::string h = header;
    if (!h.empty() && h.front() == ':')
        h.erase(0, 1);
    if (h.empty() || h.back() != '?')
        return false;
    h.pop_back();
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = h.find(':', start);
        parts.push_back(h.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    return (parts[0] == "SYST" || parts[0] == "SYSTEM") && (parts[1] == "ERR" || parts[1] == "ERROR") &&
           (parts.size() == 2 || parts[2] == "NEXT");
}

bool ParseRegisterValue(const std::string& text, uint8_t& value)
{
    // At most three digits keeps std::stoi from overflowing; signs, blanks and decimals are
    // refused. "255" passes, "256" fails, and value is left alone on failure.
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return false;
    const int v = std::stoi(text);
    if (v > 255)
        return false;
    value = static_cast<uint8_t>(v);
    return true;
}

} // namespace

SimInstrument::SimInstrument(InstrumentDefinition definition) : def_(std::move(definition))
{
    // A command without an answer is stored as a null pointer: Scripted then accepts the line and
    // replies nothing, instead of reporting an undefined header.
    for (auto& command : def_.commands)
        commands_.emplace(command.first,
                          command.second ? std::make_shared<const Answer>(std::move(*command.second)) : nullptr);
    def_.commands.clear();
}

std::vector<SimInstrument::Reply> SimInstrument::Receive(const std::string& bytes, bool endOfMessage)
{
    received_ += bytes;
    // Cutting down to the newest 2 MiB, not just to the 4 MiB limit, spares a costly erase at the
    // front on every later call.
    if (received_.size() > kReceivedLimit)
        received_.erase(0, received_.size() - kReceivedLimit / 2);
    std::vector<Reply> replies;
    // A silent instrument still records what it was sent, but the bytes never reach input_, so
    // they are not carried out once it stops being silent.
    if (silent_)
        return replies;
    input_ += bytes;
    size_t nl;
    while ((nl = input_.find('\n')) != std::string::npos) {
        const std::string line = input_.substr(0, nl);
        input_.erase(0, nl + 1);
        Line(line, replies);
    }
    // Without a line feed the end of the message closes the line. Otherwise the rest waits for the
    // next call: "*ID" followed by "N?\n" is still one "*IDN?".
    if (endOfMessage && !input_.empty()) {
        const std::string line = input_;
        input_.clear();
        Line(line, replies);
    }
    Update();
    return replies;
}

void SimInstrument::Line(const std::string& line, std::vector<Reply>& replies)
{
    if (Trim(line).empty())
        return;
    // IEEE 488.2: a new program message while a response is unread
    // interrupts the query; the old response is lost.
    if (!output_.empty()) {
        // Blank lines have already returned, so they discard no response. The error is recorded
        // before the new line runs, so an "*ESR?" that interrupts reports it itself.
        output_.clear();
        esr_ |= kEsrQye;
        PushError(-410, "Query INTERRUPTED");
    }
    // The undivided line is tried first, so an entry that contains ';' can match as a whole.
    if (Scripted(line, replies))
        return;
    std::string texts;
    bool anyText = false;
    // Built-in answers of one line are joined into a single reply: "*OPC?;*TST?" gives "1;0". A
    // scripted answer in between ends the group, so "*OPC?;X?;*TST?" gives three replies when X?
    // has an answer.
    auto flush = [&] {
        if (anyText)
            replies.push_back(Reply{std::make_shared<const Answer>(Answer::Text(texts)), nullptr, line});
        texts.clear();
        anyText = false;
    };
    for (const std::string& raw : SplitUnits(line)) {
        const std::string unit = Trim(raw);
        if (unit.empty())
            continue;
        const size_t before = replies.size();
        if (Scripted(unit, replies)) {
            // A scripted unit that answers nothing adds no reply, and the texts around it stay in
            // one response.
            if (replies.size() != before) {
                // Keep the order of answers: texts gathered so far go first.
                std::vector<Reply> added(replies.begin() + static_cast<long>(before), replies.end());
                replies.resize(before);
                flush();
                replies.insert(replies.end(), added.begin(), added.end());
            }
            continue;
        }
        std::string text;
        bool answered = false;
        if (Common(unit, text, answered)) {
            if (answered) {
                texts += (anyText ? ";" : "") + text;
                anyText = true;
            }
        } else {
            esr_ |= kEsrCme;
            PushError(-113, "Undefined header");
        }
    }
    flush();
}

bool SimInstrument::Scripted(const std::string& line, std::vector<Reply>& replies)
{
    auto cb = FindLine(callbacks_, line);
    if (cb != callbacks_.end()) {
        // The callback is handed back in the reply, not run here.
        replies.push_back(Reply{nullptr, cb->second, line});
        return true;
    }
    auto q = FindLine(queued_, line);
    // A used-up queue keeps its empty entry, so the search must go on to the fixed answer and then
    // the bench.
    if (q != queued_.end() && !q->second.empty()) {
        replies.push_back(Reply{q->second.front(), nullptr, line});
        q->second.pop_front();
        return true;
    }
    auto f = FindLine(fixed_, line);
    if (f != fixed_.end()) {
        if (f->second)
            replies.push_back(Reply{f->second, nullptr, line});
        return true;
    }
    auto d = FindLine(commands_, line);
    if (d != commands_.end()) {
        if (d->second)
            replies.push_back(Reply{d->second, nullptr, line});
        return true;
    }
    return false;
}

bool SimInstrument::Common(const std::string& unit, std::string& text, bool& answered)
{
    const size_t space = unit.find_first_of(" \t");
    const std::string header = UpperCase(unit.substr(0, space));
    const std::string args = space == std::string::npos ? std::string() : Trim(unit.substr(space));
    answered = false;
    // Checked ahead of the status model, so an instrument with just an identity still answers it.
    // False makes Line record a command error.
    if (header == "*IDN?" && def_.identity) {
        text = *def_.identity;
        answered = true;
        return true;
    }
    if (!def_.statusModel)
        return false;
    auto setRegister = [&](uint8_t& reg, uint8_t mask) {
        uint8_t v = 0;
        // A refused value leaves the register as it was and records an execution error.
        if (ParseRegisterValue(args, v)) {
            reg = v & mask;
        } else {
            esr_ |= kEsrExe;
            PushError(-222, "Data out of range");
        }
    };
    auto answer = [&](const std::string& t) {
        text = t;
        answered = true;
    };
    if (header == "*CLS") {
        esr_ = 0;
        errors_.clear();
        rqs_ = false;
    } else if (header == "*ESE") {
        setRegister(ese_, 0xFF);
    } else if (header == "*ESE?") {
        answer(std::to_string(ese_));
    } else if (header == "*ESR?") {
        answer(std::to_string(esr_));
        esr_ = 0;
    } else if (header == "*OPC") {
        esr_ |= kEsrOpc;
    } else if (header == "*OPC?") {
        answer("1");
    } else if (header == "*RST" || header == "*WAI") {
        // Settings of the simulated device have no state to reset; *WAI has nothing pending.
    } else if (header == "*SRE") {
        setRegister(sre_, 0xBF); // bit 6 of the enable register is ignored
    } else if (header == "*SRE?") {
        answer(std::to_string(sre_));
    } else if (header == "*STB?") {
        const uint8_t stb = StatusByte();
        // Bit 6 is worked out here as the summary of the enabled bits, not taken from rqs_, so
        // asking does not clear a pending request. With status byte 4 and enable mask 4 the answer
        // is "68".
        answer(std::to_string((stb & sre_ & 0xBF) != 0 ? (stb | 0x40) : stb));
    } else if (header == "*TST?") {
        answer("0");
    } else if (header == "*TRG") {
        ++triggers_;
    } else if (IsSystemErrorQuery(header)) {
        if (errors_.empty()) {
            answer("0,\"No error\"");
        } else {
            answer(errors_.front());
            errors_.pop_front();
        }
    } else {
        return false;
    }
    return true;
}

void SimInstrument::PushError(int code, const char* text)
{
    if (errors_.size() >= kErrorQueueLength) {
        // A full queue gives up its newest entry for the overflow note, so the 19 oldest errors
        // can still be read in order.
        errors_.back() = "-350,\"Queue overflow\"";
        return;
    }
    errors_.push_back(std::to_string(code) + ",\"" + text + "\"");
}

void SimInstrument::Queue(SharedAnswer answer, SimClock::time_point now, SimClock::duration delay)
{
    if (!answer || answer->kind == Answer::Kind::Silence)
        return;
    Message m;
    m.readyAt = now + delay;
    if (answer->kind == Answer::Kind::IoError) {
        m.ioError = true;
    } else {
        const size_t size = answer->bytes.size();
        // A cut message stops early and carries no end mark: 10 bytes cut after 4 make 4
        // available. A cut beyond the size is limited to the size, yet end stays false.
        m.available = answer->cutAfter ? std::min(*answer->cutAfter, size) : size;
        m.end = !answer->cutAfter;
    }
    m.answer = std::move(answer);
    output_.push_back(std::move(m));
    Update();
}

void SimInstrument::DeviceClear()
{
    // Drops unread output and partial input; errors, registers and a latched request remain.
    // Update then lets the summary fall, so that later output can request service again.
    output_.clear();
    input_.clear();
    Update();
}

uint8_t SimInstrument::StatusByte() const
{
    uint8_t stb = 0;
    if (!errors_.empty())
        stb |= 0x04;
    if (!output_.empty())
        stb |= 0x10;
    if ((esr_ & ese_) != 0)
        stb |= 0x20;
    return stb;
}

uint8_t SimInstrument::SerialPoll()
{
    // A scripted byte replaces the whole status byte, bit 6 included, but the poll clears the
    // latch all the same.
    const std::optional<uint8_t> scripted = pollScript_.Next();
    const uint8_t stb = scripted ? *scripted : static_cast<uint8_t>(StatusByte() | (rqs_ ? 0x40 : 0));
    rqs_ = false;
    return stb;
}

void SimInstrument::Update()
{
    const bool summary = (StatusByte() & sre_ & 0xBF) != 0;
    // Only the change from no enabled bit to some requests service. With mask 16 the first queued
    // message latches a request and a poll reads 0x50; a second message queued while the first is
    // unread raises none.
    if (summary && !summary_) {
        rqs_ = true;
        pendingSrq_ = true;
    }
    summary_ = summary;
}

bool SimInstrument::TakeServiceRequest()
{
    // Reports each request once and leaves rqs_ set, so a serial poll afterwards still sees bit 6.
    const bool pending = pendingSrq_;
    pendingSrq_ = false;
    return pending;
}

} // namespace Visa
