// Owners for the Win32 objects the installer opens: each one names its closer
// and releases the object when it goes out of scope, so no exit path can leak.
#pragma once

#include <utility>

#include "platform/win32/win32_api.h"

// One owned value of a Win32 object type; Traits gives the value that means
// "nothing" and the function that closes it.
template <typename Traits>
class UniqueObject {
 public:
  using Value = typename Traits::Value;

  UniqueObject() = default;
  explicit UniqueObject(Value value) : value_(value) {}
  ~UniqueObject() { reset(); }
  UniqueObject(UniqueObject&& other) noexcept : value_(other.release()) {}
  UniqueObject& operator=(UniqueObject&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueObject(const UniqueObject&) = delete;
  UniqueObject& operator=(const UniqueObject&) = delete;

  Value get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Empty(); }

  Value release() { return std::exchange(value_, Traits::Empty()); }
  void reset(Value value = Traits::Empty()) {
    if (value_ != Traits::Empty()) Traits::Close(value_);
    value_ = value;
  }

 private:
  Value value_ = Traits::Empty();
};

// CreateFileA: INVALID_HANDLE_VALUE means none.
struct FileHandleTraits {
  using Value = HANDLE;
  static Value Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Value value) { ::CloseHandle(value); }
};
using UniqueFileHandle = UniqueObject<FileHandleTraits>;

// Kernel objects whose failure value is null: mutexes, processes, threads.
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value Empty() { return nullptr; }
  static void Close(Value value) { ::CloseHandle(value); }
};
using UniqueHandle = UniqueObject<KernelHandleTraits>;

struct ModuleTraits {
  using Value = HMODULE;
  static Value Empty() { return nullptr; }
  static void Close(Value value) { ::FreeLibrary(value); }
};
using UniqueModule = UniqueObject<ModuleTraits>;

struct FindHandleTraits {
  using Value = HANDLE;
  static Value Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Value value) { ::FindClose(value); }
};
using UniqueFindHandle = UniqueObject<FindHandleTraits>;

// Buffers the system allocates for us (FormatMessageA with ALLOCATE_BUFFER).
struct LocalMemoryTraits {
  using Value = HLOCAL;
  static Value Empty() { return nullptr; }
  static void Close(Value value) { ::LocalFree(value); }
};
using UniqueLocalMemory = UniqueObject<LocalMemoryTraits>;

// A COM interface pointer that is released when it goes out of scope.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // For the out-parameter of a creating call; releases what was held before.
  Interface** put() {
    reset();
    return &pointer_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

  void reset() {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }

 private:
  Interface* pointer_ = nullptr;
};

// A function of a DLL looked up at run time, for entries that the older
// systems lack: binding them at load time would stop the program from starting.
template <typename Function>
Function LookUpFunction(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}
