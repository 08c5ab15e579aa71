// Readers of option values from settings files that never fail: a value outside what the option
// accepts gives the option's default.
#pragma once

#include "quorix/config/config.h"

namespace quorixui::config {

// A JSON number within [min, max] as a double; anything else gives `fallback`.
quorix::config::OptionValueParser number_in_range_parser(double min, double max, double fallback);

} // namespace quorixui::config
