#pragma once
// Fixed numbers of the JPEG writer, shared by the encoder and its inner loops.
#include <array>
#include <cstdint>

namespace orv::jpegconst {

// Colour conversion, single precision.
inline constexpr float kYr = 0.299f, kYg = 0.587f, kYb = 0.114f;
inline constexpr float kCbR = -0.16873589f, kCbG = 0.33126414f, kCbB = 0.5f;
inline constexpr float kCrR = 0.5f, kCrG = 0.4186876f, kCrB = 0.08131241f;

// cos(k*pi/16) for the 1-D transform.
inline constexpr float kC1 = 0.98078528f, kC2 = 0.923879533f, kC3 = 0.831469612f,
                       kC4 = 0.707106781f, kC5 = 0.555570233f, kC6 = 0.382683432f,
                       kC7 = 0.195090322f;

// kZigzag[k] is the natural (row-major) position of zigzag position k.
inline constexpr std::array<uint8_t, 64> kZigzag = [] {
    std::array<uint8_t, 64> zz{};
    int row = 0, col = 0;
    for (int k = 0; k < 64; ++k) {
        zz[k] = uint8_t(row * 8 + col);
        if (((row + col) & 1) == 0) { // moving up and right
            if (col == 7)
                ++row;
            else if (row == 0)
                ++col;
            else {
                --row;
                ++col;
            }
        } else { // moving down and left
            if (row == 7)
                ++col;
            else if (col == 0)
                ++row;
            else {
                ++row;
                --col;
            }
        }
    }
    return zz;
}();

// Quantisation tables written at quality 0, in zigzag order.
inline constexpr std::array<uint8_t, 64> kBaseLuma = {
    10, 6,  7,  8,  7,  6,  10, 8,  8,  8,  11, 10, 10, 11, 15, 25,
    16, 15, 13, 13, 15, 30, 21, 23, 18, 25, 36, 31, 38, 37, 35, 31,
    35, 34, 40, 45, 57, 48, 40, 42, 54, 43, 34, 35, 50, 68, 50, 54,
    59, 61, 64, 65, 64, 38, 48, 70, 75, 70, 62, 75, 57, 63, 64, 61};
inline constexpr std::array<uint8_t, 64> kBaseChroma = [] {
    std::array<uint8_t, 64> t{};
    const uint8_t head[15] = {15, 16, 16, 22, 19, 22, 44, 24, 24, 44, 92, 61, 52, 61, 92};
    for (int i = 0; i < 64; ++i)
        t[i] = i < 15 ? head[i] : 92;
    return t;
}();

// Body of the DHT segment: the standard tables of ITU-T T.81 Annex K (K.3
// luminance DC, K.5 luminance AC, K.4 chrominance DC, K.6 chrominance AC),
// each as class/number byte, 16 code-length counts and the symbols.
inline constexpr char kHuffmanHex[] =
    "0000010501010101010100000000000000000102030405060708090A0B"
    "100002010303020403050504040000017D010203000411051221314106135161"
    "07227114328191A1082342B1C11552D1F02433627282090A161718191A252627"
    "28292A3435363738393A434445464748494A535455565758595A636465666768"
    "696A737475767778797A838485868788898A92939495969798999AA2A3A4A5A6"
    "A7A8A9AAB2B3B4B5B6B7B8B9BAC2C3C4C5C6C7C8C9CAD2D3D4D5D6D7D8D9DAE1"
    "E2E3E4E5E6E7E8E9EAF1F2F3F4F5F6F7F8F9FA"
    "0100030101010101010101010000000000000102030405060708090A0B"
    "1100020102040403040705040400010277000102031104052131061241510761"
    "711322328108144291A1B1C109233352F0156272D10A162434E125F11718191A"
    "262728292A35363738393A434445464748494A535455565758595A6364656667"
    "68696A737475767778797A82838485868788898A92939495969798999AA2A3A4"
    "A5A6A7A8A9AAB2B3B4B5B6B7B8B9BAC2C3C4C5C6C7C8C9CAD2D3D4D5D6D7D8D9"
    "DAE2E3E4E5E6E7E8E9EAF2F3F4F5F6F7F8F9FA";
inline constexpr int kHuffmanBodySize = (sizeof(kHuffmanHex) - 1) / 2;
static_assert(kHuffmanBodySize == 416);

} // namespace orv::jpegconst
