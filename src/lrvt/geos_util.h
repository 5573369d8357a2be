#pragma once
// Thin RAII over the reentrant GEOS C API: the few calls the LRVT drawing needs.
// Internal to src/lrvt.

#include <geos_c.h>

#include <memory>
#include <span>
#include <vector>

#include "common/point.h"

namespace tivara::geos {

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
