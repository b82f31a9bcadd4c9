/*
 * Generates the module's model, studio environment and light mask into a temporary directory and
 * checks the written files against the panel's geometry tables. The fixture writes the files and
 * loads the binary glTF once, and the tests share that directory and model read-only. Small
 * helpers read vertex floats straight out of the glTF buffer, and the tests turn them into bounds,
 * winding checks and mean light. The printed legends are checked by sampling the face's texture at
 * model points through the file's own texture coordinates. Model z and file z have opposite signs,
 * so a comparison between the two negates one side.
 */
#include "module_assets.h"

#include "screens/connection/panel_control.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace vesk::assets {
namespace {

// Starts inside out, with lo at the largest double and hi at the most negative, so the first point
// added sets both. A box that got no points stays inside out and fails the size checks.
struct Box {
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                    -std::numeric_limits<double>::max()};
    void add(const double* p)
    {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
};

// Gives a pointer into the model's first buffer, valid as long as the model is. The data must be
// tightly packed floats, as neither stride nor component type is looked at. The count is in
// elements, not floats: 4 positions mean 12 floats.
const float* floats(const tinygltf::Model& model, int accessorIndex, std::size_t* count)
{
    const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(accessorIndex)];
    const tinygltf::BufferView& view =
        model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    *count = accessor.count;
    return reinterpret_cast<const float*>(model.buffers[0].data.data() + view.byteOffset +
                                          accessor.byteOffset);
}

// Every vertex of a node's mesh, in the file's space (translation applied).
std::vector<std::array<double, 3>> nodeVertices(const tinygltf::Model& model,
                                                const tinygltf::Node& node)
{
    std::vector<std::array<double, 3>> out;
    // A node without a translation counts as lying at the origin. Rotation, scale and parent nodes
    // are not applied, so the vertices are right only for nodes placed by translation alone.
    const double t[3] = {node.translation.size() == 3 ? node.translation[0] : 0,
                         node.translation.size() == 3 ? node.translation[1] : 0,
                         node.translation.size() == 3 ? node.translation[2] : 0};
    for (const tinygltf::Primitive& primitive :
         model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
        std::size_t count = 0;
        const float* p = floats(model, primitive.attributes.at("POSITION"), &count);
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back({p[i * 3] + t[0], p[i * 3 + 1] + t[1], p[i * 3 + 2] + t[2]});
        }
    }
    return out;
}

// The assets are written once for the suite: the lighting takes a while in a sanitized build.
class ModelAssetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Kept in static pointers because the suite's set-up runs without a fixture object. If
        // writing the assets fails, the model pointer stays null and SetUp fails the test before
        // it can be dereferenced.
        _dir = new QTemporaryDir;
        ASSERT_TRUE(_dir->isValid());
        std::string error;
        ASSERT_TRUE(writeModuleAssets(_dir->path().toStdString(), VESK_LEGEND_FONT, &error))
            << error;
        std::string warn;
        tinygltf::TinyGLTF loader;
        _model = new tinygltf::Model;
        ASSERT_TRUE(loader.LoadBinaryFromFile(_model, &error, &warn, path(moduleModelFile)))
            << error;
    }
    static void TearDownTestSuite()
    {
        delete _model;
        delete _dir;
    }
    void SetUp() override { ASSERT_NE(_model, nullptr); }
    static std::string path(const char* file)
    {
        return QDir(_dir->path()).filePath(QString::fromUtf8(file)).toStdString();
    }
    const tinygltf::Node* node(const std::string& name) const
    {
        // Returns the first node of that name, or null if there is none, so callers assert on the
        // result before using it.
        for (const tinygltf::Node& n : model().nodes) {
            if (n.name == name) {
                return &n;
            }
        }
        return nullptr;
    }
    static const tinygltf::Model& model() { return *_model; }

    static inline QTemporaryDir* _dir = nullptr;
    static inline tinygltf::Model* _model = nullptr;
};

