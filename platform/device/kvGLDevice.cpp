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
//  - clip depth mapped from Direct3D's [0, w] to GL's [-w, w]; the pixel grid is GL's own, the
//    clip square's edges on the frame's edges and pixel centres half a pixel inside, so a
//    picture drawn over the whole view one texel a pixel puts each texel's centre on a pixel's
//    centre and comes out unblurred under bilinear filtering.
// The frame lives in an offscreen framebuffer whose row 0 is the bottom row, which is the
// order of the frame read as 24-bit rows; surfaces, top row first, are turned over on copies.
#define GL_GLEXT_PROTOTYPES 1
#include "kvGLDevice.h"

#include "kvGLBatch.h"
#include "kvPixelRows.h"

#include "Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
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

// ---- Stream buffers ----

// A buffer written front to back, each write at the next free place, so it never waits for
// the draws that read what lies before. When the buffer is full, writing starts again at the
// front and its old contents are given up: a GPU then keeps them for the draws still reading
// them, and a software renderer, which has read them while drawing, needs nothing.
class TkvGLStream {
public:
    TkvGLStream(GLenum target, size_t size) : target_(target), size_(size) {}
    ~TkvGLStream() {
        if (name_) glDeleteBuffers(1, &name_);
    }
    TkvGLStream(const TkvGLStream&) = delete;
    TkvGLStream& operator=(const TkvGLStream&) = delete;

    // Makes the buffer and binds it to its target, in the current context.
    void Bind() {
        if (!name_) {
            glGenBuffers(1, &name_);
            glBindBuffer(target_, name_);
            glBufferData(target_, GLsizeiptr(size_), nullptr, GL_STREAM_DRAW);
        }
        glBindBuffer(target_, name_);
    }
    // Writes `bytes` of `data` at the next multiple of `align` and answers that offset. The
    // buffer must be bound to its target.
    size_t Write(const void* data, size_t bytes, size_t align) {
        size_t offset = (used_ + align - 1) / align * align;
        GLbitfield access =
            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        if (bytes > size_) {
            size_ = bytes;
            glBufferData(target_, GLsizeiptr(size_), nullptr, GL_STREAM_DRAW);
            offset = 0;
        } else if (offset + bytes > size_) {
            offset = 0;
            access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
        }
        void* target = glMapBufferRange(target_, GLintptr(offset), GLsizeiptr(bytes), access);
        if (target) {
            std::memcpy(target, data, bytes);
            glUnmapBuffer(target_);
        } else {
            glBufferSubData(target_, GLintptr(offset), GLsizeiptr(bytes), data);
        }
        used_ = offset + bytes;
        return offset;
    }

private:
    GLenum target_;
    GLuint name_ = 0;
    size_t size_, used_ = 0;
};

// ---- Shaders ----

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec4 inDiffuse;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in vec2 inTexCoord1;

uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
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
out vec2 vTexCoord1;

void main() {
    vec4 eye = uWorldView * vec4(inPosition, 1.0);
    vec4 clip = uProjection * eye;
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
    vTexCoord = inTexCoord;
    vTexCoord1 = inTexCoord1;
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

// What every fragment shader has: the inputs, the alpha test and the output.
const char* const kFragmentShaderHead = R"(
in vec4 vDiffuse;
in vec3 vSpecular;
in vec2 vTexCoord;
in vec2 vTexCoord1;

uniform sampler2D uTexture;
uniform sampler2D uTexture1;
uniform int uAlphaRef;

out vec4 fragColor;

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
)";

// Stage 0 alone, selecting or modulating texture and diffuse.
const char* const kFragmentShaderBody = R"(
vec4 Argument(int arg, vec4 texel) {
    return arg == 2 ? texel : vDiffuse; // TEXTURE, else DIFFUSE or CURRENT (stage 0)
}

