// The process entry point of Halvorin.app.
#include "agent/agent_main.h"

int main() {
    return halvorin::main();
}
