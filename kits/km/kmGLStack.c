/* The GL-style matrix stacks. Plain globals without a lock: they belong to the thread that owns the engine's
 * GL context (see km.h). */
#include "kits/km/km.h"

#include <stdio.h>
#include <stdlib.h>

/* The top matrix is items[count - 1]. From stackInit to stackFree, count stays at least 1, so the
   top can be read without a test for an empty stack. */
typedef struct kmMatStack {
    kmMat4* items;
    unsigned count;
    unsigned capacity;
} kmMatStack;

static kmMatStack s_modelview;
static kmMatStack s_projection;
static kmMatStack s_texture;
/* Points at one of the three static stacks, not into their heap arrays, so it stays valid when a
   push moves items. It is NULL until lazyInit has run and again after kmGLFreeAll. */
static kmMatStack* s_current;
static int s_initialized;

static void stackInit(kmMatStack* st)
{
    st->capacity = 32;
    st->items = (kmMat4*)malloc(sizeof(kmMat4) * st->capacity);
    if (!st->items) {
        fprintf(stderr, "km: out of memory for a matrix stack\n");
        abort();
    }
    st->count = 1;
    kmMat4Identity(&st->items[0]);
}

static void stackFree(kmMatStack* st)
{
    free(st->items);
    st->items = NULL;
    st->count = 0;
    st->capacity = 0;
}

static void lazyInit(void)
{
    if (s_initialized)
        return;
    stackInit(&s_modelview);
    stackInit(&s_projection);
    stackInit(&s_texture);
    s_current = &s_modelview;
    s_initialized = 1;
}

static kmMatStack* stackFor(kmGLEnum mode)
{
    switch (mode) {
    case KM_GL_MODELVIEW:
        return &s_modelview;
    case KM_GL_PROJECTION:
        return &s_projection;
    case KM_GL_TEXTURE:
        return &s_texture;
    default:
        return NULL;
    }
}

/* The pointer reaches into items: a push that grows the stack, or kmGLFreeAll, makes it stale, so
   it must not be kept across calls. */
static kmMat4* top(void)
{
    lazyInit();
    return &s_current->items[s_current->count - 1];
}

void kmGLMatrixMode(kmGLEnum mode)
{
    lazyInit();
    kmMatStack* st = stackFor(mode);
    if (st)
        s_current = st;
    else
        fprintf(stderr, "km: unknown matrix mode 0x%x ignored\n", mode);
}

void kmGLPushMatrix(void)
{
    lazyInit();
    kmMatStack* st = s_current;
    /* The array doubles when full: with 32 slots and one matrix present from the start, the 32nd
       nested push grows it to 64. */
    if (st->count == st->capacity) {
        unsigned capacity = st->capacity * 2;
        kmMat4* items = (kmMat4*)realloc(st->items, sizeof(kmMat4) * capacity);
        if (!items) {
            fprintf(stderr, "km: out of memory for a matrix stack\n");
            abort();
        }
        st->items = items;
        st->capacity = capacity;
    }
    /* The top is duplicated only after any growth, because realloc may have moved the array. */
    st->items[st->count] = st->items[st->count - 1];
    st->count++;
}

void kmGLPopMatrix(void)
{
    lazyInit();
    if (s_current->count > 1)
        s_current->count--;
}

void kmGLLoadIdentity(void) { kmMat4Identity(top()); }

void kmGLLoadMatrix(const kmMat4* pIn) { kmMat4Assign(top(), pIn); }

void kmGLMultMatrix(const kmMat4* pIn)
{
    kmMat4* t = top();
    /* kmMat4Multiply finishes its result in a local array before writing, so t can be both operand
       and output. pIn stands on the right and therefore acts on a point before the transforms
       already on the stack. */
    kmMat4Multiply(t, t, pIn);
}

void kmGLTranslatef(float x, float y, float z)
{
    kmMat4 m;
    kmGLMultMatrix(kmMat4Translation(&m, x, y, z));
}

void kmGLScalef(float x, float y, float z)
{
    kmMat4 m;
    kmGLMultMatrix(kmMat4Scaling(&m, x, y, z));
}

void kmGLRotatef(float angle, float x, float y, float z)
{
    kmMat4 m;
    kmVec3 axis = {x, y, z};
    kmGLMultMatrix(kmMat4RotationAxisAngle(&m, &axis, kmDegreesToRadians(angle)));
}

void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut)
{
    lazyInit();
    kmMatStack* st = stackFor(mode);
    if (!st) {
        fprintf(stderr, "km: unknown matrix mode 0x%x asked for\n", mode);
        /* An unknown mode still fills pOut, so the caller does not go on with an uninitialised
           matrix. */
        kmMat4Identity(pOut);
        return;
    }
    kmMat4Assign(pOut, &st->items[st->count - 1]);
}

void kmGLFreeAll(void)
{
    if (!s_initialized)
        return;
    stackFree(&s_modelview);
    stackFree(&s_projection);
    stackFree(&s_texture);
    s_current = NULL;
    s_initialized = 0;
}
