// A C stream that closes itself.
#pragma once

#include <cstdio>
#include <memory>

// Closes a stream when its owner goes away; unique_ptr skips the call for null, so failed opens
// are fine.
struct stream_closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using unique_stream = std::unique_ptr<std::FILE, stream_closer>;

inline unique_stream open_stream(const char* name, const char* mode)
{
    return unique_stream(std::fopen(name, mode));
}
