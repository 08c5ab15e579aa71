// FreeType faces, sized handles, glyph rasterisation and the glyph atlas.
#include "font_engine.h"

#include "text_util.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trellis {

namespace {
// Turns font files into glyph bitmaps packed in shared atlas pages, and those pages into textures.
// Loading fills a list of faces; a request for a family, weight, style and size picks one and
// yields a handle, which is an index into the sized list. Looking up a glyph through a handle
// rasterises it on first use, copies it into the newest page and marks that page dirty. Asking for
// the page's texture then uploads the pixels again. Faces must be loaded before handles are
// requested, and textures belong to one render interface at a time.
constexpr int page_size = 1024;
FT_Library lib(void* p) {
    return static_cast<FT_Library>(p);
}
} // namespace

// Owns its FT_Face; FT_Done_Face also frees the FT_Size objects made on that face, which is why
// Sized has no destructor of its own.
struct FontEngine::Face {
    FT_Face face = nullptr;
    std::string family; // lower case
    int weight = 400;
    bool italic = false;
    bool fallback = false;
    ~Face() {
        if (face)
            FT_Done_Face(face);
    }
};

struct FontEngine::Sized {
    Face* face = nullptr;
    FT_Size size = nullptr;
    float pixel_size = 0;
    FontMetrics metrics;
    // Caches results under the requested code point, including glyphs taken from a fallback face
    // and blanks.
    std::unordered_map<char32_t, GlyphInfo> glyphs;
    std::vector<FontHandle> fallbacks; // sized handles of the fallback faces, made on demand
    bool fallbacks_made = false;
};

struct FontEngine::Page {
    std::vector<std::uint8_t> pixels =
        std::vector<std::uint8_t>(static_cast<std::size_t>(page_size) * page_size * 4, 0);
    // Glyphs are packed left to right on a shelf; shelf_x is the next free column, shelf_y the
    // shelf's top and shelf_height its tallest glyph plus padding.
    int shelf_x = 0, shelf_y = 0, shelf_height = 0;
    bool dirty = true;
    TextureHandle texture = 0;
};

FontEngine::FontEngine() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0)
        library_ = library;
}

// Order matters: textures go back while their render interface is still alive, and the faces are
// closed before the library they came from. The render interface must therefore outlive this
// object unless release_textures() was called first.
FontEngine::~FontEngine() {
    release_textures();
    sized_.clear();
    faces_.clear();
    if (library_)
        FT_Done_FreeType(lib(library_));
}

bool FontEngine::add_face(const std::string& path, long index, bool fallback, const std::string& family) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib(library_), path.c_str(), index, &face) != 0)
        return false;
    auto f = std::make_unique<Face>();
    f->face = face;
    // An explicit family name wins over the one in the font. Lower case is needed because
    // get_handle() compares with a lowered name.
    f->family = to_lower(family.empty() ? (face->family_name ? face->family_name : "") : family);
    f->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f->weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    f->fallback = fallback;
    faces_.push_back(std::move(f));
    return true;
}

