// The JSON files of the VISA layer (its configuration) and of its simulated
// bench (bench files and the payload files they name): reading a whole file,
// parsing its text, and placing a syntax fault for the message.
#pragma once

#include <Poco/Dynamic/Var.h>

#include <cstdint>
#include <string>

namespace Visa {

enum class FileRead { Read, Missing, NotAFile, TooLarge, Failed };

// The whole file into bytes. Read on success; Missing when nothing is at the
// path, NotAFile for a folder or the like, TooLarge when it holds more than
// maxBytes (0: no limit), Failed with the system's reason when it can't be
// read. Bytes are left empty unless the file was read.
FileRead ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason,
                       std::uint64_t maxBytes = 0);

// Parses a JSON text, objects kept in their order; throws Poco::Exception
// (Poco::JSON::JSONException) on a syntax fault.
Poco::Dynamic::Var ParseJson(const std::string& text);

// Line and column ("line 3, column 7") of the first syntax fault of a JSON
// text that ParseJson could not parse; "end of text" when the text stops
// before it is complete.
std::string LocateJsonSyntaxError(const std::string& text);

} // namespace Visa
