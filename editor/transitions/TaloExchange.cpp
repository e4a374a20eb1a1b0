/*
 * Builds one transition from a parameter record and draws it frame by frame. The constructor fills
 * any missing picture with an empty texture it owns and copies the parameter's fields. It then
 * picks an engine by family, with family 1 going to Engine1 and the others to Engine. Only after
 * that does it add a back face with the second picture, if the engine set HasBackFace through its
 * reference argument. Render orders the back face and the engine by whether the mesh face hides
 * what lies behind it.
 */
#include "TaloExchange.h"

#include "TaloExchange6.h"
#include "TaloExchange7.h"
#include "TaloExchange8.h"
#include "TaloExchangeAlpha.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"

TTaloExchange::TTaloExchange(TkvDx8* dx8, TTaloExchangeTexture* firstTexture,
                             TTaloExchangeTexture* secondTexture,
                             const TaloPublic::TTaloExchangeParameter& parameter, float depth,
                             float width, float height, bool overlay)
    : Dx8(dx8), Width(width), Height(height), Depth(depth) {
    if (!firstTexture) {
        // OwnFirst and OwnSecond are declared before BackFace, Engine and Engine1, so they are
        // destroyed after them and outlive every engine that points at them.
        OwnFirst = std::make_unique<TTaloExchangeTexture>(dx8, "");
        firstTexture = OwnFirst.get();
    }
    if (!secondTexture) {
        OwnSecond = std::make_unique<TTaloExchangeTexture>(dx8, "");
        secondTexture = OwnSecond.get();
    }
    FirstTexture = firstTexture;
    SecondTexture = secondTexture;

    // It is reset before the switch because the family 1 and family 6 engines receive it by
    // reference and may set it.
    HasBackFace = false;
    Family = parameter.Family;
    Kind = parameter.Kind;
    Texture1 = parameter.Texture1, Texture2 = parameter.Texture2;
    Texture3 = parameter.Texture3, Texture4 = parameter.Texture4;
    Color = parameter.Color;
    Pattern = parameter.Pattern, Variant = parameter.Variant, Spread = parameter.Spread;
    AlphaWipe = parameter.AlphaWipe != 0, Diagonal = parameter.Diagonal != 0;
    Columns = parameter.Columns, Rows = parameter.Rows;

    // Exactly one of Engine and Engine1 is set, or neither for an unknown family.
    switch (Family) {
    case 0:
        Engine = std::make_unique<TTaloExchangeAlpha>(dx8, Kind, FirstTexture, SecondTexture, Depth,
                                                      Width, Height, overlay);
        break;
    case 1:
        // The mesh engine gets only the first picture; the second reaches the screen through the
        // back face it asks for.
        Engine1 = std::make_unique<TTaloExchange1>(dx8, Kind, FirstTexture, Pattern, Variant,
                                                   Spread, Columns, Rows, AlphaWipe, Diagonal,
                                                   HasBackFace, Depth, Width, Height, overlay);
        break;
    case 6:
        Engine = std::make_unique<TTaloExchange6>(dx8, Kind, FirstTexture, SecondTexture,
                                                  HasBackFace, Depth, Width, Height, overlay);
        break;
    case 7:
        Engine = std::make_unique<TTaloExchange7>(dx8, Kind, FirstTexture, SecondTexture, Texture1,
                                                  Texture2, Texture3, Texture4, Depth, Width,
                                                  Height, overlay);
        break;
    case 8:
        Engine = std::make_unique<TTaloExchange8>(dx8, Kind, FirstTexture, SecondTexture, Color,
                                                  Depth, Width, Height, overlay);
        break;
    default: // families without an engine draw nothing
        break;
    }

    // The back face shows SecondTexture, is one-sided, and is 215.6 wide and 215.6 / ViewAspect
    // high at a depth of 215.6 (placed at 0.99 of that).
    if (HasBackFace)
        BackFace = std::make_unique<TTaloBackFace>(dx8, SecondTexture, BackFaceSize, BackFaceSize,
                                                   BackFaceSize / TaloPublic::ViewAspect, false);
}

TTaloExchange::~TTaloExchange() = default;

int TTaloExchange::Render(float progress) {
    // A face that hides what lies behind it is drawn before the back face: the frame is the same,
    // and the renderer's depth test skips the back face where the face covers it instead of
    // texturing it there and drawing the face over it. The face finds the states the back face
    // leaves when drawn first.
    if (HasBackFace && BackFace && Engine1 && Engine1->HidesWhatLiesBehind()) {
        // The back face's own Render sets these states again later; this early call only prepares
        // the device for the face drawn first.
        BackFace->SetStates();
        const int drawn = Engine1->Render(progress);
        BackFace->Render();
        // The face's result is returned; the back face's result is not counted.
        return drawn;
    }
    if (HasBackFace && BackFace) BackFace->Render();
    if (Engine1) return Engine1->Render(progress);
    // With neither engine, Render returns 0.
    return Engine ? Engine->Render(progress) : 0;
}

void TTaloExchange::SetWorldMatrix(const D3DXMATRIX* matrix) {
    // The matrix goes to whichever engine exists; the back face never receives it.
    if (Engine) Engine->OneShotWorld = matrix;
    if (Engine1) Engine1->SetWorldMatrix(matrix);
}
