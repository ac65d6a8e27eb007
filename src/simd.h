#pragma once
// The vectorised ways are built on x86 (SSE2), unless the build asks for the portable forms
// that every other processor runs (VOKABEL_PORTABLE), so that those are tested on x86 too.
#if defined(__SSE2__) && !defined(VOKABEL_PORTABLE)
#define VOK_SSE2 1
#include <emmintrin.h>
#endif
