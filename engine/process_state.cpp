#include "engine/process_state.h"

namespace halvorin {

std::uint64_t heldSender = 0;
mac::CFMachPortRef eventTap = nullptr;
mac::os_log_t mappingLog = nullptr;

void openMappingLog(const char* subsystem) { mappingLog = mac::os_log_create(subsystem, "mapping"); }

}  // namespace halvorin
