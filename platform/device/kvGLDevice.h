// The OpenGL backend of the device layer: an OpenGL 3.3 core context through EGL with no
// window, rendering into an offscreen framebuffer with a depth buffer, and the shader programs
// that do what Direct3D 8's fixed-function pipeline does with the states the device holds.
#pragma once

#include "kvD3D8.h"

#include <memory>

struct TkvGLOptions {
    // Send only the state groups changed since the last draw; off, every draw sends them all
    // (for comparing the two).
    bool StateCache = true;
    // A program of its own for each combination of texture stage, specular and alpha test,
    // in which they are constants; off, one program takes them all as uniforms (for
    // comparing the two).
    bool ProgramPerShape = true;
    // Draws under the same states are gathered and drawn in one call when a state changes or
    // the frame is read; off, each draw is drawn at once (for comparing the two).
    bool Batching = true;
};

// Which EGL display a device runs on: the hardware device is EGL's default display, the
// reference device Mesa's software renderer.
std::unique_ptr<IDirect3DDevice8> kvCreateGLDevice(D3DDEVTYPE type,
                                                   const D3DPRESENT_PARAMETERS& params,
                                                   const TkvGLOptions& options = {});

// The name of the OpenGL renderer of the last device created, for logs and reports.
const char* kvGLRendererName();
