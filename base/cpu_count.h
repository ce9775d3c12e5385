#pragma once
// The number of processors, which sizes the socket engine's worker pool.
// Safe from any thread.

// The number of processors the system reports (at least 1). Safe from any thread.
int GetCPUCount();
