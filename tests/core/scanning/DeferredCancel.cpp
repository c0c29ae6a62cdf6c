// SANE's test device reads each sheet on a thread of its own, set to be
// cancelled at any instruction, and cancels it the moment the sheet's last
// bytes are read, while the thread may still be freeing its buffer. A cancel
// inside free() leaves a malloc arena locked, and the next thread that uses
// that arena never ends (about one run of the feeder in a hundred). This
// program's threads are cancelled at their next cancellation point instead,
// where no lock is held; the device's pages are unchanged by it.

#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int type, int *oldtype) {
    using Real = int (*)(int, int *);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return real(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}
