// The MD5 digest of a run of bytes, fed in pieces as they are read: what
// an engine signs a demo with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class md5 {
public:
    md5();
    void add(const void* data, std::size_t size);
    void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
    // The digest of every byte added; no more may be added after it.
    std::array<unsigned char, 16> digest();
    // The same as 32 lowercase hex digits.
    std::string hex();

private:
    void block(const unsigned char* data);

    std::array<std::uint32_t, 4> state_;
    std::uint64_t length_ = 0;  // bytes added
    std::array<unsigned char, 64> pending_{};
};

// The digest of bytes, as 32 lowercase hex digits.
std::string md5_hex(std::string_view bytes);
