/*
 * Builds and draws the grid face and its base. The constructor sizes the lists, BuildGeometry lays
 * out a columns × rows grid with one rest record per drawn vertex, and Render sets camera,
 * material, light and states before the virtual Draw sends the triangles. Each rest record carries
 * the index of the first vertex on its grid point, so WalkGrid runs a kernel once per point and
 * copies the result, while WalkEveryVertex runs it per vertex. CellAlpha and DrawTiles rely on
 * each cell's six front vertices starting at 6 × (column + row × Columns), with all back cells
 * after the front.
 */
#include "TaloFace1.h"

#include "TaloExchangeTexture.h"
#include "TaloFace.h"
#include "TaloPublic.h"
#include "kvDx8.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

D3DXMATRIX Multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &a, &b);
    return m;
}

// Alpha a over black, the colour the fades write.
D3DCOLOR FadeColor(float level) {
    // The level becomes a byte in the alpha channel, with red, green and blue at zero: 0.5 gives
    // 127, so 0x7F000000.
    return D3DCOLOR(uint32_t(level * 255) << 24);
}

} // namespace

// ---- TTaloBaseFace ----

TTaloBaseFace::TTaloBaseFace(TkvDx8* dx8, float width, float height, bool overlay) {
    // Set before the device check, so World holds the identity even on a face built without a
    // device.
    D3DXMatrixIdentity(&World);
    // Without a device, Width and Height stay 0 and HasDevice stays false.
    if (!dx8 || !dx8->Device) return;
    Dx8 = dx8;
    Width = width;
    Height = height;
    Overlay = overlay;
}

bool TTaloBaseFace::HasDevice() const {
    return Dx8 && Dx8->Device;
}

void TTaloBaseFace::InitMaterial() {
    Material = D3DMATERIAL8{};
    TaloPublic::RandomMaterialColor(Material.Diffuse);
    Material.Ambient = Material.Diffuse;
    const D3DCOLORVALUE& d = Material.Diffuse;
    // Emissive is the diffuse divided by 1.5, alpha included: a diffuse red of 0.9 glows at 0.6
    // with no light at all.
    Material.Emissive = {d.r / 1.5f, d.g / 1.5f, d.b / 1.5f, d.a / 1.5f};
    Material.Specular = {0.8f, 0.8f, 0.8f, 1.0f};
    Material.Power = 40;
}

void TTaloBaseFace::InitLight() {
    Light = D3DLIGHT8{};
    Light.Type = D3DLIGHT_DIRECTIONAL;
    Light.Diffuse = {1, 1, 1, 1};
    Light.Specular = {0.8f, 0.8f, 0.8f, 0.8f};
    Light.Direction = {0.7f, -0.5f, 0.4f};
    Light.Range = 10;
}

bool TTaloBaseFace::SetCamera() {
    return HasDevice() &&
           kvD3D::SetFrontCamera(*Dx8->Device, -0.001f, TaloPublic::SceneAspect, 10, 200);
}

bool TTaloBaseFace::SetWorld(float x, float y, float z, float rx, float ry, float rz) {
    if (!HasDevice()) return false;
    D3DXMATRIX m, r;
    // In D3DX row-vector order, m × R(y) × R(z) × T turns a point about x first and moves it last.
    // A zero y or z angle skips its multiplication, which would only multiply by the identity.
    D3DXMatrixRotationX(&m, rx);
    if (ry != 0) m = Multiply(m, *D3DXMatrixRotationY(&r, ry));
    if (rz != 0) m = Multiply(m, *D3DXMatrixRotationZ(&r, rz));
    World = Multiply(m, Translation(x, y, z));
    // World is stored even when the one-shot matrix overrides it, so the next draw without a
    // one-shot uses it. The one-shot pointer is not cleared here; the base Draw clears it.
    return SUCCEEDED(Dx8->Device->SetTransform(D3DTS_WORLD, OneShotWorld ? OneShotWorld : &World));
}

bool TTaloBaseFace::ApplyLight() {
    if (!HasDevice()) return false;
    // The && calls LightEnable only after SetLight on slot 0 succeeded.
    return SUCCEEDED(Dx8->Device->SetLight(0, &Light)) && SUCCEEDED(Dx8->Device->LightEnable(0, 1));
}

