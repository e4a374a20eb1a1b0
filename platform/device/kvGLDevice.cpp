// OpenGL 3.3 core backend. The shader programs below are the fixed-function pipeline of
// Direct3D 8 for the states this layer supports (one program for each combination of the
// states that shape the fragment shader, in which they are constants):
//  - vertex lighting in camera space with one directional light; normals transformed by the
//    inverse transpose of world × view, renormalised only under NORMALIZENORMALS; a local
//    viewer for specular; the vertex diffuse colour as material source where the
//    colour-source states ask for it;
//    the lit colour and alpha clamped to [0, 1];
//  - texture stage 0 (select and modulate of texture and diffuse), then specular added;
//  - the alpha test on the 8-bit alpha, depth, culling and blending as fixed GL state;
//  - per draw, only the state groups changed since the last one are sent, and vertices are
//    streamed through one buffer that is orphaned when full;
//  - clip depth mapped from Direct3D's [0, w] to GL's [-w, w], and pixel centres moved to
//    integer coordinates as Direct3D 8 rasterises them.
// The frame lives in an offscreen framebuffer whose row 0 is the bottom row, which is the
// order of the frame read as 24-bit rows; surfaces, top row first, are turned over on copies.
#define GL_GLEXT_PROTOTYPES 1
#include "kvGLDevice.h"

#include "Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace {

std::string g_rendererName;

// ---- EGL ----

EGLDisplay SoftwareDisplay() {
    auto queryDevices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryDeviceString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
        eglGetProcAddress("eglQueryDeviceStringEXT"));
    auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!queryDevices || !queryDeviceString || !platformDisplay) return EGL_NO_DISPLAY;
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (!queryDevices(16, devices, &count)) return EGL_NO_DISPLAY;
    for (EGLint i = 0; i < count; ++i) {
        const char* extensions = queryDeviceString(devices[i], EGL_EXTENSIONS);
        if (extensions && std::strstr(extensions, "EGL_MESA_device_software"))
            return platformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
    }
    return EGL_NO_DISPLAY;
}

// One EGL context with no surface; textures keep it alive as long as they hold GL objects.
class TkvGLContext {
public:
    static std::shared_ptr<TkvGLContext> Create(D3DDEVTYPE type) {
        EGLDisplay display =
            type == D3DDEVTYPE_HAL ? eglGetDisplay(EGL_DEFAULT_DISPLAY) : SoftwareDisplay();
        if (display == EGL_NO_DISPLAY) return nullptr;
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) return nullptr;
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context") ||
            !std::strstr(extensions, "EGL_KHR_no_config_context"))
            return nullptr;
        if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
        EGLContext context =
            eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context == EGL_NO_CONTEXT) return nullptr;
        auto result = std::shared_ptr<TkvGLContext>(new TkvGLContext(display, context));
        if (!result->MakeCurrent()) return nullptr;
        return result;
    }

    ~TkvGLContext() {
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (madeCurrent_ == context_) madeCurrent_ = EGL_NO_CONTEXT;
        eglDestroyContext(display_, context_);
    }

    // Called before every draw: the context this thread made current last is remembered, as
    // asking EGL costs a system call each time. Only this class makes EGL contexts current.
    bool MakeCurrent() {
        if (madeCurrent_ == context_) return true;
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return false;
        madeCurrent_ = context_;
        return true;
    }

private:
    TkvGLContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    EGLDisplay display_;
    EGLContext context_;
    static thread_local inline EGLContext madeCurrent_ = EGL_NO_CONTEXT;
};

// A GL texture name owned together with the context it lives in.
struct TkvGLTexture {
    std::shared_ptr<TkvGLContext> Context;
    GLuint Name = 0;
    ~TkvGLTexture() {
        if (Context->MakeCurrent()) glDeleteTextures(1, &Name);
    }
};

// ---- Shaders ----

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec4 inDiffuse;
layout(location = 3) in vec2 inTexCoord;

uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec2 uPixelOffset;
uniform bool uLighting;
uniform bool uLightEnabled;
uniform vec3 uToLight;
uniform vec4 uLightDiffuse, uLightSpecular, uLightAmbient;
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec4 uGlobalAmbient;
uniform bvec4 uFromVertex; // diffuse, ambient, specular, emissive taken from the vertex colour
uniform bool uSpecularEnable;
uniform bool uLocalViewer;
uniform bool uNormalizeNormals;

