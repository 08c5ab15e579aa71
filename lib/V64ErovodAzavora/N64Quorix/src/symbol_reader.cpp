// Reader of the mod symbol file. Every count, offset and size is checked against the file in
// 64-bit arithmetic before anything is allocated, so a malformed file is refused, never read
// past its end.
#include "n64quorix/code_context.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace N64Quorix {
namespace {

constexpr std::size_t header_size = 52;
constexpr std::size_t section_header_size = 28;
constexpr std::size_t func_entry_size = 8;
constexpr std::size_t reloc_entry_size = 16;

// Prints one refusal to standard output and keeps it, without its line break, in `reason` when
// the caller asked for it.
__attribute__((format(printf, 2, 3))) void report(std::string* reason, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fputs(text, stdout);
    if (reason != nullptr) {
        *reason = text;
        while (!reason->empty() && reason->back() == '\n') {
            reason->pop_back();
        }
    }
}

class Reader {
public:
    Reader(std::span<const std::uint8_t> data, const std::unordered_map<std::uint32_t, std::uint16_t>& vrom_map,
           CodeContext& ctx, std::string* reason)
        : data_(data), vrom_map_(vrom_map), ctx_(ctx), reason_(reason) {}

    bool read_body();

private:
    std::uint32_t u32(std::uint64_t off) const {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) {
            v = (v << 8) | data_[off + static_cast<std::uint64_t>(i)];
        }
        return v;
    }
    // True when `count` records of `record_size` bytes fit from the running position.
    bool fits(std::uint64_t count, std::uint64_t record_size) const {
        return count * record_size <= data_.size() - pos_; // count < 2^32, record_size small
    }
    bool name_ok(std::uint32_t start, std::uint32_t size) const {
        return static_cast<std::uint64_t>(start) + size <= string_size_;
    }
    std::string name(std::uint32_t start, std::uint32_t size) const {
        return std::string(reinterpret_cast<const char*>(data_.data() + header_size + start), size);
    }
    bool read_sections(std::uint32_t count);
    bool read_tables();

    std::span<const std::uint8_t> data_;
    const std::unordered_map<std::uint32_t, std::uint16_t>& vrom_map_;
    CodeContext& ctx_;
    std::string* reason_; // may be null
    std::uint64_t pos_ = 0;
    std::uint64_t string_size_ = 0;
    std::uint32_t counts_[10] = {};
};

enum Count { Sections, Dependencies, Imports, DepEvents, Replacements, Exports, Callbacks, Events, Hooks, Strings };

bool Reader::read_body() {
    if (data_.size() < header_size) {
        return false;
    }
    for (int i = 0; i < 10; ++i) {
        counts_[i] = u32(12 + 4 * static_cast<std::uint64_t>(i));
    }
    string_size_ = counts_[Strings];
    if (string_size_ % 4 != 0) {
        report(reason_, "String data size of %zu is not a multiple of 4\n", static_cast<std::size_t>(string_size_));
        return false;
    }
    if (header_size + string_size_ > data_.size()) {
        return false;
    }
    pos_ = header_size + string_size_;

    // Every section needs at least its header; refuse impossible counts before allocating.
    if (!fits(counts_[Sections], section_header_size)) {
        return false;
    }
    ctx_.sections.resize(counts_[Sections]);
    if (!read_sections(counts_[Sections])) {
        return false;
    }
    return read_tables();
}

