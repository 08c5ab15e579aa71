// The sheet text parser, selector parsing and matching, and sheet containers.
#include "trellis/style_sheet.h"

#include "text_util.h"
#include "trellis/element.h"

#include <algorithm>
#include <cstdio>

namespace trellis {
namespace {

// Escapes and bytes outside ASCII are not part of a name, so they end it.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Moves i past the name and returns an empty string, with i unchanged, if none starts there.
// Callers use the empty result to detect errors.
std::string read_name(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && is_name_char(text[i]))
        ++i;
    return std::string(text.substr(start, i - start));
}

// Weights are 1 for a tag, 100 for a class or pseudo-class and 10000 for an id, so div.a:hover is
// 201. A negation adds the weight of its content and nothing for itself: p:not(.a) is 101. The
// universal selector adds 0.
int specificity_of(const SimpleSelector& s) {
    int value = 0;
    if (!s.tag.empty() && s.tag != "*")
        value += 1;
    if (!s.id.empty())
        value += 10000;
    value += static_cast<int>(s.classes.size() + s.pseudo_classes.size()) * 100;
    for (const auto& n : s.negations)
        value += specificity_of(n);
    return value;
}

// Reads one compound such as div.a#b:hover from i and stops at the first character that cannot
// continue it, leaving that to the caller. On failure, out may be partly filled.
bool parse_simple(std::string_view text, std::size_t& i, SimpleSelector& out) {
    const std::size_t start = i;
    if (i < text.size() && text[i] == '*') {
        out.tag = "*";
        ++i;
    } else {
        out.tag = read_name(text, i);
    }
    while (i < text.size()) {
        const char c = text[i];
        if (c == '.') {
            ++i;
            auto name = read_name(text, i);
            if (name.empty())
                return false;
            out.classes.push_back(std::move(name));
        } else if (c == '#') {
            ++i;
            out.id = read_name(text, i);
            if (out.id.empty())
                return false;
        } else if (c == ':') {
            ++i;
            // One and two colons are treated alike, so :before and ::before give the same result.
            if (i < text.size() && text[i] == ':')
                ++i;
            auto name = read_name(text, i);
            if (name == "not") {
                if (i >= text.size() || text[i] != '(')
                    return false;
                // The first closing parenthesis ends the negation, so a negation nested inside
                // another is rejected.
                const auto close = text.find(')', i);
                if (close == std::string_view::npos)
                    return false;
                const auto inner = trim(text.substr(i + 1, close - i - 1));
                std::size_t j = 0;
                SimpleSelector negation;
                // The content must be a single compound used up to its end: :not(.a.b) is accepted
                // and excludes elements with both classes, while :not(.a .b) and :not(.a, .b)
                // fail.
                if (!parse_simple(inner, j, negation) || j != inner.size())
                    return false;
                out.negations.push_back(std::move(negation));
                i = close + 1;
            } else if (name == "before" || name == "after") {
                out.pseudo_element = true;
            } else if (!name.empty()) {
                out.pseudo_classes.push_back(std::move(name));
            } else {
                return false;
            }
        } else {
            break;
        }
    }
    // Requires at least one consumed character. This rejects a part starting with an unsupported
    // character and guarantees that the loop in parse_selector moves forward.
    return i > start;
}

// Expects a fresh Selector, because parts are appended and specificity is added up.
bool parse_selector(std::string_view text, Selector& out) {
    text = trim(text);
    std::size_t i = 0;
    bool child_next = false;
    while (i < text.size()) {
        SimpleSelector part;
        if (!parse_simple(text, i, part))
            return false;
        // Entry k tells how parts k and k + 1 are joined, so there is one entry fewer than parts:
        // a > b c gives true, false.
        if (!out.parts.empty())
            out.child_combinator.push_back(child_next);
        out.specificity += specificity_of(part);
        out.parts.push_back(std::move(part));
        child_next = false;
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '>')) {
            if (text[i] == '>')
                child_next = true;
            ++i;
        }
    }
    // A combinator at the end, as in a >, leaves child_next set and makes the selector invalid.
    return !out.parts.empty() && !child_next;
}

bool matches_simple(const SimpleSelector& s, const Element& e) {
    // Such selectors parse but match no element. The list p, p::before therefore stays valid and
    // still styles p.
    if (s.pseudo_element)
        return false;
    if (!s.tag.empty() && s.tag != "*" && s.tag != e.GetTagName())
        return false;
    if (!s.id.empty() && s.id != e.GetId())
        return false;
    for (const auto& c : s.classes) {
        if (!e.IsClassSet(c))
            return false;
    }
    for (const auto& p : s.pseudo_classes) {
        if (!e.IsPseudoClassSet(p))
            return false;
    }
    for (const auto& n : s.negations) {
        if (matches_simple(n, e))
            return false;
    }
    return true;
}

// Matches from right to left: parts[index] against e, then the parts before it against ancestors.
// For a descendant join it tries each ancestor in turn, so a nearer one that fits this part but
// fails further left does not end the search.
bool matches_from(const Selector& sel, int index, const Element* e) {
    if (!matches_simple(sel.parts[index], *e))
        return false;
    if (index == 0)
        return true;
    const bool child = sel.child_combinator[index - 1];
    for (const Element* a = e->GetParentNode(); a; a = a->GetParentNode()) {
        if (matches_from(sel, index - 1, a))
            return true;
        // Only the direct parent counts for a child join, so the loop stops after its first step.
        if (child)
            return false;
    }
    return false;
}

