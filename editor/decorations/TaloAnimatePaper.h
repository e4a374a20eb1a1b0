// The particle framework of the 3D decorations: a list of particles moved by a bounded random
// walk, one material per particle, one directional light, an optional texture list, a fixed
// camera and a fade at both ends (TTaloBasePaper), and the paper (TTaloPaper, type 1), whose
// flat two-sided triangle the lit shapes and sprites replace by their own meshes.
#pragma once

#include "TaloAnimate.h"
#include "TaloPublicRecords.h"

#include <memory>
#include <string>
#include <vector>

namespace TaloAnimate {

// tan(π/8): half the height of the view at depth 1.
constexpr float TanEighthPi = 0.41421356f;
constexpr float Pi = 3.14159265f;

// A value from `lo` up to `hi` at a resolution of one millionth, from the shared generator.
float RandomBetween(float lo, float hi);

// One particle; the meaning of Turn, TurnSpeed and Tilt belongs to the classes that use them.
struct TTaloParticle {
    float X = 0, Y = 0, Z = 0;
    float VX = 0, VY = 0, VZ = 0;
    float Turn = 0, TurnSpeed = 0;
    float Tilt = 0;
    float AxisX = 0, AxisY = 0, AxisZ = 0;
    float AxisSpeedX = 0, AxisSpeedY = 0, AxisSpeedZ = 0;
    float Angle = 0, AngleSpeed = 0;
    int16_t TextureIndex = 0;
};

// How StepValue treats a value that leaves its bounds.
enum TStepMode { smFree = 0, smClamp = 1, smWrap = 2 };

class TTaloBasePaper : public TTaloBaseAnimate {
public:
    static constexpr uint32_t DefaultFadeTime = 3000;

    // The clock, colours, texture list and arrays from `par`; the count held to 0..MaxCount.
    // Construct() finishes the work that calls the slots below, so build decorations with
    // CreateParticles<T>.
    TTaloBasePaper(TkvDx8* dx8, uint32_t duration, const TaloPublic::TTaloAnimatePar& par);
    // The light, the texture names and textures, the geometry and every particle's start
    // values and material; then the clock is reset to 0.
    void Construct();

    // The clock, then (inside the scene) the fade, the camera and the render states.
    bool Update(uint32_t time) override;
    // Loads one picture file into texture `slot`, black keyed to transparent.
    virtual bool LoadTexture(const std::string& file, int slot);
    // The sprites set their default texture list, texture count and size factor here.
    virtual void SetTextureNames() {}
    // Each shape fills its meshes here.
    virtual void BuildGeometry() {}
    // Start values of a particle: anywhere inside the visible frustum, depth 20 to 100.
    virtual void InitParticle(int index);
    // A random colour, or one of the colour list, with a white shine and a glow.
    virtual void InitMaterial(int index);
    // One falling step with a random walk; sets the world transform.
    virtual bool MoveParticle(int index);
    // The particle's material and the light.
    virtual bool ApplyMaterial(int index);
    virtual bool SetRenderStates();

    void InitLight();
    bool SetCamera();
    // Loads the texture list's names (each ended by CR LF) into the first TextureCount slots,
    // stopping at the first that does not load; TextureCount becomes the number loaded.
    void LoadTextures();
    // A packed alpha file into texture `slot`; false when it is not a well-formed ".bbb".
    bool LoadPackedTexture(const std::string& file, int slot);
    // Speed takes a random acceleration and is held to its bounds, then the value moves by
    // speed × step factor and is held (clamp), wrapped (wrap, then the result is false) or left
    // free.
    bool StepValue(float& value, float& speed, float speedMin, float speedMax, float accelMin,
                   float accelMax, float valueMin, float valueMax, int mode);
    // One step of a heading: yaw (AxisX) free, pitch (AxisY) within ±0.5 and roll (AxisZ)
    // within ±0.1 walk at up to 0.04 a step, and the velocity points ahead (along -z turned
    // by them) at `speed`. The heading's rotation.
    D3DMATRIX SteerParticle(TTaloParticle& p, float speed);
    // Particle and material `index` exist.
    bool HasParticle(int index) const { return index >= 0 && index < int(Particles.size()); }

    uint32_t FadeTime = DefaultFadeTime;
    float FadeAlpha = 1;
    float SizeFactor = 1;
    std::vector<D3DCOLORVALUE> Colors;
    uint8_t RandomColor = 0;
    std::string TextureList;
    std::vector<TTaloParticle> Particles;
    std::vector<D3DMATERIAL8> Materials;
    D3DLIGHT8 Light;
    std::vector<LPDIRECT3DTEXTURE8> Textures;
    int TextureCount = 0;
    uint8_t PackedTextures = 0; // try "name.bbb" first

protected:
    IDirect3DDevice8* Device() const;
    // The last Update found the device in its scene and set the camera and states: particles
    // may be drawn.
    bool Drawing = false;
    // The world transform of the device.
    bool SetWorld(const D3DMATRIX& world);
};

// Builds a particle decoration of class T and finishes it (the slots of T take part).
template <class T>
std::unique_ptr<T> CreateParticles(TkvDx8* dx8, uint32_t duration,
                                   const TaloPublic::TTaloAnimatePar& par) {
    auto decoration = std::make_unique<T>(dx8, duration, par);
    decoration->Construct();
    return decoration;
}

// One draw call of a shape: vertices (of the 24-byte format for the shapes, of the 32-byte one
// for the sprites) as a list, strip or fan.
template <class TVertex> struct TTaloMeshPartOf {
    D3DPRIMITIVETYPE Type = D3DPT_TRIANGLELIST;
    std::vector<TVertex> Vertices;
    UINT PrimitiveCount() const {
        const UINT n = UINT(Vertices.size());
        if (Type == D3DPT_TRIANGLELIST) return n / 3;
        return n >= 3 ? n - 2 : 0;
    }
};
using TTaloMeshPart = TTaloMeshPartOf<TTaloVertex>;
using TTaloMesh = std::vector<TTaloMeshPart>;

// Type 1: a flat triangle, one side towards the camera and one away, so it shows from both.
class TTaloPaper : public TTaloBasePaper {
public:
    using TTaloBasePaper::TTaloBasePaper;

    // The frame: each particle moves, takes its material and is drawn; the first failure ends
    // the frame with false.
    bool Update(uint32_t time) override;
    void BuildGeometry() override;
    // Every part of the mesh, all drawn even when one fails.
    virtual bool DrawParticle(int index);

    // The shape, the same for every particle.
    TTaloMesh Mesh;

protected:
    // One draw call; an empty part draws nothing and succeeds.
    template <class TVertex> bool DrawPart(const TTaloMeshPartOf<TVertex>& part) {
        IDirect3DDevice8* device = Device();
        if (!device) return false;
        const UINT primitives = part.PrimitiveCount();
        return primitives == 0 ||
               SUCCEEDED(device->DrawPrimitiveUP(part.Type, primitives, part.Vertices.data(),
                                                 sizeof(TVertex)));
    }
    // Every part, all drawn even when one fails.
    template <class TVertex> bool DrawMesh(const std::vector<TTaloMeshPartOf<TVertex>>& mesh) {
        bool ok = true;
        for (const TTaloMeshPartOf<TVertex>& part : mesh)
            ok = DrawPart(part) && ok;
        return ok;
    }
};

} // namespace TaloAnimate
