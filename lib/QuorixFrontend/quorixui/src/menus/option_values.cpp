// Readers of option values from settings files that never fail.
#include "option_values.h"

#include <nlohmann/json.hpp>

namespace quorixui::config {

quorix::config::OptionValueParser number_in_range_parser(double min, double max, double fallback) {
    return [min, max, fallback](const nlohmann::json& value) -> quorix::config::ConfigValueVariant {
        if (!value.is_number())
            return fallback;
        const double number = value.get<double>();
        if (!(number >= min && number <= max))
            return fallback;
        return number;
    };
}

} // namespace quorixui::config
