// The rounded look that icon buttons and pill buttons share: a transparent border bent into a full
// radius of `height`, pointer cursor, dim text, and the colours of its hover, focus and disabled states.
#pragma once

#include "quorixui/element.h"

namespace quorixui {

void apply_round_button_look(Element& button, float height, Style& hover, Style& focus, Style& disabled,
                             Style& hover_disabled);

} // namespace quorixui
