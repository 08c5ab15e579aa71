// Painting through the render interface: boxes, rounded corners, opacity, transforms, text, images and SVG.
#include "fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace trellis_test {
namespace {

using trellis::Colourb;
using trellis::Element;

class PaintTest : public TrellisTest {
protected:
    void SetUp() override {
        TrellisTest::SetUp();
        sheet(body_rule);
    }
    // Finds the first draw whose first vertex has this colour, so a test gives each box it looks
    // for a colour of its own. The pointer refers into ri.draws, which the next render replaces:
    // look the draw up again after rendering, or copy what is needed beforehand.
    const RecordedDraw* draw_with_colour(Colourb c) const {
        for (const auto& d : ri.draws) {
            if (!d.vertices.empty() && d.vertices[0].colour == c)
                return &d;
        }
        return nullptr;
    }
};

TEST_F(PaintTest, BackgroundsBordersAndOpacity) {
    add(document, "div",
        {{"position", "absolute"},
         {"left", "10px"},
         {"top", "20px"},
         {"width", "100px"},
         {"height", "50px"},
         {"background-color", "#ff0000"},
         {"border", "2px #00ff00"}});
    add(document, "div",
        {{"position", "absolute"},
         {"left", "200px"},
         {"top", "20px"},
         {"width", "100px"},
         {"height", "50px"},
         {"background-color", "#0000ff"},
         {"border-radius", "10px"},
         {"opacity", "0.5"}});
    render();
    const RecordedDraw* square = draw_with_colour({255, 0, 0, 255});
    ASSERT_NE(square, nullptr);
    // Background fills the padding box; the border sides follow with their own colour in the same draw.
    EXPECT_EQ(square->bounds(), (trellis::Rectanglef{10, 20, 104, 54})); // content-box sizing: the border is outside
    EXPECT_EQ(square->texture, 0u);
    int green = 0;
    for (const auto& v : square->vertices)
        green += v.colour == Colourb{0, 255, 0, 255};
    // Four border sides with four vertices each make 16.
    EXPECT_EQ(green, 16);
    // The opacity ends up in the vertex alpha: 0.5 * 255 = 127.5, rounded to 128.
    const RecordedDraw* rounded = draw_with_colour({0, 0, 255, 128});
    ASSERT_NE(rounded, nullptr);
    const auto b = rounded->bounds();
    EXPECT_NEAR(b.x, 200, 0.01);
    EXPECT_NEAR(b.width, 100, 0.01);
    // No vertex sits in the cut-off corner.
    for (const auto& v : rounded->vertices) {
        // The corner's circle is centred at (210, 30), which is the box origin (200, 20) plus the
        // radius of 10. Clamping at zero leaves distance only towards the top left, so vertices
        // elsewhere pass. A square corner at (200, 20) would give dx = dy = 10 and a distance of
        // about 14.1, over the limit.
        const float dx = std::max(0.0f, 210 - v.position.x), dy = std::max(0.0f, 30 - v.position.y);
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 10.01f);
    }
    // Rounding is done in the geometry and needs no clip rectangle.
    EXPECT_FALSE(rounded->scissor.has_value());
}

