// Lock annotations for clang's -Wthread-safety: the lock types are capabilities, their
// holders scoped capabilities, shared fields name the lock that guards them and the
// no-lock variants name the lock their caller holds. g++ does not check them; there the
// macros are empty, so the annotated code builds the same on every compiler.
#pragma once

#if defined(__clang__)
#define VESK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VESK_THREAD_ANNOTATION(x)
#endif

#define VESK_CAPABILITY(name) VESK_THREAD_ANNOTATION(capability(name))
#define VESK_SCOPED_CAPABILITY VESK_THREAD_ANNOTATION(scoped_lockable)
#define VESK_GUARDED_BY(lock) VESK_THREAD_ANNOTATION(guarded_by(lock))
#define VESK_PT_GUARDED_BY(lock) VESK_THREAD_ANNOTATION(pt_guarded_by(lock))
#define VESK_ACQUIRED_BEFORE(...) VESK_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define VESK_ACQUIRED_AFTER(...) VESK_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define VESK_REQUIRES(...) VESK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define VESK_REQUIRES_SHARED(...) VESK_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define VESK_ACQUIRE(...) VESK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VESK_ACQUIRE_SHARED(...) VESK_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define VESK_RELEASE(...) VESK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define VESK_RELEASE_SHARED(...) VESK_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define VESK_RELEASE_GENERIC(...) VESK_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
#define VESK_TRY_ACQUIRE(...) VESK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define VESK_TRY_ACQUIRE_SHARED(...) VESK_THREAD_ANNOTATION(try_acquire_shared_capability(__VA_ARGS__))
#define VESK_EXCLUDES(...) VESK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define VESK_ASSERT_CAPABILITY(x) VESK_THREAD_ANNOTATION(assert_capability(x))
#define VESK_ASSERT_SHARED_CAPABILITY(x) VESK_THREAD_ANNOTATION(assert_shared_capability(x))
#define VESK_RETURN_CAPABILITY(x) VESK_THREAD_ANNOTATION(lock_returned(x))
// For the few functions whose locking the analysis cannot follow (a lock taken in one
// call and released in another through a stored pointer); each use says why.
#define VESK_NO_THREAD_SAFETY_ANALYSIS VESK_THREAD_ANNOTATION(no_thread_safety_analysis)
