#include "platform/visa/FindExpression.h"

#include <cctype>

namespace Visa {

// The kind decides which fields count: literal for Literal, negated and ranges for Class, children
// for the composite kinds. Star and Plus hold exactly one child. Both ends of a range are
// inclusive.
struct FindExpression::Node {
    enum class Kind { Literal, AnyChar, Class, Sequence, Alternatives, Star, Plus };
    Kind kind = Kind::Sequence;
    char literal = 0;
    bool negated = false;
    std::vector<std::pair<unsigned char, unsigned char>> ranges;
    std::vector<std::shared_ptr<Node>> children;
};

namespace {

using Node = FindExpression::Node;
using NodePtr = std::shared_ptr<Node>;

// Takes unsigned char because std::tolower is undefined for negative values other than EOF, so
// callers cast a plain char first.
unsigned char Lower(unsigned char c) { return static_cast<unsigned char>(std::tolower(c)); }
unsigned char Upper(unsigned char c) { return static_cast<unsigned char>(std::toupper(c)); }

// Recursive descent over the expression; nesting is bounded so that hostile
// input can't exhaust the stack.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    NodePtr Run(std::string& error)
    {
        NodePtr root = Alternatives(0);
        if (root && pos_ < text_.size())
            Fail(text_[pos_] == ')' ? "unbalanced ')'" : "unexpected character");
        // Tests the error text rather than root, since a stray ')' stops the top level with a
        // complete tree in hand. For "a)" the message gives offset 1, counted from 0.
        if (!error_.empty()) {
            error = error_ + " at offset " + std::to_string(errorPos_);
            return nullptr;
        }
        return root;
    }

private:
    static constexpr int kMaxDepth = 64;

    void Fail(const char* why)
    {
        if (error_.empty()) {
            error_ = why;
            errorPos_ = pos_;
        }
    }

    NodePtr Alternatives(int depth)
    {
        // The top level is depth 0 and each '(' adds one, so 64 nested groups parse and the 65th
        // fails.
        if (depth > kMaxDepth) {
            Fail("groups nested too deeply");
            return nullptr;
        }
        auto alt = std::make_shared<Node>();
        alt->kind = Node::Kind::Alternatives;
        for (;;) {
            NodePtr seq = Sequence(depth);
            if (!seq)
                return nullptr;
            alt->children.push_back(seq);
            if (pos_ < text_.size() && text_[pos_] == '|') {
                ++pos_;
                continue;
            }
            break;
        }
        // A lone alternative is returned bare, so an Alternatives node has at least two children.
        // An empty side is allowed: "a|" matches "a" or the empty string.
        return alt->children.size() == 1 ? alt->children.front() : alt;
    }

    NodePtr Sequence(int depth)
    {
        auto seq = std::make_shared<Node>();
        seq->kind = Node::Kind::Sequence;
        // Leaves '|' and ')' unread for the callers to handle. An empty stretch gives a Sequence
        // without children, which matches the empty string.
        while (pos_ < text_.size() && text_[pos_] != '|' && text_[pos_] != ')') {
            const char c = text_[pos_];
            if (c == '*' || c == '+') {
                if (seq->children.empty()) {
                    Fail("'*' or '+' with nothing before it");
                    return nullptr;
                }
                ++pos_;
                auto rep = std::make_shared<Node>();
                rep->kind = c == '*' ? Node::Kind::Star : Node::Kind::Plus;
                // The operator wraps only the last atom: "ab*" is a followed by Star(b), while
                // "(ab)*" repeats the pair. Matching arbitrary text takes "?*".
                rep->children.push_back(seq->children.back());
                seq->children.back() = rep;
                continue;
            }
            NodePtr atom = Atom(depth);
            if (!atom)
                return nullptr;
            seq->children.push_back(atom);
        }
        return seq;
    }

    NodePtr Atom(int depth)
    {
        const char c = text_[pos_];
        auto node = std::make_shared<Node>();
        if (c == '(') {
            ++pos_;
            NodePtr inner = Alternatives(depth + 1);
            if (!inner)
                return nullptr;
            if (pos_ >= text_.size() || text_[pos_] != ')') {
                Fail("missing ')'");
                return nullptr;
            }
            ++pos_;
            return inner;
        }
        if (c == '[')
            return Class();
        if (c == '?') {
            ++pos_;
            node->kind = Node::Kind::AnyChar;
            return node;
        }
        if (c == '\\') {
            if (pos_ + 1 >= text_.size()) {
                Fail("'\\' at the end");
                return nullptr;
            }
            ++pos_;
        }
        node->kind = Node::Kind::Literal;
        node->literal = text_[pos_++];
        return node;
    }

    NodePtr Class()
    {
        ++pos_; // '['
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Class;
        if (pos_ < text_.size() && text_[pos_] == '^') {
            node->negated = true;
            ++pos_;
        }
        // The first unescaped ']' closes the class, even right after '[' or '^', so "[]" and "[^]"
        // end up rejected as empty.
        while (pos_ < text_.size() && text_[pos_] != ']') {
            unsigned char first = static_cast<unsigned char>(text_[pos_]);
            if (first == '\\') {
                if (pos_ + 1 >= text_.size()) {
                    Fail("missing ']'");
                    return nullptr;
                }
                first = static_cast<unsigned char>(text_[++pos_]);
            }
            ++pos_;
            unsigned char last = first;
            // A '-' forms a range only when something other than ']' follows: "[0-9]" stores one
            // pair, "[a-]" stores 'a' and '-' as two pairs with equal ends.
            if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] != ']') {
                last = static_cast<unsigned char>(text_[pos_ + 1]);
                pos_ += 2;
                if (last < first) {
                    Fail("reversed range in '[...]'");
                    return nullptr;
                }
            }
            node->ranges.emplace_back(first, last);
        }
        if (pos_ >= text_.size()) {
            Fail("missing ']'");
            return nullptr;
        }
        if (node->ranges.empty()) {
            Fail("empty '[]'");
            return nullptr;
        }
        ++pos_; // ']'
        return node;
    }

    const std::string& text_;
    size_t pos_ = 0;
    std::string error_;
    size_t errorPos_ = 0;
};

