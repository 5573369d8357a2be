#include "lrvt/geos_util.h"

namespace tivara::geos {
namespace {
void ignoreMessage(const char*, void*) {}
}  // namespace

Context::Context() : handle_(GEOS_init_r()) {
    GEOSContext_setNoticeMessageHandler_r(handle_, &ignoreMessage, nullptr);
    GEOSContext_setErrorMessageHandler_r(handle_, &ignoreMessage, nullptr);
}

Context::~Context() {
    GEOS_finish_r(handle_);
}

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
    if (geom_ != nullptr) GEOSGeom_destroy_r(ctx_, geom_);
    geom_ = nullptr;
}

Geometry polygonFromRing(const Context& ctx, std::span<const Point> ring) {
    GEOSContextHandle_t h = ctx.get();
    const bool closed = !ring.empty() && ring.front() == ring.back();
    const std::size_t n = ring.size() + (closed || ring.empty() ? 0 : 1);
    if (n < 4) return Geometry();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(n), 2);
    if (seq == nullptr) return Geometry();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = ring[i < ring.size() ? i : 0];
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    // The ring takes the sequence, the polygon the ring, even on failure.
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, seq);
    if (shell == nullptr) return Geometry();
    return Geometry(ctx, GEOSGeom_createPolygon_r(h, shell, nullptr, 0));
}

Geometry intersection(const Context& ctx, const GEOSGeometry* a, const GEOSGeometry* b) {
    if (a == nullptr || b == nullptr) return Geometry();
    return Geometry(ctx, GEOSIntersection_r(ctx.get(), a, b));
}

void coordinates(const Context& ctx, const GEOSCoordSequence* seq, std::vector<double>& xs,
                 std::vector<double>& ys) {
    xs.clear();
    ys.clear();
    unsigned size = 0;
    if (seq == nullptr || !GEOSCoordSeq_getSize_r(ctx.get(), seq, &size)) return;
    xs.resize(size);
    ys.resize(size);
    for (unsigned i = 0; i < size; ++i) {
        GEOSCoordSeq_getXY_r(ctx.get(), seq, i, &xs[i], &ys[i]);
    }
}

}  // namespace tivara::geos