out vec4 vDiffuse;
out vec3 vSpecular;
out vec2 vTexCoord;

void main() {
    vec4 eye = uWorldView * vec4(inPosition, 1.0);
    vec4 clip = uProjection * eye;
    clip.z = 2.0 * clip.z - clip.w;
    clip.xy += uPixelOffset * clip.w;
    gl_Position = clip;
    vTexCoord = inTexCoord;
    vSpecular = vec3(0.0);
    if (!uLighting) {
        vDiffuse = inDiffuse;
        return;
    }
    vec4 md = uFromVertex.x ? inDiffuse : uMatDiffuse;
    vec4 ma = uFromVertex.y ? inDiffuse : uMatAmbient;
    vec4 ms = uFromVertex.z ? inDiffuse : uMatSpecular;
    vec4 me = uFromVertex.w ? inDiffuse : uMatEmissive;
    vec3 ambient = uGlobalAmbient.rgb;
    vec3 diffuse = vec3(0.0);
    if (uLightEnabled) {
        vec3 n = uNormalMatrix * inNormal;
        if (uNormalizeNormals && dot(n, n) > 0.0) n = normalize(n);
        float nDotL = dot(n, uToLight);
        ambient += uLightAmbient.rgb;
        if (nDotL > 0.0) {
            diffuse = uLightDiffuse.rgb * nDotL;
            if (uSpecularEnable) {
                vec3 toEye = uLocalViewer ? normalize(-eye.xyz) : vec3(0.0, 0.0, -1.0);
                vec3 h = normalize(uToLight + toEye);
                float nDotH = dot(n, h);
                if (nDotH > 0.0)
                    vSpecular = clamp(ms.rgb * uLightSpecular.rgb * pow(nDotH, uMatPower),
                                      0.0, 1.0);
            }
        }
    }
    vDiffuse.rgb = clamp(me.rgb + ma.rgb * ambient + md.rgb * diffuse, 0.0, 1.0);
    vDiffuse.a = clamp(md.a, 0.0, 1.0);
}
)";

const char* const kFragmentShaderBody = R"(
in vec4 vDiffuse;
in vec3 vSpecular;
in vec2 vTexCoord;

uniform sampler2D uTexture;
uniform int uAlphaRef;

out vec4 fragColor;

vec4 Argument(int arg, vec4 texel) {
    return arg == 2 ? texel : vDiffuse; // TEXTURE, else DIFFUSE or CURRENT (stage 0)
}

vec4 Operate(ivec3 stage, vec4 texel) {
    if (stage.x == 2) return Argument(stage.y, texel);
    if (stage.x == 3) return Argument(stage.z, texel);
    if (stage.x == 4) return Argument(stage.y, texel) * Argument(stage.z, texel);
    return vDiffuse; // disabled: the diffuse colour passes through
}

bool Passes(int a) {
    if (uAlphaFunc == 1) return false;
    if (uAlphaFunc == 2) return a < uAlphaRef;
    if (uAlphaFunc == 3) return a == uAlphaRef;
    if (uAlphaFunc == 4) return a <= uAlphaRef;
    if (uAlphaFunc == 5) return a > uAlphaRef;
    if (uAlphaFunc == 6) return a != uAlphaRef;
    if (uAlphaFunc == 7) return a >= uAlphaRef;
    return true;
}

void main() {
    // A stage without a texture reads it as opaque white.
    vec4 texel = uHasTexture ? texture(uTexture, vTexCoord) : vec4(1.0);
    vec4 color;
    if (uColorStage.x == 1) {
        color = vDiffuse;
    } else {
        color.rgb = Operate(uColorStage, texel).rgb;
        color.a = Operate(uAlphaStage, texel).a;
    }
    if (uAddSpecular) color.rgb = min(color.rgb + vSpecular, vec3(1.0));
    if (uAlphaFunc != 0 && !Passes(int(floor(color.a * 255.0 + 0.5)))) discard;
    fragColor = color;
}
)";

// What the fragment shader does, from the states of texture stage 0, specular and the alpha
// test. Each such combination gets a program of its own in which these are constants: the
// software rasterizer then runs only the branch taken instead of all of them for each pixel,
// with the same arithmetic, so the pixels stay the same.
struct TkvFragmentShape {
    bool General = true; // all of them uniforms, set by each draw
    bool HasTexture = false;
    GLint ColorStage[3] = {}; // op, arg1, arg2
    GLint AlphaStage[3] = {};
    bool AddSpecular = false;
    GLint AlphaFunc = 0; // 0 = no test, else D3DCMP
    auto operator<=>(const TkvFragmentShape&) const = default;
};

