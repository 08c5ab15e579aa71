// The register context every native function works on, and the type of those functions.
// Native mod libraries are compiled against this layout, so it never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// One floating-point register cell: a double, or two 32-bit halves. The low half holds the
// single or word of the even register; the high half is where the next odd register lives
// while the FR bit is clear.
union FprCell {
    double d;
    std::uint64_t u64;
    struct {
        float fl;
        float fh;
    };
    struct {
        std::uint32_t u32l;
        std::uint32_t u32h;
    };
};
static_assert(sizeof(FprCell) == 8);

// The console CPU's registers as translated code sees them. 544 bytes, fixed layout.
struct GuestContext {
    union {
        struct {
            std::int64_t r0;
            std::int64_t r1;
            std::int64_t r2;
            std::int64_t r3;
            std::int64_t r4;
            std::int64_t r5;
            std::int64_t r6;
            std::int64_t r7;
            std::int64_t r8;
            std::int64_t r9;
            std::int64_t r10;
            std::int64_t r11;
            std::int64_t r12;
            std::int64_t r13;
            std::int64_t r14;
            std::int64_t r15;
            std::int64_t r16;
            std::int64_t r17;
            std::int64_t r18;
            std::int64_t r19;
            std::int64_t r20;
            std::int64_t r21;
            std::int64_t r22;
            std::int64_t r23;
            std::int64_t r24;
            std::int64_t r25;
            std::int64_t r26;
            std::int64_t r27;
            std::int64_t r28;
            std::int64_t r29;
            std::int64_t r30;
            std::int64_t r31;
        };
        std::int64_t r[32]; // the same registers by number; r0 stays 0
    };
    union {
        struct {
            FprCell f0;
            FprCell f1;
            FprCell f2;
            FprCell f3;
            FprCell f4;
            FprCell f5;
            FprCell f6;
            FprCell f7;
            FprCell f8;
            FprCell f9;
            FprCell f10;
            FprCell f11;
            FprCell f12;
            FprCell f13;
            FprCell f14;
            FprCell f15;
            FprCell f16;
            FprCell f17;
            FprCell f18;
            FprCell f19;
            FprCell f20;
            FprCell f21;
            FprCell f22;
            FprCell f23;
            FprCell f24;
            FprCell f25;
            FprCell f26;
            FprCell f27;
            FprCell f28;
            FprCell f29;
            FprCell f30;
            FprCell f31;
        };
        FprCell f[32]; // the same cells by number
    };
    std::uint64_t reserved0;  // never read or written
    std::uint64_t reserved1;  // never read or written
    std::uint8_t* f_odd;      // base of the odd FPRs: byte 260 of this record (FR clear) or 264 (FR set)
    std::uint32_t status_reg; // coprocessor-0 status register
    std::uint8_t fr_mode;     // 1 while bit 26 of status_reg is set
    std::uint8_t padding[3];  // zero
};

static_assert(offsetof(GuestContext, r0) == 0);
static_assert(offsetof(GuestContext, r1) == 8);
static_assert(offsetof(GuestContext, r2) == 16);
static_assert(offsetof(GuestContext, r3) == 24);
static_assert(offsetof(GuestContext, r4) == 32);
static_assert(offsetof(GuestContext, r5) == 40);
static_assert(offsetof(GuestContext, r6) == 48);
static_assert(offsetof(GuestContext, r7) == 56);
static_assert(offsetof(GuestContext, r8) == 64);
static_assert(offsetof(GuestContext, r9) == 72);
static_assert(offsetof(GuestContext, r10) == 80);
static_assert(offsetof(GuestContext, r11) == 88);
static_assert(offsetof(GuestContext, r12) == 96);
static_assert(offsetof(GuestContext, r13) == 104);
static_assert(offsetof(GuestContext, r14) == 112);
static_assert(offsetof(GuestContext, r15) == 120);
static_assert(offsetof(GuestContext, r16) == 128);
static_assert(offsetof(GuestContext, r17) == 136);
static_assert(offsetof(GuestContext, r18) == 144);
static_assert(offsetof(GuestContext, r19) == 152);
static_assert(offsetof(GuestContext, r20) == 160);
static_assert(offsetof(GuestContext, r21) == 168);
static_assert(offsetof(GuestContext, r22) == 176);
static_assert(offsetof(GuestContext, r23) == 184);
static_assert(offsetof(GuestContext, r24) == 192);
static_assert(offsetof(GuestContext, r25) == 200);
static_assert(offsetof(GuestContext, r26) == 208);
static_assert(offsetof(GuestContext, r27) == 216);
static_assert(offsetof(GuestContext, r28) == 224);
static_assert(offsetof(GuestContext, r29) == 232);
static_assert(offsetof(GuestContext, r30) == 240);
static_assert(offsetof(GuestContext, r31) == 248);
static_assert(offsetof(GuestContext, f0) == 256);
static_assert(offsetof(GuestContext, f1) == 264);
static_assert(offsetof(GuestContext, f2) == 272);
static_assert(offsetof(GuestContext, f3) == 280);
static_assert(offsetof(GuestContext, f4) == 288);
static_assert(offsetof(GuestContext, f5) == 296);
static_assert(offsetof(GuestContext, f6) == 304);
static_assert(offsetof(GuestContext, f7) == 312);
static_assert(offsetof(GuestContext, f8) == 320);
static_assert(offsetof(GuestContext, f9) == 328);
static_assert(offsetof(GuestContext, f10) == 336);
static_assert(offsetof(GuestContext, f11) == 344);
static_assert(offsetof(GuestContext, f12) == 352);
static_assert(offsetof(GuestContext, f13) == 360);
static_assert(offsetof(GuestContext, f14) == 368);
static_assert(offsetof(GuestContext, f15) == 376);
static_assert(offsetof(GuestContext, f16) == 384);
static_assert(offsetof(GuestContext, f17) == 392);
static_assert(offsetof(GuestContext, f18) == 400);
static_assert(offsetof(GuestContext, f19) == 408);
static_assert(offsetof(GuestContext, f20) == 416);
static_assert(offsetof(GuestContext, f21) == 424);
static_assert(offsetof(GuestContext, f22) == 432);
static_assert(offsetof(GuestContext, f23) == 440);
static_assert(offsetof(GuestContext, f24) == 448);
static_assert(offsetof(GuestContext, f25) == 456);
static_assert(offsetof(GuestContext, f26) == 464);
static_assert(offsetof(GuestContext, f27) == 472);
static_assert(offsetof(GuestContext, f28) == 480);
static_assert(offsetof(GuestContext, f29) == 488);
static_assert(offsetof(GuestContext, f30) == 496);
static_assert(offsetof(GuestContext, f31) == 504);
static_assert(offsetof(GuestContext, reserved0) == 512);
static_assert(offsetof(GuestContext, reserved1) == 520);
static_assert(offsetof(GuestContext, f_odd) == 528);
static_assert(offsetof(GuestContext, status_reg) == 536);
static_assert(offsetof(GuestContext, fr_mode) == 540);
static_assert(sizeof(GuestContext) == 544);