bool Reader::read_sections(std::uint32_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!fits(1, section_header_size)) {
            return false;
        }
        const std::uint32_t flags = u32(pos_);
        CodeSection& sec = ctx_.sections[i];
        sec.file_offset = u32(pos_ + 4);
        sec.vram = u32(pos_ + 8);
        sec.size = u32(pos_ + 12);
        sec.bss_size = u32(pos_ + 16);
        const std::uint32_t num_funcs = u32(pos_ + 20);
        const std::uint32_t num_relocs = u32(pos_ + 24);
        sec.name = "mod_section_" + std::to_string(i);
        sec.relocatable = true;
        sec.fixed_address = (flags & 1) != 0;
        sec.globally_loaded = (flags & 2) != 0;
        if (sec.fixed_address && !sec.globally_loaded) {
            report(reason_, "Fixed address sections that aren't globally loaded aren't currently supported\n");
            return false;
        }
        if (sec.globally_loaded && !sec.fixed_address) {
            report(reason_, "A globally loaded section must have a fixed address\n");
            return false;
        }
        pos_ += section_header_size;
        if (!fits(num_funcs, func_entry_size)) {
            report(reason_, "Failed to read funcs (count: %d)\n", static_cast<int>(num_funcs));
            return false;
        }
        const std::uint64_t funcs_pos = pos_;
        pos_ += static_cast<std::uint64_t>(num_funcs) * func_entry_size;
        if (!fits(num_relocs, reloc_entry_size)) {
            report(reason_, "Failed to read relocs (count: %d)\n", static_cast<int>(num_relocs));
            return false;
        }
        const std::uint64_t relocs_pos = pos_;
        pos_ += static_cast<std::uint64_t>(num_relocs) * reloc_entry_size;

        ctx_.functions.reserve(ctx_.functions.size() + num_funcs);
        for (std::size_t k = 0; k < num_funcs; ++k) {
            const std::uint32_t offset = u32(funcs_pos + 8 * k);
            const std::uint32_t size = u32(funcs_pos + 8 * k + 4);
            const std::uint64_t file_offset = static_cast<std::uint64_t>(sec.file_offset) + offset;
            if (file_offset % 4 != 0) {
                report(reason_, "Function %zu in section %zu file offset is not a multiple of 4\n", k, i);
                return false;
            }
            if (size % 4 != 0) {
                report(reason_, "Function %zu in section %zu size is not a multiple of 4\n", k, i);
                return false;
            }
            if (static_cast<std::uint64_t>(offset) + size > sec.size || file_offset > 0xFFFFFFFFull) {
                report(reason_, "Function %zu in section %zu (offset 0x%X, size 0x%X) extends beyond its section\n", k,
                       i, offset, size);
                return false;
            }
            CodeFunction fn;
            fn.vram = sec.vram + offset;
            fn.file_offset = static_cast<std::uint32_t>(file_offset);
            fn.words.assign(size / 4, 0);
            fn.section_index = static_cast<std::uint16_t>(i);
            const std::size_t index = ctx_.functions.size();
            ctx_.functions_by_vram[fn.vram].push_back(index);
            sec.function_indices.push_back(index);
            ctx_.functions.push_back(std::move(fn));
        }

        sec.relocs.resize(num_relocs);
        for (std::size_t j = 0; j < num_relocs; ++j) {
            const std::uint64_t at = relocs_pos + 16 * j;
            const std::uint32_t offset = u32(at);
            const std::uint8_t type = static_cast<std::uint8_t>(u32(at + 4));
            const std::uint32_t target = u32(at + 8);
            const std::uint32_t code = u32(at + 12);
            if (static_cast<std::uint64_t>(offset) + 4 > sec.size) {
                report(reason_, "Reloc %zu in section %zu has an offset of 0x%X outside the section's 0x%X bytes\n", j,
                       i, offset, sec.size);
                return false;
            }
            CodeReloc& r = sec.relocs[j];
            r.address = sec.vram + offset;
            r.type = type;
            if (code == 0xFFFFFFFDu) {
                r.target_section = EVENT_SECTION;
                r.symbol_index = target;
                r.reference = true;
            } else if (code == 0xFFFFFFFEu) {
                r.target_section = IMPORT_SECTION;
                r.symbol_index = target;
                r.reference = true;
            } else if ((code & 0x80000000u) != 0) {
                const std::uint16_t local = static_cast<std::uint16_t>(code);
                if (local >= count) {
                    report(reason_, "Reloc %zu in section %zu references local section %u, but only %zu exist\n", j, i,
                           static_cast<unsigned>(local), static_cast<std::size_t>(count));
                    return false;
                }
                r.target_section = local;
                r.target_offset = target;
            } else {
                const auto it = vrom_map_.find(code);
                if (it == vrom_map_.end()) {
                    report(reason_,
                           "Reloc %zu in section %zu has a target section vrom (%08X) that doesn't match any "
                           "original section\n",
                           j, i, code);
                    return false;
                }
                r.target_section = it->second;
                r.target_offset = target;
                r.reference = true;
            }
        }
    }
    return true;
}

