// gdrawable.h - one piece of scene geometry (GDrawable) and a view's ordered list of them
// (GDrawables): client-side arrays in scene units, drawing attributes, and their copy on the
// GL side: vertex buffer objects for the kinds that grow with the data (triangles, point and
// contour lines), a display list for the small fixed ones (box, textured quad). Compile and
// draw need the view's GL context current; everything else is plain memory work without GL.
#pragma once

#include <cstdint>

#include "common/color.h"
#include "common/gtarray.h"

namespace kv {

// Element kinds, each with its own list body (see GDrawable::compile).
constexpr int kDrawableBox = 3;            // 8 corners as 12 GL_LINES edges, fixed indices
constexpr int kDrawableTriangles = 12;     // GL_TRIANGLES over the index array ("Surface")
constexpr int kDrawableTexturedQuad = 15;  // one GL_QUADS 0 1 2 3 ("PlaneTexture")
constexpr int kDrawablePoints = 16;        // two-index GL_LINE_STRIPs ("3DPoints")
constexpr int kDrawablePartLines = 19;     // same body as kDrawablePoints ("PartLines")

// Triangle sets above this many indices are issued in calls of kTriangleDrawChunk indices,
// the last one shorter.
constexpr int kTriangleSingleDrawLimit = 3000000;
constexpr int kTriangleDrawChunk = 30000;

struct DrawRange {
    int first;  // position in the index array
    int count;  // number of indices
};

// The glDrawElements calls that draw indexCount triangle indices: one call up to the limit,
// chunks above it. 0 calls for an empty (or negative) count.
int triangleDrawCallCount(int indexCount);
// Call number `call` (0-based, below triangleDrawCallCount); {0, 0} when out of range.
DrawRange triangleDrawCall(int indexCount, int call);

class GDrawable {
public:
    GDrawable() = default;
    ~GDrawable();  // frees the arrays and the name; the GL objects belong to the GL context
    GDrawable(const GDrawable&) = delete;
    GDrawable& operator=(const GDrawable&) = delete;

    // Drawing attributes, set by the layer builders.
    int kind = -1;
    Color color = 0x00FF00;      // main colour
    int shown = 1;               // drawn only when not 0
    int useColor = 0;            // set the main colour before calling the list
    int fill = 0;                // untextured polygons: GL_FILL when not 0, GL_LINE when 0
    Color lineColor = 0;         // colour of the line kinds
    double lineWidth = 1.0;
    int lit = 1;                 // lighting on while this drawable is drawn
    int textureIndex = -1;       // index into the view's textures, bound before drawing
    int needsCompile = 1;        // 1: compile (or upload) at the next scene rebuild
    float zOffset = 0.0f;        // drawn translated by (0, 0, zOffset) when not 0
    int vertexGrowth = 1000;     // growth steps, in floats (vertices) and ints (indices)
    int indexGrowth = 1000;
    int texCoordGrowth = 1000;
    // Buffer kinds: free the client arrays once they are uploaded. For the big meshes,
    // whose copy in the buffers is all a frame needs; a later change rebuilds them anyway.
    int dropArraysAfterUpload = 0;

    const char* name() const { return name_; }
    bool setName(const char* name);  // false (name unchanged) when memory runs out

    // Arrays. Vertices, normals and colours hold 3 floats per vertex; normals and colours,
    // when present, are as long as the vertex array. Texture coordinates hold 2 floats per
    // vertex. Capacities count floats (ints for indices).
    int vertexCount() const { return vertexCount_; }
    int vertexCapacity() const { return vertexCapacity_; }
    int indexCount() const { return indexCount_; }
    int indexCapacity() const { return indexCapacity_; }
    int texCoordCount() const { return texCoordCount_; }  // floats, 2 per vertex
    int texCoordCapacity() const { return texCoordCapacity_; }
    float* vertices() { return vertices_; }
    const float* vertices() const { return vertices_; }
    float* normals() { return normals_; }
    const float* normals() const { return normals_; }
    float* colors() { return colors_; }
    const float* colors() const { return colors_; }
    int* indices() { return indices_; }
    const int* indices() const { return indices_; }
    float* texCoords() { return texCoords_; }
    const float* texCoords() const { return texCoords_; }
    int listId() const { return listId_; }
    // The kinds kept in buffer objects rather than a display list: those whose size follows
    // the data, where compiling a list would copy every array once more inside the driver.
    static bool usesBuffers(int kind) {
        return kind == kDrawableTriangles || kind == kDrawablePoints || kind == kDrawablePartLines;
    }
    // Buffer objects of the last upload (0 before the first one), and how many indices it
    // draws (0 for an empty or refused upload).
    unsigned vertexBufferId() const { return vertexBuffer_; }
    unsigned indexBufferId() const { return indexBuffer_; }
    int uploadedIndexCount() const { return gpu_.indexCount; }
    // Whether a compiled drawable has something to draw: the uploaded indices of the buffer
    // kinds (their client arrays may be gone), the client indices of the others.
    bool hasBody() const { return usesBuffers(kind) ? gpu_.indexCount > 0 : indexCount_ > 0; }

