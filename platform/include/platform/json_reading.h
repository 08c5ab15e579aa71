// Parsing JSON that comes from the player's folders (settings, controls, the mod list, mod
// manifests, texture packs, presets). A document that nests deeper than a fixed limit is refused
// like a syntax error: the library parses without recursion, but copying, comparing or printing
// a value recurses once per level, and a file of a million nested arrays would use up the stack.
// A file read from a stream that is larger than a fixed size is refused the same way, before it
// is read whole: its text and its parsed value would otherwise be held in memory at any size.
// Header only: every reader links the JSON library itself.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <istream>
#include <sstream>
#include <string>

namespace platform {

// No file the program reads nests anywhere near this deep.
inline constexpr int json_depth_limit = 64;

// The files read from streams (settings, a mod's settings, controls, the mod list, the renderer's
// configuration) are a few kilobytes; a list of thousands of mods stays well under one MiB. Eight
// MiB leaves room for any real file and refuses one that would take memory for nothing (its
// parsed value takes several times its size).
inline constexpr std::size_t json_file_limit = std::size_t{8} << 20;

// The refusal; a JSON library exception, so that every reader's handling of a parse error
// (message, backup, ".bad" copy) takes it as one.
class JsonTooDeep : public nlohmann::json::exception {
public:
    JsonTooDeep()
        : nlohmann::json::exception(
              0, ("the file nests deeper than " + std::to_string(json_depth_limit) + " levels").c_str()) {}
};

// The refusal of a stream longer than json_file_limit, handled as a parse error like the above.
class JsonTooLarge : public nlohmann::json::exception {
public:
    JsonTooLarge()
        : nlohmann::json::exception(
              0, ("the file is larger than " + std::to_string(json_file_limit >> 20) + " MiB").c_str()) {}
};

namespace detail {

// A pass over the text that builds nothing and stops at the first level beyond the limit. A
// syntax error ends it too; the parse proper then reports that error as the library words it.
class DepthCheck : public nlohmann::json_sax<nlohmann::json> {
public:
    bool too_deep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    bool enter() {
        too_deep = ++depth_ > json_depth_limit;
        return !too_deep;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int depth_ = 0;
};

inline void refuse_deep_nesting(const std::string& text, bool strict, bool ignore_comments) {
    DepthCheck check;
    nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, strict, ignore_comments);
    if (check.too_deep) {
        throw JsonTooDeep();
    }
}

// The stream's text up to its end; throws JsonTooLarge as soon as it passes the limit, having
// read at most one chunk beyond it.
inline std::string read_all(std::istream& in) {
    std::string text;
    char chunk[16 * 1024];
    while (in.read(chunk, sizeof(chunk)), in.gcount() > 0) {
        if (text.size() + static_cast<std::size_t>(in.gcount()) > json_file_limit) {
            throw JsonTooLarge();
        }
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    // The last, short read sets failbit beside eofbit; reading to the end is no failure, as the
    // stream-iterator read it replaces was none, and callers check the stream's state afterwards.
    if (in.eof()) {
        in.clear(in.rdstate() & ~std::ios::failbit);
    }
    return text;
}

} // namespace detail

// The whole text as one JSON value (nlohmann::json::parse with exceptions on). Throws JsonTooDeep
// for nesting beyond the limit and the library's parse_error for a syntax error.
inline nlohmann::json parse_json(const std::string& text, bool ignore_comments = false) {
    detail::refuse_deep_nesting(text, true, ignore_comments);
    return nlohmann::json::parse(text, nullptr, true, ignore_comments);
}

// The same for the whole of a stream; throws JsonTooLarge past json_file_limit bytes.
inline nlohmann::json parse_json(std::istream& in, bool ignore_comments = false) {
    return parse_json(detail::read_all(in), ignore_comments);
}

// The first JSON value of the text, as `in >> value` reads it: whatever follows is ignored.
// Throws JsonTooDeep and parse_error as parse_json does.
inline nlohmann::json parse_first_json_value(const std::string& text) {
    detail::refuse_deep_nesting(text, false, false);
    std::istringstream rest(text);
    nlohmann::json value;
    rest >> value;
    return value;
}

// The same for the whole of a stream; throws JsonTooLarge past json_file_limit bytes.
inline nlohmann::json parse_first_json_value(std::istream& in) {
    return parse_first_json_value(detail::read_all(in));
}

// True when every member of `read` is in `written` with the same value, arrays element by element
// (a longer written array is fine): writing `written` loses nothing that was read.
inline bool json_holds_all(const nlohmann::json& written, const nlohmann::json& read) {
    if (read.is_object()) {
        if (!written.is_object()) {
            return false;
        }
        for (const auto& [name, value] : read.items()) {
            if (!written.contains(name) || !json_holds_all(written[name], value)) {
                return false;
            }
        }
        return true;
    }
    if (read.is_array()) {
        if (!written.is_array() || written.size() < read.size()) {
            return false;
        }
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (!json_holds_all(written[i], read[i])) {
                return false;
            }
        }
        return true;
    }
    return written == read;
}

} // namespace platform
