// The shader compiler stand-in and its argument builder.
#include "prism/gpu/shader_compiler.h"

#include <cstdio>

namespace Prism {

std::vector<std::wstring> shaderCompileArguments(std::wstring_view targetProfile, int format) {
    std::vector<std::wstring> args;
    if (format == static_cast<int>(CompiledShaderFormat::DXIL)) {
        args = {L"-Qstrip_debug", L"-Qstrip_reflect"};
    } else if (format == static_cast<int>(CompiledShaderFormat::SPIRV)) {
        args = {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout"};
        if (targetProfile.size() >= 2 && targetProfile.find(L"vs") != std::wstring_view::npos) {
            args.emplace_back(L"-fvk-invert-y");
        } else if (targetProfile.size() >= 3 && targetProfile.find(L"lib") != std::wstring_view::npos) {
            args.emplace_back(L"-fspv-target-env=vulkan1.1spirv1.4");
            args.emplace_back(L"-fspv-extension=SPV_KHR_ray_tracing");
        }
    }
    return args;
}

ShaderCompiler::ShaderCompiler() {
    // This build carries no compiler library and tries none: the DXIL path stays off. Only that is said.
    std::fputs("no DXIL compiler on this platform; shaders come from SPIR-V\n", stderr);
}

} // namespace Prism
