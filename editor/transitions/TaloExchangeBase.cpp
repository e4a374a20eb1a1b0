/*
 * Drives one frame of the textured exchange engines. Render calls Step, then camera, material,
 * light and states, stopping at the first that fails. It then composes the world matrix and draws.
 * DrawGroupsBackToFront walks Groups from the last to the first.
 */
#include "TaloExchangeBase.h"

#include "kvDx8.h"

TTaloBaseExchange::TTaloBaseExchange(TkvDx8* dx8, int kind, TTaloExchangeTexture* first,
                                     TTaloExchangeTexture* second, float depth, float width,
                                     float height, bool overlay)
    : TTaloBaseFace(dx8, width, height, overlay) {
    InitMaterial();
    InitLight();
    D3DXMatrixIdentity(&ExchangeWorld);
    Depth = depth * 0.99f;
    Kind = kind;
    FirstTexture = first;
    SecondTexture = second;
}

int TTaloBaseExchange::Render(float progress) {
    if (!(Step(progress) && SetCamera() && ApplyMaterial() && ApplyLight() && SetRenderStates())) {
        // Cleared on failure too, so a one-shot matrix never reaches a later frame.
        OneShotWorld = nullptr;
        return 0;
    }
    D3DXMATRIX world = ExchangeWorld;
    if (OneShotWorld) D3DXMatrixMultiply(&world, &ExchangeWorld, OneShotWorld);
    OneShotWorld = nullptr;
    if (FAILED(Dx8->Device->SetTransform(D3DTS_WORLD, &world))) return 0;
    return DrawKeepingNormals() ? 1 : 0;
}

void TTaloBaseExchange::SetLightDirection(float x, float y, float z) {
    Light.Direction = {x, y, z};
}

bool TTaloBaseExchange::DrawGroupsBackToFront() {
    if (!HasDevice()) return false;
    bool ok = true;
    for (auto group = Groups.rbegin(); group != Groups.rend(); ++group) {
        if (!group->Group || !group->Texture) continue; // a missing picture shows nothing
        // ok comes last in the chain, so one failing group still lets the rest draw.
        ok = SUCCEEDED(Dx8->Device->SetTexture(0, group->Texture)) && group->Group->Draw() && ok;
    }
    return ok;
}