TEST_F(ModelAssetsTest, EveryControlNodeSitsAtItsTablePositionWithItsSize)
{
    for (int i = 0; i < panelControlCount; ++i) {
        // The loop index is cast to the control, so the enumerators must run from 0 to
        // panelControlCount - 1 without gaps.
        const auto control = static_cast<PanelControl>(i);
        SCOPED_TRACE(panelControlName(control));
        const tinygltf::Node* n = node(panelControlName(control));
        ASSERT_NE(n, nullptr);
        const ModelPoint centre = panelCentre(control);
        // Asserted rather than expected, because glTF may leave out a translation and the next
        // lines index into it.
        ASSERT_EQ(n->translation.size(), 3u);
        // The file holds z negated.
        EXPECT_NEAR(n->translation[0], centre.x, 1e-9);
        EXPECT_NEAR(n->translation[1], centre.y, 1e-9);
        EXPECT_NEAR(n->translation[2], -centre.z, 1e-9);
        if (control == PanelControl::wifi) {
            continue; // the light window is checked by its corners
        }
        Box box;
        for (const auto& v : nodeVertices(model(), *n)) {
            box.add(v.data());
        }
        const PanelControlGeometry& g = panelGeometry(control);
        // x grows away from the viewer: the front of a control has the smaller x and its back
        // touches the panel face. Height runs along y and width along z.
        EXPECT_NEAR(box.lo[0], panelFrontX, 1e-6) << "front";
        EXPECT_NEAR(box.hi[0], panelFaceX, 1e-6) << "rests on the panel face";
        EXPECT_NEAR(box.hi[1] - box.lo[1], g.panelHeight, 1e-5);
        EXPECT_NEAR(box.hi[2] - box.lo[2], g.panelWidth, 1e-5);
        EXPECT_NEAR((box.hi[1] + box.lo[1]) / 2, g.panelY, 1e-5);
        // The centre changes sign with z, while the width above does not: a control from 0.1 to
        // 0.3 in the model lies from -0.3 to -0.1 in the file, still 0.2 wide but centred on -0.2.
        EXPECT_NEAR((box.hi[2] + box.lo[2]) / 2, -g.panelZ, 1e-5);
    }
}

TEST_F(ModelAssetsTest, LightWindowLiesOnItsCornersInFrontOfThePanel)
{
    const tinygltf::Node* n = node("wifi");
    ASSERT_NE(n, nullptr);
    const auto vertices = nodeVertices(model(), *n);
    // The table gives three corners; the fourth completes the parallelogram as B + C - A. With A
    // (0, 0), B (2, 0) and C (0, 1) it is (2, 1).
    const ModelPoint d{lightWindowB.x + lightWindowC.x - lightWindowA.x,
                       lightWindowB.y + lightWindowC.y - lightWindowA.y,
                       lightWindowB.z + lightWindowC.z - lightWindowA.z};
    for (const ModelPoint& corner : {lightWindowA, lightWindowB, lightWindowC, d}) {
        bool found = false;
        for (const auto& v : vertices) {
            // The corner's z is added, not subtracted, because the file's z is its negative and
            // the two cancel out at a match. The vertex order does not matter, only that some
            // vertex lies on the corner.
            found = found || (std::abs(v[0] - corner.x) < 1e-6 &&
                              std::abs(v[1] - corner.y) < 1e-6 && std::abs(v[2] + corner.z) < 1e-6);
        }
        EXPECT_TRUE(found) << corner.x << " " << corner.y << " " << corner.z;
    }
}

