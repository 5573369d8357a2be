/*
 * Loads the GEOS C library at run time and resolves every function named in TIVARA_GEOS_FUNCTIONS
 * into one Api table, built once and shared through api(). loadApiAhead can start that load on a
 * background thread. Context owns a reentrant GEOS handle with its messages silenced, and Geometry
 * owns a GEOS geometry that it destroys through the handle it was made with, so that context must
 * outlive it. The helpers return an empty Geometry or empty vectors when GEOS yields nothing.
 */
#include "lrvt/geos_util.h"

#include <atomic>
#include <stdexcept>
#include <string>

#include "common/parallel.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tivara::geos {
namespace {

// Installed as the notice and error handler, so GEOS prints nothing; failures show up only as null
// or false results.
void ignoreMessage(const char*, void*) {}

Api loadApi() {
    const std::string library = TIVARA_GEOS_LIBRARY;
#ifdef _WIN32
    HMODULE handle = LoadLibraryA(library.c_str());
    const auto find = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(handle, name));
    };
    // GetLastError is read right after LoadLibraryA, before later calls can replace it.
    const std::string reason = "error " + std::to_string(GetLastError());
#else
    // Never closed: the program keeps GEOS once it has drawn.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto find = [&](const char* name) { return dlsym(handle, name); };
    // dlerror is consulted only when dlopen failed.
    const char* error = handle ? nullptr : dlerror();
    const std::string reason = error ? error : "";
#endif
    if (!handle) throw std::runtime_error("cannot load GEOS, " + library + " (" + reason + ")");
    Api api;
    std::string missing;
// Each listed name is looked up and cast to its member's own pointer type. Every missing name is
// collected, so one error lists them all.
#define TIVARA_GEOS_FIND(name)                                               \
    api.name = reinterpret_cast<decltype(api.name)>(find(#name));            \
    if (!api.name) missing += std::string(missing.empty() ? "" : ", ") + #name;
    TIVARA_GEOS_FUNCTIONS(TIVARA_GEOS_FIND)
#undef TIVARA_GEOS_FIND
    if (!missing.empty()) {
        throw std::runtime_error("GEOS, " + library + ", lacks " + missing);
    }
    return api;
}

std::atomic<bool> apiLoaded{false};

}  // namespace

const Api& api() {
    // A function-local static is initialised once, even with concurrent callers. If loadApi
    // throws, it stays uninitialised and the next call tries again, and the flag below is set only
    // after a successful load.
    static const Api loaded = loadApi();
    apiLoaded.store(true, std::memory_order_relaxed);
    return loaded;
}

std::jthread loadApiAhead() {
    // Returns an empty thread when the table is already loaded or only one core exists. A returned
    // jthread joins when destroyed, so its holder waits for the load to finish.
    if (apiLoaded.load(std::memory_order_relaxed) || coreCount() < 2) return {};
    return std::jthread([] {
        try {
            (void)api();
        } catch (...) {
            // api() tries again where GEOS is used, and reports it there.
        }
    });
}

Context::Context() : handle_(api().GEOS_init_r()) {
    api().GEOSContext_setNoticeMessageHandler_r(handle_, &ignoreMessage, nullptr);
    api().GEOSContext_setErrorMessageHandler_r(handle_, &ignoreMessage, nullptr);
}

Context::~Context() {
    api().GEOS_finish_r(handle_);
}

// Releases its own geometry before taking the other's, and leaves the other empty so it destroys
// nothing; self-move changes nothing.
Geometry& Geometry::operator=(Geometry&& other) noexcept {
    if (this != &other) {
        reset();
        ctx_ = other.ctx_;
        geom_ = other.geom_;
        other.geom_ = nullptr;
    }
    return *this;
}

void Geometry::reset() {
    if (geom_ != nullptr) api().GEOSGeom_destroy_r(ctx_, geom_);
    geom_ = nullptr;
}

Geometry polygonFromRing(const Context& ctx, std::span<const Point> ring) {
    GEOSContextHandle_t h = ctx.get();
    const bool closed = !ring.empty() && ring.front() == ring.back();
    // An unclosed ring gets its first point repeated at the end, so a triangle (a, b, c) becomes
    // a, b, c, a with n = 4. Fewer than four coordinates give an empty Geometry.
    const std::size_t n = ring.size() + (closed || ring.empty() ? 0 : 1);
    if (n < 4) return Geometry();
    GEOSCoordSequence* seq = api().GEOSCoordSeq_create_r(h, static_cast<unsigned>(n), 2);
    if (seq == nullptr) return Geometry();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = ring[i < ring.size() ? i : 0];
        api().GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    // The ring takes the sequence, the polygon the ring, even on failure.
    GEOSGeometry* shell = api().GEOSGeom_createLinearRing_r(h, seq);
    if (shell == nullptr) return Geometry();
    return Geometry(ctx, api().GEOSGeom_createPolygon_r(h, shell, nullptr, 0));
}

Geometry intersection(const Context& ctx, const GEOSGeometry* a, const GEOSGeometry* b) {
    // A null input, such as an empty Geometry's pointer, gives an empty result without calling
    // GEOS.
    if (a == nullptr || b == nullptr) return Geometry();
    return Geometry(ctx, api().GEOSIntersection_r(ctx.get(), a, b));
}

void coordinates(const Context& ctx, const GEOSCoordSequence* seq, std::vector<double>& xs,
                 std::vector<double>& ys) {
    // The outputs are cleared first, so a null sequence or a failed size query leaves both empty.
    xs.clear();
    ys.clear();
    unsigned size = 0;
    if (seq == nullptr || !api().GEOSCoordSeq_getSize_r(ctx.get(), seq, &size)) return;
    xs.resize(size);
    ys.resize(size);
    for (unsigned i = 0; i < size; ++i) {
        api().GEOSCoordSeq_getXY_r(ctx.get(), seq, i, &xs[i], &ys[i]);
    }
}

}  // namespace tivara::geos
