#include "exchange/mesh_export.h"

#include "document/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cogsmith {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kFinestMeshTol = 0.005; // mm: finer buys nothing a printer can show
constexpr double kMissingMeshTol = 0.01;
constexpr double kGap = 5; // mm between neighbouring parts on the plate
constexpr std::size_t kStlHeader = 80;
constexpr std::size_t kStlRecord = 50;

double unitScale(const ExportOptions& options) {
    return options.unitSystem == UnitSystem::Imperial ? 1 / kMmPerInch : 1;
}

// The normal of every triangle in mm, as the mesh builder defines it.
std::vector<std::array<double, 3>> faceNormals(const LaidOutMesh& mesh) {
    MeshData data;
    data.positions = mesh.positions;
    std::vector<std::array<double, 3>> normals;
    normals.reserve(mesh.triangles.size());
    for (const auto& t : mesh.triangles) normals.push_back(faceNormal(data, t));
    return normals;
}

class LittleEndian {
public:
    explicit LittleEndian(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void u16(std::uint16_t v) {
        bytes_[at_++] = static_cast<std::uint8_t>(v);
        bytes_[at_++] = static_cast<std::uint8_t>(v >> 8);
    }
    void f32(double v) {
        const float f = static_cast<float>(v);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        u32(bits);
    }
    void skip(std::size_t n) { at_ += n; }

private:
    std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

// Byte length of the white-space character starting at s[i] (0 when there is
// none): the ASCII spaces and the Unicode space characters, in UTF-8.
std::size_t whiteSpaceAt(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t j) { return j < s.size() ? static_cast<unsigned char>(s[j]) : 0u; };
    const unsigned c0 = byte(i), c1 = byte(i + 1), c2 = byte(i + 2);
    if (c0 == ' ' || (c0 >= '\t' && c0 <= '\r')) return 1;
    if (c0 == 0xC2 && c1 == 0xA0) return 2; // no-break space
    if (c0 == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3; // ogham space mark
    if (c0 == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;
    if (c0 == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3; // medium mathematical space
    if (c0 == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3; // ideographic space
    if (c0 == 0xEF && c1 == 0xBB && c2 == 0xBF) return 3; // zero width no-break space
    return 0;
}

// OBJ names end at white space, so each run of it becomes one "_".
std::string objectName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    bool inRun = false;
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t n = whiteSpaceAt(name, i)) {
            if (!inRun) out += '_';
            inRun = true;
            i += n;
        } else {
            out += name[i++];
            inRun = false;
        }
    }
    return out;
}

// Every point of the part's own outline and holes is finite.
bool finiteOutline(const ExportPart& part) {
    for (const Loop& loop : part.localLoops)
        for (const CubicSegment& segment : loop)
            for (const Point& p : segment)
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

} // namespace

double meshExportTolerance(const ExportOptions& options) {
    if (!std::isfinite(options.tolerance) || !(options.tolerance > 0)) return kMissingMeshTol;
    return std::max(kFinestMeshTol, options.tolerance);
}

MeshData buildPartMesh(const ExportPart& part, double tol) {
    return buildMesh(part.source, part.thickness, tol, part.localLoops);
}

std::vector<LaidOutMesh> layoutMeshes(const std::vector<ExportPart>& parts, double tol) {
    std::vector<LaidOutMesh> out;
    double cursor = 0;
    for (const ExportPart& part : parts) {
        if (!finiteOutline(part)) continue; // its solid would be whatever loops are left
        MeshData mesh = buildPartMesh(part, tol);
        const int count = static_cast<int>(mesh.positions.size());
        // A triangle pointing past the vertices could not be written.
        std::erase_if(mesh.triangles, [count](const std::array<int, 3>& t) {
            return std::any_of(t.begin(), t.end(), [count](int i) { return i < 0 || i >= count; });
        });
        if (mesh.triangles.empty()) continue; // nothing to print, and no room taken
        // A solid with a point at no finite place is no solid a printer could make.
        const auto finite = [](const std::array<double, 3>& p) {
            return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        };
        if (!std::all_of(mesh.positions.begin(), mesh.positions.end(), finite)) continue;

        double xMin = mesh.positions.front()[0], xMax = xMin, zMin = mesh.positions.front()[2];
        for (const auto& p : mesh.positions) {
            xMin = std::min(xMin, p[0]);
            xMax = std::max(xMax, p[0]);
            zMin = std::min(zMin, p[2]);
        }
        LaidOutMesh laid{part.name, std::move(mesh.positions), std::move(mesh.triangles)};
        for (auto& p : laid.positions) {
            p[0] += cursor - xMin;
            p[2] -= zMin;
        }
        out.push_back(std::move(laid));
        cursor += (xMax - xMin) + kGap;
    }
    return out;
}

std::vector<std::uint8_t> writeStl(const std::vector<LaidOutMesh>& meshes, const ExportOptions& options) {
    const double k = unitScale(options);
    std::size_t n = 0;
    for (const LaidOutMesh& m : meshes) n += m.triangles.size();

    std::vector<std::uint8_t> bytes(kStlHeader + 4 + kStlRecord * n, 0);
    static constexpr char kTitle[] = "Cogsmith 3 STL";
    std::memcpy(bytes.data(), kTitle, sizeof kTitle - 1);

    LittleEndian w(bytes);
    w.skip(kStlHeader);
    w.u32(static_cast<std::uint32_t>(n));
    for (const LaidOutMesh& m : meshes) {
        const auto normals = faceNormals(m);
        for (std::size_t j = 0; j < m.triangles.size(); ++j) {
            for (double c : normals[j]) w.f32(c); // unit length in any unit
            for (int v : m.triangles[j])
                for (double c : m.positions[static_cast<std::size_t>(v)]) w.f32(c * k);
            w.u16(0);
        }
    }
    return bytes;
}

std::string writeObj(const std::vector<LaidOutMesh>& meshes, const ExportOptions& options) {
    const double k = unitScale(options);
    const auto fmt5 = [](double v) { return fixedNumber(v, 5); };
    std::string out = options.unitSystem == UnitSystem::Imperial ? "# Cogsmith 3 OBJ (inches)\n" : "# Cogsmith 3 OBJ (millimetres)\n";
    std::size_t vertexBase = 0, normalBase = 0; // numbers of earlier parts, 1-based after them
    for (const LaidOutMesh& m : meshes) {
        out += "o " + objectName(m.name) + '\n';
        for (const auto& p : m.positions)
            out += "v " + fmt5(p[0] * k) + ' ' + fmt5(p[1] * k) + ' ' + fmt5(p[2] * k) + '\n';
        const auto normals = faceNormals(m);
        for (const auto& nrm : normals) out += "vn " + fmt5(nrm[0]) + ' ' + fmt5(nrm[1]) + ' ' + fmt5(nrm[2]) + '\n';
        for (std::size_t j = 0; j < m.triangles.size(); ++j) {
            const std::string normal = std::to_string(normalBase + j + 1);
            out += 'f';
            for (int v : m.triangles[j])
                out += ' ' + std::to_string(vertexBase + static_cast<std::size_t>(v) + 1) + "//" + normal;
            out += '\n';
        }
        vertexBase += m.positions.size();
        normalBase += m.triangles.size();
    }
    return out;
}

} // namespace cogsmith