TEST_F(PaintTest, TransformsAreHandedToTheRenderInterface) {
    Element* e = add(document, "div",
                     {{"position", "absolute"},
                      {"left", "100px"},
                      {"top", "100px"},
                      {"width", "40px"},
                      {"height", "20px"},
                      {"background-color", "#ffffff"},
                      {"transform", "translate(50%, 10px)"}});
    // A second element without a transform shows that the first one's matrix does not carry over
    // to later draws.
    add(document, "div", {{"width", "10px"}, {"height", "10px"}, {"background-color", "#010101"}});
    render();
    const RecordedDraw* moved = draw_with_colour({255, 255, 255, 255});
    ASSERT_NE(moved, nullptr);
    ASSERT_TRUE(moved->transform.has_value());
    // The matrix is applied to the box's layout corner: x is 100 plus half of the 40px width, y is
    // 100 plus 10.
    const auto p = moved->transform->apply({100, 100});
    EXPECT_NEAR(p.x, 120, 1e-3); // 50% of its own width
    EXPECT_NEAR(p.y, 110, 1e-3);
    const RecordedDraw* plain = draw_with_colour({1, 1, 1, 255});
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->transform.has_value());
    e->SetProperty("transform", "rotate(90deg)");
    render();
    // Setting the property replaced the translation, so only the rotation remains. It turns about
    // the box centre (120, 110): the right middle lies 20 to the right of it and, with y pointing
    // down, ends up 20 below it at (120, 130). The draw is looked up anew because the render
    // replaced the list.
    const auto r = draw_with_colour({255, 255, 255, 255})->transform->apply({140, 110}); // right middle
    EXPECT_NEAR(r.x, 120, 1e-3);
    EXPECT_NEAR(r.y, 130, 1e-3);
}

TEST_F(PaintTest, AnUnchangedFrameSendsTheLastPaintingAgainAndAnyChangeRepaints) {
    // The box combines a transform with clipped overflow, and its child adds textured text, so the
    // comparison below covers more than plain rectangles.
    Element* box = add(document, "div",
                       {{"position", "absolute"},
                        {"left", "10px"},
                        {"top", "10px"},
                        {"width", "50px"},
                        {"height", "50px"},
                        {"background-color", "#ff0000"},
                        {"transform", "scale(2)"},
                        {"overflow", "hidden"}});
    add(box, "div", {{"color", "#10203040"}})->SetInnerRML("Hi");
    render();
    // A copy, because the next render replaces ri.draws.
    const std::vector<RecordedDraw> first = ri.draws;
    ASSERT_GE(first.size(), 2u);
    // Compares draw by draw and vertex by vertex. The sizes are checked before the elements, which
    // keeps the indexing in range; texture coordinates are not compared.
    auto same = [](const std::vector<RecordedDraw>& a, const std::vector<RecordedDraw>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].vertices.size() != b[i].vertices.size() || a[i].indices != b[i].indices ||
                a[i].texture != b[i].texture || a[i].scissor != b[i].scissor || a[i].transform != b[i].transform)
                return false;
            for (std::size_t v = 0; v < a[i].vertices.size(); ++v) {
                if (a[i].vertices[v].position != b[i].vertices[v].position ||
                    a[i].vertices[v].colour != b[i].vertices[v].colour)
                    return false;
            }
        }
        return true;
    };
    render();
    EXPECT_TRUE(same(ri.draws, first)) << "the same draws, with their clip, transform and textures";
    // A style change repaints.
    box->SetProperty("background-color", "#00ff00");
    render();
    EXPECT_FALSE(same(ri.draws, first));
    EXPECT_NE(draw_with_colour({0, 255, 0, 255}), nullptr);
    // So does a change of the context's size.
    context->SetDimensions({640, 480});
    render();
    EXPECT_NE(draw_with_colour({0, 255, 0, 255}), nullptr);
    // A new render interface gets a fresh painting, with its own textures.
    RecordingRenderInterface other;
    // From here on draws land in the other recorder, so its list is examined instead of ri.draws.
    trellis::SetRenderInterface(&other);
    context->Update();
    context->Render();
    // Text is the textured part of this scene; a nonzero texture handle picks it out from the
    // untextured box.
    const auto text =
        std::find_if(other.draws.begin(), other.draws.end(), [](const RecordedDraw& d) { return d.texture != 0; });
    ASSERT_NE(text, other.draws.end());
    EXPECT_TRUE(other.generated.count(text->texture)) << "the text's atlas page is made on the new interface";
    // Back on the first one, which takes the atlas back before `other` goes.
    trellis::SetRenderInterface(&ri);
    render();
    EXPECT_NE(draw_with_colour({0, 255, 0, 255}), nullptr);
}

