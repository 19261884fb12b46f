// The one loop that runs a scenario's commands, whatever the mode: it takes
// each command from a source (a scenario read whole, a stream read ahead,
// live input on real time), prepares it and has the machine carry it out
// (scenario_runner.h), sends its lines to a sink, passes on what the
// machine has to say, reports the error that stops a run, and stops at a
// signal sent from outside. The plain run, --check, --update and --realtime
// are only its sources and sinks; real time adds its own waiting
// (real_time_wait.h).
#pragma once

#include "simulator/command_source.h"
#include "simulator/machine.h"
#include "simulator/messages.h"
#include "simulator/transcript_sink.h"

namespace simulator {

// How a run of the loop ended.
struct LoopEnd {
    enum class How {
        finished,    // the commands ran to their end (on real time: and then the agent, if one ran)
        failed,      // an error stopped it, and has been reported
        signalled,   // a signal sent from outside was noted (noted_signals.h)
        agentEnded,  // real time: the agent's process, which is the simulator's, ended
    };
    How how = How::finished;
    int signal = 0;  // signalled: which
};

class CommandLoop {
public:
    // The machine runs on `time`, as it was made; lines go to `transcript`,
    // messages to `messages`.
    CommandLoop(Machine& machine, TimeMode time, TranscriptSink& transcript, Messages& messages);

    // Runs the source's commands, each to its end, until there are no more
    // or one of them ends the run. A signal is looked for after every
    // command and, on virtual time, between the slices of a long wait; on
    // real time after every round of timers too, and whenever a wait is
    // woken. On real time the run goes on past the last command while an
    // agent runs, and ends when it does.
    LoopEnd run(CommandSource& source);

private:
    class Run;
    Machine& machine_;
    TimeMode time_;
    TranscriptSink& transcript_;
    Messages& messages_;
};

}  // namespace simulator
