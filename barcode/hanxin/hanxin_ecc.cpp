// Han Xin Code error correction: Reed-Solomon over GF(2^8) (data) and
// GF(2^4) (structural information), the codeword sequence of the blocks and
// 13-step interleaving. The block division itself is in hanxin_tables.cpp.
#include "barcode/hanxin/hanxin.h"

#include "barcode/reedsolomon.h"


namespace mx::hanxin {

namespace {

// Remainder of data(x) * x^n divided by prod (x - alpha^i), i = 1..n.
std::vector<std::uint8_t> Remainder(const barcode::GaloisField& field, const std::vector<std::uint8_t>& data,
                                    int n) {
    if (n <= 0)
        return {};
    const barcode::ReedSolomonEncoder encoder(field, n, 1);
    std::vector<std::uint8_t> ecc(std::size_t(n), 0);
    encoder.encode(data.data(), int(data.size()), ecc.data());
    return ecc;
}

}  // namespace

std::vector<std::uint8_t> ReedSolomon256(const std::vector<std::uint8_t>& data, int eccCount) {
    static const barcode::GaloisField field(8, 0x163);
    return Remainder(field, data, eccCount);
}

std::vector<std::uint8_t> ReedSolomon16(const std::vector<std::uint8_t>& data, int eccCount) {
    static const barcode::GaloisField field(4, 0x13);
    return Remainder(field, data, eccCount);
}

std::vector<std::uint8_t> Interleave13(const std::vector<std::uint8_t>& in) {
    std::vector<std::uint8_t> out;
    out.reserve(in.size());
    for (std::size_t column = 0; column < 13; ++column)
        for (std::size_t i = column; i < in.size(); i += 13)
            out.push_back(in[i]);
    return out;
}

std::vector<std::uint8_t> BuildCodewords(const std::vector<std::uint8_t>& dataCodewords,
                                         int version, int level) {
    const Capacity cap = CapacityOf(version, level);
    if (cap.totalCodewords == 0 || int(dataCodewords.size()) != cap.dataCodewords)
        return {};
    std::vector<std::uint8_t> sequence;
    sequence.reserve(std::size_t(cap.totalCodewords));
    std::size_t next = 0;
    for (const BlockGroup& g : cap.blocks) {
        for (int b = 0; b < g.count; ++b) {
            std::vector<std::uint8_t> block(dataCodewords.begin() + std::ptrdiff_t(next),
                                            dataCodewords.begin() +
                                                std::ptrdiff_t(next + std::size_t(g.data)));
            next += std::size_t(g.data);
            const std::vector<std::uint8_t> ecc = ReedSolomon256(block, g.total - g.data);
            sequence.insert(sequence.end(), block.begin(), block.end());
            sequence.insert(sequence.end(), ecc.begin(), ecc.end());
        }
    }
    return Interleave13(sequence);
}

}  // namespace mx::hanxin