bool Reader::read_tables() {
    const std::size_t num_functions = ctx_.functions.size();

    // Dependencies.
    if (!fits(counts_[Dependencies], 12)) {
        report(reason_, "Failed to read dependencies (count: %zu)\n", static_cast<std::size_t>(counts_[Dependencies]));
        return false;
    }
    ctx_.dependency_indices.reserve(counts_[Dependencies]);
    for (std::size_t d = 0; d < counts_[Dependencies]; ++d, pos_ += 12) {
        const std::uint32_t start = u32(pos_ + 4);
        const std::uint32_t size = u32(pos_ + 8);
        if (!name_ok(start, size)) {
            report(reason_,
                   "Dependency %zu has a name start of %u and size of %u, which extend beyond the string data's "
                   "total size of %zu\n",
                   d, start, size, static_cast<std::size_t>(string_size_));
            return false;
        }
        const std::string dep = name(start, size);
        if (ctx_.dependency_indices.count(dep) != 0) {
            // Later tables index dependencies by file position; a repeat would shift them.
            report(reason_, "Dependency %zu repeats the name %s\n", d, dep.c_str());
            return false;
        }
        ctx_.add_dependency(dep);
    }

    // Imports.
    if (!fits(counts_[Imports], 12)) {
        report(reason_, "Failed to read imports (count: %zu)\n", static_cast<std::size_t>(counts_[Imports]));
        return false;
    }
    ctx_.imports.reserve(counts_[Imports]);
    for (std::size_t n = 0; n < counts_[Imports]; ++n, pos_ += 12) {
        const std::uint32_t start = u32(pos_);
        const std::uint32_t size = u32(pos_ + 4);
        const std::uint32_t dep = u32(pos_ + 8);
        if (!name_ok(start, size)) {
            report(reason_,
                   "Import %zu has a name start of %u and size of %u, which extend beyond the string data's "
                   "total size of %zu\n",
                   n, start, size, static_cast<std::size_t>(string_size_));
            return false;
        }
        if (dep >= ctx_.dependencies.size()) {
            report(reason_, "Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", n, dep,
                   ctx_.dependencies.size());
            return false;
        }
        ctx_.add_import(name(start, size), dep);
    }

    // Dependency events.
    if (!fits(counts_[DepEvents], 12)) {
        report(reason_, "Failed to read dependency events (count: %zu)\n",
               static_cast<std::size_t>(counts_[DepEvents]));
        return false;
    }
    ctx_.dependency_events.reserve(counts_[DepEvents]);
    for (std::size_t e = 0; e < counts_[DepEvents]; ++e, pos_ += 12) {
        const std::uint32_t start = u32(pos_);
        const std::uint32_t size = u32(pos_ + 4);
        const std::uint32_t dep = u32(pos_ + 8);
        if (!name_ok(start, size)) {
            report(reason_,
                   "Dependency event %zu has a name start of %u and size of %u, which extend beyond the string "
                   "data's total size of %zu\n",
                   e, start, size, static_cast<std::size_t>(string_size_));
            return false;
        }
        std::size_t index = 0;
        const std::size_t before = ctx_.dependency_events.size();
        if (!ctx_.add_dependency_event(name(start, size), dep, index) || index != before) {
            // Callbacks index dependency events by file position; refuse what would shift them.
            report(reason_,
                   "Dependency event %zu is a repeat or belongs to dependency %u, but only %zu dependencies "
                   "were specified\n",
                   e, dep, ctx_.dependencies.size());
            return false;
        }
    }

    // Replacements.
    if (!fits(counts_[Replacements], 16)) {
        report(reason_, "Failed to read replacements (count: %zu)\n", static_cast<std::size_t>(counts_[Replacements]));
        return false;
    }
    ctx_.replacements.resize(counts_[Replacements]);
    for (std::size_t r = 0; r < counts_[Replacements]; ++r, pos_ += 16) {
        ReplacementRecord& rec = ctx_.replacements[r];
        rec = ReplacementRecord{u32(pos_), u32(pos_ + 4), u32(pos_ + 8), u32(pos_ + 12)};
        if (rec.func_index >= num_functions) {
            report(reason_, "Replacement %zu has a function index of %u, but the symbol file only has %zu functions\n",
                   r, rec.func_index, num_functions);
            return false;
        }
    }

    // Exports.
    if (!fits(counts_[Exports], 12)) {
        report(reason_, "Failed to read exports (count: %zu)\n", static_cast<std::size_t>(counts_[Exports]));
        return false;
    }
    ctx_.exported_functions.resize(counts_[Exports]);
    for (std::size_t x = 0; x < counts_[Exports]; ++x, pos_ += 12) {
        const std::uint32_t func = u32(pos_);
        const std::uint32_t start = u32(pos_ + 4);
        const std::uint32_t size = u32(pos_ + 8);
        if (func >= num_functions) {
            report(reason_, "Export %zu has a function index of %u, but the symbol file only has %zu functions\n", x,
                   func, num_functions);
            return false;
        }
        if (!name_ok(start, size)) {
            report(reason_,
                   "Export %zu has a name start of %u and size of %u, which extend beyond the string data's "
                   "total size of %zu\n",
                   x, start, size, static_cast<std::size_t>(string_size_));
            return false;
        }
        CodeFunction& fn = ctx_.functions[func];
        const std::string export_name = name(start, size);
        if (!fn.name.empty()) {
            report(reason_, "Function %u is exported twice (%s and %s)\n", func, fn.name.c_str(), export_name.c_str());
            return false;
        }
        ctx_.exported_functions[x] = func;
        fn.name = export_name;
    }

    // Callbacks.
    if (!fits(counts_[Callbacks], 8)) {
        report(reason_, "Failed to read callbacks (count: %zu)\n", static_cast<std::size_t>(counts_[Callbacks]));
        return false;
    }
    ctx_.callbacks.reserve(counts_[Callbacks]);
    for (std::size_t c = 0; c < counts_[Callbacks]; ++c, pos_ += 8) {
        const std::uint32_t dep_event = u32(pos_);
        const std::uint32_t func = u32(pos_ + 4);
        if (dep_event >= ctx_.dependency_events.size()) {
            report(reason_,
                   "Callback %zu is connected to dependency event %u, but only %zu dependency events were "
                   "specified\n",
                   c, dep_event, ctx_.dependency_events.size());
            return false;
        }
        if (func >= num_functions) {
            report(reason_, "Callback %zu uses function %u, but only %zu functions were specified\n", c, func,
                   num_functions);
            return false;
        }
        ctx_.add_callback(dep_event, func);
    }

    // Events.
    if (!fits(counts_[Events], 8)) {
        report(reason_, "Failed to read events (count: %zu)\n", static_cast<std::size_t>(counts_[Events]));
        return false;
    }
    ctx_.events.reserve(counts_[Events]);
    for (std::size_t e = 0; e < counts_[Events]; ++e, pos_ += 8) {
        const std::uint32_t start = u32(pos_);
        const std::uint32_t size = u32(pos_ + 4);
        if (!name_ok(start, size)) {
            report(reason_,
                   "Event %zu has a name start of %u and size of %u, which extend beyond the string data's total "
                   "size of %zu\n",
                   e, start, size, static_cast<std::size_t>(string_size_));
            return false;
        }
        ctx_.add_event(name(start, size));
    }

    // Hooks.
    if (!fits(counts_[Hooks], 16)) {
        report(reason_, "Failed to read hooks (count: %zu)\n", static_cast<std::size_t>(counts_[Hooks]));
        return false;
    }
    ctx_.hooks.reserve(counts_[Hooks]);
    for (std::size_t h = 0; h < counts_[Hooks]; ++h, pos_ += 16) {
        const HookRecord rec{u32(pos_), u32(pos_ + 4), u32(pos_ + 8), u32(pos_ + 12)};
        if (rec.func_index >= num_functions) {
            report(reason_, "Hook %zu has a function index of %u, but the symbol file only has %zu functions\n", h,
                   rec.func_index, num_functions);
            return false;
        }
        ctx_.hooks.push_back(rec);
    }

    return pos_ == data_.size();
}

} // namespace

