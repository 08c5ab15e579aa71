// Lays out and paints a tree of 2,000 elements per frame; a frame of the same tree with nothing changed;
// and a bare traversal of the tree.
#include "trellis/trellis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

namespace {

// Counts draws and discards them.
class NullRenderInterface : public trellis::RenderInterface {
public:
    void RenderGeometry(trellis::Vertex*, int, int*, int num_indices, trellis::TextureHandle,
                        const trellis::Vector2f&) override {
        indices += num_indices;
    }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool LoadTexture(trellis::TextureHandle&, trellis::Vector2i&, const std::string&) override { return false; }
    bool GenerateTexture(trellis::TextureHandle& handle, const std::uint8_t*, const trellis::Vector2i&) override {
        handle = ++next;
        return true;
    }
    void ReleaseTexture(trellis::TextureHandle) override {}
    void SetTransform(const trellis::Matrix4f*) override {}
    long indices = 0;
    trellis::TextureHandle next = 0;
};

struct Scene {
    NullRenderInterface ri;
    trellis::Context* context = nullptr;
    trellis::ElementDocument* document = nullptr;
    trellis::Element* first_card = nullptr;
    int elements = 0;

    Scene() {
        trellis::Initialise();
        trellis::SetRenderInterface(&ri);
        trellis::LoadFontFace(TRELLIS_TEST_FONT);
        context = trellis::CreateContext("main", {1280, 960});
        context->SetDensityIndependentPixelRatio(960.0f / 1080.0f);
        document = context->CreateDocument();
        document->SetStyleSheetContainer(trellis::parse_style_sheet(
            "body { width: 100%; height: 100%; font-size: 18dp; line-height: 22dp; color: #f2f2f2; }\n"
            "div { display: block; box-sizing: border-box; }\n"
            ".list { display: flex; flex-direction: column; overflow-y: auto; height: 100%; row-gap: 4dp; }\n"
            ".card { display: flex; flex-direction: row; align-items: center; padding: 8dp; column-gap: 8dp;"
            " background: #121826; border: 1.1dp #ffffff33; border-radius: 8dp; flex-shrink: 0; }\n"
            ".card:hover { background: #1d5de2; }\n"
            ".icon { width: 24dp; height: 24dp; background: #a7bff1; border-radius: 12dp; }\n"
            ".title { flex: 1 1 0; }\n",
            "bench"));
        document->Show();
        auto make = [&](trellis::Element* parent, const char* cls) {
            trellis::Element* e = parent->AppendChild(document->CreateElement("div"));
            e->SetClass(cls, true);
            ++elements;
            return e;
        };
        trellis::Element* list = make(document, "list");
        // 400 cards of five elements each: card, icon, title, its text, and a value.
        for (int i = 0; i < 400; ++i) {
            trellis::Element* card = make(list, "card");
            if (!first_card)
                first_card = card;
            make(card, "icon");
            make(card, "title")->SetInnerRML("Option number " + std::to_string(i));
            ++elements; // the text node
            make(card, "value")->SetInnerRML("On");
        }
        context->Update();
    }
    ~Scene() { trellis::Shutdown(); }
};

Scene& scene() {
    static Scene s;
    return s;
}

// Visits every element of the tree and reads its box: the floor any frame pays.
void walk_tree(Scene& s) {
    float sum = 0;
    std::function<void(trellis::Element*)> visit = [&](trellis::Element* e) {
        sum += e->GetBox().GetSize().x;
        for (int i = 0; i < e->GetNumChildren(); ++i)
            visit(e->GetChild(i));
    };
    visit(s.document);
    benchmark::DoNotOptimize(sum);
}

// One frame after the first card's hover state flipped: a restyle and full layout, then everything is
// painted.
void restyled_frame(Scene& s, bool& hover) {
    hover = !hover;
    s.first_card->SetPseudoClass("hover", hover);
    s.context->Update();
    s.context->Render();
}

// A changed state forces a restyle and full layout, then everything is painted.
void BM_LayoutAndPaint(benchmark::State& state) {
    Scene& s = scene();
    bool hover = false;
    for (auto _ : state) {
        restyled_frame(s, hover);
    }
    state.counters["elements"] = s.elements;
}
BENCHMARK(BM_LayoutAndPaint)->Unit(benchmark::kMillisecond);

// The frame the program lives in: nothing in the tree changed (no style, text, size or scroll change), so
// there is no layout pass and the last painting is sent again. Reported beside a bare walk of the same tree
// and a full layout-plus-paint frame, both timed in the same run.
void BM_UnchangedFrame(benchmark::State& state) {
    Scene& s = scene();
    using clock = std::chrono::steady_clock;
    auto seconds_per = [](int n, auto&& fn) {
        const auto start = clock::now();
        for (int i = 0; i < n; ++i)
            fn();
        return std::chrono::duration<double>(clock::now() - start).count() / n;
    };
    const double walk = seconds_per(200, [&] { walk_tree(s); });
    bool hover = false;
    const double full = seconds_per(20, [&] { restyled_frame(s, hover); });
    s.context->Update();
    s.context->Render(); // records the painting the loop replays
    const auto start = clock::now();
    for (auto _ : state) {
        s.context->Update();
        s.context->Render();
    }
    const double frame = std::chrono::duration<double>(clock::now() - start).count() /
                         static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["vs_bare_walk"] = frame / walk;
    state.counters["vs_layout_and_paint"] = frame / full;
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMillisecond);

// Visiting every element of the same tree and reading its box: the floor any frame pays.
void BM_BareTraversal(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        walk_tree(s);
    }
}
BENCHMARK(BM_BareTraversal)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