bool TTaloBaseFace::ApplyMaterial() {
    return HasDevice() && SUCCEEDED(Dx8->Device->SetMaterial(&Material));
}

bool SetPictureStates(IDirect3DDevice8& d, bool specular, DWORD alpha1, DWORD alpha2) {
    const bool format = SUCCEEDED(d.SetVertexShader(kvFVF_PosNormalDiffuseTex));
    const bool stage =
        kvD3D::SetStageZero(d, {D3DTOP_MODULATE, alpha1, alpha2, D3DTOP_SELECTARG1, D3DTA_TEXTURE});
    // Every render state is set even if an earlier one fails, because the array is filled before
    // all_of checks it. The result is false if any call failed.
    const HRESULT results[] = {
        d.SetRenderState(D3DRS_LIGHTING, 1),
        d.SetRenderState(D3DRS_SPECULARENABLE, specular ? 1 : 0),
        d.SetRenderState(D3DRS_AMBIENT, 0x00202020),
        d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW),
        d.SetRenderState(D3DRS_ZWRITEENABLE, 1),
        d.SetRenderState(D3DRS_ALPHAREF, 1),
        d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL),
        d.SetRenderState(D3DRS_ALPHATESTENABLE, 1),
        d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1),
        d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
        d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
    };
    return format && stage && std::all_of(std::begin(results), std::end(results), [](HRESULT hr) {
               return SUCCEEDED(hr);
           });
}

bool TTaloBaseFace::SetRenderStates() {
    if (!HasDevice()) return false;
    // Texture alpha times the vertex alpha, which carries the fades; the order of the two
    // arguments does not change the product.
    return SetPictureStates(*Dx8->Device, true, Overlay ? D3DTA_TEXTURE : D3DTA_DIFFUSE,
                            Overlay ? D3DTA_DIFFUSE : D3DTA_TEXTURE);
}

bool TTaloBaseFace::Draw() {
    OneShotWorld = nullptr;
    // The one-shot matrix is dropped before the checks, so a failed or skipped draw does not carry
    // it into the next one. With fewer than six vertices, the two triangles cannot be drawn.
    if (!HasDevice() || Vertices.size() < 6) return false;
    return SUCCEEDED(
        Dx8->Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, Vertices.data(), sizeof(TkvVertex)));
}

bool TTaloBaseFace::Render() {
    // Draw is virtual, so through DrawKeepingNormals a grid face sends its whole grid.
    return SetCamera() && ApplyMaterial() && ApplyLight() && SetRenderStates() &&
           DrawKeepingNormals();
}

bool TTaloBaseFace::DrawKeepingNormals() {
    if (!UnitNormals || !HasDevice()) return Draw();
    IDirect3DDevice8& device = *Dx8->Device;
    const bool held = SUCCEEDED(device.SetRenderState(D3DRS_NORMALIZENORMALS, 1));
    // Draw runs even if the state change failed. The reset below is always attempted, even if the
    // draw failed.
    const bool drawn = Draw();
    // What draws next lights as before.
    const bool restored = SUCCEEDED(device.SetRenderState(D3DRS_NORMALIZENORMALS, 0));
    return held && drawn && restored;
}

// ---- TTaloFace1 ----

TTaloFace1::TTaloFace1(TkvDx8* dx8, TTaloExchangeTexture* texture, float width, float height,
                       int columns, int rows, bool twoSided, bool diagonal, bool overlay)
    : TTaloBaseFace(dx8, width, height, overlay) {
    Texture = texture;
    Diagonal = diagonal;
    TwoSided = twoSided;
    // Clamped to 1 … 40 and 1 … 30, so BuildGeometry never divides by zero columns or rows.
    Columns = std::max(std::min(columns, MaxColumns), 1);
    Rows = std::max(std::min(rows, MaxRows), 1);
    // Without a device, Vertices and Rest stay empty: walkers do nothing and draws return false.
    if (!HasDevice()) return;
    // Six vertices per cell, doubled for the back side: 40 × 30 two-sided gives 14400. Rest gets
    // the same size, so vertex i and rest record i describe the same corner.
    VertexCount = Columns * Rows * 6 * (TwoSided ? 2 : 1);
    Vertices.assign(size_t(VertexCount), TkvVertex{});
    Rest.assign(size_t(VertexCount), TTaloRestVertex{});
    BuildGeometry();
}