TEST_F(ModelAssetsTest, WholeModelHasTheModuleBoundsAndFacesOutward)
{
    Box box;
    std::size_t triangles = 0;
    for (const tinygltf::Node& n : model().nodes) {
        // Each node is taken to have a mesh; a node without one has mesh index -1, which would
        // index out of range here and below.
        for (const auto& v : nodeVertices(model(), n)) {
            box.add(v.data());
        }
        for (const tinygltf::Primitive& primitive :
             model().meshes[static_cast<std::size_t>(n.mesh)].primitives) {
            std::size_t count = 0;
            std::size_t normalCount = 0;
            const float* p = floats(model(), primitive.attributes.at("POSITION"), &count);
            const float* normal = floats(model(), primitive.attributes.at("NORMAL"), &normalCount);
            ASSERT_EQ(count, normalCount);
            const tinygltf::Accessor& ia =
                model().accessors[static_cast<std::size_t>(primitive.indices)];
            const tinygltf::BufferView& iv =
                model().bufferViews[static_cast<std::size_t>(ia.bufferView)];
            // Indices are read as unsigned 32-bit values, so a change of index type in the writer
            // has to be followed here.
            const auto* idx = reinterpret_cast<const std::uint32_t*>(
                model().buffers[0].data.data() + iv.byteOffset);
            triangles += ia.count / 3;
            // Counter-clockwise as written must agree with the written normals.
            for (std::size_t t = 0; t < ia.count; t += 3) {
                const float* a = p + idx[t] * 3;
                const float* b = p + idx[t + 1] * 3;
                const float* c = p + idx[t + 2] * 3;
                const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                // The cross product of two edges points to the side from which the corners run
                // counter-clockwise. For a (0, 0, 0), b (0, 0, 1) and c (0, 1, 0) it is (-1, 0,
                // 0), towards the viewer.
                const double cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                      e1[0] * e2[1] - e1[1] * e2[0]};
                const float* na = normal + idx[t] * 3;
                // Only the sign of the dot product matters, and the normal of the first corner
                // stands for the triangle. A triangle with no area gives 0 and fails as well.
                // Because the file's z is mirrored, a writer that forgot to swap the winding would
                // be caught here.
                ASSERT_GT(cr[0] * na[0] + cr[1] * na[1] + cr[2] * na[2], 0)
                    << n.name << " triangle " << t / 3;
            }
        }
    }
    EXPECT_LT(triangles, 50000u);
    EXPECT_NEAR(box.lo[0], panelFrontX, 1e-6);
    EXPECT_NEAR(box.hi[0], bodyBackX, 1e-6);
    EXPECT_NEAR(box.hi[1], bodyHalfHeight, 1e-6);
    EXPECT_NEAR(box.hi[2], bodyHalfDepth, 1e-6);
    // Half the diagonal of the bounding box is the radius of the sphere around it.
    double diagonal = 0;
    for (int k = 0; k < 3; ++k) {
        diagonal += (box.hi[k] - box.lo[k]) * (box.hi[k] - box.lo[k]);
    }
    EXPECT_GE(std::sqrt(diagonal) / 2, 0.88);
    for (const tinygltf::Material& material : model().materials) {
        EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor.size(), 4u) << material.name;
    }
}

// The panel face's texture as the file maps it: the face's texture coordinates are linear in
// the file's y and z, read back from its vertices.
class PrintedFace {
public:
    // Pools the vertices of every primitive that has texture coordinates and keeps the last
    // texture found. This works only while the panel face is the one part with such coordinates.
    // The image pointer leads into the model, which must outlive this object.
    explicit PrintedFace(const tinygltf::Model& model)
    {
        for (const tinygltf::Node& n : model.nodes) {
            for (const tinygltf::Primitive& primitive :
                 model.meshes[static_cast<std::size_t>(n.mesh)].primitives) {
                if (!primitive.attributes.count("TEXCOORD_0")) {
                    continue;
                }
                std::size_t count = 0;
                const float* p = floats(model, primitive.attributes.at("POSITION"), &count);
                const tinygltf::Accessor& a =
                    model
                        .accessors[static_cast<std::size_t>(primitive.attributes.at("TEXCOORD_0"))];
                const tinygltf::BufferView& view =
                    model.bufferViews[static_cast<std::size_t>(a.bufferView)];
                const auto* uv = reinterpret_cast<const float*>(model.buffers[0].data.data() +
                                                                view.byteOffset + a.byteOffset);
                for (std::size_t i = 0; i < count; ++i) {
                    _vertices.push_back({p[i * 3 + 1], p[i * 3 + 2], uv[i * 2], uv[i * 2 + 1]});
                }
                const int textureIndex =
                    model.materials[static_cast<std::size_t>(primitive.material)]
                        .pbrMetallicRoughness.baseColorTexture.index;
                if (textureIndex >= 0) {
                    _image = &model.images[static_cast<std::size_t>(
                        model.textures[static_cast<std::size_t>(textureIndex)].source)];
                }
            }
        }
    }
    // Must hold before greyAt is called, which dereferences the image and the extreme vertices
    // unchecked.
    bool valid() const { return _image && !_image->image.empty() && _vertices.size() >= 3; }

