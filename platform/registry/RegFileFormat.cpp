/*
 * Converts a registry tree to the REGEDIT4 text and back. Write walks the tree depth first through
 * writeKey, and valueLine picks a readable form for a value where one keeps its type and bytes.
 * Parse cuts the text into lines, lets a key line choose the current node and stores the value
 * lines that follow in it, with readData undoing what valueLine wrote. The reading helpers return
 * false with the reason in why, and Parse adds the line number. The two directions must change
 * together, or a written file can't be read back.
 */
#include "platform/registry/RegFileFormat.h"

#include <cstdio>
#include <vector>

namespace Platform {

namespace {

const char kHeader[] = "REGEDIT4";

std::string quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string hexList(const std::string& data)
{
    std::string out;
    char digits[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The cast keeps a byte such as 0xff from being sign-extended and printed as more than two
        // digits.
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(data[i]));
        if (i)
            out += ',';
        out += digits;
    }
    return out;
}

bool printableString(const std::string& data)
{
    // The length 3 is needed, since the literal's leading NUL would otherwise end the set and
    // leave it empty.
    return data.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}

std::string valueLine(const RegistryValue& value)
{
    std::string line = value.name.empty() ? "@" : quote(value.name);
    line += '=';
    // Strings with a NUL or line break, and dwords that are not four bytes long, fall through to
    // hex(type), which keeps the exact bytes and the type.
    if (value.type == REG_SZ && printableString(value.data)) {
        line += quote(value.data);
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        std::uint32_t number = 0;
        // The data is little-endian, so the highest byte is at index 3: the bytes 10 27 00 00 give
        // dword:00002710.
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", number);
        line += text;
    } else if (value.type == REG_BINARY) {
        line += "hex:" + hexList(value.data);
    } else {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
        line += prefix + hexList(value.data);
    }
    return line;
}

void writeKey(const RegistryNode& node, const std::string& path, bool isRoot, std::string& out)
{
    // A root without values gets no section of its own, but any other key does, so that an empty
    // key survives writing and reading.
    if (!isRoot || !node.values.empty()) {
        out += "[" + path + "]\n";
        for (const auto& value : node.values)
            out += valueLine(value) + "\n";
        out += "\n";
    }
    for (const auto& child : node.SubKeys())
        writeKey(*child.second, path + "\\" + child.second->name, false, out);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Reads a quoted text starting at pos (which holds the opening quote); pos
// ends behind the closing quote.
bool readQuoted(const std::string& line, std::size_t& pos, std::string& out, std::string& why)
{
    out.clear();
    // Starts behind the opening quote. For "a\"b"= the result is a"b and pos ends at 6, on the
    // equals sign.
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            // Tested before pos moves on, so a backslash at the end of the line is reported
            // instead of being read past.
            if (pos + 1 >= line.size() || (line[pos + 1] != '\\' && line[pos + 1] != '"')) {
                why = "unknown escape in a quoted text";
                return false;
            }
            ++pos;
        }
        out += line[pos];
    }
    why = "quoted text without its closing quote";
    return false;
}

bool readHexList(const std::string& text, std::string& out, std::string& why)
{
    out.clear();
    const std::string list = trimBlanks(text);
    // An empty list is valid and stands for a value with no bytes.
    if (list.empty())
        return true;
    std::size_t pos = 0;
    while (true) {
        while (pos < list.size() && (list[pos] == ' ' || list[pos] == '\t'))
            ++pos;
        // Also catches a trailing comma: for "01," the loop comes back with pos 3, the end of the
        // list.
        if (pos + 2 > list.size()) {
            why = "hex byte expected";
            return false;
        }
        const int high = hexDigit(list[pos]);
        const int low = pos + 1 < list.size() ? hexDigit(list[pos + 1]) : -1;
        if (high < 0 || low < 0) {
            why = "hex byte expected";
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        pos += 2;
        while (pos < list.size() && (list[pos] == ' ' || list[pos] == '\t'))
            ++pos;
        if (pos == list.size())
            return true;
        if (list[pos] != ',') {
            why = "',' expected between hex bytes";
            return false;
        }
        ++pos;
    }
}

bool readData(const std::string& text, RegValueType& type, std::string& data, std::string& why)
{
    if (!text.empty() && text[0] == '"') {
        std::size_t pos = 0;
        if (!readQuoted(text, pos, data, why))
            return false;
        if (!trimBlanks(text.substr(pos)).empty()) {
            why = "text after the closing quote";
            return false;
        }
        type = REG_SZ;
        return true;
    }
    if (text.compare(0, 6, "dword:") == 0) {
        const std::string digits = trimBlanks(text.substr(6));
        if (digits.empty() || digits.size() > 8) {
            why = "dword needs 1 to 8 hex digits";
            return false;
        }
        std::uint32_t number = 0;
        for (char c : digits) {
            const int d = hexDigit(c);
            if (d < 0) {
                why = "dword needs 1 to 8 hex digits";
                return false;
            }
            number = number * 16 + static_cast<std::uint32_t>(d);
        }
        type = REG_DWORD;
        data.clear();
        // Stores the lowest byte first, the order valueLine reads: dword:5 becomes the bytes 05 00
        // 00 00.
        for (int i = 0; i < 4; ++i)
            data += static_cast<char>((number >> (8 * i)) & 0xFF);
        return true;
    }
    if (text.compare(0, 4, "hex:") == 0) {
        type = REG_BINARY;
        return readHexList(text.substr(4), data, why);
    }
    if (text.compare(0, 4, "hex(") == 0) {
        const auto close = text.find("):", 4);
        // The digits start at index 4, so a closing bracket at 5 to 12 allows 1 to 8 of them,
        // which fit in 32 bits.
        if (close == std::string::npos || close == 4 || close > 12) {
            why = "hex(type): expected";
            return false;
        }
        std::uint32_t number = 0;
        for (std::size_t i = 4; i < close; ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0) {
                why = "hex(type): expected";
                return false;
            }
            number = number * 16 + static_cast<std::uint32_t>(d);
        }
        type = number;
        return readHexList(text.substr(close + 2), data, why);
    }
    why = "unknown value form (expected \"text\", dword:, hex: or hex(type):)";
    return false;
}