void TTaloFace1::BuildGeometry() {
    Built = false;
    const int c = Columns, r = Rows;
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    // Without a texture, every vertex gets texture coordinates (0, 0).
    if (Texture)
        uMin = Texture->uMin, uMax = Texture->uMax, vMin = Texture->vMin, vMax = Texture->vMax;
    // The grid points, row 0 at the bottom.
    std::vector<TTaloRestVertex> grid(size_t((c + 1) * (r + 1)));
    auto point = [&](int j, int i) -> TTaloRestVertex& { return grid[size_t(i * (c + 1) + j)]; };
    for (int i = 0; i <= r; ++i)
        for (int j = 0; j <= c; ++j) {
            TTaloRestVertex& p = point(j, i);
            // x runs from −W/2 to W/2 and y from −H/2 to H/2, with the normal facing −z and the
            // colour opaque black. With 4 columns and Width 8, column 1 sits at x = −2, with u a
            // quarter of the way from uMin to uMax.
            p.Vertex = {j * Width / c - Width / 2,
                        i * Height / r - Height / 2,
                        0,
                        0,
                        0,
                        -1,
                        0xFF000000,
                        uMin + float(j) / c * (uMax - uMin),
                        vMin + float(i) / r * (vMax - vMin)};
            p.GridColumn = j;
            p.GridRow = i;
            p.FirstUse = -1;
        }
    auto place = [&](int triangle, bool back, int cellColumn, int cellRow,
                     const std::array<TTaloRestVertex*, 3>& corners) {
        for (int k = 0; k < 3; ++k) {
            const int index = 3 * triangle + k;
            TTaloRestVertex& p = *corners[size_t(k)];
            // The first drawn vertex on this point claims it. The copy below is taken afterwards,
            // so every rest record of the point, front or back, carries that same index.
            if (p.FirstUse < 0) p.FirstUse = index;
            TTaloRestVertex rest = p;
            rest.CellColumn = cellColumn;
            rest.CellRow = cellRow;
            rest.Triangle = triangle;
            rest.Back = back;
            // Back vertices face +z at rest; WalkGrid instead negates the front normal it copies.
            if (back) rest.Vertex.nz = 1;
            Rest[size_t(index)] = rest;
            Vertices[size_t(index)] = rest.Vertex;
        }
    };
    // Front cells are placed first, in rising index order, so a point's FirstUse is a front vertex
    // placed before any vertex that copies it.
    for (int back = 0; back <= (TwoSided ? 1 : 0); ++back)
        for (int cr = 0; cr < r; ++cr)
            for (int cc = 0; cc < c; ++cc) {
                TTaloRestVertex *bl = &point(cc, cr), *tl = &point(cc, cr + 1),
                                *tr = &point(cc + 1, cr + 1), *br = &point(cc + 1, cr);
                std::array<TTaloRestVertex*, 3> first{bl, tl, tr}, second{bl, tr, br};
                // With Diagonal, the cell splits from bottom-left to top-right; otherwise it
                // splits from top-left to bottom-right. Both first triangles start at the
                // bottom-left corner, which DrawTiles reads as the cell's pivot.
                if (!Diagonal) first = {bl, tl, br}, second = {tl, tr, br};
                if (back) { // the opposite turn
                    // Swapping the first and last corners reverses the winding, so under
                    // counter-clockwise culling only one of the two coincident sides shows from
                    // any view.
                    std::swap(first[0], first[2]);
                    std::swap(second[0], second[2]);
                }
                // Example, 4 × 3 grid, cell column 1, row 2: triangles 18 and 19 in front, 42 and
                // 43 behind. Its vertices start at 3 × 18 = 54 = 6 × (1 + 2 × 4).
                const int triangle = 2 * c * r * back + 2 * (cr * c + cc);
                place(triangle, back != 0, cc, cr, first);
                place(triangle + 1, back != 0, cc, cr, second);
            }
    // Each rebuild picks a new random material colour.
    InitMaterial();
    InitLight();
    Built = true;
}