std::string FragmentShaderSource(const TkvFragmentShape& shape) {
    std::string declarations;
    if (shape.General) {
        declarations = "uniform bool uHasTexture;\n"
                       "uniform ivec3 uColorStage;\n"
                       "uniform ivec3 uAlphaStage;\n"
                       "uniform bool uAddSpecular;\n"
                       "uniform int uAlphaFunc;\n";
    } else {
        auto ivec3 = [](const GLint(&v)[3]) {
            return "ivec3(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
                   std::to_string(v[2]) + ")";
        };
        auto boolean = [](bool b) { return std::string(b ? "true" : "false"); };
        declarations = "const bool uHasTexture = " + boolean(shape.HasTexture) + ";\n" +
                       "const ivec3 uColorStage = " + ivec3(shape.ColorStage) + ";\n" +
                       "const ivec3 uAlphaStage = " + ivec3(shape.AlphaStage) + ";\n" +
                       "const bool uAddSpecular = " + boolean(shape.AddSpecular) + ";\n" +
                       "const int uAlphaFunc = " + std::to_string(shape.AlphaFunc) + ";\n";
    }
    return "#version 330 core\n" + declarations + kFragmentShaderBody;
}

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        talo::LogLine(std::string("3D device: shader not compiled: ") + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLenum BlendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    // The frame is X8R8G8B8: the destination alpha Direct3D blends with is always 1, whatever
    // the GL buffer's alpha holds.
    case D3DBLEND_DESTALPHA:
        return GL_ONE;
    case D3DBLEND_INVDESTALPHA:
        return GL_ZERO;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

GLenum DepthFunc(DWORD func) {
    switch (func) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    case D3DCMP_ALWAYS:
        return GL_ALWAYS;
    default:
        return GL_LEQUAL;
    }
}

glm::mat4 ToGlm(const D3DMATRIX& m) {
    // A row-vector matrix stored by rows is the column-vector matrix stored by columns.
    return glm::make_mat4(&m.m[0][0]);
}

glm::vec4 ToVec(const D3DCOLORVALUE& c) {
    return {c.r, c.g, c.b, c.a};
}

glm::vec4 ArgbToVec(D3DCOLOR c) {
    return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
            ((c >> 24) & 0xFF) / 255.0f};
}

class TkvGLDevice : public IDirect3DDevice8 {
public:
    TkvGLDevice(const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type,
                std::shared_ptr<TkvGLContext> context, const TkvGLOptions& options)
        : IDirect3DDevice8(params, type), context_(std::move(context)), options_(options) {}

    ~TkvGLDevice() override {
        if (!context_->MakeCurrent()) return;
        for (auto& [shape, program] : programs_)
            glDeleteProgram(program->Name);
        glDeleteShader(vertexShader_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteBuffers(1, &vbo_);
        glDeleteSamplers(1, &sampler_);
        glDeleteTextures(1, &copyTexture_);
        glDeleteFramebuffers(1, &copyFbo_);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(2, renderbuffers_);
    }

    bool Init() {
        vertexShader_ = Compile(GL_VERTEX_SHADER, kVertexShader);
        if (!vertexShader_ || !SelectProgram()) return false;

        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenSamplers(1, &sampler_);
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(2, renderbuffers_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(Width()), GLsizei(Height()));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffers_[0]);
        if (params_.EnableAutoDepthStencil) {
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(Width()),
                                  GLsizei(Height()));
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      renderbuffers_[1]);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        glViewport(0, 0, GLsizei(Width()), GLsizei(Height()));
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBindSampler(0, sampler_);
        glCullFace(GL_BACK);
        // A new back buffer holds black, as Direct3D's does in practice.
        return SUCCEEDED(DoClear(D3DCLEAR_TARGET |
                                     (params_.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0),
                                 0xFF000000, 1.0f)) &&
               glGetError() == GL_NO_ERROR;
    }