bool FontEngine::load_face(const std::string& path, bool fallback, const std::string& family) {
    if (!library_)
        return false;
    FT_Face probe = nullptr;
    if (FT_New_Face(lib(library_), path.c_str(), 0, &probe) != 0) {
        std::fprintf(stderr, "[trellis] cannot load font '%s'\n", path.c_str());
        return false;
    }
    FT_MM_Var* mm = nullptr;
    bool loaded = false;
    // A variable font is registered as up to four faces, one for each matching named instance.
    // Without a weight axis, or with no matching instance, loaded stays false and the file is
    // added once below with its default design.
    if (FT_HAS_MULTIPLE_MASTERS(probe) && FT_Get_MM_Var(probe, &mm) == 0) {
        int weight_axis = -1, italic_axis = -1, slant_axis = -1;
        for (FT_UInt a = 0; a < mm->num_axis; ++a) {
            const FT_ULong tag = mm->axis[a].tag;
            if (tag == FT_MAKE_TAG('w', 'g', 'h', 't'))
                weight_axis = static_cast<int>(a);
            if (tag == FT_MAKE_TAG('i', 't', 'a', 'l'))
                italic_axis = static_cast<int>(a);
            if (tag == FT_MAKE_TAG('s', 'l', 'n', 't'))
                slant_axis = static_cast<int>(a);
        }
        // One named instance per wanted weight and style: 400 and 700, upright and italic.
        for (int wanted_italic = 0; wanted_italic < 2; ++wanted_italic) {
            for (int wanted_weight : {400, 700}) {
                for (FT_UInt i = 0; i < mm->num_namedstyles && weight_axis >= 0; ++i) {
                    const FT_Fixed* c = mm->namedstyle[i].coords;
                    // Axis coordinates are 16.16 fixed point: 45875200 / 65536 gives 700.
                    const int w = static_cast<int>(std::lround(c[weight_axis] / 65536.0));
                    const bool it =
                        (italic_axis >= 0 && c[italic_axis] != 0) || (slant_axis >= 0 && c[slant_axis] != 0);
                    if (w != wanted_weight || it != static_cast<bool>(wanted_italic))
                        continue;
                    // FreeType takes the named instance, counted from 1, in the upper 16 bits of
                    // the face index and the face within the file in the lower 16. The third
                    // instance (i = 2) becomes 0x30000.
                    if (add_face(path, static_cast<long>(i + 1) << 16, fallback, family)) {
                        // The requested values replace the ones add_face() took from the style
                        // flags, so scoring in get_handle() sees the instance's real weight and
                        // slant.
                        faces_.back()->weight = wanted_weight;
                        faces_.back()->italic = wanted_italic != 0;
                        loaded = true;
                    }
                    break;
                }
            }
        }
        FT_Done_MM_Var(lib(library_), mm);
    }
    FT_Done_Face(probe);
    if (!loaded)
        loaded = add_face(path, 0, fallback, family);
    return loaded;
}

FontHandle FontEngine::get_handle(const std::string& family, int weight, bool italic, float size_px) {
    const std::string wanted = to_lower(unquote(family));
    bool known = false;
    // Fallback faces do not make a family known, so asking for one by name alone leads to the
    // first regular family instead.
    for (auto& f : faces_)
        known = known || (!f->fallback && f->family == wanted);
    std::string chosen = wanted;
    if (!known) {
        chosen.clear();
        for (auto& f : faces_) {
            if (!f->fallback) {
                chosen = f->family;
                break;
            }
        }
        if (chosen.empty() && !faces_.empty())
            chosen = faces_.front()->family;
    }
    Face* best = nullptr;
    int best_score = 1 << 30;
    for (auto& f : faces_) {
        if (f->family != chosen)
            continue;
        // The italic penalty outweighs ordinary weight differences. For 600 italic, a 400 italic
        // face scores 200 and a 700 upright one 10100, so the italic wins. On a tie the face
        // loaded first is kept.
        const int score = std::abs(f->weight - weight) + (f->italic != italic ? 10000 : 0);
        if (score < best_score) {
            best_score = score;
            best = f.get();
        }
    }
    return best ? sized_for(best, size_px) : -1;
}

FontHandle FontEngine::sized_for(Face* face, float size_px) {
    // Sizes are rounded to whole pixels, at least 1, so 15.6 and 16.2 share the 16 pixel handle.
    const float px = std::max(1.0f, std::round(size_px));
    for (std::size_t i = 0; i < sized_.size(); ++i) {
        if (sized_[i]->face == face && sized_[i]->pixel_size == px)
            return static_cast<FontHandle>(i);
    }
    auto s = std::make_unique<Sized>();
    s->face = face;
    s->pixel_size = px;
    if (FT_New_Size(face->face, &s->size) != 0)
        return -1;
    // FT_Set_Pixel_Sizes changes the face's active size, so the new one has to be active first or
    // another handle's size would be altered.
    FT_Activate_Size(s->size);
    FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(px));
    // FreeType metrics are in 1/64 pixel: 960 becomes 15. The descender is negative below the
    // baseline, hence the sign change.
    s->metrics.ascent = static_cast<float>(face->face->size->metrics.ascender) / 64.0f;
    s->metrics.descent = -static_cast<float>(face->face->size->metrics.descender) / 64.0f;
    s->metrics.size = px;
    // Entries are not removed before destruction, which keeps handed-out indices valid.
    sized_.push_back(std::move(s));
    return static_cast<FontHandle>(sized_.size() - 1);
}