TEST_F(PaintTest, TextDrawsGlyphsFromTheAtlas) {
    Element* label = add(document, "div", {{"color", "#10203040"}});
    label->SetInnerRML("Hi");
    render();
    // Glyph quads carry the text colour in their vertices, alpha included, so text can be found
    // the same way as a background.
    const RecordedDraw* text = draw_with_colour({0x10, 0x20, 0x30, 0x40});
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->indices.size(), 12u); // two glyph quads
    ASSERT_TRUE(ri.generated.count(text->texture));
    // The texture is the whole atlas page, not a bitmap cut to the two glyphs; the coordinates
    // checked below are therefore fractions of the page and must stay within 0 to 1.
    EXPECT_EQ(ri.generated_sizes[text->texture], (trellis::Vector2i{1024, 1024}));
    for (const auto& v : text->vertices) {
        EXPECT_GE(v.tex_coord.x, 0.0f);
        EXPECT_LE(v.tex_coord.x, 1.0f);
    }
}

TEST_F(PaintTest, BoldAndFallbackFacesAreChosen) {
    // The second argument marks the face as a fallback, consulted for characters that the primary
    // font lacks.
    ASSERT_TRUE(trellis::LoadFontFace(TRELLIS_TEST_FALLBACK_FONT, true));
    EXPECT_FALSE(trellis::LoadFontFace("/nonexistent/font.ttf"));
    // Absolute positioning makes each box shrink to its text. As ordinary blocks they would take
    // the parent's width, and comparing widths would say nothing about the faces.
    Element* regular = add(document, "div", {{"position", "absolute"}, {"font-size", "30px"}});
    Element* bold = add(document, "div", {{"position", "absolute"}, {"font-size", "30px"}, {"font-weight", "bold"}});
    Element* other =
        add(document, "div", {{"position", "absolute"}, {"font-size", "30px"}, {"font-family", "unknown"}});
    Element* symbol = add(document, "div", {{"position", "absolute"}, {"font-size", "30px"}});
    regular->SetInnerRML("WWWW");
    bold->SetInnerRML("WWWW");
    other->SetInnerRML("WWWW");
    symbol->SetInnerRML("&#x2620;"); // a skull: not in the primary font, found in the fallback
    update();
    EXPECT_GT(bold->GetOffsetWidth(), regular->GetOffsetWidth());
    EXPECT_EQ(other->GetOffsetWidth(), regular->GetOffsetWidth()); // an unknown family uses the primary font
    EXPECT_GT(symbol->GetOffsetWidth(), 5);
}

TEST_F(PaintTest, ImageSourcesGoUnchangedToTextureLoading) {
    // Tells the recorder to accept this source as a 64 by 32 image. The other source used below is
    // not listed, so it stands for a failed load.
    ri.known_images["?/game/tvn2/thumb"] = {64, 32};
    document->ProcessHeader({"/assets/"});
    Element* img = add(document, "img", {{"height", "16px"}, {"image-color", "#80808080"}});
    img->SetAttribute("src", "?/game/tvn2/thumb");
    Element* missing = add(document, "img");
    missing->SetAttribute("src", "icons/none.png");
    render();
    ASSERT_GE(ri.loaded_sources.size(), 2u);
    // The "?" source arrives unchanged despite the header, while the relative one has been joined
    // to /assets/. The loads follow document order.
    EXPECT_EQ(ri.loaded_sources[0], "?/game/tvn2/thumb");
    EXPECT_EQ(ri.loaded_sources[1], "/assets/icons/none.png");
    // The width follows from the height and the image's proportions: 16 * 64 / 32 = 32.
    EXPECT_NEAR(img->GetOffsetWidth(), 32, 0.01); // keeps its aspect ratio
    const RecordedDraw* drawn = draw_with_colour({128, 128, 128, 128});
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->texture, 100u);
    // An image that failed to load and has no styled size takes up no width.
    EXPECT_NEAR(missing->GetOffsetWidth(), 0, 0.01);
    // Releasing by source makes the next use load it again.
    EXPECT_TRUE(trellis::ReleaseTexture("?/game/tvn2/thumb"));
    render();
    // Two loads in total: the one in the first render and the one after the release.
    EXPECT_EQ(std::count(ri.loaded_sources.begin(), ri.loaded_sources.end(), "?/game/tvn2/thumb"), 2);
    // Releasing a source that was never loaded reports false.
    EXPECT_FALSE(trellis::ReleaseTexture("?/never"));
}

