/*
 * Checks the table of animation types. Each id from 1 to 36 finds a row carrying that id and is
 * playable. Id 30 sits on the ripple layer, 35 on the subtitle layer and every other id on the
 * decoration layer. Ids 0 and 37 find no row, and the unknown id 99 still reports the decoration
 * layer.
 */
#include "TaloAnimateTypes.h"

#include <gtest/gtest.h>

using namespace TaloAnimate;

TEST(TaloAnimateTypes, OneRowPerTypeIdWithItsLayer) {
    for (int id = 1; id <= 36; ++id) {
        const TTaloAnimateType* type = FindAnimateType(id);
        ASSERT_TRUE(type) << id;
        EXPECT_EQ(type->Id, id);
        EXPECT_TRUE(AnimateTypePlayable(id)) << id;
        EXPECT_EQ(type->Layer, id == 30   ? RippleLayer
                               : id == 35 ? SubtitleLayer
                                          : DecorationLayer)
            << id;
    }
    EXPECT_FALSE(FindAnimateType(0));
    EXPECT_FALSE(FindAnimateType(37));
    EXPECT_FALSE(AnimateTypePlayable(0));
    EXPECT_EQ(AnimateLayer(99), DecorationLayer);
    const struct {
        int id;
        const char* name;
    } names[] = {{1, "Paper"}, {4, "PetalFlower"}, {11, "Star6"}, {30, "Ripple"}, {36, "FlyBmp"}};
    for (const auto& n : names)
        EXPECT_STREQ(FindAnimateType(n.id)->Name, n.name);
}

TEST(TaloAnimateTypes, CreateNeedsARecord) {
    TTaloAnimateSource source;
    EXPECT_FALSE(CreateAnimate(source));
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = 99;
    source.Par = &par;
    // Even with a record attached, type 99 has no row in the table, so nothing is created.
    EXPECT_FALSE(CreateAnimate(source));
}
