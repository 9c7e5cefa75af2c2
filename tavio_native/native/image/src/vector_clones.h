#pragma once

// The clone set of every vectorised per-pixel loop: an AVX-512 (x86-64-v4) and an AVX2 copy
// beside the baseline one, picked once at load time by the CPU's features, so the build stays
// portable. The loops are integer or use -ffp-contract=off float steps, so every copy gives the
// same bytes.
#define TAVIO_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
