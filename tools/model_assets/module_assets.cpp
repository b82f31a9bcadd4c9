/*
 * Builds the preview files in one pass: shapes are assembled as triangles per part and material,
 * lit once on the processor, and written as a binary glTF whose vertex colours already hold the
 * light. moduleNodes() gives the geometry in model space, Viewer says from where a surface is
 * seen, and buildModuleModel() mirrors, shades and packs each vertex through GltfWriter. With a
 * usable font the panel face takes a second path, with the ink's light in its vertices and a
 * texture that darkens it. writeModuleAssets() drives this, then adds the studio environment and
 * the light mask, stopping at the first failure.
 */
#include "module_assets.h"

#include "screens/connection/panel_control.h"
#include "screens/model/device_pose.h"
#include "surface_shading.h"

#include <stb_image_write.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vesk::assets {

namespace {

// Qt Quick 3D draws +z on the right for a camera at -x, while the panel's right is -z in model
// space. The file therefore holds z negated, with normals and winding made for what is written,
// and the application crosses into the scene through that one negation.
ModelPoint toFile(ModelPoint p)
{
    // The same mirror serves points, normals and node origins, and applying it twice gives model
    // space back.
    return {p.x, p.y, -p.z};
}

ModelPoint operator+(ModelPoint a, ModelPoint b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
ModelPoint operator-(ModelPoint a, ModelPoint b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// The order of the arguments decides the side: cross(b - a, c - a) points to where a, b, c are
// seen to run counterclockwise, which triangle() relies on.
ModelPoint cross(ModelPoint a, ModelPoint b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(ModelPoint a, ModelPoint b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Fronts lie at the smaller x, so a face the user looks at has this normal.
constexpr ModelPoint towardsFront{-1, 0, 0};
constexpr int roundSegments = 40;

// Triangles in model space relative to a node origin; each triangle turns its front towards
// the normals it is given, so callers never think about winding.
class MeshBuilder {
public:
    // Stores three vertices per triangle and shares none, so a corner can have a different normal
    // in each triangle. The index loop in buildModuleModel() counts on these groups of three.
    void triangle(ModelPoint a, ModelPoint b, ModelPoint c, ModelPoint na, ModelPoint nb,
                  ModelPoint nc)
    {
        // The sum of the three normals stands for the wanted front. If the winding's own normal
        // points against it, two corners change places; the normals must move with them, or smooth
        // walls would be shaded with their neighbour's normal.
        if (dot(cross(b - a, c - a), na + nb + nc) < 0) {
            std::swap(b, c);
            std::swap(nb, nc);
        }
        for (const auto& [p, n] : {std::pair{a, na}, std::pair{b, nb}, std::pair{c, nc}}) {
            _positions.push_back(p);
            _normals.push_back(n);
        }
    }
    void triangle(ModelPoint a, ModelPoint b, ModelPoint c, ModelPoint n)
    {
        triangle(a, b, c, n, n, n);
    }
    // The corners must follow one another round the edge, since the quad is split along a-c. Given
    // crosswise, the two triangles would overlap and leave part of the area open.
    void quad(ModelPoint a, ModelPoint b, ModelPoint c, ModelPoint d, ModelPoint n)
    {
        triangle(a, b, c, n);
        triangle(a, c, d, n);
    }
    // An axis-aligned box without the faces listed in `skip` (bit 0: -x front).
    void box(ModelPoint lo, ModelPoint hi, bool withFront = true)
    {
        // One flag per axis picks a corner: p(1, 0, 1) is {hi.x, lo.y, hi.z}. The lower corner
        // must be the smaller one on each axis, as the normals below are fixed.
        const auto p = [&](int i, int j, int k) {
            return ModelPoint{i ? hi.x : lo.x, j ? hi.y : lo.y, k ? hi.z : lo.z};
        };
        // The face at lo.x can be left out where the caller lays its own surface in that plane, as
        // bodyNode() does for the panel with its opening.
        if (withFront) {
            quad(p(0, 0, 0), p(0, 1, 0), p(0, 1, 1), p(0, 0, 1), {-1, 0, 0});
        }
        quad(p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1), {1, 0, 0});
        quad(p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1), {0, -1, 0});
        quad(p(0, 1, 0), p(1, 1, 0), p(1, 1, 1), p(0, 1, 1), {0, 1, 0});
        quad(p(0, 0, 0), p(1, 0, 0), p(1, 1, 0), p(0, 1, 0), {0, 0, -1});
        quad(p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1), {0, 0, 1});
    }
    // The side wall of a prism along x around the origin's x axis; `outward` false for a hole.
    void prismWall(double x0, double x1, double radius, int segments, double phase, bool smooth,
                   bool outward = true)
    {
        // Only the normals are turned for a hole; triangle() then winds the wall to match. For the
        // same reason x0 and x1 may come in either order.
        const double sign = outward ? 1 : -1;
        for (int i = 0; i < segments; ++i) {
            // Angles start at +y and turn towards +z. With 6 segments and a phase of 30 degrees,
            // the first facet runs from 30 to 90 degrees.
            const double a0 = phase + 2 * std::numbers::pi * i / segments;
            const double a1 = phase + 2 * std::numbers::pi * (i + 1) / segments;
            const ModelPoint r0{0, std::cos(a0), std::sin(a0)};
            const ModelPoint r1{0, std::cos(a1), std::sin(a1)};
            const ModelPoint p00{x0, radius * r0.y, radius * r0.z};
            const ModelPoint p01{x1, radius * r0.y, radius * r0.z};
            const ModelPoint p10{x0, radius * r1.y, radius * r1.z};
            const ModelPoint p11{x1, radius * r1.y, radius * r1.z};
            ModelPoint n0{0, sign * r0.y, sign * r0.z};
            ModelPoint n1{0, sign * r1.y, sign * r1.z};
            // Smooth walls keep the radial normal of each edge, so neighbouring facets shade into
            // each other. Flat ones take the direction of the facet's middle for all corners, 60
            // degrees in the example above, which keeps the edges of a nut sharp.
            if (!smooth) {
                const double mid = (a0 + a1) / 2;
                n0 = n1 = {0, sign * std::cos(mid), sign * std::sin(mid)};
            }
            triangle(p00, p10, p11, n0, n1, n1);
            triangle(p00, p11, p01, n0, n1, n0);
        }
    }
    // A flat ring (or a disk when `inner` is 0) in the plane x facing -x.
    void ring(double x, double outer, double inner, int segments, double phase)
    {
        // The steps are those of prismWall(), so a ring and a wall with the same radius, segments
        // and phase meet at the same points.
        for (int i = 0; i < segments; ++i) {
            const double a0 = phase + 2 * std::numbers::pi * i / segments;
            const double a1 = phase + 2 * std::numbers::pi * (i + 1) / segments;
            const ModelPoint o0{x, outer * std::cos(a0), outer * std::sin(a0)};
            const ModelPoint o1{x, outer * std::cos(a1), outer * std::sin(a1)};
            // A disk is a fan around its centre. As a quad, its two inner corners would fall
            // together and one of its triangles would have no area.
            if (inner <= 0) {
                triangle({x, 0, 0}, o0, o1, towardsFront);
                continue;
            }
            const ModelPoint i0{x, inner * std::cos(a0), inner * std::sin(a0)};
            const ModelPoint i1{x, inner * std::cos(a1), inner * std::sin(a1)};
            quad(i0, o0, o1, i1, towardsFront);
        }
    }

    // Both lists run in step: entry i of one belongs to entry i of the other.
    const std::vector<ModelPoint>& positions() const { return _positions; }
    const std::vector<ModelPoint>& normals() const { return _normals; }

private:
    std::vector<ModelPoint> _positions;
    std::vector<ModelPoint> _normals;
};

// The values index `materials`, so the two must keep the same order; materialCount stays last
// because it gives the size of that array.
enum Material { body, panel, recess, metal, hole, buttonCap, lightWindow, materialCount };

// The surfaces as the renderer's metallic-roughness materials would describe them; the file holds
// their light in the studio instead (see surface_shading.h).
constexpr std::array<SurfaceMaterial, materialCount> materials{{
    {{0.055, 0.058, 0.064}, 0.75, 0.42}, // body
    {{0.12, 0.125, 0.135}, 0.55, 0.38},  // panel
    {{0.02, 0.02, 0.022}, 0.0, 0.8},     // recess
    {{0.78, 0.78, 0.8}, 1.0, 0.28},      // nuts and bezels
    {{0.006, 0.006, 0.007}, 0.0, 0.9},   // jack holes
    {{0.16, 0.16, 0.17}, 0.0, 0.55},     // button cap
    {{0.9, 0.92, 0.95}, 0.0, 0.22},      // light window
}};

// The legends' paint.
constexpr SurfaceMaterial ink{{0.86, 0.86, 0.84}, 0.0, 0.6};

// Where a surface is seen from: the overview camera for the surfaces that face it (the renderer
// takes the view direction from the camera's position, also for an orthographic camera); the
// raised camera of a close-up for the top and the bottom, which only close-ups show; else along
// the normal turned level, the way the turntable shows the sides and the back. A side seen at a
// grazing angle from the front would otherwise be lit for that angle all round the turn.
class Viewer {
public:
    Viewer()
    {
        // The bounds run from the fronts of the controls to the back of the body, so the radius
        // given to both cameras covers the parts that stand out too.
        const ModelBounds bounds{{panelFrontX, -bodyHalfHeight, -bodyHalfDepth},
                                 {bodyBackX, bodyHalfHeight, bodyHalfDepth}};
        const OrthographicCamera overview = cameraForPose(frameOverview(bounds), bounds.radius());
        const OrthographicCamera closeUp =
            cameraForPose(frameControl(PanelControl::port1, std::nullopt, false), bounds.radius());
        // The cameras are posed in model space but compared with points that are already mirrored,
        // so they are converted once here.
        _overview = scenePoint(overview.position);
        _closeUp = scenePoint(closeUp.position);
        const Direction target = scenePoint(overview.target);
        // Kept at unit length, so that its dot product with a unit normal is the cosine of the
        // angle between them.
        _looking =
            normalised({_overview.x - target.x, _overview.y - target.y, _overview.z - target.z});
    }
    // Both in the scene's space.
    Direction towardsViewer(Direction position, Direction normal) const
    {
        // The direction changes from vertex to vertex, because it runs from the vertex to the
        // camera's position.
        const auto towards = [&](Direction camera) {
            return normalised(
                {camera.x - position.x, camera.y - position.y, camera.z - position.z});
        };
        // A cosine above 0.5 means the surface is turned less than 60 degrees from the overview
        // camera. This test comes first, so a tilted surface that still faces the overview is lit
        // for it. `normal` must have unit length for both thresholds to hold.
        if (dot(_looking, normal) > 0.5) {
            return towards(_overview);
        }
        // The level part of a unit normal is short when the surface looks up or down: below 0.4 it
        // is within about 24 degrees of the vertical. Handling that case first also keeps the
        // division below away from zero.
        const double level = std::hypot(normal.x, normal.z);
        if (level < 0.4) {
            return towards(_closeUp);
        }
        // A normal of (0.6, 0.8, 0) that does not face the overview has a level part of 0.6 and
        // gives (1, 0, 0): the viewer stands level with the surface, straight before it.
        return {normal.x / level, 0, normal.z / level};
    }

private:
    static Direction scenePoint(ModelPoint p)
    {
        const ModelPoint s = toScene(p);
        return {s.x, s.y, s.z};
    }

    Direction _overview;
    Direction _closeUp;
    Direction _looking; // from the overview's target towards its camera
};

// The triangles of one node that share a material; their points are relative to the node's origin.
struct Part {
    Material material;
    MeshBuilder mesh;
};

// One node of the file before it is lit and mirrored. The origin is in model space, and adding it
// to a point of a part gives that point's place on the module.
struct NodeSpec {
    std::string name;
    ModelPoint origin;
    std::vector<Part> parts;
};

// Finds the node's part for a material or adds an empty one. Adding can move the parts in memory,
// so a reference from an earlier call must not be used after asking for a new material; the shape
// functions finish one part before they fetch the next.
Part& part(NodeSpec& node, Material material)
{
    for (Part& p : node.parts) {
        if (p.material == material) {
            return p;
        }
    }
    node.parts.push_back({material, {}});
    return node.parts.back();
}

constexpr double faceDepth = panelFaceX - panelFrontX; // 0.015: how far the fronts stand out

void jack(NodeSpec& node, const PanelControlGeometry& g)
{
    // The sizes all follow from the control's width: 0.1 gives a washer of radius 0.05, a nut of
    // 0.041 and a hole of 0.019. In depth, x runs from 0 at the front to faceDepth at the panel.
    const double washer = g.panelWidth / 2;
    const double nut = washer * 0.82;
    const double holeRadius = washer * 0.38;
    MeshBuilder& ring = part(node, metal).mesh;
    // A thin washer on the panel, the hex nut in front of it, a dark hole through both.
    ring.prismWall(faceDepth, faceDepth * 0.75, washer, roundSegments, 0, true);
    ring.ring(faceDepth * 0.75, washer, nut * 0.9, roundSegments, 0);
    // Six flat facets starting at 30 degrees put corners at both sides and flats at the top and
    // bottom.
    ring.prismWall(faceDepth * 0.75, 0, nut, 6, std::numbers::pi / 6, false);
    ring.ring(0, nut, holeRadius, 6 * 4, std::numbers::pi / 6);
    // The hole's wall faces its own axis. It ends at 0.6 * 0.015 = 0.009, still in front of the
    // panel's face at 0.015, so the face needs no cut behind a jack.
    ring.prismWall(0, faceDepth * 0.6, holeRadius, roundSegments, 0, true, false);
    // The dark disk is one percent wider than the hole, so no crack shows where it meets the wall.
    part(node, hole).mesh.ring(faceDepth * 0.6, holeRadius * 1.01, 0, roundSegments, 0);
}

void button(NodeSpec& node, const PanelControlGeometry& g)
{
    // The bezel stands 0.009 out from the panel and the cap the full 0.015, so the cap rises 0.006
    // above its rim.
    const double outer = g.panelWidth / 2;
    const double cap = outer * 0.66;
    MeshBuilder& bezel = part(node, metal).mesh;
    bezel.prismWall(faceDepth, faceDepth * 0.4, outer, roundSegments, 0, true);
    bezel.ring(faceDepth * 0.4, outer, cap * 1.04, roundSegments, 0);
    // The inner wall is 4 percent wider than the cap and goes down to the panel, which leaves a
    // narrow groove around the cap and keeps the two walls from lying in one another.
    bezel.prismWall(faceDepth * 0.4, faceDepth, cap * 1.04, roundSegments, 0, true, false);
    MeshBuilder& top = part(node, buttonCap).mesh;
    top.prismWall(faceDepth, 0, cap, roundSegments, 0, true);
    top.ring(0, cap, 0, roundSegments, 0);
}

void usbPort(NodeSpec& node, const PanelControlGeometry& g)
{
    // Half sizes, since the node's origin is the centre of the port. The opening takes half of the
    // width and 70 percent of the height.
    const double hz = g.panelWidth / 2;
    const double hy = g.panelHeight / 2;
    const double oz = hz * 0.5;
    const double oy = hy * 0.7;
    MeshBuilder& bezel = part(node, metal).mesh;
    // A frame around the opening, then the dark socket behind it.
    bezel.box({0, oy, -hz}, {faceDepth, hy, hz});
    // The bars above and below take the whole width, and the two side pieces fill only the height
    // between them, so the boxes touch without overlapping.
    bezel.box({0, -hy, -hz}, {faceDepth, -oy, hz});
    bezel.box({0, -oy, -hz}, {faceDepth, oy, -oz});
    bezel.box({0, -oy, oz}, {faceDepth, oy, hz});
    // The socket is a single dark quad at 0.7 of the depth. Like the jack's hole it stays in front
    // of the panel's face, which would otherwise hide it.
    part(node, hole)
        .mesh.quad({faceDepth * 0.7, -oy, -oz}, {faceDepth * 0.7, oy, -oz},
                   {faceDepth * 0.7, oy, oz}, {faceDepth * 0.7, -oy, oz}, towardsFront);
}

void statusLight(NodeSpec& node)
{
    // The table gives three corners; the fourth completes the parallelogram. In a plane, A (0, 0),
    // B (1, 0) and C (0, 1) give D (1, 1).
    const ModelPoint d = lightWindowB + lightWindowC - lightWindowA;
    const ModelPoint n = cross(lightWindowB - lightWindowA, lightWindowC - lightWindowA);
    // The sign of the cross product depends on the order of the corners, so the normal is turned
    // to the front if needed. It is then brought to unit length, because buildModuleModel() writes
    // it to the file as it is.
    const ModelPoint front = dot(n, towardsFront) > 0 ? n : ModelPoint{-n.x, -n.y, -n.z};
    const double length = std::sqrt(dot(front, front));
    const ModelPoint unit{front.x / length, front.y / length, front.z / length};
    // The corners are in model space while a part is relative to its node, hence the subtraction.
    // They go A, B, D, C, round the edge, as quad() requires.
    part(node, lightWindow)
        .mesh.quad(lightWindowA - node.origin, lightWindowB - node.origin, d - node.origin,
                   lightWindowC - node.origin, unit);
}

// The light window sits in a recess cut into the panel face, so the slightly tilted window never
// sinks behind the face.
struct Opening {
    // A rectangle in the plane of the panel face, in model space, with y0 below y1 and z0 below
    // z1.
    double y0, y1, z0, z1;
};

// Heights come from A and C and depths from A and B, so this relies on the edge A-C running along
// y and A-B along z. Either corner of a pair may be the larger one.
Opening lightOpening()
{
    constexpr double margin = 0.004;
    const double y0 = std::min(lightWindowC.y, lightWindowA.y) - margin;
    const double y1 = std::max(lightWindowC.y, lightWindowA.y) + margin;
    const double z0 = std::min(lightWindowA.z, lightWindowB.z) - margin;
    const double z1 = std::max(lightWindowA.z, lightWindowB.z) + margin;
    return {y0, y1, z0, z1};
}

NodeSpec bodyNode()
{
    // The origin is zero, so the points of this node are plain model coordinates.
    NodeSpec node{"body", {0, 0, 0}, {}};
    const double h = bodyHalfHeight;
    const double d = bodyHalfDepth;
    // The box leaves its front open for the four quads below. A closed front would lie in the same
    // plane as they do and cover the recess.
    part(node, body).mesh.box({panelFaceX, -h, -d}, {bodyBackX, h, d}, false);
    const Opening o = lightOpening();
    const double x = panelFaceX;
    MeshBuilder& face = part(node, panel).mesh;
    // The face is laid around the opening: full-width strips above and below it, then the pieces
    // at both sides between o.y0 and o.y1. These are the quads with the panel material, the ones
    // that carry the legends.
    face.quad({x, o.y1, -d}, {x, h, -d}, {x, h, d}, {x, o.y1, d}, towardsFront);
    face.quad({x, -h, -d}, {x, o.y0, -d}, {x, o.y0, d}, {x, -h, d}, towardsFront);
    face.quad({x, o.y0, -d}, {x, o.y1, -d}, {x, o.y1, o.z0}, {x, o.y0, o.z0}, towardsFront);
    face.quad({x, o.y0, o.z1}, {x, o.y1, o.z1}, {x, o.y1, d}, {x, o.y0, d}, towardsFront);
    constexpr double recessDepth = 0.012;
    const double back = x + recessDepth;
    MeshBuilder& walls = part(node, recess).mesh;
    // The recess is seen from inside: its back looks to the front, and each of its four walls
    // looks towards the middle of the opening, so the upper one has a normal pointing down.
    walls.quad({back, o.y0, o.z0}, {back, o.y1, o.z0}, {back, o.y1, o.z1}, {back, o.y0, o.z1},
               towardsFront);
    walls.quad({x, o.y1, o.z0}, {back, o.y1, o.z0}, {back, o.y1, o.z1}, {x, o.y1, o.z1},
               {0, -1, 0});
    walls.quad({x, o.y0, o.z0}, {back, o.y0, o.z0}, {back, o.y0, o.z1}, {x, o.y0, o.z1}, {0, 1, 0});
    walls.quad({x, o.y0, o.z0}, {back, o.y0, o.z0}, {back, o.y1, o.z0}, {x, o.y1, o.z0}, {0, 0, 1});
    walls.quad({x, o.y0, o.z1}, {back, o.y0, o.z1}, {back, o.y1, o.z1}, {x, o.y1, o.z1},
               {0, 0, -1});
    return node;
}

std::vector<NodeSpec> moduleNodes()
{
    std::vector<NodeSpec> nodes;
    nodes.push_back(bodyNode());
    // The loop relies on the controls being numbered from 0 without gaps. The body comes first,
    // then the controls in the order of their values.
    for (int i = 0; i < panelControlCount; ++i) {
        const auto control = static_cast<PanelControl>(i);
        NodeSpec node{panelControlName(control), panelCentre(control), {}};
        const PanelControlGeometry& g = panelGeometry(control);
        switch (control) {
        case PanelControl::usb:
            usbPort(node, g);
            break;
        case PanelControl::func:
            button(node, g);
            break;
        case PanelControl::wifi:
            statusLight(node);
            break;
        // A control without a case of its own is drawn as a jack, including one added to the table
        // later.
        default:
            jack(node, g);
            break;
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// Packs all binary data into the model's first buffer and returns indices for the caller to link.
// The constructor adds that buffer, so a model takes one writer, made before other buffers, and
// the model must outlive it.
class GltfWriter {
public:
    explicit GltfWriter(tinygltf::Model& model) : _model(model) { _model.buffers.emplace_back(); }

    // `count` is the number of vertices, a third of the number of values.
    int addFloats(const std::vector<float>& values, int count, bool withBounds)
    {
        const int view =
            addView(values.data(), values.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
        tinygltf::Accessor accessor;
        accessor.bufferView = view;
        accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        accessor.count = static_cast<std::size_t>(count);
        accessor.type = TINYGLTF_TYPE_VEC3;
        // glTF requires bounds for positions, and a viewer can use them to frame or cull the mesh.
        // They are taken from the floats as stored, so rounding from double cannot put a vertex
        // outside them. An empty list would keep the reversed start values; the caller skips empty
        // meshes.
        if (withBounds) {
            accessor.minValues = {1e9, 1e9, 1e9};
            accessor.maxValues = {-1e9, -1e9, -1e9};
            for (int i = 0; i < count; ++i) {
                for (int k = 0; k < 3; ++k) {
                    const double v = values[static_cast<std::size_t>(i * 3 + k)];
                    accessor.minValues[k] = std::min(accessor.minValues[k], v);
                    accessor.maxValues[k] = std::max(accessor.maxValues[k], v);
                }
            }
        }
        _model.accessors.push_back(accessor);
        return static_cast<int>(_model.accessors.size() - 1);
    }

    // Two floats per vertex instead of three, hence the separate function.
    int addUvs(const std::vector<float>& values)
    {
        const int view =
            addView(values.data(), values.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
        tinygltf::Accessor accessor;
        accessor.bufferView = view;
        accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        accessor.count = values.size() / 2;
        accessor.type = TINYGLTF_TYPE_VEC2;
        _model.accessors.push_back(accessor);
        return static_cast<int>(_model.accessors.size() - 1);
    }

    // An image held in the file's buffer.
    int addImage(const std::vector<std::uint8_t>& png)
    {
        tinygltf::Image image;
        image.name = "legends";
        image.mimeType = "image/png";
        // An image is neither vertex nor index data, so its view gets no target.
        image.bufferView = addView(png.data(), png.size(), 0);
        _model.images.push_back(image);
        return static_cast<int>(_model.images.size() - 1);
    }

    // Indices are 32 bits wide, so they suit any mesh size here, and their view needs the element
    // target instead of the vertex one.
    int addIndices(const std::vector<std::uint32_t>& indices)
    {
        const int view = addView(indices.data(), indices.size() * sizeof(std::uint32_t),
                                 TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        tinygltf::Accessor accessor;
        accessor.bufferView = view;
        accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        accessor.count = indices.size();
        accessor.type = TINYGLTF_TYPE_SCALAR;
        _model.accessors.push_back(accessor);
        return static_cast<int>(_model.accessors.size() - 1);
    }

private:
    int addView(const void* data, std::size_t bytes, int target)
    {
        std::vector<unsigned char>& buffer = _model.buffers[0].data;
        // The offset is taken before the buffer grows. The view's length leaves out the padding
        // added afterwards: 10 bytes at offset 0 give a length of 10, and the next view starts at
        // 12.
        const std::size_t offset = buffer.size();
        buffer.resize(offset + bytes);
        std::memcpy(buffer.data() + offset, data, bytes);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = offset;
        view.byteLength = bytes;
        view.target = target;
        // Views of images start on a word, as the format asks of every view.
        buffer.resize((buffer.size() + 3) / 4 * 4, 0);
        _model.bufferViews.push_back(view);
        return static_cast<int>(_model.bufferViews.size() - 1);
    }

    tinygltf::Model& _model;
};

// The sRGB curve, because glTF reads a base colour texture as sRGB and turns it back to linear
// light. 0.5 becomes 188; values outside 0 to 1 are held to the ends first, so the byte cannot
// wrap.
std::uint8_t encodedByte(double linear)
{
    const double c = std::clamp(linear, 0.0, 1.0);
    const double encoded = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(encoded * 255));
}

// The panel face's texture: the renderer multiplies it with the vertex colours, which hold the
// ink's light, so the bare face holds the panel's light as a share of the ink's.
std::vector<std::uint8_t> legendTexture(const LegendFont& font, Rgb panelLight, Rgb inkLight)
{
    const std::vector<std::uint8_t> coverage = legendCoverage(font);
    // The ink's light is the divisor, so it must not be zero in any channel. A panel brighter than
    // the ink would give a share above 1, which encodedByte() cuts off.
    const double share[3] = {panelLight.r / inkLight.r, panelLight.g / inkLight.g,
                             panelLight.b / inkLight.b};
    std::vector<std::uint8_t> rgb;
    rgb.reserve(coverage.size() * 3);
    for (const std::uint8_t c : coverage) {
        const double t = c / 255.0;
        for (const double s : share) {
            // Goes from the share, where nothing is printed, to 1 under full ink. With a panel
            // light of 0.1 and an ink light of 0.8 the share is 0.125; half coverage gives 0.5625,
            // and times 0.8 that is 0.45, midway between the two. The mix is made in linear light,
            // before encoding.
            rgb.push_back(encodedByte(s + (1 - s) * t));
        }
    }
    std::vector<std::uint8_t> png;
    // The encoder may hand over its output in pieces, so each is appended. The callback is a plain
    // function pointer and cannot capture, so the vector travels as its context.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, legendWidth, legendHeight, 3, rgb.data(), legendWidth * 3);
    return png;
}

// The vertices of one primitive as flat lists in step: three floats each for position, normal and
// colour, two for uvs. The uvs stay empty except on the printed face.
struct PrimitiveData {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> colours;
    std::vector<float> uvs;
};

} // namespace

tinygltf::Model buildModuleModel(const LegendFont* font)
{
    // A null font and one that could not be read both give a bare panel; telling them apart is
    // left to the caller.
    const bool legends = font && font->valid();
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "vesk-control model_assets";
    // Unlit materials: every vertex carries the light its surface sends to the viewer.
    const auto unlit = [&](const char* name) {
        tinygltf::Material material;
        material.name = name;
        // A factor of one leaves the vertex colours unchanged. The extension's empty object is
        // what tells a viewer to add no light of its own.
        material.pbrMetallicRoughness.baseColorFactor = {1, 1, 1, 1};
        material.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
        model.materials.push_back(material);
        return static_cast<int>(model.materials.size() - 1);
    };
    const int lit = unlit("studio lit");
    model.extensionsUsed.push_back("KHR_materials_unlit");
    const StudioProbe probe;
    const Viewer viewer;
    GltfWriter writer(model);
    int printed = -1;
    if (legends) {
        const Direction front{-1, 0, 0};
        const Direction centre{panelFaceX, 0, 0};
        // The ratio of panel to ink is measured once, at the centre of the face, and used for the
        // whole texture. Both vectors have z = 0, so they are the same in model space and in the
        // file.
        const Direction towards = viewer.towardsViewer(centre, front);
        const Rgb panelLight = shadeSurface(materials[panel], front, towards, probe);
        const Rgb inkLight = shadeSurface(ink, front, towards, probe);
        printed = unlit("printed panel");
        tinygltf::Texture texture;
        texture.source = writer.addImage(legendTexture(*font, panelLight, inkLight));
        tinygltf::Sampler sampler;
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        // Mipmaps keep the small letters from flickering when the module is drawn small; clamping
        // keeps opposite edges of the face from mixing.
        sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        sampler.wrapS = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
        sampler.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
        model.samplers.push_back(sampler);
        // This is the model's first sampler and first texture, so the index of both is 0.
        texture.sampler = 0;
        model.textures.push_back(texture);
        model.materials[static_cast<std::size_t>(printed)]
            .pbrMetallicRoughness.baseColorTexture.index = 0;
    }
    tinygltf::Scene scene;
    scene.name = "QV Vesk";
    for (const NodeSpec& spec : moduleNodes()) {
        // Each node is gathered into at most two primitives, one per glTF material, whatever
        // number of parts it has: surface differences are already in the vertex colours.
        PrimitiveData plain;
        PrimitiveData face;
        for (const Part& p : spec.parts) {
            const bool onFace = legends && p.material == panel;
            PrimitiveData& out = onFace ? face : plain;
            // The face is lit as the ink; its texture darkens it where nothing is printed.
            const SurfaceMaterial& surface =
                onFace ? ink : materials[static_cast<std::size_t>(p.material)];
            for (std::size_t i = 0; i < p.mesh.positions().size(); ++i) {
                // The file gets the point relative to its node, while the light needs its place on
                // the module. At an origin z of 0.2, a point at 0.05 is written as -0.05 but lit
                // at -0.25.
                const ModelPoint f = toFile(p.mesh.positions()[i]);
                out.positions.insert(
                    out.positions.end(),
                    {static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(f.z)});
                const ModelPoint fn = toFile(p.mesh.normals()[i]);
                out.normals.insert(
                    out.normals.end(),
                    {static_cast<float>(fn.x), static_cast<float>(fn.y), static_cast<float>(fn.z)});
                const Direction normal = normalised({fn.x, fn.y, fn.z});
                const ModelPoint world = toFile(p.mesh.positions()[i] + spec.origin);
                const Rgb light =
                    shadeSurface(surface, normal,
                                 viewer.towardsViewer({world.x, world.y, world.z}, normal), probe);
                // Vertex colours are linear in glTF, so they do not pass through encodedByte() as
                // the texture does.
                out.colours.insert(out.colours.end(),
                                   {static_cast<float>(light.r), static_cast<float>(light.g),
                                    static_cast<float>(light.b)});
                if (onFace) {
                    // The texture is laid out in model space, so this takes the point before the
                    // mirror; the mirrored one would print the legends backwards.
                    const ModelPoint m = p.mesh.positions()[i] + spec.origin;
                    const PanelUv uv = panelUv(m.y, m.z);
                    out.uvs.insert(out.uvs.end(),
                                   {static_cast<float>(uv.u), static_cast<float>(uv.v)});
                }
            }
        }
        tinygltf::Mesh mesh;
        mesh.name = spec.name;
        for (PrimitiveData* data : {&plain, &face}) {
            if (data->positions.empty()) {
                continue;
            }
            // Negating z mirrors the triangles, so each is written in the opposite order.
            const auto count = static_cast<std::uint32_t>(data->positions.size() / 3);
            std::vector<std::uint32_t> indices;
            // Vertices are not shared, so the indices just count up in threes with the last two
            // exchanged: the first triangle is 0, 2, 1.
            for (std::uint32_t i = 0; i < count; i += 3) {
                indices.insert(indices.end(), {i, i + 2, i + 1});
            }
            tinygltf::Primitive primitive;
            primitive.mode = TINYGLTF_MODE_TRIANGLES;
            primitive.material = data == &face ? printed : lit;
            primitive.attributes["POSITION"] =
                writer.addFloats(data->positions, static_cast<int>(count), true);
            primitive.attributes["NORMAL"] =
                writer.addFloats(data->normals, static_cast<int>(count), false);
            primitive.attributes["COLOR_0"] =
                writer.addFloats(data->colours, static_cast<int>(count), false);
            if (!data->uvs.empty()) {
                primitive.attributes["TEXCOORD_0"] = writer.addUvs(data->uvs);
            }
            primitive.indices = writer.addIndices(indices);
            mesh.primitives.push_back(primitive);
        }
        model.meshes.push_back(mesh);
        tinygltf::Node node;
        node.name = spec.name;
        node.mesh = static_cast<int>(model.meshes.size() - 1);
        const ModelPoint origin = toFile(spec.origin);
        // The body sits at the origin and needs no translation. Its mirrored z is -0.0, which
        // compares equal to zero.
        if (origin != ModelPoint{}) {
            node.translation = {origin.x, origin.y, origin.z};
        }
        model.nodes.push_back(node);
        scene.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
    }
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    return model;
}

std::vector<std::uint8_t> wifiMask()
{
    // A soft-edged rounded window: full inside, falling off over the outer fifth.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(maskSize * maskSize * 4));
    const double half = maskSize / 2.0;
    for (int y = 0; y < maskSize; ++y) {
        for (int x = 0; x < maskSize; ++x) {
            // Distance of the pixel's centre from the middle, as a share of half the width: 0.992
            // for the first column, 0.008 for the two middle ones.
            const double dx = std::abs(x + 0.5 - half) / half;
            const double dy = std::abs(y + 0.5 - half) / half;
            // The fourth powers make the lines of equal distance rounded squares. The middle of an
            // edge is at about 1, a corner near 1.19 and so fully transparent.
            const double d = std::pow(std::pow(dx, 4) + std::pow(dy, 4), 0.25);
            // Alpha is full up to a distance of 0.65 and gone at 1. Halfway, at 0.825, t is 0.5
            // and so is alpha; the cubic below flattens both ends so the fade shows no visible
            // edge.
            const double t = std::clamp((1.0 - d) / 0.35, 0.0, 1.0);
            const double alpha = t * t * (3 - 2 * t);
            std::uint8_t* px = &pixels[static_cast<std::size_t>((y * maskSize + x) * 4)];
            // Transparent pixels are white too, so filtering between neighbours changes only the
            // alpha and draws no dark rim.
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
    return pixels;
}

// `error` must not be null, as failures write to it unchecked. The folder is not created here, and
// files written before a failure stay in place.
bool writeModuleAssets(const std::string& directory, const std::string& fontPath,
                       std::string* error)
{
    const std::string glb = directory + "/" + moduleModelFile;
    const std::string hdr = directory + "/" + studioEnvironmentFile;
    const std::string png = directory + "/" + wifiMaskFile;
    const LegendFont font(fontPath);
    // An empty path asks for a bare panel, but a path without a usable font is an error. Without
    // this test buildModuleModel() would silently leave the legends out.
    if (!fontPath.empty() && !font.valid()) {
        *error = "could not read the font " + fontPath;
        return false;
    }
    tinygltf::Model model = buildModuleModel(fontPath.empty() ? nullptr : &font);
    tinygltf::TinyGLTF gltf;
    // The flags in order: images not embedded as text, buffers embedded, no pretty printing,
    // binary output. The result is one self-contained file.
    if (!gltf.WriteGltfSceneToFile(&model, glb, false, true, false, true)) {
        *error = "could not write " + glb;
        return false;
    }
    const std::vector<float> studio = studioEnvironment();
    if (!stbi_write_hdr(hdr.c_str(), studioWidth, studioHeight, 3, studio.data())) {
        *error = "could not write " + hdr;
        return false;
    }
    const std::vector<std::uint8_t> mask = wifiMask();
    // The last argument is the length of a row in bytes, 128 * 4 = 512.
    if (!stbi_write_png(png.c_str(), maskSize, maskSize, 4, mask.data(), maskSize * 4)) {
        *error = "could not write " + png;
        return false;
    }
    return true;
}

} // namespace vesk::assets
