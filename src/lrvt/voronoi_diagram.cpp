/*
 * Runs Qhull's Voronoi computation on points in the plane and copies the result into a
 * VoronoiDiagram laid out as vertices, regions, point_region and ridges. computeVoronoi flattens
 * the points to coordinates, sends Qhull's messages to a discard stream, and builds the diagram
 * inside a Qhull object whose destructor frees it on every return. collect then reads the finished
 * run under setjmp: the ridge visitor fills the ridge arrays, the vertex list gives each input
 * point its region, and the facet list gives the vertex coordinates. computeVoronoi gives nullopt
 * for an odd ridge, a point without a region, or a ridge naming a point outside the input.
 */
#include "lrvt/voronoi_diagram.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/file.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

namespace tivara {
namespace {

#if defined(_WIN32)
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

// Qhull's messages go nowhere: a refusal is an answer, not something to print.
FileHandle openQuietStream() {
    FileHandle f = openFile(kNullDevice, "w");
    // If the null device cannot be opened, a temporary file takes the messages; if that fails too,
    // the handle stays empty and computeVoronoi falls back to stderr.
    if (!f) f.reset(std::tmpfile());
    return f;
}

// One Qhull instance, freed on every path.
class Qhull {
  public:
    // qh_zero clears the instance and sets its error stream; it has to come before any other Qhull
    // call on it.
    explicit Qhull(FILE* err) : qh_(std::make_unique<qhT>()) { qh_zero(qh_.get(), err); }
    ~Qhull() {
        int curlong = 0, totlong = 0;
        // Passing !qh_ALL frees the long memory, and qh_memfreeshort then releases the
        // short-memory pool; the leftover counts it reports are not used.
        qh_freeqhull(qh_.get(), !qh_ALL);
        qh_memfreeshort(qh_.get(), &curlong, &totlong);
    }
    Qhull(const Qhull&) = delete;
    Qhull& operator=(const Qhull&) = delete;
    qhT* get() { return qh_.get(); }

