/*
 * Turns a search expression into a tree of nodes, the tree into an automaton, and runs descriptors
 * through that automaton. FindExpression::Parse takes off a remote prefix, lets Parser read the
 * remaining pattern and hands the finished tree to Compile. The automaton's states point into the
 * tree, so it keeps the tree alive. A fault on the way leaves the expression invalid with a
 * message, and Matches then answers false. Letter case is folded while matching, not while
 * parsing, so the tree keeps the characters as written.
 */
#include "platform/visa/sim/FindExpression.h"

#include <cctype>

namespace Visa {

struct FindExpression::Node {
    enum class Kind { Literal, AnyChar, Class, Sequence, Alternatives, Star, Plus };
    Kind kind = Kind::Sequence;
    char literal = 0;
    bool negated = false;
    // Inclusive bounds; a single character c is stored as {c, c}.
    std::vector<std::pair<unsigned char, unsigned char>> ranges;
    std::vector<std::shared_ptr<Node>> children;
};

namespace {

using Node = FindExpression::Node;
using NodePtr = std::shared_ptr<Node>;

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
        if (!error_.empty()) {
            error = error_ + " at offset " + std::to_string(errorPos_);
            return nullptr;
        }
        return root;
    }

    // Where the attribute part ("{...}" after the descriptor pattern) begins.
    bool HasAttributePart() const { return attributeAt_ != std::string::npos; }
    size_t AttributeAt() const { return attributeAt_; }

private:
    // The top level has depth 0, so 64 nested '(' pass and the 65th fails.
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
        // A lone alternative needs no node of its own. What comes back is then a Sequence, so in
        // "(a+)*" the outer repeat wraps the group and is not merged with the inner one.
        return alt->children.size() == 1 ? alt->children.front() : alt;
    }

    NodePtr Sequence(int depth)
    {
        auto seq = std::make_shared<Node>();
        seq->kind = Node::Kind::Sequence;
        while (pos_ < text_.size() && text_[pos_] != '|' && text_[pos_] != ')') {
            const char c = text_[pos_];
            if (c == '{') {
                // Only the top level may end here: jumping to the end of the text would skip the
                // ')' that an open group waits for.
                if (depth > 0) {
                    Fail("'{' inside a group");
                    return nullptr;
                }
                if (text_.back() != '}') {
                    Fail("attribute part without its closing '}'");
                    return nullptr;
                }
                // The rest is the attribute part; it ends the pattern.
                attributeAt_ = pos_;
                pos_ = text_.size();
                break;
            }
            if (c == '*' || c == '+') {
                if (seq->children.empty()) {
                    Fail("'*' or '+' with nothing before it");
                    return nullptr;
                }
                ++pos_;
                const Node::Kind kind = c == '*' ? Node::Kind::Star : Node::Kind::Plus;
                NodePtr& last = seq->children.back();
                if (last->kind == Node::Kind::Star || last->kind == Node::Kind::Plus) {
                    // A repeat of a repeat means the same as one repeat (one or more
                    // only when both are '+'): a chain of them stays one node.
                    if (kind == Node::Kind::Star)
                        last->kind = Node::Kind::Star;
                    continue;
                }
                auto rep = std::make_shared<Node>();
                rep->kind = kind;
                // last refers to the slot in children, so it is copied into the repeat before the
                // repeat takes over that slot: "ab*" ends as a followed by Star(b).
                rep->children.push_back(last);
                last = rep;
                continue;
            }
            NodePtr atom = Atom(depth);
            if (!atom)
                return nullptr;
            seq->children.push_back(atom);
        }
        // May have no children: "", "()" and the right side of "a|" are accepted and match empty
        // text.
        return seq;
    }

    // Called with at least one character left, and not on '|', ')', '{', '*' or '+'. Success moves
    // pos_ forward, which keeps the loop in Sequence from stalling.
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
            // A '-' right before ']' is a plain character, so "[0-]" holds '0' and '-', while
            // "[0-9]" is a range.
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
        // A ']' right after "[" or "[^" closes the list at once, so a ']' as a member needs a
        // backslash.
        if (node->ranges.empty()) {
            Fail("empty '[]'");
            return nullptr;
        }
        ++pos_; // ']'
        return node;
    }

    // Held by reference, so the text must outlive the parser.
    const std::string& text_;
    size_t pos_ = 0;
    std::string error_;
    size_t errorPos_ = 0;
    size_t attributeAt_ = std::string::npos;
};

bool ClassHas(const Node& node, unsigned char c)
{
    bool in = false;
    for (const auto& r : node.ranges) {
        // 'c' falls in "[A-F]" through its upper-case form. Negation comes after this folding, so
        // "[^a]" refuses 'A' as well as 'a'.
        for (unsigned char v : {c, Lower(c), Upper(c)}) {
            if (v >= r.first && v <= r.second)
                in = true;
        }
    }
    return in != node.negated;
}

bool CharMatches(const Node& node, unsigned char c)
{
    switch (node.kind) {
    case Node::Kind::AnyChar: return true;
    case Node::Kind::Literal: return Lower(c) == Lower(static_cast<unsigned char>(node.literal));
    case Node::Kind::Class: return ClassHas(node, c);
    default: return false;
    }
}

} // namespace