protected:
    HRESULT DoClear(DWORD flags, D3DCOLOR color, float z) override {
        if (!context_->MakeCurrent()) return E_FAIL;
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET) {
            glm::vec4 c = ArgbToVec(color);
            glClearColor(c.r, c.g, c.b, 1.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            glClearDepth(z);
            glDepthMask(GL_TRUE); // a clear is not subject to the depth-write state
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        glClear(mask);
        for (auto& [shape, program] : programs_)
            program->Applied.RenderStates = 0; // the depth mask is set again before the next draw
        return glGetError() == GL_NO_ERROR ? D3D_OK : E_FAIL;
    }

    HRESULT DoDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount,
                   const uint8_t* vertices, UINT stride) override {
        if (!context_->MakeCurrent()) return E_FAIL;
        if (!SelectProgram()) return E_FAIL;
        if (!options_.StateCache) current_->Applied = TkvStateRevisions{0, 0, 0, 0, 0, 0};
        ApplyChangedGroups();
        if (!UploadTexture()) return E_FAIL;
        const GLint first = StreamVertices(vertices, vertexCount, stride);
        GLenum mode = type == D3DPT_TRIANGLELIST    ? GL_TRIANGLES
                      : type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP
                                                    : GL_TRIANGLE_FAN;
        glDrawArrays(mode, first, GLsizei(vertexCount));
        return glGetError() == GL_NO_ERROR ? D3D_OK : E_FAIL;
    }

    HRESULT DoReadFrame(uint8_t* bits, UINT pitch) override {
        if (!context_->MakeCurrent()) return E_FAIL;
        const UINT row = Width() * 3;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (pitch == row) {
            glReadPixels(0, 0, GLsizei(Width()), GLsizei(Height()), GL_BGR, GL_UNSIGNED_BYTE, bits);
        } else {
            readBuffer_.resize(size_t(row) * Height());
            glReadPixels(0, 0, GLsizei(Width()), GLsizei(Height()), GL_BGR, GL_UNSIGNED_BYTE,
                         readBuffer_.data());
            for (UINT y = 0; y < Height(); ++y)
                std::memcpy(bits + size_t(y) * pitch, readBuffer_.data() + size_t(y) * row, row);
        }
        return glGetError() == GL_NO_ERROR ? D3D_OK : E_FAIL;
    }

    // GL's rows run bottom-up, a surface's top-down: rows are turned over on the way.
    HRESULT DoReadRect(const RECT& rect, uint8_t* bits, UINT pitch) override {
        if (!context_->MakeCurrent()) return E_FAIL;
        const GLsizei w = rect.right - rect.left, h = rect.bottom - rect.top;
        const size_t row = size_t(w) * 4;
        readBuffer_.resize(row * size_t(h));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(rect.left, GLint(Height()) - rect.bottom, w, h, GL_BGRA, GL_UNSIGNED_BYTE,
                     readBuffer_.data());
        for (GLsizei y = 0; y < h; ++y) {
            uint8_t* to = bits + size_t(y) * pitch;
            std::memcpy(to, readBuffer_.data() + size_t(h - 1 - y) * row, row);
            for (GLsizei x = 0; x < w; ++x)
                to[4 * x + 3] = 0xFF;
        }
        return glGetError() == GL_NO_ERROR ? D3D_OK : E_FAIL;
    }

    // Uploads the rows into a scratch texture on unit 1 (leaving stage 0's binding alone) and
    // blits it into the frame; depth is untouched, so later draws of the scene lie over it.
    HRESULT DoWriteRect(const RECT& rect, const uint8_t* bits, UINT pitch) override {
        if (!context_->MakeCurrent()) return E_FAIL;
        const GLsizei w = rect.right - rect.left, h = rect.bottom - rect.top;
        const size_t row = size_t(w) * 4;
        readBuffer_.resize(row * size_t(h));
        for (GLsizei y = 0; y < h; ++y) {
            uint8_t* to = readBuffer_.data() + size_t(h - 1 - y) * row;
            std::memcpy(to, bits + size_t(y) * pitch, row);
            for (GLsizei x = 0; x < w; ++x)
                to[4 * x + 3] = 0xFF;
        }
        if (!copyTexture_) {
            glGenTextures(1, &copyTexture_);
            glGenFramebuffers(1, &copyFbo_);
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, copyTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     readBuffer_.data());
        glActiveTexture(GL_TEXTURE0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               copyTexture_, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
        const GLint bottom = GLint(Height()) - rect.bottom;
        glBlitFramebuffer(0, 0, w, h, rect.left, bottom, rect.right, bottom + h,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        return glGetError() == GL_NO_ERROR ? D3D_OK : E_FAIL;
    }

private:
    struct Uniforms {
        GLint WorldView, Projection, NormalMatrix, PixelOffset, Lighting, LightEnabled, ToLight,
            LightDiffuse, LightSpecular, LightAmbient, MatDiffuse, MatAmbient, MatSpecular,
            MatEmissive, MatPower, GlobalAmbient, FromVertex, SpecularEnable, LocalViewer,
            HasTexture, ColorStage, AlphaStage, AddSpecular, AlphaFunc, AlphaRef, NormalizeNormals;
    };

    // A linked program with its uniform locations, and what of the device's state it holds.
    struct TkvProgram {
        GLuint Name = 0;
        Uniforms Locations{};
        // The revisions of the groups as last sent to this program; 0 is never a device's
        // revision. GL's fixed state is shared by all programs, and is sent again with the
        // uniforms, so it always follows the newest revision sent.
        TkvStateRevisions Applied{0, 0, 0, 0, 0, 0};
        D3DMATRIX LightView; // the view the light's direction was uploaded for
    };

    // What the fragment shader does with the states now set.
    TkvFragmentShape ShapeNow() const {
        TkvFragmentShape shape;
        if (!options_.ProgramPerShape || programs_.size() > kMostPrograms) return shape;
        const auto& s = state_;
        shape.General = false;
        shape.HasTexture = s.Texture != nullptr;
        shape.ColorStage[0] = GLint(s.TSS(D3DTSS_COLOROP));
        shape.ColorStage[1] = GLint(s.TSS(D3DTSS_COLORARG1));
        shape.ColorStage[2] = GLint(s.TSS(D3DTSS_COLORARG2));
        shape.AlphaStage[0] = GLint(s.TSS(D3DTSS_ALPHAOP));
        shape.AlphaStage[1] = GLint(s.TSS(D3DTSS_ALPHAARG1));
        shape.AlphaStage[2] = GLint(s.TSS(D3DTSS_ALPHAARG2));
        shape.AddSpecular = s.RS(D3DRS_LIGHTING) != 0 && s.RS(D3DRS_SPECULARENABLE) != 0;
        shape.AlphaFunc = s.RS(D3DRS_ALPHATESTENABLE) ? GLint(s.RS(D3DRS_ALPHAFUNC)) : 0;
        return shape;
    }

    // Makes the program for the states now set current, building it the first time.
    bool SelectProgram() {
        const TkvFragmentShape shape = ShapeNow();
        auto found = programs_.find(shape);
        if (found == programs_.end()) {
            auto program = BuildProgram(shape);
            if (!program) return false;
            found = programs_.emplace(shape, std::move(program)).first;
        }
        if (current_ != found->second.get()) {
            current_ = found->second.get();
            glUseProgram(current_->Name);
        }
        return true;
    }

    std::unique_ptr<TkvProgram> BuildProgram(const TkvFragmentShape& shape) {
        GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(shape).c_str());
        if (!fs) return nullptr;
        auto program = std::make_unique<TkvProgram>();
        program->Name = glCreateProgram();
        glAttachShader(program->Name, vertexShader_);
        glAttachShader(program->Name, fs);
        glLinkProgram(program->Name);
        glDetachShader(program->Name, vertexShader_);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program->Name, GL_LINK_STATUS, &ok);
        if (!ok) {
            talo::LogLine("3D device: shader program not linked");
            glDeleteProgram(program->Name);
            return nullptr;
        }
        program->Locations = LocateUniforms(program->Name);
        glUseProgram(program->Name);
        current_ = program.get();
        glUniform1i(glGetUniformLocation(program->Name, "uTexture"), 0);
        glUniform2f(program->Locations.PixelOffset, 1.0f / float(Width()), -1.0f / float(Height()));
        return program;
    }

    static Uniforms LocateUniforms(GLuint program) {
        auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
        return {
            at("uWorldView"),     at("uProjection"),      at("uNormalMatrix"), at("uPixelOffset"),
            at("uLighting"),      at("uLightEnabled"),    at("uToLight"),      at("uLightDiffuse"),
            at("uLightSpecular"), at("uLightAmbient"),    at("uMatDiffuse"),   at("uMatAmbient"),
            at("uMatSpecular"),   at("uMatEmissive"),     at("uMatPower"),     at("uGlobalAmbient"),
            at("uFromVertex"),    at("uSpecularEnable"),  at("uLocalViewer"),  at("uHasTexture"),
            at("uColorStage"),    at("uAlphaStage"),      at("uAddSpecular"),  at("uAlphaFunc"),
            at("uAlphaRef"),      at("uNormalizeNormals")};
    }

    // Sends each state group whose revision moved since the last draw; with the cache off,
    // every group on every draw.
    void ApplyChangedGroups() {
        const TkvStateRevisions& now = Revisions();
        const bool transforms = current_->Applied.Transforms != now.Transforms;
        if (transforms) ApplyTransforms();
        // The light's direction is uploaded in camera space, so a new view moves it too.
        if (current_->Applied.Light != now.Light ||
            (transforms && !(current_->LightView == state_.View)))
            ApplyLight();
        if (current_->Applied.Material != now.Material) ApplyMaterial();
        if (current_->Applied.RenderStates != now.RenderStates) ApplyRenderStates();
        if (current_->Applied.StageStates != now.StageStates) ApplyStageStates();
        if (current_->Applied.Texture != now.Texture) BindTexture();
        current_->Applied = now;
    }

    void ApplyTransforms() {
        const auto& s = state_;
        const glm::mat4 worldView = ToGlm(s.View) * ToGlm(s.World);
        glUniformMatrix4fv(current_->Locations.WorldView, 1, GL_FALSE, glm::value_ptr(worldView));
        glUniformMatrix4fv(current_->Locations.Projection, 1, GL_FALSE,
                           glm::value_ptr(ToGlm(s.Projection)));
        glm::mat3 linear(worldView);
        // A singular transform (a scaling by 0) leaves no normal rather than infinities.
        glm::mat3 normalMatrix = std::abs(glm::determinant(linear)) > 1e-20f
                                     ? glm::transpose(glm::inverse(linear))
                                     : glm::mat3(0.0f);
        glUniformMatrix3fv(current_->Locations.NormalMatrix, 1, GL_FALSE,
                           glm::value_ptr(normalMatrix));
    }

    void ApplyLight() {
        const auto& s = state_;
        current_->LightView = s.View;
        glUniform1i(current_->Locations.LightEnabled, s.LightEnabled);
        glm::vec3 dir(s.Light.Direction.x, s.Light.Direction.y, s.Light.Direction.z);
        glm::vec3 toLight = glm::mat3(ToGlm(s.View)) * -dir;
        float length = glm::length(toLight);
        glUniform3fv(current_->Locations.ToLight, 1,
                     glm::value_ptr(length > 0 ? toLight / length : glm::vec3(0.0f)));
        glUniform4fv(current_->Locations.LightDiffuse, 1, glm::value_ptr(ToVec(s.Light.Diffuse)));
        glUniform4fv(current_->Locations.LightSpecular, 1, glm::value_ptr(ToVec(s.Light.Specular)));
        glUniform4fv(current_->Locations.LightAmbient, 1, glm::value_ptr(ToVec(s.Light.Ambient)));
    }

    void ApplyMaterial() {
        const auto& m = state_.Material;
        glUniform4fv(current_->Locations.MatDiffuse, 1, glm::value_ptr(ToVec(m.Diffuse)));
        glUniform4fv(current_->Locations.MatAmbient, 1, glm::value_ptr(ToVec(m.Ambient)));
        glUniform4fv(current_->Locations.MatSpecular, 1, glm::value_ptr(ToVec(m.Specular)));
        glUniform4fv(current_->Locations.MatEmissive, 1, glm::value_ptr(ToVec(m.Emissive)));
        glUniform1f(current_->Locations.MatPower, m.Power);
    }

    // The render states, as uniforms and as fixed GL state, and the vertex format.
    void ApplyRenderStates() {
        const auto& s = state_;
        if (params_.EnableAutoDepthStencil && s.RS(D3DRS_ZENABLE) != D3DZB_FALSE) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(DepthFunc(s.RS(D3DRS_ZFUNC)));
            glDepthMask(s.RS(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        // Direct3D names the winding as seen on screen; the picture is not flipped here.
        switch (s.RS(D3DRS_CULLMODE)) {
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            break;
        case D3DCULL_CCW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            break;
        default:
            glDisable(GL_CULL_FACE);
            break;
        }
        if (s.RS(D3DRS_ALPHABLENDENABLE)) {
            glEnable(GL_BLEND);
            glBlendFunc(BlendFactor(s.RS(D3DRS_SRCBLEND)), BlendFactor(s.RS(D3DRS_DESTBLEND)));
        } else {
            glDisable(GL_BLEND);
        }

        const bool lighting = s.RS(D3DRS_LIGHTING) != 0;
        glUniform1i(current_->Locations.Lighting, lighting);
        glUniform4fv(current_->Locations.GlobalAmbient, 1,
                     glm::value_ptr(ArgbToVec(s.RS(D3DRS_AMBIENT))));
        // The vertex colour is COLOR1; no supported format carries COLOR2 (specular), so a
        // source of COLOR2 falls back to the material.
        const bool vertexColor = s.RS(D3DRS_COLORVERTEX) && (s.FVF & D3DFVF_DIFFUSE);
        auto fromVertex = [&](D3DRENDERSTATETYPE source) {
            return vertexColor && s.RS(source) == D3DMCS_COLOR1;
        };
        glUniform4i(current_->Locations.FromVertex, fromVertex(D3DRS_DIFFUSEMATERIALSOURCE),
                    fromVertex(D3DRS_AMBIENTMATERIALSOURCE),
                    fromVertex(D3DRS_SPECULARMATERIALSOURCE),
                    fromVertex(D3DRS_EMISSIVEMATERIALSOURCE));
        const bool specular = lighting && s.RS(D3DRS_SPECULARENABLE) != 0;
        glUniform1i(current_->Locations.SpecularEnable, specular);
        glUniform1i(current_->Locations.AddSpecular, specular);
        glUniform1i(current_->Locations.LocalViewer, s.RS(D3DRS_LOCALVIEWER) != 0);
        glUniform1i(current_->Locations.NormalizeNormals, s.RS(D3DRS_NORMALIZENORMALS) != 0);
        glUniform1i(current_->Locations.AlphaFunc,
                    s.RS(D3DRS_ALPHATESTENABLE) ? GLint(s.RS(D3DRS_ALPHAFUNC)) : 0);
        glUniform1i(current_->Locations.AlphaRef, GLint(s.RS(D3DRS_ALPHAREF) & 0xFF));
    }

    // Stage 0's operations and its sampler; the sampler object holds filters and addressing
    // apart from the texture, so a new texture needs none of them again.
    void ApplyStageStates() {
        const auto& s = state_;
        glUniform3i(current_->Locations.ColorStage, GLint(s.TSS(D3DTSS_COLOROP)),
                    GLint(s.TSS(D3DTSS_COLORARG1)), GLint(s.TSS(D3DTSS_COLORARG2)));
        glUniform3i(current_->Locations.AlphaStage, GLint(s.TSS(D3DTSS_ALPHAOP)),
                    GLint(s.TSS(D3DTSS_ALPHAARG1)), GLint(s.TSS(D3DTSS_ALPHAARG2)));
        auto filter = [](DWORD f) { return f == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; };
        auto wrap = [](DWORD a) { return a == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT; };
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, filter(s.TSS(D3DTSS_MAGFILTER)));
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, filter(s.TSS(D3DTSS_MINFILTER)));
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, wrap(s.TSS(D3DTSS_ADDRESSU)));
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, wrap(s.TSS(D3DTSS_ADDRESSV)));
    }

    void BindTexture() {
        IDirect3DTexture8* texture = state_.Texture;
        glUniform1i(current_->Locations.HasTexture, texture != nullptr);
        if (!texture) return;
        auto* gl = static_cast<TkvGLTexture*>(texture->BackendObject.get());
        if (!gl) {
            auto created = std::make_shared<TkvGLTexture>();
            created->Context = context_;
            glGenTextures(1, &created->Name);
            glBindTexture(GL_TEXTURE_2D, created->Name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            gl = created.get();
            texture->BackendObject = created;
            texture->BackendRevision = UINT64_MAX;
        }
        glBindTexture(GL_TEXTURE_2D, gl->Name);
    }

    // Uploads level 0 of the bound texture when it changed since it was last uploaded.
    bool UploadTexture() {
        IDirect3DTexture8* texture = state_.Texture;
        if (!texture || texture->BackendRevision == texture->Revision()) return true;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(texture->Width()),
                     GLsizei(texture->Height()), 0, GL_BGRA, GL_UNSIGNED_BYTE, texture->Bits());
        texture->BackendRevision = texture->Revision();
        return true;
    }

    // Appends the vertices to the one stream buffer and answers the index of the first. A full
    // buffer is orphaned (given new storage, the old one left to the draws still reading it),
    // so no write ever waits for the GPU. Vertices start at a multiple of the stride, so the
    // attribute layout changes only with the format or the stride.
    GLint StreamVertices(const uint8_t* vertices, UINT vertexCount, UINT stride) {
        const size_t bytes = size_t(vertexCount) * stride;
        size_t offset = (streamOffset_ + stride - 1) / stride * stride;
        if (bytes > streamSize_ || offset + bytes > streamSize_) {
            streamSize_ = std::max(streamSize_, std::max(kStreamBytes, bytes));
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(streamSize_), nullptr, GL_STREAM_DRAW);
            offset = 0;
        }
        void* target = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT |
                                            GL_MAP_UNSYNCHRONIZED_BIT);
        if (target) {
            std::memcpy(target, vertices, bytes);
            glUnmapBuffer(GL_ARRAY_BUFFER);
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), vertices);
        }
        streamOffset_ = offset + bytes;
        if (layoutFVF_ != state_.FVF || layoutStride_ != stride) SetLayout(stride);
        return GLint(offset / stride);
    }

    void SetLayout(UINT stride) {
        const DWORD fvf = state_.FVF;
        layoutFVF_ = fvf;
        layoutStride_ = stride;
        auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), offset(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), offset(12));
        size_t next = 24;
        if (fvf & D3DFVF_DIFFUSE) {
            // The bytes of an A8R8G8B8 colour in memory are B, G, R, A.
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride),
                                  offset(next));
            next += 4;
        } else {
            glDisableVertexAttribArray(2);
            glVertexAttrib4f(2, 1, 1, 1, 1); // no vertex colour: opaque white
        }
        if (fvf & D3DFVF_TEX1) {
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), offset(next));
        } else {
            glDisableVertexAttribArray(3);
            glVertexAttrib2f(3, 0, 0);
        }
    }

    static constexpr size_t kStreamBytes = 4 << 20;

    std::shared_ptr<TkvGLContext> context_;
    TkvGLOptions options_;
    // A shape's uniforms that its program holds as constants have no location (-1), and
    // GL ignores what is set there.
    static constexpr size_t kMostPrograms = 64; // beyond, the general program serves
    std::map<TkvFragmentShape, std::unique_ptr<TkvProgram>> programs_;
    TkvProgram* current_ = nullptr;
    GLuint vertexShader_ = 0, vao_ = 0, vbo_ = 0, sampler_ = 0, fbo_ = 0;
    GLuint renderbuffers_[2] = {};
    GLuint copyTexture_ = 0, copyFbo_ = 0;
    size_t streamSize_ = 0, streamOffset_ = 0;
    DWORD layoutFVF_ = 0;
    UINT layoutStride_ = 0;
    std::vector<uint8_t> readBuffer_;
};

} // namespace

