#include "platform/visa/JsonText.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>
#include <Poco/StreamCopier.h>

#include <cstddef>
#include <ios>

namespace Visa {

namespace {

bool EndOfInputFault(const std::string& message)
{
    // Poco reports the end of the text as end of text, an unterminated
    // literal or the byte 0xff; such faults belong to the cut, not the text.
    return message.find("end of text") != std::string::npos || message.find("unterminated") != std::string::npos ||
           message.find('\xff') != std::string::npos || message.find("after member name") != std::string::npos;
}

} // namespace

FileRead ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason, std::uint64_t maxBytes)
{
    bytes.clear();
    try {
        Poco::File file(path);
        if (!file.exists())
            return FileRead::Missing;
        if (!file.isFile())
            return FileRead::NotAFile;
        if (maxBytes != 0 && file.getSize() > maxBytes)
            return FileRead::TooLarge;
        Poco::FileInputStream in(path);
        // A failed read must not pass for the end of the file: the stream
        // hands on the error it caught.
        in.exceptions(std::ios::badbit);
        Poco::StreamCopier::copyToString(in, bytes);
        return FileRead::Read;
    } catch (const Poco::Exception& e) {
        bytes.clear();
        reason = e.displayText();
        return FileRead::Failed;
    }
}

Poco::Dynamic::Var ParseJson(const std::string& text)
{
    Poco::JSON::Parser parser(new Poco::JSON::ParseHandler(true));
    return parser.parse(text);
}

std::string LocateJsonSyntaxError(const std::string& text)
{
    auto hardFault = [&](std::size_t length) {
        try {
            ParseJson(text.substr(0, length));
            return false;
        } catch (const Poco::Exception& e) {
            return !EndOfInputFault(e.message());
        }
    };
    if (!hardFault(text.size()))
        return "end of text";
    // The shortest prefix that already holds the fault ends at the bad byte.
    std::size_t low = 0, high = text.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (hardFault(mid))
            high = mid;
        else
            low = mid + 1;
    }
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < low && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace Visa
