#pragma once
// One small owner per kind of system handle: each closes its handle with the
// matching call exactly once, moves but never copies.

// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include <bcrypt.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <utility>

namespace kez::win32 {

template <typename Traits>
class Unique {
public:
    using Handle = typename Traits::Handle;

    Unique() noexcept = default;
    explicit Unique(Handle handle) noexcept : handle_(handle) {}
    Unique(Unique&& other) noexcept : handle_(std::exchange(other.handle_, Traits::invalid())) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(std::exchange(other.handle_, Traits::invalid()));
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Traits::invalid(); }
    void reset(Handle handle = Traits::invalid()) noexcept {
        if (handle_ != Traits::invalid()) Traits::close(handle_);
        handle_ = handle;
    }
    Handle release() noexcept { return std::exchange(handle_, Traits::invalid()); }
    // For the calls that hand a new handle back through a pointer.
    Handle* receive() noexcept {
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::invalid();
};

struct KernelHandleTraits {  // processes, threads, events: null when absent
    using Handle = HANDLE;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFileW and snapshots: INVALID_HANDLE_VALUE when absent
    using Handle = HANDLE;
    static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) noexcept { CloseHandle(h); }
};
struct FindTraits {  // FindFirstFileExW searches
    using Handle = HANDLE;
    static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) noexcept { FindClose(h); }
};
struct InternetTraits {
    using Handle = HINTERNET;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { WinHttpCloseHandle(h); }
};
struct CertContextTraits {
    using Handle = PCCERT_CONTEXT;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { CertFreeCertificateContext(h); }
};
struct AlgorithmTraits {
    using Handle = BCRYPT_ALG_HANDLE;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashTraits {
    using Handle = BCRYPT_HASH_HANDLE;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { BCryptDestroyHash(h); }
};
struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { DeleteObject(h); }
};
struct LocalMemoryTraits {  // buffers the system allocates with LocalAlloc
    using Handle = HLOCAL;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { LocalFree(h); }
};

using KernelHandle = Unique<KernelHandleTraits>;
using FileHandle = Unique<FileHandleTraits>;
using FindHandle = Unique<FindTraits>;
using InternetHandle = Unique<InternetTraits>;
using CertContext = Unique<CertContextTraits>;
using AlgorithmHandle = Unique<AlgorithmTraits>;
using HashHandle = Unique<HashTraits>;
using GdiObject = Unique<GdiObjectTraits>;
using LocalMemory = Unique<LocalMemoryTraits>;

}  // namespace kez::win32
