// The config page frame: the header and footer shown on demand, the bottom corners moving between the
// page and the footer, the two equal body columns, and arrow navigation along a bar.
#include "modal_fixture.h"

#include "quorixui/config_page.h"

using namespace quorixui;
using namespace quorixui_test;

namespace {

// SetUp leaves the new context open for the test body to create elements in. A test that needs a
// frame closes the context first and opens it again afterwards.
class ConfigPageTest : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        context = create_context();
        show_context(context);
        context.open();
    }
    ContextId context;
};

// Checks that both bottom corners agree before returning the left one, so a single number can
// stand for the pair. A mismatch fails the test but still returns a value.
float bottom_radius(const Style& s) {
    EXPECT_FLOAT_EQ(length(s, P::BorderBottomLeftRadius), length(s, P::BorderBottomRightRadius));
    return length(s, P::BorderBottomLeftRadius);
}

} // namespace

TEST_F(ConfigPageTest, FooterTakesTheRoundedBottomAndGivesItBack) {
    auto* page = context.create_element<ConfigPage>(context.get_root_element());
    EXPECT_FLOAT_EQ(bottom_radius(*page), 16.0f);
    EXPECT_EQ(page->header->get_display(), Display::None);
    EXPECT_EQ(page->footer->get_display(), Display::None);
    EXPECT_EQ(page->body->get_display(), Display::Flex);

    // The footer exists from the start but is hidden; adding it shows that same element and
    // returns it.
    EXPECT_EQ(page->add_footer(), page->footer);
    EXPECT_EQ(page->footer->get_display(), Display::Flex);
    // The 16 px rounding moves from the page to the footer, which is now the lowest part. If both
    // kept it or neither did, the visible bottom edge would be wrong.
    EXPECT_FLOAT_EQ(bottom_radius(*page), 0.0f);
    EXPECT_FLOAT_EQ(bottom_radius(*page->footer), 16.0f);
    EXPECT_FLOAT_EQ(length(*page->footer, P::BorderTopWidth), theme::border_width);

    page->remove_footer();
    EXPECT_EQ(page->footer->get_display(), Display::None);
    EXPECT_FLOAT_EQ(bottom_radius(*page), 16.0f);

    EXPECT_EQ(page->add_header(), page->header);
    EXPECT_EQ(page->header->get_display(), Display::Flex);
    EXPECT_FLOAT_EQ(length(*page->header, P::BorderBottomWidth), theme::border_width);
    EXPECT_FLOAT_EQ(length(*page->header, P::BorderBottomLeftRadius), -1.0f); // a header keeps square corners
    page->remove_header();
    EXPECT_EQ(page->header->get_display(), Display::None);
}

TEST_F(ConfigPageTest, BodyColumnsShareTheWidthEqually) {
    auto* page = context.create_element<ConfigPage>(context.get_root_element());
    // Widths exist only after a layout pass, so a frame has to run before they are read.
    context.close();
    frame();
    context.open();
    const float left = page->body->left->get_client_width();
    const float right = page->body->right->get_client_width();
    // Two columns of zero width would also be equal, so this lower bound makes the comparison
    // below meaningful. The 1 px tolerance there allows for rounding.
    EXPECT_GT(left, 100.0f);
    EXPECT_NEAR(left, right, 1.0f);
}

TEST_F(ConfigPageTest, ArrowsMoveAlongTheGroupsOfABar) {
    auto* page = context.create_element<ConfigPage>(context.get_root_element());
    ConfigHeaderFooter* bar = page->add_header();
    auto* a = context.create_element<Button>(bar->left, "A");
    auto* b = context.create_element<Button>(bar->left, "B");
    auto* c = context.create_element<Button>(bar->right, "C");
    context.close();
    frame();
    context.open();
    a->focus();
    auto focused = [&] { return context.get_focused_element(); };
    ASSERT_EQ(focused(), a);
    // The casts give the list one element type. The first step stays inside the left group, from A
    // to B; the second crosses from B to C in the right group.
    for (Element* expected : {static_cast<Element*>(b), static_cast<Element*>(c)}) {
        context.close();
        // The key goes directly to the engine's context, past the UI event queue, so this covers
        // the navigation set up on the bar and not the input routing. One frame passes for every
        // key.
        context.get_document()->GetOwnerContext()->ProcessKeyDown(trellis::Input::KI_RIGHT, 0);
        frame();
        context.open();
        EXPECT_EQ(focused(), expected);
    }
}
