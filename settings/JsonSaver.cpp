/*
 * Reads and changes single values of the settings document by key path, working directly on the
 * object tree that the typed reads of the file use. Both entry points send a path to
 * resolveParent, which walks or builds everything before the last name, and then get or set that
 * name on the returned object. The path "." skips the walk and stands for the whole document.
 * Changes stay in memory, as neither method calls Save.
 */
#include "settings/JsonSaver.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Query.h>

#include <sstream>
#include <vector>

namespace Tolvex {

namespace {

// Array indexes in a path come from outside (a request text); a bound keeps
// a mistyped index from padding an array with millions of nulls.
constexpr std::size_t kMaxArrayIndex = 65535;

// The result holds at least one name, which lets resolveParent call back() unchecked: an empty
// path gives one empty name, and "a..b" gives "a", "" and "b".
std::vector<std::string> splitAtDots(const std::string& path)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        const auto dot = path.find('.', start);
        names.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return names;
        start = dot + 1;
    }
}

// "a[2][0]" gives the member name "a" and the indexes 2 and 0.
std::string takeIndexes(const std::string& part, std::vector<std::size_t>& indexes)
{
    // The caller uses one vector for all names, so the indexes of the name before must go.
    indexes.clear();
    const auto open = part.find('[');
    if (open == std::string::npos)
        return part;
    std::size_t pos = open;
    while (pos < part.size()) {
        const auto close = part.find(']', pos);
        // Catches text after a bracket, as in "a[1]x", an unclosed "a[1" and an empty "a[]".
        if (part[pos] != '[' || close == std::string::npos || close == pos + 1)
            throw Poco::SyntaxException("Expected an array index in " + part);
        std::size_t index = 0;
        for (std::size_t i = pos + 1; i < close; ++i) {
            if (part[i] < '0' || part[i] > '9')
                throw Poco::SyntaxException("Expected an array index in " + part);
            index = index * 10 + static_cast<std::size_t>(part[i] - '0');
            // Tested after each digit, so the index can't overflow however long the digits run: it
            // reaches 655359 at most before the throw. 65535 passes and 65536 does not.
            if (index > kMaxArrayIndex)
                throw Poco::SyntaxException("Array index too large in " + part);
        }
        indexes.push_back(index);
        pos = close + 1;
    }
    return part.substr(0, open);
}

// Index 2 on an array of one element adds two nulls; an array already long enough stays as it is.
// The pointer is passed by value but refers to the same array.
void padTo(Poco::JSON::Array::Ptr array, std::size_t index)
{
    while (array->size() <= index)
        array->add(Poco::Dynamic::Var());
}

// Walks the names before the last one from the root, as the configuration
// does when it sets a value: missing objects and arrays are created, a
// member of another kind is an error. Returns the parent of the last name.
Poco::JSON::Object::Ptr resolveParent(const Poco::JSON::Object::Ptr& root, const std::string& path,
                                      std::string& lastName)
{
    const std::vector<std::string> names = splitAtDots(path);
    lastName = names.back();
    Poco::JSON::Object::Ptr current = root;
    std::vector<std::size_t> indexes;
    for (std::size_t n = 0; n + 1 < names.size(); ++n) {
        const std::string name = takeIndexes(names[n], indexes);
        // A missing member and a null both count as absent, and a new object or array takes their
        // place.
        const bool absent = current->get(name).isEmpty();
        if (indexes.empty()) {
            if (absent) {
                Poco::JSON::Object::Ptr created = new Poco::JSON::Object();
                // The document stores the pointer, so whatever is later set on the new object
                // lands in the document.
                current->set(name, created);
                current = created;
            } else if (current->isObject(name)) {
                current = current->getObject(name);
            } else {
                throw Poco::SyntaxException("Expected a JSON object");
            }
            continue;
        }
        Poco::JSON::Array::Ptr array;
        if (absent) {
            array = new Poco::JSON::Array();
            current->set(name, array);
        } else if (current->isArray(name)) {
            array = current->getArray(name);
        } else {
            throw Poco::SyntaxException("Expected a JSON array");
        }
        // All indexes but the last must lead to arrays. For "a[2][0].b", a is padded to 3 elements
        // and a[2] becomes a new array when it is null.
        for (std::size_t k = 0; k + 1 < indexes.size(); ++k) {
            // The cast loses nothing, as takeIndexes lets no index above kMaxArrayIndex through.
            const auto i = static_cast<unsigned int>(indexes[k]);
            padTo(array, i);
            if (array->isArray(i)) {
                array = array->getArray(i);
            } else if (array->get(i).isEmpty()) {
                Poco::JSON::Array::Ptr created = new Poco::JSON::Array();
                array->set(i, created);
                array = created;
            } else {
                throw Poco::SyntaxException("Expected a JSON array");
            }
        }
        // The last index must lead to an object, because another name follows it in the path. In
        // "a[2][0].b" that is a[2][0], which is returned as the parent of "b".
        const auto last = static_cast<unsigned int>(indexes.back());
        padTo(array, last);
        if (array->isObject(last)) {
            current = array->getObject(last);
        } else if (array->get(last).isEmpty()) {
            Poco::JSON::Object::Ptr created = new Poco::JSON::Object();
            array->set(last, created);
            current = created;
        } else {
            throw Poco::SyntaxException("Expected a JSON object");
        }
    }
    return current;
}

std::string asText(const Poco::Dynamic::Var& value)
{
    // An empty value has to leave first, since convert throws on it.
    if (value.isEmpty())
        return std::string();
    if (value.isString())
        return value.extract<std::string>();
    return value.convert<std::string>();
}

} // namespace

std::string JsonSaver::GetValue(const std::string& path)
{
    // This must be caught before resolveParent, which would split "." into two empty names and
    // create a member with an empty name.
    if (path == ".") {
        std::ostringstream out;
        File().Configuration().save(out, 2);
        return out.str();
    }
    std::string lastName;
    const Poco::JSON::Object::Ptr parent = resolveParent(File().Document(), path, lastName);
    return asText(parent->get(lastName));
}

void JsonSaver::SetNameValue(const std::string& request)
{
    Poco::JSON::Parser parser;
    const Poco::Dynamic::Var parsed = parser.parse(request);
    const Poco::JSON::Query query(parsed);
    const std::string name = asText(query.find("name"));
    const std::string value = asText(query.find("value"));
    // A missing or null name or value became an empty text above and ends here. The number 0 and
    // false become "0" and "false" and are stored.
    if (name.empty() || value.empty())
        return;
    if (name == ".") {
        Poco::JSON::Parser documentParser;
        // The value may be an object or a string that holds JSON; asText gives JSON text for both,
        // so one parse serves them. If it fails, the exception comes before the document is
        // changed.
        const Poco::Dynamic::Var document = documentParser.parse(value);
        if (document.type() == typeid(Poco::JSON::Object::Ptr))
            File().ReplaceDocument(document.extract<Poco::JSON::Object::Ptr>());
        return;
    }
    std::string lastName;
    Poco::JSON::Object::Ptr parent = resolveParent(File().Document(), name, lastName);
    // The text is stored whatever the value's type was: 12 becomes the string "12", which ReadInt
    // still converts to a number.
    parent->set(lastName, value);
}

} // namespace Tolvex
