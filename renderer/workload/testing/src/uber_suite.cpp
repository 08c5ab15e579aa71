// The ubershader suite that GPU test suites drawing through the ubershader share.
#include "prism_workload_testing/uber_suite.h"

namespace prism_testing {

void UberSuite::setUp(facet::RenderInterface* renderInterface, facet::RenderDevice* device) {
    if (device == nullptr) {
        return;
    }
    library = std::make_unique<Prism::ShaderLibrary>(false, false);
    if (!library->setupCommonShaders(renderInterface, device)) {
        library.reset();
        return;
    }
    library->setupMultisamplingShaders(renderInterface, device, facet::RenderMultisampling{});
    Prism::installVertexShaders(*library, renderInterface, device);
    // The ubershader is given a raw pointer to the library, so the library is complete before this
    // and has to outlive it.
    uber = std::make_unique<Prism::RasterShaderUber>(device, facet::RenderShaderFormat::SPIRV, Prism::Multisampling{},
                                                     library.get(), 2);
    uber->waitForPipelineCreation();
}

void UberSuite::tearDown() {
    // Goes first because it was built with a pointer to the library. Both resets do nothing on
    // null, so this also works after a `setUp` that returned early.
    uber.reset();
    library.reset();
}

} // namespace prism_testing
