#pragma once
// GEOS as the independent judge of AOI polygons, and the target points the
// AOI polygon tests share.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/point.h"
#include "common/table.h"
#include "lrvt/geos_util.h"

namespace tivara::test {

// The sample face's target points: left eye, right eye, nose, mouth, forehead.
inline std::vector<Point> faceTargets() {
    const Table t = readTable(std::string(TIVARA_FIXTURES_DIR) + "/lrvt/face_targets.csv", ',');
    std::vector<Point> points;
    for (std::size_t i = 0; i < t.rows; ++i) {
        points.push_back({t.columns[0].numbers[i], t.columns[1].numbers[i]});
    }
    return points;
}

// n points spread uniformly over a box of about a face's size.
inline std::vector<Point> randomTargets(unsigned seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(120.0, 420.0), y(150.0, 400.0);
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) points.push_back({x(rng), y(rng)});
    return points;
}

// One GEOS context for a test, with the few questions the tests ask of it.
class Judge {
  public:
    geos::Geometry polygon(const std::vector<Point>& ring) const {
        return geos::polygonFromRing(ctx_, ring);
    }
    geos::Geometry fromWkt(const std::string& wkt) const {
        GEOSWKTReader* reader = GEOSWKTReader_create_r(ctx_.get());
        geos::Geometry g(ctx_, GEOSWKTReader_read_r(ctx_.get(), reader, wkt.c_str()));
        GEOSWKTReader_destroy_r(ctx_.get(), reader);
        return g;
    }
    geos::Geometry point(Point p) const {
        return geos::Geometry(ctx_, GEOSGeom_createPointFromXY_r(ctx_.get(), p.x, p.y));
    }
    // GEOS's reason when the geometry is not valid; empty when it is.
    std::string invalidity(const geos::Geometry& g) const {
        if (GEOSisValid_r(ctx_.get(), g.get()) == 1) return {};
        char* why = GEOSisValidReason_r(ctx_.get(), g.get());
        std::string reason = why != nullptr ? why : "no reason given";
        GEOSFree_r(ctx_.get(), why);
        return reason;
    }
    double area(const GEOSGeometry* g) const {
        double a = -1.0;
        GEOSArea_r(ctx_.get(), g, &a);
        return a;
    }
    double intersectionArea(const geos::Geometry& a, const geos::Geometry& b) const {
        const geos::Geometry both = geos::intersection(ctx_, a.get(), b.get());
        EXPECT_TRUE(both);
        return both ? area(both.get()) : -1.0;
    }
    bool exteriorCounterClockwise(const geos::Geometry& polygon) const {
        const GEOSGeometry* ring = GEOSGetExteriorRing_r(ctx_.get(), polygon.get());
        char ccw = 0;
        GEOSCoordSeq_isCCW_r(ctx_.get(), GEOSGeom_getCoordSeq_r(ctx_.get(), ring), &ccw);
        return ccw == 1;
    }
    // The coordinates of a polygon's exterior ring, closing point included.
    std::vector<Point> exterior(const GEOSGeometry* polygon) const {
        std::vector<double> xs, ys;
        const GEOSGeometry* ring = GEOSGetExteriorRing_r(ctx_.get(), polygon);
        geos::coordinates(ctx_, GEOSGeom_getCoordSeq_r(ctx_.get(), ring), xs, ys);
        std::vector<Point> points;
        for (std::size_t i = 0; i < xs.size(); ++i) points.push_back({xs[i], ys[i]});
        return points;
    }
    bool isEmpty(const geos::Geometry& g) const { return GEOSisEmpty_r(ctx_.get(), g.get()) == 1; }
    double distanceToBoundary(const geos::Geometry& polygon, Point p) const {
        const geos::Geometry boundary(ctx_, GEOSBoundary_r(ctx_.get(), polygon.get()));
        const geos::Geometry q = point(p);
        double d = -1.0;
        GEOSDistance_r(ctx_.get(), boundary.get(), q.get(), &d);
        return d;
    }

    // A polygon prepared for many containment questions; the boundary counts.
    class Prepared {
      public:
        Prepared(const Judge& judge, const geos::Geometry& g)
            : judge_(&judge), prepared_(GEOSPrepare_r(judge.ctx_.get(), g.get())) {}
        ~Prepared() {
            if (prepared_ != nullptr) GEOSPreparedGeom_destroy_r(judge_->ctx_.get(), prepared_);
        }
        Prepared(Prepared&& o) noexcept : judge_(o.judge_), prepared_(o.prepared_) {
            o.prepared_ = nullptr;
        }
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;
        Prepared& operator=(Prepared&&) = delete;
        bool covers(const geos::Geometry& point) const {
            return GEOSPreparedIntersects_r(judge_->ctx_.get(), prepared_, point.get()) == 1;
        }

      private:
        const Judge* judge_;
        const GEOSPreparedGeometry* prepared_;
    };

  private:
    geos::Context ctx_;
};

}  // namespace tivara::test
