// Parsing JSON that comes from the player's folders (settings, controls, the mod list, mod
// manifests, texture packs, presets). A document that nests deeper than a fixed limit is refused
// like a syntax error: the library parses without recursion, but copying, comparing or printing
// a value recurses once per level, and a file of a million nested arrays would use up the stack.
// Header only: every reader links the JSON library itself.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <istream>
#include <iterator>
#include <sstream>
#include <string>

namespace platform {

// No file the program reads nests anywhere near this deep.
inline constexpr int json_depth_limit = 64;

// The refusal; a JSON library exception, so that every reader's handling of a parse error
// (message, backup, ".bad" copy) takes it as one.
class JsonTooDeep : public nlohmann::json::exception {
public:
    JsonTooDeep()
        : nlohmann::json::exception(
              0, ("the file nests deeper than " + std::to_string(json_depth_limit) + " levels").c_str()) {}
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

inline std::string read_all(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace detail

// The whole text as one JSON value (nlohmann::json::parse with exceptions on). Throws JsonTooDeep
// for nesting beyond the limit and the library's parse_error for a syntax error.
inline nlohmann::json parse_json(const std::string& text, bool ignore_comments = false) {
    detail::refuse_deep_nesting(text, true, ignore_comments);
    return nlohmann::json::parse(text, nullptr, true, ignore_comments);
}

inline nlohmann::json parse_json(std::istream& in, bool ignore_comments = false) {
    return parse_json(detail::read_all(in), ignore_comments);
}

// The first JSON value of the stream, as `in >> value` reads it: whatever follows is ignored.
inline nlohmann::json parse_first_json_value(std::istream& in) {
    const std::string text = detail::read_all(in);
    detail::refuse_deep_nesting(text, false, false);
    std::istringstream rest(text);
    nlohmann::json value;
    rest >> value;
    return value;
}

} // namespace platform
