// Inner markup: parsing text with elements and entities into children, and writing children back as markup.
#include "text_util.h"
#include "trellis/element.h"
#include "trellis/element_document.h"
#include "trellis/elements.h"
#include "trellis/factory.h"

namespace trellis {
namespace {

// Tags that never have content.
bool is_void_tag(std::string_view tag) {
    return tag == "br" || tag == "img" || tag == "input" || tag == "hr";
}

// Names are matched by exact case, and an unknown one is written back with its '&' and ';', so
// "&foo;" comes through unchanged.
void append_entity(std::string_view entity, std::string& out) {
    if (entity == "quot")
        out += '"';
    else if (entity == "amp")
        out += '&';
    else if (entity == "lt")
        out += '<';
    else if (entity == "gt")
        out += '>';
    else if (entity == "apos")
        out += '\'';
    else if (entity == "nbsp")
        append_utf8(out, 0xA0);
    else if (entity.size() > 1 && entity[0] == '#') {
        char32_t cp = 0;
        const bool hex = entity[1] == 'x' || entity[1] == 'X';
        // At least one digit must follow "#" or "#x".
        bool ok = entity.size() > (hex ? 2u : 1u);
        for (std::size_t i = hex ? 2 : 1; ok && i < entity.size(); ++i) {
            const char c = entity[i];
            int d = c >= '0' && c <= '9'          ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
            // Testing cp before it is multiplied keeps it from overflowing: at most 0x10FFFF * 16
            // + 15 is ever stored, which fits 32 bits. For "#x41" cp goes 4, then 4 * 16 + 1 = 65,
            // the letter A.
            if (d < 0 || cp > 0x10FFFF)
                ok = false;
            else
                cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
        }
        // Zero and values beyond the Unicode range stay as literal text.
        if (ok && cp > 0 && cp <= 0x10FFFF)
            append_utf8(out, cp);
        else
            out += "&" + std::string(entity) + ";";
    } else {
        out += "&" + std::string(entity) + ";";
    }
}

// Decodes entities; an '&' that starts no entity is kept as it is.
std::string decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const auto end = text.find(';', i);
            // The limit allows up to nine characters between '&' and ';', so a lone '&' in prose
            // does not swallow text up to some distant semicolon.
            if (end != std::string_view::npos && end - i <= 10) {
                append_entity(text.substr(i + 1, end - i - 1), out);
                // Stops on the ';', which the loop's own increment then steps over.
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Works in a single pass, so the '&' of an escape just written is not escaped again. Apostrophes
// can stay, because attribute values are written in double quotes.
void escape_into(std::string_view text, std::string& out) {
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

// Builds elements directly under the root while scanning once from left to right. The stack holds
// the open elements as plain pointers; the tree owns them from the moment they are appended. The
// text is only viewed, so it must outlive the parser.
class MarkupParser {
public:
    MarkupParser(std::string_view text, Element* root) : text_(text) { stack_.push_back(root); }

    void run() {
        while (pos_ < text_.size()) {
            // A '<' followed by anything else, as in "a < b", is ordinary text.
            if (text_[pos_] == '<' && pos_ + 1 < text_.size() &&
                (is_name_start(text_[pos_ + 1]) || text_[pos_ + 1] == '/' || text_[pos_ + 1] == '!')) {
                if (!tag())
                    text('<'); // not a tag after all: literal
            } else {
                // Searching from the next character on guarantees progress even when the current
                // one is itself a '<'.
                const auto next = text_.find('<', pos_ + 1);
                const auto end = next == std::string_view::npos ? text_.size() : next;
                append_text(decode(text_.substr(pos_, end - pos_)));
                pos_ = end;
            }
        }
    }

private:
    static bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool is_name(char c) {
        return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':';
    }

    void text(char c) {
        append_text(std::string(1, c));
        ++pos_;
    }

    // Joins onto a preceding text node, so text that was scanned in pieces, such as around a
    // literal '<' or a skipped comment, ends up as one node.
    void append_text(std::string decoded) {
        if (decoded.empty())
            return;
        Element* parent = stack_.back();
        const int n = parent->GetNumChildren();
        if (n > 0) {
            if (auto* last = dynamic_cast<ElementText*>(parent->GetChild(n - 1))) {
                last->SetText(last->GetText() + decoded);
                return;
            }
        }
        auto node = std::make_unique<ElementText>();
        node->SetText(std::move(decoded));
        parent->AppendChild(std::move(node));
    }

    // Returns an empty string and moves nothing when no name character is next; callers use that
    // to detect malformed input.
    std::string name() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_name(text_[pos_]))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    void skip_blanks() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    // On false the position is back at the '<' and nothing has been added to the tree, so the
    // caller can emit that character as text and scan on from the next. On true the whole tag has
    // been consumed.
    bool tag() {
        const std::size_t start = pos_;
        ++pos_;
        if (text_[pos_] == '!') { // comment
            const auto end = text_.find("-->", pos_);
            // A comment left open swallows the rest of the text.
            pos_ = end == std::string_view::npos ? text_.size() : end + 3;
            return true;
        }
        if (text_[pos_] == '/') {
            ++pos_;
            const std::string closing = name();
            skip_blanks();
            if (pos_ >= text_.size() || text_[pos_] != '>') {
                pos_ = start;
                return false;
            }
            ++pos_;
            // Close up to the matching open tag; a stray closing tag is ignored.
            for (std::size_t i = stack_.size(); i-- > 1;) {
                if (stack_[i]->GetTagName() == closing) {
                    // Drops the match and everything opened inside it: with b and i open, "</b>"
                    // closes both. The loop stops above index 0, so the root is never removed.
                    stack_.resize(i);
                    break;
                }
            }
            return true;
        }
        const std::string tag = name();
        ElementAttributes attributes;
        bool self_closing = false;
        // Each pass either reads one attribute, reaches the end of the tag or gives up.
        while (true) {
            skip_blanks();
            if (pos_ >= text_.size()) {
                pos_ = start;
                return false;
            }
            if (text_[pos_] == '>') {
                ++pos_;
                break;
            }
            if (text_[pos_] == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '>') {
                pos_ += 2;
                self_closing = true;
                break;
            }
            const std::string attribute = name();
            // Without this exit a stray character would keep the loop on the same spot for ever.
            if (attribute.empty()) {
                pos_ = start;
                return false;
            }
            skip_blanks();
            // Stays empty for an attribute written without '='.
            std::string value;
            if (pos_ < text_.size() && text_[pos_] == '=') {
                ++pos_;
                skip_blanks();
                if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
                    const char quote = text_[pos_];
                    // Searching for the same quote lets a value contain '>' or the other kind of
                    // quote.
                    const auto end = text_.find(quote, pos_ + 1);
                    if (end == std::string_view::npos) {
                        pos_ = start;
                        return false;
                    }
                    value = decode(text_.substr(pos_ + 1, end - pos_ - 1));
                    pos_ = end + 1;
                } else {
                    const std::size_t vstart = pos_;
                    while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '>' && text_[pos_] != '/')
                        ++pos_;
                    value = decode(text_.substr(vstart, pos_ - vstart));
                }
            }
            // A repeated attribute keeps its last value.
            attributes[attribute] = value;
        }
        Element* parent = stack_.back();
        // Creation waits until the tag has been read to its end, which is what lets the failure
        // exits above leave the tree untouched.
        ElementPtr element = Factory::InstanceElement(parent, tag, attributes);
        for (const auto& [k, v] : attributes)
            element->SetAttribute(k, v);
        // Ownership moves to the parent here, so the returned pointer is what remains usable.
        Element* raw = parent->AppendChild(std::move(element));
        // Only an element that can have content becomes the parent of what follows; a void tag
        // needs no closing slash.
        if (!self_closing && !is_void_tag(tag))
            stack_.push_back(raw);
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Element*> stack_;
};

// Writes the children and not the element itself, recursing for each nested element.
void write_markup(const Element& e, std::string& out) {
    for (int i = 0; i < e.GetNumChildren(); ++i) {
        const Element* child = e.GetChild(i);
        if (auto* t = dynamic_cast<const ElementText*>(child)) {
            escape_into(t->GetText(), out);
            continue;
        }
        out += '<';
        out += child->GetTagName();
        for (const auto& [k, v] : child->GetAttributes()) {
            out += ' ';
            out += k;
            out += "=\"";
            escape_into(v, out);
            out += '"';
        }
        // A void tag gets the short form only while childless; other empty elements are written
        // with a closing tag, since "<p></p>" and "<br/>" both parse back to the same structure.
        if (child->GetNumChildren() == 0 && is_void_tag(child->GetTagName())) {
            out += "/>";
            continue;
        }
        out += '>';
        write_markup(*child, out);
        out += "</" + child->GetTagName() + ">";
    }
}

} // namespace

void Element::SetInnerRML(std::string_view markup) {
    // Counts DOM children only, so other entries in children_ are kept; taking the front each time
    // relies on DOM children being stored first.
    while (num_dom_children_ > 0)
        RemoveChild(children_.front().get());
    MarkupParser(markup, this).run();
    // Styles are marked dirty once, after the whole new subtree is in place.
    DirtyStyle();
}

std::string Element::GetInnerRML() const {
    std::string out;
    write_markup(*this, out);
    return out;
}

} // namespace trellis
