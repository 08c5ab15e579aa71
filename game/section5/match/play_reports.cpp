// 3D play overlay: the matches the play code's reports count by (see tvn2/play/reports.h). The
// match number is host state of the game thread, never guest memory: a report leaves the match
// exactly as it would run without it.
#include "tvn2/play/reports.h"

namespace tvn2::play {
namespace {
std::uint64_t match_number = 1;
std::uint64_t reports = 0;
} // namespace

void start_match_reports() {
    ++match_number;
}

bool first_report_in_match(std::uint64_t& reported_in) {
    if (reported_in == match_number) {
        return false;
    }
    reported_in = match_number;
    ++reports;
    return true;
}

std::uint64_t reports_written() {
    return reports;
}

} // namespace tvn2::play