const FontMetrics& FontEngine::metrics(FontHandle handle) const {
    static const FontMetrics none;
    return handle >= 0 && handle < static_cast<int>(sized_.size()) ? sized_[handle]->metrics : none;
}

// Finds room for a bitmap on the last page, opening a new shelf or page when needed; earlier pages
// are not revisited. On an empty page a 10 by 12 glyph lands at (1, 1) and moves shelf_x to 11, so
// the next starts at column 12. The empty column between them keeps texture filtering from mixing
// neighbours. Returns false for a bitmap too large for a page.
bool FontEngine::place(int width, int height, int& page, int& x, int& y) {
    if (width + 2 > page_size || height + 2 > page_size)
        return false;
    if (pages_.empty())
        pages_.push_back(std::make_unique<Page>());
    Page* p = pages_.back().get();
    if (p->shelf_x + width + 1 > page_size) {
        p->shelf_y += p->shelf_height + 1;
        p->shelf_x = 0;
        p->shelf_height = 0;
    }
    if (p->shelf_y + height + 1 > page_size) {
        pages_.push_back(std::make_unique<Page>());
        p = pages_.back().get();
    }
    x = p->shelf_x + 1;
    y = p->shelf_y + 1;
    p->shelf_x += width + 1;
    p->shelf_height = std::max(p->shelf_height, height + 1);
    page = static_cast<int>(pages_.size() - 1);
    return true;
}

GlyphInfo FontEngine::rasterise(Sized& s, char32_t cp, bool& found) {
    GlyphInfo g;
    FT_Face face = s.face->face;
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    // Index 0 is FreeType's missing glyph. found reports just this lookup, so a later load or
    // render failure returns a blank glyph with found still true.
    found = index != 0;
    if (!found)
        return g;
    // Handles of different sizes share one FT_Face, so this handle's size must be made active
    // before loading.
    FT_Activate_Size(s.size);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_NORMAL) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_GlyphSlot slot = face->glyph;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    const FT_Bitmap& bm = slot->bitmap;
    // A space ends here with its advance set but zero width and page -1, taking no atlas room.
    if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY)
        return g;
    int page = 0, x = 0, y = 0;
    if (!place(static_cast<int>(bm.width), static_cast<int>(bm.rows), page, x, y))
        return g;
    Page& p = *pages_[page];
    for (unsigned row = 0; row < bm.rows; ++row) {
        // Rows are stepped by pitch, which can differ from the width.
        const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
        std::uint8_t* dst = p.pixels.data() + (static_cast<std::size_t>(y + row) * page_size + x) * 4;
        for (unsigned col = 0; col < bm.width; ++col) {
            // White with the coverage in alpha lets the glyph be tinted when drawn.
            dst[col * 4 + 0] = 255;
            dst[col * 4 + 1] = 255;
            dst[col * 4 + 2] = 255;
            dst[col * 4 + 3] = src[col];
        }
    }
    p.dirty = true;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.page = page;
    // Texture coordinates are fractions of the page: x = 1 and width 10 give 1/1024 to 11/1024.
    g.u0 = static_cast<float>(x) / page_size;
    g.v0 = static_cast<float>(y) / page_size;
    g.u1 = static_cast<float>(x + g.width) / page_size;
    g.v1 = static_cast<float>(y + g.height) / page_size;
    return g;
}