    // The texture's grey level at a model point of the face (model z, the file's negated).
    int greyAt(double y, double modelZ) const
    {
        const double z = -modelZ;
        // u and v by the face's two extreme vertices along each axis.
        const auto [zLo, zHi] = std::minmax_element(_vertices.begin(), _vertices.end(),
                                                    [](auto& a, auto& b) { return a[1] < b[1]; });
        const auto [yLo, yHi] = std::minmax_element(_vertices.begin(), _vertices.end(),
                                                    [](auto& a, auto& b) { return a[0] < b[0]; });
        // Linear interpolation between the two extreme vertices. With z from -0.2 to 0.2 and u
        // from 0 to 1, z = 0.1 gives u = 0.3 / 0.4 = 0.75, which is column 768 of a texture 1024
        // wide. If u falls as z grows, the same formula holds.
        const double u =
            (*zLo)[2] + ((*zHi)[2] - (*zLo)[2]) * (z - (*zLo)[1]) / ((*zHi)[1] - (*zLo)[1]);
        const double v =
            (*yLo)[3] + ((*yHi)[3] - (*yLo)[3]) * (y - (*yLo)[0]) / ((*yHi)[0] - (*yLo)[0]);
        // At u = 1 the product equals the width, one past the last column, so it is clamped; v is
        // treated the same way at the last row.
        const int x = std::clamp(static_cast<int>(u * _image->width), 0, _image->width - 1);
        const int row = std::clamp(static_cast<int>(v * _image->height), 0, _image->height - 1);
        const std::size_t at =
            static_cast<std::size_t>((row * _image->width + x) * _image->component);
        // The second channel, green, stands for the grey level, so the image needs at least two
        // channels per pixel.
        return _image->image[at + 1];
    }

private:
    std::vector<std::array<double, 4>> _vertices; // file y, file z, u, v
    const tinygltf::Image* _image = nullptr;
};

// The mean of the vertex colours (their green, the brightest channel of grey) of `node`'s
// vertices that face the viewer (normal -x) and lie in the plane x = `x`.
double frontLight(const tinygltf::Model& model, const tinygltf::Node& node, double x)
{
    double sum = 0;
    int count = 0;
    // Vertex positions are relative to the node, so its x offset is added before they are compared
    // with the plane.
    const double tx = node.translation.size() == 3 ? node.translation[0] : 0;
    for (const tinygltf::Primitive& primitive :
         model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
        std::size_t n = 0;
        const float* p = floats(model, primitive.attributes.at("POSITION"), &n);
        const float* normal = floats(model, primitive.attributes.at("NORMAL"), &n);
        const float* colour = floats(model, primitive.attributes.at("COLOR_0"), &n);
        for (std::size_t i = 0; i < n; ++i) {
            if (normal[i * 3] < -0.999 && std::abs(p[i * 3] + tx - x) < 1e-6) {
                sum += colour[i * 3 + 1];
                ++count;
            }
        }
    }
    // -1 means that no vertex matched. Real light is not negative, so callers can tell the two
    // apart.
    return count > 0 ? sum / count : -1;
}

