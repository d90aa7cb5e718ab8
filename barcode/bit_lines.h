// Lines of a module matrix as bit strings of a few machine words, for
// scoring masks with word-wide shifts and masks instead of module walks.
// Bit i of a line is bit i % 64 of word i / 64.
#pragma once

#include <cstdint>

namespace barcode::bitlines {

template <int W>
struct Line {
    std::uint64_t w[W];
};

// Bit i of the result is bit i + k of a (0 < k < 64).
template <int W>
inline Line<W> Down(const Line<W>& a, int k) {
    Line<W> r;
    for (int j = 0; j < W; ++j)
        r.w[j] = (a.w[j] >> k) | (j + 1 < W ? a.w[j + 1] << (64 - k) : 0);
    return r;
}

// Bit i of the result is bit i - k of a (0 < k < 64).
template <int W>
inline Line<W> Up(const Line<W>& a, int k) {
    Line<W> r;
    for (int j = 0; j < W; ++j)
        r.w[j] = (a.w[j] << k) | (j > 0 ? a.w[j - 1] >> (64 - k) : 0);
    return r;
}

template <int W>
inline Line<W> operator&(const Line<W>& a, const Line<W>& b) {
    Line<W> r;
    for (int j = 0; j < W; ++j)
        r.w[j] = a.w[j] & b.w[j];
    return r;
}

template <int W>
inline Line<W> operator|(const Line<W>& a, const Line<W>& b) {
    Line<W> r;
    for (int j = 0; j < W; ++j)
        r.w[j] = a.w[j] | b.w[j];
    return r;
}

template <int W>
inline Line<W> operator^(const Line<W>& a, const Line<W>& b) {
    Line<W> r;
    for (int j = 0; j < W; ++j)
        r.w[j] = a.w[j] ^ b.w[j];
    return r;
}

template <int W>
inline Line<W> operator~(const Line<W>& a) {
    Line<W> r;
    for (int j = 0; j < W; ++j)
        r.w[j] = ~a.w[j];
    return r;
}

// Bits set in a word, without relying on a population-count instruction
// (the baseline x86-64 target has none, and the library call is slow).
inline int Ones(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((v * 0x0101010101010101ull) >> 56);
}

template <int W>
inline int Count(const Line<W>& a) {
    int c = 0;
    for (int j = 0; j < W; ++j)
        c += Ones(a.w[j]);
    return c;
}

template <int W>
inline bool Bit(const Line<W>& a, int i) {
    return (a.w[i >> 6] >> (i & 63)) & 1u;
}

template <int W>
inline void SetBit(Line<W>& a, int i, bool on) {
    const std::uint64_t m = std::uint64_t(1) << (i & 63);
    if (on)
        a.w[i >> 6] |= m;
    else
        a.w[i >> 6] &= ~m;
}

}  // namespace barcode::bitlines