bool validKeyName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxKeyNameLength;
}

} // namespace

std::string RegFileFormat::Write(const RegistryNode& root, const std::string& rootName)
{
    std::string out = std::string(kHeader) + "\n\n";
    writeKey(root, rootName, true, out);
    return out;
}

bool RegFileFormat::Parse(const std::string& text, const std::string& rootName, std::shared_ptr<RegistryNode>& root,
                          std::string& error)
{
    auto tree = std::make_shared<RegistryNode>();
    std::shared_ptr<RegistryNode> current;
    bool headerSeen = false;

    std::vector<std::string> lines;
    std::size_t start = 0;
    // Ends once start passes the size: a text that ends with a line feed yields one more, empty
    // line, which is skipped below.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }

    auto fail = [&](std::size_t lineIndex, const std::string& why) {
        error = "line " + std::to_string(lineIndex + 1) + ": " + why;
        return false;
    };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Continuation lines advance i, so errors in a value are reported for the line where it
        // begins.
        const std::size_t first = i;
        std::string line = trimBlanks(lines[i]);
        if (line.empty() || line[0] == ';')
            continue;
        // Comments and blank lines may stand before the header, and a text with nothing else gives
        // an empty tree.
        if (!headerSeen) {
            if (line != kHeader)
                return fail(i, std::string("the file must begin with ") + kHeader);
            headerSeen = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']')
                return fail(i, "key line without its closing ']'");
            const std::string path = line.substr(1, line.size() - 2);
            // The second test rejects a longer name that merely starts like the root, such as
            // HKEY_CURRENT_USERS.
            if (CompareRegistryNames(path.substr(0, rootName.size()), rootName) != 0 ||
                (path.size() > rootName.size() && path[rootName.size()] != '\\'))
                return fail(i, "key outside " + rootName);
            current = tree;
            std::size_t pos = rootName.size();
            while (pos < path.size()) {
                // pos stands on the backslash before the next name. For
                // HKEY_CURRENT_USER\Software\Visa it goes from 17 to 26 to 31, the end, and cuts
                // out Software and Visa. A doubled or trailing backslash gives an empty name,
                // which fails.
                const auto next = path.find('\\', pos + 1);
                const std::string name =
                    path.substr(pos + 1, (next == std::string::npos ? path.size() : next) - pos - 1);
                if (!validKeyName(name))
                    return fail(i, "empty or over-long key name");
                current = current->AddChild(current, name);
                pos = next == std::string::npos ? path.size() : next;
            }
            continue;
        }
        if (!current)
            return fail(i, "value before the first key line");
        // A hex list may go on over lines that end with a backslash.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos &&
               i + 1 < lines.size()) {
            line.pop_back();
            line += trimBlanks(lines[++i]);
        }
        std::string name;
        std::size_t pos = 0;
        std::string why;
        if (line[0] == '@') {
            pos = 1;
        } else if (line[0] == '"') {
            if (!readQuoted(line, pos, name, why))
                return fail(first, why);
            if (name.empty())
                return fail(first, "empty value name (use @ for the unnamed value)");
        } else {
            return fail(first, "expected a key line, a value line or a comment");
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
            return fail(first, "'=' expected after the value name");
        RegValueType type = REG_NONE;
        std::string data;
        if (!readData(trimBlanks(line.substr(pos + 1)), type, data, why))
            return fail(first, why);
        current->SetValue(name, type, data);
    }
    root = tree;
    return true;
}

} // namespace Platform