TEST_F(ModelAssetsTest, EveryPartIsDrawnUnlitWithItsStudioLightInItsVertices)
{
    for (const tinygltf::Material& material : model().materials) {
        EXPECT_TRUE(material.extensions.count("KHR_materials_unlit")) << material.name;
        EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{1, 1, 1, 1}))
            << material.name;
    }
    for (const tinygltf::Node& n : model().nodes) {
        for (const tinygltf::Primitive& primitive :
             model().meshes[static_cast<std::size_t>(n.mesh)].primitives) {
            ASSERT_TRUE(primitive.attributes.count("COLOR_0")) << n.name;
            std::size_t positions = 0;
            std::size_t colours = 0;
            // Called only for the position count, which the colour count must equal; the returned
            // pointer is not needed.
            floats(model(), primitive.attributes.at("POSITION"), &positions);
            const float* c = floats(model(), primitive.attributes.at("COLOR_0"), &colours);
            ASSERT_EQ(colours, positions) << n.name;
            for (std::size_t i = 0; i < colours * 3; ++i) {
                // Linear light before tone mapping, which maps 5.6 to white.
                ASSERT_TRUE(std::isfinite(c[i]) && c[i] >= 0 && c[i] < 5.6) << n.name << " " << i;
            }
        }
    }
    // Seen from the front, the bright nut outshines the dark panel face, which still reads
    // lighter than the jack's hole.
    const tinygltf::Node* jack = node("port1");
    const tinygltf::Node* body = node("body");
    ASSERT_TRUE(jack && body);
    const double nut = frontLight(model(), *jack, panelFrontX);
    // A plane 60 percent of the way from the front of the jack back to the panel face: with the
    // front at 0 and the face at 10 it would lie at 6.
    const double hole = frontLight(model(), *jack, panelFrontX + 0.6 * (panelFaceX - panelFrontX));
    // The face is lit as its ink; the bare face's texture holds its share of that light.
    const PrintedFace face(model());
    ASSERT_TRUE(face.valid());
    // A point 0.002 inside the face's upper corner, where nothing is printed, gives the bare
    // background.
    const double texel = face.greyAt(bodyHalfHeight - 0.002, bodyHalfDepth - 0.002) / 255.0;
    // Texture values are sRGB encoded while vertex colours are linear, so the texel is decoded
    // before the two are multiplied. Grey 128 is 0.502 encoded and about 0.216 linear.
    const double share = texel <= 0.04045 ? texel / 12.92 : std::pow((texel + 0.055) / 1.055, 2.4);
    const double panel = frontLight(model(), *body, panelFaceX) * share;
    // Also rules out the -1 for no matching vertices, with which the last comparison would pass
    // without measuring anything.
    ASSERT_GT(hole, 0);
    EXPECT_GT(nut, 3 * panel);
    EXPECT_GT(panel, hole);
}

// Ink within a box under a control: the printed share, and where the widest gap between
// printed columns lies across the printed width (0 at its left end, 1 at its right).
struct Ink {
    double share = 0;
    double gap = 0.5;
};

// Samples the box on a 90 by 90 grid at the cell centres and calls a sample printed if it is more
// than 40 grey levels lighter than the bare face. Columns run from the viewer's left, which is the
// larger model z, so callers pass a left greater than right.
Ink inkUnder(const PrintedFace& face, double top, double bottom, double left, double right)
{
    constexpr int steps = 90;
    const int bare = face.greyAt(bodyHalfHeight - 0.002, bodyHalfDepth - 0.002);
    int printed = 0;
    std::array<bool, steps> column{};
    for (int j = 0; j < steps; ++j) {
        for (int i = 0; i < steps; ++i) {
            const double y = top + (bottom - top) * (i + 0.5) / steps;
            const double z = left + (right - left) * (j + 0.5) / steps; // from the viewer's left
            if (face.greyAt(y, z) - bare > 40) {
                ++printed;
                column[static_cast<std::size_t>(j)] = true;
            }
        }
    }
    Ink result{static_cast<double>(printed) / (steps * steps), 0.5};
    const auto first = std::find(column.begin(), column.end(), true);
    // The base of the reverse iterator lies one past the last printed column. With no ink, first
    // is the end and last the beginning, so the default gap of 0.5 is returned.
    const auto last = std::find(column.rbegin(), column.rend(), true).base();
    if (first >= last) {
        return result;
    }
    int bestStart = 0;
    int bestLength = 0;
    // Each pass measures the run of bare columns at `it`, then jumps to the next bare column. For
    // columns 1 1 0 0 0 1 the first pass finds length 0 and jumps to index 2, the second finds a
    // gap of 3 there, and the result is (2 + 1.5) / 6 = 0.58. Of equally wide gaps the first wins,
    // and solid print without a gap gives 0.
    for (auto it = first; it < last;) {
        const auto end = std::find(it, last, true);
        if (end - it > bestLength) {
            bestStart = static_cast<int>(it - first);
            bestLength = static_cast<int>(end - it);
        }
        it = std::find(end, last, false);
    }
    result.gap = (bestStart + bestLength / 2.0) / static_cast<double>(last - first);
    return result;
}

