#pragma once

// Values that are expensive to compute from the parameters (a loaded mesh)
// are kept across renders and effect instances, keyed by a 128-bit digest of
// what they were computed from. The host's compute cache or the framework's
// own implements ComputeCacheBase; the effect registers a class of values
// through a creator once at global setup and checks values out while it
// draws, holding the result until the frame is drawn.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include <PluginBase/ComputeCache/Hasher.h>
#include <PluginBase/Exception.h>

namespace nq {

// 128-bit key: four 32-bit words, equal when all four are.
struct ComputeCacheKey {
    std::array<uint32_t, 4> mWords{};

    friend bool operator==(const ComputeCacheKey&, const ComputeCacheKey&) = default;

    // The digest's bytes read as four little-endian words.
    static ComputeCacheKey FromDigest(const HashDigest& digest);
    HashDigest ToDigest() const;
};

class CacheableBase {
public:
    virtual ~CacheableBase() = default;
    // Approximate size in bytes, reported to the host's cache.
    virtual uint64_t GetApproxSize() const = 0;
};

// The per-request options a value is computed from.
class CacheableOptionsBase {
public:
    virtual ~CacheableOptionsBase() = default;
};

// A class of cached values.
class CacheableCreatorBase {
public:
    virtual ~CacheableCreatorBase() = default;
    // Unique per class.
    virtual std::string GetCacheId() const = 0;
    virtual std::unique_ptr<CacheableBase> Create(const CacheableOptionsBase& options) const = 0;
    virtual ComputeCacheKey GenerateKey(HasherBase& hasher, const CacheableOptionsBase& options) const = 0;
};

// Creator of the value type T, which provides:
//   using Options = <type derived from CacheableOptionsBase>;
//   static std::string CacheId();
//   static std::unique_ptr<T> Create(const Options&);
//   static ComputeCacheKey GenerateKey(HasherBase&, const Options&);
template <typename T>
class CacheableCreator final : public CacheableCreatorBase {
public:
    using Options = typename T::Options;

    std::string GetCacheId() const override { return T::CacheId(); }

    std::unique_ptr<CacheableBase> Create(const CacheableOptionsBase& options) const override {
        return T::Create(Cast(options));
    }

    ComputeCacheKey GenerateKey(HasherBase& hasher, const CacheableOptionsBase& options) const override {
        return T::GenerateKey(hasher, Cast(options));
    }

private:
    static const Options& Cast(const CacheableOptionsBase& options) {
        const auto* typed = dynamic_cast<const Options*>(&options);
        if (!typed) {
            NQ_THROW("Options of type {} given to the cache class {}", typeid(options).name(), T::CacheId());
        }
        return *typed;
    }
};

class ComputeCacheBase;

// A checked-out value. Destroying it gives the value back to its cache (when
// it holds a receipt); it must not outlive the cache. Move-only.
class ComputeCacheResultBase {
public:
    ComputeCacheResultBase() = default;
    ComputeCacheResultBase(ComputeCacheBase* cache, CacheableBase* value, void* receipt) noexcept
        : mCache(cache), mValue(value), mReceipt(receipt) {}
    ComputeCacheResultBase(ComputeCacheResultBase&& other) noexcept;
    ComputeCacheResultBase& operator=(ComputeCacheResultBase&& other) noexcept;
    ComputeCacheResultBase(const ComputeCacheResultBase&) = delete;
    ComputeCacheResultBase& operator=(const ComputeCacheResultBase&) = delete;
    virtual ~ComputeCacheResultBase();

    CacheableBase* GetValue() const noexcept { return mValue; }
    void* GetReceipt() const noexcept { return mReceipt; }

private:
    void Release() noexcept;

    ComputeCacheBase* mCache = nullptr;  // not owned
    CacheableBase* mValue = nullptr;     // not owned
    void* mReceipt = nullptr;            // opaque; null when there is none
};

template <typename T>
class ComputeCacheResult final : public ComputeCacheResultBase {
public:
    explicit ComputeCacheResult(ComputeCacheResultBase&& base) noexcept : ComputeCacheResultBase(std::move(base)) {}

    T* Get() const noexcept { return static_cast<T*>(GetValue()); }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
};

class ComputeCacheBase {
public:
    virtual ~ComputeCacheBase() = default;

    virtual void RegisterCacheable(std::unique_ptr<CacheableCreatorBase> creator) = 0;
    virtual ComputeCacheResultBase DoComputeIfNeededAndCheckout(const std::string& cacheId,
                                                                const CacheableOptionsBase& options) = 0;
    virtual bool DoHasValue(const std::string& cacheId, const CacheableOptionsBase& options) = 0;
    virtual void Checkin(ComputeCacheResultBase& result, void* receipt) = 0;

    template <typename T>
    void Register() {
        RegisterCacheable(std::make_unique<CacheableCreator<T>>());
    }

    template <typename T>
    ComputeCacheResult<T> ComputeIfNeededAndCheckout(const typename T::Options& options) {
        return ComputeCacheResult<T>(DoComputeIfNeededAndCheckout(T::CacheId(), options));
    }

    template <typename T>
    bool HasValue(const typename T::Options& options) {
        return DoHasValue(T::CacheId(), options);
    }
};

struct ComputeCacheDeleter {
    void operator()(ComputeCacheBase* cache) const noexcept { delete cache; }
};
using ComputeCachePtr = std::unique_ptr<ComputeCacheBase, ComputeCacheDeleter>;

// The host's compute cache when the running host call offers it, else the
// framework's own.
ComputeCachePtr CreateComputeCache();

}  // namespace nq
