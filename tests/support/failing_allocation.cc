// A library that the allocation sweeps preload into the real twolist. It counts the calls of the
// malloc family from the start of the process and fails one of them, the n-th
// (TWOLIST_FAIL_ALLOCATION=n), as the C library fails a call that finds no room: a null pointer
// and ENOMEM. Once it has failed that call it creates the file TWOLIST_FAILED_ALLOCATION_MARK,
// so that a sweep knows when a run met no n-th call. Every other call goes to the C library's own
// allocator; free is left alone.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

constexpr long kNotRead = -1;
long failingCall = kNotRead;  // 0: none
long calls = 0;

// Whether this call of the family is the one to fail. Only calls that make no allocation of
// their own are used here: getenv reads the environment in place.
bool failsNow() {
  if (failingCall == kNotRead) {
    const char* number = std::getenv("TWOLIST_FAIL_ALLOCATION");
    failingCall = number != nullptr ? std::strtol(number, nullptr, 10) : 0;
  }
  if (++calls != failingCall) return false;
  if (const char* mark = std::getenv("TWOLIST_FAILED_ALLOCATION_MARK")) {
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept { return failsNow() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) noexcept {
  return failsNow() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) noexcept {
  return failsNow() ? nullptr : __libc_realloc(block, size);
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
  if (failsNow()) return nullptr;
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, bytes);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  return failsNow() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return failsNow() ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
  if (failsNow()) return ENOMEM;
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* made = __libc_memalign(alignment, size);
  if (made == nullptr) return ENOMEM;
  *block = made;
  return 0;
}

void* valloc(std::size_t size) noexcept { return failsNow() ? nullptr : __libc_valloc(size); }

void* pvalloc(std::size_t size) noexcept { return failsNow() ? nullptr : __libc_pvalloc(size); }

}  // extern "C"