TEST_F(ModelAssetsTest, EachControlsLegendIsPrintedUnderItTheRightWayRound)
{
    const PrintedFace face(model());
    ASSERT_TRUE(face.valid()) << "the panel face carries no printed texture";
    for (int i = 0; i < panelControlCount; ++i) {
        const auto control = static_cast<PanelControl>(i);
        SCOPED_TRACE(panelControlName(control));
        const PanelControlGeometry& g = panelGeometry(control);
        // panelY is the control's centre and y points up, so this is its lower edge, where the
        // strip searched for the legend begins.
        const double top = g.panelY - g.panelHeight / 2;
        const Ink under = inkUnder(face, top, top - 0.036, g.panelZ + 0.075, g.panelZ - 0.075);
        if (control == PanelControl::wifi) {
            // Leaves room for stray samples: 0.005 of the 8100 is 40.5, so up to 40 may count as
            // printed.
            EXPECT_LT(under.share, 0.005) << "the status light has no legend";
            continue;
        }
        EXPECT_GT(under.share, 0.03) << "a legend under the control";
        // Nothing is printed above the top jack, where a legend turned upside down would land.
        if (control == PanelControl::port1) {
            // The strip runs from the top of the body down to 0.002 above the jack, whose upper
            // edge is its lower edge plus its height.
            EXPECT_LT(inkUnder(face, bodyHalfHeight, top + g.panelHeight + 0.002, g.panelZ + 0.075,
                               g.panelZ - 0.075)
                          .share,
                      0.005);
        }
    }
    // "CV 1" reads left to right: the space lies after the two wide letters, before the 1.
    const PanelControlGeometry& cv1 = panelGeometry(PanelControl::port1);
    const double top = cv1.panelY - cv1.panelHeight / 2;
    const Ink cv = inkUnder(face, top, top - 0.036, cv1.panelZ + 0.075, cv1.panelZ - 0.075);
    // Mirroring turns a gap at 0.7 into one at 0.3, so the threshold above the middle tells the
    // two directions apart.
    EXPECT_GT(cv.gap, 0.6) << "a mirrored legend has its space on the left";
}

TEST_F(ModelAssetsTest, StudioAndMaskAreWellFormed)
{
    QFile hdr(QString::fromStdString(path(studioEnvironmentFile)));
    ASSERT_TRUE(hdr.open(QIODevice::ReadOnly));
    // Only the text header is read. Its resolution line puts the height first: 256 rows of 512
    // pixels.
    const QByteArray head = hdr.read(128);
    EXPECT_TRUE(head.startsWith("#?RADIANCE\n"));
    EXPECT_TRUE(head.contains("FORMAT=32-bit_rle_rgbe"));
    EXPECT_TRUE(head.contains("\n-Y 256 +X 512\n"));

    const QImage mask(QString::fromStdString(path(wifiMaskFile)));
    // Asserted first, because the pixel reads below rely on these bounds.
    ASSERT_EQ(mask.size(), QSize(maskSize, maskSize));
    EXPECT_EQ(qAlpha(mask.pixel(64, 64)), 255);
    EXPECT_EQ(qAlpha(mask.pixel(0, 0)), 0);
    // Compares a coarse grid in the left half with its mirror image, column 0 with the last,
    // column 5 with the sixth from the right. The steps of 7 and 5 keep the number of reads small.
    for (int y = 0; y < maskSize; y += 7) {
        for (int x = 0; x < maskSize / 2; x += 5) {
            ASSERT_EQ(mask.pixel(x, y), mask.pixel(maskSize - 1 - x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(qRed(mask.pixel(64, 64)), 255);
}

// Writing into another directory shows that neither the path nor anything else that varies between
// runs gets into the files. Both runs happen in one process, with the same font.
TEST_F(ModelAssetsTest, TwoRunsWriteTheSameBytes)
{
    QTemporaryDir second;
    std::string error;
    ASSERT_TRUE(writeModuleAssets(second.path().toStdString(), VESK_LEGEND_FONT, &error)) << error;
    for (const char* file : {moduleModelFile, studioEnvironmentFile, wifiMaskFile}) {
        QFile a(QString::fromStdString(path(file)));
        QFile b(QDir(second.path()).filePath(QString::fromUtf8(file)));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << file;
        const QByteArray first = a.readAll();
        // Two empty files would compare equal, so the first must have content for the comparison
        // to mean anything.
        EXPECT_FALSE(first.isEmpty()) << file;
        EXPECT_EQ(first, b.readAll()) << file;
    }
}

} // namespace
} // namespace vesk::assets
