/*
 * On glibc, asks malloc_trim to hand free heap pages back to the system; elsewhere it does
 * nothing.
 */
#include "base/free_memory.h"

#include <malloc.h>

namespace cv {

void ReturnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace cv
