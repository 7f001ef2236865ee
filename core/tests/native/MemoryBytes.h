// A file held in memory, read as the output check reads one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/OutputCheck.h"

class MemoryBytes : public OutputBytes {
public:
    explicit MemoryBytes(std::vector<uint8_t> data) : m_data(std::move(data)) {}
    // The bytes of the file at `path` (none when it cannot be read).
    static MemoryBytes OfFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return MemoryBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    uint64_t Size() const override { return m_data.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override
    {
        if (offset >= m_data.size())
            return 0;
        count = std::min<size_t>(count, m_data.size() - static_cast<size_t>(offset));
        std::memcpy(buffer, m_data.data() + offset, count);
        return count;
    }

private:
    std::vector<uint8_t> m_data;
};