bool TTaloFace1::Draw() {
    if (!HasDevice() || Vertices.empty()) return false;
    IDirect3DDevice8& device = *Dx8->Device;
    // A failure to bind the texture is ignored, and the grid still draws.
    if (Texture && Texture->Texture) device.SetTexture(0, Texture->Texture);
    // Counts triangles, not vertices: 40 × 30 two-sided gives 4800, sent as 48 calls of 100, each
    // starting at vertex 3 × first.
    const int total = Columns * Rows * 2 * (TwoSided ? 2 : 1);
    bool ok = true;
    for (int first = 0; first < total; first += DrawBatch) {
        const int count = std::min(DrawBatch, total - first);
        // The call comes before && ok, so later batches still draw after one fails.
        ok = SUCCEEDED(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(count),
                                              &Vertices[size_t(first) * 3], sizeof(TkvVertex))) &&
             ok;
    }
    return ok;
}

bool TTaloFace1::RenderTiles(int tileType, int pattern, float spread, float progress, float depth) {
    // DrawTiles sets its own world transform per cell, replacing any earlier SetWorld.
    return SetCamera() && ApplyMaterial() && ApplyLight() && SetRenderStates() &&
           TaloFace1::DrawTiles(*this, tileType, pattern, spread, progress, depth);
}

// ---- Cell fades, tiles and walkers ----

namespace TaloFace1 {

void CellAlpha(TTaloFace1& face, int pattern, float spread, bool perCell, float progress) {
    const int c = face.Columns, r = face.Rows;
    // Returns without writing when Vertices is shorter than Rest, whose indices both loops use.
    if (face.Vertices.size() < face.Rest.size()) return;
    if (!perCell) {
        for (size_t i = 0; i < face.Rest.size(); ++i) {
            const TTaloRestVertex& rest = face.Rest[i];
            // Smooth fades sweep the (c + 1) × (r + 1) grid points. All vertices on one point,
            // front and back, share one alpha, so the fade blends across cells.
            face.Vertices[i].color = FadeColor(TaloPublic::CellProgress(
                c + 1, r + 1, spread, progress, pattern, rest.GridRow, rest.GridColumn));
        }
        return;
    }
    // A cell's back twins sit 6 × c × r further on. In a 4 × 3 grid, cell column 1, row 2 uses 54
    // … 59 and 126 … 131.
    const size_t backOffset = size_t(6 * c * r);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) {
            const D3DCOLOR color =
                FadeColor(TaloPublic::CellProgress(c, r, spread, progress, pattern, i, j));
            const size_t first = size_t(6 * (j + i * c));
            for (size_t k = 0; k < 6; ++k) {
                // WalkGrid copies whole vertices, colour included, from each point's first use. A
                // mosaic alpha written before a WalkGrid deformation is therefore replaced by
                // another cell's, so write it after.
                face.Vertices[first + k].color = color;
                if (face.TwoSided) face.Vertices[backOffset + first + k].color = color;
            }
        }
}

D3DXMATRIX TileMatrix(float t, float angle, const D3DXVECTOR3& axis, const D3DXVECTOR3& start,
                      const D3DXVECTOR3& end, int easing, float depth) {
    // Easing shapes only the pivot's path; the rotation keeps the linear t. At t = 0.5, square
    // gives 0.25 and root and sine give about 0.71. easeLinear and any other value leave 0.5.
    float e = t;
    switch (easing) {
    case easeSquare:
        e = t * t;
        break;
    case easeRoot:
        e = std::sqrt(t);
        break;
    case easeSine:
        e = std::sin(t * kPi / 2);
        break;
    default:
        break;
    }
    const D3DXVECTOR3 p{start.x + (end.x - start.x) * e, start.y + (end.y - start.y) * e,
                        start.z + (end.z - start.z) * e};
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &axis, angle * t);
    // In row-vector order, the point gets the first translation, then the turn, then the second
    // translation. The turn grows from 0 at t = 0 to the full angle at t = 1.
    return Multiply(Multiply(Translation(-p.x, -p.y, p.z), rotation),
                    Translation(p.x, p.y, p.z + depth));
}

