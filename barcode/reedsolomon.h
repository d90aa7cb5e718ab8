// Galois-field arithmetic over GF(2^m) and systematic Reed-Solomon encoding,
// shared by the two-dimensional symbologies.
#pragma once

#include <cstdint>
#include <vector>

namespace barcode {

// GF(2^m) for 2 <= m <= 16, built from a primitive polynomial given with its
// x^m term (for instance 0x11D for x^8 + x^4 + x^3 + x^2 + 1, 0x12D for
// x^8 + x^5 + x^3 + x^2 + 1, 0x43 for x^6 + x + 1). The generator element is
// alpha = x (the value 2).
class GaloisField {
public:
    GaloisField(int bits, unsigned primitive);

    int bits() const { return bits_; }
    int size() const { return size_; }              // 2^m
    unsigned primitive() const { return primitive_; }
    // Whether the polynomial is primitive: alpha generated every non-zero
    // element exactly once.
    bool valid() const { return valid_; }

    int exp(int power) const;                       // alpha^power, any power >= 0
    int log(int value) const { return log_[value]; }  // value != 0
    // alpha^(a + b) for logarithms 0 <= a, b < size - 1, without a division.
    int expOfSum(int a, int b) const { return exp_[std::size_t(a + b)]; }
    int multiply(int a, int b) const;
    int inverse(int a) const;                       // a != 0

private:
    int bits_;
    int size_;
    unsigned primitive_;
    bool valid_ = true;
    std::vector<int> exp_;  // 2 * (size - 1) entries
    std::vector<int> log_;
};

// Systematic Reed-Solomon encoder: the generator polynomial has the roots
// alpha^first, alpha^(first + 1), ..., alpha^(first + count - 1). The error
// correction codewords are the remainder of data(x) * x^count divided by the
// generator, highest-order coefficient first.
class ReedSolomonEncoder {
public:
    ReedSolomonEncoder(const GaloisField& field, int eccCount, int firstRoot);

    int eccCount() const { return int(generator_.size()) - 1; }
    // Coefficients of the generator, highest order first (the leading 1
    // included).
    const std::vector<int>& generator() const { return generator_; }

    void encode(const int* data, int count, int* ecc) const;
    void encode(const std::uint8_t* data, int count, std::uint8_t* ecc) const;

private:
    template <typename T>
    void encodeImpl(const T* data, int count, T* ecc) const;

    const GaloisField& field_;
    std::vector<int> generator_;
    std::vector<int> genLog_;  // log of the generator's lower coefficients
};

// The encoder of `eccCount` codewords over `field` (one that lives as long as
// the program) with the given first root, made on first use from any thread
// and kept: symbols are drawn by a print job beside the design view.
const ReedSolomonEncoder& SharedReedSolomonEncoder(const GaloisField& field, int eccCount, int firstRoot);

}  // namespace barcode
