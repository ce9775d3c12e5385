/*
 * Reports the processor count, falling back to sysconf when the standard library reports zero, and
 * never less than one.
 */
#include "base/cpu_count.h"

#include <unistd.h>

#include <thread>

int GetCPUCount() {
  unsigned n = std::thread::hardware_concurrency();
  if (n == 0) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    n = online > 0 ? static_cast<unsigned>(online) : 1;
  }
  return static_cast<int>(n);
}
