// The renderer callback of the entry function: creates the UI layer's renderer context on the gfx
// thread and records guest memory's base for the write watch.
#pragma once

#include "guestos/callbacks.h"
#include "guestos/renderer_context.h"

#include <cstdint>
#include <memory>

std::unique_ptr<guestos::renderer::RendererContext> create_render_context(std::uint8_t* rdram, WindowHandle window,
                                                                          bool developer_mode);

// The RDRAM base recorded by create_render_context; null before. Any thread.
std::uint8_t* recorded_rdram_base();
