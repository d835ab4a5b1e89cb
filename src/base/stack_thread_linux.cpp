/*
 * Runs a caller's function on a pthread with a chosen stack size and joins that thread before
 * returning.
 */
#include <pthread.h>

#include <cstring>

#include "base/stack_thread.h"

namespace rovendal {

namespace {

void* run_body(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

Error thread_error(int code) {
  return Error::io(code, std::strerror(code));
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  if (int failed = pthread_attr_init(&attributes))
    return thread_error(failed);
  int failed = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  if (failed == 0) {
    // The body is only called through this pointer, and it stays alive because the caller waits
    // for the join. If pthread_attr_setstacksize rejects the size, no thread is created.
    failed =
        pthread_create(&thread, &attributes, run_body, const_cast<std::function<void()>*>(&body));
  }
  pthread_attr_destroy(&attributes);
  if (failed != 0)
    return thread_error(failed);
  pthread_join(thread, nullptr);
  return success();
}

}  // namespace rovendal