// The explicit lengths are needed because a string_view need not end in a null character.
void report(std::string_view source, int line, std::string_view what) {
    std::fprintf(stderr, "[trellis] %.*s:%d: %.*s\n", static_cast<int>(source.size()), source.data(), line,
                 static_cast<int>(what.size()), what.data());
}

void parse_declarations(std::string_view body, std::string_view source, int line,
                        std::vector<PropertyDeclaration>& out) {
    for (auto declaration : split(body, ';')) {
        if (declaration.empty())
            continue;
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos ||
            !parse_declaration(declaration.substr(0, colon), declaration.substr(colon + 1), out)) {
            // A bad declaration is dropped and the others still count. An empty source, as
            // parse_inline_style passes, turns the message off.
            if (!source.empty())
                report(source, line, "invalid declaration '" + std::string(declaration) + "'");
        }
    }
}

} // namespace

bool Selector::matches(const Element& element) const {
    // Starts at the last part, the one that describes the element itself.
    return !parts.empty() && matches_from(*this, static_cast<int>(parts.size()) - 1, &element);
}

void StyleSheetContainer::add_rule(StyleRule rule) {
    // The order is the position in this container, whatever the rule carried before. Merging thus
    // renumbers the added rules behind the existing ones, and they win at equal specificity.
    rule.order = static_cast<int>(rules_.size());
    rules_.push_back(std::move(rule));
}

void StyleSheetContainer::MergeStyleSheetContainer(const StyleSheetContainer& other) {
    for (const auto& rule : other.rules_)
        add_rule(rule);
}

std::shared_ptr<StyleSheetContainer>
StyleSheetContainer::CombineStyleSheetContainer(const StyleSheetContainer& other) const {
    // Works on a copy, so neither of the two source containers changes.
    auto combined = std::make_shared<StyleSheetContainer>(*this);
    combined->MergeStyleSheetContainer(other);
    return combined;
}

// All or nothing: a single invalid selector fails the whole list, and out is appended to only
// after every part has parsed.
bool parse_selector_list(std::string_view text, std::vector<Selector>& out) {
    std::vector<Selector> parsed;
    for (auto part : split(text, ',')) {
        Selector s;
        if (!parse_selector(part, s))
            return false;
        parsed.push_back(std::move(s));
    }
    if (parsed.empty())
        return false;
    out.insert(out.end(), parsed.begin(), parsed.end());
    return true;
}

std::vector<PropertyDeclaration> parse_inline_style(std::string_view text) {
    std::vector<PropertyDeclaration> out;
    parse_declarations(text, {}, 0, out);
    return out;
}

StyleSheetContainerPtr parse_style_sheet(std::string_view text, std::string_view source_name) {
    // Strip comments first, keeping line breaks so that messages name the right line.
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            // An unclosed comment runs to the end of the text.
            const auto stop = end == std::string_view::npos ? text.size() : end + 2;
            for (; i < stop; ++i) {
                if (text[i] == '\n')
                    clean += '\n';
            }
            // The inner loop left i at the first character after the comment; stepping back
            // offsets the increment of the outer loop.
            --i;
            continue;
        }
        clean += text[i];
    }
    auto sheet = std::make_shared<StyleSheetContainer>();
    std::size_t pos = 0;
    int line = 1;
    auto count_lines = [&](std::size_t from, std::size_t to) {
        line += static_cast<int>(
            std::count(clean.begin() + static_cast<long>(from), clean.begin() + static_cast<long>(to), '\n'));
    };
    while (pos < clean.size()) {
        const auto open = clean.find('{', pos);
        if (open == std::string::npos) {
            if (!trim(std::string_view(clean).substr(pos)).empty())
                report(source_name, line, "text after the last rule");
            break;
        }
        const auto close = clean.find('}', open);
        // Both views point into clean, which must not be changed from here on.
        const std::string_view selectors = std::string_view(clean).substr(pos, open - pos);
        const std::string_view body =
            std::string_view(clean).substr(open + 1, (close == std::string::npos ? clean.size() : close) - open - 1);
        // Line of the opening brace: with line at 1 and two line breaks before it, messages say 3.
        // Errors inside the body are reported with this line too.
        const int rule_line = line + static_cast<int>(std::count(selectors.begin(), selectors.end(), '\n'));
        std::vector<Selector> parsed;
        if (!parse_selector_list(selectors, parsed)) {
            report(source_name, rule_line, "invalid selector '" + std::string(trim(selectors)) + "'");
        } else {
            std::vector<PropertyDeclaration> declarations;
            parse_declarations(body, source_name, rule_line, declarations);
            // Each selector of the list becomes its own rule with its own copy of the
            // declarations, so each keeps its own specificity. The 0 is replaced by add_rule.
            for (auto& s : parsed)
                sheet->add_rule(StyleRule{std::move(s), declarations, 0});
        }
        // The rule has already been added with the rest of the text as its body; only then is the
        // message given and parsing ended.
        if (close == std::string::npos) {
            report(source_name, rule_line, "rule without a closing brace");
            break;
        }
        // Counts over selectors and body together, and must run before pos moves on.
        count_lines(pos, close + 1);
        pos = close + 1;
    }
    return sheet;
}

} // namespace trellis