  private:
    std::unique_ptr<qhT> qh_;
};

// Filled by collect and visitRidge for one Qhull run; hasVertex has one flag per input point, set
// when that point's vertex is met.
struct Collected {
    std::vector<Point> vertices;
    std::vector<std::vector<int>> regions;
    std::vector<int> point_region;
    std::vector<std::array<int, 2>> ridge_points;
    std::vector<std::array<int, 2>> ridge_vertices;
    std::vector<char> hasVertex;
    bool odd = false;  // a ridge that is not a pair of points and two centres
};

// Numbered lower facets have visitid 1, 2, 3 and so on, which gives vertex indices 0, 1, 2; an
// unnumbered facet has visitid 0 and gives -1, the vertex at infinity.
int visitIndex(const facetT* facet) {
    return static_cast<int>(facet->visitid) - 1;
}

// Qhull calls this once per ridge between two input points, and the callback has no user argument,
// so the output is reached through qh->cpp_other.
void visitRidge(qhT* qh, FILE*, vertexT* vertex, vertexT* vertexA, setT* centers, boolT) {
    auto* out = static_cast<Collected*>(qh->cpp_other);
    if (qh_setsize(qh, centers) != 2) {
        out->odd = true;
        return;
    }
    const auto* c0 = static_cast<const facetT*>(centers->e[0].p);
    const auto* c1 = static_cast<const facetT*>(centers->e[1].p);
    out->ridge_points.push_back({qh_pointid(qh, vertex->point), qh_pointid(qh, vertexA->point)});
    out->ridge_vertices.push_back({visitIndex(c0), visitIndex(c1)});
}

// Reads the diagram out of a finished Qhull run, the way the common scientific
// wrapper of Qhull reports it. Qhull's errors jump back here; only plain C
// locals live in this frame, and the output lives in the caller's.
int collect(qhT* qh, int numPoints, Collected* out) {
    // The first pass returns 0 and runs the body; a Qhull error longjmps back with a nonzero code,
    // and the reset below still runs.
    int exitcode = setjmp(qh->errexit);
    if (exitcode == 0) {
        // With NOerrexit False, Qhull may jump back to errexit; it is set back to True afterwards
        // so that no later error jumps into this finished frame.
        qh->NOerrexit = False;
        qh->cpp_other = out;
        // Builds each vertex's set of neighbouring facets, which both the ridge visit and the
        // region loop read.
        qh_vertexneighbors(qh);
        // Numbers the lower Delaunay facets (the Voronoi vertices) from 1 by visitid.
        qh_eachvoronoi_all(qh, nullptr, &visitRidge, qh->UPPERdelaunay, qh_RIDGEall, True);

        vertexT* vertex = qh->vertex_list;
        // The last entry of Qhull's vertex list is a sentinel, hence the check on next; the facet
        // loop below stops the same way.
        while (vertex != nullptr && vertex->next != nullptr) {
            qh_order_vertexneighbors(qh, vertex);
            int id = qh_pointid(qh, vertex->point);
            // Ids outside the input, such as the point at infinity that Qz adds, still get a
            // region appended, but no input point maps to it.
            if (id >= 0 && id < numPoints) {
                out->point_region[static_cast<std::size_t>(id)] =
                    static_cast<int>(out->regions.size());
                out->hasVertex[static_cast<std::size_t>(id)] = 1;
            }
            out->regions.emplace_back();
            bool infSeen = false;
            int count = qh_setsize(qh, vertex->neighbors);
            for (int k = 0; k < count; ++k) {
                const auto* neighbor = static_cast<const facetT*>(vertex->neighbors->e[k].p);
                int index = visitIndex(neighbor);
                if (index == -1) {
                    // Several unbounded facets around one vertex collapse into one -1: neighbours
                    // with indices 3, -1, -1, 5 give the region [3, -1, 5].
                    if (infSeen) continue;
                    infSeen = true;
                }
                out->regions.back().push_back(index);
            }
            // A region made only of infinity becomes empty.
            if (out->regions.back().size() == 1 && out->regions.back()[0] == -1) {
                out->regions.back().clear();
            }
            vertex = vertex->next;
        }

        facetT* facet = qh->facet_list;
        while (facet != nullptr && facet->next != nullptr) {
            // Only numbered facets are Voronoi vertices. qh_facetcenter allocates the
            // circumcentre, so it is freed with center_size once x and y are copied, and the
            // vector grows to the largest index seen.
            if (facet->visitid > 0) {
                pointT* center = qh_facetcenter(qh, facet->vertices);
                auto index = static_cast<std::size_t>(facet->visitid - 1);
                if (out->vertices.size() <= index) out->vertices.resize(index + 1);
                out->vertices[index] = Point{center[0], center[1]};
                qh_memfree(qh, center, qh->center_size);
            }
            facet = facet->next;
        }
    }
    qh->NOerrexit = True;
    qh->cpp_other = nullptr;
    return exitcode;
}

}  // namespace

std::optional<VoronoiDiagram> computeVoronoi(std::span<const Point> points) {
    const int n = static_cast<int>(points.size());
    // Fewer than three points cannot make a triangulation in the plane, so Qhull is not called at
    // all.
    if (n < 3) return std::nullopt;

    std::vector<coordT> coords;
    coords.reserve(points.size() * 2);
    for (const Point& p : points) {
        coords.push_back(p.x);
        coords.push_back(p.y);
    }

    FileHandle quiet = openQuietStream();
    Qhull qhull(quiet ? quiet.get() : stderr);
    qhT* qh = qhull.get();
    // qh_new_qhull takes a non-const char pointer, hence a writable array rather than a literal.
    char command[] = "qhull v Qbb Qc Qz";
    // False tells Qhull that it does not own coords, and the null output file means nothing is
    // printed.
    if (qh_new_qhull(qh, 2, n, coords.data(), False, command, nullptr,
                     quiet ? quiet.get() : stderr) != 0) {
        return std::nullopt;
    }

    Collected out;
    out.point_region.assign(points.size(), -1);
    out.hasVertex.assign(points.size(), 0);
    // A nonzero result from collect is a Qhull error that came back through longjmp.
    if (collect(qh, n, &out) != 0 || out.odd) return std::nullopt;
    for (char has : out.hasVertex) {
        if (!has) return std::nullopt;  // a point Qhull merged into another one's region
    }
    for (const auto& ridge : out.ridge_points) {
        // A ridge touching the extra point at infinity rejects the whole diagram.
        if (ridge[0] < 0 || ridge[0] >= n || ridge[1] < 0 || ridge[1] >= n) return std::nullopt;
    }

    VoronoiDiagram diagram;
    diagram.points.assign(points.begin(), points.end());
    diagram.vertices = std::move(out.vertices);
    diagram.regions = std::move(out.regions);
    diagram.point_region = std::move(out.point_region);
    diagram.ridge_points = std::move(out.ridge_points);
    diagram.ridge_vertices = std::move(out.ridge_vertices);
    return diagram;
}

// The plain mean of the coordinates: (0,0), (2,0) and (1,3) give (1,1).
Point pointsCentroid(const VoronoiDiagram& diagram) {
    Point centroid{0.0, 0.0};
    for (const Point& p : diagram.points) {
        centroid.x += p.x;
        centroid.y += p.y;
    }
    centroid.x /= static_cast<double>(diagram.points.size());
    centroid.y /= static_cast<double>(diagram.points.size());
    return centroid;
}

}  // namespace tivara