const GlyphInfo& FontEngine::glyph(FontHandle handle, char32_t cp) {
    static const GlyphInfo none;
    if (handle < 0 || handle >= static_cast<int>(sized_.size()))
        return none;
    // This reference survives growth of sized_, because the vector holds pointers and the Sized
    // objects do not move.
    Sized& s = *sized_[handle];
    if (auto it = s.glyphs.find(cp); it != s.glyphs.end())
        return it->second;
    bool found = false;
    GlyphInfo g = rasterise(s, cp, found);
    if (!found && !s.face->fallback) {
        if (!s.fallbacks_made) {
            // The fallback list is built once per handle, in load order, so a fallback face loaded
            // afterwards is not seen by this handle.
            s.fallbacks_made = true;
            const float px = s.pixel_size;
            std::vector<Face*> fallback_faces;
            for (auto& f : faces_) {
                if (f->fallback)
                    fallback_faces.push_back(f.get());
            }
            for (Face* f : fallback_faces)
                sized_[handle]->fallbacks.push_back(sized_for(f, px));
        }
        const std::vector<FontHandle> fallbacks = sized_[handle]->fallbacks; // get_handle may grow sized_
        for (FontHandle fb : fallbacks) {
            if (fb < 0)
                continue;
            bool fb_found = false;
            // The fallback's bitmap is stored in this handle's cache, not in the fallback handle's
            // own.
            GlyphInfo fg = rasterise(*sized_[fb], cp, fb_found);
            if (fb_found) {
                g = fg;
                found = true;
                break;
            }
        }
        if (!found)
            g = rasterise(*sized_[handle], 0xFFFD, found); // replacement glyph, or blank
    }
    // unordered_map keeps its elements in place when it rehashes, so the returned reference stays
    // valid as more glyphs are added.
    return sized_[handle]->glyphs.emplace(cp, g).first->second;
}

float FontEngine::string_width(FontHandle handle, std::string_view text, float letter_spacing) {
    float width = 0.0f;
    // next_code_point() moves pos forward. Three glyphs with advance 8 and spacing 1 measure 27,
    // as the last one gets spacing too.
    for (std::size_t pos = 0; pos < text.size();)
        width += glyph(handle, next_code_point(text, pos)).advance + letter_spacing;
    return width;
}

TextureHandle FontEngine::page_texture(int page, RenderInterface& ri) {
    if (page < 0 || page >= static_cast<int>(pages_.size()))
        return 0;
    // Handles mean nothing to another render interface, so a change of owner first returns them to
    // the old one.
    if (textures_owner_ && textures_owner_ != &ri)
        release_textures();
    textures_owner_ = &ri;
    Page& p = *pages_[page];
    if (p.dirty || p.texture == 0) {
        // The old texture is replaced, not updated, so callers should ask again rather than keep a
        // handle while new glyphs may appear.
        if (p.texture)
            ri.ReleaseTexture(p.texture);
        p.texture = 0;
        TextureHandle handle = 0;
        if (ri.GenerateTexture(handle, p.pixels.data(), {page_size, page_size}))
            p.texture = handle;
        // If the upload failed, texture is still 0 and the next call tries again.
        p.dirty = false;
    }
    return p.texture;
}

void FontEngine::release_textures() {
    for (auto& p : pages_) {
        if (p->texture && textures_owner_)
            textures_owner_->ReleaseTexture(p->texture);
        p->texture = 0;
        // The pixels are kept, so a page can be uploaded again without rasterising its glyphs.
        p->dirty = true;
    }
    textures_owner_ = nullptr;
}

std::vector<std::string> FontEngine::describe_faces() const {
    std::vector<std::string> out;
    for (auto& f : faces_)
        out.push_back(f->family + " " + std::to_string(f->weight) + (f->italic ? " italic" : " normal") +
                      (f->fallback ? " fallback" : ""));
    return out;
}

} // namespace trellis
