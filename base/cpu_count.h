#pragma once
// The number of processors, which sizes the socket engine's worker pool.

// The number of processors the system reports (at least 1). Safe from any thread.
int GetCPUCount();
