// The expected transcript lines written in a scenario, against the
// transcript of a run: whether they match, how they differ, and the
// scenario rewritten with the run's lines.
#pragma once

#include <string>
#include <vector>

#include "simulator/scenario/reader.h"

namespace simulator::scenario {

// `transcripts` holds one entry per command of the scenario.
using Transcripts = std::vector<std::vector<std::string>>;

bool transcriptsMatch(const Scenario& scenario, const Transcripts& transcripts);

// The scenario's lines with every command's expected lines replaced by its
// transcript; every other line is kept as it was, line end included. The new
// lines take the place of the command's first expected line, or follow the
// command when it had none; they end as the file's first line ends. A
// command whose expected lines match its transcript keeps them as they are,
// comments among them included, so that a scenario whose transcripts all
// match comes back byte for byte.
std::vector<SourceLine> updatedLines(const Scenario& scenario, const Transcripts& transcripts);

std::string joinedText(const std::vector<SourceLine>& lines);

// A unified diff from the scenario as written to the scenario as --update
// would write it, so that its line numbers are the scenario's own; "" when
// the transcripts match.
std::string transcriptDiff(const Scenario& scenario, const Transcripts& transcripts);

}  // namespace simulator::scenario
