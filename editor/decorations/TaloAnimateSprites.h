// The textured sprites: eighteen papers that draw lit, textured squares and small meshes
// (snow flakes, Xi emblems, balls, lanterns, leaves, flowers, butterflies, lens flares,
// twinkling stars, fireworks, feathers, a rainbow, balloons and bubbles). Each names its
// default pictures of the "Animate" folder and its size; some have their own mesh, start
// values, motion and render states.
#pragma once

#include "TaloAnimatePaper.h"

namespace TaloAnimate {

using TTaloSpritePart = TTaloMeshPartOf<TTaloTexVertex>;
using TTaloSpriteMesh = std::vector<TTaloSpritePart>;

// What a sprite class shows when its record names no pictures: the pictures "Animate" +
// BaseName + 1 ... Count + ".bmp" of the work folder, the size factor and whether the masks
// (".bbb") beside them are read first.
struct TTaloSpriteDefaults {
    const char* BaseName;
    int Count;
    float Size;
    bool Packed;
};

// Type 16: snow flakes, falling and tumbling; the picture gives the shape, the material the
// colour. The root of the sprites: a two-sided square of half-size s (the size factor).
class TTaloSnow : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;

    // The record's list as it stands (its CR LF pairs count the pictures tried), else the
    // class's default pictures; the size factor and packed flag in any case.
    void SetTextureNames() override;
    void BuildGeometry() override;
    // The framework's start values and a random picture.
    void InitParticle(int index) override;
    bool SetRenderStates() override;
    // The particle's picture over the whole mesh; nothing when no picture loaded.
    bool DrawParticle(int index) override;
    virtual TTaloSpriteDefaults Defaults() const { return {"/Snow", 4, 1.1f, false}; }

    // The mesh; a square's front fan comes first, its back fan second.
    TTaloSpriteMesh Sprite;

protected:
    // A picture loaded into `slot`.
    bool HasTexture(int slot) const { return slot >= 0 && slot < TextureCount; }
    // A random index of the loaded pictures (0 when none loaded).
    int16_t RandomTexture() const;
    bool SetTexture(int slot);
    // The sprite states: textured vertices, the picture's alpha over the lit colour, alpha test.
    bool SetSnowStates();
    // The texture's own colour instead of the lit one.
    bool SetTextureColourStates();
    // The soft states of the glows: no alpha test and no depth writes.
    bool SetFlareStates();
};

// Type 17: the Xi emblem.
class TTaloXi : public TTaloSnow {
public:
    using TTaloSnow::TTaloSnow;
    TTaloSpriteDefaults Defaults() const override { return {"/Xi", 1, 1.7f, false}; }
};

// Type 18: three squares crossed through the middle, a ball from every side.
class TTaloBall1 : public TTaloSnow {
public:
    using TTaloSnow::TTaloSnow;
    TTaloSpriteDefaults Defaults() const override { return {"/Ball", 9, 1.7f, false}; }
    void BuildGeometry() override;
};

// Type 19: twelve vanes round an upright axis, rising from the bottom of the view and turning.
class TTaloBall2 : public TTaloSnow {
public:
    using TTaloSnow::TTaloSnow;
    TTaloSpriteDefaults Defaults() const override { return {"/Lamp", 2, 2.5f, false}; }
    void BuildGeometry() override;
    void InitParticle(int index) override;
    void InitMaterial(int index) override;
    bool MoveParticle(int index) override;

protected:
    float SpinSpeedMin = -0.02f; // the lanterns only turn one way
    float Shininess = 2;
};

// Type 20: a lantern, an open cylinder round which its picture wraps twice.
class TTaloLamp : public TTaloBall2 {
public:
    TTaloLamp(TkvDx8* dx8, uint32_t duration, const TaloPublic::TTaloAnimatePar& par);
    TTaloSpriteDefaults Defaults() const override { return {"/Xi", 2, 2.5f, false}; }
    void BuildGeometry() override;
};

// Type 21: leaves falling in their own colours.
class TTaloLeaf1 : public TTaloSnow {
public:
    using TTaloSnow::TTaloSnow;
    TTaloSpriteDefaults Defaults() const override { return {"/Leaf", 3, 2.5f, false}; }
    bool SetRenderStates() override;
};

// Type 22: leaves drifting and fluttering about an axis close to the view's.
class TTaloLeaf2 : public TTaloLeaf1 {
public:
    using TTaloLeaf1::TTaloLeaf1;
    bool MoveParticle(int index) override;
};

