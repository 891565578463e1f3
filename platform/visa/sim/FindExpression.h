// The VISA find grammar: '?' any character, '*' and '+' repeat what precedes
// them, '[list]' and '[^list]' (with ranges), '|' alternatives, '(...)'
// groups and '\' escapes. Matching covers the whole descriptor and ignores
// letter case. An expression is compiled once into an automaton, so a match
// costs at most (expression length x descriptor length) steps whatever the
// expression; nested repetitions such as "?*+++" cost no more than "?*".
//
// An attribute part ("?*INSTR{VI_ATTR_MANF_ID==0x1AB1}") is recognised but
// not evaluated: such an expression is not valid and says it is unsupported.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Visa {

class FindExpression {
public:
    // A "visa://host/" prefix is split off: Host() names the remote bench and
    // Prefix() is the text that found descriptors carry in front.
    static FindExpression Parse(const std::string& text);

    bool IsValid() const { return valid_; }
    // Well formed, but with an attribute part this matcher does not evaluate.
    bool IsUnsupported() const { return unsupported_; }
    const std::string& Error() const { return error_; }
    const std::string& Host() const { return host_; }
    const std::string& Prefix() const { return prefix_; }
    bool Matches(const std::string& descriptor) const;

    struct Node;
    struct Automaton;

private:
    bool valid_ = false;
    bool unsupported_ = false;
    std::string error_;
    std::string host_;
    std::string prefix_;
    std::shared_ptr<const Automaton> automaton_;
};

// Splits "visa://host/rest" into host and rest; false when there is no prefix.
bool SplitRemotePrefix(const std::string& text, std::string& host, std::string& rest);

} // namespace Visa
