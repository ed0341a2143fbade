/*
 * Runs the context build on a joinable thread while the caller blocks, passing input and result
 * through one record on the caller's stack. The immediate join keeps that record alive and lets
 * the caller read the result without a lock.
 */
#include "context_thread.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pthread.h>

namespace orvel::gtk {

namespace {

struct ContextJob {
    AssetTable assets;
    WindowIcon icon;
    std::optional<Context> slot;
};

void* context_thread_entry(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    // An exception leaving a thread's entry function would terminate the process; caught here, it
    // leaves the slot empty, which the caller turns into status 101.
    try {
        job->slot = build_context(job->assets, job->icon);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thread 'orvel-context' panicked: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "thread 'orvel-context' panicked\n");
    }
    return job;
}

}  // namespace

Context build_context_on_thread(AssetTable assets, WindowIcon icon) {
    ContextJob job{assets, icon, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextThreadStack);
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, context_thread_entry, &job);
    pthread_attr_destroy(&attributes);
    // pthread_create returns its error number instead of setting errno.
    if (error != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s (os error %d)\n", std::strerror(error),
                     error);
        std::exit(101);
    }
    pthread_setname_np(thread, "orvel-context");
    pthread_join(thread, nullptr);
    if (!job.slot) {
        std::fprintf(stderr, "creating the generated application context panicked\n");
        std::exit(101);
    }
    return std::move(*job.slot);
}

}  // namespace orvel::gtk
