// Run-time compilation of generated shader text. The DirectX shader compiler does not exist on
// this platform, so the compiler reports its creation failure once and stays unavailable; the
// argument list it would pass is a pure function that the raster shader build and tests share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Prism {

// Shader formats as the render interface reports them.
enum class CompiledShaderFormat : int { DXIL = 1, SPIRV = 2 };

// The compiler arguments for a target profile ("vs_6_3", "ps_6_3", "lib_6_3", ...) and format.
// An unknown format gives an empty list: nothing is compiled for it.
std::vector<std::wstring> shaderCompileArguments(std::wstring_view targetProfile, int format);

class ShaderCompiler {
public:
    // Prints the creation failure of the compiler on stderr; never throws.
    ShaderCompiler();
    ShaderCompiler(const ShaderCompiler&) = delete;
    ShaderCompiler& operator=(const ShaderCompiler&) = delete;

    // False here: there is no compiler library to load.
    bool available() const { return available_; }

private:
    bool available_ = false;
};

} // namespace Prism
