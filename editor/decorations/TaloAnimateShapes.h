// The lit shapes: fourteen papers with meshes of their own (pyramids, cubes, gems, petals,
// flowers, hearts, stars, planes, boats, arrows and pinwheels). Each builds its mesh once; six
// move in their own way (a rising flower, orbiting stars, a plane flying nose first, a boat on
// a level, arrows and pinwheels shooting at the viewer).
#pragma once

#include "TaloAnimatePaper.h"

#include <vector>

namespace TaloAnimate {

// Type 5: a tetrahedron pointing at the viewer.
class TTaloPyramid : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
};

// Type 6.
class TTaloCube : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
};

// Type 2: a cut gem, which glows less once it has been drawn.
class TTaloDiamond : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
    bool DrawParticle(int index) override;
};

// Type 3: a curved two-sided petal, a patch of a sphere.
class TTaloPetal : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
};

// Type 4: six petals round a rising stem that open as they rise.
class TTaloPetalFlower : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
    bool MoveParticle(int index) override;
    bool DrawParticle(int index) override;

private:
    // Per particle, from its last step: the flower's matrix and the height of the frame at it.
    std::vector<D3DMATRIX> flowerWorld_;
    std::vector<float> frameHeight_;
};

// Type 7: a padded two-sided heart.
class TTaloHeart : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
};

// Type 8: a two-sided five-point star.
class TTaloStar5 : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
};

// Type 11: a two-sided six-point star.
class TTaloStar6 : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
};

// Type 9: a one-sided four-point star that circles the view axis and pulses, never turning.
class TTaloStar4 : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
    void InitParticle(int index) override;
    bool MoveParticle(int index) override;
};

// Type 10: the same with eight points.
class TTaloStar8 : public TTaloStar4 {
public:
    using TTaloStar4::TTaloStar4;
    void BuildGeometry() override;
};

// Type 12: a paper plane flying nose first, faint in the distance.
class TTaloPlane : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
    void InitParticle(int index) override;
    bool MoveParticle(int index) override;
};

// Type 13: a paper boat sailing on a level below the view's middle.
class TTaloShip : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
    void InitParticle(int index) override;
    bool MoveParticle(int index) override;
};

// Type 14: arrows shot from the far end at the viewer, spinning about their shaft.
class TTaloArrow : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    void BuildGeometry() override;
    void InitParticle(int index) override;
    bool MoveParticle(int index) override;

protected:
    // Start values of a shot whose spin speed lies in spinMin..spinMax.
    void InitShot(int index, float spinMin, float spinMax);
};

// Type 15: pinwheels flying as the arrows, spinning the other way.
class TTaloWindMill : public TTaloArrow {
public:
    using TTaloArrow::TTaloArrow;
    void BuildGeometry() override;
    void InitParticle(int index) override;
};

} // namespace TaloAnimate