std::unique_ptr<IDirect3DDevice8> kvCreateGLDevice(D3DDEVTYPE type,
                                                   const D3DPRESENT_PARAMETERS& params,
                                                   const TkvGLOptions& options) {
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0 ||
        params.BackBufferWidth > 4096 || params.BackBufferHeight > 4096)
        return nullptr;
    auto context = TkvGLContext::Create(type);
    if (!context) return nullptr;
    auto device = std::make_unique<TkvGLDevice>(params, type, context, options);
    if (!device->Init()) {
        talo::LogLine("3D device: the OpenGL resources could not be created");
        return nullptr;
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    g_rendererName = renderer ? renderer : "";
    return device;
}

const char* kvGLRendererName() {
    return g_rendererName.c_str();
}

// ---- The Direct3D object ----

namespace {

class TkvGLDirect3D : public IDirect3D8 {
public:
    // Stands in for the desktop's mode: there is no display to ask, and the back buffer is
    // always 32-bit.
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
        *mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* params,
                         std::unique_ptr<IDirect3DDevice8>* device) override {
        if (adapter != D3DADAPTER_DEFAULT || !params || !device) return D3DERR_INVALIDCALL;
        *device = kvCreateGLDevice(type, *params);
        return *device ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
};

} // namespace

std::unique_ptr<IDirect3D8> Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return std::make_unique<TkvGLDirect3D>();
}
