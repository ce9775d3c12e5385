#pragma once
// Lock contracts the compiler checks: clang's thread-safety attributes, used
// by every library that shares data between threads. The `tsa` build preset
// compiles the core libraries with clang and -Wthread-safety as an error; on
// other compilers the macros are empty.
//
// The pattern, for anyone adding to a class with a lock:
//  - A lock type is a CAPABILITY: TQRSync (and every class derived from it),
//    cv::TMutex, TSyncStringList, TSyncObjectList.
//  - A member that a lock guards says so: `int Count_ GUARDED_BY(Lock_);`.
//    In a class derived from TQRSync its own lock guards it: GUARDED_BY(this).
//    A pointer whose target (not the pointer) is guarded: PT_GUARDED_BY.
//  - A function that must be called with the lock held says REQUIRES(lock)
//    and does not take that lock itself (the ...NoLock functions). A function
//    that takes a non-re-entrant lock (cv::TMutex) itself says EXCLUDES(lock).
//  - Hold a lock with cv::TLockGuard (base/lock_guard.h). The analysis cannot
//    see through std::lock_guard or std::unique_lock of the standard library
//    this project builds with, so under them a guarded member looks unlocked.
//  - TQRSync is re-entrant; the analysis is not: a function that takes a lock
//    it already holds is reported. Where that re-entrant hold is intended and
//    cannot be avoided, put NO_THREAD_SAFETY_ANALYSIS on that one function,
//    with a one-line comment saying why. Never change the lock to please it.
//  - Constructors and destructors are not analysed: they run before or after
//    any other thread can see the object.

#if defined(__clang__)
#define CV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define CV_THREAD_ANNOTATION(x)
#endif

// On a class: its objects are locks.
#define CAPABILITY(x) CV_THREAD_ANNOTATION(capability(x))
// On a class: an object that holds a lock for its own lifetime (a guard).
#define SCOPED_CAPABILITY CV_THREAD_ANNOTATION(scoped_lockable)

// On a member: read and written only while the lock is held.
#define GUARDED_BY(x) CV_THREAD_ANNOTATION(guarded_by(x))
// On a pointer member: what it points to is read and written only under the lock.
#define PT_GUARDED_BY(x) CV_THREAD_ANNOTATION(pt_guarded_by(x))

// On a lock member: the order in which locks are taken (documentation; the
// analysis checks it only in its beta mode).
#define ACQUIRED_BEFORE(...) CV_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) CV_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))

// On a function: the caller holds the lock(s), and still holds them on return.
#define REQUIRES(...) CV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) CV_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
// On a function: it takes the lock(s) and returns holding them (no argument:
// the object itself).
#define ACQUIRE(...) CV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// On a function: it releases the lock(s) that the caller held.
#define RELEASE(...) CV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// On a function returning bool: it took the lock when it returned the first argument.
#define TRY_ACQUIRE(...) CV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// On a function: the caller must not hold the lock(s) (the function takes them).
#define EXCLUDES(...) CV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// On a function: it checks at run time that the lock is held.
#define ASSERT_CAPABILITY(x) CV_THREAD_ANNOTATION(assert_capability(x))
// On a function: it returns a reference to the lock named.
#define RETURN_CAPABILITY(x) CV_THREAD_ANNOTATION(lock_returned(x))

// On a function: the analysis skips its body. Always with a comment saying why.
#define NO_THREAD_SAFETY_ANALYSIS CV_THREAD_ANNOTATION(no_thread_safety_analysis)
