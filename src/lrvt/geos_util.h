#pragma once
// Thin RAII over the reentrant GEOS C API: the few calls the LRVT drawing needs.
// Internal to src/lrvt. GEOS is loaded when the first context is made, so that
// a program starts without it and only drawings and polygons load it.

#include <geos_c.h>

#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "common/point.h"

namespace tivara::geos {

// The GEOS functions in use, by their own names: geos::api().GEOSisEmpty_r(...).
#define TIVARA_GEOS_FUNCTIONS(X)                                                              \
    X(GEOS_init_r) X(GEOS_finish_r) X(GEOSContext_setNoticeMessageHandler_r)                  \
    X(GEOSContext_setErrorMessageHandler_r) X(GEOSGeom_destroy_r) X(GEOSCoordSeq_create_r)    \
    X(GEOSCoordSeq_setXY_r) X(GEOSCoordSeq_getXY_r) X(GEOSCoordSeq_getSize_r)                 \
    X(GEOSGeom_createLinearRing_r) X(GEOSGeom_createPolygon_r) X(GEOSIntersection_r)          \
    X(GEOSGetExteriorRing_r) X(GEOSGeom_getCoordSeq_r) X(GEOSisEmpty_r) X(GEOSGeomTypeId_r)   \
    X(GEOSisValid_r)

struct Api {
#define TIVARA_GEOS_POINTER(name) decltype(&::name) name = nullptr;
    TIVARA_GEOS_FUNCTIONS(TIVARA_GEOS_POINTER)
#undef TIVARA_GEOS_POINTER
};

// GEOS's functions, the library loaded on the first call; throws
// std::runtime_error naming the library when it cannot be loaded.
const Api& api();

// Starts loading GEOS on another thread, unless it is loaded already or the
// process has one core, so that a drawing does its other work meanwhile;
// api() waits for the load (and throws, should it fail). The thread ends
// before the returned object is gone.
std::jthread loadApiAhead();

// One GEOS context; its messages are dropped (a failure shows as a null result).
class Context {
  public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    GEOSContextHandle_t get() const { return handle_; }

  private:
    GEOSContextHandle_t handle_;
};

// Owns one geometry of a context.
class Geometry {
  public:
    Geometry() = default;
    Geometry(const Context& ctx, GEOSGeometry* geom) : ctx_(ctx.get()), geom_(geom) {}
    ~Geometry() { reset(); }
    Geometry(Geometry&& other) noexcept : ctx_(other.ctx_), geom_(other.geom_) {
        other.geom_ = nullptr;
    }
    Geometry& operator=(Geometry&& other) noexcept;
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    const GEOSGeometry* get() const { return geom_; }
    explicit operator bool() const { return geom_ != nullptr; }

  private:
    void reset();
    GEOSContextHandle_t ctx_ = nullptr;
    GEOSGeometry* geom_ = nullptr;
};

// The polygon whose exterior ring runs through the points, closed by
// repeating the first point unless the last one already equals it. A null
// geometry when GEOS refuses the ring (fewer than four positions).
Geometry polygonFromRing(const Context& ctx, std::span<const Point> ring);

// The intersection, or a null geometry when GEOS cannot compute it.
Geometry intersection(const Context& ctx, const GEOSGeometry* a, const GEOSGeometry* b);

// The coordinates of a coordinate sequence.
void coordinates(const Context& ctx, const GEOSCoordSequence* seq, std::vector<double>& xs,
                 std::vector<double>& ys);

}  // namespace tivara::geos
