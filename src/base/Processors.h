// How many processors this process may run on, for sizing worker pools.
#pragma once

namespace base {

// The processors in this process's affinity mask (what taskset allows), else the machine's
// count; at least 1.
int UsableProcessors();

}  // namespace base