bool DrawTile(TTaloFace1& face, int column, int row, float t, float angle, const D3DXVECTOR3& axis,
              const D3DXVECTOR3& start, const D3DXVECTOR3& end, int easing, float depth) {
    if (!face.HasDevice()) return false;
    D3DXMATRIX m = TileMatrix(t, angle, axis, start, end, easing, depth);
    // A one-shot matrix is applied after the tile's own motion and is left set, so it reaches
    // every tile of the pass.
    if (face.OneShotWorld) m = Multiply(m, *face.OneShotWorld);
    IDirect3DDevice8& device = *face.Dx8->Device;
    if (FAILED(device.SetTransform(D3DTS_WORLD, &m))) return false;
    // Only front cells are drawn: their two triangles are the six vertices starting here.
    const size_t first = size_t(6 * (column + row * face.Columns));
    if (first + 6 > face.Vertices.size()) return false;
    return SUCCEEDED(
        device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, &face.Vertices[first], sizeof(TkvVertex)));
}

bool DrawTiles(TTaloFace1& face, int tileType, int pattern, float spread, float progress,
               float depth) {
    if (!face.HasDevice() || face.Rest.empty()) return false;
    // Unlike Draw, the tiles need a bound texture and stop without one.
    if (!face.Texture || !face.Texture->Texture ||
        FAILED(face.Dx8->Device->SetTexture(0, face.Texture->Texture)))
        return false;
    const int c = face.Columns, r = face.Rows;
    const float w = face.Width, h = face.Height;
    bool ok = true;
    for (int row = 0; row < r; ++row)
        for (int column = 0; column < c; ++column) {
            const float t = TaloPublic::CellProgress(c, r, spread, progress, pattern, row, column);
            // In both splits, the cell's first rest vertex is its bottom-left grid point, where
            // the pivot starts. Because rest values are read, deformations of Vertices do not move
            // the pivot.
            const TkvVertex& corner = face.Rest[size_t(6 * (column + row * c))].Vertex;
            const D3DXVECTOR3 start{corner.x, corner.y, corner.z};
            // Default motion: a full turn about z while the pivot moves straight to z = 220 −
            // depth. Type 3 keeps this motion with square easing, and unlisted types fall to it.
            float angle = 2 * kPi;
            D3DXVECTOR3 axis{0, 0, 1}, end{corner.x, corner.y, 220 - depth};
            int easing = easeLinear;
            switch (tileType) {
            case 1: {
                const int k = column + row * c;
                angle = -kPi / 2;
                axis = {1, 1, 1};
                // A quarter turn about the diagonal axis while the pivot moves to x 0, 0.4 ×
                // Height lower. Each cell is lowered in z by its index: cell 10 at Height 100 ends
                // 5 lower.
                end = {0, corner.y - 0.4f * h, corner.z - k * 0.005f * h};
                break;
            }
            case 2:
                angle = 0;
                // No turn: the cell's centre x and corner y are thrown out fifteen-fold, with
                // square easing.
                end = {(corner.x + w * 0.5f / c) * 15, corner.y * 15, 220 - depth};
                easing = easeSquare;
                break;
            case 3:
                easing = easeSquare;
                break;
            default:
                break;
            }
            // DrawTile is called before && ok, so every cell draws even after one fails.
            ok = DrawTile(face, column, row, t, angle, axis, start, end, easing, depth) && ok;
        }
    return ok;
}

void WalkGrid(TTaloFace1& face, const TKernel& kernel) {
    for (size_t i = 0; i < face.Rest.size() && i < face.Vertices.size(); ++i) {
        const TTaloRestVertex& rest = face.Rest[i];
        // FirstUse never exceeds i, so the copied vertex was already computed in this pass.
        if (rest.FirstUse == int32_t(i)) {
            kernel(rest, face.Vertices[i]);
            continue;
        }
        TkvVertex& vertex = face.Vertices[i];
        vertex = face.Vertices[size_t(rest.FirstUse)];
        // Back vertices face the other way, so they take the copied front normal reversed.
        if (rest.Back) vertex.nx = -vertex.nx, vertex.ny = -vertex.ny, vertex.nz = -vertex.nz;
    }
}