TEST_F(PaintTest, SvgIsRasterisedAtItsSizeAndTinted) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("trellis_svg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "icons");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before rendering reads it.
    std::ofstream(dir / "icons" / "square.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"20\">"
           "<rect width=\"10\" height=\"20\" fill=\"#ffffff\"/></svg>";
    // An unparsable file sits beside the good one, so the test also shows that it does not disturb
    // the rest of the frame.
    std::ofstream(dir / "icons" / "broken.svg") << "<svg not really";
    // Appending an empty component leaves a trailing separator, so that "icons/..." resolves
    // inside the directory.
    document->ProcessHeader({(dir / "").string()});
    Element* icon = add(document, "svg", {{"width", "20px"}, {"image-color", "#ff000080"}});
    icon->SetAttribute("src", "icons/square.svg");
    Element* broken = add(document, "svg", {{"width", "8px"}, {"height", "8px"}});
    broken->SetAttribute("src", "icons/broken.svg");
    render();
    // The file is 10 by 20, so a styled width of 20 gives a height of 40.
    EXPECT_NEAR(icon->GetOffsetHeight(), 40, 0.01); // from the intrinsic aspect ratio
    // The tint travels in the vertex colour, while the texture itself keeps the file's white, as
    // the pixel checks show.
    const RecordedDraw* drawn = draw_with_colour({255, 0, 0, 128});
    ASSERT_NE(drawn, nullptr);
    ASSERT_TRUE(ri.generated.count(drawn->texture));
    EXPECT_EQ(ri.generated_sizes[drawn->texture], (trellis::Vector2i{20, 40}));
    const auto& pixels = ri.generated[drawn->texture];
    // Row 20, column 10 of a 20 pixel wide RGBA image: (20 * 20 + 10) * 4 = 1640 is the offset of
    // its red byte and 1643 that of its alpha.
    EXPECT_EQ(pixels[(20 * 20 + 10) * 4 + 0], 255); // white inside, straight alpha
    EXPECT_EQ(pixels[(20 * 20 + 10) * 4 + 3], 255);
    // Resizing rasterises again and releases the old texture.
    const auto old = drawn->texture;
    // The new size is 10 by 20, which no longer matches the 20 by 40 bitmap.
    icon->SetProperty("width", "10px");
    render();
    EXPECT_NE(std::find(ri.released.begin(), ri.released.end(), old), ri.released.end());
    std::filesystem::remove_all(dir);
}

TEST_F(PaintTest, HiddenDocumentsAndDisplayNoneDrawNothing) {
    add(document, "div", {{"width", "10px"}, {"height", "10px"}, {"background", "#123456"}});
    Element* none =
        add(document, "div", {{"width", "10px"}, {"height", "10px"}, {"background", "#654321"}, {"display", "none"}});
    render();
    EXPECT_NE(draw_with_colour({0x12, 0x34, 0x56, 255}), nullptr);
    EXPECT_EQ(draw_with_colour({0x65, 0x43, 0x21, 255}), nullptr);
    // The element is made displayable first, so an empty list can only come from hiding the
    // document.
    none->SetProperty("display", "block");
    document->Hide();
    render();
    EXPECT_TRUE(ri.draws.empty());
}

} // namespace
} // namespace trellis_test
