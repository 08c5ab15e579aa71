// Style sheets: selectors, rules, the sheet text parser, and containers that merge and combine sheets.
#pragma once

#include "trellis/property.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trellis {

class Element;

// One compound selector: tag, id, classes and pseudo-classes that must all hold for one element.
struct SimpleSelector {
    std::string tag; // empty or "*" matches any tag
    std::string id;  // empty: any id
    std::vector<std::string> classes;
    std::vector<std::string> pseudo_classes; // hover, active, focus, checked, disabled, ...
    std::vector<SimpleSelector> negations;   // :not(...) parts; each must fail to match
    bool pseudo_element = false;             // :before / :after: generated content, matches no element
};

// A chain of compound selectors joined by descendant (or child) combinators; the last one is the subject.
struct Selector {
    std::vector<SimpleSelector> parts;
    std::vector<bool> child_combinator; // [i] true when parts[i] and parts[i + 1] are joined by '>'
    int specificity = 0;
    // Whether `element` matches this selector.
    bool matches(const Element& element) const;
};

struct StyleRule {
    Selector selector;
    std::vector<PropertyDeclaration> declarations;
    int order = 0; // position in its container; later rules win over equal specificity
};

// An ordered set of rules. Containers are shared between documents and never changed once in use.
class StyleSheetContainer {
public:
    // Appends the rules of `other` after this container's own.
    void MergeStyleSheetContainer(const StyleSheetContainer& other);
    // A new container holding this container's rules followed by those of `other`.
    std::shared_ptr<StyleSheetContainer> CombineStyleSheetContainer(const StyleSheetContainer& other) const;

    const std::vector<StyleRule>& rules() const { return rules_; }
    void add_rule(StyleRule rule);

private:
    std::vector<StyleRule> rules_;
};
using StyleSheetContainerPtr = std::shared_ptr<StyleSheetContainer>;

// Parses sheet text. Declarations or rules that cannot be parsed are skipped with a message on standard
// error naming `source_name` and the line; the rest of the sheet still loads. Never returns null.
StyleSheetContainerPtr parse_style_sheet(std::string_view text, std::string_view source_name);

// Parses a selector list ("a b, c:hover"); false when any selector is malformed.
bool parse_selector_list(std::string_view text, std::vector<Selector>& out);

// Parses the declarations of a style attribute ("width: 10dp; color: red"); bad ones are skipped.
std::vector<PropertyDeclaration> parse_inline_style(std::string_view text);

} // namespace trellis
