// The debugger stand-in: binding, visibility and the element tree dump.
#include "trellis/debugger.h"

#include "core.h"
#include "text_util.h"
#include "trellis/context.h"
#include "trellis/elements.h"

#include <cstdio>

namespace trellis::Debugger {
namespace {

// Binds one context to the debugger and writes its element tree as indented text. SetVisible
// prints the tree to standard error when the debugger goes from hidden to shown; DumpElementTree
// builds it by going through the context's documents, with dump recursing into the children. The
// bound context and the visible flag live in Core, where the context's destructor clears them.
void append_number(std::string& out, float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(value));
    out += buffer;
}

// Text as one printable line: control bytes become spaces, cut after `limit` bytes on a character boundary.
std::string one_line(const std::string& text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The limit is tested only at bytes that start a UTF-8 character, so a character begun
        // before it is finished: at limit 40, 39 bytes followed by a two-byte character give 41
        // bytes before the dots. Text of exactly 40 bytes gets no dots.
        if (out.size() >= limit && (c & 0xC0) != 0x80) {
            out += "...";
            break;
        }
        out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    return out;
}

void dump(const Element& e, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    if (const auto* text = dynamic_cast<const ElementText*>(&e)) {
        out += "#text \"" + one_line(text->GetText(), 40) + "\"\n";
        // Text nodes print neither box nor children.
        return;
    }
    out += e.GetTagName();
    if (!e.GetId().empty())
        out += "#" + e.GetId();
    if (const std::string* classes = e.GetAttribute("class")) {
        for (auto name : split_whitespace(*classes))
            out += "." + one_line(std::string(name), 60);
    }
    for (const char* state : {"hover", "active", "focus", "checked", "disabled"}) {
        if (e.IsPseudoClassSet(state))
            out += std::string(":") + state;
    }
    // The position includes scrolling but no transforms, so a rotated or scaled element shows its
    // layout box.
    const Vector2f p = e.GetAbsoluteOffset(BoxArea::Border);
    out += " [";
    append_number(out, p.x);
    out += ' ';
    append_number(out, p.y);
    out += ' ';
    append_number(out, e.GetOffsetWidth());
    out += ' ';
    append_number(out, e.GetOffsetHeight());
    out += "]";
    if (!e.IsVisible())
        out += " not displayed";
    out += '\n';
    // Children outside the DOM are listed too, after the DOM ones, as in children_.
    for (int i = 0; i < e.GetNumChildren(true); ++i)
        dump(*e.GetChild(i), depth + 1, out);
}

} // namespace

bool Initialise(Context* context) {
    if (!context)
        return false;
    core().debugger_context = context;
    return true;
}

void Shutdown() {
    core().debugger_context = nullptr;
    core().debugger_visible = false;
}

void SetVisible(bool visible) {
    Core& c = core();
    // Without a bound context there is nothing to show, so the flag stays false.
    if (!c.debugger_context)
        visible = false;
    // Only the step from hidden to shown prints. Calling with true again does nothing; a fresh
    // dump needs a hide first.
    const bool showing = visible && !c.debugger_visible;
    c.debugger_visible = visible;
    if (!showing)
        return;
    const std::string tree = DumpElementTree(*c.debugger_context);
    std::fprintf(stderr, "[trellis] element tree of context \"%s\":\n%s", c.debugger_context->GetName().c_str(),
                 tree.c_str());
    std::fflush(stderr);
}

bool IsVisible() {
    return core().debugger_visible;
}

std::string DumpElementTree(const Context& context) {
    std::string out;
    for (int i = 0; i < context.GetNumDocuments(); ++i) {
        // The index stays below GetNumDocuments, so the pointer is not null here.
        const ElementDocument* document = context.GetDocument(i);
        if (!document->IsShown())
            out += "(hidden) ";
        dump(*document, 0, out);
    }
    return out;
}

} // namespace trellis::Debugger