// A nondeterministic automaton: a state either consumes one character that its
// node accepts and moves to `next`, or moves without consuming to any of
// `jumps`. Matching keeps the set of states reachable so far, so its cost is
// bounded by states x characters.
struct FindExpression::Automaton {
    // Refers to other states by index, because the vector grows during Build and pointers into it
    // would go stale.
    struct State {
        const Node* test = nullptr; // consuming state; nullptr: jumps only
        int next = -1;
        std::vector<int> jumps;
    };
    std::vector<State> states;
    int start = -1;
    int accept = -1;
    std::shared_ptr<const Node> root; // owns the nodes the states test

    // Builds the states of `node` in front of `follow`; returns the entry state.
    // Recursion follows the node tree, whose depth the parser bounds.
    int Build(const Node& node, int follow)
    {
        switch (node.kind) {
        case Node::Kind::Literal:
        case Node::Kind::AnyChar:
        case Node::Kind::Class:
            states.push_back(State{&node, follow, {}});
            return static_cast<int>(states.size()) - 1;
        case Node::Kind::Sequence:
            // Goes from right to left because a part must know the state behind it. For "ab" the
            // accept state is 0, b becomes 1 leading to 0, and a becomes 2 leading to 1. An empty
            // sequence adds no state.
            for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
                follow = Build(**it, follow);
            return follow;
        case Node::Kind::Alternatives: {
            std::vector<int> entries;
            for (const auto& child : node.children)
                entries.push_back(Build(*child, follow));
            states.push_back(State{nullptr, -1, entries});
            return static_cast<int>(states.size()) - 1;
        }
        case Node::Kind::Star:
        case Node::Kind::Plus: {
            // The loop state comes first because the body must lead back to it; its jumps can be
            // set only once the body exists.
            states.push_back(State{});
            const int loop = static_cast<int>(states.size()) - 1;
            const int body = Build(*node.children.front(), loop);
            states[static_cast<size_t>(loop)].jumps = {body, follow};
            // Star may skip its body, so it enters at the loop. Plus enters at the body: "a+"
            // gives loop 1 and body 2, where 1 jumps to 2 or to the accept state 0.
            return node.kind == Node::Kind::Star ? loop : body;
        }
        }
        return follow;
    }

    // Adds `from` and every state reachable from it without consuming.
    void Close(int from, std::vector<int>& set, std::vector<size_t>& mark, size_t stamp,
               std::vector<int>& stack) const
    {
        stack.push_back(from);
        while (!stack.empty()) {
            const int s = stack.back();
            stack.pop_back();
            // The marks end the walk where jumps form a cycle, as in "()*", whose loop jumps to
            // itself.
            if (mark[static_cast<size_t>(s)] == stamp)
                continue;
            mark[static_cast<size_t>(s)] = stamp;
            const State& st = states[static_cast<size_t>(s)];
            // Jump-only states consume nothing and are left out. The accept state has no test
            // either, but is kept for the final check in Matches.
            if (st.test != nullptr || s == accept)
                set.push_back(s);
            for (int j : st.jumps)
                stack.push_back(j);
        }
    }

    // With "a+" and the text "aa", the set goes from {2} to {0, 2} and stays so; 0 is the accept
    // state, so the text matches.
    bool Matches(const std::string& text) const
    {
        std::vector<size_t> mark(states.size(), 0);
        std::vector<int> current, next, stack;
        size_t stamp = 1;
        Close(start, current, mark, stamp, stack);
        for (char ch : text) {
            const unsigned char c = static_cast<unsigned char>(ch);
            next.clear();
            // A new stamp outdates the old marks without a reset, so a state enters the set at
            // most once per character.
            ++stamp;
            for (int s : current) {
                const State& st = states[static_cast<size_t>(s)];
                if (st.test != nullptr && CharMatches(*st.test, c))
                    Close(st.next, next, mark, stamp, stack);
            }
            current.swap(next);
            if (current.empty())
                return false;
        }
        // Accept counts only here, after the last character, which is what makes the match cover
        // the whole text.
        for (int s : current)
            if (s == accept)
                return true;
        return false;
    }
};

namespace {

std::shared_ptr<const FindExpression::Automaton> Compile(const NodePtr& root)
{
    auto a = std::make_shared<FindExpression::Automaton>();
    a->root = root;
    // Build needs a state to lead to, so the accept state is made first.
    a->states.push_back(FindExpression::Automaton::State{});
    a->accept = 0;
    a->start = a->Build(*root, a->accept);
    return a;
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
    // The search starts behind the scheme's own slashes. Without a further slash there is no
    // prefix, and Parse reads the whole text as a pattern.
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
    Parser parser(pattern);
    std::string error;
    NodePtr root = parser.Run(error);
    if (!root) {
        e.error_ = error;
        return e;
    }
    // Checked after Run has succeeded, so a fault before the '{' is reported as a syntax error,
    // not as unsupported.
    if (parser.HasAttributePart()) {
        e.unsupported_ = true;
        e.error_ = "attribute expressions (\"" + pattern.substr(parser.AttributeAt()) + "\") are not supported";
        return e;
    }
    e.automaton_ = Compile(root);
    e.valid_ = true;
    return e;
}

bool FindExpression::Matches(const std::string& descriptor) const
{
    // The automaton exists only when valid_ is set, so the order of this test matters.
    return valid_ && automaton_->Matches(descriptor);
}

} // namespace Visa