std::uint8_t parse_mod_symbols(std::span<const std::uint8_t> syms, std::span<const std::uint8_t> binary,
                               const std::unordered_map<std::uint32_t, std::uint16_t>& vrom_to_section,
                               CodeContext& context, std::string* reason) {
    context = CodeContext{};
    if (syms.data() == nullptr || syms.size() < 12 || std::memcmp(syms.data(), "N64QSYMS", 8) != 0) {
        return static_cast<std::uint8_t>(ModSymbolsResult::NotASymbolFile);
    }
    const std::uint32_t version = static_cast<std::uint32_t>(syms[8]) | (static_cast<std::uint32_t>(syms[9]) << 8) |
                                  (static_cast<std::uint32_t>(syms[10]) << 16) |
                                  (static_cast<std::uint32_t>(syms[11]) << 24);
    if (version != 1) {
        return static_cast<std::uint8_t>(ModSymbolsResult::UnknownVersion);
    }
    Reader reader(syms, vrom_to_section, context, reason);
    if (!reader.read_body()) {
        context = CodeContext{};
        return static_cast<std::uint8_t>(ModSymbolsResult::CorruptSymbolFile);
    }
    for (const CodeSection& sec : context.sections) {
        if (static_cast<std::uint64_t>(sec.file_offset) + sec.size > binary.size() && sec.size != 0) {
            report(reason, "Section %s (file offset 0x%X, size 0x%X) extends beyond the code binary's %zu bytes\n",
                   sec.name.c_str(), sec.file_offset, sec.size, binary.size());
            context = CodeContext{};
            return static_cast<std::uint8_t>(ModSymbolsResult::FunctionOutOfBounds);
        }
    }
    for (CodeFunction& fn : context.functions) {
        const std::uint64_t end = static_cast<std::uint64_t>(fn.file_offset) + 4ull * fn.words.size();
        if (end > binary.size()) {
            context = CodeContext{};
            return static_cast<std::uint8_t>(ModSymbolsResult::FunctionOutOfBounds);
        }
        if (!fn.words.empty()) {
            std::memcpy(fn.words.data(), binary.data() + fn.file_offset, 4 * fn.words.size());
        }
    }
    return static_cast<std::uint8_t>(ModSymbolsResult::Good);
}

} // namespace N64Quorix