bool ClassHas(const Node& node, unsigned char c)
{
    bool in = false;
    for (const auto& r : node.ranges) {
        // Trying both cases of c lets "[a-f]" accept 'C'. Negation comes afterwards, so "[^a]"
        // refuses 'A' as well as 'a'.
        for (unsigned char v : {c, Lower(c), Upper(c)}) {
            if (v >= r.first && v <= r.second)
                in = true;
        }
    }
    return in != node.negated;
}

using Positions = std::vector<bool>;

bool Any(const Positions& p)
{
    for (bool b : p)
        if (b)
            return true;
    return false;
}

// Set-of-positions simulation: each node maps the positions where it may start
// to the positions where it may end, so the cost stays polynomial whatever the
// expression.
Positions Step(const Node& node, const std::string& s, const Positions& from)
{
    const size_t n = s.size();
    // Positions lie between characters, from 0 to n, hence n + 1 entries; n means the whole string
    // is consumed.
    Positions to(n + 1, false);
    switch (node.kind) {
    case Node::Kind::Literal:
    case Node::Kind::AnyChar:
    case Node::Kind::Class:
        for (size_t i = 0; i < n; ++i) {
            if (!from[i])
                continue;
            const unsigned char c = static_cast<unsigned char>(s[i]);
            bool ok = node.kind == Node::Kind::AnyChar ||
                      (node.kind == Node::Kind::Literal && Lower(c) == Lower(static_cast<unsigned char>(node.literal))) ||
                      (node.kind == Node::Kind::Class && ClassHas(node, c));
            if (ok)
                to[i + 1] = true;
        }
        return to;
    case Node::Kind::Sequence: {
        Positions cur = from;
        // Each child starts where the one before it could end. Once the set is empty no later
        // child can fill it, so the loop stops early.
        for (const auto& child : node.children) {
            cur = Step(*child, s, cur);
            if (!Any(cur))
                break;
        }
        return cur;
    }
    case Node::Kind::Alternatives:
        for (const auto& child : node.children) {
            Positions r = Step(*child, s, from);
            for (size_t i = 0; i <= n; ++i)
                to[i] = to[i] || r[i];
        }
        return to;
    case Node::Kind::Star:
    case Node::Kind::Plus: {
        // Star allows zero repetitions, so its starts are also ends; Plus begins with none. For
        // "a+" on "aab" from position 0 the rounds add 1, then 2; "a*" gives 0, 1 and 2.
        Positions all = node.kind == Node::Kind::Star ? from : Positions(n + 1, false);
        Positions frontier = from;
        while (Any(frontier)) {
            Positions next = Step(*node.children.front(), s, frontier);
            Positions fresh(n + 1, false);
            for (size_t i = 0; i <= n; ++i) {
                // Only newly reached positions feed the next round. Each can be added to all once,
                // so the loop ends even when the child matches the empty string.
                if (next[i] && !all[i]) {
                    all[i] = true;
                    fresh[i] = true;
                }
            }
            frontier = fresh;
        }
        return all;
    }
    }
    return to;
}

} // namespace

bool SplitRemotePrefix(const std::string& text, std::string& host, std::string& rest)
{
    static const std::string scheme = "visa://";
    if (text.size() < scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (Lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(scheme[i]))
            return false;
    }
    const size_t slash = text.find('/', scheme.size());
    if (slash == std::string::npos)
        return false;
    host = text.substr(scheme.size(), slash - scheme.size());
    rest = text.substr(slash + 1);
    return true;
}

FindExpression FindExpression::Parse(const std::string& text)
{
    FindExpression e;
    std::string pattern = text;
    std::string host, rest;
    if (SplitRemotePrefix(text, host, rest)) {
        if (host.empty()) {
            e.error_ = "empty host in \"visa://\" prefix";
            return e;
        }
        e.host_ = host;
        e.prefix_ = text.substr(0, text.size() - rest.size());
        pattern = rest;
    }
    // Error offsets count from the start of pattern, so they leave out the prefix.
    Parser parser(pattern);
    std::string error;
    NodePtr root = parser.Run(error);
    if (!root) {
        e.error_ = error;
        return e;
    }
    // root_ is set only together with valid_, which is why Matches checks valid_ before it
    // dereferences root_.
    e.root_ = root;
    e.valid_ = true;
    return e;
}

bool FindExpression::Matches(const std::string& descriptor) const
{
    if (!valid_)
        return false;
    // Matching starts at 0 alone and must reach the end: "GPIB" does not match "GPIB0::INSTR", but
    // "GPIB?*" does.
    Positions start(descriptor.size() + 1, false);
    start[0] = true;
    return Step(*root_, descriptor, start)[descriptor.size()];
}

} // namespace Visa
