// Reports of the 3D play code about guest data it could not follow (a command outside the command
// table, a pick list without an end, a slot step that kept asking to run again): each kind is
// written to the log once per match, so that a fault that lasts a whole match is one line, and a
// later match that meets it again says so too. The match set-up starts a new match.
#pragma once

#include <cstdint>

namespace tvn2::play {

// Starts a new match for the reports: every kind may report once more.
void start_match_reports();

// True the first time it is asked in the current match with this `reported_in` word, which keeps
// the match a report kind last fired in (0 before its first report).
bool first_report_in_match(std::uint64_t& reported_in);

// How many reports have been written since the program started (every first report of a kind in
// a match counts once): for the soaks and tests that must see none.
std::uint64_t reports_written();

} // namespace tvn2::play
