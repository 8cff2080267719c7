// The few C++ runtime entry points installer.exe defines itself, so that the
// linker leaves out the exception machinery, the name demangler and the printf
// engine the library's own versions drag in (two thirds of the stub's bytes).
//
// Nothing in the stub catches an exception (it is built without them): a
// failed allocation or a library precondition used to reach std::terminate
// through an uncaught throw, which ends in abort(). These versions go to
// abort() directly; the nothrow allocations still return null, as the chunk
// buffers and the list file's reader expect.
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  std::abort();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// The containers' precondition failures (a length past max_size(), an index
// out of range): the library would throw, and nothing would catch it.
namespace std {
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
}  // namespace std

// The library's default terminate handler demangles the exception's type name
// and prints it to a console a GUI program does not have.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
