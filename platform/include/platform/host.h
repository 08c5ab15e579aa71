// Facts about the host the program runs on.
#pragma once

namespace platform {

// True when the program runs under Wine: its ntdll exports "wine_get_version". Always false on
// hosts other than Windows. Any thread.
bool running_under_wine();

} // namespace platform