// Type 23: flowers drifting as the leaves.
class TTaloFlower1 : public TTaloLeaf2 {
public:
    using TTaloLeaf2::TTaloLeaf2;
    TTaloSpriteDefaults Defaults() const override { return {"/Flower", 20, 1.5f, false}; }
};

// Type 24: flowers gathered towards the edges of the frame, swaying in place.
class TTaloFlower2 : public TTaloFlower1 {
public:
    using TTaloFlower1::TTaloFlower1;
    void InitParticle(int index) override;
    bool MoveParticle(int index) override;
};

// Type 25: butterflies flapping two wings, each showing one half of the picture.
class TTaloButter1 : public TTaloLeaf1 {
public:
    using TTaloLeaf1::TTaloLeaf1;
    TTaloSpriteDefaults Defaults() const override { return {"/Butter", 10, 1.5f, false}; }
    void BuildGeometry() override;
    bool MoveParticle(int index) override;
    bool DrawParticle(int index) override;

    TTaloSpriteMesh RightWing, LeftWing;
};

// Type 26: the butterflies in the material's colour.
class TTaloButter2 : public TTaloButter1 {
public:
    using TTaloButter1::TTaloButter1;
    bool SetRenderStates() override;
};

// Type 27: lens flares on a line through a light source at the top of the view; soft glows
// that always face the viewer.
class TTaloFlare : public TTaloSnow {
public:
    using TTaloSnow::TTaloSnow;
    TTaloSpriteDefaults Defaults() const override { return {"/Flare", 6, 6.1f, true}; }
    void InitParticle(int index) override;
    bool MoveParticle(int index) override;
    bool SetRenderStates() override;
    // The front fan only, without shine.
    bool DrawParticle(int index) override;

protected:
    // Picks a random loaded picture every frame, so the sparks twinkle.
    bool Twinkle = false;
};

// Type 28: twinkling stars along the flares' line.
class TTaloFlareStar : public TTaloFlare {
public:
    TTaloFlareStar(TkvDx8* dx8, uint32_t duration, const TaloPublic::TTaloAnimatePar& par);
    TTaloSpriteDefaults Defaults() const override { return {"/Shine", 10, 6.1f, true}; }
};

// Type 29: a firework: a rocket climbs, bursts into falling sparks, and starts again once
// every spark has fallen.
class TTaloFlareSalute : public TTaloFlare {
public:
    TTaloFlareSalute(TkvDx8* dx8, uint32_t duration, const TaloPublic::TTaloAnimatePar& par);
    TTaloSpriteDefaults Defaults() const override { return {"/Shine", 10, 6.1f, true}; }
    bool Update(uint32_t time) override;
    void InitParticle(int index) override;
    bool MoveParticle(int index) override;
    // Only the rocket while it climbs.
    bool DrawParticle(int index) override;
};

// Type 31: feathers, soft curved ribbons falling and tumbling.
class TTaloFeather : public TTaloSnow {
public:
    using TTaloSnow::TTaloSnow;
    TTaloSpriteDefaults Defaults() const override { return {"/Flare", 3, 6.1f, true}; }
    void BuildGeometry() override;
    bool SetRenderStates() override;
};

// Type 32: a rainbow arc rocking slowly about its tilt, in a band texture made in memory.
class TTaloRainBow : public TTaloFlare {
public:
    using TTaloFlare::TTaloFlare;
    static constexpr int BandWidth = 64, BandHeight = 128;

    // The band, whatever the name.
    bool LoadTexture(const std::string& file, int slot) override;
    void SetTextureNames() override;
    void BuildGeometry() override;
    void InitParticle(int index) override;
    bool MoveParticle(int index) override;
    bool SetRenderStates() override;

    float InnerRadius = 0; // chosen once, when the arc is built
};

// Type 33: balloons rising from the bottom of the view.
class TTaloBalloon : public TTaloFlare {
public:
    using TTaloFlare::TTaloFlare;
    TTaloSpriteDefaults Defaults() const override { return {"/Bubble", 1, 6.1f, true}; }
    void InitParticle(int index) override;
    bool MoveParticle(int index) override;
};

// Type 34: small bubbles that speed up as they rise and start again from a source that now
// and then moves.
class TTaloBubble : public TTaloBalloon {
public:
    using TTaloBalloon::TTaloBalloon;
    void BuildGeometry() override;
    bool MoveParticle(int index) override;

    float SourceX = 0;
};

} // namespace TaloAnimate