    // Room for `more` vertices: when 3 x (count + more) floats exceed the capacity, the
    // vertex array (with normals and colours for the triangle kind or when present) grows
    // by the growth step or by its own size, whichever is more, or by more when that is not
    // enough. False, and nothing changed, when the room cannot be had (memory, or counts
    // beyond int).
    bool growVertices(int more);
    bool growIndices(int more);
    bool growTexCoords(int moreFloats);
    // Room for n more vertices as each kind needs it: the line kinds grow vertices and
    // indices, the triangle kind vertices with normals and colours, the box and the
    // textured quad nothing.
    bool reserve(int n);

    // Appends, growing as needed; false and nothing appended when there is no room.
    bool addVertex(float x, float y, float z);
    bool addIndex(int index);
    bool addTexCoord(float s, float t);
    // Two vertices and their two indices: one piece of the line kinds.
    bool addSegment(const float a[3], const float b[3]);

    // True when that many more fit without growing.
    bool fitsVertices(int more) const {
        return more >= 0 && 3LL * (static_cast<long long>(vertexCount_) + more) <= vertexCapacity_;
    }
    bool fitsIndices(int more) const {
        return more >= 0 && static_cast<long long>(indexCount_) + more <= indexCapacity_;
    }

    // Counts after writing straight into the arrays; false when beyond the room.
    bool setVertexCount(int count) {
        if (count < 0 || 3LL * count > vertexCapacity_) return false;
        vertexCount_ = count;
        return true;
    }
    bool setIndexCount(int count) {
        if (count < 0 || count > indexCapacity_) return false;
        indexCount_ = count;
        return true;
    }

    // Frees every array; counts and capacities become 0.
    void clearGeometry();
    // Shrinks arrays that carry more than 5% slack to their exact size.
    void trim();

    // GL context current. Buffer kinds: uploads the arrays into the drawable's buffer
    // objects (generated once, then refilled). Other kinds: compiles them into the display
    // list (generated once, then reused). A drawable whose indices point outside its
    // vertices draws nothing and returns false. needsCompile becomes 0.
    bool compile();
    // Draws the GL copy with this drawable's attributes; nothing when hidden or never
    // compiled. Leaves no buffer bound and no client array enabled.
    void draw() const;
    // GL context current: deletes the display list and the buffers; the next compile makes
    // new ones.
    void releaseList();

private:
    friend class GDrawables;  // hands a replaced drawable's list id to its successor

    bool validIndexBody() const;  // the body reads only inside the arrays
    // The kind's draw calls with the arrays already pointed at; `indexBase` is the address
    // (client arrays) or byte offset (bound index buffer) of the first index.
    void issueBody(uintptr_t indexBase, int indexCount) const;
    // Indices the body reads: all of them for triangles, whole pairs for the line kinds.
    int bodyIndexCount() const {
        if (kind == kDrawableTriangles) return indexCount_;
        const int pairs = vertexCount_ / 2 < indexCount_ / 2 ? vertexCount_ / 2 : indexCount_ / 2;
        return 2 * pairs;
    }
    bool compileList(bool bodyOk);
    bool upload(bool bodyOk);
    void drawBuffers() const;

    // Where the last upload put each array in the vertex buffer (byte offsets; -1 absent).
    struct GpuLayout {
        long long normals = -1, colors = -1, texCoords = -1;
        int vertexCount = 0;
        int indexCount = 0;
    };

    char* name_ = nullptr;
    float* vertices_ = nullptr;
    float* normals_ = nullptr;
    float* colors_ = nullptr;
    int* indices_ = nullptr;
    float* texCoords_ = nullptr;
    int vertexCount_ = 0;
    int vertexCapacity_ = 0;
    int indexCount_ = 0;
    int indexCapacity_ = 0;
    int texCoordCount_ = 0;
    int texCoordCapacity_ = 0;
    int listId_ = -1;
    unsigned vertexBuffer_ = 0;
    unsigned indexBuffer_ = 0;
    GpuLayout gpu_;
};

// Binds texture `index` of the view's texture array (creating its GL object on first use);
// false when there is no such texture. Lets the drawables be drawn before textures exist.
class TextureList {
public:
    virtual bool bindTexture(int index) = 0;

protected:
    ~TextureList() = default;
};

// A view's drawables in draw order; owns them.
class GDrawables : public GTArray<GDrawable> {
public:
    GDrawables() : GTArray<GDrawable>(1000) {}

    int rebuildAll = 0;               // next compileAll compiles every drawable, then clears it
    TextureList* textures = nullptr;  // the view's textures, set when its window is created

    // A fresh drawable with the defaults and this name. A drawable of that name is destroyed
    // and the new one takes its place in the list (and its display list and buffer ids, so
    // replacing a layer leaks no GL object); otherwise the new one is appended. Null when
    // memory runs out or name is null.
    GDrawable* createOrReplace(const char* name);
    GDrawable* find(const char* name) const;

    // GL context current. Compiles the drawables that need it (all of them when force or
    // rebuildAll is set), then clears rebuildAll. False when some drawable failed.
    bool compileAll(bool force);
    // GL context current. Binds each drawable's texture when it has one, then draws it.
    void drawAll() const;
    // The same with `stand` drawn in place of `replaced` (when both are given), with the
    // replaced drawable's attributes: a stand-in of the same layer.
    void drawAll(const GDrawable* replaced, GDrawable* stand) const;
    // GL context current: deletes every display list and buffer (before the context goes
    // away).
    void releaseLists();
};

}  // namespace kv