// Every translated game function, operating-system replacement, mod function and hook.
using NativeFunction = void (*)(std::uint8_t* rdram, GuestContext* ctx);

// Bit 26 of the status register: FR, 32 separate 64-bit FPRs when set.
inline constexpr std::uint32_t status_fr_bit = 0x04000000u;

// Makes `ctx` a fresh context: all zero, FR clear, f_odd at its byte 260.
void init_guest_context(GuestContext* ctx);

// Copies a whole context by value; f_odd is re-pointed into `dst` so the copy stands alone.
void copy_guest_context(GuestContext* dst, const GuestContext* src);

// Writes the status register. A change of FR moves the odd FPRs; a change of any other bit
// prints "Unhandled status register bits changed: 0x%08X\n" and ends the process (status 1).
void cop0_status_write(GuestContext* ctx, std::uint32_t value);

// The status register, sign-extended.
std::int64_t cop0_status_read(GuestContext* ctx);

// --- FPR access by register number, honouring FR -----------------------------------------

inline std::uint8_t* fpr_cell_bytes(GuestContext* ctx, unsigned n) {
    if ((n & 1u) == 0) {
        return reinterpret_cast<std::uint8_t*>(&ctx->f[n]);
    }
    return ctx->f_odd + 16u * (n >> 1);
}

inline std::uint32_t fpr_u32(GuestContext* ctx, unsigned n) {
    std::uint32_t v;
    std::memcpy(&v, fpr_cell_bytes(ctx, n), 4);
    return v;
}
inline void set_fpr_u32(GuestContext* ctx, unsigned n, std::uint32_t v) {
    std::memcpy(fpr_cell_bytes(ctx, n), &v, 4);
}
inline float fpr_f32(GuestContext* ctx, unsigned n) {
    float v;
    std::memcpy(&v, fpr_cell_bytes(ctx, n), 4);
    return v;
}
inline void set_fpr_f32(GuestContext* ctx, unsigned n, float v) {
    std::memcpy(fpr_cell_bytes(ctx, n), &v, 4);
}
inline std::uint64_t fpr_u64(GuestContext* ctx, unsigned n) {
    std::uint64_t v;
    std::memcpy(&v, fpr_cell_bytes(ctx, n), 8);
    return v;
}
inline void set_fpr_u64(GuestContext* ctx, unsigned n, std::uint64_t v) {
    std::memcpy(fpr_cell_bytes(ctx, n), &v, 8);
}
inline double fpr_f64(GuestContext* ctx, unsigned n) {
    double v;
    std::memcpy(&v, fpr_cell_bytes(ctx, n), 8);
    return v;
}
inline void set_fpr_f64(GuestContext* ctx, unsigned n, double v) {
    std::memcpy(fpr_cell_bytes(ctx, n), &v, 8);
}

// --- Register convention ------------------------------------------------------------------

// A 32-bit value as registers hold it: sign-extended to 64 bits.
inline constexpr std::int64_t sign_extend32(std::uint32_t v) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(v));
}

// Stores a 32-bit result in v0, sign-extended.
inline void set_result32(GuestContext* ctx, std::uint32_t v) {
    ctx->r2 = sign_extend32(v);
}

// Stores a 64-bit result split over v0 (upper half) and v1 (lower half), each sign-extended.
inline void set_result64(GuestContext* ctx, std::uint64_t v) {
    ctx->r2 = sign_extend32(static_cast<std::uint32_t>(v >> 32));
    ctx->r3 = sign_extend32(static_cast<std::uint32_t>(v));
}

// The 64-bit result held in v0:v1.
inline std::uint64_t result64(const GuestContext* ctx) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ctx->r2)) << 32) |
           static_cast<std::uint32_t>(ctx->r3);
}
