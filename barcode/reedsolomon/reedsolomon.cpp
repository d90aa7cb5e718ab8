#include "barcode/reedsolomon.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace barcode {

GaloisField::GaloisField(int bits, unsigned primitive)
    : bits_(std::clamp(bits, 2, 16)), size_(1 << bits_), primitive_(primitive) {
    const int order = size_ - 1;
    exp_.assign(std::size_t(order) * 2, 0);
    log_.assign(std::size_t(size_), 0);
    std::vector<bool> seen(std::size_t(size_), false);
    unsigned x = 1;
    for (int i = 0; i < order; ++i) {
        if (x == 0 || x >= unsigned(size_) || seen[x])
            valid_ = false;
        x &= unsigned(size_ - 1);
        seen[x] = true;
        exp_[std::size_t(i)] = int(x);
        log_[x] = i;
        x <<= 1;
        if (x & unsigned(size_))
            x ^= primitive_;
    }
    for (int i = order; i < order * 2; ++i)
        exp_[std::size_t(i)] = exp_[std::size_t(i - order)];
}

int GaloisField::exp(int power) const {
    return exp_[std::size_t(power % (size_ - 1))];
}

int GaloisField::multiply(int a, int b) const {
    if (a == 0 || b == 0)
        return 0;
    return exp_[std::size_t(log_[a] + log_[b])];
}

int GaloisField::inverse(int a) const {
    return exp_[std::size_t((size_ - 1 - log_[a]) % (size_ - 1))];
}

ReedSolomonEncoder::ReedSolomonEncoder(const GaloisField& field, int eccCount, int firstRoot)
    : field_(field) {
    eccCount = std::max(eccCount, 1);
    // generator = prod (x - alpha^(first + i)); in GF(2^m) minus is plus.
    generator_.assign(1, 1);
    for (int i = 0; i < eccCount; ++i) {
        const int root = field_.exp(firstRoot + i);
        std::vector<int> next(generator_.size() + 1, 0);
        for (std::size_t j = 0; j < generator_.size(); ++j) {
            next[j] ^= generator_[j];
            next[j + 1] ^= field_.multiply(generator_[j], root);
        }
        generator_.swap(next);
    }
    genLog_.resize(generator_.size());
    for (std::size_t j = 0; j < generator_.size(); ++j)
        genLog_[j] = generator_[j] ? field_.log(generator_[j]) : -1;
}

template <typename T>
void ReedSolomonEncoder::encodeImpl(const T* data, int count, T* ecc) const {
    // The remainder slides along one buffer (data, then the ecc places)
    // instead of being shifted down for every data codeword.
    const int n = eccCount();
    std::vector<int> buf(std::size_t(count + n), 0);
    const int mask = field_.size() - 1;
    const int* genLog = genLog_.data() + 1;
    for (int i = 0; i < count; ++i) {
        const int factor = (int(data[i]) & mask) ^ buf[std::size_t(i)];
        if (factor == 0)
            continue;
        const int lf = field_.log(factor);
        int* r = buf.data() + i + 1;
        for (int j = 0; j < n; ++j) {
            const int g = genLog[j];
            if (g >= 0)
                r[j] ^= field_.expOfSum(g, lf);
        }
    }
    for (int j = 0; j < n; ++j)
        ecc[j] = T(buf[std::size_t(count + j)]);
}

void ReedSolomonEncoder::encode(const int* data, int count, int* ecc) const {
    encodeImpl(data, count, ecc);
}

void ReedSolomonEncoder::encode(const std::uint8_t* data, int count, std::uint8_t* ecc) const {
    encodeImpl(data, count, ecc);
}

const ReedSolomonEncoder& SharedReedSolomonEncoder(const GaloisField& field, int eccCount, int firstRoot) {
    static std::mutex lock;
    static std::map<std::tuple<const GaloisField*, int, int>, std::unique_ptr<ReedSolomonEncoder>> encoders;
    const std::lock_guard<std::mutex> hold(lock);
    auto& slot = encoders[{&field, eccCount, firstRoot}];
    if (!slot)
        slot = std::make_unique<ReedSolomonEncoder>(field, eccCount, firstRoot);
    return *slot;
}

}  // namespace barcode