vec4 Operate(ivec3 stage, vec4 texel) {
    if (stage.x == 2) return Argument(stage.y, texel);
    if (stage.x == 3) return Argument(stage.z, texel);
    if (stage.x == 4) return Argument(stage.y, texel) * Argument(stage.z, texel);
    return vDiffuse; // disabled: the diffuse colour passes through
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

// One stage of a cascade: its operations and arguments, where its result goes, which texture
// coordinate it reads and whether a texture is set on it.
struct TkvStageShape {
    GLint ColorOp = D3DTOP_DISABLE, ColorArgs[3] = {}; // ARG0, ARG1, ARG2
    GLint AlphaOp = D3DTOP_DISABLE, AlphaArgs[3] = {};
    GLint Result = D3DTA_CURRENT;
    GLint TexCoord = 0;
    bool HasTexture = false;
    auto operator<=>(const TkvStageShape&) const = default;
};

// What the fragment shader does, from the states of the texture stages, specular and the alpha
// test. Each such combination gets a program of its own in which these are constants: the
// software rasterizer then runs only the branch taken instead of all of them for each pixel,
// with the same arithmetic, so the pixels stay the same. Stage 0 alone, selecting or
// modulating, has a general program too; a longer cascade always gets its own.
struct TkvFragmentShape {
    bool General = true; // all of them uniforms, set by each draw
    bool HasTexture = false;
    GLint ColorStage[3] = {}; // op, arg1, arg2
    GLint AlphaStage[3] = {};
    bool AddSpecular = false;
    GLint AlphaFunc = 0;   // 0 = no test, else D3DCMP
    int CascadeStages = 0; // stages of a cascade; 0 when stage 0 alone is drawn as above
    std::array<TkvStageShape, kvStageCount> Stages{};
    auto operator<=>(const TkvFragmentShape&) const = default;
};

// A stage argument as GLSL: a vec4, or with ALPHAREPLICATE its alpha in all four channels.
std::string CascadeArgument(GLint argument) {
    std::string value;
    switch (argument & ~GLint(D3DTA_ALPHAREPLICATE)) {
    case D3DTA_CURRENT:
        value = "current";
        break;
    case D3DTA_TEXTURE:
        value = "texel";
        break;
    case D3DTA_SPECULAR:
        value = "vec4(vSpecular, 1.0)";
        break;
    case D3DTA_TEMP:
        value = "temp";
        break;
    default:
        value = "vDiffuse";
        break;
    }
    return argument & D3DTA_ALPHAREPLICATE ? "vec4((" + value + ").a)" : value;
}

// A stage operation on its three arguments (GLSL of one type), or "" when disabled.
std::string CascadeOperation(GLint op, const std::string& arg0, const std::string& arg1,
                             const std::string& arg2) {
    switch (op) {
    case D3DTOP_SELECTARG1:
        return arg1;
    case D3DTOP_SELECTARG2:
        return arg2;
    case D3DTOP_MODULATE:
        return "(" + arg1 + " * " + arg2 + ")";
    case D3DTOP_ADD:
        return "(" + arg1 + " + " + arg2 + ")";
    case D3DTOP_SUBTRACT:
        return "(" + arg1 + " - " + arg2 + ")";
    case D3DTOP_LERP:
        return "mix(" + arg2 + ", " + arg1 + ", " + arg0 + ")";
    default:
        return "";
    }
}

// The cascade: CURRENT starts as the diffuse colour and TEMP as 0; each stage saturates its
// result into its result register; specular is added after the last stage.
std::string CascadeMain(const TkvFragmentShape& shape) {
    std::string code = "void main() {\n    vec4 current = vDiffuse;\n    vec4 temp = vec4(0.0);\n";
    for (int i = 0; i < shape.CascadeStages; ++i) {
        const TkvStageShape& stage = shape.Stages[size_t(i)];
        const std::string coordinate = stage.TexCoord == 0   ? "vTexCoord"
                                       : stage.TexCoord == 1 ? "vTexCoord1"
                                                             : "vec2(0.0)";
        const std::string sampler = i == 0 ? "uTexture" : "uTexture1";
        auto args = [](const GLint(&a)[3], const char* part) {
            return std::array<std::string, 3>{CascadeArgument(a[0]) + part,
                                              CascadeArgument(a[1]) + part,
                                              CascadeArgument(a[2]) + part};
        };
        const auto color = args(stage.ColorArgs, ".rgb");
        const auto alpha = args(stage.AlphaArgs, ".a");
        std::string alphaValue = CascadeOperation(stage.AlphaOp, alpha[0], alpha[1], alpha[2]);
        if (alphaValue.empty()) alphaValue = "current.a";
        code += "    {\n        vec4 texel = " +
                (stage.HasTexture ? "texture(" + sampler + ", " + coordinate + ")"
                                  : std::string("vec4(1.0)")) +
                ";\n        " + (stage.Result == D3DTA_TEMP ? "temp" : "current") +
                " = clamp(vec4(" + CascadeOperation(stage.ColorOp, color[0], color[1], color[2]) +
                ", " + alphaValue + "), 0.0, 1.0);\n    }\n";
    }
    code += "    vec4 color = current;\n"
            "    if (uAddSpecular) color.rgb = min(color.rgb + vSpecular, vec3(1.0));\n"
            "    if (uAlphaFunc != 0 && !Passes(int(floor(color.a * 255.0 + 0.5)))) discard;\n"
            "    fragColor = color;\n}\n";
    return code;
}

std::string FragmentShaderSource(const TkvFragmentShape& shape) {
    std::string declarations;
    auto boolean = [](bool b) { return std::string(b ? "true" : "false"); };
    if (shape.General) {
        declarations = "uniform bool uHasTexture;\n"
                       "uniform ivec3 uColorStage;\n"
                       "uniform ivec3 uAlphaStage;\n"
                       "uniform bool uAddSpecular;\n"
                       "uniform int uAlphaFunc;\n";
    } else if (shape.CascadeStages > 0) {
        declarations = "const bool uAddSpecular = " + boolean(shape.AddSpecular) + ";\n" +
                       "const int uAlphaFunc = " + std::to_string(shape.AlphaFunc) + ";\n";
        return "#version 330 core\n" + declarations + kFragmentShaderHead + CascadeMain(shape);
    } else {
        auto ivec3 = [](const GLint(&v)[3]) {
            return "ivec3(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
                   std::to_string(v[2]) + ")";
        };
        declarations = "const bool uHasTexture = " + boolean(shape.HasTexture) + ";\n" +
                       "const ivec3 uColorStage = " + ivec3(shape.ColorStage) + ";\n" +
                       "const ivec3 uAlphaStage = " + ivec3(shape.AlphaStage) + ";\n" +
                       "const bool uAddSpecular = " + boolean(shape.AddSpecular) + ";\n" +
                       "const int uAlphaFunc = " + std::to_string(shape.AlphaFunc) + ";\n";
    }
    return "#version 330 core\n" + declarations + kFragmentShaderHead + kFragmentShaderBody;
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
        glDeleteSamplers(GLsizei(kTextureStages), samplers_);
        glDeleteTextures(1, &copyTexture_);
        glDeleteFramebuffers(1, &copyFbo_);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(2, renderbuffers_);
    }

    bool Init() {
        vertexShader_ = Compile(GL_VERTEX_SHADER, kVertexShader);
        if (!vertexShader_ || !SelectProgram()) return false;

        glGenVertexArrays(1, &vao_);
        glGenSamplers(GLsizei(kTextureStages), samplers_);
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
        // The index buffer's binding belongs to the vertex array.
        vertexStream_.Bind();
        indexStream_.Bind();
        for (GLuint unit = 0; unit < kTextureStages; ++unit)
            glBindSampler(unit, samplers_[unit]);
        glCullFace(GL_BACK);
        // A new back buffer holds black, as Direct3D's does in practice.
        return SUCCEEDED(DoClear(D3DCLEAR_TARGET |
                                     (params_.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0),
                                 0xFF000000, 1.0f)) &&
               glGetError() == GL_NO_ERROR;
    }

protected:
    HRESULT DoClear(DWORD flags, D3DCOLOR color, float z) override {
        if (!context_->MakeCurrent() || FAILED(FlushBatch())) return E_FAIL;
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

    // The draw joins the batch when no state changed since the batch began (a decoration's
    // mesh drawn part by part); otherwise the batch is drawn first, and a new one begins with
    // this draw under the states now set.
    HRESULT DoDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount,
                   const uint8_t* vertices, UINT stride) override {
        if (!context_->MakeCurrent()) return E_FAIL;
        HRESULT hr = D3D_OK;
        if (!batch_.Empty() && !JoinsBatch()) hr = FlushBatch();
        if (batch_.Empty()) {
            if (!SelectProgram()) return E_FAIL;
            if (!options_.StateCache) current_->Applied = TkvStateRevisions{0, 0, 0, 0, 0, 0};
            ApplyChangedGroups();
            if (!UploadTexture()) return E_FAIL;
            batchRevisions_ = Revisions();
            batchTextureRevisions_[0] = Revision(state_.Texture);
            batchTextureRevisions_[1] = Revision(state_.Texture1);
            batchFVF_ = state_.FVF;
        }
        batch_.Add(type, primitiveCount, vertexCount, vertices, stride, kvVertexSize(state_.FVF));
        if (!options_.Batching || batch_.VertexCount() >= kMostBatchVertices)
            hr = FAILED(hr) ? hr : FlushBatch();
        return hr;
    }

    HRESULT DoEndScene() override { return context_->MakeCurrent() ? FlushBatch() : E_FAIL; }

    // The frame is read as R, G, B, A, which Mesa's software renderer copies as it keeps it, and
    // turned into B, G, R rows here: asked for B, G, R, it converts pixel by pixel, several times
    // slower.
    HRESULT DoReadFrame(uint8_t* bits, UINT pitch) override {
        if (!context_->MakeCurrent() || FAILED(FlushBatch())) return E_FAIL;
        const size_t row = size_t(Width()) * 4;
        readBuffer_.resize(row * Height());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, GLsizei(Width()), GLsizei(Height()), GL_RGBA, GL_UNSIGNED_BYTE,
                     readBuffer_.data());
        for (UINT y = 0; y < Height(); ++y)
            kvRgbaToBgr(readBuffer_.data() + y * row, bits + size_t(y) * pitch, Width());
        return glGetError() == GL_NO_ERROR ? D3D_OK : E_FAIL;
    }

    // GL's rows run bottom-up, a surface's top-down: rows are turned over on the way.
    HRESULT DoReadRect(const RECT& rect, uint8_t* bits, UINT pitch) override {
        if (!context_->MakeCurrent() || FAILED(FlushBatch())) return E_FAIL;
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

    // Uploads the rows into a scratch texture on unit 2 (leaving the stages' bindings alone) and
    // blits it into the frame; depth is untouched, so later draws of the scene lie over it.
    HRESULT DoWriteRect(const RECT& rect, const uint8_t* bits, UINT pitch) override {
        if (!context_->MakeCurrent() || FAILED(FlushBatch())) return E_FAIL;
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
        glActiveTexture(GL_TEXTURE2);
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
        GLint WorldView, Projection, NormalMatrix, Lighting, LightEnabled, ToLight, LightDiffuse,
            LightSpecular, LightAmbient, MatDiffuse, MatAmbient, MatSpecular, MatEmissive, MatPower,
            GlobalAmbient, FromVertex, SpecularEnable, LocalViewer, HasTexture, ColorStage,
            AlphaStage, AddSpecular, AlphaFunc, AlphaRef, NormalizeNormals;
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
        const auto& s = state_;
        shape.CascadeStages = CascadeStages();
        if (shape.CascadeStages > 0) {
            shape.General = false;
            for (int i = 0; i < shape.CascadeStages; ++i) {
                const DWORD stage = DWORD(i);
                TkvStageShape& to = shape.Stages[size_t(i)];
                to.ColorOp = GLint(s.TSS(D3DTSS_COLOROP, stage));
                to.AlphaOp = GLint(s.TSS(D3DTSS_ALPHAOP, stage));
                const D3DTEXTURESTAGESTATETYPE color[] = {D3DTSS_COLORARG0, D3DTSS_COLORARG1,
                                                          D3DTSS_COLORARG2};
                const D3DTEXTURESTAGESTATETYPE alpha[] = {D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1,
                                                          D3DTSS_ALPHAARG2};
                for (int k = 0; k < 3; ++k) {
                    to.ColorArgs[k] = GLint(s.TSS(color[k], stage));
                    to.AlphaArgs[k] = GLint(s.TSS(alpha[k], stage));
                }
                to.Result = GLint(s.TSS(D3DTSS_RESULTARG, stage));
                to.TexCoord = GLint(s.TSS(D3DTSS_TEXCOORDINDEX, stage));
                to.HasTexture = (stage == 0   ? s.Texture
                                 : stage == 1 ? s.Texture1
                                              : nullptr) != nullptr;
            }
            shape.AddSpecular = s.RS(D3DRS_LIGHTING) != 0 && s.RS(D3DRS_SPECULARENABLE) != 0;
            shape.AlphaFunc = s.RS(D3DRS_ALPHATESTENABLE) ? GLint(s.RS(D3DRS_ALPHAFUNC)) : 0;
            return shape;
        }
        if (!options_.ProgramPerShape || programs_.size() > kMostPrograms) return shape;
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

    // The stages a cascade program draws: 0 while stage 0 alone selects or modulates texture
    // and diffuse into CURRENT from the first texture coordinate (the programs above draw
    // that), else the stages up to the first whose colour operation is disabled.
    int CascadeStages() const {
        const auto& s = state_;
        int stages = 0;
        while (stages < int(kvStageCount) && s.TSS(D3DTSS_COLOROP, DWORD(stages)) != D3DTOP_DISABLE)
            ++stages;
        if (stages > 1) return stages;
        auto plain = [](DWORD arg) { return arg <= D3DTA_TEXTURE; };
        auto plainOp = [](DWORD op) { return op <= D3DTOP_MODULATE; };
        const bool alone = plainOp(s.TSS(D3DTSS_COLOROP)) && plainOp(s.TSS(D3DTSS_ALPHAOP)) &&
                           plain(s.TSS(D3DTSS_COLORARG1)) && plain(s.TSS(D3DTSS_COLORARG2)) &&
                           plain(s.TSS(D3DTSS_ALPHAARG1)) && plain(s.TSS(D3DTSS_ALPHAARG2)) &&
                           s.TSS(D3DTSS_RESULTARG) == D3DTA_CURRENT &&
                           s.TSS(D3DTSS_TEXCOORDINDEX) == 0;
        return stages == 0 || alone ? 0 : stages;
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
        glUniform1i(glGetUniformLocation(program->Name, "uTexture1"), 1);
        return program;
    }

    static Uniforms LocateUniforms(GLuint program) {
        auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
        return {
            at("uWorldView"),       at("uProjection"),  at("uNormalMatrix"),  at("uLighting"),
            at("uLightEnabled"),    at("uToLight"),     at("uLightDiffuse"),  at("uLightSpecular"),
            at("uLightAmbient"),    at("uMatDiffuse"),  at("uMatAmbient"),    at("uMatSpecular"),
            at("uMatEmissive"),     at("uMatPower"),    at("uGlobalAmbient"), at("uFromVertex"),
            at("uSpecularEnable"),  at("uLocalViewer"), at("uHasTexture"),    at("uColorStage"),
            at("uAlphaStage"),      at("uAddSpecular"), at("uAlphaFunc"),     at("uAlphaRef"),
            at("uNormalizeNormals")};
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
        for (DWORD stage = 0; stage < kTextureStages; ++stage) {
            const GLuint sampler = samplers_[stage];
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                                filter(s.TSS(D3DTSS_MAGFILTER, stage)));
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                                filter(s.TSS(D3DTSS_MINFILTER, stage)));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(s.TSS(D3DTSS_ADDRESSU, stage)));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(s.TSS(D3DTSS_ADDRESSV, stage)));
        }
    }

    // Binds the textures of stage 0 and 1 to texture units 0 and 1 (unit 0 stays active).
    void BindTexture() {
        glUniform1i(current_->Locations.HasTexture, state_.Texture != nullptr);
        if (state_.Texture1) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, GLTextureOf(*state_.Texture1));
            glActiveTexture(GL_TEXTURE0);
        }
        if (state_.Texture) glBindTexture(GL_TEXTURE_2D, GLTextureOf(*state_.Texture));
    }

    // The GL texture of `texture`, made (and bound to the active unit) the first time.
    GLuint GLTextureOf(IDirect3DTexture8& texture) {
        auto* gl = static_cast<TkvGLTexture*>(texture.BackendObject.get());
        if (!gl) {
            auto created = std::make_shared<TkvGLTexture>();
            created->Context = context_;
            glGenTextures(1, &created->Name);
            glBindTexture(GL_TEXTURE_2D, created->Name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            gl = created.get();
            texture.BackendObject = created;
            texture.BackendRevision = UINT64_MAX;
        }
        return gl->Name;
    }

    // Uploads level 0 of the bound textures that changed since they were last uploaded.
    bool UploadTexture() {
        if (state_.Texture1 && state_.Texture1->BackendRevision != state_.Texture1->Revision()) {
            glActiveTexture(GL_TEXTURE1);
            Upload(*state_.Texture1);
            glActiveTexture(GL_TEXTURE0);
        }
        if (state_.Texture) Upload(*state_.Texture);
        return true;
    }

    // Level 0 of `texture`, bound to the active unit, when it changed since its last upload.
    static void Upload(IDirect3DTexture8& texture) {
        if (texture.BackendRevision == texture.Revision()) return;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(texture.Width()),
                     GLsizei(texture.Height()), 0, GL_BGRA, GL_UNSIGNED_BYTE, texture.Bits());
        texture.BackendRevision = texture.Revision();
    }

    static uint64_t Revision(const IDirect3DTexture8* texture) {
        return texture ? texture->Revision() : 0;
    }

    // True when no state changed since the batch began, nor the textures' pixels.
    bool JoinsBatch() const {
        const TkvStateRevisions& now = Revisions();
        const TkvStateRevisions& start = batchRevisions_;
        return now.Transforms == start.Transforms && now.Light == start.Light &&
               now.Material == start.Material && now.RenderStates == start.RenderStates &&
               now.StageStates == start.StageStates && now.Texture == start.Texture &&
               Revision(state_.Texture) == batchTextureRevisions_[0] &&
               Revision(state_.Texture1) == batchTextureRevisions_[1];
    }

    // Draws the batch with the states applied when it began, as one indexed triangle list.
    // Vertices start at a multiple of the stride, so the attribute layout changes only with
    // the format.
    HRESULT FlushBatch() {
        if (batch_.Empty()) return D3D_OK;
        const UINT stride = batch_.VertexSize();
        const size_t first =
            vertexStream_.Write(batch_.Vertices().data(), batch_.Vertices().size(), stride) /
            stride;
        if (layoutFVF_ != batchFVF_ || layoutStride_ != stride) SetLayout(batchFVF_, stride);
        const auto& indices = batch_.Indices();
        const size_t at = indexStream_.Write(indices.data(), sizeof(uint32_t) * indices.size(), 4);
        // The index range is given, so GL need not read the indices to find it.
        glDrawRangeElementsBaseVertex(GL_TRIANGLES, 0, batch_.VertexCount() - 1,
                                      GLsizei(indices.size()), GL_UNSIGNED_INT,
                                      reinterpret_cast<const void*>(at), GLint(first));
        batch_.Clear();
        return glGetError() == GL_NO_ERROR ? D3D_OK : E_FAIL;
    }

    void SetLayout(DWORD fvf, UINT stride) {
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
        // Texture coordinates a format lacks read (0, 0).
        const int sets = fvf & D3DFVF_TEX2 ? 2 : fvf & D3DFVF_TEX1 ? 1 : 0;
        for (int set = 0; set < 2; ++set) {
            const GLuint location = GLuint(3 + set);
            if (set < sets) {
                glEnableVertexAttribArray(location);
                glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, GLsizei(stride),
                                      offset(next + 8 * size_t(set)));
            } else {
                glDisableVertexAttribArray(location);
                glVertexAttrib2f(location, 0, 0);
            }
        }
    }

    static constexpr size_t kStreamBytes = 4 << 20;
    // Vertices a batch holds before it is drawn.
    static constexpr UINT kMostBatchVertices = 16384;

    std::shared_ptr<TkvGLContext> context_;
    TkvGLOptions options_;
    // A shape's uniforms that its program holds as constants have no location (-1), and
    // GL ignores what is set there.
    static constexpr size_t kMostPrograms = 64; // beyond, the general program serves
    std::map<TkvFragmentShape, std::unique_ptr<TkvProgram>> programs_;
    TkvProgram* current_ = nullptr;
    static constexpr DWORD kTextureStages = 2; // the stages that sample a texture
    GLuint vertexShader_ = 0, vao_ = 0, fbo_ = 0;
    GLuint samplers_[kTextureStages] = {};
    GLuint renderbuffers_[2] = {};
    GLuint copyTexture_ = 0, copyFbo_ = 0;
    TkvGLStream vertexStream_{GL_ARRAY_BUFFER, kStreamBytes},
        indexStream_{GL_ELEMENT_ARRAY_BUFFER, kStreamBytes / 4};
    // The draws gathered since the states last changed, and the revisions they began under.
    TkvDrawBatch batch_;
    TkvStateRevisions batchRevisions_;
    uint64_t batchTextureRevisions_[2] = {};
    DWORD batchFVF_ = 0;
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