// No copying here: vertices sharing a grid point are computed separately, so the kernel may place
// them apart by cell.
void WalkEveryVertex(TTaloFace1& face, const TKernel& kernel) {
    for (size_t i = 0; i < face.Rest.size() && i < face.Vertices.size(); ++i) {
        TkvVertex& vertex = face.Vertices[i];
        kernel(face.Rest[i], vertex);
        // The negation follows the kernel, so a back vertex gets the reverse of the normal the
        // kernel wrote.
        if (face.Rest[i].Back)
            vertex.nx = -vertex.nx, vertex.ny = -vertex.ny, vertex.nz = -vertex.nz;
    }
}

// ---- Kernel walkers ----

void PageCurl(TTaloFace1& face, int direction, float p, float radius) {
    const float extent = face.Width;
    // The lambda captures locals by reference, and WalkGrid calls it only before returning.
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::PageCurl(rest, v, direction, p, radius, extent);
    });
}

void SphereWrap(TTaloFace1& face, float p) {
    const float w = face.Width, h = face.Height;
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::SphereWrap(rest, v, p, h, w);
    });
}

void Twist(TTaloFace1& face, int mode, float scale, float s) {
    const float w = face.Width, h = face.Height;
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::Twist(rest, v, mode, scale, s, h, w);
    });
}

void Fold(TTaloFace1& face, bool vertical, float scale, float p) {
    // One cell's size, taken from the clamped counts.
    const float cellWidth = face.Width / face.Columns, cellHeight = face.Height / face.Rows;
    WalkEveryVertex(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::Fold(rest, v, vertical, scale, p, cellHeight, cellWidth);
    });
}

void ConeWrap(TTaloFace1& face, float radius, float baseY, float topY, float apexY, float p) {
    const float w = face.Width, h = face.Height;
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::ConeWrap(rest, v, p, h, w, radius, baseY, topY, apexY);
    });
}

void RevolveWrap(TTaloFace1& face, int profile, float topRadius, float bottomRadius, float p) {
    const float w = face.Width, h = face.Height;
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::RevolveWrap(rest, v, profile, p, h, w, topRadius, bottomRadius);
    });
}

void TorusWrap(TTaloFace1& face, float offsetRight, float offsetLeft, float longitudeRight,
               float longitudeLeft, float latitudeTop, float latitudeBottom, float ringRadius,
               float tubeRadius, float p) {
    const float w = face.Width, h = face.Height;
    // Packs the eight shape values into the kernel's struct in field order.
    const TaloFace::TTorus torus{offsetRight, offsetLeft,     longitudeRight, longitudeLeft,
                                 latitudeTop, latitudeBottom, ringRadius,     tubeRadius};
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::TorusWrap(rest, v, p, h, w, torus);
    });
}

void Relief(TTaloFace1& face, int mode, float p) {
    const float w = face.Width, h = face.Height;
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::Relief(rest, v, mode, p, h, w);
    });
}

void PinPush(TTaloFace1& face, int mode, int pattern, float spread, float p) {
    // Pin depth scales with four times the face height: Height 3 gives 12.
    const float w = face.Width, depthScale = 4 * face.Height;
    const int columns = face.Columns, rows = face.Rows;
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::PinPush(rest, v, columns, p, mode, pattern, spread, rows, depthScale, w);
    });
}

void Bend(TTaloFace1& face, bool open, bool depth, float p) {
    const float w = face.Width, h = face.Height;
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::Bend(rest, v, depth, p, open, h, w);
    });
}

void Swing(TTaloFace1& face, int mode, float p) {
    const float h = face.Height;
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::Swing(rest, v, mode, p, h);
    });
}

void Sweep(TTaloFace1& face, bool fan, float p) {
    const float h = face.Height;
    WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        TaloFace::Sweep(rest, v, fan, p, h);
    });
}

} // namespace TaloFace1
